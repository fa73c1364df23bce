#pragma once
// The missing-glyph report: the characters of a document's text and styled
// attribute values that the font they would be shown in cannot draw, one row
// per character with its code, name and count.
#include <cstdint>
#include <map>
#include <string>

class tcDocument;
class tcNode;

// Character (code point) -> occurrences.
typedef std::map<uint32_t, int> tcGlyphTally;

// Whether the character is seen when shown in the face: the face (or, for a
// face that is not installed, the font fontconfig puts in its place; logged
// once per face) or another installed font has a glyph for it, since the
// toolkit draws a character the face lacks with a font that has it. Answers are cached per face and
// character for the life of the process.
bool tFontContainsCharacter(const std::wstring& face, uint32_t ch);
// Tallies the missing characters of the node's subtree. font: the face in
// force; an element style naming a font changes it for that element's own
// subtree only. A field the user at work may not see is not read.
void tCheckForMissingGlyphs(const tcDocument* doc, const std::wstring& font, const tcNode* node, tcGlyphTally& tally);
// The report page (characters escaped): first what the reader is to do,
// that nothing is missing or which scripts no installed font covers, then
// the characters.
std::wstring tMissingGlyphPage(const tcGlyphTally& tally);

// Tools menu: "List missing character glyphs".
void Tools_ListMissingFontGlyphs(tcDocument* doc);
