#!/usr/bin/env bash
# `cpack -G DEB` in the build folder makes reelmond_1.2_<arch>.deb that holds the installed
# files and depends on Qt and GStreamer's libraries (shlibdeps) and on the GStreamer plugin
# packages that demux, decode and play MPEG-2 with its sound.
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

# The packaged (stripped) program runs.
dpkg-deb -x "$deb" "$out/root"
check_eq "the packaged program runs" "reelmond 1.2" "$("$out/root/usr/bin/reelmond" --version 2>&1)"

finish
