#!/usr/bin/python3
"""Writes the packages the installer tests use into a folder: a good one and hostile ones.

    make_hostile_packages.py OUT_FOLDER HOME_FOLDER
"""
import io
import pathlib
import stat
import struct
import sys
import zipfile

META = ('<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<PIECE_DATA>\r\n  <GLOBAL/>\r\n{install}</PIECE_DATA>\r\n')


def wav(frames=4410):
    data = b"\0\0" * 2 * frames
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 2, 44100, 44100 * 4, 4, 16) + b"data" + struct.pack("<I", len(data)) + data)


def meta(composer=None, user="1"):
    install = ""
    if composer is not None:
        install = (f'  <INSTALL>\r\n    <ComposerFolder value="{composer}"/>\r\n'
                   f'    <IsUserFile value="{user}"/>\r\n  </INSTALL>\r\n')
    return META.format(install=install).encode()


def package(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)


def main():
    out, home = pathlib.Path(sys.argv[1]), sys.argv[2]
    out.mkdir(parents=True, exist_ok=True)
    piece = "Test_Piece_One.qnt"
    good = [(f"{piece}/QuinMeta.qntb", meta()), (f"{piece}/Audio Files/001_flute.wav", wav())]

    package(out / "good.qnt", good)
    package(out / "Brahms_Symphony_One.qnt", [("QuinMeta.qntb", meta()), ("Audio Files/001_a.wav", wav())])
    package(out / "mine.qnt", [("Etude.qnt/QuinMeta.qntb", meta("me", "1")), ("Etude.qnt/Audio Files/001_a.wav", wav())])
    package(out / "no-metadata.qnt", [(f"{piece}/Audio Files/001_flute.wav", wav())])
    package(out / "few-fields.qnt", [("Solo.qnt/QuinMeta.qntb", meta())])

    # Hostile: each must fail and leave the good installation as it was.
    package(out / "dotdot.qnt", good + [(f"{piece}/../../../../escaped.txt", b"out")])
    package(out / "absolute.qnt", good + [("/tmp/quintara-absolute.txt", b"out")])
    package(out / "composer-dotdot.qnt", [(f"{piece}/QuinMeta.qntb", meta("../..", "1"))])
    package(out / "long-name.qnt", good + [(f"{piece}/" + "n" * 300 + ".wav", b"x")])
    # A file where an installed piece keeps the user's bookmarks or documents.
    package(out / "file-bookmarks.qnt", good + [(f"{piece}/Bookmarks", b"not a folder")])
    package(out / "file-resources.qnt", good + [(f"{piece}/Resources", b"not a folder")])
    package(out / "file-resources-user.qnt", good + [(f"{piece}/Resources/User", b"not a folder")])

    link = io.BytesIO()
    with zipfile.ZipFile(link, "w") as z:
        for name, data in good:
            z.writestr(name, data)
        info = zipfile.ZipInfo(f"{piece}/Audio Files/home")
        info.create_system = 3
        info.external_attr = (stat.S_IFLNK | 0o777) << 16
        z.writestr(info, home)
    (out / "symlink.qnt").write_bytes(link.getvalue())

    # A bomb: an entry that unpacks to far more than its header declares.
    bomb = io.BytesIO()
    with zipfile.ZipFile(bomb, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in good:
            z.writestr(name, data)
        z.writestr(f"{piece}/bomb.bin", b"\0" * (8 << 20))
    data = bytearray(bomb.getvalue())
    for signature, offset in ((b"PK\x01\x02", 24), (b"PK\x03\x04", 22)):
        start = 0
        while (start := data.find(signature, start)) >= 0:
            name_length = struct.unpack("<H", data[start + (28 if signature == b"PK\x01\x02" else 26):][:2])[0]
            header = 46 if signature == b"PK\x01\x02" else 30
            if data[start + header:start + header + name_length].endswith(b"bomb.bin"):
                data[start + offset:start + offset + 4] = struct.pack("<I", 1000)
            start += 4
    (out / "bomb.qnt").write_bytes(bytes(data))

    whole = (out / "good.qnt").read_bytes()
    (out / "truncated.qnt").write_bytes(whole[: len(whole) * 2 // 3])
    return 0


if __name__ == "__main__":
    sys.exit(main())
