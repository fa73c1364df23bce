#!/usr/bin/python3
# Prints the translation units of a TBX, TMX or XLIFF file as translate-toolkit
# reads them, one JSON line per unit (id, source, target, notes), sorted, so
# that two files holding the same units print the same lines.
import json
import sys

from translate.storage import tbx, tmx, xliff

kinds = {"tbx": tbx.tbxfile, "tmx": tmx.tmxfile, "xliff": xliff.xlifffile}
store = kinds[sys.argv[1]](open(sys.argv[2], "rb"))
lines = []
for unit in store.units:
    if unit.isheader():
        continue
    notes = unit.getnotes() if sys.argv[1] != "tbx" else ""
    lines.append(json.dumps([unit.getid(), unit.source, unit.target, notes], ensure_ascii=False))
for line in sorted(lines):
    print(line)
