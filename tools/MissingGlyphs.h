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

// Whether the installed face has a glyph for the character. A face that is
// not installed (fontconfig would show a stand-in) counts as covering every
// character; that is logged once per face. Answers are cached per face and
// character for the life of the process.
bool tFontContainsCharacter(const std::wstring& face, uint32_t ch);
// Tallies the missing characters of the node's subtree. font: the face in
// force; an element style naming a font changes it for that element's own
// subtree only.
void tCheckForMissingGlyphs(const tcDocument* doc, const std::wstring& font, const tcNode* node, tcGlyphTally& tally);
// The report page (characters escaped).
std::wstring tMissingGlyphPage(const tcGlyphTally& tally);

// Tools menu: "List missing character glyphs".
void Tools_ListMissingFontGlyphs(tcDocument* doc);
