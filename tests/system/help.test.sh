#!/usr/bin/env bash
# --help and --version as the one argument print their text and end with exit code 0, with
# no display at all (a program that opened its window there would abort). Without them and
# without a display the viewer cannot run: it says so and ends with exit code 1, as --help and
# the manual page say.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../support/report.sh"
: "${REELMOND_BINARY:?REELMOND_BINARY must name the built viewer}"

tmp=$(mktemp -d /tmp/reelmond-help.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

# run_bare ARG...: runs the viewer with no display, bounded; sets rc, out, err.
run_bare() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
        timeout 20 "$REELMOND_BINARY" "$@" >"$tmp/out" 2>"$tmp/err"
    rc=$?
    out=$(cat "$tmp/out")
    err=$(cat "$tmp/err")
}

run_bare --help
check_eq "--help: exit code" 0 "$rc"
check_eq "--help: first line" "Usage: reelmond [--] [CLIP]" "$(head -n1 <<<"$out")"
check "--help: names --version" grep -q -- '^  --version ' <<<"$out"
check "--help: names --" grep -q -- '^  -- ' <<<"$out"
check "--help: names Esc" grep -q -- '^  Esc ' <<<"$out"
check "--help: names + and -" grep -q -- '^  +, - ' <<<"$out"
check "--help: tells of dropping a clip onto the window" \
    grep -q -- '^  drop  *a clip file dropped onto the window' <<<"$out"
check_eq "--help: nothing on standard error" "" "$err"
# When the code is not 0: a heading of its own, 0 for every run that had its window, 1 for
# none.
check "--help: has an exit status section" grep -q '^Exit status:$' <<<"$out"
exit_section=$(sed -n '/^Exit status:$/,/^$/p' <<<"$out")
check "--help: exit status 0 is an ordinary end" grep -q '^  0  ' <<<"$exit_section"
check "--help: exit status 1 is for no display" \
    grep -q '^  1  .*no display' <<<"$exit_section"
check "--help: no longer says it always ends with 0" \
    test -z "$(grep -i 'always ends with exit code 0' <<<"$out")"

run_bare
check_eq "no display: exit code" 1 "$rc"
check_eq "no display: the message" "reelmond: no display could be opened: DISPLAY is not set" "$err"
check_eq "no display: nothing on standard output" "" "$out"

run_bare --version
check_eq "--version: exit code" 0 "$rc"
check_eq "--version: text" "reelmond 1.2" "$out"
check_eq "--version: nothing on standard error" "" "$err"

# The manual page is built from these texts.
man_page=${REELMOND_BUILD_DIR:?}/packaging/reelmond.1.gz
if [ -r "$man_page" ]; then
    man_text=$(zcat "$man_page")
    check "manual page: titled REELMOND, section 1" grep -q '^\.TH REELMOND "1"' <<<"$man_text"
    check "manual page: carries the version" grep -q 'reelmond 1\.2' <<<"$man_text"
    check "manual page: describes --help" grep -q -- '\\-\\-help' <<<"$man_text"
    check "manual page: tells of dropping a clip" grep -q 'dropped onto the window' <<<"$man_text"
    # help2man makes the heading of --help a subsection.
    man_exit=$(sed -n '/^\.S[HS] "\?[Ee][Xx][Ii][Tt] [Ss][Tt][Aa][Tt][Uu][Ss]/,/^\.S[HS]/p' <<<"$man_text")
    check "manual page: has an exit status section" test -n "$man_exit"
    check "manual page: exit status 1 is for no display" \
        grep -q 'no display' <<<"$(sed -n '/^1$/,/^\.TP/p' <<<"$man_exit")"
    check "manual page: renders without warnings" \
        test -z "$(zcat "$man_page" | groff -man -Tutf8 -ww -z 2>&1)"
else
    fail "no manual page at $man_page"
fi

finish
