# Shared helpers for the desktop scripts: they run the real viewer inside the test bed
# (tests/testbed/testbed-run) and drive it as a user would, through X.
# Source it; then call the checks and end with `finish`. Every wait is bounded.
set -u

: "${REELMOND_BINARY:?REELMOND_BINARY must name the built viewer}"
: "${DISPLAY:?run inside tests/testbed/testbed-run}"

# Used by the scripts that source this file.
# shellcheck disable=SC2034
{
    MAIN_TITLE='^Ostrane Add-on : \[Reelmond\]$'
    BOX_TITLE='^\[Reelmond\]$'
    read -r SCREEN_W SCREEN_H <<<"$(xdotool getdisplaygeometry)"
}

# shellcheck source=../support/report.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/report.sh"

viewer_pid=
viewer_win=
viewer_rc=
lib_tmp=$(mktemp -d /tmp/reelmond-desktop.XXXXXX)

lib_cleanup() {
    xdotool mouseup 1 mouseup 2 mouseup 3 >/dev/null 2>&1
    if [ -n "$viewer_pid" ] && kill -0 "$viewer_pid" 2>/dev/null; then
        kill "$viewer_pid" 2>/dev/null
        for _ in $(seq 30); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$viewer_pid" 2>/dev/null
    fi
    rm -rf "$lib_tmp"
}
trap lib_cleanup EXIT

# A session bus of the test's own, with nothing on it but what the test starts there: its
# address in DBUS_SESSION_BUS_ADDRESS (not exported). session_pids holds the bus and whatever
# the test adds to it; all of them are stopped when the test ends.
session_pids=()
stop_session() {
    local pid
    for pid in "${session_pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${session_pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null
    done
}
start_session_bus() {
    trap 'lib_cleanup; stop_session' EXIT
    dbus-daemon --config-file="$REELMOND_SOURCE_DIR/tests/testbed/private-bus.conf" --nofork \
        --nopidfile --print-address=3 3>"$lib_tmp/bus" >"$lib_tmp/dbus.log" 2>&1 &
    session_pids+=($!)
    for _ in $(seq 100); do [ -s "$lib_tmp/bus" ] && break; sleep 0.05; done
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$lib_tmp/bus")
}

# --- the viewer process ----------------------------------------------------------------------

# start_viewer [ARG...]: starts the viewer in the background in the current directory.
start_viewer() {
    viewer_rc=
    viewer_win=
    "$REELMOND_BINARY" "$@" >"$lib_tmp/viewer.log" 2>&1 &
    viewer_pid=$!
}

viewer_running() {
    [ -n "$viewer_pid" ] || return 1
    local state
    state=$(awk '{print $3}' "/proc/$viewer_pid/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

# wait_viewer_exit SECONDS: sets viewer_rc; fails when the viewer is still running by then.
wait_viewer_exit() {
    local tries=$(($1 * 20))
    for _ in $(seq "$tries"); do
        viewer_running || break
        sleep 0.05
    done
    if viewer_running; then return 1; fi
    wait "$viewer_pid"
    viewer_rc=$?
    viewer_pid=
    return 0
}

# expect_exit NAME: the viewer ends within 5 s with exit code 0 (and, where GStreamer's leaks
# tracer runs, with no GStreamer object left alive).
expect_exit() {
    if wait_viewer_exit 5; then
        check_eq "$1: exit code" 0 "$viewer_rc"
        if [[ "${GST_TRACERS:-}" == *leaks* ]]; then
            check_eq "$1: GStreamer objects left alive" "" \
                "$(grep -o 'object-alive, type-name=(string)[A-Za-z][A-Za-z0-9]*' "$lib_tmp/viewer.log")"
        fi
    else
        fail "$1: the viewer is still running 5 s later"
    fi
}

# stop_viewer: ends a viewer that a failed case left behind.
stop_viewer() {
    [ -n "$viewer_pid" ] || return 0
    kill "$viewer_pid" 2>/dev/null
    wait_viewer_exit 5 || { kill -9 "$viewer_pid" 2>/dev/null; wait "$viewer_pid" 2>/dev/null; }
    viewer_pid=
}

# --- windows ---------------------------------------------------------------------------------

# visible_windows TITLE-REGEX: the ids of the visible windows with that title, one a line.
visible_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }

# wait_window TITLE-REGEX [SECONDS]: prints the first visible window with that title.
wait_window() {
    local tries=$((${2:-10} * 20)) ids
    for _ in $(seq "$tries"); do
        ids=$(visible_windows "$1")
        if [ -n "$ids" ]; then echo "$ids" | head -1; return 0; fi
        sleep 0.05
    done
    return 1
}

# wait_no_window TITLE-REGEX [SECONDS]: succeeds once no visible window has that title.
wait_no_window() {
    local tries=$((${2:-5} * 20))
    for _ in $(seq "$tries"); do
        [ -z "$(visible_windows "$1")" ] && return 0
        sleep 0.05
    done
    return 1
}

# find_viewer_window: sets viewer_win to the main window, waiting up to 10 s.
find_viewer_window() {
    viewer_win=$(wait_window "$MAIN_TITLE" 10) || { viewer_win=; return 1; }
    # Wait until the window manager has placed it and it is drawn.
    xdotool windowactivate --sync "$viewer_win" >/dev/null 2>&1
    sleep 0.2
}

# geometry WINDOW: prints "left top width height" in screen pixels.
geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X:/ {x = $NF} /Absolute upper-left Y:/ {y = $NF}
        /^  Width:/ {w = $NF} /^  Height:/ {h = $NF}
        END {if (w != "") print x, y, w, h}'
}

position() { geometry "$1" | awk '{print $1, $2}'; }

# wait_position WINDOW "LEFT TOP" [SECONDS]: succeeds once the window is there.
wait_position() {
    local tries=$((${3:-3} * 20))
    for _ in $(seq "$tries"); do
        [ "$(position "$1")" = "$2" ] && return 0
        sleep 0.05
    done
    return 1
}

# wait_moved WINDOW "LEFT TOP" [SECONDS]: succeeds once the window has left that position.
wait_moved() {
    local tries=$((${3:-3} * 20)) now
    for _ in $(seq "$tries"); do
        now=$(position "$1")
        [ -n "$now" ] && [ "$now" != "$2" ] && return 0
        sleep 0.05
    done
    return 1
}

# wait_still WINDOW [SECONDS]: prints the position once it has not changed for 0.3 s.
wait_still() {
    local tries=$((${2:-3} * 10)) last now same=0
    last=$(position "$1")
    for _ in $(seq "$tries"); do
        sleep 0.1
        now=$(position "$1")
        if [ "$now" = "$last" ]; then
            same=$((same + 1))
            [ "$same" -ge 3 ] && break
        else
            same=0; last=$now
        fi
    done
    echo "$last"
}

# move_window WINDOW LEFT TOP: asks the window manager to move it and waits until it has.
move_window() {
    xdotool windowmove "$1" "$2" "$3" >/dev/null 2>&1
    wait_position "$1" "$2 $3" 3
}

# --- pixels ----------------------------------------------------------------------------------

# park_pointer: moves the pointer to the top-left corner of the display, since the frame
# buffer holds the drawn cursor too.
park_pointer() { point_to 0 0; }

# fb_layout: reads the frame buffer file's XWD header once: where the pixels start, the bytes
# per line and the byte order (0: least significant first).
fb_layout() {
    [ -n "${fb_start:-}" ] && return 0
    read -r fb_start fb_stride fb_lsb fb_bpp <<<"$(od -An -tu1 -N 80 -v "$REELMOND_FRAMEBUFFER" |
        awk 'function u(o) { return b[o] * 16777216 + b[o + 1] * 65536 + b[o + 2] * 256 + b[o + 3] }
             { for (i = 1; i <= NF; i++) b[n++] = $i }
             END { print u(0) + 12 * u(76), u(48), u(28), u(44) }')"
}

# pixels X,Y...: the colours at those screen points, "RRGGBB" each, one line, in order.
pixels() {
    local out='' p x y hex
    if [ -n "${REELMOND_FRAMEBUFFER:-}" ] && [ -r "$REELMOND_FRAMEBUFFER" ] && fb_layout &&
        [ "$fb_bpp" = 32 ]; then
        # Straight from the frame buffer file: four bytes a pixel.
        for p in "$@"; do
            x=${p%,*} y=${p#*,}
            hex=$(od -An -tx1 -v -j $((fb_start + y * fb_stride + x * 4)) -N 4 "$REELMOND_FRAMEBUFFER" | tr -d ' \n')
            hex=${hex^^}
            if [ "$fb_lsb" = 0 ]; then out+="${hex:4:2}${hex:2:2}${hex:0:2} "; else out+="${hex:2:6} "; fi
        done
        echo "${out% }"
        return
    fi
    local fmt=''
    for p in "$@"; do fmt+="%[hex:u.p{$p}] "; done
    import -window root -silent "$lib_tmp/root.png" && convert "$lib_tmp/root.png" -format "${fmt% }\n" info:
}

# --- input -----------------------------------------------------------------------------------

# keys WINDOW KEY...: types keys into the window as a user would (it is activated first).
keys() {
    local win=$1; shift
    xdotool windowactivate --sync "$win" >/dev/null 2>&1
    xdotool key --delay 50 "$@"
}

# point_to X Y: moves the pointer there and waits until it is (--sync alone would wait
# for a motion that never comes when the pointer is there already).
point_to() {
    local i
    for i in 1 2 3; do
        xdotool mousemove "$1" "$2"
        for _ in $(seq 20); do
            [ "$(xdotool getmouselocation | cut -d' ' -f1,2)" = "x:$1 y:$2" ] && return 0
            sleep 0.02
        done
    done
    return 1
}

# press BUTTON X Y: moves the pointer to the screen point and presses the button.
press() { point_to "$2" "$3"; xdotool mousedown "$1"; }

# release BUTTON
release() { xdotool mouseup "$1"; }

# glide X Y: moves the pointer there from where it is, in steps, as a hand would.
glide() {
    local x0 y0 i steps=10
    eval "$(xdotool getmouselocation --shell)"
    x0=$X; y0=$Y
    for i in $(seq "$steps"); do
        xdotool mousemove $((x0 + ($1 - x0) * i / steps)) $((y0 + ($2 - y0) * i / steps))
        sleep 0.03
    done
}

# click BUTTON X Y
click() { press "$@"; sleep 0.05; release "$1"; }

# --- sound -------------------------------------------------------------------------------------

# sound_level SECONDS: what the default output plays over the next SECONDS, as the RMS
# amplitude (0 silence, 1 full scale) of the null sink's recording.
sound_level() {
    local raw="$lib_tmp/sound.raw"
    timeout "$1" parec --raw -d "$REELMOND_NULL_SINK.monitor" --format=s16le --channels=1 \
        --rate=8000 >"$raw" 2>/dev/null
    sox -t raw -r 8000 -e signed -b 16 -c 1 "$raw" -n stat 2>&1 |
        awk '/^RMS +amplitude/ {print $3; found = 1} END {if (!found) print 0}'
}

# louder A B: succeeds when level A is above level B.
louder() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a > b)}'; }

# memory_kb FIELD: VmRSS or VmHWM of the viewer, in kB.
memory_kb() { awk -v f="$1:" '$1 == f {print $2}' "/proc/$viewer_pid/status" 2>/dev/null; }

# started_for_signals NAME [ARG...]: the viewer with SIGINT, SIGHUP and SIGTERM at their
# defaults (a background job of a script would inherit SIGINT ignored), once its window shows.
started_for_signals() {
    local name=$1; shift
    viewer_rc=
    viewer_win=
    env --default-signal=INT,HUP,TERM "$REELMOND_BINARY" "$@" >"$lib_tmp/viewer.log" 2>&1 &
    viewer_pid=$!
    if find_viewer_window; then return 0; fi
    fail "$name: no visible window titled 'Ostrane Add-on : [Reelmond]' within 10 s"
    stop_viewer
    return 1
}

# is_red RRGGBB: the red of the test clips, as the screen shows it.
is_red() { [ "$((16#${1:0:2}))" -ge 200 ] && [ "$((16#${1:2:2}))" -le 60 ] && [ "$((16#${1:4:2}))" -le 60 ]; }

# wait_red: succeeds once the video area shows the red clip (up to 5 s).
wait_red() {
    local left top
    read -r left top _ <<<"$(geometry "$viewer_win")"
    park_pointer
    for _ in $(seq 50); do
        is_red "$(pixels "$((left + 383)),$((top + 280))")" && return 0
        sleep 0.1
    done
    return 1
}
