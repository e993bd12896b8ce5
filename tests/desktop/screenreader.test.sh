#!/usr/bin/env bash
# The viewer as a screen reader meets it: the accessibility bus started as a desktop session
# starts it (a session bus, at-spi2-core's bus launcher, Qt told to take part), a screen reader
# that says it is there, and the tree read through AT-SPI as Orca reads it. The window is a
# frame named by its caption, each button says what it does, the video area says what plays,
# "Next" pressed through its action steps to the next clip and the step is announced (the first
# text line shows anew as a notification); the Open dialog's fields are read with their
# labels' names, and the error box reads as Qt's own.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

reader="$REELMOND_SOURCE_DIR/tests/support/atspi-reader"
launcher=/usr/libexec/at-spi-bus-launcher
if [ ! -x "$launcher" ] || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    fail "at-spi2-core and python3-pyatspi are needed (tools/install-deps)"
    finish
fi

# The session: its own bus (nothing on it but what this test starts), the launcher as the
# desktop's autostart entry runs it, and Qt's switch from Debian's session environment. The
# launcher keeps the screen reader's switch in GSettings; dconf, which holds it on a desktop,
# is started on demand by a session bus, and this one starts nothing: keep it in memory.
start_session_bus
export DBUS_SESSION_BUS_ADDRESS QT_ACCESSIBILITY=1
GSETTINGS_BACKEND=memory "$launcher" --launch-immediately >"$lib_tmp/launcher.log" 2>&1 &
session_pids+=($!)
a11y_bus_up() { dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress; }
for _ in $(seq 100); do a11y_bus_up >/dev/null 2>&1 && break; sleep 0.05; done
if ! a11y_bus_up >/dev/null 2>&1; then
    fail "the accessibility bus does not start:"$'\n'"$(cat "$lib_tmp/launcher.log" "$lib_tmp/dbus.log")"
    finish
fi
# What Orca does when it starts.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:ScreenReaderEnabled variant:boolean:true >/dev/null

clips="$lib_tmp/clips"
mkdir -p "$clips"
for name in a1 a2 a3; do
    if ! "$REELMOND_MAKE_CLIP" -s 160x120 -t 30 -c red -f none "$clips/$name.bin"; then
        fail "could not make the test clips with REELMOND_MAKE_CLIP='$REELMOND_MAKE_CLIP'"
        finish
    fi
done

tree() { "$reader" tree reelmond 2>&1; }
quiet() { "$@" >/dev/null; }
# has START: the tree just read holds a line that begins so (after its indent).
has() { sed 's/^ *//' <<<"$last_tree" | awk -v start="$1" 'index($0, start) == 1 { found = 1 } END { exit !found }'; }
check_has() { # NAME START
    if has "$2"; then pass "$1"; else fail "$1: no line '$2...' in the tree last printed"; fi
}

cd "$clips" || finish
start_viewer "$clips/a1.bin"
if ! find_viewer_window; then
    fail "no visible window titled 'Ostrane Add-on : [Reelmond]' within 10 s"
    finish
fi
if ! "$reader" wait reelmond notification '1 / 3 : a1\.bin' >/dev/null; then
    fail "the first clip's line is not read within 10 s:"$'\n'"$(tree)"
    finish
fi
last_tree=$(tree)
echo "$last_tree"
check_has "the window is a frame named by its caption" \
    "frame | name='Ostrane Add-on : [Reelmond]' | desc='' |"
check_has "Quit is read as Quit, its hint as the description" "push button | name='Quit' | desc='quit!' | Press"
check_has "Open is read as Open..." "push button | name='Open...' | desc='Open...' | Press"
check_has "Next is read as Next" "push button | name='Next' | desc='next...' | Press"
check_eq "Previous is not read while it is hidden (first clip)" "" "$(grep "name='Previous'" <<<"$last_tree")"
check_has "the video area names what plays" "animation | name='1 / 3 : a1.bin' | desc='Video area' |"
check_has "the first text line, a notification (Orca speaks one that shows)" \
    "notification | name='1 / 3 : a1.bin' | desc='' |"
check "the second text line is read (the clip's date)" grep -qE "^ *label \| name='[0-9]{1,2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}'" <<<"$last_tree"
check_eq "no unnamed button" "" "$(grep "push button | name=''" <<<"$last_tree")"

# "Next" through its accessible action, as a screen reader's "activate" does.
heard=$("$reader" press reelmond "push button" Next notification '2 / 3 : a2\.bin' 2>&1)
check "Next pressed through AT-SPI steps to the next clip" test $? -eq 0
echo "$heard"
check "the step is announced on the video area" grep -qxF "animation | name='2 / 3 : a2.bin'" <<<"$heard"
check "the new clip's line shows anew as a notification, which Orca speaks" \
    grep -qxF "shown | notification | name='2 / 3 : a2.bin'" <<<"$heard"
last_tree=$(tree)
echo "$last_tree"
check_has "the video area follows the first text line" "animation | name='2 / 3 : a2.bin' | desc='Video area' |"
check_has "Previous is read as Previous once it shows" "push button | name='Previous' | desc='Prev...' | Press"

# While a clip plays Open stops it; pressed again it shows the Open dialog, read as Qt's own:
# a dialog under its title, its controls read.
"$reader" press reelmond "push button" 'Open...'
check "Open while a clip plays stops it: the video area is read as showing no clip" \
    quiet "$reader" wait reelmond animation 'no clip' 5
"$reader" press reelmond "push button" 'Open...'
if "$reader" wait reelmond dialog 'Select\.\.\. ' 5 >/dev/null; then
    last_tree=$(tree)
    grep -v "table cell" <<<"$last_tree"
    pass "Open pressed through AT-SPI shows the Open dialog, read as a dialog"
    check "the dialog's file name field is read" grep -q "^ *text | " <<<"$last_tree"
    # Each field as its label names it: the name field by its name, the two boxes through
    # their labelled-by relation (a combo box's name is its current text), the lists by theirs.
    check_has "the name field is read as 'File name:'" "text | name='File name:' |"
    check "the type box is labelled 'Files of type:'" \
        grep -q "^ *combo box | name='Pellow Bins (\*\.bin)' | .* | labelled by 'Files of type:'$" <<<"$last_tree"
    check "the folder box is labelled 'Look in:'" grep -q "^ *combo box | .* | labelled by 'Look in:'$" <<<"$last_tree"
    check_has "the list of the folder's entries is read as Files" "tree | name='Files' |"
    check_has "the places list is read as Places" "list | name='Places' |"
    check_has "the dialog's Cancel is read" "push button | name='Cancel' |"
    "$reader" press reelmond "push button" Cancel
    check "Cancel pressed through AT-SPI closes the dialog" wait_no_window '^Select\.\.\. $' 5
else
    fail "Open pressed through AT-SPI shows no dialog titled 'Select... ' within 5 s:"$'\n'"$(tree)"
fi

"$reader" press reelmond "push button" Quit
expect_exit "Quit pressed through AT-SPI ends the viewer"

# The error box: "-" in a folder without clips.
mkdir -p "$lib_tmp/empty"
cd "$lib_tmp/empty" || finish
start_viewer
if find_viewer_window; then
    last_tree=$(tree)
    echo "$last_tree"
    check_has "with nothing played the video area is read as showing no clip" \
        "animation | name='no clip' | desc='Video area' |"
    keys "$viewer_win" minus
    if "$reader" wait reelmond label 'Der Index der Liste .*' 5 >/dev/null; then
        last_tree=$(tree)
        echo "$last_tree"
        pass "the error box's text is read"
        check "the error box is read as an alert named [Reelmond]" grep -q "^ *alert | name='\[Reelmond\]'" <<<"$last_tree"
        check_has "the error box's OK is read" "push button | name='OK' | desc='' | Press"
        "$reader" press reelmond "push button" OK
        check "OK pressed through AT-SPI closes the box" wait_no_window "$BOX_TITLE" 5
    else
        fail "no error box text read within 5 s:"$'\n'"$(tree)"
    fi
    keys "$viewer_win" Escape
    expect_exit "Esc after the error box ends the viewer"
else
    fail "no visible window titled 'Ostrane Add-on : [Reelmond]' within 10 s (empty folder)"
fi

finish
