#!/usr/bin/env bash
# `cpack -G DEB` in the build folder makes reelmond_1.2_<arch>.deb that holds the installed
# files and depends on Qt and GStreamer's libraries (shlibdeps) and on the GStreamer plugin
# packages that demux, decode and play MPEG-2 with its sound, and that lintian accepts with no
# error and no warning.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../support/report.sh"
: "${REELMOND_BUILD_DIR:?REELMOND_BUILD_DIR must name the build folder}"
: "${REELMOND_APP_ID:?REELMOND_APP_ID must name the application id}"

out=$(mktemp -d /tmp/reelmond-deb.XXXXXX)
trap 'rm -rf "$out"' EXIT

if ! (cd "$REELMOND_BUILD_DIR" && cpack -G DEB -B "$out") >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log" >&2
    fail "cpack -G DEB failed"
    finish
fi
arch=$(dpkg --print-architecture)
deb=$out/reelmond_1.2_$arch.deb
if [ ! -r "$deb" ]; then
    fail "cpack made no $(basename "$deb"): $(ls "$out")"
    finish
fi
pass "cpack -G DEB makes $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
check_eq "Package" reelmond "$(field Package)"
check_eq "Version" 1.2 "$(field Version)"
check_eq "Architecture" "$arch" "$(field Architecture)"
check_eq "Section" video "$(field Section)"

# Depends as a list of package names, alternatives included, versions left out.
depends=$(field Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | sort -u)
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libgstreamer1.0-0 \
        libgstreamer-plugins-base1.0-0 gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
        gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav; do
    check "Depends names $package" grep -qx "$package" <<<"$depends"
done
check_eq "Depends names no development package" "" "$(grep -- '-dev$' <<<"$depends")"

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for path in ./usr/bin/reelmond \
        "./usr/share/applications/$REELMOND_APP_ID.desktop" \
        "./usr/share/metainfo/$REELMOND_APP_ID.metainfo.xml" \
        ./usr/share/man/man1/reelmond.1.gz \
        "./usr/share/icons/hicolor/16x16/apps/$REELMOND_APP_ID.png" \
        "./usr/share/icons/hicolor/256x256/apps/$REELMOND_APP_ID.png" \
        "./usr/share/icons/hicolor/512x512/apps/$REELMOND_APP_ID.png"; do
    check "the package holds $path" grep -qx -- "$path" <<<"$contents"
done
check_eq "the package holds nothing outside /usr" "" "$(grep -v '^\./usr/\|^\./$' <<<"$contents")"

# The documents Debian asks of every package: the licences in the machine-readable format and
# a changelog whose newest entry is this version.
doc=$out/root/usr/share/doc/reelmond
dpkg-deb -x "$deb" "$out/root"
check_eq "copyright: machine-readable format" \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    "$(head -n1 "$doc/copyright" 2>/dev/null)"
check "copyright: the project's code under MIT" \
    grep -Pzq 'Files: \*\nCopyright: 2026 The Reelmond developers\nLicense: MIT\n' "$doc/copyright"
check_eq "changelog: its newest entry is the package's version" 1.2 \
    "$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Version 2>&1)"

# lintian: no error and no warning, each finding printed on failure. With --fail-on it exits 2
# on a finding and 1 on a run that broke off and checked nothing.
if command -v lintian >/dev/null; then
    lintian --info --fail-on error,warning "$deb" >"$out/lintian.log" 2>"$out/lintian.err"
    status=$?
    findings=$(grep -E '^[EW]: ' "$out/lintian.log")
    if [ "$status" -eq 1 ] || [ "$status" -gt 2 ]; then
        cat "$out/lintian.log" "$out/lintian.err" >&2
        fail "lintian did not finish (exit status $status)"
    elif [ "$status" -eq 2 ] || [ -n "$findings" ]; then
        printf '%s\n' "${findings:-lintian failed and named no tag}" >&2
        fail "lintian: no error, no warning"
    else
        pass "lintian: no error, no warning"
    fi
else
    fail "lintian is not installed (tools/install-deps installs it)"
fi

# The packaged (stripped) program runs.
check_eq "the packaged program runs" "reelmond 1.2" "$("$out/root/usr/bin/reelmond" --version 2>&1)"

finish
