#!/usr/bin/env bash
# A new user's first minutes, driven through the window system: a fresh home, the player
# started as the run script starts it (with the demo package), the language chooser
# answered, the demo installed and opened. Space plays it and the audio device hears the
# orchestra; Alt+5 mutes the strings and the level falls; the library menu (key C) opens
# another piece; Ctrl+N saves a bookmark of it on disk. Screenshots of the bar and both
# menus go to the artifact folder.
#
#     user-journey.sh PATH/TO/Quintara PATH/TO/demo.qnt [ARTIFACT_FOLDER]
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# Bytes the device has received so far: the capture is written at the device's pace.
mark() { stat -c %s "$capture"; }

scenario() {
    "$app" "--demo-piece=$demo" > "$work/player.log" 2>&1 &
    local pid=$!

    # A fresh home: the language chooser first (English is chosen already).
    local chooser
    chooser=$(find_window "Welcome To Quintara" 20)
    [ -n "$chooser" ] || fail "the language chooser did not appear"
    sleep 1
    xdotool mousemove --window "$chooser" 118 170 click 1

    local player
    player=$(find_window "Main Controller" 20)
    [ -n "$player" ] || fail "the player window did not appear"

    local box
    box=$(find_window "Your file has been succesfully copied to your Library." 90)
    [ -n "$box" ] || { cat "$work/player.log" >&2; fail "the demo piece was not installed"; }
    xdotool windowfocus --sync "$box" key Return
    sleep 1.5
    grep -q "installed Bourgeois / " "$work/player.log" || fail "the log does not name the demo piece"
    shoot "$player" "$artifacts/journey-bar-demo-open.png"

    # Play: the demo's opening bars, strings alone, sound. Alt+5 (the strings' section key)
    # mutes them and the device hears almost nothing; Alt+5 again brings them back.
    xdotool windowfocus --sync "$player" key space
    sleep 1.5
    local a b c d e f
    a=$(mark); sleep 2; b=$(mark)
    xdotool windowfocus --sync "$player" key alt+5
    sleep 0.6
    c=$(mark); sleep 1.2; d=$(mark)
    xdotool windowfocus --sync "$player" key alt+5
    sleep 0.6
    e=$(mark); sleep 1.2; f=$(mark)
    xdotool windowfocus --sync "$player" key space
    echo "$a $b $c $d $e $f" > "$work/marks"

    # Another piece appears in the user library; the library menu finds it: C opens the
    # menu, then the keyboard walks to User Library > Me > Other take.
    mkdir -p "$HOME/Documents/Quintara/Library/UserLib/Me/Other take.qnt/Audio Files"
    cp "$work/other.wav" "$HOME/Documents/Quintara/Library/UserLib/Me/Other take.qnt/Audio Files/audio.wav"
    # Rows are 24 pixels high and separators 8.
    xdotool windowfocus --sync "$player" key c
    sleep 1
    click_in_menu 1 40 12    # User Library
    sleep 0.7
    click_in_menu 2 40 44    # Me (below the import item and a separator)
    sleep 0.7
    shoot root "$artifacts/journey-library-menu.png"
    click_in_menu 3 40 12    # Other take
    # Now and then (about one run in four of the whole suite on an idle machine, one in
    # twenty-five alone) the player does not take this click: the three menus stay open,
    # its message loop is idle, JUCE's modal stack holds only the menus, and a second
    # click is taken. Until that lost click is found, it is said and clicked once more,
    # so that the rest of the journey is still checked.
    local open=1
    for _ in $(seq 1 15); do
        [ -z "$(visible menu)" ] && { open=0; break; }
        sleep 0.2
    done
    if [ "$open" -eq 1 ]; then
        echo "WARNING: the first click on Other take was not taken; clicking once more" >&2
        xdotool click 1
    fi
    menus_closed 5 "choosing Other take"
    sleep 1.5
    shoot "$player" "$artifacts/journey-bar-other-open.png"

    # Ctrl+N: the naming dialog, answered with Return, writes the bookmark into that piece.
    shortcut "$player" ctrl n
    local dialog
    dialog=$(find_window "New Bookmark" 10)
    [ -n "$dialog" ] || fail "Ctrl+N did not ask for a bookmark name"
    xdotool windowfocus --sync "$dialog" key Return
    sleep 1
    ls "$HOME/Documents/Quintara/Library/UserLib/Me/Other take.qnt/Bookmarks/"*_bookmark.qntb > /dev/null 2>&1 \
        || fail "no bookmark was written into the piece the library menu opened"

    # The bookmark menu (key B) lists it.
    xdotool windowfocus --sync "$player" key b
    sleep 1
    shoot root "$artifacts/journey-bookmark-menu.png"
    xdotool key Escape
    sleep 0.5

    quit_with_alt_f4 "$player" "$pid"
}

if [ "${1:-}" = "--scenario" ]; then
    scenario
    exit 0
fi

demo=$(readlink -f "$2")
[ -f "$demo" ] || fail "no demo package at $2"
isolated_session "$1" "${3:-}"
export demo

# A short recording of the user's own: one second of a quiet tone.
/usr/bin/python3 - "$work/other.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<hh", v, v) for v in
                           (int(3000 * math.sin(2 * math.pi * 440 * i / 44100)) for i in range(44100))))
PY

# The capture is read 0.1 s of two 32-bit channels at a time, every tenth of a second: about
# the device's own pace.
capture="$work/capture.wav"
cat > "$HOME/.asoundrc" <<ASOUND
pcm.!default {
    type file
    slave.pcm "null"
    file "|sh -c 'while [ \$(dd bs=35280 count=1 iflag=fullblock status=none | tee -a $capture | wc -c) -gt 0 ]; do sleep 0.1; done'"
    format "wav"
}
ASOUND
export capture

run_scenario_in_xvfb 1280x800x24 "$0"

# What the device heard: the opening bars, muted, and unmuted.
/usr/bin/python3 - "$capture" $(cat "$work/marks") <<'PY'
import math, struct, sys
import numpy as np
path, a, b, c, d, e, f = sys.argv[1], *map(int, sys.argv[2:])
data = open(path, "rb").read()
# The stream's header: the sample format the device was opened with.
tag, channels, rate = struct.unpack_from("<HHI", data, 20)
bits = struct.unpack_from("<H", data, 34)[0]
header = 44
frame = channels * bits // 8
kinds = {(1, 16): ("<i2", 32768.0), (1, 32): ("<i4", 2.0 ** 31), (3, 32): ("<f4", 1.0)}
if (tag, bits) not in kinds:
    sys.exit(f"FAIL: unexpected capture format {tag}/{bits} bits")
dtype, scale = kinds[(tag, bits)]
print(f"capture: {channels} channels, {rate} Hz, {bits}-bit {'float' if tag == 3 else 'integer'}")
def rms(start, end):
    start = max(start, header); start -= (start - header) % frame; end -= (end - header) % frame
    samples = np.frombuffer(data[start:end], dtype=dtype).astype(np.float64) / scale
    return math.sqrt(float(np.mean(samples ** 2))) if samples.size else 0.0
playing, muted, back = rms(a, b), rms(c, d), rms(e, f)
db = lambda x: 20 * math.log10(max(x, 1e-9))
print(f"capture: playing {db(playing):.1f} dBFS, strings muted {db(muted):.1f} dBFS, unmuted again {db(back):.1f} dBFS")
if playing < 10 ** (-40 / 20):
    sys.exit("FAIL: the demo piece did not reach the audio device")
if muted > playing * 10 ** (-20 / 20):
    sys.exit("FAIL: muting the strings did not silence the opening bars")
if back < playing * 10 ** (-10 / 20):
    sys.exit("FAIL: the strings did not come back: playback stopped")
PY
echo "user journey: demo installed and heard, strings muted, another piece opened from the library menu, bookmark saved"
