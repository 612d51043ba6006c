#!/usr/bin/python3
"""Checks the demo piece package that the build makes.

    demo_piece_check.py package PACKAGE.qnt CATALOGUE.xml
    demo_piece_check.py bars PACKAGE.qnt MIDI_FOLDER REPORT.json

"package": the archive holds one piece folder named like the package, with "Contents/
PkgInfo", a metadata file that parses and holds what the player reads (GLOBAL values, a bar
map, the composer folder), and 16-bit stereo stems of one length between 30 and 90 s whose
codes belong to the catalogue and cover the woodwinds, the brass and the strings; the stem
sum does not clip and PEAK is the loudest stem's peak.

"bars": every bar click lies on the exact sample at which the score's bar begins, computed
here from the MIDI files alone (time signatures and tempo changes, ticks to seconds to
samples); there are as many clicks as the score has bars; and the stem sum gets louder
within 15 ms after every bar start at which the score starts a note, while the loudness of
the audio lines up with all the score's note starts at a delay of 0 to 20 ms.

Prints the figures and exits non-zero on the first failed check.
"""
import io
import json
import math
import pathlib
import sys
import wave
import xml.etree.ElementTree as ET
import zipfile
from fractions import Fraction

import mido
import numpy as np

RATE = 44100
SECTIONS = {"woodwinds": "SECTION_WOODWINDS", "brass": "SECTION_BRASSES", "strings": "SECTION_STRINGS"}


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def read_package(path):
    """(folder name, {path inside the folder: bytes}) of a package with one top-level folder."""
    with zipfile.ZipFile(path) as archive:
        names = [info.filename for info in archive.infolist() if not info.is_dir()]
        tops = {name.split("/", 1)[0] for name in names}
        expect(len(tops) == 1, f"the archive has {len(tops)} top-level entries: {sorted(tops)}")
        top = tops.pop()
        expect(all("/" in name for name in names), "a file lies at the archive's top level")
        return top, {name.split("/", 1)[1]: archive.read(name) for name in names}


def read_stem(data):
    with wave.open(io.BytesIO(data)) as stem:
        shape = (stem.getnchannels(), stem.getsampwidth(), stem.getframerate())
        frames = np.frombuffer(stem.readframes(stem.getnframes()), dtype="<i2")
    return shape, frames.reshape(-1, shape[0]) if shape[1] == 2 else frames


def stems_of(files):
    return {name.split("/", 1)[1]: data for name, data in sorted(files.items()) if name.startswith("Audio Files/")}


def bar_clicks(metadata):
    root = ET.fromstring(metadata)
    return [(int(click.get("index")), int(click.get("sample"))) for click in root.find("BARS")]


# --------------------------------------------------------------------------- package


def check_package(package, catalogue):
    top, files = read_package(package)
    print(f"{package.name}: one folder {top}, {len(files)} files")
    expect(top == package.name, f"the folder is named {top}, the package {package.name}")
    fields = top[:-len(".qnt")].split("_")
    expect(len(fields) == 3 and all(fields), f"{top} is not composer_title_detail")
    expect(files.get("Contents/PkgInfo") == b"BNDL", "Contents/PkgInfo does not hold BNDL")

    root = ET.fromstring(files["QuinMeta.qntb"])
    expect(root.tag == "PIECE_DATA", f"the metadata's root is {root.tag}")
    expect([child.tag for child in root] == ["GLOBAL", "BARS", "INSTALL"], f"metadata children {[c.tag for c in root]}")
    values = {child.tag: child.get("value") for child in root.find("GLOBAL")}
    expect(values.get("EncryptionType") == "1", "the stems are not stored plain (EncryptionType 1)")
    for key in ("COMPOSER_DESCRIPTION_EN", "COMPOSER_DESCRIPTION_FR"):
        expect(len(values.get(key) or "") > 40, f"{key} is missing or short")
    expect(values["COMPOSER_DESCRIPTION_EN"] != values["COMPOSER_DESCRIPTION_FR"], "the two composer texts are equal")
    date = (values.get("DATE") or "").split(" ")
    expect(len(date) == 3 and all(field.isdigit() for field in date), f"DATE {values.get('DATE')!r}")
    expect(float(values.get("VOLUME_MULT", "nan")) == 1.0, "VOLUME_MULT is not 1")
    install = {child.tag: child.get("value") for child in root.find("INSTALL")}
    expect(install.get("ComposerFolder") == fields[0], f"ComposerFolder {install.get('ComposerFolder')!r}")
    expect(install.get("IsUserFile") == "0", "the piece does not go to the store library")

    codes = {}
    for section in ET.parse(catalogue).getroot().iter("SECTION"):
        for instrument in section.iter("instrument"):
            codes[instrument.get("code")] = section.get("name")
    stems = stems_of(files)
    expect(len(stems) >= 3, f"only {len(stems)} stems")
    total, peaks, lengths, sections = None, {}, set(), set()
    for name, data in stems.items():
        expect(name.endswith(".wav") and name[3] == "_", f"stem name {name}")
        expect(name[:3] in codes, f"{name}: code {name[:3]} is not in the catalogue")
        sections.add(codes[name[:3]])
        shape, audio = read_stem(data)
        expect(shape == (2, 2, RATE), f"{name}: {shape[0]} channels, {8 * shape[1]} bits, {shape[2]} Hz")
        lengths.add(len(audio))
        peaks[name] = int(np.max(np.abs(audio.astype(np.int32))))
        rms = math.sqrt(float(np.mean((audio / 32768.0) ** 2)))
        print(f"  {name:<20} {codes[name[:3]]:<18} peak {peaks[name] / 32768:.4f}  RMS {20 * math.log10(rms):7.2f} dBFS")
        expect(peaks[name] > 0, f"{name} is silent")
        total = audio.astype(np.int64) if total is None else total + audio
    expect(len(lengths) == 1, f"the stems differ in length: {sorted(lengths)}")
    seconds = lengths.pop() / RATE
    mix_peak = float(np.max(np.abs(total))) / 32768
    print(f"  {seconds:.2f} s, stem-sum peak {mix_peak:.4f}, sections {sorted(sections)}")
    expect(30 <= seconds <= 90, f"the piece lasts {seconds:.2f} s")
    expect(mix_peak < 1.0, f"the stem sum clips (peak {mix_peak:.4f})")
    for family, section in SECTIONS.items():
        expect(section in sections, f"no {family} stem")
    expect(abs(float(values["PEAK"]) - max(peaks.values()) / 32768) < 1e-6,
           f"PEAK {values['PEAK']} is not the loudest stem's peak {max(peaks.values()) / 32768}")
    clicks = bar_clicks(files["QuinMeta.qntb"])
    expect(clicks and clicks[0][1] >= 0 and clicks[-1][1] < seconds * RATE, "the bar map lies outside the audio")
    print(f"package: {len(stems)} stems, {len(clicks)} bars, metadata complete")


# ------------------------------------------------------------------------------ bars


def absolute_events(midi):
    tick = 0
    for message in mido.merge_tracks(midi.tracks):
        tick += message.time
        yield tick, message


def score_of(midi_file):
    """Tempo map, meter changes, note starts and the last note's end of one MIDI file."""
    midi = mido.MidiFile(midi_file)
    tempi, meters, starts, end = [(0, 500000)], [(0, 4, 4)], [], 0
    for tick, message in absolute_events(midi):
        if message.type == "set_tempo":
            tempi = [t for t in tempi if t[0] != tick] + [(tick, message.tempo)]
        elif message.type == "time_signature":
            meters = [m for m in meters if m[0] != tick] + [(tick, message.numerator, message.denominator)]
        elif message.type == "note_on" and message.velocity > 0:
            starts.append(tick)
        elif message.type in ("note_off", "note_on"):
            end = max(end, tick)
    return midi.ticks_per_beat, tempi, meters, starts, end


def seconds_at(tick, quarter, tempi):
    seconds, last_tick, last_tempo = Fraction(0), 0, tempi[0][1]
    for change, tempo in tempi:
        if change > tick:
            break
        seconds += Fraction((change - last_tick) * last_tempo, quarter * 1_000_000)
        last_tick, last_tempo = change, tempo
    return seconds + Fraction((tick - last_tick) * last_tempo, quarter * 1_000_000)


def bar_starts(quarter, meters, end):
    """Ticks at which bars begin, by the time signatures, up to the bar that holds the end."""
    starts, tick = [], 0
    while tick < end:
        _, numerator, denominator = [m for m in meters if m[0] <= tick][-1]
        starts.append(tick)
        tick += numerator * quarter * 4 // denominator
    return starts


def rise_db(energy, t, window):
    """How much louder the window after each position is than the window before it, in dB."""
    t = np.asarray(t)
    before = (energy[t] - energy[np.clip(t - window, 0, None)]) / window
    after = (energy[t + window] - energy[t]) / window
    return 10 * np.log10((after + 1e-12) / (before + 1e-12))


def check_bars(package, midi_folder, report_file):
    _, files = read_package(package)
    clicks = bar_clicks(files["QuinMeta.qntb"])
    report = json.loads(report_file.read_text())
    midi_files = sorted(midi_folder.glob("*.mid"))
    expect(midi_files, f"no MIDI files in {midi_folder}")

    scores = [score_of(f) for f in midi_files]
    quarter, tempi, meters, _, _ = scores[0]
    for f, score in zip(midi_files, scores):
        expect(score[:3] == scores[0][:3], f"{f.name} has another tempo or meter map than {midi_files[0].name}")
    end = max(score[4] for score in scores)
    bars = bar_starts(quarter, meters, end)
    expected = [int(seconds_at(tick, quarter, tempi) * RATE + Fraction(1, 2)) for tick in bars]
    print(f"score: {len(midi_files)} MIDI files, {len(bars)} bars, {len(tempi)} tempo changes, "
          f"last note ends at {float(seconds_at(end, quarter, tempi)):.3f} s")
    expect(len(clicks) == len(bars), f"{len(clicks)} bar clicks for the score's {len(bars)} bars")
    expect(len(report["bars"]) == len(bars), f"the report counts {len(report['bars'])} bars")
    expect([number for number, _ in clicks] == list(range(1, len(bars) + 1)), "the bars are not numbered 1, 2, ...")
    wrong = [(n, s, e) for (n, s), e in zip(clicks, expected) if s != e]
    expect(not wrong, f"bar clicks off their exact samples (bar, click, exact): {wrong[:5]}")
    print(f"bar map: all {len(clicks)} clicks on the exact samples, bar 2 at {clicks[1][1]}, "
          f"last bar at {clicks[-1][1]}")

    stems = stems_of(files)
    mono = None
    for data in stems.values():
        _, audio = read_stem(data)
        audio = audio.astype(np.float64).sum(axis=1) / 65536
        mono = audio if mono is None else mono + audio
    energy = np.concatenate([[0.0], np.cumsum(mono * mono)])
    window, reach = int(0.010 * RATE), int(0.015 * RATE)

    note_ticks = sorted({tick for score in scores for tick in score[3]})
    onsets = np.array([int(seconds_at(tick, quarter, tempi) * RATE) for tick in note_ticks])
    # The delay at which the audio's loudness rises most, on average over every note start.
    lags = np.arange(-0.050, 0.1005, 0.001)
    onsets = onsets[(onsets > int(0.06 * RATE) + window) & (onsets < len(mono) - int(0.11 * RATE) - window)]
    mean_rise = [float(np.mean(rise_db(energy, onsets + int(lag * RATE), window))) for lag in lags]
    best = float(lags[int(np.argmax(mean_rise))])
    print(f"onsets: {len(onsets)} note starts; the loudness rises most {1000 * best:.0f} ms after them "
          f"({max(mean_rise):.2f} dB on average, {float(np.median(mean_rise)):.2f} dB at the median delay)")
    expect(0.0 <= best <= 0.020, f"the audio's note starts lie {1000 * best:.0f} ms from the score's")

    # Every bar that starts with a note gets louder within 15 ms; points half-way between
    # note starts far apart mostly do not, which shows the measure tells them apart.
    with_note = {bar: sample for (bar, sample), tick in zip(clicks, bars) if tick in note_ticks}
    rises = {bar: float(np.max(rise_db(energy, np.arange(sample, sample + reach + 1, 16), window)))
             for bar, sample in with_note.items() if sample + reach + window < len(mono)}
    weakest = min(rises, key=rises.get)
    quiet = [bar for bar, value in rises.items() if value < 0.5]
    between = [(a + b) // 2 for a, b in zip(onsets[:-1], onsets[1:]) if b - a > 0.3 * RATE]
    between_rises = [float(np.max(rise_db(energy, np.arange(p, p + reach + 1, 16), window))) for p in between]
    print(f"bar starts with a note: {len(rises)}, rise within 15 ms {np.mean(list(rises.values())):.2f} dB on average, "
          f"weakest bar {weakest} ({rises[weakest]:.2f} dB); {len(between)} points between notes: "
          f"{np.mean(between_rises):.2f} dB on average")
    expect(len(rises) == len(bars), f"only {len(rises)} of {len(bars)} bars start with a note")
    expect(not quiet, f"no onset within 15 ms of the start of bars {quiet}")
    expect(np.mean(list(rises.values())) > np.mean(between_rises) + 1.5,
           "bar starts are hardly louder than points between notes")
    print("bars: the bar map is exact and the audio starts its notes on it")


def main():
    try:
        if len(sys.argv) == 4 and sys.argv[1] == "package":
            check_package(pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]))
        elif len(sys.argv) == 5 and sys.argv[1] == "bars":
            check_bars(pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]), pathlib.Path(sys.argv[4]))
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
