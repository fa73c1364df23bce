/*
 * Covers the helpers that turn character codes and names into text, and text into code points,
 * UTF-8 bytes, UTF-16 lengths and source literals, along with the page and links that present
 * them. The tests need no fixture and mostly run through tables. They hold 0x1F600 in a single
 * wchar_t and so rely on a wchar_t wider than 16 bits, while the lengths they expect are counted
 * in UTF-16 units.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/CharHelper.h"

namespace {

// Pieces are decimal, or hexadecimal after x or X. One that does not read completely is dropped
// without spoiling the rest: of 65a, x4G and 233 only the last remains and gives U+00E9.
TEST(CharHelperTest, CodesToText) {
  struct Case {
    const wchar_t* codes;
    std::wstring expected;
  } cases[] = {
      {L"65 x42 X43", L"ABC"},
      {L"0x41 U+0041 0 x0", L""},          // none reads completely as a non-zero number
      {L"   ", L""},
      {L"  65   66 ", L"AB"},               // empty pieces dropped
      {L"x1F600", std::wstring(1, static_cast<wchar_t>(0x1F600))},
      {L"xD800 x110000 99999999999 x", L""},  // surrogate, past Unicode, overflow, no digits
      {L"65a x4G 233", L"\x00E9"},
  };
  for (const Case& c : cases) EXPECT_EQ(tCharCodesToText(c.codes), c.expected) << c.codes;
}

TEST(CharHelperTest, NameSearch) {
  EXPECT_EQ(tCharNameSearchText(L"latin small letter e with acute"), L"\x00E9");
  // An unknown name and an empty search both give empty text; an empty search does not match
  // everything.
  EXPECT_EQ(tCharNameSearchText(L"no such character name at all"), L"");
  EXPECT_EQ(tCharNameSearchText(L""), L"");
  EXPECT_EQ(tCharNameSearchText(L"A", 1000).size(), 1000u);  // a broad search stops at the cap
}

// The hexadecimal code is padded to four digits, or to six above 0xFFFF. For the pair of 0x1F600,
// subtracting 0x10000 leaves 0xF600; its upper bits 0x3D added to 0xD800 give d83d, and its lower
// ten bits 0x200 added to 0xDC00 give de00.
TEST(CharHelperTest, PerCharacterCells) {
  struct Case {
    uint32_t cp;
    const wchar_t* code;
    const wchar_t* utf8;
  } cases[] = {
      {0x41, L"0041 (65)", L"41"},
      {0xE9, L"00e9 (233)", L"C3 A9"},
      {0x20AC, L"20ac (8364)", L"E2 82 AC"},
      {0x1F600, L"01f600 (Surrogate pair: d83d de00) (128512)", L"F0 9F 98 80"},
      {0x10FFFF, L"10ffff (Surrogate pair: dbff dfff) (1114111)", L"F4 8F BF BF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tCharCodeText(c.cp), c.code) << c.cp;
    EXPECT_EQ(tCharUTF8Hex(c.cp), c.utf8) << c.cp;
  }
  // The link uses the code without padding, 1f600 and not 01f600.
  EXPECT_EQ(tCharInfoLink(0x1F600), L"plov://openlink:https://www.fileformat.info/info/unicode/char/1f600/");
}

TEST(CharHelperTest, LengthAndSourceLiteral) {
  const std::wstring emoji(1, static_cast<wchar_t>(0x1F600));
  // The same character as emoji, but as two surrogates in two elements. Both forms must count as 2
  // units and give the same escapes; with the letter a before it, emoji makes 1 + 2 = 3.
  const std::wstring pair = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
  struct Case {
    const char* label;
    std::wstring text;
    size_t units;
    const wchar_t* literal;
  } cases[] = {
      {"empty", L"", 0, L"\"\""},
      {"ascii", L"A\"", 2, L"\"\\u0041\\u0022\""},
      {"astral", L"a" + emoji, 3, L"\"\\u0061\\ud83d\\ude00\""},
      {"pair in text is one character", pair, 2, L"\"\\ud83d\\ude00\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tCharUTF16Length(c.text), c.units) << c.label;
    EXPECT_EQ(tCharSourceLiteral(c.text), c.literal) << c.label;
  }
}

TEST(CharHelperTest, Page) {
  // No text at all gives just the end of the page, whereas an empty text gives a length of 0 and
  // the table heading but no C/C++ line.
  EXPECT_EQ(tCharHelperBodyHTML(nullptr), L"<p>\n</body></html>");

  const std::wstring empty;
  std::wstring page = tCharHelperBodyHTML(&empty);
  EXPECT_NE(page.find(L"Length: 0<br>"), std::wstring::npos);
  EXPECT_NE(page.find(L"<td><b>Tools</b></td></tr>\n</table>\n</body></html>"), std::wstring::npos);
  EXPECT_EQ(page.find(L"C/C++"), std::wstring::npos);

  // The first character needs escaping in HTML and the second needs a surrogate pair, so the
  // length is 1 + 2 = 3. The copy link carries the code in decimal, 60 for the less-than sign.
  const std::wstring text = L"<" + std::wstring(1, static_cast<wchar_t>(0x1F600));
  page = tCharHelperBodyHTML(&text);
  EXPECT_NE(page.find(L"<b>Text:</b> &lt;"), std::wstring::npos);
  EXPECT_NE(page.find(L"Length: 3<br>"), std::wstring::npos);
  EXPECT_NE(page.find(L"01f600 (Surrogate pair: d83d de00) (128512)"), std::wstring::npos);
  EXPECT_NE(page.find(L"F0 9F 98 80"), std::wstring::npos);
  EXPECT_NE(page.find(L"plov://tCopyUTF32CharToClipboard(60)"), std::wstring::npos);
  EXPECT_NE(page.find(L"<p>C/C++:&nbsp;&quot;\\u003c\\ud83d\\ude00&quot;</p>"), std::wstring::npos);
  size_t rows = 0;
  for (size_t p = page.find(L"<tr>"); p != std::wstring::npos; p = page.find(L"<tr>", p + 1)) ++rows;
  EXPECT_EQ(rows, 3u);  // heading and two characters
}

TEST(CharHelperTest, Links) {
  struct Case {
    const wchar_t* link;
    bool taken;
    std::wstring copy;
  } cases[] = {
      {L"plov://tCopyUTF32CharToClipboard(233)", true, L"\x00E9"},
      {L"plov://tCopyUTF32CharToClipboard(0)", true, L""},
      {L"plov://tCopyUTF32CharToClipboard(-5)", true, L""},
      {L"plov://tCopyUTF32CharToClipboard(abc)", true, L""},
      {L"plov://tCopyUTF32CharToClipboard(55296)", true, L""},  // a lone surrogate
      {L"plov://somethingElse(65)", true, L""},
      {L"plov://", true, L""},
      {L"https://example.org/", false, L""},
      {L"", false, L""},
  };
  for (const Case& c : cases) {
    // The old value must be replaced in each case, also when the link is not taken, so no earlier
    // text can reach the clipboard.
    std::wstring copy = L"stale";
    EXPECT_EQ(tCharHelperLink(c.link, copy), c.taken) << c.link;
    EXPECT_EQ(copy, c.copy) << c.link;
  }
}

}  // namespace
