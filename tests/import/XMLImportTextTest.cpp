// The parser's text into the model's percent markup: the packed form made
// straight from the parser's UTF-16 is the packed form of the wide markup,
// byte for byte, whatever the text holds, appended or packed into a room
// reused from text to text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/base/PackedText.h"
#include "import/XMLImporter.h"

namespace {

TEST(XMLImportText, PackedMarkupIsThePackedFormOfTheWideMarkup) {
  std::vector<std::u16string> cases = {
      u"",
      u"plain ASCII",
      u"100% and %n",
      u"line\nbreak\r\nand\rreturn\r",
      u"\r\n\n\r",
      u"caf\u00e9 \u00f6ffnen \u0394\u07ff",
      u"\u0800\u20ac\uffff \u05e9\u05dc\u05d5\u05dd",
      u"beyond the BMP \U0001F600 \U00010000 \U0010FFFF",
      u"lone high \xd83d at the end \xd83d",
      u"lone low \xde00 and a high before a letter \xd83d" u"a",
      u"two highs \xd83d\xd83d\xde00",
      std::u16string(u"a zero \0 inside", 15),
  };
  // All of them over and over: longer than the packer's buffer, with pairs,
  // markup and line breaks across each point where it passes its bytes on.
  std::u16string all;
  for (int i = 0; i < 20; ++i)
    for (const std::u16string& c : cases) all += c;
  cases.push_back(all);
  // Runs of plain ASCII of every length up to three blocks of eight, with
  // one unit that needs care at every place in them.
  for (const char16_t* odd : {u"%", u"\n", u"\r\n", u"\u00e9", u"\U0001F600", u"\x7f", u"\u0100", u"\u4e2d"})
    for (size_t n = 0; n <= 24; ++n)
      for (size_t at = 0; at <= n; ++at) cases.push_back(std::u16string(at, u'x') + odd + std::u16string(n - at, u'y'));
  // One room for every case, as an importer packs text after text: the
  // long case first leaves bytes behind that the shorter ones after it
  // write over.
  std::string room;
  for (const std::u16string& c : cases)
    for (bool lineBreaks : {true, false}) {
      const XMLCh* s = reinterpret_cast<const XMLCh*>(c.data());
      std::wstring wide;
      tAppendXMLChAsMarkup(wide, s, c.size(), lineBreaks);
      std::string packed = "kept";  // appends to what is there
      tAppendXMLChAsPackedMarkup(packed, s, c.size(), lineBreaks);
      EXPECT_EQ(packed, "kept" + tPackText(wide)) << "case of " << c.size() << " units, line breaks " << lineBreaks;
      EXPECT_EQ(tPackXMLChAsMarkup(room, s, c.size(), lineBreaks), tPackText(wide))
          << "in the room, case of " << c.size() << " units, line breaks " << lineBreaks;
    }
}

// The parser made every line end of the file a line feed: only a line feed
// is a line break; a carriage return came from a character reference and
// stays, with or without line breaks made.
TEST(XMLImportText, OnlyALineFeedIsALineBreak) {
  const struct {
    const char16_t* text;
    const wchar_t* markup;
    const wchar_t* kept;  // without line breaks made
  } cases[] = {
      {u"a\r\nb", L"a\r%nb", L"a\r\nb"},
      {u"a\rb\r", L"a\rb\r", L"a\rb\r"},
      {u"\n\r\n", L"%n\r%n", L"\n\r\n"},
      {u"100%\r", L"100%%\r", L"100%%\r"},
  };
  for (const auto& c : cases) {
    const std::u16string t(c.text);
    std::wstring wide;
    tAppendXMLChAsMarkup(wide, reinterpret_cast<const XMLCh*>(t.data()), t.size(), true);
    EXPECT_EQ(wide, c.markup);
    wide.clear();
    tAppendXMLChAsMarkup(wide, reinterpret_cast<const XMLCh*>(t.data()), t.size(), false);
    EXPECT_EQ(wide, c.kept);
    EXPECT_EQ(tXMLTextToPercentMarkup(std::wstring(t.begin(), t.end())), c.markup);
  }
}

// Layout between elements is spaces, tabs and line feeds only: runs of them
// of every length up to three blocks of eight, with one other unit at every
// place (a carriage return, a no-break or thin space, units whose bytes are
// a space's or a tab's).
TEST(XMLImportText, LayoutIsSpacesTabsAndLineFeedsOnly) {
  const std::u16string layout = u" \t\n";
  for (size_t n = 0; n <= 24; ++n) {
    std::u16string run;
    for (size_t i = 0; i < n; ++i) run += layout[i % 3];
    EXPECT_TRUE(tXMLChIsLayout(reinterpret_cast<const XMLCh*>(run.data()), run.size())) << n;
    for (const char16_t odd : {u'x', u'\r', u'\u00a0', u'\u2009', u'\u2020', u'\u0920', u'\u0a00', u'\0'})
      for (size_t at = 0; at < n; ++at) {
        std::u16string t = run;
        t[at] = odd;
        EXPECT_FALSE(tXMLChIsLayout(reinterpret_cast<const XMLCh*>(t.data()), t.size()))
            << "unit " << (unsigned)odd << " at " << at << " of " << n;
      }
  }
}

TEST(XMLImportText, NamesMatchTheirConstantInAnyCase) {
  struct tsCase {
    const char16_t* name;
    const char* constant;
    bool same;
  } cases[] = {
      {u"langSet", "langset", true}, {u"LANGSET", "langset", true}, {u"langset", "langSet", true},
      {u"termEntry", "termEntry", true}, {u"langSe", "langset", false}, {u"langSets", "langset", false},
      {u"langSdt", "langset", false}, {u"", "", true}, {u"t", "", false}, {u"lang@et", "lang`et", false},
  };
  for (const tsCase& c : cases)
    EXPECT_EQ(tXMLNameIsNoCase(reinterpret_cast<const XMLCh*>(c.name), c.constant), c.same) << c.constant;
  EXPECT_FALSE(tXMLNameIsNoCase(nullptr, "tig"));
}

}  // namespace
