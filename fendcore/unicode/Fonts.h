#pragma once
// Installed font faces, behind a provider that tests (or another platform
// layer) can replace. The default provider asks the fontconfig library, once,
// when a face is first asked about (no program is started); without a
// fontconfig configuration there are no fonts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class tcFontProvider {
 public:
  virtual ~tcFontProvider() = default;
  // Every installed family name.
  virtual std::vector<std::wstring> ListFaces() = 0;
  // The installed family that stands in for a face that is not installed
  // ("Arial" -> "Liberation Sans"); "" when there is no such stand-in.
  virtual std::wstring Substitute(const std::wstring& face) = 0;
};

// The installed faces, sorted without regard to case, without duplicates.
// Read on first use (tGetFontFaces, kwFontExists).
extern std::vector<std::wstring> g_FontFaces;
const std::vector<std::wstring>& tGetFontFaces();

// Replaces the provider and reads its faces; null restores fontconfig, read
// on first use.
void tSetFontProvider(std::unique_ptr<tcFontProvider> provider);
// Forgets the faces read so far: the next question reads them again.
bool kwFontInit();
void kwFontDone();
// True when the face is installed (without regard to case), or for "Arial"
// and "Arial Unicode MS" when fontconfig has a metric-compatible stand-in
// (asked once per face until the faces are read again).
bool kwFontExists(const std::wstring& face);
// True when the font fontconfig picks for the face ("" the default face)
// has a glyph for every one of the characters.
bool kwFontCoversChars(const std::wstring& face, const std::vector<uint32_t>& chars);
// True when some installed font has a glyph for the character: the toolkit
// and the preview draw a character that the chosen font lacks with another
// installed font that has it, so this is whether a reader sees it or a box.
// Cached per character for the life of the process.
bool kwAnyFontCoversChar(uint32_t ch);
// The installed family the toolkit draws the character with in the face
// ("" the default face): the first font of fontconfig's order for the face
// that has a glyph for it, the face's own font when that has one. "" when
// no font has it. The order is read once per face for the life of the
// process.
std::wstring kwFaceDrawingChar(const std::wstring& face, uint32_t ch);
