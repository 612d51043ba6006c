#!/usr/bin/env bash
# Launches the built player as a user would, in an isolated HOME under Xvfb, and checks:
# the window appears at 990 x 150 and is not blank; a second launch with a package path
# reaches the first instance and opens no second window; Alt+F4 ends the process
# cleanly; and what the application played went through a real ALSA device with two
# channels and was silence.
#
#     app-end-to-end.sh PATH/TO/Quintara [ARTIFACT_FOLDER]
set -euo pipefail
source "$(dirname "$0")/lib.sh"

if [ "${1:-}" = "--scenario" ]; then
    # Runs inside Xvfb; app, artifacts, work and capture come from the environment.
    scenario_mode=1
else
    scenario_mode=0
fi

scenario() {
    "$app" > "$work/first.log" 2>&1 &
    local pid=$!

    local wid
    wid=$(find_window "Main Controller" 20)
    [ -n "$wid" ] || fail "the player window did not appear"
    sleep 1.5

    local geometry
    geometry=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
    [ "$geometry" = "990x150" ] || fail "window geometry is $geometry, expected 990x150"

    shoot "$wid" "$artifacts/player-window.png"
    local colours
    colours=$(convert "$artifacts/player-window.png" -format '%k' info:)
    [ "$colours" -gt 20 ] || fail "the screenshot is blank ($colours colours)"

    # A second launch hands its package over and exits at once.
    local started=$SECONDS
    timeout 10 "$app" "$work/Some Piece.qnt" > "$work/second.log" 2>&1 || fail "the second launch failed"
    [ $((SECONDS - started)) -le 5 ] || fail "the second launch took too long"
    for _ in $(seq 1 25); do
        grep -q "Some Piece.qnt" "$work/first.log" && break
        sleep 0.2
    done
    grep -q "installing package.*$work/Some Piece.qnt" "$work/first.log" || fail "the first instance did not receive the package"
    local windows
    windows=$(xdotool search --name '^Main Controller$' | wc -l)
    [ "$windows" -eq 1 ] || fail "$windows player windows are open"

    # "Some Piece.qnt" does not exist: the installer says the package seems corrupted, in
    # a box that the Return key closes.
    local box
    box=$(find_window "Your qnt file seems corrupted." 10)
    [ -n "$box" ] || fail "the installer's message did not appear"
    shoot "$box" "$artifacts/install-failed.png"
    xdotool windowfocus --sync "$box" key Return
    for _ in $(seq 1 25); do
        [ -z "$(xdotool search --name '^Your qnt file seems corrupted.$' 2>/dev/null)" ] && break
        sleep 0.2
    done
    [ -z "$(xdotool search --name '^Your qnt file seems corrupted.$' 2>/dev/null)" ] || fail "Return did not close the message"

    sleep 1
    xdotool windowfocus --sync "$wid" || echo "could not focus the window" >&2
    xdotool key alt+F4
    local status=0
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        cat "$work/first.log" >&2
        fail "Alt+F4 did not end the application"
    fi
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "the application exited with status $status"
}

if [ "$scenario_mode" = 1 ]; then
    scenario
    exit 0
fi

isolated_session "$@"

# The language is already chosen: this test is about the window, not the first start.
mkdir -p "$HOME/.config/Quintara"
echo '<SETTINGS><LANGUAGE value="0"/></SETTINGS>' > "$HOME/.config/Quintara/settings.xml"

# The default ALSA device writes what it receives, as a WAV stream, into a pipe that is
# read at about real-time speed, so the device keeps its normal pace.
capture="$work/capture.wav"
cat > "$HOME/.asoundrc" <<ASOUND
pcm.!default {
    type file
    slave.pcm "null"
    file "|sh -c 'while [ \$(dd bs=17640 count=1 iflag=fullblock status=none | tee -a $capture | wc -c) -gt 0 ]; do sleep 0.1; done'"
    format "wav"
}
ASOUND


export capture
xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --scenario

# What the device received: a WAV stream with two channels, all silence.
sleep 0.5
[ -s "$capture" ] || fail "nothing reached the audio device"
channels=$(od -An -tu2 -j22 -N2 "$capture" | tr -d ' ')
[ "$channels" = "2" ] || fail "the device was opened with $channels channels"
bytes=$(stat -c %s "$capture")
[ "$bytes" -gt 44100 ] || fail "only $bytes bytes reached the device"
nonzero=$(tail -c +45 "$capture" | tr -d '\000' | wc -c)
[ "$nonzero" -eq 0 ] || fail "the device received $nonzero non-zero bytes instead of silence"

echo "end-to-end: window 990x150, second launch handed over, clean exit, $bytes bytes of 2-channel silence"
