#!/usr/bin/env bash
# The window as a user first sees it: one frameless, television-shaped window, centred, with
# the desktop showing through outside its outline; a click on the screen shows the version
# box; Esc closes the viewer.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

root_colour=3366AA
xsetroot -solid "#$root_colour"

start_viewer
if ! find_viewer_window; then
    fail "no visible window titled 'Ostrane Add-on : [Reelmond]' within 10 s"
    finish
fi

check_eq "exactly one visible window with the main title" 1 "$(visible_windows "$MAIN_TITLE" | wc -l)"
check_eq "no other visible window of the viewer" 1 \
    "$(xdotool search --onlyvisible --pid "$viewer_pid" 2>/dev/null | wc -l)"
read -r left top width height <<<"$(geometry "$viewer_win")"
check_eq "window size" "779x582" "${width}x${height}"
check_eq "centred on the display" "$(((SCREEN_W - 779) / 2)) $(((SCREEN_H - 582) / 2))" "$left $top"
check_eq "no window-manager frame" "0, 0, 0, 0" \
    "$(xprop -id "$viewer_win" _NET_FRAME_EXTENTS | sed 's/.*= //')"

# Window points just outside and just inside the outline (rows and columns inclusive).
outside=("0,0" "778,581" "1,300" "777,300" "13,1" "768,1" "5,100" "1,520" "21,565" "760,570"
         "300,579" "64,578")
inside=("14,1" "767,1" "6,100" "4,300" "776,300" "2,520" "22,565" "752,565" "400,570" "65,578")
points=()
for p in "${outside[@]}" "${inside[@]}"; do
    points+=("$((left + ${p%,*})),$((top + ${p#*,}))")
done
points+=("$((left + 400)),$((top + 300))" "$((left + 15)),$((top + 300))")
park_pointer
# Wait until the skin has been drawn before reading the outline.
for _ in $(seq 30); do
    [ "$(pixels "$((left + 15)),$((top + 300))")" != "$root_colour" ] && break
    sleep 0.1
done
read -r -a colours <<<"$(pixels "${points[@]}")"
i=0
for p in "${outside[@]}"; do
    check_eq "window point $p outside the outline shows the desktop" "$root_colour" "${colours[i]}"
    i=$((i + 1))
done
for p in "${inside[@]}"; do
    check_ne "window point $p inside the outline is the window's" "$root_colour" "${colours[i]}"
    i=$((i + 1))
done
check_eq "the screen (400,300) is black" 000000 "${colours[i]}"
check_ne "the housing (15,300) is not black" 000000 "${colours[i + 1]}"
check_ne "the housing (15,300) is not the desktop" "$root_colour" "${colours[i + 1]}"

# A press outside the outline reaches what lies beneath: the window neither moves nor shows a box.
click 1 "$((left + 1))" "$((top + 300))"
sleep 0.5
check_eq "a click beside the outline leaves the window in place" "$left $top" "$(position "$viewer_win")"
check_eq "a click beside the outline shows no box" "" "$(visible_windows "$BOX_TITLE")"

# The click on the video area, closed once with Enter and once with Esc.
for key in Return Escape; do
    click 1 "$((left + 383))" "$((top + 280))"
    if box=$(wait_window "$BOX_TITLE" 5); then
        pass "a click on the video area shows a box titled [Reelmond] (closed with $key)"
        check_eq "the box belongs to the viewer" "$viewer_pid" "$(xdotool getwindowpid "$box" 2>/dev/null)"
        keys "$box" "$key"
        check "$key closes the box" wait_no_window "$BOX_TITLE" 5
    else
        fail "a click on the video area shows no box titled [Reelmond] within 5 s"
    fi
    check "the main window stays after the box ($key)" viewer_running
    check_eq "the main window stays in place after the box ($key)" "$left $top" "$(position "$viewer_win")"
done

keys "$viewer_win" Escape
expect_exit "Esc with nothing playing closes the viewer"
check "the main window is gone after Esc" wait_no_window "$MAIN_TITLE" 2

finish
