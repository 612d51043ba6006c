#!/usr/bin/python3
"""Checks that a render of a piece equals the sum of its stems.

    render_matches_stems.py PIECE_FOLDER RENDER.wav [--block-size 512] [--block-sizes A,B,...]

The player is silent for two blocks after play and fades in over the next ten, and the
tempo stretcher's pass-through path delays everything by one block; the reference track
stops four blocks before its end and the last blocks fade. Outside those fades every
sample of the render must equal the plain sum of the stems at the same position, shifted
by three blocks. With --block-sizes (the device changing its period every block, as
quintara-render --block-sizes does) the two silent blocks and the ten of fade-in are the
first device blocks of that cycle, and the delay stays one announced block. Prints the
figures and exits non-zero on a mismatch.
"""
import argparse
import pathlib
import struct
import sys

import numpy as np


def read_wav(path):
    data = pathlib.Path(path).read_bytes()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path} is not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    code, channels, rate, _, _, bits = fmt
    if code == 0xFFFE:
        code = struct.unpack("<H", data[data.index(b"fmt ") + 8 + 24:][:2])[0]
    if code == 3 and bits == 32:
        values = np.frombuffer(samples, dtype="<f4").astype(np.float64)
    elif code == 1 and bits == 16:
        values = np.frombuffer(samples, dtype="<i2").astype(np.float64) / 32768.0
    elif code == 1 and bits == 32:
        values = np.frombuffer(samples, dtype="<i4").astype(np.float64) / 2147483648.0
    else:
        raise ValueError(f"{path}: unsupported format {code}/{bits}")
    return rate, values.reshape(-1, channels)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("piece")
    parser.add_argument("render")
    parser.add_argument("--block-size", type=int, default=512)
    parser.add_argument("--block-sizes", default="")
    parser.add_argument("--start-frame", type=int, default=0, help="the stems' frame play started from")
    parser.add_argument("--without", action="append", default=[], help="a stem left out of the sum (muted)")
    args = parser.parse_args()

    stems = sorted(stem for stem in (pathlib.Path(args.piece) / "Audio Files").glob("*.wav")
                   if stem.name not in args.without)
    total = None
    for stem in stems:
        _, audio = read_wav(stem)
        if audio.shape[1] == 1:
            audio = np.repeat(audio, 2, axis=1)
        total = audio.copy() if total is None else total[: len(audio)] + audio[: len(total)]
    rate, render = read_wav(args.render)

    block = args.block_size
    sizes = [int(n) for n in args.block_sizes.split(",")] if args.block_sizes else [block]
    cycle = [sizes[i % len(sizes)] for i in range(12)]
    delay = block + cycle[0] + cycle[1]    # two silent blocks after play, one block of pass-through
    first = block + sum(cycle)             # after the ten blocks of fade-in
    start = args.start_frame
    last = min(len(render), len(total) - start + delay) - 6 * block   # before the end's fades
    expected = total[start + first - delay:start + last - delay]
    got = render[first:last]
    difference = np.abs(got - expected)
    peak = float(np.max(np.abs(expected)))
    worst = float(np.max(difference))
    print(f"{len(stems)} stems, {len(render)} frames rendered, compared frames {first}..{last} "
          f"({(last - first) / rate:.1f} s): stem-sum peak {peak:.4f}, largest difference {worst:.3g}")

    fade_in = render[delay:first, 0]
    print(f"fade-in region ramps from {abs(fade_in[:block]).max():.4f} to {abs(fade_in[-block:]).max():.4f}; "
          f"first {delay} frames silent: {bool(np.all(render[:delay] == 0))}")
    ok = worst <= 1e-5 and bool(np.all(render[:delay] == 0))
    print("render matches the stem sum" if ok else "MISMATCH")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
