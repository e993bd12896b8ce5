#!/usr/bin/env bash
# The viewer as a desktop launches it from its installed desktop entry: the window's X11 class
# is the entry's StartupWMClass and the window carries an icon, so a task bar shows the right
# name and icon; the entry's Exec line with a clip whose name begins with "-" plays it ("--"
# is not counted), and without a file opens the window with nothing playing. --help prints
# and ends without a window.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
: "${REELMOND_BUILD_DIR:?}" "${REELMOND_APP_ID:?}"

prefix=$lib_tmp/prefix
if ! cmake --install "$REELMOND_BUILD_DIR" --prefix "$prefix" >"$lib_tmp/install.log" 2>&1; then
    cat "$lib_tmp/install.log" >&2
    fail "cmake --install failed"
    finish
fi
desktop=$prefix/share/applications/$REELMOND_APP_ID.desktop
entry() { sed -n "s/^$1=//p" "$desktop"; }
installed=$prefix/bin/reelmond

clip_dir=$lib_tmp/clips
mkdir -p "$clip_dir"
clip=$clip_dir/-red.bin
if ! "$REELMOND_MAKE_CLIP" -s 160x120 -t 20 -c red "$clip"; then
    fail "could not make the test clip"
    finish
fi
is_red() { [ "$((16#${1:0:2}))" -ge 200 ] && [ "$((16#${1:2:2}))" -le 60 ] && [ "$((16#${1:4:2}))" -le 60 ]; }

# screen_colour_after SECONDS: the video area's middle once it is not black, or black then.
screen_colour_after() {
    local left top colour=000000
    read -r left top _ <<<"$(geometry "$viewer_win")"
    park_pointer
    for _ in $(seq $(($1 * 10))); do
        colour=$(pixels "$((left + 383)),$((top + 280))")
        [ "$colour" != 000000 ] && break
        sleep 0.1
    done
    echo "$colour"
}

# launch FILE: starts the installed viewer as a launcher expands the entry's Exec line.
launch() {
    local exec_line words=()
    exec_line=$(entry Exec)
    read -r -a words <<<"$exec_line"
    words[0]=$installed
    local argv=() w
    for w in "${words[@]}"; do
        if [ "$w" = "%f" ]; then
            [ -n "$1" ] && argv+=("$1")
        else
            argv+=("$w")
        fi
    done
    REELMOND_BINARY=${argv[0]} start_viewer "${argv[@]:1}"
}

# --- a clip from the file manager ----------------------------------------------------------------
launch "$clip"
if find_viewer_window; then
    colour=$(screen_colour_after 5)
    check "Exec with a clip named \"-red.bin\": it plays (screen $colour)" is_red "$colour"

    wm_class=$(xprop -id "$viewer_win" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = //p')
    check_eq "the window class is the entry's StartupWMClass" "\"reelmond\", \"$(entry StartupWMClass)\"" "$wm_class"
    check "the window carries a 16 px and a 64 px icon" \
        sh -c "xprop -id $viewer_win _NET_WM_ICON | grep -q '16 x 16' &&
               xprop -id $viewer_win _NET_WM_ICON | grep -q '64 x 64'"
    keys "$viewer_win" Escape
    sleep 0.3
    keys "$viewer_win" Escape
    expect_exit "Exec with a clip: two Esc close the viewer"
else
    fail "Exec with a clip: no window within 10 s"
    stop_viewer
fi

# --- the launcher with no file: "reelmond --" ----------------------------------------------------
launch ""
if find_viewer_window; then
    sleep 1.5
    check_eq "Exec without a file: nothing plays" 000000 "$(screen_colour_after 0)"
    keys "$viewer_win" Escape
    expect_exit "Exec without a file: Esc closes the viewer"
else
    fail "Exec without a file: no window within 10 s"
    stop_viewer
fi

# --- --help on a desktop -------------------------------------------------------------------------
start_viewer --help
expect_exit "--help on a desktop ends by itself"
check_eq "--help on a desktop opens no window" "" "$(visible_windows "$MAIN_TITLE")"
check "--help on a desktop prints the usage" grep -q '^Usage: reelmond' "$lib_tmp/viewer.log"

finish
