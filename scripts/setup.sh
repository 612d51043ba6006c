#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quintara need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  juce-modules-source libsoundtouch-dev
  libasound2-dev libcurl4-gnutls-dev libflac-dev libvorbis-dev libogg-dev
  libfreetype-dev libfontconfig1-dev libgl-dev libx11-dev libxext-dev libxinerama-dev
  libxrandr-dev libxcursor-dev libxcomposite-dev libjpeg-dev libpng-dev zlib1g-dev libgtk-3-dev
  googletest libgtest-dev libgmock-dev clang libclang-rt-dev
  xvfb xauth xdotool x11-utils x11-xkb-utils imagemagick alsa-utils sox flac python3 python3-numpy openssl
  lilypond fluidsynth fluid-soundfont-gm python3-mido bc
  fonts-dejavu-core fonts-dejavu-extra shared-mime-info desktop-file-utils
  libjack-jackd2-dev jackd2 dpkg-dev fakeroot lintian appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
