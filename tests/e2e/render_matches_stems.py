#!/usr/bin/python3
"""Checks that a render of a piece equals the sum of its stems.

    render_matches_stems.py PIECE_FOLDER RENDER.wav [--block-size 512] [--block-sizes A,B,...]

The player is silent for two blocks after play and fades in over the next ten, and the
tempo stretcher's pass-through path delays everything by one block; the reference track
stops four blocks before its end and the last blocks fade. Outside those fades every
sample of the render must equal the plain sum of the stems at the same position, shifted
by three blocks. With --block-sizes (the device changing its period every block, as
quintara-render --block-sizes does) the two silent blocks and the ten of fade-in are the
first device blocks of that cycle, and the delay stays one announced block. When the
render's rate is not the stems' (a 48 kHz device playing a 44.1 kHz piece), the stem sum
is first converted as each track's resampler converts its file (resample_like_track):
the same bound holds, as only the rounding of single against double precision differs.
Prints the figures and exits non-zero on a mismatch.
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


def resample_like_track(audio, ratio, frames):
    """What a track's resampler (JUCE's ResamplingAudioSource, flushed at the track's
    start) makes of AUDIO at RATIO = the file's rate / the device's: output frame m is the
    linear interpolation at input position m * RATIO, and its second-order low-pass at
    half the lower rate filters the result when it up-samples (the input, when it
    down-samples). The filter runs in the frequency domain, over zeros before the start
    and after the end, long enough for its response to die away."""
    def low_pass(signal):
        rate = 0.5 * ratio if ratio < 1.0 else 0.5 / ratio
        n = 1.0 / np.tan(np.pi * max(0.001, rate))
        c1 = 1.0 / (1.0 + np.sqrt(2.0) * n + n * n)
        b = np.array([c1, 2.0 * c1, c1])
        a = np.array([1.0, c1 * 2.0 * (1.0 - n * n), c1 * (1.0 - np.sqrt(2.0) * n + n * n)])
        size = 1 << int(np.ceil(np.log2(len(signal) + 16384)))
        z = np.exp(-2j * np.pi * np.fft.rfftfreq(size)[:, None] * np.arange(3)[None, :])
        response = (z @ b) / (z @ a)
        return np.fft.irfft(np.fft.rfft(signal, size, axis=0) * response[:, None], size, axis=0)[:len(signal)]

    if ratio > 1.0001:
        audio = low_pass(audio)
    position = np.arange(frames) * ratio
    index = np.floor(position).astype(np.int64)
    alpha = (position - index)[:, None]
    need = int(index[-1]) + 2
    padded = audio if len(audio) >= need else np.concatenate([audio, np.zeros((need - len(audio), audio.shape[1]))])
    out = padded[index] + alpha * (padded[index + 1] - padded[index])
    return low_pass(out) if ratio < 0.9999 else out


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
    total, stem_rate = None, None
    for stem in stems:
        stem_rate, audio = read_wav(stem)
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
    if rate != stem_rate:
        # The tracks start converting at the start frame: the sum is converted from there.
        total = resample_like_track(total[start:], stem_rate / rate, len(render))
        start = 0
        print(f"stems at {stem_rate} Hz, render at {rate} Hz: the stem sum is resampled as the tracks resample")
    last = min(len(render), len(total) - start + delay) - 6 * block   # before the end's fades
    expected = total[start + first - delay:start + last - delay]
    got = render[first:last]
    difference = np.abs(got - expected)
    peak = float(np.max(np.abs(expected)))
    worst = float(np.max(difference))
    correlation = float(np.corrcoef(got.ravel(), expected.ravel())[0, 1])
    print(f"{len(stems)} stems, {len(render)} frames rendered, compared frames {first}..{last} "
          f"({(last - first) / rate:.1f} s): stem-sum peak {peak:.4f}, largest difference {worst:.3g}, "
          f"correlation {correlation:.9f}")

    fade_in = render[delay:first, 0]
    print(f"fade-in region ramps from {abs(fade_in[:block]).max():.4f} to {abs(fade_in[-block:]).max():.4f}; "
          f"first {delay} frames silent: {bool(np.all(render[:delay] == 0))}")
    ok = worst <= 1e-5 and bool(np.all(render[:delay] == 0))
    print("render matches the stem sum" if ok else "MISMATCH")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
