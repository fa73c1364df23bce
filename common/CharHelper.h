#pragma once
// Conversions behind the character helper: character codes to text, a name
// search to text, and the pieces of the per-character table (code point,
// UTF-8 bytes, block and Han data, name, links, a source-code literal).
// Wide text holds code points; a surrogate pair that slipped into a text is
// taken as the one character it encodes.
#include <cstdint>
#include <functional>
#include <string>

#include "common/CommandRegistry.h"

// Codes separated by spaces: "x41"/"X41" hexadecimal, "65" decimal. A piece
// that is not wholly a number, is 0, or is no valid code point adds nothing.
std::wstring tCharCodesToText(const std::wstring& codes);

// The characters whose names contain query (letter case ignored), in code
// point order, at most maxResults of them.
std::wstring tCharNameSearchText(const std::wstring& query, size_t maxResults = 1000);

// Length in UTF-16 units (characters above U+FFFF count two).
size_t tCharUTF16Length(const std::wstring& text);

// "0041 (65)"; above U+FFFF "01f600 (Surrogate pair: d83d de00) (128512)".
std::wstring tCharCodeText(uint32_t cp);
// The UTF-8 bytes as upper-case hex pairs separated by spaces ("F0 9F 98 80");
// "" for no valid code point.
std::wstring tCharUTF8Hex(uint32_t cp);
// "[Block name]" then "[Unihan: Radical r Strokes s Pinyin p]" when known;
// "" when nothing is known.
std::wstring tCharAdditionalInfo(uint32_t cp);
// The text as a C/C++ string literal of UTF-16 escapes: "\u0041\ud83d\ude00"
// with its quotes.
std::wstring tCharSourceLiteral(const std::wstring& text);
// The "info" link: the character's page on a public Unicode reference site.
std::wstring tCharInfoLink(uint32_t cp);

// The page body (without the page header): with no text just "<p>"; with a
// text, its summary, the table with one row per character, and for a
// non-empty text the source-code literal. Ends with "</body></html>".
std::wstring tCharHelperBodyHTML(const std::wstring* text);

// The helper's page, as what its links' commands act on: where a copied
// character goes (the clipboard).
struct tsCharHelperPage : tiCommandTarget {
  explicit tsCharHelperPage(std::function<void(const std::wstring& text)> copy) : copy(std::move(copy)) {}
  tiCommandTarget* OwningWindow() override { return nullptr; }
  std::function<void(const std::wstring& text)> copy;
};
// The page name of the helper's link commands: "tCopyUTF32CharToClipboard"
// (char_helper.copy_character, its argument a code point) copies the
// character.
constexpr const char* kCharHelperPage = "char_helper";
// Declares the page's link commands once (they stay for the process).
void tDeclareCharHelperLinks(tcCommandRegistry& registry);
// A link clicked in the table. True when the link is the helper's own
// ("plov://..."): a word of the page runs its command on the page, with
// its argument checked ("plov://tCopyUTF32CharToClipboard(233)" copies
// U+00E9; a number that is no code point copies nothing); any other word
// does nothing.
bool tCharHelperLink(const std::wstring& link, tsCharHelperPage& page);
