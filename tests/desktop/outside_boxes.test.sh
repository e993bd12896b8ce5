#!/usr/bin/env bash
# A close from outside while a box waits for the user: nobody may be left to answer it. Each
# box kind (the message that a clip cannot be opened, the error box, the version box, the Open
# dialog) meets each termination signal and the window destroyed by another client: the box
# is answered as its OK (the dialog as its Cancel) would be, what follows the answer runs,
# the window closes and the viewer ends with exit code 0 within 2 s.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

clips="$lib_tmp/clips"
mkdir -p "$clips"
# Not a clip at all: it cannot be opened (" No MPEG2-Codec ! ", then the window closes).
head -c 65536 /dev/urandom >"$clips/garbage.bin"
if [ -z "${REELMOND_MAKE_CLIP:-}" ] || ! "$REELMOND_MAKE_CLIP" -s 160x120 -t 20 -c red "$clips/red.bin"; then
    fail "could not make the test clip with REELMOND_MAKE_CLIP='${REELMOND_MAKE_CLIP:-}'"
    finish
fi
# Previous before anything was chosen, in a folder without clips: the list-index error box.
empty="$lib_tmp/empty"
mkdir -p "$empty"

OPEN_TITLE='^Select\.\.\. $'

# click_window X Y: a left click at that point of the main window.
click_window() {
    local left top
    read -r left top _ <<<"$(geometry "$viewer_win")"
    click 1 $((left + $1)) $((top + $2))
}

# with_box KIND: starts the viewer and brings up that box; prints nothing, fails when the box
# does not show within 5 s.
#   version       a click on the video area while nothing plays
#   version-clip  the same while a clip plays
#   no-codec      a file that cannot be opened, named on the command line
#   error         "-" in a folder without clips (the error box)
#   open          the Open button: the modal Open dialog
with_box() {
    local kind=$1 title=$BOX_TITLE
    case $kind in
    version) started_for_signals "$kind" || return 1; click_window 383 280 ;;
    version-clip)
        started_for_signals "$kind" "$clips/red.bin" || return 1
        wait_red || { fail "$kind: the clip did not start"; return 1; }
        click_window 383 280 ;;
    no-codec) started_for_signals "$kind" "$clips/garbage.bin" || return 1 ;;
    error)
        cd "$empty" || return 1
        started_for_signals "$kind"
        local ok=$?
        cd "$lib_tmp" || return 1
        [ "$ok" -eq 0 ] || return 1
        keys "$viewer_win" minus ;;
    open) started_for_signals "$kind" || return 1; click_window 225 548; title=$OPEN_TITLE ;;
    esac
    wait_window "$title" 5 >/dev/null || { fail "$kind: no box within 5 s"; return 1; }
}

# close_from_outside HOW: SIGTERM, SIGINT, SIGHUP, or "window destroyed".
close_from_outside() {
    case $1 in
    SIG*) kill -s "${1#SIG}" "$viewer_pid" ;;
    *) xdotool windowclose "$viewer_win" ;;
    esac
}

# close_case KIND HOW: the box up, the close from outside, then everything goes within 2 s.
close_case() {
    local kind=$1 how=$2 name="$1 box, $2"
    if ! with_box "$kind"; then
        stop_viewer
        return
    fi
    close_from_outside "$how"
    if wait_viewer_exit 2; then
        check_eq "$name: exit code" 0 "$viewer_rc"
        if [[ "${GST_TRACERS:-}" == *leaks* ]]; then
            check_eq "$name: GStreamer objects left alive" "" \
                "$(grep -o 'object-alive, type-name=(string)[A-Za-z][A-Za-z0-9]*' "$lib_tmp/viewer.log")"
        fi
    else
        fail "$name: the viewer still runs 2 s later (windows: $(visible_windows . | while read -r w; do
            printf '"%s" ' "$(xdotool getwindowname "$w")"; done))"
        stop_viewer
    fi
}

for kind in no-codec error version; do
    for how in SIGTERM SIGINT SIGHUP; do
        close_case "$kind" "$how"
    done
done
close_case version "window destroyed"
close_case no-codec "window destroyed"
close_case version-clip SIGTERM
close_case open SIGTERM
close_case open SIGHUP

finish
