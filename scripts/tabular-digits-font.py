#!/usr/bin/python3
"""Derives the tabular-digits companion of a font face.

Qt 6.4 cannot switch OpenType features, so numbers that must keep their width (tables, tiles,
tooltips, badges) use a companion family whose default glyphs are the font's `tnum` substitutes:
every character whose glyph has a tabular form is mapped straight to that form, and the family is
renamed so both families can be registered side by side.

usage: tabular-digits-font.py INPUT.ttf OUTPUT.ttf FAMILY SUFFIX
  FAMILY  the family name inside the font ("Instrument Sans")
  SUFFIX  appended to the family ("Tabular" gives "Instrument Sans Tabular")
"""
import sys

from fontTools.ttLib import TTFont


def tabular_map(font):
    """Glyph name -> tabular glyph name, from the single substitutions of the `tnum` feature."""
    mapping = {}
    if "GSUB" not in font:
        return mapping
    table = font["GSUB"].table
    if not table.FeatureList or not table.LookupList:
        return mapping
    for record in table.FeatureList.FeatureRecord:
        if record.FeatureTag != "tnum":
            continue
        for index in record.Feature.LookupListIndex:
            lookup = table.LookupList.Lookup[index]
            for sub in lookup.SubTable:
                if lookup.LookupType == 7:  # extension: the real subtable is inside
                    sub = sub.ExtSubTable
                mapping.update(getattr(sub, "mapping", None) or {})
    return mapping


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    source, target, family, suffix = argv[1:]
    font = TTFont(source)
    mapping = tabular_map(font)
    digits = [ord(c) for c in "0123456789"]
    best = font.getBestCmap()
    if not all(best.get(d) in mapping for d in digits):
        sys.stderr.write(f"{source}: no tabular form for every digit\n")
        return 1
    for table in font["cmap"].tables:
        if not table.isUnicode():
            continue
        for code, glyph in list(table.cmap.items()):
            if glyph in mapping:
                table.cmap[code] = mapping[glyph]

    new_family = f"{family} {suffix}"
    compact, new_compact = family.replace(" ", ""), (family + suffix).replace(" ", "")
    for record in font["name"].names:
        text = record.toUnicode()
        if record.nameID in (1, 3, 4, 16, 18, 21) and family in text:
            text = text.replace(family, new_family)
        if record.nameID in (3, 6, 20, 25) and compact in text and new_compact not in text:
            text = text.replace(compact, new_compact)
        record.string = text
    font.save(target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
