#!/usr/bin/env bash
# In a Wayland session (here announced to a viewer on the test bed's X server, which stands in
# for XWayland) the viewer opens its window through X and says nothing about it; a platform the
# user chose stands.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# --- a Wayland session: the window comes up on X, nothing printed -----------------------------
WAYLAND_DISPLAY=wayland-reelmond-none XDG_SESSION_TYPE=wayland start_viewer
if find_viewer_window; then
    pass "Wayland session: the window opens through X"
    read -r _ _ width height <<<"$(geometry "$viewer_win")"
    check_eq "Wayland session: window size" "779x582" "${width}x${height}"
    keys "$viewer_win" Escape
    expect_exit "Wayland session: Esc closes the viewer"
    check_eq "Wayland session: nothing printed" "" "$(grep -v 'object-alive\|GST_TRACER\|format string' "$lib_tmp/viewer.log")"
else
    fail "Wayland session: no window on X within 10 s ($(head -c 300 "$lib_tmp/viewer.log"))"
    stop_viewer
fi

# --- the user's choice stands: -platform offscreen shows nothing on X --------------------------
WAYLAND_DISPLAY=wayland-reelmond-none XDG_SESSION_TYPE=wayland start_viewer -platform offscreen
sleep 3
check "Wayland session with -platform offscreen: the viewer runs" viewer_running
check_eq "Wayland session with -platform offscreen: no window on X" "" \
    "$(xdotool search --onlyvisible --pid "$viewer_pid" 2>/dev/null)"
stop_viewer

finish
