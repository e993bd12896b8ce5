#!/usr/bin/env bash
# A close from outside while a box waits for the user: nobody may be left to answer it. Each
# box kind (the message that a clip cannot be opened, the error box, the version box, the Open
# dialog, the error box of the start-up before the window shows) meets each termination signal
# and the window destroyed by another client: the box is answered as its OK (the dialog as its
# Cancel) would be, what follows the answer runs, the window closes and the viewer ends with
# exit code 0 within 2 s.
# Then the box itself destroyed by another client: it is answered the same way and the viewer
# goes on, its window answering the keyboard again (the start-up box: the window opens).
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

# with_box KIND: starts the viewer and brings up that box; sets box_win and box_title to it,
# fails when the box does not show within 5 s.
#   version       a click on the video area while nothing plays
#   version-clip  the same while a clip plays
#   no-codec      a file that cannot be opened, named on the command line
#   error         "-" in a folder without clips (the error box)
#   open          the Open button: the modal Open dialog
#   startup       a clip in a folder that does not exist, named on the command line: the error
#                 box "Datei nicht gefunden." before the window shows
with_box() {
    local kind=$1 title=$BOX_TITLE
    box_win=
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
    startup)
        viewer_rc=
        viewer_win=
        env --default-signal=INT,HUP,TERM "$REELMOND_BINARY" "$lib_tmp/missing-folder/x.bin" \
            >"$lib_tmp/viewer.log" 2>&1 &
        viewer_pid=$! ;;
    esac
    box_title=$title
    box_win=$(wait_window "$title" 5) || { fail "$kind: no box within 5 s"; return 1; }
    if [ "$kind" = startup ]; then
        check_eq "$kind: the box shows before the window" "" "$(visible_windows "$MAIN_TITLE")"
    fi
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

for kind in no-codec error version startup; do
    for how in SIGTERM SIGINT SIGHUP; do
        close_case "$kind" "$how"
    done
done
close_case version "window destroyed"
close_case no-codec "window destroyed"
close_case version-clip SIGTERM
close_case open SIGTERM
close_case open SIGHUP

# box_destroyed KIND: the box's own window destroyed by another client; the box goes, the
# viewer goes on with nothing playing and its window answers a key: Esc closes it.
box_destroyed() {
    local kind=$1 name="$1 box destroyed from outside"
    if ! with_box "$kind"; then
        stop_viewer
        return
    fi
    xdotool windowclose "$box_win" 2>/dev/null
    check "$name: the box is gone" wait_no_window "$box_title" 2
    if [ -z "$viewer_win" ]; then
        # The start-up box: the window opens as after OK.
        if ! viewer_win=$(wait_window "$MAIN_TITLE" 5); then
            viewer_win=
            fail "$name: the window does not open within 5 s (running: $(viewer_running && echo yes || echo no))"
            stop_viewer
            return
        fi
        pass "$name: the window opens"
    fi
    sleep 0.3
    keys "$viewer_win" Escape
    if wait_viewer_exit 3; then
        check_eq "$name: Esc closes the viewer, exit code" 0 "$viewer_rc"
    else
        fail "$name: the window does not answer Esc (boxes: $(visible_windows "$BOX_TITLE|$OPEN_TITLE" | wc -l))"
        stop_viewer
    fi
}

for kind in version error open startup; do
    box_destroyed "$kind"
done

finish
