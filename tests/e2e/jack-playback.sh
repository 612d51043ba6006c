#!/usr/bin/env bash
# Plays the Eroica Scherzo for a minute on a real JACK backend and checks what came out.
# A private JACK server (dummy driver, 48 kHz, 256-frame periods, realtime when the
# system permits) runs quintara-jack-play, the engine as a JACK device's callback, into
# quintara-jack-capture, a recorder of our own. Then: no xrun counted by the player's
# device nor reported to the recorder during the play; the recording equals the offline
# render at the same rate and block size (quintara-render), and equals the sum of the
# stems as the tracks resample them. The piece is built once into CACHE_FOLDER with the
# shared fixture tool; without that tool the test is skipped (exit 77).
#
#     jack-playback.sh TOOLS_FOLDER QUINTARA_JACK_CAPTURE CACHE_FOLDER
#
# Run by hand (build the quintara-jack-play and quintara-jack-capture targets first), on a
# machine that wakes realtime threads within a period: a shared virtual machine whose
# realtime threads stall for tens of milliseconds loses periods of 256 frames (5.3 ms)
# whatever the clients do. JACK_PERIOD sets another period (2048 frames stay clear of such
# stalls).
#
# The dummy driver's period timer runs on a normal thread unless the server is realtime:
# on a busy machine it wakes late and the server counts xruns that no client caused.
# The figures printed (the server's DSP load, the engine's time per block) tell which.
set -euo pipefail
tools=$(readlink -f "$1")
capture_tool=$(readlink -f "$2")
cache=$3
here=$(cd "$(dirname "$0")" && pwd)
seconds=60
rate=48000
period=${JACK_PERIOD:-256}

# shellcheck source=lib.sh
source "$here/lib.sh"
eroica_piece "$cache"

for program in jackd jack_wait; do
    command -v "$program" > /dev/null || { echo "FAIL: $program is not installed (scripts/setup.sh installs jackd2)" >&2; exit 1; }
done

out=$(mktemp -d)
server="quintara-test-$$-$RANDOM"
jackd_pid=""
capture_pid=""
vmstat_pid=""
compilers_pid=""
probe_pid=""
keep=0
cleanup() {
    for pid in $vmstat_pid $compilers_pid $probe_pid; do kill "$pid" 2> /dev/null || true; done
    [ -n "$capture_pid" ] && kill "$capture_pid" 2> /dev/null || true
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2> /dev/null || true
    [ -n "$capture_pid" ] && wait "$capture_pid" 2> /dev/null || true
    [ -n "$jackd_pid" ] && wait "$jackd_pid" 2> /dev/null || true
    if [ "$keep" = 1 ]; then echo "the recordings and logs are in $out" >&2; else rm -rf "$out"; fi
}
trap cleanup EXIT

# Only our own server: every client names it, and none may start another.
export JACK_DEFAULT_SERVER="$server"
export JACK_NO_START_SERVER=1
if chrt -f 10 true 2> /dev/null; then mode=-R; else mode=-r; fi
echo "load before the play: $(cut -d ' ' -f 1-3 /proc/loadavg); JACK server \"$server\" ($([ "$mode" = -R ] && echo realtime || echo not realtime))"
jackd "$mode" -n "$server" -d dummy -r "$rate" -p "$period" > "$out/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait -w -t 10 > /dev/null || { cat "$out/jackd.log" >&2; echo "FAIL: the JACK server did not start" >&2; exit 1; }

"$capture_tool" quintara-capture "$out/capture.wav" $((seconds + 30)) > "$out/capture.log" 2>&1 &
capture_pid=$!
for _ in $(seq 1 50); do
    grep -q '^ready' "$out/capture.log" && break
    kill -0 "$capture_pid" 2> /dev/null || break
    sleep 0.2
done
grep -q '^ready' "$out/capture.log" || { cat "$out/capture.log" >&2; echo "FAIL: the recorder did not start" >&2; exit 1; }

# What else the machine did meanwhile: a second of CPU use per line, and the compilers
# running (other builds share the two cores).
vmstat -n 1 > "$out/vmstat.log" &
vmstat_pid=$!
(while :; do echo "$(pgrep -c -x cc1plus || true)"; sleep 1; done) > "$out/compilers.log" &
compilers_pid=$!
# How late the machine wakes a thread of the lowest realtime priority (below the JACK
# threads) from 1 ms sleeps: stalls of a period or more here are the machine's, not ours.
probe=(/usr/bin/python3)
[ "$mode" = -R ] && probe=(chrt -f 1 /usr/bin/python3)
"${probe[@]}" - "$((seconds + 3))" > "$out/probe.log" << 'PROBE' &
import sys, time
end = time.monotonic() + float(sys.argv[1])
worst, count, stalls = 0.0, 0, [0, 0, 0]
while time.monotonic() < end:
    before = time.monotonic()
    time.sleep(0.001)
    late = (time.monotonic() - before - 0.001) * 1000.0
    count += 1
    worst = max(worst, late)
    stalls = [n + (late > limit) for n, limit in zip(stalls, (1.0, 2.5, 5.0))]
print(f"wake-up probe: {count} sleeps of 1 ms, latest wake-up {worst:.2f} ms late; "
      f"late by over 1 ms: {stalls[0]}, over 2.5 ms: {stalls[1]}, over 5 ms: {stalls[2]}")
PROBE
probe_pid=$!
status=0
"$tools/quintara-jack-play" "$piece" --seconds "$seconds" --device quintara-capture > "$out/play.log" 2>&1 || status=$?
kill "$vmstat_pid" "$compilers_pid" 2> /dev/null || true
wait "$vmstat_pid" "$compilers_pid" "$probe_pid" 2> /dev/null || true
cat "$out/play.log"
cat "$out/probe.log"
awk 'NR > 3 && $15 ~ /^[0-9]+$/ { n++; idle += $15; if (min == "" || $15 < min) min = $15; if ($1 > runq) runq = $1 }
     END { if (n) printf "machine during the play: CPU idle %.0f %% on average, %d %% in the busiest second, up to %d runnable\n", idle / n, min, runq }' "$out/vmstat.log"
awk '$1 > 0 { busy++ } END { printf "compilers were running in %d of %d seconds\n", busy, NR }' "$out/compilers.log"
kill -TERM "$capture_pid"
capture_status=0
wait "$capture_pid" || capture_status=$?
capture_pid=""
cat "$out/capture.log"
kill "$jackd_pid"
wait "$jackd_pid" 2> /dev/null || true
jackd_pid=""
server_xruns=$(grep -c 'XRun' "$out/jackd.log" || true)
echo "the server logged $server_xruns xrun lines"
grep 'XRun' "$out/jackd.log" | head -n 5 || true

[ "$status" = 0 ] || { keep=1; echo "FAIL: quintara-jack-play exited with $status" >&2; exit 1; }
[ "$capture_status" = 0 ] || { keep=1; echo "FAIL: the recorder exited with $capture_status" >&2; exit 1; }

failed=0
host_xruns=$(sed -n 's/.*, xruns \([0-9]*\)$/\1/p' "$out/play.log")
[ -n "$host_xruns" ] || { keep=1; echo "FAIL: quintara-jack-play printed no xrun count" >&2; exit 1; }
if [ "$host_xruns" != 0 ]; then
    echo "FAIL: the player's JACK device counted $host_xruns xruns" >&2
    failed=1
fi
xrun_frames=$(sed -n 's/^xrun at frame \([0-9]*\)$/\1/p' "$out/capture.log" | tr '\n' ' ')

"$tools/quintara-render" "$piece" "$out/render.wav" --sample-rate "$rate" --block-size "$period" --seconds $((seconds + 2)) > /dev/null
/usr/bin/python3 "$here/jack_capture_check.py" "$out/capture.wav" "$out/render.wav" --seconds "$seconds" \
    --block-size "$period" --aligned "$out/aligned.wav" --xrun-frames "$xrun_frames" || failed=1
if [ -f "$out/aligned.wav" ]; then
    # The tracks resample the 44.1 kHz stems to 48 kHz; the checker resamples the stem sum
    # the same way.
    /usr/bin/python3 "$here/render_matches_stems.py" "$piece" "$out/aligned.wav" --block-size "$period" || failed=1
fi

if [ "$failed" != 0 ]; then
    keep=1
    echo "FAIL: the play on JACK does not match (see above)" >&2
    exit 1
fi
echo "PASS: $seconds s on JACK, no xrun, the recording matches the render and the stems"
