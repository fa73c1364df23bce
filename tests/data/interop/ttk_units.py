#!/usr/bin/python3
# Prints the translation units of a TBX, TMX or XLIFF file as translate-toolkit
# reads them, one JSON line per unit (id, source, target, notes), sorted, so
# that two files holding the same units print the same lines. "poxliff"
# reads an XLIFF file as translate-toolkit's PO converter does: a plural
# group is one unit of its forms, the header unit none.
#
# translate-toolkit's TBX class knows the older form (root "martif",
# termEntry, langSet); a file of the current ISO form (root "tbx",
# conceptEntry, langSec, termSec) is read by the same LISA reader with that
# form's names.
import json
import sys

from lxml import etree
from translate.storage import poxliff, tbx, tmx, xliff


class isotbxunit(tbx.tbxunit):
    rootNode = "conceptEntry"
    languageNode = "langSec"
    textNode = "term"


class isotbxfile(tbx.tbxfile):
    rootNode = "tbx"
    UnitClass = isotbxunit


def tbxfile(handle):
    data = handle.read()
    root = etree.fromstring(data, etree.XMLParser(resolve_entities=False, no_network=True))
    return (isotbxfile if etree.QName(root).localname == "tbx" else tbx.tbxfile)(data)


kinds = {"tbx": tbxfile, "tmx": tmx.tmxfile, "xliff": xliff.xlifffile, "poxliff": poxliff.PoXliffFile}
store = kinds[sys.argv[1]](open(sys.argv[2], "rb"))
lines = []
for unit in store.units:
    if unit.isheader():
        continue
    notes = unit.getnotes() if sys.argv[1] != "tbx" else ""
    # A PO converter's plural group is one unit of its forms.
    if unit.hasplural():
        source, target = list(unit.source.strings), list(unit.target.strings)
    else:
        source, target = unit.source, unit.target
    lines.append(json.dumps([unit.getid(), source, target, notes], ensure_ascii=False))
for line in sorted(lines):
    print(line)
