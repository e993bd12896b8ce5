#!/usr/bin/env bash
# The test-clip maker writes the frame rate it is asked for, as MPEG-2 codes it, and each
# picture of a numbered clip once: read back with ffmpeg (every coded frame, none added or
# dropped), the numbers step one forward, field after field when interlaced. A decimal NTSC
# rate once came out interlaced at 60000/1001 with every frame twice.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../support/report.sh"
: "${REELMOND_MAKE_CLIP:?REELMOND_MAKE_CLIP must name tools/make-clip}"
for tool in ffmpeg ffprobe; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done

tmp=$(mktemp -d /tmp/reelmond-make-clip.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

# numbers CLIP LINES: the number each picture carries, in the order shown; LINES is 1 for a
# progressive clip (its top line) or 2 for an interlaced one (the top field's line, then the
# bottom field's). Eight upright stripes, bit 0 leftmost, light for a set bit.
numbers() {
    ffmpeg -hide_banner -loglevel error -nostdin -i "$1" -fps_mode passthrough \
        -vf "format=gray,crop=iw:$2:0:0,setpts=N" -f rawvideo - \
        | od -An -v -tu1 -w320 \
        | awk '{ n = 0; for (bit = 0; bit < 8; ++bit) if ($(bit * 40 + 21) > 128) n += 2 ^ bit
                 printf "%s%d", (NR > 1 ? " " : ""), n }'
}

# counting N: 0 1 ... N-1.
counting() { seq -s ' ' 0 $(($1 - 1)); }

# Name, make-clip's rate and scan, the rate ffprobe must report, pictures in one second.
cases=(
    "29.97 interlaced|29.97|tff|30000/1001|60"
    "30000/1001 interlaced|30000/1001|tff|30000/1001|60"
    "25 interlaced|25|tff|25/1|50"
    "29.97 progressive|29.97|none|30000/1001|30"
    "23.976 progressive|23.976|none|24000/1001|24"
    "59.94 progressive|59.94|none|60000/1001|60"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name rate scan want_rate pictures <<<"$row"
    clip=$tmp/clip.bin
    rm -f "$clip"
    if ! "$REELMOND_MAKE_CLIP" -p numbered -s 320x240 -t 1 -f none -r "$rate" -i "$scan" "$clip"; then
        fail "$name: make-clip failed"
        continue
    fi
    check_eq "$name: frame rate" "$want_rate" \
        "$(ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of default=nw=1:nk=1 "$clip")"
    lines=1
    [ "$scan" = tff ] && lines=2
    check_eq "$name: each picture once, one forward" "$(counting "$pictures")" "$(numbers "$clip" "$lines")"
done

finish
