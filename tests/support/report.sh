# Pass and fail reporting for the test scripts: each check prints one PASS or FAIL line, and
# `finish` prints "N passed, N failed" and ends the script, failing when any check failed.
# Source it.

passed=0
failed=0

pass() { passed=$((passed + 1)); echo "PASS: $1"; }
fail() { failed=$((failed + 1)); echo "FAIL: $1" >&2; }

# check NAME COMMAND...: passes when the command succeeds.
check() {
    local name=$1; shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}

check_eq() { # NAME EXPECTED ACTUAL
    if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: expected '$2', got '$3'"; fi
}

check_ne() { # NAME UNWANTED ACTUAL
    if [ "$2" != "$3" ]; then pass "$1"; else fail "$1: got '$3', which it must not be"; fi
}

check_near() { # NAME EXPECTED ACTUAL TOLERANCE
    local d=$(($3 - $2))
    [ "$d" -lt 0 ] && d=$((-d))
    if [ "$d" -le "$4" ]; then pass "$1"; else fail "$1: expected $2 (±$4), got $3"; fi
}

finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit $?
}
