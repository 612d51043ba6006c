#!/usr/bin/python3
"""Builds the demo piece that the player installs on a first start.

    make_demo_piece.py OUT_FOLDER [--jobs N] [--soundfont FILE.sf2] [--keep-folder]
    make_demo_piece.py --print-name

The piece is the Genevan psalm tune "Old Hundredth" (Louis Bourgeois, 1551) in a
four-voice chorale setting written down below, played twice: first by the strings with
the woodwinds joining in, then by the full orchestra with a slower last bar. Every
instrument's line becomes one MIDI file, fluidsynth renders each one with the same
settings (so the stems are sample-aligned), one common gain keeps the stem sum below
full scale, and the piece folder is zipped into a package:

    OUT/<Composer>_<Title>_<Detail>.qnt          the package (ZIP, one top-level folder)
    OUT/<Composer>_<Title>_<Detail>.report.json  bar map, onsets per bar and level figures
    OUT/midi/<code>_<Name>.mid                   the score, one file per stem

The bar map has one click per bar at the first sample of the bar, computed from the
integer tempo map of the MIDI files. The output is the same, byte for byte, on every run.
Needs Debian's fluidsynth, fluid-soundfont-gm, python3-mido and python3-numpy.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import wave
import zipfile
from fractions import Fraction
from xml.sax.saxutils import escape

COMPOSER, TITLE, DETAIL = "Bourgeois", "OldHundredth", "Chorale"
PIECE_NAME = f"{COMPOSER}_{TITLE}_{DETAIL}"

SAMPLE_RATE = 44100
PPQ = 480
BAR_TICKS = 4 * PPQ          # the whole piece is in 4/4
TAIL_SECONDS = 3             # kept after the last bar for the reverberation to die away
MIX_PEAK = 0.891             # the stem sum peaks at -1 dBFS
DATE = "2026 11 1"           # 1 December 2026 (months count from 0)
ZIP_TIME = (2026, 12, 1, 0, 0, 0)
DEFAULT_SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"

COMPOSER_EN = (
    "Louis Bourgeois (about 1510 - about 1560) was a French composer and music theorist who "
    "worked in Geneva from 1541 to 1552. He set and edited the melodies of the Genevan Psalter; "
    "one of them, first printed in 1551, is the tune known in English as the Old Hundredth, "
    "still sung all over the world. This short setting for orchestra, a chorale heard twice, the "
    "second time by the full orchestra, was written for Quintara as its demo piece.")
COMPOSER_FR = (
    "Louis Bourgeois (vers 1510 - vers 1560) est un compositeur et th\u00e9oricien fran\u00e7ais "
    "qui travailla \u00e0 Gen\u00e8ve de 1541 \u00e0 1552. Il harmonisa et publia les m\u00e9lodies du "
    "Psautier de Gen\u00e8ve ; l'une d'elles, imprim\u00e9e pour la premi\u00e8re fois en 1551, est "
    "l'air connu en anglais sous le nom d'Old Hundredth, chant\u00e9 aujourd'hui encore dans le "
    "monde entier. Cette courte version pour orchestre, un choral entendu deux fois, la seconde "
    "par tout l'orchestre, a \u00e9t\u00e9 \u00e9crite pour Quintara comme pi\u00e8ce de d\u00e9monstration.")

# ----------------------------------------------------------------------------- the score

NOTE_STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def pitch(name):
    """"F#4" -> 66 (middle C is C4 = 60)."""
    step = NOTE_STEPS[name[0]]
    accidental = name[1:].count("#") - name[1:].count("b")
    return 12 * (int(name.lstrip("ABCDEFG#b")) + 1) + step + accidental


# One verse of the chorale, bar by bar: (beats, soprano, alto, tenor, bass). Four phrases
# of three bars; every bar begins with a new chord.
VERSE = [
    [(2, "D5", "A4", "F#4", "D3"), (1, "D5", "B4", "G4", "G2"), (1, "C#5", "G4", "E4", "A2")],
    [(1, "B4", "F#4", "D4", "B2"), (1, "A4", "F#4", "D4", "D3"), (1, "D5", "F#4", "D4", "B2"),
     (1, "E5", "A4", "C#4", "A2")],
    [(4, "F#5", "A4", "D4", "D3")],
    [(2, "F#5", "A4", "D4", "D3"), (1, "F#5", "B4", "D4", "B2"), (1, "F#5", "B4", "D4", "G2")],
    [(1, "E5", "G4", "B3", "G3"), (1, "D5", "A4", "D4", "F#3"), (1, "G5", "G4", "E4", "E3"),
     (1, "F#5", "A4", "A3", "D3")],
    [(2, "E5", "A4", "C#4", "A2"), (2, "E5", "G4", "C#4", "A2")],
    [(2, "D5", "F#4", "A3", "D3"), (1, "E5", "E4", "A3", "C#3"), (1, "F#5", "D4", "F#3", "B2")],
    [(1, "E5", "E4", "G3", "G2"), (1, "D5", "A4", "A3", "F#2"), (1, "B4", "G4", "D4", "G2"),
     (1, "C#5", "G4", "A3", "A2")],
    [(2, "D5", "F#4", "A3", "D3"), (2, "D5", "A4", "F#4", "D3")],
    [(2, "A5", "D5", "F#4", "D3"), (1, "F#5", "D5", "A4", "F#3"), (1, "D5", "B4", "G4", "G3")],
    [(1, "E5", "B4", "G4", "E3"), (1, "G5", "A4", "E4", "C#3"), (1, "F#5", "A4", "D4", "D3"),
     (1, "E5", "G4", "C#4", "A2")],
    [(4, "D5", "F#4", "A3", "D3")],
]
VERSE_BARS = len(VERSE)
NUM_BARS = 2 * VERSE_BARS
VOICES = {"S": 1, "A": 2, "T": 3, "B": 4}

# Quarter notes per minute from a (bar, beat) on, bars and beats counted from 1: a breath
# before the second verse and a slowing down into the last chord.
TEMPI = [((1, 1), 84), ((12, 3), 78), ((13, 1), 84), ((23, 3), 76), ((23, 4), 68), ((24, 1), 58)]


def bar_tick(bar, beat=1):
    return (bar - 1) * BAR_TICKS + (beat - 1) * PPQ


def chorale_notes(voice, bars, octave=0):
    """The notes of one voice over the given bars (of both verses): (tick, ticks, key)."""
    notes = []
    for bar in bars:
        tick = bar_tick(bar)
        for chord in VERSE[(bar - 1) % VERSE_BARS]:
            length = chord[0] * PPQ
            notes.append((tick, length, pitch(chord[VOICES[voice]]) + 12 * octave))
            tick += length
    return notes


def pulsed(notes, pulse=PPQ // 2):
    """The same notes repeated in eighths, the way the inner strings drive the second verse."""
    out = []
    for tick, length, key in notes:
        out += [(t, pulse, key) for t in range(tick, tick + length, pulse)]
    return out


def timpani_notes():
    hits = [(13, 1, "D3", 1), (14, 4, "A2", 1), (15, 1, "D3", 2), (16, 1, "D3", 1), (18, 1, "A2", 2),
            (18, 3, "A2", 1), (19, 1, "D3", 2), (21, 1, "D3", 2), (22, 3, "D3", 1), (23, 4, "A2", 1)]
    notes = [(bar_tick(bar, beat), beats * PPQ, pitch(key)) for bar, beat, key, beats in hits]
    # A roll through most of the last chord, then a last stroke.
    roll = bar_tick(24)
    notes += [(roll + i * PPQ // 4, PPQ // 4, pitch("D3")) for i in range(12)]
    notes.append((bar_tick(24, 4), PPQ, pitch("D3")))
    return notes


def phrase_bars(*phrases):
    """Bar numbers of the given phrases (1 to 8, three bars each)."""
    return [3 * (p - 1) + i for p in phrases for i in (1, 2, 3)]


# Dynamics are MIDI velocities per verse.
SOFT, FULL = 62, 84


def with_velocity(notes, first, second=None):
    second = first if second is None else second
    return [(t, n, k, first if t < bar_tick(VERSE_BARS + 1) else second) for t, n, k in notes]


def stem_notes(stem):
    code = stem["code"]
    every = list(range(1, NUM_BARS + 1))
    if code == "003":   # flute: the tune in phrases 3 and 4, an octave up in the second verse
        return with_velocity(chorale_notes("S", phrase_bars(3, 4)), SOFT) + \
            with_velocity(chorale_notes("S", phrase_bars(5, 6, 7, 8), 1), FULL - 6)
    if code == "008":   # oboe: the tune from the second phrase on, the alto in the woodwinds' phrase
        return with_velocity(chorale_notes("S", phrase_bars(2)) + chorale_notes("A", phrase_bars(3))
                             + chorale_notes("S", phrase_bars(4, 5, 6, 7, 8)), SOFT, FULL - 4)
    if code == "015":   # clarinet: alto, then tenor while the strings rest
        return with_velocity(chorale_notes("A", phrase_bars(2)) + chorale_notes("T", phrase_bars(3))
                             + chorale_notes("A", phrase_bars(4, 5, 6, 7, 8)), SOFT, FULL - 4)
    if code == "021":   # bassoon: tenor, then the bass
        return with_velocity(chorale_notes("T", phrase_bars(2)) + chorale_notes("B", phrase_bars(3, 4, 5, 6, 7, 8)),
                             SOFT, FULL - 4)
    if code == "033":   # horn: tenor, softly in the last phrase of the first verse
        return with_velocity(chorale_notes("T", phrase_bars(4, 5, 6, 7, 8)), SOFT - 6, FULL - 6)
    if code == "042":   # trumpet: the tune in the second verse
        return with_velocity(chorale_notes("S", phrase_bars(5, 6, 7, 8)), FULL)
    if code == "048":   # trombone: the bass in the second verse
        return with_velocity(chorale_notes("B", phrase_bars(5, 6, 7, 8)), FULL - 6)
    if code == "061":
        return with_velocity(timpani_notes(), FULL + 6)
    strings = [b for b in every if b not in phrase_bars(3)]   # the woodwinds play phrase 3 alone
    second = phrase_bars(5, 6, 7, 8)[:-2]                       # the inner strings pulse until the last bar but one
    if code == "077":
        return with_velocity(chorale_notes("S", strings), SOFT, FULL)
    if code in ("082", "087"):
        voice = "A" if code == "082" else "T"
        held = [b for b in strings if b not in second]
        return with_velocity(chorale_notes(voice, held) + pulsed(chorale_notes(voice, second)), SOFT, FULL - 8)
    if code == "092":
        return with_velocity(chorale_notes("B", strings), SOFT, FULL)
    if code == "097":   # the basses sound an octave below the cellos
        return with_velocity(chorale_notes("B", strings, -1), SOFT, FULL)
    raise ValueError(code)


# code, file name, General MIDI program, pan (0 left .. 127 right), channel volume
STEMS = [
    {"code": "003", "name": "Flute", "program": 73, "pan": 58, "volume": 96},
    {"code": "008", "name": "Oboe", "program": 68, "pan": 70, "volume": 92},
    {"code": "015", "name": "Clarinet", "program": 71, "pan": 54, "volume": 100},
    {"code": "021", "name": "Bassoon", "program": 70, "pan": 74, "volume": 104},
    {"code": "033", "name": "Horn", "program": 60, "pan": 40, "volume": 96},
    {"code": "042", "name": "Trumpet", "program": 56, "pan": 78, "volume": 84},
    {"code": "048", "name": "Trombone", "program": 57, "pan": 88, "volume": 84},
    {"code": "061", "name": "Timpani", "program": 47, "pan": 64, "volume": 96},
    {"code": "077", "name": "Violins1", "program": 48, "pan": 24, "volume": 110},
    {"code": "082", "name": "Violins2", "program": 48, "pan": 44, "volume": 100},
    {"code": "087", "name": "Violas", "program": 48, "pan": 84, "volume": 100},
    {"code": "092", "name": "Celli", "program": 42, "pan": 100, "volume": 110},
    {"code": "097", "name": "Basses", "program": 43, "pan": 108, "volume": 110},
]

# ---------------------------------------------------------------------------- timing


def tempo_events():
    """(tick, microseconds per quarter note) as the MIDI files store them."""
    import mido
    return [(bar_tick(bar, beat), mido.bpm2tempo(bpm)) for (bar, beat), bpm in TEMPI]


def exact_seconds(tick, tempi):
    """Seconds from the start to a tick under the integer tempo map, as an exact fraction."""
    seconds, last_tick, last_tempo = Fraction(0), 0, tempi[0][1]
    for change_tick, tempo in tempi:
        if change_tick >= tick:
            break
        seconds += Fraction((change_tick - last_tick) * last_tempo, PPQ * 1_000_000)
        last_tick, last_tempo = change_tick, tempo
    return seconds + Fraction((tick - last_tick) * last_tempo, PPQ * 1_000_000)


def sample_at(tick, tempi):
    """The sample at which a tick sounds: the exact time rounded half up."""
    return int(exact_seconds(tick, tempi) * SAMPLE_RATE + Fraction(1, 2))


# ------------------------------------------------------------------------- MIDI files


def articulated(notes):
    """Note-on and note-off times: every note is re-struck, so it ends a little early."""
    out = []
    for tick, length, key, velocity in notes:
        gap = 40 if length <= PPQ // 2 else (60 if length <= PPQ else 90)
        out.append((tick, max(length - gap, length // 2), key, velocity))
    return out


def write_midi(path, stem, notes, end_tick):
    import mido
    conductor = mido.MidiTrack()
    events = [(0, mido.MetaMessage("track_name", name="Old Hundredth"))]
    events.append((0, mido.MetaMessage("time_signature", numerator=4, denominator=4)))
    events.append((0, mido.MetaMessage("key_signature", key="D")))
    events += [(tick, mido.MetaMessage("set_tempo", tempo=tempo)) for tick, tempo in tempo_events()]
    events += [(bar_tick(bar), mido.MetaMessage("marker", text=f"bar {bar}")) for bar in range(1, NUM_BARS + 1)]
    append_sorted(conductor, events)

    line = mido.MidiTrack()
    events = [(0, mido.MetaMessage("track_name", name=stem["name"])),
              (0, mido.Message("program_change", program=stem["program"])),
              (0, mido.Message("control_change", control=7, value=stem["volume"])),
              (0, mido.Message("control_change", control=10, value=stem["pan"])),
              (0, mido.Message("control_change", control=91, value=48)),
              (0, mido.Message("control_change", control=93, value=0))]
    for tick, length, key, velocity in articulated(notes):
        events.append((tick + length, mido.Message("note_off", note=key, velocity=0)))
        events.append((tick, mido.Message("note_on", note=key, velocity=velocity)))
    # An undefined controller at the same tick in every file, so all files last as long.
    events.append((end_tick, mido.Message("control_change", control=110, value=0)))
    append_sorted(line, events)

    midi = mido.MidiFile(type=1, ticks_per_beat=PPQ)
    midi.tracks += [conductor, line]
    midi.save(path)


def append_sorted(track, events):
    """Appends (absolute tick, message) pairs in time order; at one tick note-offs come first."""
    import mido
    order = sorted(range(len(events)), key=lambda i: (events[i][0], events[i][1].type != "note_off", i))
    now = 0
    for i in order:
        tick, message = events[i]
        track.append(message.copy(time=tick - now))
        now = tick
    track.append(mido.MetaMessage("end_of_track", time=0))


# -------------------------------------------------------------------------- rendering


def render(midi_path, raw_path, soundfont):
    """Renders one MIDI file to 32-bit float stereo; every stem with the same settings."""
    command = ["fluidsynth", "-n", "-i", "-q", "-F", str(raw_path), "-T", "raw", "-O", "float", "-E", "little",
               "-r", str(SAMPLE_RATE), "-g", "0.5", "-R", "1", "-C", "0",
               "-o", f"synth.sample-rate={SAMPLE_RATE}", "-o", "synth.cpu-cores=1",
               "-o", "synth.polyphony=512", "-o", "player.timing-source=sample",
               "-o", "synth.dynamic-sample-loading=1",
               "-o", "synth.reverb.room-size=0.55", "-o", "synth.reverb.level=0.5",
               str(soundfont), str(midi_path)]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0 or not raw_path.exists():
        raise SystemExit(f"fluidsynth failed on {midi_path}:\n{result.stderr}")


def load_raw(path, frames):
    import numpy as np
    audio = np.fromfile(path, dtype="<f4").reshape(-1, 2)
    out = np.zeros((frames, 2), dtype=np.float32)
    out[:min(frames, len(audio))] = audio[:frames]
    return out


def write_wav(path, samples):
    with wave.open(str(path), "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(SAMPLE_RATE)
        out.writeframes(samples.astype("<i2").tobytes())


# --------------------------------------------------------------------------- metadata


def float_text(value):
    """A float as the player writes it: widened to double, 20 significant digits."""
    import numpy as np
    return "%.20g" % float(np.float32(value))


def metadata(peak, bars):
    values = [("EncryptionType", "1"), ("MUTE_KEYBOARDS_1", "0"), ("MUTE_KEYBOARDS_2", "0"),
              ("PEAK", float_text(peak)), ("VOLUME_MULT", "1"),
              ("COMPOSER_DESCRIPTION_EN", COMPOSER_EN), ("COMPOSER_DESCRIPTION_FR", COMPOSER_FR),
              ("DATE", DATE), ("PIECE_DESCRIPTION_USER_TOP", ""), ("VERSION", "1.0")]
    quote = {'"': "&quot;", "'": "&apos;"}
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<PIECE_DATA>", "  <GLOBAL>"]
    lines += [f'    <{key} value="{escape(value, quote)}"/>' for key, value in values]
    lines += ["  </GLOBAL>", "  <BARS>"]
    lines += [f'    <click sample="{sample}" index="{number}"/>' for number, sample in bars]
    lines += ["  </BARS>", "  <INSTALL>", f'    <ComposerFolder value="{COMPOSER}"/>', '    <IsUserFile value="0"/>',
              "  </INSTALL>", "</PIECE_DATA>"]
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def write_package(folder, package):
    """A ZIP whose single top-level entry is the piece folder, with fixed dates and modes."""
    partial = package.with_suffix(".partial")
    with zipfile.ZipFile(partial, "w") as archive:
        for path in sorted(p for p in folder.rglob("*") if p.is_file()):
            info = zipfile.ZipInfo(f"{folder.name}/{path.relative_to(folder).as_posix()}", ZIP_TIME)
            info.external_attr = 0o644 << 16
            info.create_system = 3
            # The stems hardly compress: the fastest level saves as much as any.
            archive.writestr(info, path.read_bytes(), zipfile.ZIP_DEFLATED, 1)
    os.replace(partial, package)


# ------------------------------------------------------------------------------- main


def build(out, jobs, soundfont, keep_folder):
    import numpy as np

    out.mkdir(parents=True, exist_ok=True)
    midi_folder = out / "midi"
    shutil.rmtree(midi_folder, ignore_errors=True)
    midi_folder.mkdir()
    tempi = tempo_events()
    end_of_music = bar_tick(NUM_BARS + 1)
    final_bpm = TEMPI[-1][1]
    end_tick = end_of_music + TAIL_SECONDS * final_bpm * PPQ // 60 + PPQ
    frames = sample_at(end_of_music, tempi) + TAIL_SECONDS * SAMPLE_RATE

    score = {stem["code"]: stem_notes(stem) for stem in STEMS}
    for stem in STEMS:
        write_midi(midi_folder / f"{stem['code']}_{stem['name']}.mid", stem, score[stem["code"]], end_tick)

    with tempfile.TemporaryDirectory(dir=out) as scratch:
        scratch = pathlib.Path(scratch)
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            tasks = [pool.submit(render, midi_folder / f"{s['code']}_{s['name']}.mid", scratch / f"{s['code']}.raw",
                                 soundfont) for s in STEMS]
            for task in tasks:
                task.result()

        total = np.zeros((frames, 2))
        for stem in STEMS:
            total += load_raw(scratch / f"{stem['code']}.raw", frames)   # summed in double precision
        gain = MIX_PEAK / float(np.max(np.abs(total)))
        del total

        work = scratch / f"{PIECE_NAME}.qnt"
        audio = work / "Audio Files"
        audio.mkdir(parents=True)
        (work / "Contents").mkdir()
        (work / "Contents" / "PkgInfo").write_bytes(b"BNDL")
        levels, peak = [], 0
        for stem in STEMS:
            samples = load_raw(scratch / f"{stem['code']}.raw", frames).astype(np.float64)
            samples = np.clip(np.rint(samples * gain * 32768), -32768, 32767)
            samples = samples.astype(np.int16)
            write_wav(audio / f"{stem['code']}_{stem['name']}.wav", samples)
            stem_peak = int(np.max(np.abs(samples.astype(np.int32))))
            rms = float(np.sqrt(np.mean((samples.astype(np.float64) / 32768) ** 2)))
            levels.append({"file": f"{stem['code']}_{stem['name']}.wav", "code": stem["code"],
                           "peak": stem_peak / 32768, "rms_dbfs": round(20 * np.log10(max(rms, 1e-12)), 2),
                           "notes": len(score[stem["code"]])})
            peak = max(peak, stem_peak)

        bars = [(bar, sample_at(bar_tick(bar), tempi)) for bar in range(1, NUM_BARS + 1)]
        (work / "QuinMeta.qntb").write_bytes(metadata(peak / 32768, bars))
        package = out / f"{PIECE_NAME}.qnt"
        write_package(work, package)
        if keep_folder:
            folder = out / "piece" / work.name
            shutil.rmtree(folder, ignore_errors=True)
            folder.parent.mkdir(exist_ok=True)
            shutil.move(str(work), str(folder))

    onsets = {}
    for stem in STEMS:
        for tick, _, _, _ in score[stem["code"]]:
            onsets.setdefault(tick // BAR_TICKS, {}).setdefault(tick, []).append(stem["code"])
    report = {
        "package": package.name,
        "sample_rate": SAMPLE_RATE,
        "ticks_per_quarter": PPQ,
        "meter": "4/4",
        "tempo_map": [{"tick": tick, "microseconds_per_quarter": tempo} for tick, tempo in tempi],
        "frames": frames,
        "seconds": round(frames / SAMPLE_RATE, 3),
        "gain": gain,
        "peak": peak / 32768,
        "bars": [{"index": number, "tick": bar_tick(number), "seconds": float(exact_seconds(bar_tick(number), tempi)),
                  "sample": sample,
                  "onsets": [{"tick": tick, "stems": codes} for tick, codes in sorted(onsets.get(number - 1, {}).items())]}
                 for number, sample in bars],
        "stems": levels,
    }
    (out / f"{PIECE_NAME}.report.json").write_text(json.dumps(report, indent=1) + "\n")
    return report


def main():
    parser = argparse.ArgumentParser(description="Builds the demo piece package.")
    parser.add_argument("out", nargs="?", type=pathlib.Path)
    parser.add_argument("--jobs", type=int, default=2, help="fluidsynth processes at a time")
    parser.add_argument("--soundfont", default=DEFAULT_SOUNDFONT)
    parser.add_argument("--keep-folder", action="store_true", help="also leave the piece folder in OUT/piece")
    parser.add_argument("--print-name", action="store_true", help="print the package's file name and stop")
    args = parser.parse_args()
    if args.print_name:
        print(f"{PIECE_NAME}.qnt")
        return 0
    if args.out is None:
        parser.error("an output folder is needed")
    if not pathlib.Path(args.soundfont).is_file():
        raise SystemExit(f"no soundfont at {args.soundfont}")
    report = build(args.out.resolve(), max(1, args.jobs), args.soundfont, args.keep_folder)
    print(f"{report['package']}: {len(report['bars'])} bars, {report['seconds']} s, {len(report['stems'])} stems, "
          f"peak {report['peak']:.4f}")
    for stem in report["stems"]:
        print(f"  {stem['file']:<18} peak {stem['peak']:.4f}  RMS {stem['rms_dbfs']:7.2f} dBFS  {stem['notes']} notes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
