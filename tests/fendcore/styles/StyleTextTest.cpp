#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <limits>

#include "fendcore/styles/LSMap.h"
#include "fendcore/styles/StyleTools.h"
#include "fendcore/styles/Styles.h"

namespace {

// A style with every member away from its default, texts holding CSV and
// markup specials.
tcStyleAttribute MakeBusyStyle() {
  tcStyleAttribute s(4, 7);
  // Quotes and a comma inside one value: unless the writer escapes them, every later field shifts.
  s.sFont = L"Gentium \"Plus\", Book";
  s.fSize = 10.5f;
  s.nB = STYLE_ON;
  s.nI = STYLE_INVERT;
  s.nU = STYLE_OFF;
  s.nSup = STYLE_ON;
  s.nSub = STYLE_INHERIT;
  s.nSC = STYLE_ON;
  s.nC = STYLE_OFF;
  s.sColourF = L"000080";
  s.sColourB = L"FFFFEE";
  s.sBeforeI = L"[";
  s.sAfterI = L"]";
  s.sBeforeO = L" ";
  s.sAfterO = L"\r\n";
  s.sBeforeG = L"(";
  s.sAfterG = L")";
  s.sBetween = L", ";
  s.bParagraph = true;
  s.eAlignment = ALIGN_JUSTIFY;
  s.fIndentNested = 12.0f;
  s.fIndent = -6.25f;
  s.fIndentL = 0.1f;
  // Printed with six fixed decimals this would become 0.000000, so the number format must keep
  // significant digits instead.
  s.fIndentR = 1e-7f;
  s.fSpaceA = 3.0f;
  s.fSpaceB = 123456.789f;  // needs more than six digits
  s.BorderT = {1.5f, L"404090", BORDER_DOUBLE, 2.0f};
  s.BorderL.nStyle = BORDER_DOTTED;
  s.BorderR.nStyle = BORDER_OUTSET;
  s.sHTMLStyle = L"letter-spacing:1px;";
  s.m_sContentOverride = L"<b>\u00E9</b>";
  s.SetLuaModifier(L"if gCurrentNode then\n  x = \"a,b\"\nend");
  s.bTable = s.bRowE = s.bColB = true;
  s.sTableHeadings = L"A,B";
  s.fTableWidth = 80.0f;
  s.nTableWidthUnit = tUNIT_PIXELS;
  s.fCellWidth = 2.5f;
  s.nCellWidthUnit = tUNIT_CM;
  s.TableBorder.nStyle = BORDER_SOLID;
  s.bHidden = true;
  return s;
}

TEST(StyleCSV, RoundTripKeepsEveryMember) {
  tcStyleAttribute s = MakeBusyStyle();
  std::wstring csv = s.GetStyleAsCSVString();
  EXPECT_EQ(csv.compare(0, 3, L"v1,"), 0);
  tcStyleAttribute t(4, 7);
  ASSERT_TRUE(t.SetStyleFromCSVString(csv));
  EXPECT_TRUE(t.SameFormatting(s));
  EXPECT_EQ(t.GetLuaModifier(), s.GetLuaModifier());
  // Writing the re-read style must give the identical text, so a second pass loses no digits.
  EXPECT_EQ(t.GetStyleAsCSVString(), csv);
  // Defaults round-trip too, and a style read back onto itself is unchanged.
  tcStyleElement d(1), e(1);
  ASSERT_TRUE(e.SetStyleFromCSVString(d.GetStyleAsCSVString()));
  EXPECT_TRUE(e.SameFormatting(d));
}

// The fields after the name: a style's size is the third field, its bold
// switch the fourth (the font kept empty, so no field holds a comma).
std::wstring CSVField(const tcStyle& s, int index) {
  const std::wstring csv = s.GetStyleAsCSVString();
  size_t at = 0;
  for (int i = 0; i < index; ++i) at = csv.find(L',', at) + 1;
  return csv.substr(at, csv.find(L',', at) - at);
}

TEST(StyleCSV, NumbersAreWrittenAsTheCLibraryFormatsThem) {
  // Reals as "%g", with nine digits where "%g" would not read back the
  // same value: whole numbers about the six digits "%g" keeps, signed
  // zeros, fractions, the largest and the non-finite values.
  const float reals[] = {0.0f,       -0.0f,     1.0f,       -1.0f,      7.0f,       12.0f,     100.0f,
                         999999.0f,  -999999.0f, 1e6f,      -1e6f,      1234567.0f, 16777216.0f, 0.5f,
                         10.5f,      -6.25f,    0.1f,       1e-7f,      123456.789f, 3.4e38f,  -2147483648.0f,
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  for (float f : reals) {
    tcStyleElement s(1);
    s.sFont.clear();
    s.fSize = f;
    wchar_t want[64];
    std::swprintf(want, 64, L"%g", (double)f);
    if (std::wcstof(want, nullptr) != f) std::swprintf(want, 64, L"%.9g", (double)f);
    EXPECT_EQ(CSVField(s, 2), want) << "real " << (double)f;
  }
  // Integers as "%ld".
  for (int32_t v : {0, 1, -1, 9, 10, -10, 123456789, INT32_MAX, INT32_MIN}) {
    tcStyleElement s(1);
    s.sFont.clear();
    s.nB = v;
    wchar_t want[32];
    std::swprintf(want, 32, L"%ld", (long)v);
    EXPECT_EQ(CSVField(s, 3), want) << "integer " << v;
  }
}

TEST(StyleCSV, UnknownTrailingFieldsAreKeptNotInterpreted) {
  tcStyleAttribute s = MakeBusyStyle();
  std::wstring csv = s.GetStyleAsCSVString() + L",\"later\",42";
  tcStyleAttribute t(4, 7);
  ASSERT_TRUE(t.SetStyleFromCSVString(csv));
  EXPECT_TRUE(t.SameFormatting(s));
  ASSERT_EQ(t.m_asFutureStyles.size(), 2u);
  EXPECT_EQ(t.m_asFutureStyles[0], L"later");
  // The extra fields are held as texts, which is why the plain 42 comes back in quotes.
  EXPECT_EQ(t.GetStyleAsCSVString(), s.GetStyleAsCSVString() + L",\"later\",\"42\"");
}

TEST(StyleCSV, MalformedTextLeavesStyleUnchanged) {
  tcStyleAttribute s = MakeBusyStyle();
  const std::wstring good = s.GetStyleAsCSVString();
  // Replaces the field at the given index, where field 0 is the version tag. The loop passes one
  // comma outside quotes for each field skipped; a doubled quote toggles q twice and so changes
  // nothing. For index 2 it steps over v1 and the whole quoted font, commas included, and stops at
  // the size 10.5. The end is the next comma of any kind, so the replaced field must not itself
  // contain one.
  auto replaceField = [&](size_t index, const std::wstring& value) {
    // fields up to "font" are simple; rebuild with a field swapped
    std::wstring csv = good;
    size_t pos = 0;
    for (size_t i = 0; i < index; ++i) {
      bool q = false;
      for (; pos < csv.size(); ++pos) {
        if (csv[pos] == L'"') q = !q;
        if (csv[pos] == L',' && !q) break;
      }
      ++pos;
    }
    size_t end = csv.find(L',', pos);
    return csv.substr(0, pos) + value + csv.substr(end);
  };
  // The entries spoil the version tag, the number of fields, the form or range of a value, or the
  // quoting. The tag must be v1 and unquoted.
  const std::wstring bad[] = {
      L"",
      L"v2" + good.substr(2),
      L"\"v1\"" + good.substr(2),
      good.substr(0, good.rfind(L',')),  // one field short
      replaceField(2, L"big"),            // size not a number
      replaceField(3, L"3"),              // switch out of range
      replaceField(20, L"4"),             // alignment out of range
      replaceField(27, L"10"),            // border style out of range
      replaceField(19, L"2"),             // boolean out of range
      replaceField(2, L"nan"),
      good + L",\"open",                  // unclosed quote
      good + L",x\"y",                    // quote inside a plain field
      L"v1,\"a\"b" + good.substr(good.find(L',', 3)),
  };
  for (const auto& text : bad) {
    tcStyleAttribute t = s;
    // The font is the first field after the version tag. A reader that stored fields as it went
    // would already have overwritten it before meeting an error further on.
    t.sFont = L"keep";
    EXPECT_FALSE(t.SetStyleFromCSVString(text)) << std::string(text.begin(), text.end());
    EXPECT_EQ(t.sFont, L"keep");
    EXPECT_EQ(t.nI, STYLE_INVERT);
  }
  // A trailing line break after the record is accepted.
  tcStyleAttribute t(4, 7);
  EXPECT_TRUE(t.SetStyleFromCSVString(good + L"\r\n"));
  EXPECT_TRUE(t.SameFormatting(s));
}

TEST(LabelSetMap, TextRoundTripAndRejects) {
  tcLSMap m;
  EXPECT_EQ(m.Get(5), -1);
  m.Set(12, 0);
  m.Set(3, 2);
  m.Set(-7, 1);
  m.Set(9, 4);
  m.Set(9, -1);  // the plain texts, chosen explicitly
  EXPECT_TRUE(m.IsSet(9));
  EXPECT_EQ(m.Get(9), -1);
  // Entries are written in numeric order of their keys, not in the order they were set, so equal
  // maps give equal texts.
  EXPECT_EQ(m.GetConfigString(), L"-7:1,3:2,9:-1,12:0");
  tcLSMap n;
  ASSERT_TRUE(n.SetFromString(m.GetConfigString()));
  EXPECT_TRUE(n == m);
  EXPECT_EQ(n.Get(3), 2);

  // The reader takes no spaces, empty entries or trailing commas. 99999999999 does not fit a
  // 32-bit key, and -1 is the lowest value a text may give.
  for (const wchar_t* bad : {L"3", L"3:", L":2", L"3:2,", L"3:2,,4:1", L"a:1", L"3:x", L"3:-2", L"3:2 ",
                             L"99999999999:1", L"3:1:2"}) {
    tcLSMap k = m;
    EXPECT_FALSE(k.SetFromString(bad)) << std::string(bad, bad + wcslen(bad));
    EXPECT_TRUE(k == m);
  }
  ASSERT_TRUE(n.SetFromString(L"4:-1"));  // an explicit plain entry is kept
  EXPECT_TRUE(n.IsSet(4));
  EXPECT_EQ(n.Get(4), -1);
  // Setting -2 removes the entry, whereas -1 keeps it as an explicit choice.
  n.Set(4, -2);
  EXPECT_TRUE(n.Empty());
  // Empty text is not an error; it stands for a map without entries.
  ASSERT_TRUE(n.SetFromString(L""));
  EXPECT_TRUE(n.Empty());
}

TEST(StyleTools, AddStyleSetsTheNineTextsInOrder) {
  tcStyles set(L"S");
  tsStyleValues v;
  v.fSize = 9.0f;
  v.nI = 1;
  v.sBeforeI = L" [";
  v.sAfterI = L"]";
  v.sColourF = L"808080";
  v.sBetween = L",";
  tcStyleAttribute* a = tAddStyleAttribute(set, 4, 3, v);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(set.FindAttributeStyle(4, 3), a);
  EXPECT_EQ(a->sBeforeI, L" [");
  EXPECT_EQ(a->sColourF, L"808080");
  EXPECT_EQ(a->nI, 1);
  EXPECT_EQ(a->nB, -1);
  // An empty text in the values is applied like any other: the second call must overwrite 808080,
  // not keep it.
  v.sColourF.clear();
  // Updating in place keeps the pointer a valid and the count at one.
  EXPECT_EQ(tAddStyleAttribute(set, 4, 3, v), a);  // same style updated
  EXPECT_EQ(a->sColourF, L"");
  EXPECT_EQ(set.GetNumStyles(), 1);
  // A negative element ID is refused and no style is made.
  EXPECT_EQ(tAddStyleElement(set, -1, v), nullptr);
  EXPECT_EQ(tAddStyleElement(set, 4, v)->sBetween, L",");
}

}  // namespace
