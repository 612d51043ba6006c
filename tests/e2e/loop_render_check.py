#!/usr/bin/python3
"""Builds a piece whose samples tell where they come from, renders it with loops (over bars
2 to 4, from the first bar, to the end of the piece, with block sizes that change every
block) and checks every jump back, sample by sample.

    loop_render_check.py QUINTARA_RENDER WORK_FOLDER

The stem holds frame * 1000 as 32-bit integers, so any output sample at full level names
the frame it was read from. Bars last one second (44 100 frames); the loop runs from the
start of bar index 2 (frame 88 200) to the start of bar index 4 (frame 176 400).
"""
import pathlib
import struct
import subprocess
import sys

import numpy as np

RATE, BLOCK, BARS = 44100, 512, 8
FRAMES = BARS * RATE
SCALE = 1000.0 / 2147483648.0


def write_stem(path):
    frames = np.arange(FRAMES, dtype=np.int64) * 1000
    data = np.repeat(frames.astype("<i4"), 2).tobytes()
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 1, 2, RATE, RATE * 8, 8, 32) + b"data" + struct.pack("<I", len(data))
    path.write_bytes(header + data)


def read_render(path):
    data = path.read_bytes()
    start = data.index(b"data") + 8
    return np.frombuffer(data[start:], dtype="<f4").reshape(-1, 2)[:, 0].astype(np.float64)


def check_any_loop(render_tool, piece, work, first, last, extra):
    """A loop from bar FIRST to bar LAST (BARS is the end of the piece): playback goes round
    at least three times, every sample at full level comes from inside the loop, and after
    each jump playback resumes exactly at the loop's first frame."""
    out = work / f"loop-{first}-{last}.wav"
    subprocess.run([render_tool, str(piece), str(out), "--loop", str(first), str(last), "--seconds", "14"] + extra,
                   check=True, stdout=subprocess.DEVNULL)
    source = read_render(out) / SCALE
    lower, upper = first * RATE, last * RATE
    label = f"--loop {first} {last} {' '.join(extra)}".strip()

    # At full level the samples name consecutive frames: over a whole window they rise by
    # exactly its length, and half-way by half of it. No fade does that.
    window = 2 * 4096
    rise = source[window:] - source[:-window]
    half = source[window // 2:len(source) - window // 2] - source[:-window]
    ok = (np.abs(rise - window) < 0.5) & (np.abs(half - window // 2) < 0.5)
    full = np.flatnonzero(ok)
    if len(full) < RATE:
        print(f"FAIL: {label}: hardly anything played at full level")
        return 1
    low, high = source[full].min(), source[full].max()
    if low < lower - 0.5 or high > upper + 4 * 4096:
        print(f"FAIL: {label}: played frames {low:.0f} to {high:.0f}, outside the loop {lower} to {upper}")
        return 1

    # Each silence is followed by a fade-in from the loop's first frame, whose first sample
    # (gain 0) is still silent: the first sample at full level is as many frames past the
    # loop's start as output samples past that one.
    silent = np.flatnonzero(source == 0.0)
    ends = silent[np.flatnonzero(np.diff(silent) > 1)] if len(silent) else []
    jumps = 0
    for end in ends:
        after = full[full > end]
        if len(after) == 0 or end < 4 * 4096:
            continue
        k = after[0]
        if abs(source[k] - (lower + (k - end))) > 0.5:
            print(f"FAIL: {label}: after the silence ending at output {end} playback resumed from frame "
                  f"{source[k] - (k - end):.1f}, not {lower}")
            return 1
        jumps += 1
    if jumps < 3:
        print(f"FAIL: {label}: only {jumps} jumps back")
        return 1
    print(f"{label}: {jumps} jumps, each resuming exactly at frame {lower}")
    return 0


def check_device_rates(render_tool, piece, work):
    """On 48 and 96 kHz devices the loop over bars 2 to 4 still plays frames 88 200 to
    176 400 of the 44.1 kHz piece: the resampled output rises by 44 100 / RATE frames a
    sample, and its extremes at full level are the loop's ends, within a block."""
    for device in (48000, 96000):
        out = work / f"loop-{device}.wav"
        subprocess.run([render_tool, str(piece), str(out), "--sample-rate", str(device), "--loop", "2", "4",
                        "--seconds", "8"], check=True, stdout=subprocess.DEVNULL)
        source = read_render(out) / SCALE
        # At full level each output sample is STEP frames past the one before; in a fade
        # the gain's own slope, times frames in the tens of thousands, dwarfs that.
        step = RATE / device
        slope = np.diff(source)
        steady = np.abs(slope - step) < 0.01
        full = np.flatnonzero(steady[:-1] & steady[1:]) + 1
        if len(full) < device:
            print(f"FAIL: {device} Hz: hardly anything played at full level")
            return 1
        low, high = source[full].min(), source[full].max()
        block = BLOCK * step
        if not (88200 - 16 <= low <= 88200 + 16 * block and 176400 - 3 * block <= high <= 176400 + block + 16):
            print(f"FAIL: {device} Hz: the loop over bars 2 to 4 played frames {low:.0f} to {high:.0f}, "
                  f"not 88200 to 176400")
            return 1
        print(f"{device} Hz: the loop over bars 2 to 4 plays frames {low:.0f} to {high:.0f}")
    return 0


def main():
    render_tool, work = sys.argv[1], pathlib.Path(sys.argv[2])
    piece = work / "Loop_Test_Bars.qnt"
    (piece / "Audio Files").mkdir(parents=True, exist_ok=True)
    write_stem(piece / "Audio Files" / "001_positions.wav")
    clicks = "".join(f'    <click sample="{b * RATE}" index="{b + 1}"/>\r\n' for b in range(BARS))
    (piece / "QuinMeta.qntb").write_bytes(
        ('<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<PIECE_DATA>\r\n  <GLOBAL/>\r\n  <BARS>\r\n'
         + clicks + '  </BARS>\r\n</PIECE_DATA>\r\n').encode())

    out = work / "loop.wav"
    subprocess.run([render_tool, str(piece), str(out), "--loop", "2", "4", "--seconds", "10"], check=True,
                   stdout=subprocess.DEVNULL)
    source = read_render(out) / SCALE   # the source frame for samples at full level

    # Each seek is a fade-out block, three silent blocks and ten fading in: find the silences.
    silent_blocks = [b for b in range(len(source) // BLOCK) if not np.any(source[b * BLOCK:(b + 1) * BLOCK])]
    starts = [b for b in silent_blocks if b - 1 not in silent_blocks and b > 3]
    if len(starts) < 3:
        print(f"FAIL: only {len(starts)} jumps found")
        return 1

    resumed_at = []
    for s in starts:
        resume = (s + 3) * BLOCK
        full = resume + 10 * BLOCK
        if abs(source[full] - (88200 + 10 * BLOCK)) > 0.5:
            print(f"FAIL: after the silence at block {s} playback resumed from frame {source[full] - 10 * BLOCK:.1f}")
            return 1
        before = source[(s - 2) * BLOCK + BLOCK - 1]
        resumed_at.append(resume)
        print(f"jump at output frame {(s - 1) * BLOCK}: last full-level frame {before:.0f}, "
              f"resumed exactly at frame 88200 (output frame {resume})")

    passes = np.diff(resumed_at[1:])
    if len(set(passes.tolist())) != 1:
        print(f"FAIL: the passes differ in length: {passes.tolist()}")
        return 1
    if not 88200 <= passes[0] <= 88200 + 16 * BLOCK:
        print(f"FAIL: a pass lasts {passes[0]} frames")
        return 1
    print(f"{len(starts)} jumps, every pass {passes[0]} output frames: loop holds, play after play")

    # --start-bar: play starts at the start of bar index 5 (frame 220 500).
    start = work / "start.wav"
    subprocess.run([render_tool, str(piece), str(start), "--start-bar", "5", "--seconds", "1"], check=True,
                   stdout=subprocess.DEVNULL)
    heard = read_render(start) / SCALE
    first_full = 13 * BLOCK   # two silent blocks, one block of delay, ten of fade-in
    if abs(heard[first_full] - (5 * RATE + 10 * BLOCK)) > 0.5 or np.any(heard[:3 * BLOCK]):
        print(f"FAIL: --start-bar 5 played frame {heard[first_full]:.1f} at output frame {first_full}")
        return 1
    print("--start-bar 5 starts exactly at frame 220500")

    if check_device_rates(render_tool, piece, work):
        return 1

    for first, last, extra in [(0, 2, []), (5, BARS, []), (2, 4, ["--block-sizes", "64,700,512,1500,333,9000"]),
                               (0, 3, ["--block-sizes", "128,4096,17"]), (6, BARS, ["--block-sizes", "2048,100,513"])]:
        if check_any_loop(render_tool, piece, work, first, last, extra):
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
