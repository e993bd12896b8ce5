#!/usr/bin/env bash
# The demo folder a first run plays (tools/make-demo, from tools/run-viewer): three clips that
# move and sound, one interlaced 576i, one HD, one with a counter; made once, kept after that.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../support/report.sh"

: "${REELMOND_SOURCE_DIR:?REELMOND_SOURCE_DIR must name the source tree}"
work=$(mktemp -d /tmp/reelmond-demo-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
demo="$work/demo"
mkdir -p "$demo"
# An older demo folder's flat clips go.
: >"$demo/01 Sunrise.bin"

if ! "$REELMOND_SOURCE_DIR/tools/make-demo" "$demo"; then
    fail "make-demo failed"
    finish
fi
check_eq "the three clips, in the order they play" \
    "01 Interlaced 576i.bin|02 HD chart.bin|03 Counter.bin|" "$(ls -A "$demo" | tr '\n' '|')"
check "run-viewer starts the first of them" grep -qF '"$demo/01 Interlaced 576i.bin"' \
    "$REELMOND_SOURCE_DIR/tools/run-viewer"

video() { # FILE: "width height field_order"
    ffprobe -v error -select_streams v:0 -show_entries stream=width,height,field_order -of csv=p=0 "$1" | tr ',' ' ' | sed 's/ *$//'
}
check_eq "the first is interlaced 576i, top field first" "720 576 tt" "$(video "$demo/01 Interlaced 576i.bin")"
check_eq "the second is HD" "1920 1080 progressive" "$(video "$demo/02 HD chart.bin")"

for clip in "$demo"/*.bin; do
    name=$(basename "$clip")
    # Moves: pictures a second apart differ.
    sums=$(for at in 1 2; do
        ffmpeg -v error -ss "$at" -i "$clip" -map 0:v:0 -frames:v 1 -f framemd5 - | grep -v '^#' | awk -F, '{print $NF}'
    done | sort -u | wc -l)
    check_eq "$name moves" 2 "$sums"
    # Sounds: a tone well above silence.
    level=$(ffmpeg -v info -i "$clip" -vn -af volumedetect -f null - 2>&1 | awk '/mean_volume/ {print $(NF-1)}')
    check "$name sounds (mean volume ${level:-none} dB)" awk -v l="${level:--999}" 'BEGIN { exit !(l > -30) }'
done

# The counter: the frame's number in digits, so two pictures a frame apart differ.
a=$(ffmpeg -v error -i "$demo/03 Counter.bin" -map 0:v:0 -vf "select=eq(n\,10)" -frames:v 1 -f framemd5 - | grep -v '^#' | awk -F, '{print $NF}')
b=$(ffmpeg -v error -i "$demo/03 Counter.bin" -map 0:v:0 -vf "select=eq(n\,11)" -frames:v 1 -f framemd5 - | grep -v '^#' | awk -F, '{print $NF}')
check_ne "the counter changes from one frame to the next" "$a" "$b"

before=$(stat -c %Y "$demo"/*.bin)
sleep 1
"$REELMOND_SOURCE_DIR/tools/make-demo" "$demo"
check_eq "a second run keeps the clips it made" "$before" "$(stat -c %Y "$demo"/*.bin)"

finish
