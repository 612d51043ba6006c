#!/usr/bin/env bash
# Prints the engine's figures (run by hand; nothing here is a pass or fail):
#   1. per-block time through the chain for the Eroica piece and for a generated piece
#      of 150 stereo 44.1 kHz tracks, as WAV and as FLAC, paced as a device would call it
#      (the first 30 s, the first block included);
#   2. whole-piece render time of quintara-render against sox -m of the same stems;
#   3. the stretcher's cost at +20 % and -33 %;
#   4. peak memory of a render of the 150-track piece;
#   5. the waveform overview of a 30-stem, 10-minute piece against its render, the audio
#      thread's per-block times while the overview is made, and the cached overview's read.
#
#     engine-benchmarks.sh TOOLS_FOLDER EROICA_PIECE_FOLDER [WORK_FOLDER] [OVERVIEW_BENCHMARK]
set -euo pipefail
tools=$(readlink -f "$1")
eroica=$(readlink -f "$2")
work=${3:-$(mktemp -d)}
mkdir -p "$work"
render="$tools/quintara-render"

peak_memory() { # prints the peak resident size of a command, in MB
    /usr/bin/python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print("%.0f" % (resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0))' "$@"
}

seconds_of() { # wall-clock seconds of a command
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

make_piece() { # FOLDER FORMAT: 150 tracks of 20 s
    local folder=$1 format=$2
    [ -f "$folder/.complete" ] && return
    rm -rf "$folder"
    mkdir -p "$folder/Audio Files"
    for i in $(seq 1 150); do
        local code
        code=$(printf '%03d' $(( (i - 1) % 157 + 1 )))
        [ "$code" = 075 ] && code=158
        sox -n -r 44100 -c 2 -b 16 "$folder/Audio Files/${code}_track$i.$format" synth 20 sine $((100 + 7 * i)) vol 0.005
    done
    touch "$folder/.complete"
}

echo "== 1. per-block time through the chain (512-sample blocks, 11.61 ms each, paced in real time)"
make_piece "$work/Wav150.qnt" wav
make_piece "$work/Flac150.qnt" flac
for piece in "$eroica" "$work/Wav150.qnt" "$work/Flac150.qnt"; do
    echo "-- $(basename "$piece") ($(ls "$piece/Audio Files" | wc -l) tracks):"
    "$render" "$piece" "$work/paced.wav" --realtime --seconds 30 --stats | sed 's/^/   /'
done

echo "== 2. whole-piece render time against sox -m"
for piece in "$eroica" "$work/Wav150.qnt"; do
    ours=$(seconds_of "$render" "$piece" "$work/ours.wav")
    theirs=$(seconds_of sox -m "$piece/Audio Files"/*.wav "$work/sox.wav")
    printf '   %s: quintara-render %.2f s, sox -m %.2f s, ratio %.2f\n' "$(basename "$piece")" "$ours" "$theirs" \
        "$(echo "$ours / $theirs" | bc -l)"
done

echo "== 3. the stretcher's cost (Eroica, 238 s of music)"
for speed in 0 20 -33; do
    t=$(seconds_of "$render" "$eroica" "$work/speed.wav" --speed "$speed")
    frames=$(soxi -s "$work/speed.wav" 2>/dev/null)
    printf '   speed %+d %%: %.2f s for %.1f s of output, %.2f %% of real time\n' "$speed" "$t" \
        "$(echo "$frames / 44100" | bc -l)" "$(echo "100 * $t * 44100 / $frames" | bc -l)"
done

echo "== 4. peak memory"
echo "   render of the 150 WAV tracks: $(peak_memory "$render" "$work/Wav150.qnt" "$work/mem.wav") MB"
echo "   render of the Eroica piece: $(peak_memory "$render" "$eroica" "$work/mem.wav") MB"

echo "== 5. the waveform overview (30 stems of 10 minutes, FLAC)"
overview=${4:-$(dirname "$tools")/tests/quintara_overview_benchmark}
long="$work/Long30.qnt"
if [ ! -f "$long/.complete" ]; then
    rm -rf "$long"
    mkdir -p "$long/Audio Files"
    for i in $(seq 1 30); do
        sox -n -r 44100 -c 2 -b 16 "$long/Audio Files/$(printf '%03d' "$i")_stem.flac" synth 600 sine $((110 + 13 * i)) \
            tremolo 0.5 90 vol 0.02
    done
    touch "$long/.complete"
fi
rendered=$(seconds_of "$render" "$long" "$work/long.wav")
printf '   quintara-render of the piece: %.2f s\n' "$rendered"
start=$(date +%s.%N)
"$overview" "$long" | sed 's/^/   /'
end=$(date +%s.%N)
printf '   overview / render: %.2f\n' "$(echo "($end - $start) / $rendered" | bc -l)"
echo "-- per-block times, the Eroica piece paced in real time, alone:"
"$render" "$eroica" "$work/paced.wav" --realtime --seconds 20 --stats | grep "cpu time" | sed 's/^/   /'
echo "-- the same while the overview of the 30 stems is made (at the lowest priority, as the player's thread):"
nice -n 19 "$overview" "$long" > /dev/null &
"$render" "$eroica" "$work/paced.wav" --realtime --seconds 20 --stats | grep "cpu time" | sed 's/^/   /'
wait
