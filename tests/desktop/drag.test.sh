#!/usr/bin/env bash
# Dragging the set by its housing, and the pull-back onto the display after every mouse-button
# press on the skin: dropped past an edge, hanging off an edge, flush with an edge.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

start_viewer
if ! find_viewer_window; then
    fail "no visible window titled 'Ostrane Add-on : [Reelmond]' within 10 s"
    finish
fi
read -r _ _ width height <<<"$(geometry "$viewer_win")"
pulled_left=$((SCREEN_W - width - 1))
pulled_top=$((SCREEN_H - height - 1))

# drag NAME START_LEFT START_TOP GRAB_X GRAB_Y DX DY EXPECT_LEFT EXPECT_TOP
# Places the window, drags it with the left button from window point GRAB by DX,DY, and checks
# where it is while the button is still down (it follows the mouse) and after the release.
drag() {
    local name=$1 left=$2 top=$3 gx=$4 gy=$5 dx=$6 dy=$7 want_left=$8 want_top=$9 at
    if ! move_window "$viewer_win" "$left" "$top"; then
        fail "$name: could not place the window at $left,$top"
        return
    fi
    press 1 $((left + gx)) $((top + gy))
    glide $((left + gx + dx)) $((top + gy + dy))
    if wait_moved "$viewer_win" "$left $top" 3; then
        read -r x y <<<"$(wait_still "$viewer_win" 3)"
        check_near "$name: follows the mouse while held (left)" $((left + dx)) "$x" 3
        check_near "$name: follows the mouse while held (top)" $((top + dy)) "$y" 3
    else
        fail "$name: the window did not move while the left button was held"
    fi
    release 1
    wait_position "$viewer_win" "$want_left $want_top" 3
    at=$(wait_still "$viewer_win" 2)
    if [ "$want_left $want_top" = "$((left + dx)) $((top + dy))" ]; then
        read -r x y <<<"$at"
        check_near "$name: stays where dropped (left)" "$want_left" "$x" 3
        check_near "$name: stays where dropped (top)" "$want_top" "$y" 3
    else
        check_eq "$name: position after the release" "$want_left $want_top" "$at"
    fi
}

# Grab points on the visible skin: the housing's left and right sides, the rim at the top.
drag "housing, inside the display" 570 249 15 300 100 -50 670 199
drag "rim, inside the display" 570 249 400 20 -120 80 450 329
drag "dropped past the right edge" 300 249 15 300 1400 0 "$pulled_left" 249
drag "dropped past the bottom edge" 570 200 400 20 0 760 570 "$pulled_top"
drag "dropped past the bottom-right corner" 300 200 400 20 1100 760 "$pulled_left" "$pulled_top"
drag "dropped above the top edge" 570 400 15 500 0 -800 570 0
drag "dropped past the left edge" 800 249 760 300 -1200 0 0 249

# press_case NAME BUTTON START_LEFT START_TOP EXPECT_LEFT EXPECT_TOP
# A press and release of a button other than the left one on a visible part of the skin (the
# rim, or the housing's left side when the rim is off the display), the window placed first.
press_case() {
    local name=$1 button=$2 left=$3 top=$4 want_left=$5 want_top=$6 gx=400 gy=20
    [ "$top" -lt 0 ] && { gx=15; gy=300; }
    if ! move_window "$viewer_win" "$left" "$top"; then
        fail "$name: could not place the window at $left,$top"
        return
    fi
    click "$button" $((left + gx)) $((top + gy))
    wait_position "$viewer_win" "$want_left $want_top" 3
    check_eq "$name" "$want_left $want_top" "$(wait_still "$viewer_win" 2)"
}

press_case "right press, window off the left edge: to column 0" 3 -200 300 0 300
press_case "middle press, window off the left edge: to column 0" 2 -200 300 0 300
press_case "right press, window off the top edge: to row 0" 3 300 -150 300 0
press_case "right press, window flush with the right edge: stays" 3 $((SCREEN_W - width)) 300 \
    $((SCREEN_W - width)) 300
press_case "right press, window one past the right edge: pulled back" 3 $((SCREEN_W - width + 1)) 300 \
    "$pulled_left" 300
press_case "middle press, window flush with the bottom edge: stays" 2 300 $((SCREEN_H - height)) \
    300 $((SCREEN_H - height))
press_case "middle press, window one past the bottom edge: pulled back" 2 300 $((SCREEN_H - height + 1)) \
    300 "$pulled_top"
press_case "right press, window inside the display: stays" 3 500 200 500 200

# Holding the right button and moving the mouse does not drag the window.
move_window "$viewer_win" 400 200
press 3 $((400 + 15)) $((200 + 300))
glide $((400 + 15 + 150)) $((200 + 300 + 100))
release 3
check_eq "a right-button drag does not move the window" "400 200" "$(wait_still "$viewer_win" 2)"

# A press on the video area never starts a drag: it shows the version box instead.
move_window "$viewer_win" 400 200
press 1 $((400 + 300)) $((200 + 250))
glide $((400 + 300 + 120)) $((200 + 250 + 90))
release 1
check_eq "a left-button drag on the video area does not move the window" "400 200" \
    "$(wait_still "$viewer_win" 2)"
if box=$(wait_window "$BOX_TITLE" 5); then
    pass "the click on the video area shows the box"
    keys "$box" Return
    check "Enter closes the box" wait_no_window "$BOX_TITLE" 5
else
    fail "the click on the video area shows no box titled [Reelmond] within 5 s"
fi
check_eq "the window is still in place after the box" "400 200" "$(position "$viewer_win")"

# A press and release that arrive at once (touch, remote desktop, scripted input) leave no move
# behind: the window does not hang on the pointer afterwards, and Esc still reaches the viewer
# instead of ending a move. XTEST sends each xdotool command's events without a pause.
# quick_press NAME XDOTOOL-COMMANDS...: on the housing's left side, window placed at 400,200.
quick_press() {
    local name=$1; shift
    move_window "$viewer_win" 400 200
    point_to $((400 + 15)) $((200 + 300))
    xdotool "$@"
    sleep 0.3
    local at
    at=$(wait_still "$viewer_win" 2)
    point_to 900 700
    sleep 0.3
    check_eq "$name: the window does not follow the pointer afterwards" "$at" \
        "$(wait_still "$viewer_win" 2)"
}
quick_press "a press and release at once" mousedown 1 mouseup 1
quick_press "a press, a move and a release at once" mousedown 1 mousemove_relative 40 30 mouseup 1
quick_press "two presses at once" mousedown 1 mouseup 1 mousedown 1 mouseup 1

keys "$viewer_win" Escape
expect_exit "Esc closes the viewer"
finish
