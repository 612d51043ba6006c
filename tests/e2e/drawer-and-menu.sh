#!/usr/bin/env bash
# The information drawer and the application menu as a user meets them: D slides the
# drawer open under the player and the window grows to the drawer's height plus 148; the
# strip at the drawer's bottom drags it taller; a document's right-button menu; a right click on the window opens the
# application menu, whose "About Quintara" shows the 500 x 300 About window; its cross
# hides it. Screenshots go to the artifact folder.
#
#     drawer-and-menu.sh PATH/TO/Quintara [ARTIFACT_FOLDER]
set -euo pipefail
source "$(dirname "$0")/lib.sh"

height_of() { local size; size=$(window_size "$1"); echo "${size#*x}"; }

scenario() {
    "$app" > "$work/player.log" 2>&1 &
    local pid=$!
    local player
    player=$(find_window "Main Controller" 20)
    [ -n "$player" ] || fail "the player window did not appear"
    sleep 1

    # Open the user's piece from the library menu.
    xdotool windowfocus --sync "$player" key c
    sleep 1
    click_in_menu 1 40 12    # User Library
    sleep 0.7
    click_in_menu 2 40 44    # Me
    sleep 0.7
    click_in_menu 3 40 12    # Take
    menus_closed 5 "choosing Take"
    sleep 1.5

    # JUCE takes the first click after a menu to end it: one click on the face first.
    xdotool mousemove --window "$player" 300 28 click 1
    sleep 0.5
    xdotool windowfocus --sync "$player" key d
    sleep 1
    local open_height
    open_height=$(height_of "$player")
    [ "$open_height" = "348" ] || fail "with the drawer open the window is $open_height high, not 200 + 148"
    shoot "$player" "$artifacts/drawer-open.png"

    # The user's PDF in the documents column: its right-button menu offers all three.
    xdotool mousemove --window "$player" 380 227 click 3
    sleep 1
    [ "$(xdotool search --onlyvisible --name '^menu$' 2>/dev/null | wc -l)" -ge 1 ] || fail "no menu on the document"
    shoot root "$artifacts/document-menu.png"
    xdotool key Escape
    sleep 0.5
    xdotool mousemove --window "$player" 300 28 click 1
    sleep 0.5

    # The application menu on a right click on the window's face; About is its third row.
    xdotool mousemove --window "$player" 300 28 click 3
    sleep 1
    shoot root "$artifacts/application-menu.png"
    click_in_menu 1 40 44
    local about
    about=$(find_window "About Quintara" 10)
    [ -n "$about" ] || fail "About Quintara did not open"
    sleep 0.5
    local geometry
    geometry=$(window_size "$about")
    [ "$geometry" = "500x300" ] || fail "the About window is $geometry, not 500x300"
    shoot "$about" "$artifacts/about.png"
    xdotool mousemove --window "$about" 12 12 click 1
    sleep 0.7
    [ -z "$(visible 'About Quintara')" ] || fail "the cross did not hide the About window"

    # The strip at the drawer's bottom (window y 147 + 200 - 5) dragged 100 pixels down.
    xdotool mousemove --window "$player" 400 342
    sleep 0.3
    xdotool mousedown 1
    for y in 352 372 392 412 432 442; do
        sleep 0.1
        xdotool mousemove --window "$player" 400 $y
    done
    sleep 0.2
    xdotool mouseup 1
    sleep 0.7
    local dragged_height
    dragged_height=$(height_of "$player")
    [ "$dragged_height" -ge 440 ] && [ "$dragged_height" -le 456 ] \
        || { cat "$work/player.log" >&2; fail "after dragging the strip 100 pixels the window is $dragged_height high, not about 448"; }
    shoot "$player" "$artifacts/drawer-dragged.png"

    # D again closes the drawer and the window is back to its height.
    xdotool windowfocus --sync "$player" key d
    sleep 1
    [ "$(height_of "$player")" = "150" ] || fail "with the drawer closed the window is $(height_of "$player") high"

    quit_with_alt_f4 "$player" "$pid"
    echo "drawer: 348 open, $dragged_height after the drag, 150 closed; About 500x300"
}

if [ "${1:-}" = "--scenario" ]; then
    scenario
    exit 0
fi

isolated_session "$@"
english_silent_home
# Not a first start: the welcome window has been seen.
echo '<DATAS><TUTORIAL_LEVEL value="1"/></DATAS>' > "$HOME/.config/Quintara/appDatas.xml"
piece="$HOME/Documents/Quintara/Library/UserLib/Me/Take.qnt"
mkdir -p "$piece/Audio Files"
/usr/bin/python3 - "$piece/Audio Files/audio.wav" <<'PY'
import struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(struct.pack("<hh", 1000, 1000) * 44100)
PY
mkdir -p "$piece/Resources/User"
printf '%%PDF-1.4\n' > "$piece/Resources/User/Lesson notes.pdf"

run_scenario_in_xvfb 1280x800x24 "$0"
