#!/usr/bin/env python3
"""Writes editor/layout/CellWidthTables.cpp, the code-point tables behind
editor::layout::cells_for and cells_for_cluster.

The tables follow Unicode 17.0. The character database installed on the build
machines (Debian's unicode-data, /usr/share/unicode) is older, so the script
reads it and then applies the assignments of the later versions listed in
LATER_ADDITIONS below. Run it again after changing either:

    python3 scripts/gen_cell_width_tables.py [UCD folder] > editor/layout/CellWidthTables.cpp
"""

import sys
from pathlib import Path

# Code points assigned or reclassified after the installed database's version,
# by table. Each entry is (first, last, version that made the change).
LATER_ADDITIONS = {
    # General_Category Mn, Me or Cf.
    "zero_width": [
        (0x0897, 0x0897, "16.0"),    # Arabic pepet
        (0x10D69, 0x10D6D, "16.0"),  # Garay vowel signs and marks
        (0x10EFC, 0x10EFC, "16.0"),  # Arabic combining alef overlay
        (0x113BB, 0x113C0, "16.0"),  # Tulu-Tigalari vowel signs
        (0x113CE, 0x113CE, "16.0"),  # Tulu-Tigalari virama
        (0x113D0, 0x113D0, "16.0"),  # Tulu-Tigalari conjoiner
        (0x113D2, 0x113D2, "16.0"),  # Tulu-Tigalari gemination mark
        (0x113E1, 0x113E2, "16.0"),  # Tulu-Tigalari Vedic tone marks
        (0x1611E, 0x16129, "16.0"),  # Gurung Khema vowel signs
        (0x1612D, 0x1612F, "16.0"),  # Gurung Khema signs
        (0x1E5EE, 0x1E5EF, "16.0"),  # Ol Onal signs
        (0x1ACF, 0x1ADD, "17.0"),    # combining diacritical marks extended
        (0x1AE0, 0x1AEB, "17.0"),    # combining diacritical marks extended
        (0x10EFA, 0x10EFB, "17.0"),  # Arabic extended-C marks
        (0x11B60, 0x11B60, "17.0"),  # Sharada supplement vowel sign
        (0x11B62, 0x11B64, "17.0"),  # Sharada supplement vowel signs
        (0x11B66, 0x11B66, "17.0"),  # Sharada supplement vowel sign
        (0x11F5A, 0x11F5A, "17.0"),  # Kawi sign
        (0x1E6E3, 0x1E6E3, "17.0"),  # Tai Yo vowel sign
        (0x1E6E6, 0x1E6E6, "17.0"),  # Tai Yo vowel sign
        (0x1E6EE, 0x1E6EF, "17.0"),  # Tai Yo vowel signs
        (0x1E6F5, 0x1E6F5, "17.0"),  # Tai Yo sign
    ],
    # East_Asian_Width W or F.
    "wide": [
        (0x2630, 0x2637, "16.0"),    # trigrams, now wide
        (0x268A, 0x268F, "16.0"),    # monograms and digrams, now wide
        (0x2FFC, 0x2FFF, "15.1"),    # ideographic description characters
        (0x31E4, 0x31E5, "16.0"),    # CJK strokes
        (0x31EF, 0x31EF, "15.1"),    # ideographic description character subtraction
        (0x18D80, 0x18DF2, "17.0"),  # Tangut components supplement
        (0x1F6D8, 0x1F6D8, "17.0"),  # landslide
        (0x1FA89, 0x1FA89, "16.0"),  # harp
        (0x1FA8A, 0x1FA8A, "17.0"),  # trombone
        (0x1FA8E, 0x1FA8E, "17.0"),  # treasure chest
        (0x1FA8F, 0x1FA8F, "16.0"),  # shovel
        (0x1FABE, 0x1FABE, "16.0"),  # leafless tree
        (0x1FAC6, 0x1FAC6, "16.0"),  # fingerprint
        (0x1FAC8, 0x1FAC8, "17.0"),  # hairy creature
        (0x1FACD, 0x1FACD, "17.0"),  # orca
        (0x1FADC, 0x1FADC, "16.0"),  # root vegetable
        (0x1FADD, 0x1FADD, "17.0"),  # apple core
        (0x1FADF, 0x1FADF, "16.0"),  # splatter
        (0x1FAE9, 0x1FAE9, "16.0"),  # face with bags under eyes
        (0x1FAEA, 0x1FAEA, "17.0"),  # distorted face
        (0x1FAEF, 0x1FAEF, "17.0"),  # fight cloud
    ],
    # The Emoji property of emoji-data.
    "emoji": [
        (0x1F6D8, 0x1F6D8, "17.0"),
        (0x1FA89, 0x1FA8A, "16.0/17.0"),
        (0x1FA8E, 0x1FA8F, "17.0/16.0"),
        (0x1FABE, 0x1FABE, "16.0"),
        (0x1FAC6, 0x1FAC6, "16.0"),
        (0x1FAC8, 0x1FAC8, "17.0"),
        (0x1FACD, 0x1FACD, "17.0"),
        (0x1FADC, 0x1FADD, "16.0/17.0"),
        (0x1FADF, 0x1FADF, "16.0"),
        (0x1FAE9, 0x1FAEA, "16.0/17.0"),
        (0x1FAEF, 0x1FAEF, "17.0"),
    ],
}


# Code points that left a table after the installed database's version.
LATER_REMOVALS = {
    "zero_width": [
        (0x1171E, 0x1171E, "16.0"),  # Ahom consonant sign medial ra, now a spacing mark
    ],
}


def read_property(path, wanted):
    """Code points whose second field in a UCD property file is in `wanted`."""
    points = set()
    for raw in path.read_text(encoding="utf-8").splitlines():
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        fields = [field.strip() for field in line.split(";")]
        if fields[1] not in wanted:
            continue
        first, _, last = fields[0].partition("..")
        points.update(range(int(first, 16), int(last or first, 16) + 1))
    return points


def merge(points):
    ranges = []
    for cp in sorted(points):
        if ranges and ranges[-1][1] + 1 == cp:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp])
    return ranges


def emit(name, ranges):
    lines = [f"constexpr CodePointRange {name}[] = {{"]
    row = []
    for first, last in ranges:
        row.append(f"{{0x{first:04X}, 0x{last:04X}}},")
        if len(row) == 4:
            lines.append("    " + " ".join(row))
            row = []
    if row:
        lines.append("    " + " ".join(row))
    lines.append("};")
    return "\n".join(lines)


def main():
    ucd = Path(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode")
    tables = {
        "zero_width": read_property(ucd / "extracted" / "DerivedGeneralCategory.txt", {"Mn", "Me", "Cf"}),
        "wide": read_property(ucd / "EastAsianWidth.txt", {"W", "F"}),
        "emoji": read_property(ucd / "emoji" / "emoji-data.txt", {"Emoji"}),
    }
    for table, additions in LATER_ADDITIONS.items():
        for first, last, _version in additions:
            tables[table].update(range(first, last + 1))
    for table, removals in LATER_REMOVALS.items():
        for first, last, _version in removals:
            tables[table].difference_update(range(first, last + 1))

    names = {"zero_width": "kZeroWidth", "wide": "kWide", "emoji": "kEmoji"}
    out = [
        "// Generated by scripts/gen_cell_width_tables.py; edit the script, not this file.",
        "// Sorted, disjoint, non-adjacent inclusive code-point ranges: the installed",
        "// character database plus the later assignments (up to Unicode 17.0) the",
        "// script lists.",
        '#include "editor/layout/CellWidthTables.h"',
        "",
        "namespace editor::layout::tables {",
        "namespace {",
        "",
    ]
    for table in ("zero_width", "wide", "emoji"):
        out.append(emit(names[table], merge(tables[table])))
        out.append("")
    out += [
        "}  // namespace",
        "",
        "std::span<const CodePointRange> zero_width_ranges() { return kZeroWidth; }",
        "std::span<const CodePointRange> wide_ranges() { return kWide; }",
        "std::span<const CodePointRange> emoji_ranges() { return kEmoji; }",
        "",
        "}  // namespace editor::layout::tables",
    ]
    print("\n".join(out))
    for table in ("zero_width", "wide", "emoji"):
        print(f"{table}: {len(merge(tables[table]))} ranges", file=sys.stderr)


if __name__ == "__main__":
    main()
