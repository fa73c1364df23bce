#pragma once
// The styles text file ("Styles.txt"): style sets moved out of a document
// and into another as plain UTF-8 text, matched by element and attribute
// names. Per set: "$STYLES", "[name]", one "elementID,attributeID,name,CSV"
// line per style (line feeds of the CSV as "%%__newline__%%"), "$ORDER",
// one "Kind,"element","item",visible" line per output-order item; "$" ends
// the file.
#include <cstdio>
#include <string>

class tcDocument;
class tcStyles;

// Writes one style-set block (no terminator); nothing without a stream.
void tSaveStyleSet(FILE* f, const tcStyles* set, const tcDocument* doc);
// Reads a styles file into the document: a block named like the first set
// updates it; one named like another set replaces that set by a copy of the
// first; a new name adds a copy of the first. A document without a style
// set gets a default one first. Marks the document dirty and announces the
// change. False when the file can't be read (nothing changes).
bool tLoadStyles(tcDocument* doc, const std::wstring& path);

// Tools menu: "Save current styleset", "Save styles", "Load styles".
void Tool_SaveStyleSet(tcDocument* doc);
void Tool_SaveStyles(tcDocument* doc);
void Tool_LoadStyles(tcDocument* doc);
