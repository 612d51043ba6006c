#!/usr/bin/env bash
# Writes the seed inputs of the fuzz targets into tests/fuzz/corpus/TARGET: small
# well-formed files of each kind and the hostile ones that crashed or hung readers
# before. Crashes found by campaigns are added beside them by hand (see scripts/fuzz.sh).
#
#     make-seeds.sh BUILD_FOLDER      (the normal build, for quintara-encode)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
encode=$(readlink -f "$1")/tools/quintara-encode
corpus="$here/corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$corpus"/{metadata,settings,bars,picture,audio}

# Metadata, bars, settings: XML texts.
python3 - "$corpus" <<'PY'
import os, sys
corpus = sys.argv[1]
def put(target, name, data):
    with open(os.path.join(corpus, target, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))

metadata = ('<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<PIECE_DATA>\r\n  <GLOBAL>\r\n'
            '    <EncryptionType value="2"/>\r\n    <MUTE_KEYBOARDS_1 value="1"/>\r\n'
            '    <PEAK value="0.80000001192092895508"/>\r\n    <VOLUME_MULT value="1"/>\r\n'
            '    <COMPOSER_DESCRIPTION_EN value="Ludwig &amp; &quot;Louis&quot; &#233;t&#xe9;"/>\r\n'
            '    <DATE value="2016 5 24"/>\r\n    <VERSION value="1.0"/>\r\n  </GLOBAL>\r\n'
            '  <BARS>\r\n    <click sample="0" index="1"/>\r\n    <click sample="88200" index="2"/>\r\n  </BARS>\r\n'
            '  <POSITIONS_INSTRUMENTS_GRID>\r\n    <INSTRUMENT code="INSTRUMENT_001" pos="4 8" hide="0"/>\r\n'
            '  </POSITIONS_INSTRUMENTS_GRID>\r\n  <INSTALL>\r\n    <ComposerFolder value="Beethoven"/>\r\n'
            '    <IsUserFile value="0"/>\r\n  </INSTALL>\r\n</PIECE_DATA>\r\n')
put("metadata", "piece", metadata)
put("metadata", "utf16", b"\xff\xfe" + '<PIECE_DATA><GLOBAL><PEAK value="0.5"/></GLOBAL></PIECE_DATA>'.encode("utf-16-le"))
put("metadata", "entity-self-reference", '<!DOCTYPE r [<!ENTITY a "X&a;">]><PIECE_DATA><GLOBAL><VERSION value="&a;"/></GLOBAL></PIECE_DATA>')
put("metadata", "nesting-behind-quotes", '<PIECE_DATA a="' + '/>' * 80 + '">' + '<x>' * 80)
put("metadata", "unknown-entity", '<PIECE_DATA><GLOBAL><VERSION value="&z"><x>;"/></GLOBAL></PIECE_DATA>')
put("metadata", "truncated", metadata[:200])
put("metadata", "stage-copies", '<PIECE_DATA><GLOBAL/><POSITIONS_INSTRUMENTS_GRID><INSTRUMENT code="INSTRUMENT_003" pos="0 14"/>'
                                '<INSTRUMENT code="INSTRUMENT_003" pos="19 0" hide="1"/><INSTRUMENT code="INSTRUMENT_061" '
                                'pos="99999999999999999999 -7777777777"/><INSTRUMENT code="INSTRUMENT_004" pos="1 2 3"/>'
                                '<INSTRUMENT code="../x" pos="nan inf"/></POSITIONS_INSTRUMENTS_GRID></PIECE_DATA>')

put("bars", "bars", '<BARS><click sample="0" index="1"/><click sample="44100" index="2"/><click sample="88200" index="3"/></BARS>')
put("bars", "in-piece", '<PIECE_DATA><GLOBAL/><BARS><click sample="100" index="7"/><click sample="50" index="-2"/></BARS></PIECE_DATA>')
put("bars", "extremes", '<BARS><click sample="2147483647" index="-2147483648"/><click sample="-2147483648" index="2147483647"/>'
                        '<click sample="99999999999999999999" index="x"/><other/></BARS>')

put("settings", "settings", '<?xml version="1.0" encoding="UTF-8"?>\n\n<SETTINGS>\n  <LANGUAGE value="1"/>\n</SETTINGS>\n')
put("settings", "appdatas", '<DATAS><TUTORIAL_LEVEL value="1"/></DATAS>')
put("settings", "store", '<STORE address="https://store.example.org/"/>')
put("settings", "practice", '<PRACTICE COUNT_IN="1" SPOTLIGHT_DB="-20" SPEED_ON="1" SPEED_FROM="70" SPEED_TO="100" SPEED_STEP="5" '
                            'FADE_ON="1" FADE_NODE="SECTION_STRINGS" FADE_STEP_DB="4.5">'
                            '<PIECE PIECE_NAME="Eroica" COMPOSER_NAME="Beethoven" IS_USER="0" COUNT_IN_BEATS="3"/>'
                            '<PIECE PIECE_NAME="x" COMPOSER_NAME="y" COUNT_IN_BEATS="99"/></PRACTICE>')
put("settings", "practice-hostile", '<PRACTICE COUNT_IN="yes" SPOTLIGHT_DB="-1e9" SPEED_FROM="-70" SPEED_STEP="0x5" '
                                    'FADE_NODE="../../x" FADE_STEP_DB="nan"><PIECE COUNT_IN_BEATS="4"/></PRACTICE>')
put("settings", "practice-seat", '<PRACTICE><PIECE PIECE_NAME="Eroica" COMPOSER_NAME="Beethoven" IS_USER="0" SEAT="1"/>'
                                 '<PIECE PIECE_NAME="x" COMPOSER_NAME="y" SEAT="yes" COUNT_IN_BEATS="5"/><PIECE SEAT="1"/></PRACTICE>')
put("settings", "audio", '<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="USB Audio, USB Audio; Direct hardware device without any conversions" '
                         'audioInputDeviceName="" audioDeviceRate="48000" audioDeviceBufferSize="256" audioDeviceOutChans="11"/>')
put("settings", "audio-384k", '<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="USB Audio, USB Audio; Direct hardware device without any conversions" '
                              'audioInputDeviceName="" audioDeviceRate="384000" audioDeviceBufferSize="512" audioDeviceOutChans="11"/>')
put("settings", "audio-hostile", '<DEVICESETUP deviceType="JACK&#10;x" audioDeviceName="a&#7;b" audioDeviceRate="1e999" '
                                 'audioDeviceBufferSize="99999999999999999999" audioDeviceOutChans="1111111111111111111111111111111111111111111111111111111111111111111"/>')
put("settings", "entity-self-reference", '<!DOCTYPE r [<!ENTITY a "X&a;">]><SETTINGS><LANGUAGE value="&a;"/></SETTINGS>')
PY

# Text that is not UTF-8 although JUCE's own check accepts it (overlong forms, encoded
# surrogates), and names that leave their folder, for every reader of outside text.
python3 - "$corpus" <<'PY'
import io, os, sys, zipfile
corpus = sys.argv[1]
def put(target, name, data):
    os.makedirs(os.path.join(corpus, target), exist_ok=True)
    with open(os.path.join(corpus, target, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))

overlong = b"\xf0\x80\x81\x81"
surrogate = b"\xed\xa0\x80"
put("metadata", "overlong-utf8-value",
    b'<PIECE_DATA><GLOBAL><COMPOSER_DESCRIPTION_EN value="x' + overlong * 8 + b'y"/><DATE value="' + overlong + b'"/></GLOBAL>'
    b'<INSTALL><ComposerFolder value="' + overlong + b'"/></INSTALL></PIECE_DATA>')
put("metadata", "surrogate-value",
    b'<PIECE_DATA><GLOBAL><VERSION value="' + surrogate + b'"/></GLOBAL><INSTALL><ComposerFolder value="~"/></INSTALL></PIECE_DATA>')
put("metadata", "extreme-date", '<PIECE_DATA><GLOBAL><DATE value="2147483647 99 99"/></GLOBAL></PIECE_DATA>')
put("bookmark", "overlong-utf8-position",
    b'<BOOKMARK><GLOBAL_STATE><POSITION value="' + overlong * 4 + b'12"/></GLOBAL_STATE>'
    b'<BOOKMARK_DESCRIPTION value="' + surrogate + b'"/></BOOKMARK>')
# The loop trainers kept in a bookmark: a whole set, every value hostile, and a node name
# that is not UTF-8.
trainers_state = ('<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<BOOKMARK PIECE_NAME="A_B_C" COMPOSER_NAME="A" IS_USER="0">\r\n'
                  '  <GLOBAL_STATE POSITION="88200" POSITION_MIN="0.25" POSITION_MAX="0.5" BOOKMARK_DESCRIPTION="x"\r\n'
                  '                RANGE_ENABLED="1" SPEED="-20">\r\n    <PRACTICE_TRAINERS %s/>\r\n  </GLOBAL_STATE>\r\n'
                  '  <INSTRUMENTS_STATE/>\r\n</BOOKMARK>\r\n')
put("bookmark", "trainers", trainers_state % 'SPEED_ON="1" SPEED_FROM="120" SPEED_TO="80" SPEED_STEP="10" FADE_ON="1" '
                                             'FADE_NODE="SECTION_STRINGS" FADE_STEP_DB="4.5"')
put("bookmark", "trainers-hostile", trainers_state % ('SPEED_ON="yes" SPEED_FROM="99999999999999999999" SPEED_TO="-4294967196" '
                                                      'SPEED_STEP="1e9" FADE_ON="1" FADE_NODE="GROUP_HORNS&#1;&#10;' + 'A' * 300
                                                      + '" FADE_STEP_DB="nan"'))
put("bookmark", "trainers-overlong-node",
    (trainers_state % 'SPEED_ON="0" SPEED_FROM="70" SPEED_TO="100" SPEED_STEP="5" FADE_ON="1" FADE_NODE="XX" FADE_STEP_DB="6"')
    .encode("utf-8").replace(b'"XX"', b'"GROUP_' + overlong + b'"'))
put("settings", "overlong-utf8", b'<SETTINGS><LANGUAGE value="' + overlong + b'"/></SETTINGS>')
put("bars", "overlong-utf8", b'<BARS><click sample="' + overlong + b'" index="1"/></BARS>')
put("store", "page-overlong-utf8",
    b'<html><form><input type="hidden" name="_token" value="' + overlong * 16 + b'"></form>' + surrogate + b'</html>')

def archive(entries):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, data in entries:
            z.writestr(name, data)
    return buffer.getvalue()

def rename(data, placeholder, raw):
    # zipfile writes names as text; the raw bytes replace a placeholder of the same length.
    assert len(placeholder) == len(raw)
    return data.replace(placeholder, raw)

put("archive", "overlong-utf8-name",
    rename(archive([("P.qnt/XXXX.qntb", "x"), ("P.qnt/QuinMeta.qntb", "<PIECE_DATA/>")]), b"XXXX", overlong))
put("archive", "surrogate-name", rename(archive([("P.qnt/YYY", "x")]), b"YYY", surrogate))
put("archive", "tilde-home-name", archive([("~/.config/autostart/x.desktop", "[Desktop Entry]\nExec=true\n")]))
put("archive", "tilde-first-name", archive([("~take.wav", "x"), ("Bookmarks/~", "x")]))
put("archive", "deep-name", archive([("a/" * 2000 + "x", "x")]))
PY

# Packages that hold a file where an installed piece keeps the user's bookmarks or
# documents (the installer refuses them; the archive reader unpacks them as they are).
/usr/bin/python3 "$here/../tools/make_hostile_packages.py" "$work/packages" "$work"
for name in file-bookmarks file-resources file-resources-user; do
    cp "$work/packages/$name.qnt" "$corpus/archive/$name"
done

# Pictures: tiny real ones, and the hostile headers.
python3 - "$corpus/picture" <<'PY'
import os, struct, sys, zlib
out = sys.argv[1]
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
def png(width, height, idat):
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", idat) + chunk(b"IEND", b""))
rows = b"".join(b"\x00" + bytes([255, 0, 0, 255, 0, 0, 255, 128]) for _ in range(2))
def put(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
put("png-2x2", png(2, 2, zlib.compress(rows)))
put("png-declares-100000x100000", png(100000, 100000, zlib.compress(rows)))
put("png-data-not-deflate", png(8, 8, b"junk data"))
put("gif-1x1", bytes([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0x80, 0, 0, 255, 255, 255, 0, 0, 0,
                      0x21, 0xf9, 4, 1, 0, 0, 0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b]))
put("gif-declares-65535x65535", bytes([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0, 0, 0,
                                        0x2c, 0, 0, 0, 0, 255, 255, 255, 255, 0, 2, 2, 0x44, 1, 0, 0x3b]))
PY
convert -size 8x8 xc:red -quality 50 "jpeg:$corpus/picture/jpeg-8x8"
convert -size 8x8 xc:blue -interlace JPEG -quality 50 "jpeg:$corpus/picture/jpeg-progressive-8x8"

# Audio: the first byte chooses the type (0 WAV, 1 AIFF, 2 FLAC, 3 Ogg), the second the
# stored-sample mode (0 to 3 for modes 1 to 4).
audio() { # NAME TYPE MODE FILE
    { printf "\\x$(printf %02x "$2")\\x$(printf %02x "$3")"; cat "$4"; } > "$corpus/audio/$1"
}
sox -n -r 8000 -c 1 -b 16 "$work/tone.wav" synth 0.02 sine 440
sox -n -r 8000 -c 2 -b 32 -e signed-integer "$work/tone32.wav" synth 0.02 sine 440
sox -n -r 8000 -c 1 -b 16 "$work/tone.aiff" synth 0.02 sine 440
sox -n -r 8000 -c 1 -b 16 "$work/tone.flac" synth 0.02 sine 440
sox -n -r 8000 -c 1 "$work/tone.ogg" synth 0.02 sine 440
audio wav-16 0 0 "$work/tone.wav"
audio aiff-16 1 0 "$work/tone.aiff"
audio flac-16 2 0 "$work/tone.flac"
audio ogg 3 0 "$work/tone.ogg"
for mode in 2 3 4; do
    "$encode" "$work/tone32.wav" "$work/stored$mode.wav" --mode "$mode" > /dev/null
    audio "wav-32-mode$mode" 0 $((mode - 1)) "$work/stored$mode.wav"
done
# Bookmark lists: a folder tree as BookmarkListFuzz reads it (flags, then entries of kind
# 0 file, 1 folder, 2 link, 3 pipe, with a one-byte name length and a two-byte content
# length); login files as LoginFuzz reads them (flags, the key setting, the file).
python3 - "$corpus" <<'PY'
import os, struct, sys
corpus = sys.argv[1]
def put(target, name, data):
    os.makedirs(os.path.join(corpus, target), exist_ok=True)
    with open(os.path.join(corpus, target, name), "wb") as f:
        f.write(data)
def b(text):
    return text if isinstance(text, bytes) else text.encode("utf-8")
def tree(flags, *entries):
    out = bytes([flags])
    for kind, name, content in entries:
        name, content = b(name), b(content)
        out += bytes([kind, len(name)]) + name + struct.pack("<H", len(content)) + content
    return out
FILE, FOLDER, LINK, PIPE = 0, 1, 2, 3
def bookmark(piece):
    return ('<BOOKMARK PIECE_NAME="' + piece + '" COMPOSER_NAME="A" IS_USER="1"><GLOBAL_STATE POSITION="10"/>'
            '<INSTRUMENTS_STATE/></BOOKMARK>')
marker = (FILE, "Contents/PkgInfo", "BNDL")
first = (FILE, "Bookmarks/A_B_C_first.qntb", bookmark("A_B_C"))
second = (FILE, "Bookmarks/A_B_D_second.qntb", bookmark("A_B_D"))

put("bookmarklist", "list", tree(0, marker, first, second))
put("bookmarklist", "into-existing-list", tree(1, (FILE, "Contents/PkgInfo", "OTHER"), first,
                                               (FILE, "Bookmarks/kept.qntb", bookmark("X_Y_Z"))))
put("bookmarklist", "no-marker-no-bookmarks", tree(0, (FOLDER, "Bookmarks", "")))
put("bookmarklist", "hostile-names", tree(0, marker,
    (FILE, b"Bookmarks/\xf0\x80\x81\x81.qntb", bookmark("A_B_C")),
    (FILE, b"Bookmarks/x\xed\xa0\x80.qntb", bookmark("A_B_C")),
    (FILE, b"Bookmarks/\xc0\xae\xc0\xae.qntb", bookmark("A_B_C")),
    (FILE, "Bookmarks/~.qntb", bookmark("A_B_C")),
    (FILE, "Bookmarks/~take.qntb", bookmark("A_B_C")),
    (FILE, "Bookmarks/..qntb", bookmark("A_B_C")),
    (FILE, "Bookmarks/.hidden.qntb", bookmark("A_B_C")),
    (FILE, "Bookmarks/back\\slash.qntb", bookmark("A_B_C")),
    (FILE, "Bookmarks/\x01control.qntb", bookmark("A_B_C")),
    (FILE, "Bookmarks/upper.QNTB", bookmark("A_B_C")),
    (FILE, "Bookmarks/" + "n" * 240 + ".qntb", bookmark("A_B_C")),
    (FILE, "Bookmarks/sub/inner.qntb", bookmark("A_B_C")),
    (FILE, "~/Bookmarks/home.qntb", bookmark("A_B_C"))))
put("bookmarklist", "not-bookmarks", tree(0, marker,
    (FILE, "Bookmarks/piece.qntb", "<PIECE_DATA><GLOBAL/></PIECE_DATA>"),
    (FILE, "Bookmarks/empty.qntb", ""),
    (FILE, "Bookmarks/entity.qntb", '<!DOCTYPE r [<!ENTITY a "X&a;">]><BOOKMARK PIECE_NAME="&a;"/>'),
    (FILE, b"Bookmarks/overlong-inside.qntb", b'<BOOKMARK PIECE_NAME="\xf0\x80\x81\x81" COMPOSER_NAME="A"/>')))
put("bookmarklist", "links-and-pipes", tree(0,
    (FOLDER, "Contents", ""), (LINK, "Contents/PkgInfo", "/etc/hostname"),
    (LINK, "Bookmarks/passwd.qntb", "/etc/passwd"),
    (LINK, "Bookmarks/dangling.qntb", "nowhere"),
    (LINK, "Bookmarks/up.qntb", "../../../../.."),
    (PIPE, "Bookmarks/pipe.qntb", ""),
    (FOLDER, "Bookmarks/folder.qntb", ""), first))
put("bookmarklist", "bookmarks-folder-is-link", tree(0,
    (FILE, "Other/A_B_C_first.qntb", bookmark("A_B_C")), (LINK, "Bookmarks", "Other"),
    (LINK, "Contents", "Other")))
put("bookmarklist", "marker-too-large-or-a-pipe", tree(0,
    (FILE, "Contents/PkgInfo", "B" * 1025), (PIPE, "Contents/other", ""), first))
put("bookmarklist", "marker-is-a-pipe", tree(1, (PIPE, "Contents/PkgInfo", ""), second))

put("login", "plain", b"\x04" + b"pw\r\nme@example.org")
put("login", "plain-utf8", b"\x04" + "päss\r\nmé@example.org".encode("utf-8"))
put("login", "plain-more-lines", b"\x04" + b"pw\r\nme\r\n@example.org\r\n")
put("login", "plain-lone-cr-lf", b"\x04" + b"p\"w\rx\ny\r\nme@example.org")
put("login", "plain-no-split", b"\x04" + b"me@example.org")
put("login", "plain-overlong", b"\x04" + b"p\xf0\x80\x81\x81ss\r\nme@example.org")
put("login", "plain-surrogate", b"\x04" + b"pw\r\nme\xed\xa0\x80@example.org")
put("login", "plain-zero", b"\x04" + b"pw\r\nme\x00@example.org")
def keyed(key, text=b"pw\r\nme@example.org"):
    return b"\x0c" + bytes([len(key)]) + key + text
put("login", "key-setting", keyed(b"another key"))
put("login", "key-over-72-bytes", keyed(b"k" * 80))
put("login", "key-entities", keyed(b"&amp;&#0;&#x41;&quot"))
put("login", "key-overlong", keyed(b"\xf0\x80\x81\x81"))
put("login", "enciphered-noise", b"\x00" + bytes(range(1, 29)))
put("login", "a-folder", b"\x01")
put("login", "a-pipe", b"\x02")
put("login", "missing", b"\x03")
PY

# Recordings for the stereo import: stop flags, a name (length first), the bytes.
recording() { # NAME FLAGS FILE_NAME FILE
    { printf "\\x$(printf %02x "$2")\\x$(printf %02x "${#3}")%s" "$3"; cat "$4"; } > "$corpus/stereoprobe/$1"
}
mkdir -p "$corpus/stereoprobe"
sox -n -r 8000 -c 2 -b 16 "$work/stereo.wav" synth 0.02 sine 440
sox -n -r 8000 -c 2 -b 16 "$work/stereo.aiff" synth 0.02 sine 440
sox -n -r 8000 -c 2 -b 16 "$work/stereo.flac" synth 0.02 sine 440
sox -n -r 8000 -c 2 "$work/stereo.ogg" synth 0.02 sine 440
head -c 100 "$work/stereo.wav" > "$work/cut.wav"
printf 'not audio\n' > "$work/notes.txt"
recording wav 0 take.wav "$work/stereo.wav"
recording aiff-as-aif 0 take.aif "$work/stereo.aiff"
recording flac-named-wav 0 take.wav "$work/stereo.flac"
recording ogg-no-extension 0 take "$work/stereo.ogg"
recording wav-upper-extension 0 Take.WAV "$work/stereo.wav"
recording wav-tilde-name 0 '~take.wav' "$work/stereo.wav"
recording wav-in-subfolder 0 'sub/take.qnt.wav' "$work/stereo.wav"
recording wav-only-extension 0 .wav "$work/stereo.wav"
recording cut-short 0 cut.wav "$work/cut.wav"
recording text 0 notes.txt "$work/notes.txt"
recording stopped-while-copying 1 take.flac "$work/stereo.flac"
recording stopped-after-the-copy 2 take.wav "$work/stereo.wav"
recording stopped-at-the-end 3 take.aiff "$work/stereo.aiff"

ls -l "$corpus"/*
