#!/usr/bin/env bash
# quintara-install with good and hostile packages, in a HOME of its own: good packages
# install where their metadata and names say; hostile ones (entries leaving the folder,
# absolute paths, a symbolic link to the home folder, a zip bomb, a truncated archive, a
# composer folder of "../..", a 300-byte name, a file where the user's bookmarks or
# documents belong) fail with the installer's message, write nothing outside the data
# folder, leave no link and keep the earlier installation with the user's data. A run
# settles what a killed one left; what the tool writes ends its lines.
#
#     install-tool.sh TOOLS_FOLDER
set -euo pipefail
install=$(readlink -f "$1")/quintara-install
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work" /tmp/quintara-absolute.txt' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export HOME="$work/home"
unset XDG_DOCUMENTS_DIR XDG_CONFIG_HOME XDG_DATA_HOME
mkdir -p "$HOME"
echo "canary" > "$HOME/canary.txt"
/usr/bin/python3 "$here/make_hostile_packages.py" "$work/packages" "$HOME"

"$install" "$work/packages/good.qnt" > "$work/out.txt" || fail "the good package did not install: $(cat "$work/out.txt")"
target=$(sed -n 's/^installed .* into //p' "$work/out.txt")
case "$target" in
    */Quintara/Library/QuintaraLib/Test/Test_Piece_One.qnt) ;;
    *) fail "the good package went to $target" ;;
esac
[ -f "$target/Audio Files/001_flute.wav" ] || fail "the piece's audio is missing"
[ -d "$target/Resources/.Teachers" ] || fail "no teachers' folder"
data=${target%/Library/*}
echo "a bookmark of the old installation" > "$target/old-marker"

"$install" "$work/packages/Brahms_Symphony_One.qnt" | grep -q "QuintaraLib/Brahms/Brahms_Symphony_One.qnt" \
    || fail "a piece at the archive's top level is not named after the package"
# A package never goes into the user's own library, whatever its IsUserFile says.
"$install" "$work/packages/mine.qnt" | grep -q "QuintaraLib/me/Etude.qnt" || fail "ComposerFolder was not followed, or IsUserFile reached the user library"

listing() { (cd "$HOME" && find . -path "./${data#$HOME/}" -prune -o -print | sort; md5sum canary.txt); }
before=$(listing)

for hostile in dotdot absolute composer-dotdot long-name symlink bomb truncated no-metadata few-fields; do
    status=0
    "$install" "$work/packages/$hostile.qnt" > "$work/out.txt" 2> "$work/err.txt" || status=$?
    [ "$status" -eq 1 ] || fail "$hostile: exited $status: $(cat "$work/out.txt" "$work/err.txt")"
    grep -q "Your qnt file seems corrupted\|An error occured during the import" "$work/err.txt" \
        || fail "$hostile: no installer message: $(cat "$work/err.txt")"
    [ "$(listing)" = "$before" ] || fail "$hostile: something changed outside the data folder"
    [ -z "$(find "$HOME" -type l)" ] || fail "$hostile: a link was left: $(find "$HOME" -type l)"
    [ ! -e /tmp/quintara-absolute.txt ] || fail "$hostile: wrote an absolute path"
    [ -f "$target/old-marker" ] || fail "$hostile: the earlier installation is gone"
    [ -z "$(ls -A "$data/temp" 2>/dev/null)" ] || fail "$hostile: scratch files were left: $(ls -A "$data/temp")"
    echo "$hostile: refused ($(sed 's/.*(//; s/)$//' "$work/err.txt"))"
done

# Reinstalling without a terminal to ask keeps the piece unless --replace is given; with
# it, the piece and what was in its folder are replaced, the bookmarks kept.
mkdir -p "$target/Bookmarks" && echo "mine" > "$target/Bookmarks/mine.qntb"
status=0
"$install" "$work/packages/good.qnt" < /dev/null > /dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] && [ -f "$target/old-marker" ] || fail "reinstalling without --replace did not keep the piece"
"$install" --replace "$work/packages/good.qnt" > /dev/null
[ ! -e "$target/old-marker" ] || fail "reinstalling kept the old folder's content"
[ "$(cat "$target/Bookmarks/mine.qntb")" = "mine" ] || fail "reinstalling lost the user's bookmark"
[ -f "$target/QuinMeta.qntb" ] || fail "reinstalling lost the piece"

# A package holding a file where the piece keeps the user's bookmarks or documents is
# refused, even with --replace, and the installed piece stays whole with the user's data.
mkdir -p "$target/Resources/User" && echo "my notes" > "$target/Resources/User/notes.txt"
echo "a file of the installed edition" > "$target/old-marker"
for hostile in file-bookmarks file-resources file-resources-user; do
    status=0
    "$install" --replace "$work/packages/$hostile.qnt" > "$work/out.txt" 2> "$work/err.txt" || status=$?
    [ "$status" -eq 1 ] || fail "$hostile: exited $status: $(cat "$work/out.txt" "$work/err.txt")"
    grep -q "Your qnt file seems corrupted" "$work/err.txt" || fail "$hostile: no installer message: $(cat "$work/err.txt")"
    [ "$(cat "$target/Bookmarks/mine.qntb" 2>/dev/null)" = "mine" ] || fail "$hostile: the user's bookmark is gone"
    [ "$(cat "$target/Resources/User/notes.txt" 2>/dev/null)" = "my notes" ] || fail "$hostile: the user's document is gone"
    [ -f "$target/old-marker" ] || fail "$hostile: the installed piece was replaced"
    [ -z "$(find "$data" -name '.replaced-*')" ] || fail "$hostile: a piece was left aside"
    echo "$hostile: refused ($(sed 's/.*(//; s/)$//' "$work/err.txt"))"
done

# What a killed run left is settled by the next run, not only by the player's next start.
mkdir -p "$data/temp/install-killed/content/Test_Piece_One.qnt"
"$install" "$work/packages/mine.qnt" > /dev/null 2>&1 || true
[ ! -e "$data/temp/install-killed" ] || fail "a killed run's scratch folder was left"

# Every line the tool writes ends with its newline: the usage, and the question answered
# by the end of input on a terminal (then the piece is kept).
for arguments in "" "a b" "--replace"; do
    out=$("$install" $arguments 2>&1 || true; echo x)
    [ "${out: -2}" = $'\nx' ] && [[ "$out" == usage:* ]] || fail "the usage for \"$arguments\" does not end its line: $out"
done
out=$("$install" --help; echo x)
[ "${out: -2}" = $'\nx' ] || fail "the usage for --help does not end its line: $out"
script -qec "$install $work/packages/good.qnt" /dev/null < /dev/null > "$work/terminal.txt" 2>&1 || true
grep -q "Replace it?" "$work/terminal.txt" || fail "no question on a terminal: $(cat "$work/terminal.txt")"
! grep -q "\[y/N\] .*quintara-install" "$work/terminal.txt" || fail "the question does not end its line: $(cat "$work/terminal.txt")"
grep -q "^quintara-install: The piece is already in your library" "$work/terminal.txt" || fail "no answer kept the piece: $(cat "$work/terminal.txt")"
echo "install tool: good packages installed, hostile ones refused without a trace"
