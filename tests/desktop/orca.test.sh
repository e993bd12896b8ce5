#!/usr/bin/env bash
# What Orca itself says while the viewer steps through a folder: each new clip's first text
# line, without the focus ever leaving the window. Orca runs in a session of the test's own
# (its bus, the accessibility bus launcher); what it would speak is read from its debug log.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

launcher=/usr/libexec/at-spi-bus-launcher
if ! command -v orca >/dev/null || [ ! -x "$launcher" ]; then
    fail "orca and at-spi2-core are needed (tools/install-deps)"
    finish
fi

start_session_bus
# Orca keeps its settings in GSettings and under HOME; both stay the test's.
export DBUS_SESSION_BUS_ADDRESS QT_ACCESSIBILITY=1 GSETTINGS_BACKEND=memory HOME="$lib_tmp/home"
mkdir -p "$HOME"
"$launcher" --launch-immediately >"$lib_tmp/launcher.log" 2>&1 &
session_pids+=($!)
spoken="$lib_tmp/orca.debug"
env -u GST_TRACERS -u GST_DEBUG orca --replace --debug-file="$spoken" >"$lib_tmp/orca.log" 2>&1 &
orca_pid=$!
session_pids+=("$orca_pid")
reader="$REELMOND_SOURCE_DIR/tests/support/atspi-reader"

# Orca writes its log through a buffer: it is read whole once Orca has shut down (SIGTERM).
# said TEXT: how many times Orca spoke exactly TEXT.
said() { grep -cF "SPEECH OUTPUT: '$1'" "$spoken"; }
# Orca switches accessibility on as it starts (the switch Qt waits for); its listeners follow.
reader_enabled() {
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:IsEnabled 2>/dev/null |
        grep -q true
}
for _ in $(seq 200); do reader_enabled && break; sleep 0.05; done
if ! reader_enabled; then
    fail "Orca does not start within 10 s:"$'\n'"$(tail -20 "$lib_tmp/orca.log")"
    finish
fi
sleep 2

clips="$lib_tmp/clips"
mkdir -p "$clips"
for name in a1 a2 a3; do
    if ! "$REELMOND_MAKE_CLIP" -s 160x120 -t 30 -c red -f none "$clips/$name.bin"; then
        fail "could not make the test clips with REELMOND_MAKE_CLIP='$REELMOND_MAKE_CLIP'"
        finish
    fi
done
cd "$clips" || finish
start_viewer "$clips/a1.bin"
if ! find_viewer_window; then
    fail "no visible window titled 'Ostrane Add-on : [Reelmond]' within 10 s"
    finish
fi
# Each step waited for as the accessibility tree shows it, then a moment for Orca to speak.
"$reader" wait reelmond notification '1 / 3 : a1\.bin' >/dev/null
sleep 1
keys "$viewer_win" plus
"$reader" wait reelmond notification '2 / 3 : a2\.bin' >/dev/null
sleep 1
keys "$viewer_win" minus
"$reader" wait reelmond notification '1 / 3 : a1\.bin' >/dev/null
sleep 1
keys "$viewer_win" Escape
sleep 0.3
keys "$viewer_win" Escape
expect_exit "Esc, Esc with Orca listening"
kill "$orca_pid"
for _ in $(seq 100); do kill -0 "$orca_pid" 2>/dev/null || break; sleep 0.05; done
check_eq "Orca says the first clip as it starts, and again after \"-\"" 2 "$(said "notification 1 / 3 : a1.bin.")"
check_eq "Orca says the next clip after \"+\"" 1 "$(said "notification 2 / 3 : a2.bin.")"
echo "Orca said:"
grep -o "SPEECH OUTPUT: .*" "$spoken"

finish
