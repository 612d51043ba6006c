# Shared by the end-to-end scripts: sourced, not run.

# Inside a display, the failure also names the windows on screen: what stood in the way.
fail() {
    echo "FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ]; then
        local id
        for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
            echo "  shown: \"$(xdotool getwindowname "$id" 2>/dev/null)\" $(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Position|Geometry/ {printf "%s ", $2}')" >&2
        done
    fi
    exit 1
}

# Prints the id of the first window named exactly NAME, waiting up to SECONDS; empty when
# none appeared.
find_window() { # NAME SECONDS
    local wid=""
    for _ in $(seq 1 $(($2 * 5))); do
        wid=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1 || true)
        [ -n "$wid" ] && break
        sleep 0.2
    done
    echo "$wid"
}

# Prints the id of a shown window named exactly NAME, or nothing.
visible() { # NAME
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true
}

# Types MODIFIER+KEY into window WID as a hand types a shortcut that opens a window: the
# modifier is held a moment after the key. xdotool's own chord lets go of the modifier
# 12 ms after the key, while the new window is still being mapped; JUCE then and now keeps
# the modifier down for good (the new window's first Escape or Return arrives as
# Ctrl+Escape, Ctrl+Return and is not taken).
shortcut() { # WID MODIFIER KEY
    xdotool windowfocus --sync "$1" keydown "$2" key "$3" sleep 0.2 keyup "$2"
}

shoot() { # WID FILE
    # A screenshot of one window. XGetImage refuses a window that reaches past the screen's
    # edge ("Resource temporarily unavailable"): then the screen is taken, cut to the
    # window's place.
    # import now and then never returns on a window that a modal loop has just shown: each
    # try has a deadline, and a picture that cannot be taken is said, not waited for (the
    # scenario's own checks decide).
    timeout 10 import -window "$1" "$2" 2>/dev/null && return 0
    local geometry
    geometry=$(timeout 10 xwininfo -id "$1" 2>&1 | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {if (x < 0) {w += x; x = 0} if (y < 0) {h += y; y = 0} printf "%dx%d+%d+%d", w, h, x, y}' || true)
    if [ "$geometry" = "0x0+0+0" ]; then
        echo "no screenshot of the window $1, which is gone: $2 is missing" >&2
        return 0
    fi
    echo "the window $1 ($geometry) cannot be read by itself: taken from the screen" >&2
    timeout 10 import -window root -crop "$geometry" "$2" && return 0
    echo "no screenshot of the window $1: $2 is missing" >&2
}

# Prints the size of window WID as WIDTHxHEIGHT.
window_size() { # WID
    xdotool getwindowgeometry "$1" | awk '/Geometry/ {print $2}'
}

e2e_lib=$(readlink -f "${BASH_SOURCE[0]}")

# Without a window manager nobody creates the atoms that JUCE looks for on its windows:
# made here, on the display of $DISPLAY (whose server must run with -noreset to keep them).
create_window_atoms() {
    local atom
    for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
                _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_STATE_HIDDEN; do
        xprop -root -f _QUINTARA_ATOMS 32a -set _QUINTARA_ATOMS "$atom"
    done
}

# Runs "SCRIPT --scenario" in a fresh Xvfb of that screen size, with the atoms made first.
run_scenario_in_xvfb() { # WIDTHxHEIGHTxDEPTH SCRIPT
    xvfb-run -a -s "-screen 0 $1 -noreset" bash -c 'source "$1"; create_window_atoms; exec bash "$2" --scenario' \
        _ "$e2e_lib" "$2"
}

# Clicks at (DX, DY) inside the LEVEL-th open popup menu from the left (1: the menu
# itself, 2: its open sub-menu, ...), once that many are shown: a sub-menu opens on the
# message thread's next turn, which may come late on a busy machine.
click_in_menu() { # LEVEL DX DY
    local menu=""
    for _ in $(seq 1 50); do
        menu=$(for id in $(xdotool search --onlyvisible --name '^menu$' 2>/dev/null); do
                   echo "$(xdotool getwindowgeometry "$id" | awk '/Position/ {split($2, p, ","); print p[1]}') $id"
               done | sort -n | sed -n "${1}p" | cut -d' ' -f2)
        [ -n "$menu" ] && break
        sleep 0.2
    done
    [ -n "$menu" ] || fail "no menu of level $1 is open"
    # The pointer rests on the row first: a menu leaving a sub-menu open waits for the
    # pointer to settle before it takes a click elsewhere.
    xdotool mousemove --window "$menu" "$2" "$3"
    sleep 0.4
    xdotool click 1
}

# Fails unless every popup menu has closed within SECONDS (a chosen row closes them all).
menus_closed() { # SECONDS WHAT
    for _ in $(seq 1 $(($1 * 5))); do
        [ -z "$(xdotool search --onlyvisible --name '^menu$' 2>/dev/null)" ] && return 0
        sleep 0.2
    done
    fail "a menu is still open after $2"
}

# Fails unless process PID ends cleanly within 10 s; HOW names what should have ended it.
expect_exit() { # PID HOW
    for _ in $(seq 1 50); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$1" 2>/dev/null && { kill "$1"; fail "$2 did not end the application"; }
    wait "$1" || fail "the application exited with an error after $2"
}

# Closes the player window WID with Alt+F4 and fails unless process PID then ends cleanly.
quit_with_alt_f4() { # WID PID
    xdotool windowfocus --sync "$1" key alt+F4
    expect_exit "$2" "Alt+F4"
}

# Asks window WID to close as a window manager does (title bar, task bar, or Alt+F4 taken
# by the window manager), with the tool that QUINTARA_WM_CLOSE names.
close_as_window_manager() { # WID
    [ -x "${QUINTARA_WM_CLOSE:-}" ] || fail "QUINTARA_WM_CLOSE does not name the window-closing tool"
    "$QUINTARA_WM_CLOSE" "$1"
}

# Ends a session: on a failure the end of each application log in the work folder is shown
# (what the player said before a window vanished, or a crash), then anything still running
# is stopped and the work folder removed.
e2e_session_end() { # STATUS
    if [ "$1" -ne 0 ]; then
        local log
        for log in "$work"/*.log; do
            [ -f "$log" ] || continue
            echo "--- the last lines of $(basename "$log"):" >&2
            tail -n 30 "$log" >&2
        done
    fi
    kill $(jobs -p) 2>/dev/null || true
    rm -rf "$work"
}

# Sets app, artifacts and work from the script's arguments and gives the run a HOME and a
# runtime folder of its own, removed at exit with anything still running.
isolated_session() { # PATH/TO/Quintara [ARTIFACT_FOLDER]
    app=$(readlink -f "$1")
    artifacts=${2:-$(dirname "$app")/e2e-artifacts}
    mkdir -p "$artifacts"
    work=$(mktemp -d)
    trap 'e2e_session_end $?' EXIT

    export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
    unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export app artifacts work
}

# Makes the session's user one who has chosen English, and sends the sound to ALSA's
# null device.
english_silent_home() {
    mkdir -p "$HOME/.config/Quintara"
    echo '<SETTINGS><LANGUAGE value="0"/></SETTINGS>' > "$HOME/.config/Quintara/settings.xml"
    echo 'pcm.!default { type null }' > "$HOME/.asoundrc"
}

# Builds the Eroica Scherzo piece once into CACHE_FOLDER with the shared fixture tool and
# sets piece to its folder; without the tool (and no piece built before) the script is
# skipped, exit 77.
eroica_piece() { # CACHE_FOLDER
    local cache=$1 maker
    maker="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../../../shared/tools/make-eroica-piece"
    if [ ! -f "$cache/.complete" ]; then
        [ -x "$maker" ] || { echo "no fixture tool at $maker: skipped"; exit 77; }
        rm -rf "$cache"
        "$maker" "$cache" > /dev/null
        touch "$cache/.complete"
    fi
    piece=$(readlink -f "$cache/Beethoven_Symphony3_Scherzo.qnt")
}

# A command that stops a script under "set -e" is named with its line: a scenario never
# ends without saying why. Only where errexit holds: a command substitution runs without
# it, and its failures are the caller's to judge.
e2e_stopped_by() { # STATUS LINE COMMAND
    [[ $- == *e* ]] && echo "FAIL: line $2 of $(basename "$0"): \"$3\" ended with $1" >&2
    return 0
}
if [[ $- == *e* ]]; then
    set -E
    trap 'e2e_stopped_by $? $LINENO "$BASH_COMMAND"' ERR
fi
