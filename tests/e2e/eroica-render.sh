#!/usr/bin/env bash
# Renders the Eroica Scherzo (19 real stems, 238 s) and checks that the render equals the
# sum of its stems. The piece is built once into CACHE_FOLDER with the shared fixture
# tool; without that tool the test is skipped (exit 77).
#
#     eroica-render.sh TOOLS_FOLDER CACHE_FOLDER
set -euo pipefail
tools=$(readlink -f "$1")
cache=$2
here=$(cd "$(dirname "$0")" && pwd)
maker="$here/../../../shared/tools/make-eroica-piece"
[ -x "$maker" ] || { echo "no fixture tool at $maker: skipped"; exit 77; }

piece="$cache/Beethoven_Symphony3_Scherzo.qnt"
if [ ! -f "$cache/.complete" ]; then
    rm -rf "$cache"
    "$maker" "$cache" > /dev/null
    touch "$cache/.complete"
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$tools/quintara-render" "$piece" "$out/eroica.wav" --stats
/usr/bin/python3 "$here/render_matches_stems.py" "$piece" "$out/eroica.wav"
