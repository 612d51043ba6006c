#!/usr/bin/env bash
# The demo piece that the build makes, as the player meets it: installed with the player's
# installer into a HOME of its own, read by the engine, rendered and compared with its stems
# and its score.
#
#     demo-piece.sh install|render|bars PACKAGE TOOLS_FOLDER
#
# install: the package installs into the store library under its composer, its content and
#          metadata are complete, and the engine reads as many bars as the metadata holds.
# render:  a render of the installed piece equals the sum of its stems, from the start and
#          from the first bar of the second verse.
# bars:    every bar click is on the exact sample of its bar in the MIDI score written next to
#          the package, and the audio starts notes on the bar starts.
set -euo pipefail
mode=$1
package=$(readlink -f "$2")
tools=$(readlink -f "$3")
here=$(cd "$(dirname "$0")" && pwd)
catalogue="$here/../../resources/mappingInstruments.xml"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$package" ] || fail "no demo package at $package (build the quintara_demo_piece target)"
name=$(basename "$package" .qnt)
composer=${name%%_*}

install_piece() {
    export HOME="$work/home"
    unset XDG_DOCUMENTS_DIR XDG_CONFIG_HOME XDG_DATA_HOME
    mkdir -p "$HOME"
    "$tools/quintara-install" "$package" > "$work/install.txt" || fail "the package did not install: $(cat "$work/install.txt")"
    piece=$(sed -n 's/^installed .* into //p' "$work/install.txt")
    case "$piece" in
        */Quintara/Library/QuintaraLib/$composer/$name.qnt) ;;
        *) fail "the package went to $piece" ;;
    esac
}

# The sample of a bar, by its number, from the installed metadata.
bar_sample() {
    grep -o "<click sample=\"[0-9]*\" index=\"$1\"/>" "$piece/QuinMeta.qntb" | sed 's/.*sample="\([0-9]*\)".*/\1/'
}

case "$mode" in
    install)
        /usr/bin/python3 "$here/demo_piece_check.py" package "$package" "$catalogue"
        install_piece
        [ -f "$piece/Contents/PkgInfo" ] || fail "no Contents/PkgInfo in the installed piece"
        [ -d "$piece/Resources/.Teachers" ] || fail "the installer did not finish the piece (no teachers' folder)"
        stems=$(find "$piece/Audio Files" -name '*.wav' | wc -l)
        inside=$(/usr/bin/python3 -c 'import sys, zipfile; print(sum(n.endswith(".wav") for n in zipfile.ZipFile(sys.argv[1]).namelist()))' "$package")
        [ "$stems" -eq "$inside" ] || fail "$stems stems installed, $inside in the package"
        # Asking for the bar after the last one makes the engine say how many bars it read.
        clicks=$(grep -c '<click ' "$piece/QuinMeta.qntb")
        status=0
        "$tools/quintara-render" "$piece" "$work/o.wav" --start-bar "$clicks" > /dev/null 2> "$work/err.txt" || status=$?
        [ "$status" -eq 2 ] || fail "quintara-render --start-bar $clicks exited $status"
        grep -q "the piece has $clicks bars" "$work/err.txt" || fail "the engine read another bar count: $(cat "$work/err.txt")"
        echo "demo piece installs into $piece with $stems stems; the engine reads its $clicks bars"
        ;;
    render)
        install_piece
        "$tools/quintara-render" "$piece" "$work/whole.wav"
        /usr/bin/python3 "$here/../e2e/render_matches_stems.py" "$piece" "$work/whole.wav"
        # Starting at the second verse (bar 13, list index 12) plays the stems from that bar's sample.
        start=$(bar_sample 13)
        [ -n "$start" ] || fail "no bar 13 in the bar map"
        "$tools/quintara-render" "$piece" "$work/verse.wav" --start-bar 12 --seconds 10 > /dev/null
        /usr/bin/python3 "$here/../e2e/render_matches_stems.py" "$piece" "$work/verse.wav" --start-frame "$start"
        echo "demo piece renders as the sum of its stems, from the start and from bar 13"
        ;;
    bars)
        folder=$(dirname "$package")
        /usr/bin/python3 "$here/demo_piece_check.py" bars "$package" "$folder/midi" "$folder/$name.report.json"
        ;;
    *)
        fail "unknown mode $mode (install, render or bars)"
        ;;
esac
