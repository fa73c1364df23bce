/*
 * Checks the character helper: typed codes become text, names are searched, and each character is
 * described by its code, its UTF-8 bytes and a source literal on a page whose links copy it. One
 * wide character holds a whole code point here, while lengths and literals count UTF-16 units, so
 * U+1F600 is one character of two units. The last test drives the copy link as a click and as a
 * command run by name, against a registry of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/CharHelper.h"
#include "fendcore/app/Service.h"
#include "fendcore/base/Text.h"

namespace {

// Pieces are split at spaces; "x" or "X" marks hexadecimal and the rest is read as decimal, so x42
// is 4*16+2 = 66, "B". A piece that does not read to its end is dropped without harm to the
// others: "65a x4G 233" leaves just 233. The prefixes "0x" and "U+" are not understood.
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

// An empty search finds nothing rather than everything. The second argument caps the number of
// characters returned.
TEST(CharHelperTest, NameSearch) {
  EXPECT_EQ(tCharNameSearchText(L"latin small letter e with acute"), L"\x00E9");
  EXPECT_EQ(tCharNameSearchText(L"no such character name at all"), L"");
  EXPECT_EQ(tCharNameSearchText(L""), L"");
  EXPECT_EQ(tCharNameSearchText(L"A", 1000).size(), 1000u);  // a broad search stops at the cap
}

// The pair for U+1F600 is worked out from 0x1F600 - 0x10000 = 0xF600: the upper ten bits, 0x3D,
// give d800 + 3d = d83d, and the lower ten, 0x200, give dc00 + 200 = de00. The code cell pads to
// four digits, or to six above U+FFFF.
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
  // The address takes the code in lower-case hexadecimal without the padding of the code cell:
  // 1f600, not 01f600.
  EXPECT_EQ(tCharInfoLink(0x1F600), L"plov://openlink:https://www.fileformat.info/info/unicode/char/1f600/");
}

TEST(CharHelperTest, LengthAndSourceLiteral) {
  const std::wstring emoji(1, static_cast<wchar_t>(0x1F600));
  // Two wide characters that hold the halves of a pair, as text taken over from UTF-16 may have
  // them. They must give the same literal and length as the single character U+1F600 does.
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
  // The literal escapes every character, plain letters too, so a quote in the text cannot end it.
  // For "a" and the emoji the length is 1 + 2 = 3.
  for (const Case& c : cases) {
    EXPECT_EQ(tCharUTF16Length(c.text), c.units) << c.label;
    EXPECT_EQ(tCharSourceLiteral(c.text), c.literal) << c.label;
  }
}

TEST(CharHelperTest, Page) {
  // Null and empty text differ: null leaves just the end of the page, while an empty text still
  // gets its length and the table, though no C/C++ line.
  EXPECT_EQ(tCharHelperBodyHTML(nullptr), L"<p>\n</body></html>");

  const std::wstring empty;
  std::wstring page = tCharHelperBodyHTML(&empty);
  EXPECT_NE(page.find(L"Length: 0<br>"), std::wstring::npos);
  EXPECT_NE(page.find(L"<td><b>Tools</b></td></tr>\n</table>\n</body></html>"), std::wstring::npos);
  EXPECT_EQ(page.find(L"C/C++"), std::wstring::npos);

  // "<" shows that the text is escaped for HTML, and the emoji that the length counts units (1 + 2
  // = 3) while the table has one row per character.
  const std::wstring text = L"<" + std::wstring(1, static_cast<wchar_t>(0x1F600));
  page = tCharHelperBodyHTML(&text);
  EXPECT_NE(page.find(L"<b>Text:</b> &lt;"), std::wstring::npos);
  EXPECT_NE(page.find(L"Length: 3<br>"), std::wstring::npos);
  EXPECT_NE(page.find(L"01f600 (Surrogate pair: d83d de00) (128512)"), std::wstring::npos);
  EXPECT_NE(page.find(L"F0 9F 98 80"), std::wstring::npos);
  // The link carries the code in decimal, 60 for "<", which is also how the command reads it.
  EXPECT_NE(page.find(L"plov://tCopyUTF32CharToClipboard(60)"), std::wstring::npos);
  EXPECT_NE(page.find(L"<p>C/C++:&nbsp;&quot;\\u003c\\ud83d\\ude00&quot;</p>"), std::wstring::npos);
  size_t rows = 0;
  for (size_t p = page.find(L"<tr>"); p != std::wstring::npos; p = page.find(L"<tr>", p + 1)) ++rows;
  EXPECT_EQ(rows, 3u);  // heading and two characters
}

// The page's link is its declared command, run on the page: the click and
// a run by name copy the same character; a number that is no code point,
// no number or another word copies nothing; and another page's command of
// the same word is not run from this page.
TEST(CharHelperTest, LinksAreThePagesCommands) {
  auto registry = std::make_shared<tcCommandRegistry>();
  // Puts this registry in place of the usual one. tCharHelperLink is not handed a registry, so
  // this must come before the first link is followed.
  tcScopedService<tcCommandRegistry> scope(registry);
  int otherRuns = 0;
  {
    tcCommandDeclarations d(*registry, nullptr);
    // Declares the same link word under another page's name, so a lookup by the word alone could
    // run the wrong command.
    d.Add("test.other_page_copy").Link("test_other_page", L"tCopyUTF32CharToClipboard");
    d.RunWith([&otherRuns](const tsCommandContext&, const tsCommandArguments&) { ++otherRuns; },
              {teArgumentKind::Text}, 0);
  }
  // A list and not a single string, so that copying twice for one click would show as well.
  std::vector<std::wstring> copied;
  tsCharHelperPage page([&copied](const std::wstring& text) { copied.push_back(text); });
  const std::wstring smile(1, static_cast<wchar_t>(0x1F600));
  struct Case {
    const wchar_t* link;
    bool taken;
    std::wstring copy;
    teCommandRun byName;  // the command run by name with the link's argument
  } cases[] = {
      {L"plov://tCopyUTF32CharToClipboard(233)", true, L"\x00E9", teCommandRun::Ran},
      {L"plov://tCopyUTF32CharToClipboard(128512)", true, smile, teCommandRun::Ran},
      {L"plov://tCopyUTF32CharToClipboard(0)", true, L"", teCommandRun::BadArgument},
      {L"plov://tCopyUTF32CharToClipboard(-5)", true, L"", teCommandRun::BadArgument},
      {L"plov://tCopyUTF32CharToClipboard(abc)", true, L"", teCommandRun::BadArgument},
      {L"plov://tCopyUTF32CharToClipboard(55296)", true, L"", teCommandRun::BadArgument},  // a lone surrogate
      {L"plov://tCopyUTF32CharToClipboard(1114112)", true, L"", teCommandRun::BadArgument},  // past Unicode
      {L"plov://tCopyUTF32CharToClipboard()", true, L"", teCommandRun::TooFewArguments},
      {L"plov://somethingElse(65)", true, L"", teCommandRun::Unknown},
      {L"plov://", true, L"", teCommandRun::Unknown},
      {L"https://example.org/", false, L"", teCommandRun::Unknown},
      {L"", false, L"", teCommandRun::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tToUTF8(c.link));
    copied.clear();
    // True for each plov link, even one that copies nothing. False leaves an ordinary address to
    // the caller.
    EXPECT_EQ(tCharHelperLink(c.link, page), c.taken);
    EXPECT_EQ(copied, c.copy.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.copy});
    EXPECT_EQ(0, otherRuns) << "the other page's command ran";
    std::wstring word, argument;
    // Rows marked Unknown have no command to run by name, so the second half is skipped for them.
    if (c.byName == teCommandRun::Unknown) continue;
    ASSERT_TRUE(tSplitPageLink(c.link, word, argument));
    // Both lookups must give the same object, which proves that the click and the name share one
    // command and cannot drift apart.
    EXPECT_EQ(registry->FindLink(kCharHelperPage, word), registry->Find("char_helper.copy_character"));
    // The click above has already copied, so without this the row for 233 would hold the character
    // twice.
    copied.clear();
    // Makes the page the command's target for this run only. Without it the command is not
    // enabled, as the check after the loop shows.
    tcCommandRegistry::tcTargetScope on(*registry, &page, true);
    // An empty argument is passed as no argument at all, which is why "()" gives TooFewArguments
    // and not BadArgument.
    EXPECT_EQ(c.byName, registry->Run("char_helper.copy_character",
                                      argument.empty() ? tsCommandArguments() : tsCommandArguments({argument}), true));
    EXPECT_EQ(copied, c.copy.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.copy});
  }
  // Not on the helper's page, its rule says no.
  EXPECT_EQ(teCommandRun::NotEnabled, registry->Run("char_helper.copy_character", tsCommandArguments({L"65"}), true));
  // The other page's word runs its own command there.
  EXPECT_EQ(teCommandRun::Ran, tRunPageLink(*registry, L"plov://tCopyUTF32CharToClipboard(65)", &page, "test_other_page"));
  EXPECT_EQ(1, otherRuns);
}

}  // namespace
