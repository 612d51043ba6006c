#!/usr/bin/env bash
# The store through the window system, against the tests' TLS store server: the first
# start shows the welcome window and the newer version the server announces, answered
# Later; the welcome window's sign-up refuses two different passwords and then creates
# the account; closing the welcome window opens the store window, and the version alert
# stays closed; logging in shows "Logged-In" and stores the login; a piece is downloaded
# and installed and shows in the library menu; M hides and shows the store window. The
# next start shows no welcome, the version alert's Download sends the address to a
# stand-in xdg-open, and the window system's close request hides the store window. A
# third start is ended by the window system's close request on the player while the
# version alert is still open.
# Screenshots go to the artifact folder.
#
#     store-window.sh PATH/TO/Quintara [ARTIFACT_FOLDER]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)

newer="A more recent version of Quintara is available."

# Types TEXT into the box at X,Y of window WID, over what the box holds. Xvfb has no window
# manager: a click does not move the keyboard to the window by itself, and letters typed
# while another window has it are that window's keys (the "m" of an address would toggle
# the store). The keyboard goes to the window first, then the click reaches the box.
type_into() { # WID X Y TEXT
    xdotool windowfocus --sync "$1"
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.3
    xdotool key ctrl+a type "$4"
}

scenario() {
    "$app" > "$work/first.log" 2>&1 &
    local pid=$!
    local player
    player=$(find_window "Main Controller" 20)
    [ -n "$player" ] || { cat "$work/first.log" >&2; fail "the player window did not appear"; }

    # The welcome window comes once the player's window is on screen.
    local welcome=""
    for _ in $(seq 1 25); do
        welcome=$(visible Tutorial)
        [ -n "$welcome" ] && break
        sleep 0.2
    done
    [ -n "$welcome" ] || fail "the welcome window is not shown at the first start"
    [ -n "$(visible 'Download Window')" ] && fail "the store window is shown before the welcome window is closed"
    grep -q 'TUTORIAL_LEVEL value="1"' "$HOME/.config/Quintara/appDatas.xml" || fail "the welcome window was not recorded"

    # The newer version is announced over the welcome window; Later (Escape) sends
    # nothing to the browser.
    local alert
    alert=$(find_window "$newer" 20)
    [ -n "$alert" ] || fail "the newer version was not announced at the first start"
    sleep 0.5
    shoot root "$artifacts/store-welcome.png"
    xdotool windowfocus --sync "$alert" key Escape
    sleep 1
    [ -z "$(visible "$newer")" ] || fail "Later did not close the version alert"
    [ -e "$work/xdg-open.log" ] && fail "Later opened the browser: $(cat "$work/xdg-open.log")"

    # The welcome window's sign-up: two different passwords are refused without a
    # request, the form comes back as it was left, and the account is then created.
    xdotool mousemove --window "$welcome" 765 155 click 1
    local signup
    signup=$(find_window "Create Free Account" 10)
    [ -n "$signup" ] || fail "Create Account did not open the sign-up window"
    sleep 0.5
    xdotool windowfocus --sync "$signup" type "Lovelace"
    type_into "$signup" 325 139 "Ada"
    type_into "$signup" 325 189 "ada2@example.org"
    type_into "$signup" 325 239 "pw9"
    type_into "$signup" 325 289 "pw8"
    xdotool mousemove --window "$signup" 117 330 click 1
    sleep 0.5
    shoot root "$artifacts/store-sign-up.png"
    xdotool mousemove --window "$signup" 376 377 click 1
    local refusal
    refusal=$(find_window "You entered two different passwords." 10)
    [ -n "$refusal" ] || fail "different passwords were not refused"
    sleep 0.5
    shoot root "$artifacts/store-sign-up-refused.png"
    grep -qE '"path": "/(purchase|account)"' "$STORE_ROOT/requests.jsonl" && fail "a refused sign-up reached the server"
    xdotool windowfocus --sync "$refusal" key Return
    signup=$(find_window "Create Free Account" 10)
    [ -n "$signup" ] || fail "the sign-up window did not come back after the refusal"
    sleep 0.5
    type_into "$signup" 325 289 "pw9"
    xdotool mousemove --window "$signup" 376 377 click 1
    for _ in $(seq 1 50); do [ -z "$(visible "Create Free Account")" ] && break; sleep 0.2; done
    [ -z "$(visible "Create Free Account")" ] || fail "the sign-up window stayed open"
    grep -qF '"fields": [["after_signup", "/account"], ["client[given_name]", "Ada"], ["client[family_name]", "Lovelace"], ["client[password]", "pw9"], ["client[email]", "ada2@example.org"], ["client[accepts_tc]", "1"], ["authenticity_token", ' \
        "$STORE_ROOT/requests.jsonl" || fail "the sign-up form did not reach the server as filled: $(grep POST "$STORE_ROOT/requests.jsonl")"
    grep -q '"ada2@example.org": "pw9"' "$STORE_ROOT/accounts.json" || fail "the account was not created"
    [ -e "$HOME/.config/Quintara/account/login" ] && fail "the sign-up stored the login: only the login button does"

    # The sign-up window was modal: a click that comes while its end is still on its way
    # is not the welcome window's yet, so the close button is clicked until it takes.
    for _ in $(seq 1 5); do
        [ -z "$(visible Tutorial)" ] && break
        xdotool mousemove --window "$welcome" 13 13 click 1
        for _ in $(seq 1 5); do [ -z "$(visible Tutorial)" ] && break; sleep 0.2; done
    done
    [ -z "$(visible Tutorial)" ] || fail "the welcome window did not close"
    sleep 0.5
    local store
    store=$(visible 'Download Window')
    [ -n "$store" ] || fail "closing the welcome window did not open the store window"
    # The version alert was answered: it does not come back once the store window is up.
    for _ in $(seq 1 10); do
        [ -z "$(visible "$newer")" ] || fail "the version alert came back"
        sleep 0.3
    done
    shoot "$store" "$artifacts/store-catalogue.png"

    # The login panel: email, password, the login button.
    type_into "$store" 806 11 "ada@example.org"
    type_into "$store" 806 36 "pw"
    xdotool mousemove --window "$store" 908 14 click 1
    sleep 1.5
    shoot "$store" "$artifacts/store-logged-in.png"
    [ -s "$HOME/.config/Quintara/account/login" ] || fail "the login was not stored"
    [ "$(stat -c %a "$HOME/.config/Quintara/account/login")" = 600 ] || fail "the login file is readable by others"

    # The first row's status cell: a click selects it, a second one downloads.
    xdotool mousemove --window "$store" 875 140 click 1
    sleep 0.7
    xdotool mousemove --window "$store" 875 140 click 1
    local piece="$HOME/Documents/Quintara/Library/QuintaraLib/Bach/Bach_Suite_One.qnt"
    for _ in $(seq 1 100); do [ -f "$piece/QuinMeta.qntb" ] && break; sleep 0.2; done
    [ -f "$piece/QuinMeta.qntb" ] || { cat "$work/first.log" >&2; fail "the downloaded piece was not installed"; }
    sleep 1
    shoot "$store" "$artifacts/store-installed.png"

    # M hides the store window and shows it again.
    xdotool windowfocus --sync "$player" key m
    sleep 0.7
    [ -z "$(visible 'Download Window')" ] || fail "M did not hide the store window"
    xdotool windowfocus --sync "$player" key m
    sleep 0.7
    [ -n "$(visible 'Download Window')" ] || fail "M did not show the store window"
    xdotool windowfocus --sync "$player" key m
    sleep 0.5

    # The library menu (key C) lists the downloaded piece under the store library.
    xdotool windowfocus --sync "$player" key c
    sleep 1
    shoot root "$artifacts/store-library-menu.png"
    xdotool key Escape
    sleep 0.5
    quit_with_alt_f4 "$player" "$pid"

    # The next start: no welcome window; the newer version is announced again, and its
    # download page goes to the browser.
    "$app" > "$work/second.log" 2>&1 &
    pid=$!
    player=$(find_window "Main Controller" 20)
    [ -n "$player" ] || fail "the player window did not appear the second time"
    alert=$(find_window "$newer" 20)
    [ -n "$alert" ] || fail "the newer version was not announced at the second start"
    sleep 0.5
    shoot "$alert" "$artifacts/store-version-alert.png"
    xdotool windowfocus --sync "$alert" key Return
    sleep 1
    [ -z "$(visible "$newer")" ] || fail "the version alert stayed open"
    grep -qx "$STORE/get" "$work/xdg-open.log" || fail "the download page did not reach the browser: $(cat "$work/xdg-open.log" 2>/dev/null)"

    [ -z "$(visible Tutorial)" ] || fail "the welcome window was shown again"
    [ -z "$(visible 'Download Window')" ] || fail "the store window was shown at start"
    # The window system's close request hides the store window, as its close button does.
    xdotool windowfocus --sync "$player" key m
    store=$(find_window 'Download Window' 10)
    sleep 0.5
    [ -n "$(visible 'Download Window')" ] || fail "M did not show the store window"
    close_as_window_manager "$store"
    sleep 0.7
    [ -z "$(visible 'Download Window')" ] || fail "closing the store window through the window system did not hide it"
    kill -0 "$pid" 2>/dev/null || fail "closing the store window ended the application"
    quit_with_alt_f4 "$player" "$pid"

    # A third start: the player is closed through the window system while the version
    # alert is still open, and the application ends cleanly.
    "$app" > "$work/third.log" 2>&1 &
    pid=$!
    player=$(find_window "Main Controller" 20)
    [ -n "$player" ] || fail "the player window did not appear the third time"
    [ -n "$(find_window "$newer" 20)" ] || fail "the newer version was not announced at the third start"
    close_as_window_manager "$player"
    expect_exit "$pid" "closing the player through the window system with the version alert open"
}

if [ "${1:-}" = "--scenario" ]; then
    scenario
    exit 0
fi

isolated_session "$1" "${2:-}"

# The store: a TLS server of its own with one piece, an account and a newer version.
mkdir -p "$work/store"
/usr/bin/python3 "$here/../store/store_server.py" "$work/store" > "$work/store.log" 2>&1 &
for _ in $(seq 1 100); do [ -s "$work/store/port" ] && break; sleep 0.2; done
[ -s "$work/store/port" ] || fail "the store server did not start: $(cat "$work/store.log")"
export STORE="https://127.0.0.1:$(cat "$work/store/port")"
export QUINTARA_STORE_URL=$STORE QUINTARA_STORE_CA=$work/store/ca.pem STORE_ROOT=$work/store
/usr/bin/python3 - "$work/store" "$here/../tools" "$STORE" <<'PY'
import json, os, pathlib, sys
root, tools, store = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
sys.path.insert(0, tools)
import zipfile
import make_hostile_packages as m
name = "Bach_Suite_One.qnt"
# Stored, and noise: the package is larger than a million bytes, as a real piece is.
with zipfile.ZipFile(root / "packages" / "p1", "w", zipfile.ZIP_STORED) as z:
    z.writestr(f"{name}/QuinMeta.qntb", m.meta())
    z.writestr(f"{name}/Audio Files/001_flute.wav", m.wav(10) + os.urandom(1100000))
size = (root / "packages" / "p1").stat().st_size
(root / "catalogue.xml").write_text(
    "<library><item><id>p1</id><pkg-filename>" + name + "</pkg-filename><pkg-filesize>" + str(size) +
    "</pkg-filesize><name-en>Suite One</name-en><period-en>Baroque</period-en><year-composed>1720</year-composed>"
    "<form-en>Suite</form-en><released-on>2016-5-24</released-on></item></library>")
(root / "accounts.json").write_text(json.dumps({"ada@example.org": "pw"}))
(root / "config.json").write_text(json.dumps({"version": f"1.1.4 {store}/get"}))
PY

# The browser: a stand-in that writes down what it is handed.
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s/xdg-open.log"\n' "$work" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# English is chosen already: no language chooser.
mkdir -p "$HOME/.config/Quintara"
printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<SETTINGS>\n  <LANGUAGE value="0"/>\n</SETTINGS>\n' > "$HOME/.config/Quintara/settings.xml"
echo "pcm.!default { type null }" > "$HOME/.asoundrc"

run_scenario_in_xvfb 1280x900x24 "$0"
echo "store window: welcome, version alert, login, download and M shortcut as expected"
