#!/usr/bin/env bash
# Prints how long the player takes from its launch to its window on screen, and its peak
# memory at that moment and once everything has started (run by hand; nothing here is a
# pass or fail). A returning English user with no piece open; sound to ALSA's null device.
#
#     startup-benchmark.sh PATH/TO/Quintara [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/lib.sh
source "$here/../e2e/lib.sh"

if [ "${1:-}" != "--on-display" ]; then
    isolated_session "$1"
    english_silent_home
    echo '<DATAS><TUTORIAL_LEVEL value="1"/></DATAS>' > "$HOME/.config/Quintara/appDatas.xml"
    xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --on-display "$app" "${2:-7}"
    exit 0
fi

/usr/bin/python3 - "$2" "$3" <<'PY'
import statistics, subprocess, sys, time

app, runs = sys.argv[1], int(sys.argv[2])

def peak_mb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")

def shown():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Main Controller$"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return found.stdout.strip() != b""

seconds, at_window, settled = [], [], []
for run in range(runs):
    start = time.monotonic()
    player = subprocess.Popen([app], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not shown():
        if player.poll() is not None or time.monotonic() - start > 30:
            sys.exit("the player's window did not appear")
        time.sleep(0.005)
    seconds.append(time.monotonic() - start)
    at_window.append(peak_mb(player.pid))
    time.sleep(4)
    settled.append(peak_mb(player.pid))
    player.terminate()
    player.wait(timeout=20)
    print("  run %d: window after %.3f s, peak memory %.0f MB then, %.0f MB after 4 s"
          % (run + 1, seconds[-1], at_window[-1], settled[-1]))

# The first run also fills the system's file caches.
steady = seconds[1:] if len(seconds) > 1 else seconds
print("start to window: median %.3f s, best %.3f s, worst %.3f s (runs after the first)"
      % (statistics.median(steady), min(steady), max(steady)))
print("peak memory: %.0f MB at the window, %.0f MB after 4 s (medians)"
      % (statistics.median(at_window), statistics.median(settled)))
PY
