#!/usr/bin/env bash
# Ends that come from outside the window, idle and while a clip plays: the window destroyed by
# another client, the termination signals, and a start without a display. Each ends the
# viewer through its ordinary close with exit code 0, or, without a display, with one line
# on stderr and a failure code instead of an abort.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

clip="$lib_tmp/clips/red.bin"
mkdir -p "$lib_tmp/clips"
if [ -z "${REELMOND_MAKE_CLIP:-}" ] || ! "$REELMOND_MAKE_CLIP" -s 160x120 -t 20 -c red "$clip"; then
    fail "could not make the test clip with REELMOND_MAKE_CLIP='${REELMOND_MAKE_CLIP:-}'"
    finish
fi

# started_playing NAME: the viewer with the red clip, once the clip shows.
started_playing() {
    started_for_signals "$1" "$clip" || return 1
    if wait_red; then return 0; fi
    fail "$1: the clip did not start"
    stop_viewer
    return 1
}

# --- the window destroyed by another client (XDestroyWindow) ---------------------------------
if started_for_signals "window destroyed, idle"; then
    xdotool windowclose "$viewer_win"
    expect_exit "window destroyed, idle"
fi
if started_playing "window destroyed during a clip"; then
    xdotool windowclose "$viewer_win"
    expect_exit "window destroyed during a clip"
fi

# --- the termination signals are close requests ----------------------------------------------
for signal in TERM INT HUP; do
    if started_for_signals "SIG$signal, idle"; then
        kill -s "$signal" "$viewer_pid"
        expect_exit "SIG$signal, idle"
    fi
    if started_playing "SIG$signal during a clip"; then
        kill -s "$signal" "$viewer_pid"
        check "SIG$signal during a clip: the window goes" wait_no_window "$MAIN_TITLE" 5
        expect_exit "SIG$signal during a clip"
    fi
done

# Right after a quick run of steps, while the playbacks they started are still being set up,
# nested in one another, a signal still closes the viewer the ordinary way: the clip stops,
# the window goes. The clips are long, so waiting for a clip's end would show.
steps_dir="$lib_tmp/steps"
mkdir -p "$steps_dir"
for n in 1 2 3 4 5; do
    "$REELMOND_MAKE_CLIP" -s 720x576 -i tff -t 20 -c red "$steps_dir/c$n.mpg" &
done
wait
for signal in TERM INT HUP; do
    name="SIG$signal right after four quick steps"
    started_for_signals "$name" "$steps_dir/c1.mpg" || continue
    if ! wait_red; then
        fail "$name: the first clip did not start"
        stop_viewer
        continue
    fi
    sleep 1
    xdotool windowactivate --sync "$viewer_win" >/dev/null 2>&1
    xdotool key --delay 10 plus plus plus minus
    kill -s "$signal" "$viewer_pid"
    if wait_viewer_exit 2; then
        check_eq "$name: exit code" 0 "$viewer_rc"
    else
        fail "$name: the viewer is still running 2 s later"
        stop_viewer
    fi
done

# The close runs the whole tear-down: with the start directory gone, its error box still comes.
start_dir="$lib_tmp/start"
mkdir -p "$start_dir"
cd "$start_dir" || exit 1
started_for_signals "SIGTERM, start directory removed"
started_ok=$?
cd / || exit 1
if [ "$started_ok" -eq 0 ]; then
    rmdir "$start_dir"
    kill -s TERM "$viewer_pid"
    if box=$(wait_window "$BOX_TITLE" 5); then
        pass "SIGTERM, start directory removed: the error box of the tear-down appears"
        keys "$box" Return
    else
        fail "SIGTERM, start directory removed: no error box titled [Reelmond] within 5 s"
    fi
    expect_exit "SIGTERM, start directory removed"
fi

# The tear-down's box waits for the user like any box: a second request answers it.
start_dir="$lib_tmp/start2"
mkdir -p "$start_dir"
cd "$start_dir" || exit 1
started_for_signals "SIGTERM twice, start directory removed"
started_ok=$?
cd / || exit 1
if [ "$started_ok" -eq 0 ]; then
    rmdir "$start_dir"
    kill -s TERM "$viewer_pid"
    if wait_window "$BOX_TITLE" 5 >/dev/null; then
        kill -s TERM "$viewer_pid"
        if wait_viewer_exit 2; then
            check_eq "SIGTERM twice, start directory removed: exit code" 0 "$viewer_rc"
        else
            fail "SIGTERM twice, start directory removed: the viewer still runs 2 s after the second"
            stop_viewer
        fi
    else
        fail "SIGTERM twice, start directory removed: no error box titled [Reelmond] within 5 s"
        stop_viewer
    fi
fi

# A hang-up the viewer was started to ignore (nohup) stays ignored.
viewer_rc=
env --ignore-signal=HUP "$REELMOND_BINARY" >"$lib_tmp/viewer.log" 2>&1 &
viewer_pid=$!
if find_viewer_window; then
    kill -s HUP "$viewer_pid"
    sleep 1
    check "SIGHUP ignored at start: the viewer runs on" viewer_running
    kill -s TERM "$viewer_pid"
    expect_exit "SIGHUP ignored at start: SIGTERM still closes it"
else
    fail "SIGHUP ignored at start: no window"
    stop_viewer
fi

# --- no display ------------------------------------------------------------------------------
free_display=:$((600 + RANDOM % 300))
while [ -e "/tmp/.X11-unix/X${free_display#:}" ]; do free_display=:$((${free_display#:} + 1)); done

# no_display NAME ENV...: the viewer, started with that environment, fails at once with one
# line on stderr, and not by a signal (an abort would end it with 134).
no_display() {
    local name=$1 rc lines; shift
    env "$@" timeout 20 "$REELMOND_BINARY" >"$lib_tmp/out.log" 2>"$lib_tmp/err.log"
    rc=$?
    check "$name: a failure exit code, not a signal (exit $rc)" test "$rc" -ge 1 -a "$rc" -lt 124
    lines=$(wc -l <"$lib_tmp/err.log")
    check_eq "$name: one line on stderr" 1 "$lines"
    check "$name: the line says no display could be opened ($(head -c 200 "$lib_tmp/err.log"))" \
        grep -qi "no display could be opened" "$lib_tmp/err.log"
}
no_display "DISPLAY empty" DISPLAY=
no_display "DISPLAY unset" -u DISPLAY
no_display "no X server on the display" DISPLAY="$free_display"
no_display "no X server on the display, xcb chosen" DISPLAY="$free_display" QT_QPA_PLATFORM=xcb

# Another platform chosen explicitly needs no X server; SIGTERM ends it as well.
viewer_rc=
env DISPLAY= QT_QPA_PLATFORM=offscreen "$REELMOND_BINARY" >"$lib_tmp/viewer.log" 2>&1 &
viewer_pid=$!
sleep 2
check "offscreen platform without a display: the viewer runs" viewer_running
kill -s TERM "$viewer_pid"
expect_exit "offscreen platform without a display, SIGTERM"

finish
