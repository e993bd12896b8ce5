#!/usr/bin/env bash
# The viewer as the desktop's media controls reach it (MPRIS 2, here through playerctl, as media
# keys, the shell's player widget and KDE Connect do): on a session bus of its own it is listed
# under its name, says who it is and what plays, offers Next and Previous where its buttons are
# shown, steps, stops and quits as the window's own controls do, and tells every change at once.
# Without a session bus it plays as before and says nothing about it.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if ! command -v playerctl >/dev/null || ! command -v dbus-daemon >/dev/null; then
    fail "playerctl and dbus are needed (tools/install-deps)"
    finish
fi

clips="$lib_tmp/clips"
mkdir -p "$clips"
for clip in red:c1 green:c2 blue:c3; do
    if ! "$REELMOND_MAKE_CLIP" -s 160x120 -t 30 -c "${clip%%:*}" -f none "$clips/${clip#*:}.bin"; then
        fail "could not make the test clips with REELMOND_MAKE_CLIP='$REELMOND_MAKE_CLIP'"
        finish
    fi
done
# A name that is not UTF-8 (Latin-1 "é"), whose address must keep its byte.
cp "$clips/c3.bin" "$clips/$(printf 'd\xe9.bin')"

# --- without a session bus ---------------------------------------------------------------------

# Neither an address nor the user bus's socket: the viewer plays and is quiet about D-Bus.
for address in unset unix:path=/nonexistent/bus; do
    cd "$clips" || finish
    if [ "$address" = unset ]; then
        env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$lib_tmp" "$REELMOND_BINARY" "$clips/c1.bin" \
            >"$lib_tmp/viewer.log" 2>&1 &
    else
        env DBUS_SESSION_BUS_ADDRESS="$address" "$REELMOND_BINARY" "$clips/c1.bin" >"$lib_tmp/viewer.log" 2>&1 &
    fi
    viewer_pid=$!
    if find_viewer_window && wait_red; then
        pass "no session bus ($address): the clip plays"
        keys "$viewer_win" Escape
        sleep 0.3
        keys "$viewer_win" Escape
        expect_exit "no session bus ($address): Esc, Esc"
        check_eq "no session bus ($address): nothing said about D-Bus" "" \
            "$(grep -i 'dbus\|d-bus' "$lib_tmp/viewer.log")"
    else
        fail "no session bus ($address): the first clip does not show within 15 s"
        stop_viewer
    fi
done

# --- on a session bus --------------------------------------------------------------------------

start_session_bus
export DBUS_SESSION_BUS_ADDRESS

name=org.mpris.MediaPlayer2.reelmond
path=/org/mpris/MediaPlayer2
# property BUS-NAME INTERFACE NAME: the value as dbus-send prints it, its last word.
property() {
    dbus-send --session --print-reply=literal --dest="$1" $path org.freedesktop.DBus.Properties.Get \
        string:"$2" string:"$3" 2>&1 | awk '{print $NF}'
}
player() { property $name org.mpris.MediaPlayer2.Player "$1"; }
title() { playerctl -p reelmond metadata xesam:title 2>&1; }
track() { playerctl -p reelmond metadata mpris:trackid 2>&1; }
# wait_title TITLE: succeeds once playerctl names that title (up to 5 s).
wait_title() {
    for _ in $(seq 100); do [ "$(title)" = "$1" ] && return 0; sleep 0.05; done
    return 1
}
# colour_at_centre: the video area's centre as the screen shows it.
colour_at_centre() {
    local left top
    read -r left top _ <<<"$(geometry "$viewer_win")"
    pixels "$((left + 383)),$((top + 280))"
}
# wait_colour TEST: succeeds once the video area's centre passes TEST (is_red, ...), up to 5 s.
is_green() { [ "$((16#${1:0:2}))" -le 60 ] && [ "$((16#${1:2:2}))" -ge 100 ] && [ "$((16#${1:4:2}))" -le 60 ]; }
is_blue() { [ "$((16#${1:0:2}))" -le 60 ] && [ "$((16#${1:2:2}))" -le 60 ] && [ "$((16#${1:4:2}))" -ge 200 ]; }
wait_colour() {
    park_pointer
    for _ in $(seq 50); do "$1" "$(colour_at_centre)" && return 0; sleep 0.1; done
    return 1
}
quiet() { "$@" >/dev/null; }
# quick COMMAND...: runs a playerctl command; fails when its answer takes more than 2 s (a
# command the viewer ran inside the call would hold the answer until its clip ends).
quick() { timeout 2 playerctl -p reelmond "$@" >/dev/null 2>&1; }

cd "$clips" || finish
start_viewer "$clips/c1.bin"
if ! find_viewer_window; then
    fail "no visible window titled 'Ostrane Add-on : [Reelmond]' within 10 s"
    finish
fi
# Everything playerctl hears from the viewer, as the desktop's widget hears it: the changes;
# and the signals themselves.
playerctl -p reelmond --follow metadata --format '{{status}} {{xesam:title}}' >"$lib_tmp/follow.log" 2>&1 &
follow_pid=$!
session_pids+=("$follow_pid")
dbus-monitor --session "type='signal',path='$path',member='PropertiesChanged'" >"$lib_tmp/signals.log" 2>&1 &
monitor_pid=$!
session_pids+=("$monitor_pid")

check "the first clip plays" wait_title c1.bin
check_eq "listed by playerctl under its name" reelmond "$(playerctl -l 2>&1)"
check_eq "Identity" '"Reelmond"' "$(property $name org.mpris.MediaPlayer2 Identity | sed 's/^/"/; s/$/"/')"
check_eq "DesktopEntry: the installed desktop entry's id" "$REELMOND_APP_ID" \
    "$(property $name org.mpris.MediaPlayer2 DesktopEntry)"
check_eq "PlaybackStatus while a clip plays" Playing "$(playerctl -p reelmond status 2>&1)"
check_eq "the address of the clip" "file://$clips/c1.bin" "$(playerctl -p reelmond metadata xesam:url 2>&1)"
for can in CanPause CanSeek; do check_eq "$can: the viewer has none" false "$(player $can)"; done
check_eq "CanControl" true "$(player CanControl)"
check_eq "at the first clip: CanGoPrevious" false "$(player CanGoPrevious)"
check_eq "at the first clip: CanGoNext" true "$(player CanGoNext)"
first_track=$(track)
# playerctl itself offers no Previous here (CanGoPrevious is false): ask as a desktop might.
check "Previous at the first clip answers at once" quiet timeout 2 dbus-send --session --print-reply \
    --dest=$name $path org.mpris.MediaPlayer2.Player.Previous
sleep 1
check_eq "Previous at the first clip (no button there) does nothing" "$first_track c1.bin" "$(track) $(title)"
check "Play, Pause and Seek answer and do nothing" quick play
quick pause; quick position 5
check_eq "after Play, Pause and Seek the same clip plays" "$first_track Playing" \
    "$(track) $(playerctl -p reelmond status 2>&1)"

check "Next answers at once" quick next
check "Next shows the next clip's picture" wait_colour is_green
check "Next: playerctl names the next clip" wait_title c2.bin
check_eq "in the middle: CanGoPrevious" true "$(player CanGoPrevious)"
check_eq "in the middle: CanGoNext" true "$(player CanGoNext)"
quick next
check "Next again shows the third clip" wait_colour is_blue
check "Next again: the third clip is named" wait_title c3.bin
quick next
check "Next again: the name that is not UTF-8 is shown as the text line shows it" wait_title 'd�.bin'
check_eq "its address keeps the byte" "file://$clips/d%E9.bin" "$(playerctl -p reelmond metadata xesam:url 2>&1)"
check_eq "at the last clip: CanGoNext" false "$(player CanGoNext)"
check_eq "at the last clip: CanGoPrevious" true "$(player CanGoPrevious)"
last_track=$(track)
quick next
sleep 1
check_eq "Next at the last clip (no button there) does nothing" "$last_track" "$(track)"
check "Previous answers at once" quick previous
check "Previous shows the clip before" wait_title c3.bin
check "Previous: its picture" wait_colour is_blue

check "Stop answers at once" quick stop
for _ in $(seq 50); do [ "$(player PlaybackStatus)" = Stopped ] && break; sleep 0.05; done
check_eq "Stop: PlaybackStatus" Stopped "$(player PlaybackStatus)"
check "Stop leaves the viewer open" viewer_running
check "Stop leaves the last picture" wait_colour is_blue
check_eq "Stop keeps the clip's metadata" 'string "c3.bin"' \
    "$(dbus-send --session --print-reply --dest=$name $path org.freedesktop.DBus.Properties.Get \
        string:org.mpris.MediaPlayer2.Player string:Metadata | grep -A1 '"xesam:title"' | grep -o 'string "c3.bin"')"
quick stop
sleep 0.5
check "Stop while nothing plays does not close the viewer (Esc would)" viewer_running

# Raise: a minimized window comes back.
xdotool windowminimize --sync "$viewer_win" >/dev/null 2>&1
check "Raise answers" quiet dbus-send --session --print-reply --dest=$name $path org.mpris.MediaPlayer2.Raise
for _ in $(seq 50); do xwininfo -id "$viewer_win" | grep -q IsViewable && break; sleep 0.1; done
check "Raise brings a minimized window back" sh -c "xwininfo -id $viewer_win | grep -q IsViewable"

# A second viewer takes the instance name; playerctl lists both.
start_second() { "$REELMOND_BINARY" >"$lib_tmp/second.log" 2>&1 & second_pid=$!; }
start_second
for _ in $(seq 100); do playerctl -l 2>/dev/null | grep -q "reelmond.instance$second_pid" && break; sleep 0.05; done
check_eq "a second viewer is listed with its process id" "reelmond reelmond.instance$second_pid" \
    "$(playerctl -l 2>&1 | sort | tr '\n' ' ' | sed 's/ $//')"
dbus-send --session --print-reply --dest="$name.instance$second_pid" $path org.mpris.MediaPlayer2.Quit >/dev/null
for _ in $(seq 100); do kill -0 "$second_pid" 2>/dev/null || break; sleep 0.05; done
wait "$second_pid"
check_eq "Quit while nothing plays ends the second viewer: exit code" 0 "$?"

# Quit during a clip: the clip stops, then the window closes.
quick next
check "Next after a stop plays again" wait_title 'd�.bin'
check "Quit during a clip answers at once" quiet timeout 2 dbus-send --session --print-reply --dest=$name $path \
    org.mpris.MediaPlayer2.Quit
expect_exit "Quit during a clip ends the viewer"

# What was signalled, as it came (playerctl --follow reads no property, it takes the changes):
# each clip as it started, one stop for the Stop and one for the Quit, no stop between steps.
sleep 0.3
kill "$follow_pid" "$monitor_pid" 2>/dev/null
echo "playerctl --follow heard:"; cat "$lib_tmp/follow.log"
check_eq "playerctl follows each clip as it starts" \
    "Playing c1.bin|Playing c2.bin|Playing c3.bin|Playing d�.bin|Playing c3.bin|Playing d�.bin|" \
    "$(grep '^Playing' "$lib_tmp/follow.log" | uniq | tr '\n' '|')"
check_eq "PlaybackStatus signalled: each start, the Stop, the Quit" \
    "Playing Playing Playing Playing Playing Stopped Playing Stopped" \
    "$(grep -A1 '"PlaybackStatus"' "$lib_tmp/signals.log" | grep -o 'Playing\|Stopped' | tr '\n' ' ' | sed 's/ $//')"
check_eq "CanGoNext and CanGoPrevious signalled as the buttons change" \
    "CanGoNext true CanGoPrevious true CanGoNext false CanGoNext true CanGoNext false" \
    "$(grep -A1 '"CanGo\(Next\|Previous\)"' "$lib_tmp/signals.log" | grep -o 'CanGo[A-Za-z]*\|true\|false' | tr '\n' ' ' | sed 's/ $//')"

finish
