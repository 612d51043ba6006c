#!/usr/bin/env bash
# quintara-render and quintara-encode as their users call them: the errors they must
# report, a render that equals the sum of its stems, and a stored piece in each mode that
# renders exactly like the plain one.
#
#     render-tool.sh TOOLS_FOLDER
set -euo pipefail

tools=$(readlink -f "$1")
render="$tools/quintara-render"
encode="$tools/quintara-encode"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expect_error() { # CODE PATTERN ARGS...
    local code=$1 pattern=$2
    shift 2
    local status=0
    "$render" "$@" > "$work/out.txt" 2> "$work/err.txt" || status=$?
    [ "$status" -eq "$code" ] || fail "quintara-render $* exited $status, expected $code"
    grep -q "$pattern" "$work/err.txt" || fail "quintara-render $* did not say \"$pattern\": $(cat "$work/err.txt")"
}

# A small piece: three stems of different tones and lengths.
piece="$work/Test_Piece_One.qnt"
mkdir -p "$piece/Audio Files"
sox -n -r 44100 -c 2 -b 16 "$piece/Audio Files/001_flute.wav" synth 6 sine 440 vol 0.2
sox -n -r 44100 -c 2 -b 16 "$piece/Audio Files/033_horn.wav" synth 6 sine 220 vol 0.2
sox -n -r 44100 -c 1 -b 16 "$piece/Audio Files/077_violins.wav" synth 5 sine 660 vol 0.2

expect_error 1 "no piece folder" "$work/missing.qnt" "$work/o.wav"
mkdir -p "$work/Empty.qnt/Audio Files"
expect_error 1 "no audio files" "$work/Empty.qnt" "$work/o.wav"
expect_error 2 "no mix node named SECTION_NOPE" "$piece" "$work/o.wav" --mute SECTION_NOPE
expect_error 2 "gain takes NAME=DB" "$piece" "$work/o.wav" --gain GROUP_HORNS
expect_error 2 "speed takes a number from -33 to 33" "$piece" "$work/o.wav" --speed 50
expect_error 2 "volume takes a number" "$piece" "$work/o.wav" --volume loud
expect_error 2 "block-size takes a number" "$piece" "$work/o.wav" --block-size 0
expect_error 2 "unknown option" "$piece" "$work/o.wav" --tempo 3
expect_error 2 "a piece folder and an output file" "$piece"
bad="$work/Bad.qnt"
mkdir -p "$bad/Audio Files"
cp "$piece/Audio Files/001_flute.wav" "$bad/Audio Files/"
echo "not audio at all" > "$bad/Audio Files/002_broken.wav"
expect_error 1 "cannot read an audio file" "$bad" "$work/o.wav"
# A stem that cannot be played safely is refused with its reason.
hostile="$work/Hostile.qnt"
mkdir -p "$hostile/Audio Files"
cp "$piece/Audio Files/001_flute.wav" "$hostile/Audio Files/"
sox -n -r 44100 -c 9 -b 16 "$hostile/Audio Files/002_wide.wav" synth 1 sine 440
expect_error 1 "has 9 channels" "$hostile" "$work/o.wav"

# A whole render equals the sum of the stems outside the fades.
"$render" "$piece" "$work/plain.wav" > /dev/null
[ "$(soxi -c "$work/plain.wav")" = 2 ] || fail "the render is not stereo"
[ "$(soxi -r "$work/plain.wav")" = 44100 ] || fail "the render is not at 44100 Hz"
/usr/bin/python3 "$here/../e2e/render_matches_stems.py" "$piece" "$work/plain.wav"

# The extension picks the format: the same render as 24-bit WAV, 24-bit FLAC (the same
# samples) and Ogg Vorbis (as long); anything else is refused before any work.
"$render" "$piece" "$work/plain24.wav" --bits 24 > /dev/null
"$render" "$piece" "$work/plain.flac" > /dev/null
"$render" "$piece" "$work/plain.ogg" > /dev/null
[ "$(soxi -b "$work/plain24.wav")" = 24 ] || fail "--bits 24 did not write 24-bit samples"
[ "$(soxi -b "$work/plain.flac")" = 24 ] || fail "the FLAC render is not 24-bit"
[ "$(soxi -t "$work/plain.ogg")" = vorbis ] || fail "the .ogg render is not Ogg Vorbis"
[ "$(sox "$work/plain24.wav" -t s32 - | md5sum)" = "$(sox "$work/plain.flac" -t s32 - | md5sum)" ] \
    || fail "the FLAC render's samples differ from the 24-bit WAV's"
for file in plain.flac plain.ogg; do
    [ "$(soxi -s "$work/$file")" = "$(soxi -s "$work/plain.wav")" ] || fail "$file is not as long as the WAV render"
done
expect_error 1 "extension must be one of .wav, .flac, .ogg" "$piece" "$work/o.mp3"
expect_error 2 "bits takes 16, 24 or 32" "$piece" "$work/o.wav" --bits 20

# A device that changes its period every block, with blocks larger than announced and
# larger than the engine renders whole, gives the same sum.
"$render" "$piece" "$work/varying.wav" --block-sizes 64,1000,512,5000,37 > /dev/null
/usr/bin/python3 "$here/../e2e/render_matches_stems.py" "$piece" "$work/varying.wav" --block-sizes 64,1000,512,5000,37
expect_error 2 "block-sizes takes a number" "$piece" "$work/o.wav" --block-sizes 64,x

# A bookmark that mutes the strings and starts two seconds in: the render is the sum of the
# other stems from there. A bookmark that cannot be read is refused.
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<BOOKMARK PIECE_NAME="Test_Piece_One" COMPOSER_NAME="Test" IS_USER="1">\r\n  <GLOBAL_STATE POSITION="88200" POSITION_MIN="0" POSITION_MAX="1" BOOKMARK_DESCRIPTION="" RANGE_ENABLED="0"/>\r\n  <INSTRUMENTS_STATE>\r\n    <SECTION_STRINGS volume="1" mute="1" solo="0"/>\r\n  </INSTRUMENTS_STATE>\r\n</BOOKMARK>\r\n' > "$work/strings-off.qntb"
"$render" "$piece" "$work/bookmark.wav" --bookmark "$work/strings-off.qntb" > /dev/null
/usr/bin/python3 "$here/../e2e/render_matches_stems.py" "$piece" "$work/bookmark.wav" --start-frame 88200 --without 077_violins.wav
printf '<!DOCTYPE r [<!ENTITY a "X&a;">]><BOOKMARK>&a;</BOOKMARK>' > "$work/hostile.qntb"
expect_error 1 "cannot read the bookmark" "$piece" "$work/o.wav" --bookmark "$work/hostile.qntb"

"$render" "$piece" "$work/second.wav" --seconds 1 > /dev/null
[ "$(soxi -s "$work/second.wav")" = 44100 ] || fail "--seconds 1 did not give 44100 frames"

# Muting a node silences it: the flute alone is left when horns and strings are muted.
"$render" "$piece" "$work/flute.wav" --mute GROUP_HORNS --mute SECTION_STRINGS > /dev/null
rms=$(sox "$work/flute.wav" -n stat 2>&1 | awk '/RMS     amplitude/ {print $3}')
awk -v r="$rms" 'BEGIN { exit !(r > 0.12 && r < 0.15) }' || fail "the flute alone has RMS $rms"

# Each stored mode renders exactly like the plain piece.
for mode in 2 3 4; do
    stored="$work/Stored_Mode_$mode.qnt"
    mkdir -p "$stored/Audio Files"
    for stem in "$piece/Audio Files"/*.wav; do
        "$encode" "$stem" "$stored/Audio Files/$(basename "$stem")" --mode "$mode" > /dev/null
    done
    printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<PIECE_DATA>\r\n  <GLOBAL>\r\n    <EncryptionType value="%s"/>\r\n  </GLOBAL>\r\n</PIECE_DATA>\r\n' "$mode" > "$stored/QuinMeta.qntb"
    "$render" "$stored" "$work/stored-$mode.wav" > /dev/null
    cmp -s "$work/plain.wav" "$work/stored-$mode.wav" || fail "mode $mode does not render like the plain piece"
    if cmp -s "$piece/Audio Files/001_flute.wav" "$stored/Audio Files/001_flute.wav"; then
        fail "mode $mode stored the file unchanged"
    fi
done

# Loops and start bars, sample by sample.
/usr/bin/python3 "$here/../e2e/loop_render_check.py" "$render" "$work"
expect_error 2 "start-bar 9: the piece has 8 bars" "$work/Loop_Test_Bars.qnt" "$work/o.wav" --start-bar 9
expect_error 2 "loop needs 0 <= I < J <= 8" "$work/Loop_Test_Bars.qnt" "$work/o.wav" --loop 4 2

# The practice options: count-in, loop-pass trainers and spotlight, measured sample by
# sample; and what they refuse.
/usr/bin/python3 "$here/../e2e/practice_render_check.py" "$render" "$work/practice"
expect_error 2 "count-in takes a number from 1 to 12" "$piece" "$work/o.wav" --count-in 13
expect_error 2 "count-in takes a whole number" "$piece" "$work/o.wav" --count-in 3.5
expect_error 2 "leave out --speed" "$work/practice/Trainers.qnt" "$work/o.wav" --trainer-speed 70:100:5 --loop 0 1 --speed 10
expect_error 2 "mix node that plays in the piece" "$work/practice/Trainers.qnt" "$work/o.wav" --trainer-fade GROUP_TRUMPETS:6 --loop 0 1
expect_error 2 "trainer-speed takes FROM:TO:STEP" "$work/practice/Trainers.qnt" "$work/o.wav" --trainer-speed 50:100:5 --loop 0 1
expect_error 2 "trainer-fade takes NODE:DB" "$work/practice/Trainers.qnt" "$work/o.wav" --trainer-fade GROUP_NOPE:6 --loop 0 1
expect_error 2 "trainer-fade takes NODE:DB" "$work/practice/Trainers.qnt" "$work/o.wav" --trainer-fade GROUP_HORNS:0 --loop 0 1
expect_error 2 "need --loop without --once" "$work/practice/Trainers.qnt" "$work/o.wav" --trainer-speed 70:100:5
expect_error 2 "spotlight takes NODE" "$piece" "$work/o.wav" --spotlight SECTION_NOPE
expect_error 2 "spotlight takes NODE" "$piece" "$work/o.wav" --spotlight SECTION_KEYBOARDS
expect_error 2 "spotlight takes a number from 6 to 30" "$piece" "$work/o.wav" --spotlight GROUP_HORNS:3

# Listening from a seat: a mono piccolo stands where the standard seating puts it (column
# 4, row 8), then where the piece's stored stage puts it (the front right corner); each
# side's RMS is the plain render's times its equal-power weight and the depth's gain.
seat="$work/Seat_Test.qnt"
mkdir -p "$seat/Audio Files"
sox -n -r 44100 -c 1 -b 16 "$seat/Audio Files/001_piccolo.wav" synth 3 sine 440 vol 0.2
"$render" "$seat" "$work/seat-plain.wav" > /dev/null
side_rms() { sox "$1" -n remix "$2" stat 2>&1 | awk '/RMS     amplitude/ {print $3}'; }
expect_seat() { # RENDER COLUMN ROW
    local l0 r0 l r
    l0=$(side_rms "$work/seat-plain.wav" 1); r0=$(side_rms "$work/seat-plain.wav" 2)
    l=$(side_rms "$1" 1); r=$(side_rms "$1" 2)
    awk -v l0="$l0" -v r0="$r0" -v l="$l" -v r="$r" -v c="$2" -v row="$3" 'BEGIN {
        pi = atan2(0, -1); p = -0.8 + 1.6 * c / 19; g = 10 ^ (-4 * (14 - row) / 14 / 20)
        el = cos((p + 1) * pi / 4) * g; er = sin((p + 1) * pi / 4) * g
        exit !(l0 > 0.1 && (l / l0) / el > 0.99 && (l / l0) / el < 1.01 && (r / r0) / er > 0.99 && (r / r0) / er < 1.01)
    }' || fail "--seat at column $2, row $3: left $l right $r against $l0 $r0"
}
"$render" "$seat" "$work/seat-standard.wav" --seat > /dev/null
expect_seat "$work/seat-standard.wav" 4 8
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<PIECE_DATA>\r\n  <GLOBAL/>\r\n  <POSITIONS_INSTRUMENTS_GRID>\r\n    <INSTRUMENT code="INSTRUMENT_001" pos="19 14"/>\r\n  </POSITIONS_INSTRUMENTS_GRID>\r\n</PIECE_DATA>\r\n' > "$seat/QuinMeta.qntb"
"$render" "$seat" "$work/seat-stored.wav" --seat > /dev/null
expect_seat "$work/seat-stored.wav" 19 14
"$render" "$seat" "$work/seat-off.wav" > /dev/null
cmp -s "$work/seat-off.wav" "$work/seat-plain.wav" || fail "a stored stage changed the render without --seat"

# Every rate the tool takes, 8 to 384 kHz (SoundTouch's own limit is 192 kHz): a tone
# at its pitch and level, plain and at +20 %, the faster pass shorter by the speed.
/usr/bin/python3 "$here/../e2e/rate_render_check.py" "$render" "$work/rates"

echo "render tool: errors reported, render equals the stem sum, modes 2 to 4 render like the plain piece"
