#!/usr/bin/env bash
# Opens the Eroica Scherzo (19 real stems) in the player under Xvfb, takes screenshots of
# the position bar's waveform overview with the full mix and with the strings muted, shows
# the views window with O, plays, and takes screenshots of the stage and, after Tab, of the
# mixer. Checks that
# the window is 1034 x 822 and that both views are drawn (many colours, not the same
# picture). The piece is built once into CACHE_FOLDER with the shared fixture tool; without
# that tool the test is skipped (exit 77).
#
#     eroica-views.sh PATH/TO/Quintara CACHE_FOLDER [ARTIFACT_FOLDER]
set -euo pipefail
source "$(dirname "$0")/lib.sh"

if [ "${1:-}" = "--scenario" ]; then
    "$app" "$piece" > "$work/first.log" 2>&1 &
    pid=$!
    wid=$(find_window "Main Controller" 20)
    [ -n "$wid" ] || fail "the player window did not appear"
    box=$(find_window "Your file has been succesfully copied to your Library." 120)
    [ -n "$box" ] || { cat "$work/first.log" >&2; fail "the piece was not installed"; }
    xdotool windowfocus --sync "$box" key Return
    sleep 1

    # The position bar's waveform overview, made in the background: the whole mix, then
    # with the strings muted (Alt+5), which takes them out of the outline at once.
    bar="970x20+15+50" # the position bar in the player window
    previous=""
    for _ in $(seq 1 30); do
        sleep 1
        shoot "$wid" "$artifacts/eroica-strip-full.png"
        convert "$artifacts/eroica-strip-full.png" -crop "$bar" +repage "$work/bar-full.png"
        now=$(md5sum < "$work/bar-full.png")
        [ "$now" = "$previous" ] && break # drawn whole: it no longer changes
        previous=$now
    done
    xdotool windowfocus --sync "$wid" key alt+5
    sleep 1
    shoot "$wid" "$artifacts/eroica-strip-strings-muted.png"
    convert "$artifacts/eroica-strip-strings-muted.png" -crop "$bar" +repage "$work/bar-muted.png"
    xdotool windowfocus --sync "$wid" key alt+5
    colours=$(convert "$work/bar-full.png" -format '%k' info:)
    [ "$colours" -gt 6 ] || fail "the position bar shows no overview ($colours colours)"
    changed=$(compare -metric AE "$work/bar-full.png" "$work/bar-muted.png" null: 2>&1 || true)
    [ "${changed%%.*}" -gt 300 ] || fail "muting the strings did not change the overview ($changed pixels differ)"

    xdotool windowfocus --sync "$wid" key o
    views=$(find_window "Constroller Windows Container" 10)
    [ -n "$views" ] || fail "O did not open the views window"
    geometry=$(window_size "$views")
    [ "$geometry" = "1034x822" ] || fail "the views window is $geometry, expected 1034x822"
    sleep 2 # the reveal
    xdotool windowfocus --sync "$views" key space
    sleep 3
    shoot root "$artifacts/eroica-stage.png"
    xdotool windowfocus --sync "$views" key Tab
    sleep 1.5
    shoot root "$artifacts/eroica-mixer.png"

    for shot in eroica-stage eroica-mixer; do
        colours=$(convert "$artifacts/$shot.png" -format '%k' info:)
        [ "$colours" -gt 200 ] || fail "$shot has $colours colours"
    done
    difference=$(compare -metric AE "$artifacts/eroica-stage.png" "$artifacts/eroica-mixer.png" null: 2>&1 || true)
    [ "${difference%%.*}" -gt 100000 ] || fail "the stage and the mixer look the same ($difference pixels differ)"

    quit_with_alt_f4 "$wid" "$pid"
    echo "screenshots in $artifacts"
    exit 0
fi

eroica_piece "$2"
export piece

isolated_session "$1" "${3:-}"
english_silent_home
run_scenario_in_xvfb 1280x1024x24 "$0"
