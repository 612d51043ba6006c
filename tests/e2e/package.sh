#!/usr/bin/env bash
# The Debian package made from a build folder (scripts/package.sh): unpacked into a
# scratch root, its programs answer --help there, its desktop entry, file types and
# AppStream metadata are valid and agree with what the player registers per user, its
# icons and man pages are all there, lintian finds no error and the dependencies come
# from dpkg-shlibdeps.
#
#     package.sh BUILD_FOLDER
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ $# -eq 1 ] || fail "usage: package.sh BUILD_FOLDER"
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in dpkg-deb lintian desktop-file-validate appstreamcli update-mime-database identify readelf; do
    command -v "$tool" > /dev/null || fail "$tool is missing (bash scripts/setup.sh installs it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$(sed -n 's/^project(Quintara VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"

bash "$root/scripts/package.sh" "$build" "$work/out" > "$work/package.log" || {
    cat "$work/package.log" >&2
    fail "scripts/package.sh failed"
}
deb=$(tail -n 1 "$work/package.log")
[ "$deb" = "$work/out/quintara_${version}_$(dpkg --print-architecture).deb" ] \
    || fail "package.sh printed \"$deb\", not the package's path"
[ -f "$deb" ] || fail "no package at $deb"

# --- Control fields.
[ "$(dpkg-deb -f "$deb" Package)" = quintara ] || fail "the package is not named quintara"
case $(dpkg-deb -f "$deb" Version) in
    "$version"-*) ;;
    *) fail "the package's version \"$(dpkg-deb -f "$deb" Version)\" is not $version-REVISION" ;;
esac
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || fail "the package has no Depends"
grep -Eq '(^|, )libc6( |,|$)' <<< "$depends" || fail "Depends does not name libc6: $depends"
# JUCE's X libraries are opened at run time, unseen by dpkg-shlibdeps.
for library in libxext6 libxcursor1 libxinerama1 libxrandr2 libxrender1; do
    grep -Eq "(^|, )$library( |,|$)" <<< "$depends" || fail "Depends does not name $library, which JUCE opens at run time"
done
echo "Depends: $depends"

# --- Contents.
dpkg-deb -x "$deb" "$work/root"
r=$work/root
expected=(
    usr/bin/quintara usr/bin/quintara-render usr/bin/quintara-install
    usr/share/applications/quintara.desktop
    usr/share/mime/packages/quintara.xml
    usr/share/metainfo/io.github.quintara.Quintara.metainfo.xml
    usr/share/man/man1/quintara.1.gz usr/share/man/man1/quintara-render.1.gz usr/share/man/man1/quintara-install.1.gz
    usr/share/doc/quintara/copyright usr/share/doc/quintara/changelog.Debian.gz
)
for size in 48 64 128 256 512; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/quintara.png")
done
for file in "${expected[@]}"; do
    [ -f "$r/$file" ] || fail "the package holds no /$file"
done
for size in 48 64 128 256 512; do
    icon=$r/usr/share/icons/hicolor/${size}x${size}/apps/quintara.png
    [ "$(identify -format '%m %wx%h' "$icon")" = "PNG ${size}x${size}" ] \
        || fail "the ${size} px icon is $(identify -format '%m %wx%h' "$icon")"
done

# --- The programs, as installed: stripped, no search path into the build, every library
# found, and --help answered on stdout with status 0 (the player's without a display).
for program in quintara quintara-render quintara-install; do
    binary=$r/usr/bin/$program
    [ -x "$binary" ] || fail "/usr/bin/$program is not executable"
    ! readelf -S --wide "$binary" | grep -Eq '\.(symtab|debug_info) ' || fail "/usr/bin/$program is not stripped"
    if readelf -d "$binary" | grep -E 'RPATH|RUNPATH' | grep -qF "$build"; then
        fail "/usr/bin/$program searches its libraries in the build folder"
    fi
    if ldd "$binary" | grep -q "not found"; then
        ldd "$binary" >&2
        fail "/usr/bin/$program needs a library that is not there"
    fi
    status=0
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY LD_LIBRARY_PATH= HOME="$work/home" timeout 20 "$binary" --help) \
        > "$work/$program.help" 2> "$work/$program.err" || status=$?
    [ "$status" -eq 0 ] || { cat "$work/$program.err" >&2; fail "$program --help exited with $status"; }
    grep -q "^usage: $program " "$work/$program.help" || fail "$program --help printed no usage on stdout"

    # The man page documents every option the program names in its usage.
    page=$work/$program.1
    gzip -dc "$r/usr/share/man/man1/$program.1.gz" > "$page" || fail "the man page of $program is not gzip"
    grep -q "^\.TH ${program^^} 1 .*\"Quintara $version\"" <<< "$(sed 's/\\-/-/g' "$page")" \
        || fail "the man page of $program has no .TH line naming Quintara $version"
    for option in $(grep -oE -- '--[a-z][a-z-]*' "$work/$program.help" | sort -u); do
        sed 's/\\-/-/g' "$page" | grep -q -- "$option" || fail "the man page of $program does not document $option"
    done
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l -Tutf8 "$page" 2>&1 > /dev/null || true)
    [ -z "$warnings" ] || fail "the man page of $program has formatting warnings: $warnings"
done

# --- The desktop entry: valid, starts the installed player, named and typed as the
# per-user one the player writes (app/FileTypeRegistration), which then shadows it.
desktop=$r/usr/share/applications/quintara.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
grep -qx 'Exec=quintara %f' "$desktop" || fail "the desktop entry does not run \"quintara %f\""
grep -qx 'MimeType=application/x-quintara-package;application/x-quintara-playlist;' "$desktop" \
    || fail "the desktop entry does not name both file types"
grep -qx 'Icon=quintara' "$desktop" || fail "the desktop entry names no quintara icon"
registration=$root/app/FileTypeRegistration.cpp
grep -q 'getChildFile ("quintara.desktop")' "$registration" \
    || fail "the player no longer writes its per-user entry as quintara.desktop: the package's name must follow"
grep -q '"packages/quintara.xml"' "$registration" \
    || fail "the player no longer writes its per-user types as packages/quintara.xml: the package's name must follow"

# --- The file types: the same types, globs and comments as the player's per-user file,
# and accepted by update-mime-database.
python3 - "$r/usr/share/mime/packages/quintara.xml" "$root/app/FileTypeRegistration.cpp" \
    "$root/app/FileTypeRegistration.h" << 'PY' || fail "the package's file types differ from the player's"
import re, sys
import xml.etree.ElementTree as ET
ns = "{http://www.freedesktop.org/standards/shared-mime-info}"
packaged = {t.get("type"): (t.find(ns + "glob").get("pattern"), t.find(ns + "comment").text)
            for t in ET.parse(sys.argv[1]).getroot().findall(ns + "mime-type")}
source, header = open(sys.argv[2]).read(), open(sys.argv[3]).read()
names = dict(re.findall(r'(\w+MimeType) = "([^"]+)"', header))
written = {}
for name, comment, glob in re.findall(r'<< (\w+MimeType) << "\\">\\n"\s*<< "\s*<comment>([^<]*)</comment>\\n"\s*'
                                      r'<< "\s*<glob pattern=\\"([^"\\]+)\\"/>', source):
    written[names[name]] = (glob, comment)
if len(written) != 2 or packaged != written:
    print("packaged:", packaged, "\nthe player's:", written, file=sys.stderr)
    sys.exit(1)
PY
mkdir -p "$work/mime/packages"
cp "$r/usr/share/mime/packages/quintara.xml" "$work/mime/packages/"
# (Run with the scratch folder as the data folder: otherwise it notes that it is not one.)
XDG_DATA_HOME=$work update-mime-database "$work/mime" 2> "$work/mime.err" || { cat "$work/mime.err" >&2; fail "update-mime-database refuses the file types"; }
[ ! -s "$work/mime.err" ] || { cat "$work/mime.err" >&2; fail "update-mime-database warns about the file types"; }
grep -qx 'application/x-quintara-package:\*\.qnt' "$work/mime/globs" || fail "*.qnt is not application/x-quintara-package"
grep -qx 'application/x-quintara-playlist:\*\.qntl' "$work/mime/globs" || fail "*.qntl is not application/x-quintara-playlist"

# --- AppStream: valid, launches the desktop entry, and has this version's release.
metainfo=$r/usr/share/metainfo/io.github.quintara.Quintara.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses the metainfo"
grep -q '<launchable type="desktop-id">quintara.desktop</launchable>' "$metainfo" \
    || fail "the metainfo does not launch quintara.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

# --- lintian: warnings and notes are printed; no error is allowed. Nothing is suppressed.
status=0
lintian --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
! grep -q '^E: ' "$work/lintian.log" || fail "lintian reports errors (above)"
[ "$status" -eq 0 ] || fail "lintian exited with $status"

echo "package checked: $deb"
