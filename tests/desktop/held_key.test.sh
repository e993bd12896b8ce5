#!/usr/bin/env bash
# "+" held down for a minute during a clip (25 key repeats a second): the viewer stays alive
# and bounded in memory, goes on playing a clip with its sound, and Esc silences it at once.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
# In the sanitizer build, freed memory is held back for checking (256 MB by default), which
# would count against the bound below; a smaller hold still finds recent misuse.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=32"

clips="$lib_tmp/clips"
mkdir -p "$clips"
colours=(ff0000 00c000 0000ff c0c000 c000c0)
for i in 0 1 2 3 4; do
    "$REELMOND_MAKE_CLIP" --size 320x240 --length 14 --colour "#${colours[$i]}" \
        --tone $((300 + 110 * i)) "$clips/clip$i.bin" || { fail "make clip $i"; finish; }
done

start_viewer "$clips/clip0.bin"
win=$(wait_window "$MAIN_TITLE" 10) || { fail "the window appears"; finish; }
sleep 1.5
xdotool windowactivate --sync "$win" >/dev/null 2>&1
xdotool key --window "$win" --delay 40 --repeat 1500 plus &
typer=$!
while kill -0 "$typer" 2>/dev/null; do sleep 0.5; done
wait "$typer"

check "still running after the held key" viewer_running
hwm=$(memory_kb VmHWM)
echo "peak resident size: ${hwm:-?} kB"
check "peak resident size below 300 MB" test "${hwm:-999999999}" -lt 307200

# Still playing: the video area (window 32..735 x 40..519) shows one clip's colour.
read -r x y _ _ < <(geometry "$win")
centre=$(pixels "$((x + 384)),$((y + 280))")
known=0
for c in "${colours[@]}"; do
    r=$((16#${c:0:2})) g=$((16#${c:2:2})) b=$((16#${c:4:2}))
    cr=$((16#${centre:0:2})) cg=$((16#${centre:2:2})) cb=$((16#${centre:4:2}))
    d=$(( (r - cr) * (r - cr) + (g - cg) * (g - cg) + (b - cb) * (b - cb) ))
    [ "$d" -lt 3000 ] && known=1
done
check_eq "the picture is one of the clips (got #$centre)" 1 "$known"

# The sound server holds a new stream back for about two seconds; then the tone plays.
sleep 3
playing=$(sound_level 1)
check "the clip is heard (RMS $playing)" louder "$playing" 0.02
keys "$win" Escape
sleep 1
after=$(sound_level 1)
check "silent within a second of Esc (RMS $after)" louder 0.005 "$after"
check "Esc leaves the window open" viewer_running
keys "$win" Escape
expect_exit "Esc, Esc"
finish
