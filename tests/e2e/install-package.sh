#!/usr/bin/env bash
# A package double-clicked in the file manager while the player runs: the second launch
# hands it over, the player installs it into the library, says so, and opens the piece.
#
#     install-package.sh PATH/TO/Quintara [ARTIFACT_FOLDER]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = "--scenario" ]; then
    "$app" > "$work/first.log" 2>&1 &
    pid=$!
    wid=$(find_window "Main Controller" 20)
    [ -n "$wid" ] || fail "the player window did not appear"
    sleep 1

    timeout 10 "$app" "$work/packages/good.qnt" > "$work/second.log" 2>&1 || fail "the second launch failed"
    box=$(find_window "Your file has been succesfully copied to your Library." 20)
    [ -n "$box" ] || { cat "$work/first.log" >&2; fail "the installer did not say it succeeded"; }
    shoot "$box" "$artifacts/install-succeeded.png"
    xdotool windowfocus --sync "$box" key Return
    sleep 1
    shoot "$wid" "$artifacts/installed-piece-open.png"

    grep -q "installed Test / Test_Piece_One" "$work/first.log" || fail "the log does not name the piece"
    piece=$(find "$HOME" -type d -name "Test_Piece_One.qnt" -path "*QuintaraLib/Test/*" | head -n 1)
    [ -n "$piece" ] && [ -f "$piece/QuinMeta.qntb" ] || fail "the piece is not in the store library"

    # A bookmark list handed over the same way is imported.
    timeout 10 "$app" "$work/packages/MyList.qntl" > "$work/third.log" 2>&1 || fail "the list's launch failed"
    for _ in $(seq 1 25); do
        grep -q "imported the bookmark list" "$work/first.log" && break
        sleep 0.2
    done
    grep -q "imported the bookmark list" "$work/first.log" || { cat "$work/first.log" >&2; fail "the list was not imported"; }
    list=$(find "$HOME" -type d -name "MyList.qntl" -path "*BookmarkLists*" | head -n 1)
    [ -n "$list" ] && [ -f "$list/Bookmarks/0123456789abcdef0123456789abcdef_take.qntb" ] || fail "the list is not in the lists folder"

    quit_with_alt_f4 "$wid" "$pid"
    echo "installed and opened: $piece; imported: $list"
    exit 0
fi

isolated_session "$@"
mkdir -p "$HOME/.config/Quintara"
echo '<SETTINGS><LANGUAGE value="0"/></SETTINGS>' > "$HOME/.config/Quintara/settings.xml"
/usr/bin/python3 "$here/../tools/make_hostile_packages.py" "$work/packages" "$HOME"
/usr/bin/python3 - "$work/packages/MyList.qntl" <<'PY'
import sys, zipfile
bookmark = ('<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<BOOKMARK PIECE_NAME="Test_Piece_One" COMPOSER_NAME="Test" IS_USER="0">\r\n'
            '  <GLOBAL_STATE POSITION="0" POSITION_MIN="0" POSITION_MAX="1" BOOKMARK_DESCRIPTION="" RANGE_ENABLED="0"/>\r\n'
            '  <INSTRUMENTS_STATE/>\r\n</BOOKMARK>\r\n')
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("Contents/PkgInfo", "BNDL")
    z.writestr("Bookmarks/0123456789abcdef0123456789abcdef_take.qntb", bookmark)
PY
xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --scenario
