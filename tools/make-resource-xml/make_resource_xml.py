#!/usr/bin/env python3
"""Writes the XML documents embedded in the application (resources/*.xml).

The orchestra catalogue, the default piece metadata, the stage grids and the four
default bookmarks are all written from the tables below, so that they can never
disagree with each other. Run it after changing a table and commit its output:
the build embeds the committed files and does not run this script.

    python3 tools/make-resource-xml/make_resource_xml.py resources/
"""
import sys
from pathlib import Path

import captions

# (column, section, shown, group, group "col", codes in catalogue order)
CATALOGUE = [
    (0, "SECTION_WOODWINDS", True, "GROUP_FLUTES", 1, "001 002 003 004 005 006 007"),
    (0, "SECTION_WOODWINDS", True, "GROUP_OBOES", 1, "008 009 010 011 012 013"),
    (0, "SECTION_WOODWINDS", True, "GROUP_CLARINETS", 1, "014 015 016 017 018 019 020"),
    (0, "SECTION_WOODWINDS", True, "GROUP_BASSONS", 1, "021 022 023 024 025 026"),
    (0, "SECTION_SAXES", True, "", 1, "053 054 055 056 057 058 059 060"),
    (1, "SECTION_BRASSES", True, "GROUP_HORNS", 1, "033 034 035 036 037 038 039 040"),
    (1, "SECTION_BRASSES", True, "GROUP_TRUMPETS", 1, "041 042 043 044 045 046 158"),
    (1, "SECTION_BRASSES", True, "GROUP_TROMBONES", 1, "048 049 050 051 052"),
    (1, "SECTION_BRASSES", True, "GROUP_TUBAS", 1, "031 032 027 028 029 030"),
    (1, "SECTION_PERCUSSION", True, "", 1, "061 062 065 066 067 068 069 070"),
    (2, "SECTION_STRINGS", True, "GROUP_VIOLINS_I", 1, "077 078 079 080 081"),
    (2, "SECTION_STRINGS", True, "GROUP_VIOLINS_II", 1, "082 083 084 085 086"),
    (2, "SECTION_STRINGS", True, "GROUP_VIOLAS", 1, "087 088 089 090 091"),
    (2, "SECTION_STRINGS", True, "GROUP_CELLI", 1, "092 093 094 095 096"),
    (2, "SECTION_STRINGS", True, "GROUP_DOOUBLEBASSES", 1, "097 098 099 100"),
    (2, "SECTION_HARPS", True, "", 1, "063 064"),
    (2, "SECTION_KEYBOARDS", True, "", 1, "071 072"),
    (3, "SECTION_SOLO_STRINGS", True, "GROUP_SOLO_VIOLIN_I", 2,
     "101 102 103 104 105 129 130 131 132 133 134 135 136 137"),
    (3, "SECTION_SOLO_STRINGS", True, "GROUP_SOLO_VIOLIN_II", 2,
     "106 107 108 109 138 139 140 141 142 143 144 145 146 147"),
    (3, "SECTION_SOLO_STRINGS", True, "GROUP_SOLO_VIOLAS", 2, "110 111 112 113 114 115 148 149 150 151"),
    (3, "SECTION_SOLO_STRINGS", True, "GROUP_SOLO_CELLI", 2, "116 117 118 119 120 121 152 153 154 155"),
    (3, "SECTION_SOLO_STRINGS", True, "GROUP_SOLO_DBASSES", 2, "122 123 124 125 126 127 156 157"),
    (3, "SECTION_REDUCTIONS", True, "", 2, "073 074 076 047"),
    (3, "SECTION_AMBIENCE", False, "", 1, "128"),
]

# English instrument names: desks of a group are numbered in catalogue order
# within each family; a name without "{n}" stands alone.
FAMILIES = [
    ("001 002", "Piccolo {n}"), ("003 004 005 006", "Flute {n}"), ("007", "Alto Flute"),
    ("008 009 010 011", "Oboe {n}"), ("012 013", "English Horn {n}"),
    ("014", "Eb Clarinet"), ("015 016 017 018", "Clarinet {n}"), ("019 020", "Bass Clarinet {n}"),
    ("021 022 023 024", "Bassoon {n}"), ("025 026", "Contrabassoon {n}"),
    ("053", "Sopr. Sax 1 (+Sopranino)"), ("054", "Soprano Sax 2"), ("055 056", "Alto Sax {n}"),
    ("057 058", "Tenor Sax {n}"), ("059", "Baritone Sax 1"), ("060", "Bar. Sax 2 (+Bass)"),
    ("033 034 035 036 037 038 039 040", "Horn {n}"),
    ("041", "Piccolo Trumpet"), ("042 043 044 045 046 158", "Trumpet {n}"),
    ("048 049 050", "Trombone {n}"), ("051 052", "Bass Trombone {n}"),
    ("031 032", "Tuba {n}"), ("027 028 029 030", "Wagner Tuba {n}"),
    ("061 062", "Timpani {n}"), ("065 066 067 068 069 070", "Percussion {n}"),
    ("063 064", "Harp {n}"), ("071 072", "Keyboard {n}"),
    ("073 074 076 047", "Reduction {n}"), ("128", "Ambience"),
]
TUTTI = [("077 078 079 080 081", "Violins I"), ("082 083 084 085 086", "Violins II"),
         ("087 088 089 090 091", "Viola"), ("092 093 094 095 096", "Celli"),
         ("097 098 099 100", "Doublebasses")]
SOLO = [("GROUP_SOLO_VIOLIN_I", "Violin I solo {n}"), ("GROUP_SOLO_VIOLIN_II", "Violin II solo {n}"),
        ("GROUP_SOLO_VIOLAS", "Viola Solo {n}"), ("GROUP_SOLO_CELLI", "Cello Solo {n}"),
        ("GROUP_SOLO_DBASSES", "Doublebass Solo {n}")]


def english_names():
    names = {}
    for codes, form in FAMILIES:
        for n, code in enumerate(codes.split(), 1):
            names[code] = form.format(n=n)
    for codes, word in TUTTI:
        for i, code in enumerate(codes.split()):
            names[code] = f"{word} Tutti (a)" if i == 0 else f"{word} {'abcde'[i]}"
    for group, form in SOLO:
        codes = next(c for (_, _, _, g, _, c) in CATALOGUE if g == group)
        for n, code in enumerate(codes.split(), 1):
            names[code] = form.format(n=n)
    return names


def esc(text):
    out = []
    for ch in text:
        if ch == "&": out.append("&amp;")
        elif ch == "<": out.append("&lt;")
        elif ch == ">": out.append("&gt;")
        elif ch == '"': out.append("&quot;")
        elif ord(ch) > 127: out.append(f"&#{ord(ch)};")
        else: out.append(ch)
    return "".join(out)


def write(path, lines):
    path.write_bytes(("\r\n".join(lines) + "\r\n").encode("utf-8"))


def sections_in_order():
    """[(column, section, shown, [(group, col, [codes])])] in document order."""
    out = []
    for col, section, shown, group, gcol, codes in CATALOGUE:
        if not out or out[-1][1] != section:
            out.append((col, section, shown, []))
        out[-1][3].append((group, gcol, codes.split()))
    return out


def catalogue_xml(names):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<ORCHESTRA>"]
    current_col = None
    for col, section, shown, groups in sections_in_order():
        if col != current_col:
            if current_col is not None:
                lines.append("  </COL>")
            lines.append("  <COL>")
            current_col = col
        display = "" if shown else ' display="0"'
        lines.append(f'    <SECTION name="{section}"{display}>')
        for group, gcol, codes in groups:
            name = f' name="{group}"' if group else ""
            lines.append(f'      <GROUP{name} col="{gcol}">')
            for code in codes:
                lines.append(f'        <instrument code="{code}" name="{esc(names[code])}"/>')
            lines.append("      </GROUP>")
        lines.append("    </SECTION>")
    lines += ["  </COL>", "</ORCHESTRA>"]
    return lines


def default_metadata_xml():
    return ['<?xml version="1.0" encoding="UTF-8"?>', "", "<PIECE_DATA>", "  <GLOBAL>",
            '    <EncryptionType value="1"/>', '    <MUTE_KEYBOARDS_1 value="0"/>',
            '    <MUTE_KEYBOARDS_2 value="0"/>', '    <PEAK value="-1"/>', '    <VOLUME_MULT value="1"/>',
            '    <COMPOSER_DESCRIPTION_EN value=""/>', '    <COMPOSER_DESCRIPTION_FR value=""/>',
            '    <DATE value=""/>', '    <PIECE_DESCRIPTION_USER_TOP value=""/>',
            '    <VERSION value="1.0"/>', "  </GLOBAL>", "  <BARS/>", "  <INSTALL>",
            '    <ComposerFolder value=""/>', '    <IsUserFile value="0"/>', "  </INSTALL>", "</PIECE_DATA>"]


def bookmark_xml(muted):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<BOOKMARK>",
             '  <GLOBAL_STATE POSITION="0" POSITION_MIN="0" POSITION_MAX="1" BOOKMARK_DESCRIPTION=""',
             '                RANGE_ENABLED="0"/>', "  <INSTRUMENTS_STATE>"]

    def node(tag, indent):
        mute = "1" if tag in muted else "0"
        return f'{" " * indent}<{tag} volume="1" mute="{mute}" solo="0"'

    for _, section, _, groups in sections_in_order():
        lines.append(node(section, 4) + ">")
        for group, _, codes in groups:
            lines.append(node(group, 6) + ">" if group else "      <NO_NAME>")
            for code in codes:
                lines.append(node("INSTRUMENT_" + code, 8) + "/>")
            lines.append(f"      </{group or 'NO_NAME'}>")
        lines.append(f"    </{section}>")
    lines += ["  </INSTRUMENTS_STATE>", "</BOOKMARK>"]
    return lines


# Tile templates: (INSTRUMENT codes or GROUP name, img per entry, size, type, center, group)
GRID_TEMPLATES = [
    ("I", "001 002", "Piccolo_01 Piccolo_02", "1 1", "", True, ""),
    ("I", "003 004 005 006", "Flute_01 Flute_02 Flute_03 Flute_04", "1 1", "", True, ""),
    ("I", "007", "AltoFlute", "1 1", "", True, ""),
    ("I", "008 009 010 011", "Oboe_01 Oboe_02 Oboe_03 Oboe_04", "1 1", "", True, ""),
    ("I", "012 013", "EnglishHorn_01 EnglishHorn_02", "1 1", "", True, ""),
    ("I", "014", "EbClarinet", "1 1", "", True, ""),
    ("I", "015 016 017 018", "Clarinet_01 Clarinet_02 Clarinet_03 Clarinet_04", "1 1", "", True, ""),
    ("I", "019 020", "BassClarinet_01 BassClarinet_02", "1 2", "", True, ""),
    ("I", "021 022 023 024", "Bassoon_01 Bassoon_02 Bassoon_03 Bassoon_04", "1 2", "", True, ""),
    ("I", "025 026", "Contrabassoon_01 Contrabassoon_02", "1 2", "", True, ""),
    ("I", "053 054", "SopranoSax_01 SopranoSax_01", "1 1", "", True, ""),
    ("I", "055 056", "AltoSax_01 AltoSax_02", "1 1", "", True, ""),
    ("I", "057 058", "TenorSax_01 TenorSax_02", "1 2", "", True, ""),
    ("I", "059 060", "BaritoneSax_01 BassSax", "1 2", "", True, ""),
    ("G", "GROUP_HORNS", "Horn_01", "1 1", "", True, ""),
    ("G", "GROUP_TRUMPETS", "Trumpet_01", "1 1", "", True, ""),
    ("I", "041", "PiccoloTrumpet", "1 1", "", True, ""),
    ("I", "048 049 050", "TenorTrombone_01 TenorTrombone_02 TenorTrombone_03", "2 1", "", False, ""),
    ("I", "051 052", "BassTrombone_01 BassTrombone_01", "2 1", "", False, ""),
    ("I", "031 032", "Tuba_01 Tuba_01", "1 2", "", True, ""),
    ("I", "027 028 029 030", "WagnerTuba_01 WagnerTuba_02 WagnerTuba_03 WagnerTuba_04", "1 1", "", True, ""),
    ("I", "061 062", "Timpani_01 Timpani_02", "3 2", "", True, ""),
    ("I", "065 066 067 068 069 070",
     "Perc_3x2FullSet_BDSnareTamCymbTom Perc_3x2FullSet_VibesGlockTriangle Perc_3x2FullSet_BDSnareTamCymbTom "
     "Perc_3x2FullSet_MarimbaXylo Perc_3x2FullSet_RatchetTambCastWhipBlocks Perc_3x2FullSet_BellsGongs",
     "3 2", "percussion", True, ""),
    ("G", "GROUP_VIOLINS_I", "ViolinI_01", "1 1", "", False, "VIONLIN_TUTTI_I"),
    ("G", "GROUP_VIOLINS_II", "ViolinII_01", "1 1", "", False, "VIONLIN_TUTTI_II"),
    ("G", "GROUP_VIOLAS", "Viola_01", "1 1", "", False, "GROUP_VIOLAS"),
    ("G", "GROUP_CELLI", "Cello_01", "1 2", "", False, "GROUP_CELLI"),
    ("G", "GROUP_DOOUBLEBASSES", "DoubleBass_01", "1 2", "", False, "GROUP_DOOUBLEBASSES"),
    ("I", "063 064", "Harp_01 Harp_02", "1 2", "", False, ""),
    ("I", "071", "Keyboard_01_piano", "3 2", "", False, ""),
    ("I", "072", "Keyboard_02_piano", "3 2", "piano", False, ""),
    ("G", "GROUP_SOLO_VIOLIN_I", "ViolinI_01", "1 1", "", False, ""),
    ("G", "GROUP_SOLO_VIOLIN_II", "ViolinI_01", "1 1", "", False, ""),
    ("G", "GROUP_SOLO_VIOLAS", "Viola_01", "1 1", "", False, ""),
    ("G", "GROUP_SOLO_CELLI", "Cello_01", "1 2", "", False, ""),
    ("G", "GROUP_SOLO_DBASSES", "DoubleBass_01", "1 2", "", False, ""),
    ("G", "CONDUCTOR", "Conductor", "2 3", "", False, ""),
]

AREAS = [
    ("VIONLIN_TUTTI_I", "8 11, 7 11, 7 12, 6 11, 6 12, 5 11, 5 12, 4 11, 4 12, 3 11, 3 12, 2 11, 2 12, 1 11, 1 12, 0 12"),
    ("VIONLIN_TUTTI_II", "8 10, 9 9, 7 10, 8 9, 6 10, 7 9, 5 10, 6 9, 4 10, 5 9, 3 10, 4 9, 2 10, 3 9"),
    ("GROUP_VIOLAS", "11 10, 10 9, 12 10, 11 9, 13 10, 12 9, 14 10, 13 9, 15 10, 14 9, 16 10, 15 9"),
    ("GROUP_CELLI", "10 11, 11 12, 12 11, 13 12, 14 11, 15 12, 16 11, 17 12, 18 11, 19 12"),
    ("GROUP_DOOUBLEBASSES", "16 8, 17 8, 16 6, 17 6, 18 9, 19 9, 18 7, 19 7"),
]


def grid_xml(names):
    lines = ['<?xml version="1.0" encoding="UTF8"?>', "", "<WHATEVER>", "  <GROUPS_OF_POSITIONS>"]
    for area, cells in AREAS:
        lines.append(f"    <{area}>")
        for cell in cells.split(", "):
            lines.append(f'      <POS pos="{cell}"/>')
        lines.append(f"    </{area}>")
    lines += ["  </GROUPS_OF_POSITIONS>", "  <GRID_ORCHESTRA>"]
    for kind, keys, imgs, size, typ, center, group in GRID_TEMPLATES:
        extra = (f' type="{typ}"' if typ else "") + (' center="1"' if center else "") + \
                (f' group="{group}"' if group else "")
        if kind == "G":
            lines.append(f'    <GROUP name="{keys}" img="{imgs}.png" size="{size}"{extra}/>')
            continue
        for code, img in zip(keys.split(), imgs.split()):
            lines.append(f'    <INSTRUMENT code="{code}" name="{esc(names[code])}" img="{img}.png" '
                         f'size="{size}"{extra}/>')
    lines += ["  </GRID_ORCHESTRA>", "</WHATEVER>"]
    return lines


DEFAULT_ROWS = {
    0: "1:069 4:067 7:065 10:066 13:068 16:070",
    2: "1:072 5:061 12:062 17:032",
    3: " ".join(f"0:{c:03d}" for c in range(77, 101)) + " 8:027 9:028 10:029 11:030 18:031",
    4: "2:060 3:059 4:057 5:058 6:040 7:039 8:038 9:037 10:041 11:045 12:046 13:158 14:051 16:052",
    5: "6:036 7:035 8:034 9:033 10:042 11:043 12:044 13:048 15:049 17:050 19:026",
    6: "3:020 4:019 6:053 7:054 8:056 9:055 10:021 11:022 12:023 13:024 14:025 16:126 17:127",
    7: "1:063 5:014 6:018 7:017 8:016 9:015 18:156 19:157",
    8: "0:064 3:002 4:001 5:007 6:006 7:005 8:004 9:003 10:008 11:009 12:010 13:011 14:012 15:013 16:122 17:123",
    9: "3:147 4:145 5:143 6:141 7:139 8:109 9:107 10:111 11:113 12:115 13:149 14:151 18:124 19:125",
    10: "2:146 3:144 4:142 5:140 6:138 7:108 8:106 11:110 12:112 13:114 14:148 15:150",
    11: "2:137 3:135 4:133 5:131 6:129 7:104 8:102 10:116 12:118 14:120 16:152 18:154",
    12: "1:136 2:134 3:132 4:130 5:105 6:103 7:101 11:117 13:119 15:121 17:153 19:155",
    13: "6:071",
}


def default_positions_xml():
    cells = {}
    for row, entries in DEFAULT_ROWS.items():
        for entry in entries.split():
            col, code = entry.split(":")
            assert code not in cells, code
            cells[code] = (int(col), row)
    assert len(cells) == 152, len(cells)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<POSITIONS_INSTRUMENTS_GRID>"]
    for code in sorted(cells):
        x, y = cells[code]
        lines.append(f'  <INSTRUMENT code="INSTRUMENT_{code}" pos="{x} {y}"/>')
    lines.append("</POSITIONS_INSTRUMENTS_GRID>")
    return lines


def captions_xml(names):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<CAPTIONS>"]

    def element(key, en, fr):
        fr_attribute = "" if fr is None else f' fr="{esc(fr)}"'
        return f'  <{key} en="{esc(en)}"{fr_attribute}/>'

    count = 0
    for title, entries in captions.GROUPS:
        lines.append(f"  <!-- {title} -->")
        for key, en, fr in entries:
            lines.append(element(key, en, fr))
            count += 1
    lines.append("  <!-- Instruments -->")
    for code in range(1, 159):
        code = f"{code:03d}"
        if code == "075":
            lines.append(element("INSTRUMENT_075", "", None))
        else:
            lines.append(element("INSTRUMENT_" + code, names[code], captions.french_instrument_name(names[code])))
        count += 1
    lines.append("</CAPTIONS>")
    assert count == 378, count
    return lines


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources")
    names = english_names()
    all_codes = [c for row in CATALOGUE for c in row[5].split()]
    assert len(all_codes) == 157 and len(set(all_codes)) == 157
    assert set(names) == set(all_codes), set(all_codes) ^ set(names)
    write(out / "mappingInstruments.xml", catalogue_xml(names))
    write(out / "mappingCaption.xml", captions_xml(names))
    write(out / "defaultQNTB.xml", default_metadata_xml())
    write(out / "gridOrchestra.xml", grid_xml(names))
    write(out / "gridOrchestraDefaultPosition.xml", default_positions_xml())
    reductions = {"SECTION_REDUCTIONS", "INSTRUMENT_073", "INSTRUMENT_074", "INSTRUMENT_076", "INSTRUMENT_047"}
    write(out / "defaultBookmark.xml", bookmark_xml(reductions))
    write(out / "defaultBookmarkNoKeyboard1.xml", bookmark_xml(reductions | {"INSTRUMENT_071"}))
    write(out / "defaultBookmarkNoKeyboard2.xml", bookmark_xml(reductions | {"INSTRUMENT_072"}))
    write(out / "defaultBookmarkNoKeyboard12.xml",
          bookmark_xml(reductions | {"SECTION_KEYBOARDS", "INSTRUMENT_071", "INSTRUMENT_072"}))


if __name__ == "__main__":
    main()
