#include <gtest/gtest.h>
#include <unistd.h>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/Styles.h"
#include "support/TestSupport.h"

namespace {

TEST(Colours, ValidityAndParsing) {
  struct {
    const wchar_t* text;
    bool valid;
    uint8_t r, g, b;
  } cases[] = {
      {L"000000", true, 0, 0, 0},      {L"FFffFF", true, 255, 255, 255}, {L"404090", true, 0x40, 0x40, 0x90},
      {L"#404090", false, 0, 0, 0},    {L"40409", false, 0, 0, 0},       {L"4040900", false, 0, 0, 0},
      {L"", false, 0, 0, 0},           {L"40409G", false, 0, 0, 0},      {L" 40409", false, 0, 0, 0},
      {L"\uFF10\uFF10\uFF10\uFF10\uFF10\uFF10", false, 0, 0, 0},  // full-width digits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidColourString(std::wstring(c.text)), c.valid) << tToUTF8(c.text);
    // Three distinct starting values, so the check on failure can see whether the outputs were
    // written to.
    uint8_t r = 1, g = 2, b = 3;
    EXPECT_EQ(HexToColour(std::wstring(c.text), r, g, b), c.valid) << tToUTF8(c.text);
    if (c.valid) {
      EXPECT_EQ(r, c.r);
      EXPECT_EQ(g, c.g);
      EXPECT_EQ(b, c.b);
      EXPECT_EQ(tColourToHex(r, g, b).size(), 6u);
    } else {
      EXPECT_EQ(r, 1);  // untouched on failure
    }
  }
  EXPECT_TRUE(IsValidColourString(std::string("a0B1c2")));
  EXPECT_EQ(tColourToHex(0xAB, 0x0C, 0xFF), L"AB0CFF");
}

// A colour typed as CSS writes it is read as RRGGBB; the export paints a
// stored colour of any of these forms.
TEST(Colours, CSSFormsReadAsColourTexts) {
  const struct {
    const wchar_t* text;
    const wchar_t* hex;  // "" when it is no colour
  } cases[] = {
      {L"0000FF", L"0000FF"},         {L"#0000FF", L"0000FF"},       {L"#00f", L"0000FF"},
      {L" #0000ff ", L"0000FF"},      {L"blue", L"0000FF"},          {L"DarkGreen", L"006400"},
      {L"rgb(0, 0, 255)", L"0000FF"}, {L"RGB(255,165,0)", L"FFA500"}, {L"rgb(0%, 50%, 100%)", L"0080FF"},
      {L"#00FF", L""},                {L"00F", L""},                 {L"rgb(256,0,0)", L""},
      {L"rgb(1,2)", L""},             {L"bluish", L""},              {L"", L""},
  };
  for (const auto& c : cases) {
    // On failure tParseColour leaves its output alone, which this marker reveals, while
    // tStyleColourHex returns an empty text for the same input. Percentages are scaled to 255 and
    // rounded: 50% is 127.5 and becomes 80 in hex, which is 128.
    std::wstring hex = L"unset";
    EXPECT_EQ(tParseColour(c.text, hex), *c.hex != 0) << tToUTF8(c.text);
    EXPECT_EQ(hex, *c.hex ? std::wstring(c.hex) : std::wstring(L"unset")) << tToUTF8(c.text);
    EXPECT_EQ(tStyleColourHex(c.text), c.hex) << tToUTF8(c.text);
  }
}

TEST(Colours, DarkishAndDefaults) {
  EXPECT_TRUE(tIsColourDarkish(L"000000"));
  EXPECT_TRUE(tIsColourDarkish(L"202040"));
  EXPECT_FALSE(tIsColourDarkish(L"FFFFFF"));
  EXPECT_FALSE(tIsColourDarkish(L"FFFF00"));
  // A text that is no colour counts as not dark.
  EXPECT_FALSE(tIsColourDarkish(L"zzzzzz"));

  // Without a style set the defaults are black text on a white background.
  EXPECT_EQ(tGetColourF(nullptr), L"000000");
  EXPECT_EQ(tGetColourB(nullptr), L"FFFFFF");
  tcStyles set(L"S");
  tcStyleElement* entry = new tcStyleElement(4);
  entry->sColourF = L"112233";
  entry->sColourB = L"#000000";  // not a colour text: the default stands
  set.AddStyle(entry);
  EXPECT_EQ(tGetColourF(&set), L"112233");
  EXPECT_EQ(tGetColourB(&set), L"FFFFFF");
}

TEST(Colours, SchemeFileRoundTripSkipsJunk) {
  testsupport::TempDir dir;
  std::string path = dir.file("Colours.txt");
  tColourList in = {{L"Entry", L"000080"}, {L"Entry::Name.background", L"FFEEDD"}, {L"\u00C9t\u00E9", L"102030"},
                    {L"bad", L"12345"}, {L"two\nlines", L"000000"}};
  // Over a file with another name (a hard link): that name keeps the old
  // scheme, and the notice says so.
  testsupport::WriteFile(path, "Old=000000\n");
  ASSERT_EQ(::link(path.c_str(), dir.file("other name").c_str()), 0);
  std::wstring notice;
  ASSERT_TRUE(tWriteColourFile(tFromUTF8(path), in, &notice));
  EXPECT_EQ(notice, tHardLinksLeftNotice(tFromUTF8(path), 1));
  EXPECT_EQ(testsupport::ReadFile(dir.file("other name")), "Old=000000\n");
  tColourList out;
  ASSERT_TRUE(tReadColourFile(tFromUTF8(path), out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].first, L"Entry::Name.background");
  EXPECT_EQ(out[2].first, L"\u00C9t\u00E9");
  EXPECT_EQ(out[2].second, L"102030");

  // Hand-written file: BOM, CRLF, comments, spaces, a line without "=".
  testsupport::WriteFile(path, "\xEF\xBB\xBF# scheme\r\n\r\nLemma = 0A0B0C\r\nnoequals\r\nX=#000000\r\nY=\r\n");
  ASSERT_TRUE(tReadColourFile(tFromUTF8(path), out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].first, L"Lemma");
  EXPECT_EQ(out[0].second, L"0A0B0C");
  EXPECT_FALSE(tReadColourFile(tFromUTF8(dir.file("missing.txt")), out));
}

// The contrast of two colours as the accessibility rules measure it, and
// every language's text colour readable on the white page (the gold of
// the markings is not: its darker shade is the text colour).
TEST(Colours, ContrastAndTheLanguagesTextColours) {
  const struct {
    const wchar_t *a, *b;
    double ratio;
  } cases[] = {{L"000000", L"FFFFFF", 21.0}, {L"FFFFFF", L"000000", 21.0}, {L"777777", L"777777", 1.0},
               {L"767676", L"FFFFFF", 4.54}, {L"AD9410", L"FFFFFF", 2.99}, {L"87730D", L"ffffff", 4.68}};
  for (const auto& c : cases) EXPECT_NEAR(tContrastRatio(c.a, c.b), c.ratio, 0.01) << tToUTF8(c.a);
  EXPECT_EQ(tContrastRatio(L"12345", L"FFFFFF"), 0);
  for (size_t i = 0; i < 10; ++i) {
    const std::wstring colour = tLanguageTextColour(i);
    EXPECT_GE(tContrastRatio(colour, L"FFFFFF"), 4.5) << tToUTF8(colour);
    EXPECT_EQ(colour, tLanguageTextColour(i + 10));
  }
  EXPECT_EQ(std::wstring(tLanguageTextColour(2)), L"87730D");
}

}  // namespace
