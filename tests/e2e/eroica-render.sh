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
# shellcheck source=lib.sh
source "$here/lib.sh"
eroica_piece "$cache"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$tools/quintara-render" "$piece" "$out/eroica.wav" --stats
/usr/bin/python3 "$here/render_matches_stems.py" "$piece" "$out/eroica.wav"

# A bookmark that mutes the strings and starts at the bar printed 100: the render is the
# sum of the other stems from that bar's first sample.
start=$(grep -o '<click sample="[0-9]*" index="100"/>' "$piece/QuinMeta.qntb" | head -n 1 | sed 's/.*sample="\([0-9]*\)".*/\1/')
[ -n "$start" ] || { echo "FAIL: no bar 100 in the bar map" >&2; exit 1; }
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<BOOKMARK PIECE_NAME="Beethoven_Symphony3_Scherzo" COMPOSER_NAME="Beethoven" IS_USER="0">\r\n  <GLOBAL_STATE POSITION="%s" POSITION_MIN="0" POSITION_MAX="1" BOOKMARK_DESCRIPTION="strings off" RANGE_ENABLED="0"/>\r\n  <INSTRUMENTS_STATE>\r\n    <SECTION_STRINGS volume="1" mute="1" solo="0"/>\r\n  </INSTRUMENTS_STATE>\r\n</BOOKMARK>\r\n' "$start" > "$out/strings-off.qntb"
"$tools/quintara-render" "$piece" "$out/bookmark.wav" --bookmark "$out/strings-off.qntb" --seconds 60 > /dev/null
/usr/bin/python3 "$here/render_matches_stems.py" "$piece" "$out/bookmark.wav" --start-frame "$start" \
    --without 077_Violins1.wav --without 082_Violins2.wav --without 087_Violas.wav --without 092_Celli.wav --without 097_Basses.wav
