#!/usr/bin/env bash
# "+" held down for ten seconds during a clip (a key repeat about every 40 ms): the viewer
# neither crashes nor grows past about 0.5 GB, and ends up playing a clip.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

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
xdotool key --window "$win" --delay 40 --repeat 250 plus &
typer=$!
peak=0
while kill -0 "$typer" 2>/dev/null; do
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$viewer_pid/status" 2>/dev/null)
    [ -n "$rss" ] && [ "$rss" -gt "$peak" ] && peak=$rss
    sleep 0.2
done
wait "$typer"

check "still running after the held key" viewer_running
hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$viewer_pid/status" 2>/dev/null)
echo "peak resident size: ${hwm:-?} kB (sampled ${peak} kB)"
check "peak resident size below 512 MB" test "${hwm:-999999999}" -lt 524288

# Still playing: the video area (window 32..735 x 40..519) keeps changing frames of one clip's
# colour, not the black screen.
read -r x y _ _ < <(geometry "$win")
centre=$(pixels "$((x + 384)),$((y + 280))")
check_ne "a clip is on the screen" "000000" "${centre:0:6}"
known=0
for c in "${colours[@]}"; do
    r=$((16#${c:0:2})) g=$((16#${c:2:2})) b=$((16#${c:4:2}))
    cr=$((16#${centre:0:2})) cg=$((16#${centre:2:2})) cb=$((16#${centre:4:2}))
    d=$(( (r - cr) * (r - cr) + (g - cg) * (g - cg) + (b - cb) * (b - cb) ))
    [ "$d" -lt 3000 ] && known=1
done
check_eq "the picture is one of the clips (got #$centre)" 1 "$known"

keys "$win" Escape
sleep 0.5
keys "$win" Escape
expect_exit "Esc, Esc"
finish
