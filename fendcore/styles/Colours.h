#pragma once
// Colour texts of styles: exactly six hexadecimal digits RRGGBB.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class tcStyles;

// True for exactly six hexadecimal digits ("#RRGGBB" is not a colour text).
bool IsValidColourString(const std::wstring& s);
bool IsValidColourString(const std::string& s);
// Reads a colour text; false (and the outputs untouched) when it is not one.
bool HexToColour(const std::wstring& s, uint8_t& r, uint8_t& g, uint8_t& b);
bool HexToColour(const std::string& s, uint8_t& r, uint8_t& g, uint8_t& b);
// Six upper-case hex digits.
std::wstring tColourToHex(uint8_t r, uint8_t g, uint8_t b);
// A colour as people write it in CSS, as a colour text: "0000FF", "#0000FF",
// "#00F", a colour name ("blue", "darkgreen"), "rgb(0, 0, 255)" or
// "rgb(0%, 0%, 100%)"; case and blanks around it do not matter. False (and
// hex untouched) for anything else.
bool tParseColour(const std::wstring& text, std::wstring& hex);
// The colour text of a stored style colour in any of those forms; "" when
// it is none.
std::wstring tStyleColourHex(const std::wstring& stored);
// True when the colour is dark enough that dark text on it is hard to read
// (perceived brightness below the middle). False for a text that is not a colour.
bool tIsColourDarkish(const std::wstring& s);
// The contrast ratio of two colour texts as the web's accessibility rules
// measure it (1 to 21; a text needs 4.5 on its background); 0 when either
// is not a colour text.
double tContrastRatio(const std::wstring& a, const std::wstring& b);

// The text colours a new termbase's languages take in turn (ten, the index
// taken modulo ten), each readable on white (4.5:1 or more). The third is
// the gold AD9410 made darker: a mark (a bar, an icon) may show that gold,
// but as the colour of a term it reads at 3:1, too faint; its shade 87730D
// reads at 4.7:1.
const wchar_t* tLanguageTextColour(size_t index);

// The default text and background colours of a style set: those of the
// entry element's style when they are valid colour texts, else "000000" and
// "FFFFFF" (also for a null set).
std::wstring tGetColourF(const tcStyles* styles);
std::wstring tGetColourB(const tcStyles* styles);

// Colour-scheme files: UTF-8 text, one "name=RRGGBB" line per colour; blank
// lines and lines starting with "#" are comments. Reading skips lines that
// are not a name and a valid colour text; a leading byte-order mark is skipped.
typedef std::vector<std::pair<std::wstring, std::wstring>> tColourList;
bool tReadColourFile(const std::wstring& path, tColourList& colours);
// Written through the atomic write; notice, when given: as
// tWriteFileAtomically's (other names of the file replaced); error, when
// given, gets why the file could not be written.
bool tWriteColourFile(const std::wstring& path, const tColourList& colours, std::wstring* notice = nullptr,
                      std::wstring* error = nullptr);
