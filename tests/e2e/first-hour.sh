#!/usr/bin/env bash
# A musician's first hour with the demo piece, driven through the window system in one
# language: the loop typed into the bar fields (bars 9 to 12), the speed at 80 %, the strings
# muted by their section key, the stage and the mixer (showing only the piece's
# instruments), the brass soloed by its key there, a bookmark saved with Ctrl+N and its
# description typed into the drawer, everything changed, then the bookmark recalled: the
# fields, the speed and the mix come back (the strip names what is soloed and muted); and
# the key list opened with F1, the practice mix exported with Ctrl+E, the count-in (K), a
# spotlight (Shift+1) and the practice panel (Ctrl+P). Screenshots go to
# the artifact folder; the bookmark on disk, the exported mix and the player's log are
# checked.
#
#     first-hour.sh PATH/TO/Quintara PATH/TO/demo.qnt en|fr [ARTIFACT_FOLDER]
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# The player strip's fields, in the player window's coordinates (990 px wide): FROM's value
# and TO's value.
from_x=872; to_x=962; fields_y=43

type_bar() { # WID X BAR
    xdotool mousemove --window "$1" "$2" "$fields_y" click --repeat 2 --delay 120 1
    sleep 0.5
    xdotool type --delay 80 "$3"
    xdotool key Return
    sleep 0.5
}

scenario() {
    "$app" "--demo-piece=$demo" > "$work/player.log" 2>&1 &
    local pid=$!

    local player
    player=$(find_window "Main Controller" 20)
    [ -n "$player" ] || fail "the player window did not appear"
    local box
    box=$(find_window "Your file has been succesfully copied to your Library." 90)
    [ -n "$box" ] || box=$(find_window "Votre fichier a bien été copié dans votre bibliothèque." 5)
    [ -n "$box" ] || { cat "$work/player.log" >&2; fail "the demo piece was not installed"; }
    xdotool windowfocus --sync "$box" key Return
    sleep 1.5

    # The loop, typed: from bar 9 to bar 12.
    type_bar "$player" "$from_x" 9
    type_bar "$player" "$to_x" 12
    # 80 %: four steps of 5 down; the strings muted (Alt+5).
    xdotool windowfocus --sync "$player" key ctrl+minus ctrl+minus ctrl+minus ctrl+minus alt+5
    sleep 1
    shoot "$player" "$artifacts/first-hour-$lang-1-loop-speed-mix.png"

    # The stage, then the mixer (Tab cross-fades to it).
    xdotool windowfocus --sync "$player" key o
    local views=""
    for _ in $(seq 1 50); do
        views=$(xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r id; do
            if [ "$(window_size "$id")" = "1034x822" ]; then echo "$id"; fi; done | head -n 1 || true)
        [ -n "$views" ] && break
        sleep 0.2
    done
    [ -n "$views" ] || fail "the views window did not open"
    sleep 2.5
    shoot "$views" "$artifacts/first-hour-$lang-2-stage.png"
    xdotool windowfocus --sync "$views" key Tab
    sleep 1.5
    shoot "$views" "$artifacts/first-hour-$lang-3-mixer.png"
    # Only the piece's instruments: its switch in the mixer's header.
    xdotool mousemove --window "$views" 50 17 click 1
    sleep 1
    shoot "$views" "$artifacts/first-hour-$lang-3-mixer-piece-only.png"
    grep -q 'ONLY_PIECE_INSTRUMENTS value="1"' "$HOME/.config/Quintara/mixer.xml" || fail "the mixer's switch was not kept"
    # The section keys answer in the views window too: 3 solos the brass.
    xdotool windowfocus --sync "$views" key 3
    sleep 0.5
    shoot "$views" "$artifacts/first-hour-$lang-3-mixer-brass-soloed.png"
    xdotool windowfocus --sync "$player" key o
    sleep 1

    # A bookmark of all that.
    shortcut "$player" ctrl n
    local dialog
    dialog=$(find_window "New Bookmark" 10)
    [ -n "$dialog" ] || dialog=$(find_window "Nouveau signet" 5)
    [ -n "$dialog" ] || fail "Ctrl+N did not ask for a bookmark name"
    xdotool windowfocus --sync "$dialog" key Return
    sleep 1
    local saved
    saved=$(ls "$HOME"/Documents/Quintara/Library/*/*/*.qnt/Bookmarks/*_bookmark.qntb 2>/dev/null | head -n 1)
    [ -n "$saved" ] || fail "no bookmark was written"

    # Its description, typed after one click into the drawer's box: the letters are text,
    # not shortcuts (C would open the library, B the bookmarks).
    xdotool windowfocus --sync "$player" key d
    sleep 2
    xdotool mousemove --window "$player" 800 250 click 1
    sleep 0.5
    xdotool type --delay 60 "calm cb"
    sleep 0.5
    [ -z "$(visible menu)" ] || fail "typing into the description opened a menu"
    shoot "$player" "$artifacts/first-hour-$lang-4-description.png"
    # A click on the player's background takes the keyboard from the box.
    xdotool mousemove --window "$player" 200 120 click 1
    sleep 0.5
    xdotool windowfocus --sync "$player" key d
    sleep 1.5
    cp "$saved" "$work/bookmark.qntb"
    cp "$(dirname "$(dirname "$saved")")/QuinMeta.qntb" "$work/metadata.qntb"

    # Everything changed: the speed back, no solo, no mute, the loop off.
    xdotool windowfocus --sync "$player" key ctrl+equal ctrl+equal ctrl+equal ctrl+equal 0 alt+0 l
    sleep 1
    shoot "$player" "$artifacts/first-hour-$lang-5-changed.png"

    # The bookmark again, from the bookmark menu (B): the loop, the speed and the mix.
    xdotool windowfocus --sync "$player" key b
    sleep 1
    shoot root "$artifacts/first-hour-$lang-bookmark-menu.png"
    click_in_menu 1 60 43    # the piece's bookmark, under the heading
    menus_closed 5 "choosing the bookmark"
    sleep 1.5
    shoot "$player" "$artifacts/first-hour-$lang-6-recalled.png"

    # Every key, listed in the interface's language: F1 opens the list, Escape closes it.
    xdotool windowfocus --sync "$player" key F1
    local keys
    keys=$(find_window "Keys" 10)
    [ -n "$keys" ] || fail "F1 did not open the key list"
    sleep 0.5
    shoot "$keys" "$artifacts/first-hour-$lang-7-keys.png"
    xdotool windowfocus --sync "$keys" key Escape
    sleep 0.5
    [ -z "$(visible Keys)" ] || fail "Escape did not close the key list"

    # The practice mix of all that: Ctrl+E, a path typed into the chooser, Return. One
    # pass of the loop at 80 %, with the brass soloed and the strings muted.
    shortcut "$player" ctrl e
    local chooser
    chooser=$(find_window "Export the practice mix" 10)
    [ -n "$chooser" ] || chooser=$(find_window "Exporter le mix de travail" 5)
    [ -n "$chooser" ] || fail "Ctrl+E did not open the export chooser"
    sleep 0.5
    shoot "$chooser" "$artifacts/first-hour-$lang-8-export-chooser.png"
    xdotool windowfocus --sync "$chooser"
    xdotool mousemove --window "$chooser" 300 437 click 1
    sleep 0.3
    xdotool key ctrl+a type "$work/practice.flac"
    # The first Return takes the typed path (the chooser moves to its folder), the second
    # the file.
    xdotool key Return
    sleep 0.5
    xdotool key Return
    for _ in $(seq 1 150); do [ -f "$work/practice.flac" ] && break; sleep 0.2; done
    [ -f "$work/practice.flac" ] || { cat "$work/player.log" >&2; fail "the practice mix was not written"; }
    [ -z "$(visible "Practice Mix Export")" ] || fail "the export's window stayed open"

    # The practice tools. K switches the count-in on, and playing starts with its clicks:
    # the strip counts them ("Count-in 1 / 4", the loop's first bar at 80 % lasting about
    # 2.5 s). Shift with the woodwinds' key spotlights them (the strip names it), and Ctrl+P
    # opens the practice panel; Escape closes it.
    xdotool windowfocus --sync "$player" key k
    sleep 0.5
    xdotool windowfocus --sync "$player" key space
    sleep 0.7
    shoot "$player" "$artifacts/first-hour-$lang-9-count-in.png"
    xdotool windowfocus --sync "$player" key space
    sleep 0.5
    xdotool windowfocus --sync "$player" key shift+1
    sleep 0.5
    shoot "$player" "$artifacts/first-hour-$lang-10-spotlight.png"
    shortcut "$player" ctrl p
    local panel
    panel=$(find_window "Practice tools" 10)
    [ -n "$panel" ] || panel=$(find_window "Outils de travail" 5)
    [ -n "$panel" ] || fail "Ctrl+P did not open the practice panel"
    sleep 0.5
    shoot "$panel" "$artifacts/first-hour-$lang-11-practice-panel.png"
    # Escape as a keyboard types it, once the panel is shown and has the focus.
    for _ in $(seq 1 25); do [ -n "$(visible "$(xdotool getwindowname "$panel")")" ] && break; sleep 0.2; done
    xdotool windowfocus --sync "$panel"
    xdotool key Escape
    for _ in $(seq 1 25); do
        [ -z "$(visible "Practice tools")$(visible "Outils de travail")" ] && break
        sleep 0.2
    done
    [ -z "$(visible "Practice tools")$(visible "Outils de travail")" ] || fail "Escape did not close the practice panel"
    cp "$HOME/.config/Quintara/practice.xml" "$work/practice.xml" || fail "the count-in's switch was not kept"

    quit_with_alt_f4 "$player" "$pid"
}

if [ "${1:-}" = "--scenario" ]; then
    scenario
    exit 0
fi

demo=$(readlink -f "$2")
[ -f "$demo" ] || fail "no demo package at $2"
lang=$3
case "$lang" in
    en) language=0 ;;
    fr) language=1 ;;
    *) fail "the language is en or fr, not $lang" ;;
esac
isolated_session "$1" "${4:-}"
export demo lang
mkdir -p "$HOME/.config/Quintara"
echo "<SETTINGS><LANGUAGE value=\"$language\"/></SETTINGS>" > "$HOME/.config/Quintara/settings.xml"
# The store's welcome window was seen (the store has its own test).
echo '<DATAS><TUTORIAL_LEVEL value="1"/></DATAS>' > "$HOME/.config/Quintara/appDatas.xml"

# A device that plays at its own pace, into a file nobody reads.
cat > "$HOME/.asoundrc" <<ASOUND
pcm.!default {
    type file
    slave.pcm "null"
    file "|sh -c 'while [ \$(dd bs=35280 count=1 iflag=fullblock status=none | wc -c) -gt 0 ]; do sleep 0.1; done'"
    format "wav"
}
ASOUND

run_scenario_in_xvfb 1280x900x24 "$0"

# The bookmark keeps the loop over bars 9 to 12, the speed and the mix.
/usr/bin/python3 - "$work/bookmark.qntb" "$work/metadata.qntb" "$work/practice.flac" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
bars = {int(c.get("index")): int(c.get("sample")) for c in ET.parse(sys.argv[2]).getroot().find("BARS")}
state = root.find("GLOBAL_STATE")
if state is None:
    sys.exit("FAIL: the bookmark has no GLOBAL_STATE")
if state.get("SPEED") != "-20":
    sys.exit(f"FAIL: the bookmark keeps the speed {state.get('SPEED')!r}, not -20")
if state.get("RANGE_ENABLED") != "1":
    sys.exit("FAIL: the loop typed into the fields is not on in the bookmark")
if state.get("BOOKMARK_DESCRIPTION") != "calm cb":
    sys.exit(f"FAIL: the description typed is {state.get('BOOKMARK_DESCRIPTION')!r}, not 'calm cb'")
lower, upper = float(state.get("POSITION_MIN")), float(state.get("POSITION_MAX"))
if not 0.0 < lower < upper < 1.0:
    sys.exit(f"FAIL: the loop {lower}..{upper} is not inside the piece")
# Both bounds are proportions of the same length: bars 9 to 12 run from the start of bar 9
# to the start of bar 13.
if abs(lower / upper - bars[9] / bars[13]) > 1e-3:
    sys.exit(f"FAIL: the loop {lower}..{upper} is not bars 9 to 12 ({bars[9]}..{bars[13]} samples)")
# The mix: the brass soloed (by its key, pressed in the views window), the strings muted,
# the woodwinds neither.
mix = root.find("INSTRUMENTS_STATE")
def switch(section, name):
    node = mix.find(section) if mix is not None else None
    return None if node is None else node.get(name)
wanted = {("SECTION_BRASSES", "solo"): "1", ("SECTION_STRINGS", "mute"): "1",
          ("SECTION_WOODWINDS", "solo"): "0", ("SECTION_WOODWINDS", "mute"): "0"}
for (section, name), value in wanted.items():
    if switch(section, name) != value:
        sys.exit(f"FAIL: the bookmark keeps {section} {name}={switch(section, name)!r}, not {value}")
print(f"bookmark: loop {lower:.5f}..{upper:.5f} (bars 9 to 12), speed {state.get('SPEED')}, brass soloed, strings muted")

# The practice mix exported from that state: one pass of bars 9 to 12 at 80 %, so 1.25
# times as long, at the piece's rate, and not silent.
import subprocess
mix = sys.argv[3]
frames = int(subprocess.check_output(["soxi", "-s", mix]).decode())
rate = int(subprocess.check_output(["soxi", "-r", mix]).decode())
# The pass is as long as the range at 80 %, and the engine's delay before the range's first
# sample comes out: play's fade and the stretcher's delay, whatever the soloed brass plays
# at the start of bar 9.
expected = 1.25 * (bars[13] - bars[9])
if not expected - 2 <= frames <= expected + 0.3 * rate:
    sys.exit(f"FAIL: the practice mix has {frames} frames, not 1.25 x bars 9 to 12 ({expected:.0f}) and a lead under 0.3 s")
peak = float(subprocess.run(["sox", mix, "-n", "stat"], capture_output=True, text=True).stderr.split("Maximum amplitude:")[1].split()[0])
if peak < 0.01:
    sys.exit(f"FAIL: the practice mix is silent (peak {peak})")
print(f"practice mix: {frames} frames at {rate} Hz (1.25 x bars 9 to 12 = {expected:.0f}, and a lead of {(frames - expected) / rate * 1000:.0f} ms), peak {peak:.3f}")
PY
grep -q 'COUNT_IN="1"' "$work/practice.xml" || fail "K did not keep the count-in on in practice.xml: $(cat "$work/practice.xml")"
echo "first hour ($lang): loop typed, speed, mix and views, a bookmark saved and recalled, the practice tools"
