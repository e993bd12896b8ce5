#!/usr/bin/env bash
# A sound server that stops answering (kill -STOP) while a clip plays never freezes the viewer:
# the window still takes clicks, Esc stops the clip at once, Esc, Esc or SIGTERM end the
# process with exit code 0 within 2 s, and "+" still plays the next clip's picture. The server
# is continued after each case.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${REELMOND_SOUND_PIDS:?run inside tests/testbed/testbed-run, which names the sound server processes}"
stopped=
hold_server() { kill -STOP $REELMOND_SOUND_PIDS && stopped=1; }
continue_server() { [ -n "$stopped" ] && kill -CONT $REELMOND_SOUND_PIDS; stopped=; }
trap 'continue_server; lib_cleanup' EXIT

clips="$lib_tmp/clips"
mkdir -p "$clips"
for clip in a-red:red:440 b-blue:blue:660; do
    IFS=: read -r name colour tone <<<"$clip"
    "$REELMOND_MAKE_CLIP" -s 160x120 -t 20 -c "$colour" -f "$tone" "$clips/$name.bin" ||
        { fail "could not make $name.bin with REELMOND_MAKE_CLIP='${REELMOND_MAKE_CLIP:-}'"; finish; }
done

is_red() { [ "$((16#${1:0:2}))" -ge 200 ] && [ "$((16#${1:2:2}))" -le 60 ] && [ "$((16#${1:4:2}))" -le 60 ]; }
is_blue() { [ "$((16#${1:0:2}))" -le 60 ] && [ "$((16#${1:2:2}))" -le 60 ] && [ "$((16#${1:4:2}))" -ge 200 ]; }

# shows red|blue SECONDS: succeeds once the video area shows that colour.
shows() {
    local colour
    for _ in $(seq $(($2 * 10))); do
        colour=$(pixels "$((left + 383)),$((top + 280))")
        "is_$1" "$colour" && return 0
        sleep 0.1
    done
    return 1
}

# stalled NAME: the viewer playing the red clip, 1 s into it, with the sound server stopped.
stalled() {
    start_viewer "$clips/a-red.bin"
    if ! find_viewer_window; then fail "$1: no window"; stop_viewer; return 1; fi
    read -r left top _ <<<"$(geometry "$viewer_win")"
    park_pointer
    if ! shows red 10; then fail "$1: the clip did not start"; stop_viewer; return 1; fi
    sleep 1
    hold_server
    sleep 1 # the sound buffered runs out: the clock stands still
}

# ends_within NAME SECONDS: the viewer ends in time with exit code 0.
ends_within() {
    if wait_viewer_exit "$2"; then
        check_eq "$1: exit code" 0 "$viewer_rc"
    else
        fail "$1: the viewer still runs $2 s later"
        continue_server
        stop_viewer
    fi
}

# --- Esc, Esc ------------------------------------------------------------------------------
if stalled "Esc, Esc"; then
    # The window still handles input: a click on the screen brings the version box.
    click 1 "$((left + 383))" "$((top + 280))"
    park_pointer
    if box=$(wait_window "$BOX_TITLE" 2); then
        pass "Esc, Esc: a click while the server hangs opens the box"
        keys "$box" Return
        wait_no_window "$BOX_TITLE" 2
    else
        fail "Esc, Esc: no box within 2 s of a click while the server hangs"
    fi
    # The second Esc closes the window only if the first one has ended the clip by then.
    keys "$viewer_win" Escape
    sleep 0.5
    keys "$viewer_win" Escape
    ends_within "Esc, Esc" 2
fi
continue_server

# --- SIGTERM -----------------------------------------------------------------------------
if stalled "SIGTERM"; then
    kill -s TERM "$viewer_pid"
    ends_within "SIGTERM" 2
fi
continue_server

# --- "+" plays the next clip's picture, silently ---------------------------------------------
if stalled "+"; then
    keys "$viewer_win" plus
    check '"+": the next clip shows' shows blue 8
    keys "$viewer_win" Escape
    sleep 0.5
    keys "$viewer_win" Escape
    ends_within '"+", then Esc, Esc' 2
fi
continue_server

# --- with the server continued, a clip plays as before -----------------------------------------
start_viewer "$clips/b-blue.bin"
if find_viewer_window; then
    read -r left top _ <<<"$(geometry "$viewer_win")"
    park_pointer
    check "server continued: the clip plays" shows blue 10
    keys "$viewer_win" Escape
    sleep 0.5
    keys "$viewer_win" Escape
    expect_exit "server continued"
else
    fail "server continued: no window"
    stop_viewer
fi

finish
