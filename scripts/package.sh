#!/usr/bin/env bash
# Makes the Debian package of the player and its command-line tools from a build folder:
#
#     package.sh [BUILD_FOLDER [OUTPUT_FOLDER]]
#
# BUILD_FOLDER defaults to "build" and is built first (scripts/build.sh) when it lacks the
# player or the tools; OUTPUT_FOLDER defaults to the repository's root. Prints the path of
# quintara_VERSION_ARCH.deb, VERSION being the project's version in CMakeLists.txt. The
# package's own version is VERSION-REVISION: the project is released outside Debian, so
# the package is not a native one and its changelog is changelog.Debian.gz. REVISION is
# $DEB_REVISION, or 1, and counts packagings of the same release.
# The maintainer named in the package is $DEBFULLNAME <$DEBEMAIL> when both are set.
set -euo pipefail

fail() {
    echo "package.sh: $*" >&2
    exit 1
}

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
output=${2:-$root}
case $build in /*) ;; *) build=$root/$build ;; esac
case $output in /*) ;; *) output=$(pwd)/$output ;; esac
packaging=$root/packaging

for tool in dpkg-deb dpkg-shlibdeps dpkg-architecture convert strip gzip; do
    command -v "$tool" > /dev/null || fail "$tool is missing (bash scripts/setup.sh installs it)"
done

version=$(sed -n 's/^project(Quintara VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || fail "no version in the project() line of CMakeLists.txt"
revision=${DEB_REVISION:-1}
[[ $revision =~ ^[0-9A-Za-z.+~]+$ ]] || fail "DEB_REVISION \"$revision\" is not a Debian revision"
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
maintainer="Quintara developers <maintainers@quintara.invalid>"
if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
    maintainer="$DEBFULLNAME <$DEBEMAIL>"
fi

metainfo=$packaging/io.github.quintara.Quintara.metainfo.xml
grep -q "<release version=\"$version\"" "$metainfo" \
    || fail "$metainfo has no <release version=\"$version\"> entry: add the release there"

# The player is a JUCE application: its artefact folder is named after the build type.
find_binaries() {
    player=$(find "$build" -path "*/Quintara_artefacts/*" -type f -name Quintara -perm -u+x 2> /dev/null | sort | head -n 1)
    render=$build/tools/quintara-render
    installer=$build/tools/quintara-install
    [ -n "$player" ] && [ -x "$render" ] && [ -x "$installer" ]
}
if ! find_binaries; then
    echo "package.sh: the player or the tools are not built in $build: building it" >&2
    bash "$root/scripts/build.sh" "$build" >&2
    find_binaries || fail "the build of $build made no player (Quintara_artefacts/*/Quintara) or no tools/quintara-render and tools/quintara-install"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 022
stage=$work/stage
doc=$stage/usr/share/doc/quintara
mkdir -p "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/share/applications" "$stage/usr/share/mime/packages" \
    "$stage/usr/share/metainfo" "$stage/usr/share/man/man1" "$doc"

# Binaries, without their symbols (as dh_strip does it).
install -m 0755 "$player" "$stage/usr/bin/quintara"
install -m 0755 "$render" "$stage/usr/bin/quintara-render"
install -m 0755 "$installer" "$stage/usr/bin/quintara-install"
for binary in quintara quintara-render quintara-install; do
    strip --remove-section=.comment --remove-section=.note "$stage/usr/bin/$binary"
done

install -m 0644 "$packaging/quintara.desktop" "$stage/usr/share/applications/quintara.desktop"
install -m 0644 "$packaging/quintara.xml" "$stage/usr/share/mime/packages/quintara.xml"
install -m 0644 "$metainfo" "$stage/usr/share/metainfo/io.github.quintara.Quintara.metainfo.xml"

# The application icon, drawn square on a transparent canvas at each size. Dates and
# ImageMagick's own text chunks are left out, so a rebuild gives the same files.
icon=$root/resources/Quintara_Icon.png
[ -f "$icon" ] || fail "no icon picture at $icon"
for size in 48 64 128 256 512; do
    folder=$stage/usr/share/icons/hicolor/${size}x${size}/apps
    mkdir -p "$folder"
    convert "$icon" -background none -gravity center -resize "${size}x${size}" -extent "${size}x${size}" \
        -strip -define png:exclude-chunk=date,time "PNG32:$folder/quintara.png"
    [ "$(identify -format '%wx%h' "$folder/quintara.png")" = "${size}x${size}" ] \
        || fail "the ${size} px icon came out at another size"
    chmod 0644 "$folder/quintara.png"
done

for page in "$packaging"/man/*.1; do
    sed "s/@VERSION@/$version/g" "$page" | gzip -9n > "$stage/usr/share/man/man1/$(basename "$page").gz"
done
chmod 0644 "$stage"/usr/share/man/man1/*.gz

install -m 0644 "$packaging/copyright" "$doc/copyright"
date_rfc2822=$(date -R -u -d "@$(git -C "$root" log -1 --format=%ct 2> /dev/null || date +%s)")
cat > "$work/changelog" << EOF
quintara ($version-$revision) unstable; urgency=medium

  * Quintara $version.

 -- $maintainer  $date_rfc2822
EOF
gzip -9n < "$work/changelog" > "$doc/changelog.Debian.gz"
chmod 0644 "$doc/changelog.Debian.gz"

# dpkg-shlibdeps reads the source package's debian/control: a minimal one in the scratch folder.
mkdir -p "$work/src/debian"
printf 'Source: quintara\n\nPackage: quintara\nArchitecture: any\n' > "$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O -e"$stage/usr/bin/quintara" -e"$stage/usr/bin/quintara-render" \
    -e"$stage/usr/bin/quintara-install" 2> "$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p') \
    || { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps failed"; }
[ -n "$depends" ] || { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps found no dependencies"; }
# JUCE opens these X libraries with dlopen() when the first window opens, where
# dpkg-shlibdeps cannot see them; JACK's library only when the JACK server is chosen.
depends="$depends, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1"

installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
cat > "$stage/DEBIAN/control" << EOF
Package: quintara
Version: $version-$revision
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
Recommends: shared-mime-info, desktop-file-utils
Suggests: libjack-jackd2-0 | libjack0
Section: sound
Priority: optional
Description: player for multitrack orchestral recordings
 Quintara plays orchestral pieces made of one audio file per instrument and
 lets the musician shape them while they play: mute, solo and volume for every
 instrument, group and section, speed changes of up to a third without a
 change of pitch, and seeking, winding and looping by bars. It has a stage
 view and a mixer, bookmarks of the whole player state, practice tools and a
 library of installed pieces.
 .
 The package also holds quintara-render, which plays a piece folder into an
 audio file without an audio device, and quintara-install, which installs
 piece packages from the command line.
EOF
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

mkdir -p "$output"
deb=$output/quintara_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" > /dev/null || fail "dpkg-deb could not build $deb"
echo "$deb"
