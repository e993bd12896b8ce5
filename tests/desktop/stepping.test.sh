#!/usr/bin/env bash
# A long session of stepping: "+" through a folder of 24 clips and "-" back, four times (184
# presses, each 0.4 s after the clip it asked for shows). Every press brings the expected clip,
# far past the depth to which playbacks nest, and memory stays flat.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
# In the sanitizer build, freed memory is held back for checking (256 MB by default) and would
# grow the resident size until that hold is full; a smaller one still finds recent misuse.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=32"

# 24 colours far apart: every channel 00, 80 or ff, black left out.
colours=()
for r in 00 80 ff; do for g in 00 80 ff; do for b in 00 80 ff; do
    colours+=("$r$g$b")
done; done; done
colours=("${colours[@]:1:24}")

clips="$lib_tmp/clips"
mkdir -p "$clips"
for i in $(seq 0 23); do
    name=$(printf 'clip%02d.bin' "$i")
    "$REELMOND_MAKE_CLIP" --size 160x120 --length 8 --colour "#${colours[$i]}" \
        --tone $((300 + 20 * i)) "$clips/$name" || { fail "make $name"; finish; }
done

# nearest COLOUR: the index of the clip colour nearest to RRGGBB.
nearest() {
    local best=-1 bestd=999999999 i c d
    for i in "${!colours[@]}"; do
        c=${colours[$i]}
        d=$(( (16#${c:0:2} - 16#${1:0:2}) ** 2 + (16#${c:2:2} - 16#${1:2:2}) ** 2
              + (16#${c:4:2} - 16#${1:4:2}) ** 2 ))
        [ "$d" -lt "$bestd" ] && { bestd=$d; best=$i; }
    done
    echo "$best"
}

# shows INDEX: waits up to 10 s for that clip's colour in the video area.
shows() {
    for _ in $(seq 200); do
        [ "$(nearest "$(pixels "$cx,$cy")")" = "$1" ] && return 0
        sleep 0.05
    done
    return 1
}

start_viewer "$clips/clip00.bin"
win=$(wait_window "$MAIN_TITLE" 10) || { fail "the window appears"; finish; }
read -r x y _ _ < <(geometry "$win")
cx=$((x + 384)) cy=$((y + 280))
park_pointer
shows 0 || { fail "the first clip shows"; finish; }
xdotool windowactivate --sync "$win" >/dev/null 2>&1

position=0 presses=0 wrong=0 rss46=
for round in 1 2 3 4; do
    for key in plus minus; do
        for _ in $(seq 23); do
            if [ "$key" = plus ]; then position=$((position + 1)); else position=$((position - 1)); fi
            xdotool key --window "$win" "$key"
            presses=$((presses + 1))
            if ! shows "$position"; then
                wrong=$((wrong + 1))
                echo "press $presses ($key): expected clip $position, the screen shows" \
                     "clip $(nearest "$(pixels "$cx,$cy")")" >&2
                [ "$wrong" -ge 3 ] && break 3
            fi
            sleep 0.4
        done
    done
    [ "$round" = 1 ] && rss46=$(memory_kb VmRSS)
done
rss184=$(memory_kb VmRSS)
check_eq "every press brings the expected clip ($presses presses)" 0 "$wrong"
check_eq "all 184 presses were made" 184 "$presses"
echo "resident after 46 presses: ${rss46:-?} kB, after 184: ${rss184:-?} kB"
check_near "memory stays flat (within 20 MB)" "${rss46:-0}" "${rss184:-999999999}" 20480

keys "$win" Escape
sleep 0.5
keys "$win" Escape
expect_exit "Esc, Esc"
finish
