#!/usr/bin/env bash
# Without a sound server (and without a sound card, as in the test bed) the clips play without
# sound, and the terminal hears of it once: one line, not alsa-lib's dozen "ALSA lib ... cannot
# find card" lines nor OpenAL's for each clip.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

clips="$lib_tmp/clips"
mkdir -p "$clips"
for clip in red:a1 blue:a2; do
    if ! "$REELMOND_MAKE_CLIP" -s 160x120 -t 20 -c "${clip%%:*}" -f 440 "$clips/${clip#*:}.bin"; then
        fail "could not make the test clips with REELMOND_MAKE_CLIP='$REELMOND_MAKE_CLIP'"
        finish
    fi
done
is_blue() { [ "$((16#${1:0:2}))" -le 60 ] && [ "$((16#${1:2:2}))" -le 60 ] && [ "$((16#${1:4:2}))" -ge 200 ]; }

# No sound server to be found: no PulseAudio address that answers, no PipeWire socket.
runtime="$lib_tmp/runtime"
mkdir -m 0700 "$runtime"
cd "$clips" || finish
env PULSE_SERVER=unix:/nonexistent/native XDG_RUNTIME_DIR="$runtime" "$REELMOND_BINARY" "$clips/a1.bin" \
    >"$lib_tmp/viewer.log" 2>&1 &
viewer_pid=$!
if ! find_viewer_window; then
    fail "no visible window titled 'Ostrane Add-on : [Reelmond]' within 10 s"
    finish
fi
check "the first clip plays without sound" wait_red
keys "$viewer_win" plus
shown=
for _ in $(seq 50); do
    read -r left top _ <<<"$(geometry "$viewer_win")"
    is_blue "$(pixels "$((left + 383)),$((top + 280))")" && { shown=1; break; }
    sleep 0.1
done
check "the second clip plays without sound" test -n "$shown"
keys "$viewer_win" Escape
sleep 0.3
keys "$viewer_win" Escape
expect_exit "Esc, Esc without a sound server"

# The viewer's own lines, without the leak tracer's.
said=$(grep -v 'GST_TRACER' "$lib_tmp/viewer.log")
echo "the viewer said:"; echo "$said"
check_eq "two clips, one line about the sound" 1 "$(grep -c . <<<"$said")"
check "the line says the clip plays without sound" grep -q "plays without sound" <<<"$said"
check_eq "no line of alsa-lib or OpenAL" "" "$(grep -E '^(ALSA|AL) lib' <<<"$said")"

finish
