#!/usr/bin/python3
"""Renders a 440 Hz piece at every rate quintara-render takes, 8 to 384 kHz (beyond the
tempo stretcher's 192 kHz too), at the plain speed and at +20 %, and checks each render:
written at its rate, every sample finite, the tone at its pitch and level in the middle,
and the +20 % render of the 3 s piece 0.5 s shorter than the plain one. Blocks of some
10 ms at every rate keep the lead of silence the same length in time.

    rate_render_check.py RENDER_TOOL WORK_FOLDER

Prints one line per rate and exits non-zero on the first mismatch.
"""
import pathlib
import subprocess
import sys

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from render_matches_stems import read_wav  # noqa: E402

RATES = [8000, 11025, 22050, 44100, 48000, 96000, 176400, 192000, 192001, 256000, 352800, 384000]
TONE, LEVEL, SECONDS, PIECE_RATE = 440.0, 0.3, 3.0, 44100


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def dominant_frequency(signal, rate):
    """The strongest frequency of the signal, to a fraction of a bin (a Hann window and a
    parabola through the peak's log magnitudes)."""
    spectrum = np.abs(np.fft.rfft(signal * np.hanning(len(signal))))
    peak = int(np.argmax(spectrum[1:-1])) + 1
    a, b, c = np.log(spectrum[peak - 1:peak + 2] + 1e-30)
    return (peak + 0.5 * (a - c) / (a - 2 * b + c)) * rate / len(signal)


def main():
    tool, work = sys.argv[1], pathlib.Path(sys.argv[2])
    piece = work / "Rate_Test.qnt"
    (piece / "Audio Files").mkdir(parents=True, exist_ok=True)
    subprocess.run(["sox", "-n", "-r", str(PIECE_RATE), "-c", "2", "-b", "16", str(piece / "Audio Files" / "001_flute.wav"),
                    "synth", str(SECONDS), "sine", str(TONE), "vol", str(LEVEL)], check=True)

    for rate in RATES:
        seconds = {}
        block = max(16, round(rate / 100))
        for speed in (0, 20):
            out = work / f"rate-{rate}-{speed}.wav"
            done = subprocess.run([tool, str(piece), str(out), "--sample-rate", str(rate), "--speed", str(speed),
                                   "--bits", "32", "--block-size", str(block)], capture_output=True, text=True)
            if done.returncode != 0:
                fail(f"--sample-rate {rate} --speed {speed} exited {done.returncode}: {done.stderr.strip()}")
            written_rate, audio = read_wav(out)
            if written_rate != rate:
                fail(f"--sample-rate {rate} --speed {speed} wrote a {written_rate} Hz file")
            if not np.all(np.isfinite(audio)):
                fail(f"--sample-rate {rate} --speed {speed} wrote samples that are not numbers")
            seconds[speed] = len(audio) / rate
            # One second from the middle, away from the fades at both ends.
            middle = audio[len(audio) // 2 - rate // 2:len(audio) // 2 + rate // 2, 0]
            hertz, rms = dominant_frequency(middle, rate), float(np.sqrt(np.mean(middle ** 2)))
            if abs(hertz - TONE) > 0.005 * TONE or abs(rms - LEVEL / np.sqrt(2)) > 0.01:
                fail(f"--sample-rate {rate} --speed {speed}: {hertz:.1f} Hz at RMS {rms:.3f}")
        # The piece lasts 3 s at the plain speed and 2.5 s at +20 %, after the same lead
        # of silence (blocks of some 10 ms: play's silent blocks and fade-in); the end of
        # the stretched pass loses what SoundTouch holds back, a few tens of ms.
        shorter = seconds[0] - seconds[20]
        if not SECONDS <= seconds[0] <= SECONDS + 0.2 or abs(shorter - SECONDS * (1 - 1 / 1.2)) > 0.08:
            fail(f"--sample-rate {rate}: {seconds[0]:.3f} s plain, {seconds[20]:.3f} s at +20 %")
        print(f"{rate} Hz: {seconds[0]:.3f} s plain, {seconds[20]:.3f} s at +20 %, 440 Hz kept")


if __name__ == "__main__":
    main()
