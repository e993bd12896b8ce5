#!/usr/bin/env bash
# Ways the viewer ends with nothing playing (Quit, Esc, a close from the window manager), keys
# that must do nothing, the argument count at start-up, and the start directory that has gone
# by the time the viewer ends.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# started NAME [ARG...]: starts the viewer and finds its window; fails the case otherwise.
started() {
    local name=$1; shift
    start_viewer "$@"
    if find_viewer_window; then return 0; fi
    fail "$name: no visible window titled 'Ostrane Add-on : [Reelmond]' within 10 s"
    stop_viewer
    return 1
}

# The video area's middle, in screen pixels, read with the pointer out of the way.
screen_colour() {
    local left top
    read -r left top _ <<<"$(geometry "$viewer_win")"
    park_pointer
    pixels "$((left + 383)),$((top + 280))"
}

# --- Quit --------------------------------------------------------------------------------------
if started "Quit"; then
    read -r left top _ <<<"$(geometry "$viewer_win")"
    click 1 $((left + 187)) $((top + 547))
    expect_exit "the Quit button closes the viewer"
    check "the window is gone after Quit" wait_no_window "$MAIN_TITLE" 2
fi

# --- a close from outside: openbox's Alt+F4 sends the window a close request -----------------
if started "close request"; then
    xdotool windowactivate --sync "$viewer_win" >/dev/null 2>&1
    xdotool key alt+F4
    expect_exit "a close request from the window manager closes the viewer"
fi

# --- characters other than Esc, "+" and "-" do nothing, then Esc closes ----------------------
if started "other keys"; then
    before=$(position "$viewer_win")
    keys "$viewer_win" equal a b c space Return 1 x
    sleep 0.5
    check "\"=abc\" and other characters leave the viewer running" viewer_running
    check_eq "\"=abc\" and other characters leave one visible window" 1 \
        "$(xdotool search --onlyvisible --pid "$viewer_pid" 2>/dev/null | wc -l)"
    check_eq "\"=abc\" and other characters leave the window in place" "$before" "$(position "$viewer_win")"
    keys "$viewer_win" Escape
    expect_exit "Esc after other characters closes the viewer"
fi

# --- the argument count: exactly one non-empty argument before the first empty one plays -----
clip_dir="$lib_tmp/clips"
mkdir -p "$clip_dir"
clip="$clip_dir/red.bin"
if [ -z "${REELMOND_MAKE_CLIP:-}" ] || ! "$REELMOND_MAKE_CLIP" -s 160x120 -t 20 -c red "$clip"; then
    fail "could not make the test clip with REELMOND_MAKE_CLIP='${REELMOND_MAKE_CLIP:-}'"
    finish
fi

is_red() { [ "$((16#${1:0:2}))" -ge 200 ] && [ "$((16#${1:2:2}))" -le 60 ] && [ "$((16#${1:4:2}))" -le 60 ]; }

# nothing_plays NAME ARG...: one window, no box, the screen stays black and one Esc ends it.
nothing_plays() {
    local name=$1; shift
    started "$name" "$@" || return
    # The start timer would start a clip half a second after start-up; give it three times that.
    sleep 1.5
    check_eq "$name: no box, only the main window" 1 \
        "$(xdotool search --onlyvisible --pid "$viewer_pid" 2>/dev/null | wc -l)"
    check_eq "$name: the screen stays black" 000000 "$(screen_colour)"
    keys "$viewer_win" Escape
    expect_exit "$name: one Esc closes the viewer"
}

nothing_plays "two arguments" "$clip" "$clip"
nothing_plays "one empty argument" ""
nothing_plays "an empty argument before a clip" "" "$clip"

# The counterpart: a clip followed by an empty argument counts as one argument and plays,
# which also shows that the checks above would see a playing clip.
if started "a clip, then an empty argument" "$clip" ""; then
    colour=
    for _ in $(seq 50); do
        colour=$(screen_colour)
        [ "$colour" != 000000 ] && break
        sleep 0.1
    done
    check "a clip, then an empty argument: the red clip plays (screen $colour)" is_red "$colour"
    keys "$viewer_win" Escape
    sleep 0.5
    check "a clip, then an empty argument: the first Esc only stops the clip" viewer_running
    keys "$viewer_win" Escape
    expect_exit "a clip, then an empty argument: a second Esc closes the viewer"
fi

# Some seconds into a clip with sound (where a sound server may hold the clock back), Esc
# still stops it at once and a second Esc closes the viewer.
if started "Esc seconds into a clip" "$clip"; then
    sleep 3
    keys "$viewer_win" Escape
    sleep 0.5
    check "Esc seconds into a clip: the first Esc only stops the clip" viewer_running
    keys "$viewer_win" Escape
    expect_exit "Esc seconds into a clip: a second Esc closes the viewer"
fi

# --- the start directory removed while the viewer runs ----------------------------------------
start_dir="$lib_tmp/start"
mkdir -p "$start_dir"
cd "$start_dir" || exit 1
started "start directory removed"
started_ok=$?
cd / || exit 1
if [ "$started_ok" -eq 0 ]; then
    rmdir "$start_dir"
    keys "$viewer_win" Escape
    if box=$(wait_window "$BOX_TITLE" 5); then
        pass "start directory removed: an error box titled [Reelmond] appears"
        check_eq "start directory removed: the main window has gone before the box" "" \
            "$(visible_windows "$MAIN_TITLE")"
        check_eq "start directory removed: the box belongs to the viewer" "$viewer_pid" \
            "$(xdotool getwindowpid "$box" 2>/dev/null)"
        keys "$box" Return
        check "start directory removed: Enter closes the box" wait_no_window "$BOX_TITLE" 5
    else
        fail "start directory removed: no error box titled [Reelmond] within 5 s"
    fi
    expect_exit "start directory removed: the viewer still ends"
fi

finish
