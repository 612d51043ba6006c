#!/usr/bin/python3
"""Renders generated pieces with the practice options of quintara-render and measures the
output sample by sample:

- --count-in: the clicks sit a beat apart, the beat being the bar about to play (2 s or
  1.5 s) over the beats, stretched at 80 % speed; the music's first sample comes one
  beat after the last click; every pass of a loop is counted in again;
- --trainer-speed: each pass of the loop is shorter as the speed steps up, and a steady
  tone keeps its pitch within 0.5 %;
- --trainer-fade: the chosen instrument is lower by the step after every pass, the
  other not at all;
- --spotlight: the spotlit instrument stays at its level and the other is exactly 12 dB
  lower (20 dB with ":20"): the render equals one instrument alone plus the other alone
  at that gain.

    practice_render_check.py QUINTARA_RENDER WORK_FOLDER
"""
import math
import pathlib
import struct
import subprocess
import sys

import numpy as np

RATE = 44100
# Bars of 2 s, then of 1.5 s.
BAR_STARTS = [0, 88200, 154350, 220500, 286650, 352800, 418950, 485100]
FRAMES = 551250
MARKER = 200

failures = []


def nearest(x):
    """Halves away from zero, as the player rounds."""
    return int(math.floor(x + 0.5))


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def write_wav(path, samples):
    """A stereo 32-bit float WAV of the mono samples on both channels."""
    data = np.repeat(samples.astype("<f4"), 2).tobytes()
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 3, 2, RATE, RATE * 8, 8, 32) + b"data" + struct.pack("<I", len(data))
    path.write_bytes(header + data)


def read_render(path):
    data = path.read_bytes()
    start = data.index(b"data") + 8
    return np.frombuffer(data[start:], dtype="<f4").reshape(-1, 2)[:, 0].astype(np.float64)


def make_piece(work, name, stems):
    piece = work / f"{name}.qnt"
    (piece / "Audio Files").mkdir(parents=True, exist_ok=True)
    for file_name, samples in stems.items():
        write_wav(piece / "Audio Files" / file_name, samples)
    clicks = "".join(f'    <click sample="{s}" index="{i + 1}"/>\r\n' for i, s in enumerate(BAR_STARTS))
    (piece / "QuinMeta.qntb").write_bytes(
        ('<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<PIECE_DATA>\r\n  <GLOBAL/>\r\n  <BARS>\r\n'
         + clicks + '  </BARS>\r\n</PIECE_DATA>\r\n').encode())
    return piece


def render(tool, piece, out, *options):
    subprocess.run([tool, str(piece), str(out)] + [str(o) for o in options], check=True, stdout=subprocess.DEVNULL)
    return read_render(out)


def onsets(samples, gap=400):
    """Where sound starts after at least gap samples of exact silence."""
    nonzero = np.flatnonzero(samples != 0.0)
    if len(nonzero) == 0:
        return []
    starts = [nonzero[0]] + [b for a, b in zip(nonzero[:-1], nonzero[1:]) if b - a > gap]
    return [int(s) for s in starts]


def level(samples, hz):
    """The amplitude of the hz component (a projection on its sine and cosine)."""
    t = np.arange(len(samples)) / RATE
    s = 2.0 * np.mean(samples * np.sin(2 * np.pi * hz * t))
    c = 2.0 * np.mean(samples * np.cos(2 * np.pi * hz * t))
    return float(np.hypot(s, c))


def pitch(samples):
    """The strongest frequency, refined between FFT bins."""
    windowed = samples * np.hanning(len(samples))
    spectrum = np.abs(np.fft.rfft(windowed, 8 * len(samples)))
    peak = int(np.argmax(spectrum[1:])) + 1
    a, b, c = np.log(spectrum[peak - 1:peak + 2] + 1e-30)
    offset = 0.5 * (a - c) / (a - 2 * b + c)
    return (peak + offset) * RATE / (8 * len(samples))


def count_in(tool, work):
    burst = np.zeros(FRAMES)
    for start in BAR_STARTS:
        burst[start:start + MARKER] = 0.5
    piece = make_piece(work, "Count_In", {"001_marker.wav": burst})

    for start_bar, speed, beats in [(0, 0, 4), (1, 0, 4), (0, -20, 4), (1, -20, 3), (2, 10, 6)]:
        label = f"--count-in {beats} --start-bar {start_bar} --speed {speed}"
        bar = BAR_STARTS[start_bar + 1] - BAR_STARTS[start_bar]
        tempo = 1.0 + speed / 100.0
        beat = bar / beats / tempo
        out = render(tool, piece, work / "count-in.wav", "--count-in", beats, "--start-bar", start_bar, "--speed", speed,
                     "--seconds", 10)
        found = onsets(out)
        if len(found) < beats + 1:
            check(False, f"{label}: {len(found)} sounds, expected {beats} clicks and the music")
            continue
        # A click starts at zero: its first sound is the frame after its own.
        first = found[0] - 1
        spacing = [found[k] - 1 - first for k in range(beats)]
        expected = [nearest(k * beat) for k in range(beats)]
        check(spacing == expected, f"{label}: clicks at {spacing}, expected {expected}")
        music = found[beats] - first
        check(music == nearest(beats * beat), f"{label}: the music starts {music} frames after the first click, "
                                            f"expected {nearest(beats * beat)}")
        peak = np.max(np.abs(out[found[0]:found[0] + 1000]))
        check(abs(20 * np.log10(peak) + 12.0) < 0.05, f"{label}: the first click peaks at {20 * np.log10(peak):.2f} dBFS")
        print(f"{label}: clicks every {beat:.1f} frames, music {music} frames after the first")

    # A loop over bars 2 and 3 (1.5 s each) counts in before each pass, with bar 2's length:
    # two clicks a beat apart, the music two beats after the first (the clicks' first
    # sound is a frame late, the music's is not).
    out = render(tool, piece, work / "count-in-loop.wav", "--count-in", 2, "--loop", 1, 3, "--seconds", 9)
    found = onsets(out)
    beat = (BAR_STARTS[2] - BAR_STARTS[1]) / 2
    pass_starts = [i for i in range(len(found) - 3)
                   if found[i + 1] - found[i] == nearest(beat) and found[i + 2] - found[i] == nearest(2 * beat) - 1]
    check(len(pass_starts) >= 2, f"--count-in 2 --loop 1 3: {len(pass_starts)} counted-in passes in {found}")
    print(f"--count-in 2 --loop 1 3: {len(pass_starts)} passes counted in")


def trainers(tool, work):
    t = np.arange(FRAMES) / RATE
    flute = 0.2 * np.sin(2 * np.pi * 440.0 * t)
    horn = 0.2 * np.sin(2 * np.pi * 220.0 * t)
    # A loud burst just after the loop's start (after play's fade-in) marks each pass.
    mark = BAR_STARTS[1] + RATE // 5
    flute[mark:mark + 2205] = 0.9
    piece = make_piece(work, "Trainers", {"001_flute.wav": flute, "033_horn.wav": horn})
    loop = (BAR_STARTS[3] - BAR_STARTS[1]) / RATE  # bars 2 and 3: 3 s

    out = render(tool, piece, work / "speed.wav", "--loop", 1, 3, "--trainer-speed", "70:100:10", "--seconds", 24)
    loud = np.flatnonzero(np.abs(out) > 0.6)
    marks = [int(loud[0])] + [int(b) for a, b in zip(loud[:-1], loud[1:]) if b - a > RATE]
    durations = [(b - a) / RATE for a, b in zip(marks[:-1], marks[1:])]
    speeds = [0.7, 0.8, 0.9, 1.0, 1.0]
    check(len(durations) >= 4, f"--trainer-speed: {len(durations)} whole passes")
    offset = (mark - BAR_STARTS[1]) / RATE
    for k, duration in enumerate(durations[:4]):
        # From one pass's mark to the next: the rest of the pass at its speed, then the
        # start of the next one up to its mark at the next speed. The jump's fade and
        # silence add a little; a switch of the stretcher to its pass-through path drops
        # what SoundTouch still held.
        expected = (loop - offset) / speeds[k] + offset / speeds[k + 1]
        check(expected - 0.1 <= duration <= expected + 0.15,
              f"--trainer-speed pass {k + 1}: {duration:.3f} s, expected {expected:.3f} s")
        middle = marks[k] + int(0.5 * duration * RATE)
        window = out[middle - RATE // 2:middle + RATE // 2]
        heard = pitch(window - np.mean(window))
        check(abs(heard / 220.0 - 1.0) < 0.005 or abs(heard / 440.0 - 1.0) < 0.005,
              f"--trainer-speed pass {k + 1}: the tone is at {heard:.2f} Hz")
    print("--trainer-speed 70:100:10: passes of " + ", ".join(f"{d:.3f}" for d in durations[:5]) + " s")

    out = render(tool, piece, work / "fade.wav", "--loop", 1, 3, "--trainer-fade", "INSTRUMENT_033:6", "--seconds", 14)
    loud = np.flatnonzero(np.abs(out) > 0.6)
    marks = [int(loud[0])] + [int(b) for a, b in zip(loud[:-1], loud[1:]) if b - a > RATE]
    check(len(marks) >= 4, f"--trainer-fade: {len(marks)} passes")
    horns, flutes = [], []
    for mark in marks[:4]:
        window = out[mark + RATE:mark + 2 * RATE]
        horns.append(level(window, 220.0))
        flutes.append(level(window, 440.0))
    for k in range(1, len(horns)):
        drop = 20 * np.log10(horns[k] / horns[0])
        check(abs(drop + 6.0 * k) < 0.1, f"--trainer-fade pass {k + 1}: the horn is {drop:.2f} dB, expected {-6 * k} dB")
        other = 20 * np.log10(flutes[k] / flutes[0])
        check(abs(other) < 0.05, f"--trainer-fade pass {k + 1}: the flute moved by {other:.3f} dB")
    print("--trainer-fade INSTRUMENT_033:6: horn " + ", ".join(f"{20 * np.log10(h / horns[0]):.2f}" for h in horns) + " dB")


def spotlight(tool, work):
    t = np.arange(FRAMES) / RATE
    piece = make_piece(work, "Spotlight", {"001_flute.wav": 0.2 * np.sin(2 * np.pi * 440.0 * t),
                                           "033_horn.wav": 0.2 * np.sin(2 * np.pi * 220.0 * t)})
    horn = render(tool, piece, work / "horn.wav", "--mute", "INSTRUMENT_001", "--seconds", 4)
    flute = render(tool, piece, work / "flute.wav", "--mute", "INSTRUMENT_033", "--seconds", 4)
    for option, depth in [("INSTRUMENT_033", 12.0), ("INSTRUMENT_033:20", 20.0)]:
        lit = render(tool, piece, work / "lit.wav", "--spotlight", option, "--seconds", 4)
        expected = horn + flute * 10.0 ** (-depth / 20.0)
        # The first block that sounds is left out: each track glides there from its
        # starting gain, the same in every render but not in proportion to it.
        error = float(np.max(np.abs(lit - expected)[4 * 512:]))
        check(error < 1e-6, f"--spotlight {option}: differs from the horn plus the flute at -{depth} dB by {error:g}")
        print(f"--spotlight {option}: the horn as it was, the flute {-depth} dB (largest difference {error:.1e})")


def main():
    tool, work = sys.argv[1], pathlib.Path(sys.argv[2])
    work.mkdir(parents=True, exist_ok=True)
    count_in(tool, work)
    trainers(tool, work)
    spotlight(tool, work)
    if failures:
        sys.exit(1)
    print("practice renders: count-in, speed ramp, fade and spotlight as expected")


if __name__ == "__main__":
    main()
