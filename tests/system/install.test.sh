#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: the program, a desktop entry that opens MPEG-2 clips
# from the file manager, AppStream metainfo, icons drawn from the skin and the manual page;
# the desktop and AppStream validators accept them.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../support/report.sh"
: "${REELMOND_BUILD_DIR:?REELMOND_BUILD_DIR must name the build folder}"
: "${REELMOND_APP_ID:?REELMOND_APP_ID must name the application id}"

prefix=$(mktemp -d /tmp/reelmond-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT

if ! cmake --install "$REELMOND_BUILD_DIR" --prefix "$prefix" >"$prefix.log" 2>&1; then
    cat "$prefix.log" >&2
    rm -f "$prefix.log"
    fail "cmake --install failed"
    finish
fi
rm -f "$prefix.log"
pass "cmake --install succeeds"

desktop=$prefix/share/applications/$REELMOND_APP_ID.desktop
metainfo=$prefix/share/metainfo/$REELMOND_APP_ID.metainfo.xml
check "bin/reelmond is installed and runs" test "$("$prefix/bin/reelmond" --version)" = "reelmond 1.2"
check "the manual page is installed" test -s "$prefix/share/man/man1/reelmond.1.gz"

# --- the desktop entry -----------------------------------------------------------------------
if [ -r "$desktop" ]; then
    validation=$(desktop-file-validate "$desktop" 2>&1)
    check_eq "desktop-file-validate: no error, no warning" "" "$validation"
    entry() { sed -n "s/^$1=//p" "$desktop"; }
    check_eq "Exec" "reelmond -- %f" "$(entry Exec)"
    check_eq "MimeType" "video/mpeg;video/mp2t;video/x-mpeg2;" "$(entry MimeType)"
    check_eq "Icon is the application id" "$REELMOND_APP_ID" "$(entry Icon)"
    check_eq "StartupWMClass is Qt's window class, the application name" reelmond \
        "$(entry StartupWMClass)"
    check "no generic type that firmware and disc images share" \
        test -z "$(grep -Ei 'octet-stream|\*\.bin' "$desktop")"
else
    fail "no desktop entry at $desktop"
fi

# --- AppStream -------------------------------------------------------------------------------
if [ -r "$metainfo" ]; then
    check "appstreamcli validate --no-net accepts the metainfo" \
        appstreamcli validate --no-net "$metainfo"
    check "appstreamcli validate-tree --no-net accepts the installed tree" \
        appstreamcli validate-tree --no-net "$prefix"
    check "metainfo: release 1.2" grep -q '<release version="1\.2" date="' "$metainfo"
    check "metainfo: a screenshot" grep -Eq '<image>https://[^<]+\.png</image>' "$metainfo"
    check "metainfo: launched through the desktop entry" \
        grep -q "<launchable type=\"desktop-id\">$REELMOND_APP_ID.desktop</launchable>" "$metainfo"
else
    fail "no metainfo at $metainfo"
fi

# --- icons: the set on a transparent square, at every size ------------------------------------
for size in 16 22 24 32 48 64 128 256 512; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$REELMOND_APP_ID.png
    if [ ! -r "$icon" ]; then
        fail "no ${size} px icon"
        continue
    fi
    c=$((size / 2))
    read -r geometry corner middle <<<"$(convert "$icon" \
        -format "%wx%h %[fx:p{0,0}.a] %[fx:p{$c,$c}.a]" info:)"
    check_eq "${size} px icon: size" "${size}x${size}" "$geometry"
    check_eq "${size} px icon: transparent outside the set" 0 "$corner"
    check_eq "${size} px icon: opaque in the middle" 1 "$middle"
done

finish
