#!/usr/bin/python3
"""Checks a recording of the player on a JACK server against the offline render of the
same piece at the same rate and block size.

    jack_capture_check.py CAPTURE.wav RENDER.wav --seconds S [--block-size 256]
                          [--aligned OUT.wav] [--xrun-frames "F1 F2 ..."] [--tolerance 1e-6]

Both start with silence before the music fades in: the render from its first block (play
is pressed before it), the recording from wherever play was pressed. The first sound
aligns them; a cross-correlation of the first seconds must find the same offset. Over the
S seconds played (less two blocks, since play and pause take effect at the start of the
next block) the recording must equal the render within the tolerance: the same engine
made both, with the same blocks. With --aligned the recording over that span is written
in the render's frame numbering, for render_matches_stems.py. --xrun-frames are the
recorder's frames at which the server reported an xrun: those inside the compared span
fail the check. Prints the figures and exits non-zero on a mismatch.
"""
import argparse
import pathlib
import struct
import sys

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from render_matches_stems import read_wav  # noqa: E402


def write_float_wav(path, rate, audio):
    data = audio.astype("<f4").tobytes()
    channels = audio.shape[1]
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 3, channels, rate, rate * 4 * channels, 4 * channels, 32) + b"data" + struct.pack("<I", len(data))
    pathlib.Path(path).write_bytes(header + data)


def first_sound(audio):
    loud = np.flatnonzero(np.any(audio != 0.0, axis=1))
    return int(loud[0]) if len(loud) else -1


def best_lag(capture, render, start, rate):
    """The lag of the recording against the render that correlates best over the render's
    first seconds of sound, searched a second either way of START; and that correlation."""
    length = 4 * rate
    reference = render[:length].sum(axis=1)
    low = max(0, start - rate)
    window = capture[low:low + length + 2 * rate].sum(axis=1)
    size = 1 << int(np.ceil(np.log2(len(window) + len(reference))))
    correlation = np.fft.irfft(np.fft.rfft(window, size) * np.conj(np.fft.rfft(reference, size)), size)[:len(window)]
    # Normalised by the energy of each stretch of the recording the render lies against.
    energy = np.concatenate([[0.0], np.cumsum(window * window)])
    usable = max(1, len(window) - len(reference) + 1)
    norms = np.sqrt((energy[len(reference):len(reference) + usable] - energy[:usable]) * np.dot(reference, reference))
    scores = correlation[:usable] / np.maximum(norms, 1e-30)
    k = int(np.argmax(scores))
    return low + k, float(scores[k])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("capture")
    parser.add_argument("render")
    parser.add_argument("--seconds", type=float, required=True, help="the seconds the player played")
    parser.add_argument("--block-size", type=int, default=256)
    parser.add_argument("--aligned", help="writes the recording over the compared span here")
    parser.add_argument("--xrun-frames", default="", help="recorder frames at which xruns were reported")
    parser.add_argument("--tolerance", type=float, default=1e-6, help="the largest difference allowed")
    args = parser.parse_args()

    rate, capture = read_wav(args.capture)
    render_rate, render = read_wav(args.render)
    if rate != render_rate or capture.shape[1] != 2 or render.shape[1] != 2:
        print(f"FAIL: the recording ({rate} Hz, {capture.shape[1]} channels) and the render ({render_rate} Hz, "
              f"{render.shape[1]} channels) are not both stereo at one rate")
        return 1

    sound_capture, sound_render = first_sound(capture), first_sound(render)
    if sound_capture < 0 or sound_render < 0:
        print(f"FAIL: no sound in the {'recording' if sound_capture < 0 else 'render'}")
        return 1
    offset = sound_capture - sound_render
    lag, score = best_lag(capture, render, offset, rate)
    print(f"first sound: recording frame {sound_capture}, render frame {sound_render}: offset {offset} frames "
          f"({offset / args.block_size:.2f} blocks); cross-correlation peak at offset {lag}, "
          f"normalised correlation {score:.9f}")
    ok = True
    if lag != offset:
        print(f"FAIL: the cross-correlation puts the recording at offset {lag}, not {offset}")
        ok = False

    span = int(round(args.seconds * rate)) - 2 * args.block_size
    held = min(len(capture) - offset, len(render))
    if offset < 0 or held < span:
        print(f"FAIL: the recording holds {held / rate:.3f} s of the play from its first sound, not {span / rate:.3f} s")
        return 1
    got = capture[offset:offset + span]
    expected = render[:span]
    difference = np.abs(got - expected)
    worst = float(difference.max())
    at = int(np.argmax(difference.max(axis=1)))
    differing = int(np.count_nonzero(difference))
    correlation = float(np.corrcoef(got.ravel(), expected.ravel())[0, 1])
    print(f"recording against the render over {span} frames ({span / rate:.3f} s): largest difference {worst:.3g} "
          f"(at render frame {at}), {differing} of {difference.size} samples differ, correlation {correlation:.12f}, "
          f"peak {float(np.abs(expected).max()):.4f}")
    if worst > args.tolerance:
        first = int(np.flatnonzero(difference.max(axis=1) > args.tolerance)[0])
        print(f"FAIL: the recording differs from the render by up to {worst:.3g} (allowed {args.tolerance:g}), "
              f"first at render frame {first} (recorder frame {first + offset}, {first / rate:.3f} s into the play)")
        ok = False

    # After the pause the recording falls silent.
    tail = capture[offset + span:]
    silent_tail = len(tail) > args.block_size * 16 and bool(np.all(tail[-args.block_size * 4:] == 0.0))
    print(f"after the compared span: {len(tail)} frames, silent at the end: {silent_tail}")
    if not silent_tail:
        print("FAIL: the recording does not end in the silence of the pause")
        ok = False

    xruns = [int(f) for f in args.xrun_frames.split()]
    during = [f for f in xruns if offset <= f <= offset + span]
    print(f"recorder xruns: {len(xruns)} in all, {len(during)} during the play")
    if during:
        print(f"FAIL: xruns during the play at recorder frames {' '.join(map(str, during))}")
        ok = False

    if args.aligned:
        # In the render's numbering: the silence before the first sound is the render's.
        write_float_wav(args.aligned, rate, got)
    print("recording matches the render" if ok else "MISMATCH")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
