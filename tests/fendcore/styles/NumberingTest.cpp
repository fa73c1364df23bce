/*
 * Compares the text AutoNumberHelper_GetString gives for a number and a scheme with a table of
 * expected texts, then checks the names and samples of the schemes. The table dwells on the edges
 * of each kind of scheme, because what is written past the last special character differs from
 * scheme to scheme.
 */
#include <gtest/gtest.h>

#include "fendcore/styles/Numbering.h"

namespace {

struct tsNumberCase {
  int scheme;
  int n;
  const wchar_t* expected;
};

TEST(Numbering, SchemeTextsIncludingOverflow) {
  // Letter schemes have no zero digit: 26 is z, 27 starts again at aa, and 703 = 26*26 + 26 + 1 is
  // aaa. Where the single characters run out, circled digits fall back to the plain number (21),
  // while the parenthesized and full stop schemes build the same look from ordinary characters,
  // "(21)" and "21.". Zero, and a scheme outside the range, give the plain number.
  const tsNumberCase cases[] = {
      {AUTONUMBER_HIDE, 3, L""},
      {AUTONUMBER_NUMBERS, 12, L"12"},
      {AUTONUMBER_NUMBERS, -4, L"-4"},
      {AUTONUMBER_ALPHABETL, 1, L"a"},
      {AUTONUMBER_ALPHABETL, 26, L"z"},
      {AUTONUMBER_ALPHABETL, 27, L"aa"},
      {AUTONUMBER_ALPHABETL, 52, L"az"},
      {AUTONUMBER_ALPHABETL, 703, L"aaa"},
      {AUTONUMBER_ALPHABETU, 28, L"AB"},
      {AUTONUMBER_ALPHABETU, 0, L"0"},
      {AUTONUMBER_ROMANL, 4, L"iv"},
      {AUTONUMBER_ROMANL, 1994, L"mcmxciv"},
      {AUTONUMBER_ROMANU, 3999, L"MMMCMXCIX"},
      {AUTONUMBER_ROMANU, 4000, L"4000"},
      {AUTONUMBER_ROMANU, 0, L"0"},
      {AUTONUMBER_CIRCLEDDIGIT, 1, L"\u2460"},
      {AUTONUMBER_CIRCLEDDIGIT, 20, L"\u2473"},
      {AUTONUMBER_CIRCLEDDIGIT, 21, L"21"},
      {AUTONUMBER_PARENTHESIZEDDIGIT, 3, L"\u2476"},
      {AUTONUMBER_PARENTHESIZEDDIGIT, 21, L"(21)"},
      {AUTONUMBER_DIGITFULLSTOP, 20, L"\u249B"},
      {AUTONUMBER_DIGITFULLSTOP, 21, L"21."},
      {AUTONUMBER_PARENTHESIZEDLATIN, 26, L"\u24B5"},
      {AUTONUMBER_PARENTHESIZEDLATIN, 27, L"(aa)"},
      {AUTONUMBER_CIRCLEDLATINL, 2, L"\u24D1"},
      {AUTONUMBER_CIRCLEDLATINL, 27, L"aa"},
      {AUTONUMBER_CIRCLEDLATINU, 26, L"\u24CF"},
      {AUTONUMBER_DOUBLECIRCLEDDIGIT, 10, L"\u24FE"},
      {AUTONUMBER_DOUBLECIRCLEDDIGIT, 11, L"11"},
      {AUTONUMBER_NEGCIRCLEDDIGIT, 10, L"\u277F"},
      {AUTONUMBER_NEGCIRCLEDDIGIT, 11, L"\u24EB"},
      {AUTONUMBER_NEGCIRCLEDDIGIT, 20, L"\u24F4"},
      {AUTONUMBER_NEGCIRCLEDDIGIT, 21, L"21"},
      {AUTONUMBER_CIRCLEDSANSSERIFDIGIT, 1, L"\u2780"},
      {AUTONUMBER_NEGCIRCLEDSANSSERIFDIGIT, 10, L"\u2793"},
      {AUTONUMBER_NEGCIRCLEDSANSSERIFDIGIT, 0, L"0"},
      {AUTONUMBER_GREEKALPHABETL, 1, L"\u03B1"},
      {AUTONUMBER_GREEKALPHABETL, 18, L"\u03C3"},  // no final sigma in the sequence
      {AUTONUMBER_GREEKALPHABETL, 24, L"\u03C9"},
      {AUTONUMBER_GREEKALPHABETL, 25, L"\u03B1\u03B1"},
      {AUTONUMBER_MAX, 7, L"7"},
      {-1, 7, L"7"},
  };
  // The scheme and number go into the message because a failed row would otherwise show only the
  // two texts.
  for (const auto& c : cases)
    EXPECT_EQ(AutoNumberHelper_GetString(c.n, c.scheme), c.expected) << "scheme " << c.scheme << " n " << c.n;
}

TEST(Numbering, SchemeNamesAndSamples) {
  EXPECT_EQ(tGetAutoNumberStyleName(0), L"-");
  EXPECT_EQ(tGetAutoNumberStyleName(5), L"I,II,III ...");
  EXPECT_EQ(tGetAutoNumberStyleName(15), L"1,2,3 ... 10 (negative circled Sans-Serif)");
  // 16 is the last valid scheme, so 17 and -1 test both sides of the range; each gives "?" instead
  // of reading outside the names.
  EXPECT_EQ(tGetAutoNumberStyleName(17), L"?");
  EXPECT_EQ(tGetAutoNumberStyleName(-1), L"?");
  EXPECT_EQ(tGetAutoNumberStyleDescription(16), L"Lowercase Greek alphabetic letters, e.g. alpha, beta, gamma");
  // Every visible scheme writes 1, 2 and 3 as three different, non-empty texts.
  for (int s = 1; s < AUTONUMBER_MAX; ++s) {
    std::wstring a = AutoNumberHelper_GetString(1, s), b = AutoNumberHelper_GetString(2, s),
                 c = AutoNumberHelper_GetString(3, s);
    EXPECT_FALSE(a.empty()) << s;
    EXPECT_NE(a, b) << s;
    EXPECT_NE(b, c) << s;
  }
}

}  // namespace
