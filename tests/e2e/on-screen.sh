#!/usr/bin/env bash
# The tests that need a real X display (named "...OnScreen"), run in Xvfb set to the
# French layout: the section shortcuts pressed by the characters they type there
# (& é " ' ( ...), the naming dialogs answered with Return and Escape, and the views window
# opened with O and switched with Tab, the key list opened with F1 and "?", all through the window system and JUCE as a user's
# keys go; and the package installer's window, which JUCE builds only on a display. The display has no GLX, as a machine without OpenGL: the views window must
# paint with the normal renderer. A second display with GLX runs the views window again,
# painted through OpenGL when Mesa offers it there.
#
#     on-screen.sh PATH/TO/quintara_tests
set -euo pipefail
tests=$(readlink -f "$1")
# -noreset: the server keeps the layout and the atoms when the last client goes.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
export TMPDIR_OUT=$out
export E2E_LIB="$(dirname "$(readlink -f "$0")")/lib.sh"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset -extension GLX" bash -c '
    set -euo pipefail
    source "$E2E_LIB"
    create_window_atoms
    setxkbmap fr
    setxkbmap -query | grep -q "layout: *fr" || { echo "FAIL: the French layout is not set" >&2; exit 1; }
    QUINTARA_ON_SCREEN=1 QUINTARA_EXPECT_RENDERER=software "$0" --gtest_filter="*OnScreen*" > "$TMPDIR_OUT" 2>&1 || true
    cat "$TMPDIR_OUT"
    grep -q "\[  PASSED  \] 7 tests" "$TMPDIR_OUT"
' "$tests"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash -c '
    set -euo pipefail
    source "$E2E_LIB"
    create_window_atoms
    QUINTARA_ON_SCREEN=1 "$0" --gtest_filter="ViewsWindowOnScreen*" > "$TMPDIR_OUT" 2>&1 || true
    cat "$TMPDIR_OUT"
    grep -q "\[  PASSED  \] 1 test" "$TMPDIR_OUT"
' "$tests"
