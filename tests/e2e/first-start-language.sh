#!/usr/bin/env bash
# First start in an isolated HOME without settings: the language chooser appears; a
# second launch meanwhile is acknowledged at once and its package reaches the player once
# it has started; choosing "Français" stores LANGUAGE "1" and the player window shows
# French captions in the same run; the next start shows no chooser.
#
#     first-start-language.sh PATH/TO/Quintara [ARTIFACT_FOLDER]
set -euo pipefail

source "$(dirname "$0")/lib.sh"

scenario() {
    # First start: the chooser, then French.
    "$app" > "$work/first.log" 2>&1 &
    local pid=$!
    local chooser
    chooser=$(find_window "Welcome To Quintara" 20)
    [ -n "$chooser" ] || fail "the language chooser did not appear"
    sleep 1
    shoot "$chooser" "$artifacts/language-chooser.png"
    [ -s "$HOME/.config/Quintara/settings.xml" ] && fail "settings were written before the user chose"

    # A launch while the chooser waits is acknowledged at once and exits; its package
    # arrives once the player has started.
    timeout 20 "$app" "$work/While Choosing.qnt" > "$work/during-chooser.log" 2>&1 \
        || fail "a second launch during the chooser failed: $(cat "$work/during-chooser.log")"

    # The combo box, its "Français" item, then OK (window coordinates of the alert's layout).
    xdotool mousemove --window "$chooser" 175 118 click 1
    sleep 0.7
    xdotool mousemove --window "$chooser" 90 162 click 1
    sleep 0.5
    shoot "$chooser" "$artifacts/language-chooser-french.png"
    xdotool mousemove --window "$chooser" 118 170 click 1

    local player
    player=$(find_window "Main Controller" 20)
    [ -n "$player" ] || fail "the player window did not appear after the chooser"
    sleep 1.5
    shoot "$player" "$artifacts/player-window-french.png"
    grep -q '<LANGUAGE value="1"/>' "$HOME/.config/Quintara/settings.xml" || fail "LANGUAGE 1 was not stored"
    for _ in $(seq 1 25); do
        grep -q "While Choosing.qnt" "$work/first.log" && break
        sleep 0.2
    done
    grep -q "installing package.*While Choosing.qnt" "$work/first.log" || fail "the package sent during the chooser was lost"
    kill "$pid"
    wait "$pid" 2>/dev/null || true

    # Next start: straight to the player.
    "$app" > "$work/second.log" 2>&1 &
    pid=$!
    player=$(find_window "Main Controller" 20)
    [ -n "$player" ] || fail "the player window did not appear on the next start"
    [ -z "$(xdotool search --name '^Welcome To Quintara$' 2>/dev/null || true)" ] || fail "the chooser came back"

    # The preferences button opens the Preferences dialog, in French captions; cancelling
    # it changes nothing.
    sleep 1
    xdotool mousemove --window "$player" 9 11 click 1
    local preferences
    preferences=$(find_window "Preferences" 10)
    [ -n "$preferences" ] || fail "the Preferences dialog did not open"
    sleep 0.5
    shoot "$preferences" "$artifacts/preferences.png"
    xdotool windowfocus --sync "$preferences" 2>/dev/null || true
    xdotool key Escape
    sleep 0.5
    grep -q '<LANGUAGE value="1"/>' "$HOME/.config/Quintara/settings.xml" || fail "cancelling Preferences changed the language"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

if [ "${1:-}" = "--scenario" ]; then
    scenario
    exit 0
fi

isolated_session "$@"
# No sound card is needed here: the default device discards what it gets.
printf 'pcm.!default { type null }\n' > "$HOME/.asoundrc"

xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --scenario

# The captions themselves are in the screenshots saved in the artifact folder.
echo "first start: chooser shown, French stored, no chooser on the next start"
