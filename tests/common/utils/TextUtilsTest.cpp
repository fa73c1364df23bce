/*
 * Checks the text helpers: edit distance, Soundex, entity expansion, replacement while typing, key
 * classification, UTF-8 detection and the table of Unicode blocks. Most tests walk a table of
 * inputs and expected results, where the odd-looking rows fix behaviour at the edges. The edit
 * distance is also compared with a simple full-table version on generated texts.
 */
#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/TextUtils.h"
#include "fendcore/unicode/UnicodeDB.h"

// The fourth cost switches on the form that knows swaps of neighbours. "abcd" to "abdc" takes two
// substitutions without it and one swap with it, while "abcd" to "bacd" stays at 2 because the
// swap touches the first two characters.
TEST(TextUtils, EditDistances) {
  struct Case {
    const wchar_t *a, *b;
    unsigned weighted, transposed;
  } cases[] = {
      {L"flaw", L"lawn", 2, 2},
      {L"abcd", L"abdc", 2, 1},
      {L"ab", L"ba", 2, 2},        // the first two characters never transpose
      {L"abcd", L"bacd", 2, 2},
      {L"", L"abc", 3, 3},
      {L"abc", L"", 3, 3},
      {L"same", L"same", 0, 0},
      {L"\u03b1\u03b2\u03b3\u03b4", L"\u03b1\u03b2\u03b4\u03b3", 2, 1},  // non-Latin letters stay distinct
      {L"\u05d0\u05d1\u05d2", L"\u05d3\u05d4\u05d5", 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tLevenshteinDistance(c.a, c.b), c.weighted) << c.a << " / " << c.b;
    EXPECT_EQ(tLevenshteinDistance(c.a, c.b, 1, 1, 1, 1), c.transposed) << c.a << " / " << c.b;
  }
}

TEST(TextUtils, EditDistanceCosts) {
  // Weighted borders use the costs; the transposition form counts plain lengths.
  EXPECT_EQ(tLevenshteinDistance(L"", L"abcd", 1, 2, 1), 8u);
  EXPECT_EQ(tLevenshteinDistance(L"abcd", L"", 3, 1, 1), 12u);
  // The same insertion cost of 2 gave 8 above; here the four characters count as 4.
  EXPECT_EQ(tLevenshteinDistance(L"", L"abcd", 1, 2, 1, 1), 4u);
  // A substitution dearer than delete plus insert is never taken.
  EXPECT_EQ(tLevenshteinDistance(L"a", L"b", 1, 1, 5), 2u);
  // The swap costs 3 here, so two substitutions at 1 each win.
  EXPECT_EQ(tLevenshteinDistance(L"xabcd", L"xabdc", 1, 1, 1, 3), 2u);
}

// The distance with transpositions keeps three rows of its table: on texts
// of a small alphabet (many transpositions, repeats and ties), with uneven
// costs, it equals the whole table's answer; a stop asked before each row
// ends the call.
TEST(TextUtils, EditDistanceRowsGiveTheWholeTablesAnswer) {
  auto whole = [](const std::wstring& a, const std::wstring& b, unsigned del, unsigned ins, unsigned sub,
                  unsigned tr) {
    const size_t n = a.size(), m = b.size();
    if (n == 0 || m == 0) return unsigned(n + m);
    std::vector<std::vector<unsigned>> d(n + 1, std::vector<unsigned>(m + 1));
    for (size_t i = 0; i <= n; ++i) d[i][0] = unsigned(i);
    for (size_t k = 0; k <= m; ++k) d[0][k] = unsigned(k);
    for (size_t i = 1; i <= n; ++i)
      for (size_t k = 1; k <= m; ++k) {
        d[i][k] = std::min({d[i - 1][k - 1] + (a[i - 1] == b[k - 1] ? 0 : sub), d[i][k - 1] + ins, d[i - 1][k] + del});
        // A swap is open to any two neighbouring pairs, with one added for each letter that does
        // not match crosswise. For "abcd" and "abdc" at i = k = 4 it gives d[2][2] + 1 + 0 + 0 =
        // 1. The limit of 2 keeps it away from the first two characters.
        if (i > 2 && k > 2)
          d[i][k] = std::min(d[i][k], d[i - 2][k - 2] + tr + (a[i - 2] != b[k - 1]) + (b[k - 2] != a[i - 1]));
      }
    return d[n][m];
  };
  // A generator of its own with a fixed seed gives the same texts and costs on each run; the
  // unsigned arithmetic wraps by definition.
  unsigned seed = 7;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 300; ++round) {
    std::wstring a, b;
    for (unsigned i = next() % 12; i > 0; --i) a += wchar_t(L'a' + next() % 3);
    for (unsigned i = next() % 12; i > 0; --i) b += wchar_t(L'a' + next() % 3);
    const unsigned del = 1 + next() % 3, ins = 1 + next() % 3, sub = 1 + next() % 4, tr = next() % 3;
    EXPECT_EQ(whole(a, b, del, ins, sub, tr), tLevenshteinDistance(a, b, del, ins, sub, tr))
        << std::string(a.begin(), a.end()) << " / " << std::string(b.begin(), b.end());
  }
  int rows = 0;
  // The third question is the first to answer true, so the count also proves that no further row
  // was begun after the stop.
  EXPECT_EQ(kLevenshteinStopped, tLevenshteinDistance(L"abcdef", L"abc", 1, 1, 1, 1, [&] { return ++rows > 2; }));
  EXPECT_EQ(3, rows);
  rows = 0;
  EXPECT_EQ(kLevenshteinStopped, tLevenshteinDistance(L"abcdef", L"abc", 1, 1, 1, [&] { return ++rows > 4; }));
  EXPECT_EQ(5, rows);
  EXPECT_EQ(3u, tLevenshteinDistance(L"abcdef", L"abc", 1, 1, 1, [] { return false; }));
}

// Differs from the common Soundex: equal codes merge even across a vowel, so the c, z and k of
// "Tymczak" give one 2, and the f of "Pfister" counts although P has the same code. A comma ends
// the name ("Lee, Ann" is L000), a space does not, and a leading digit is kept as the first
// character.
TEST(TextUtils, Soundex) {
  struct Case {
    const wchar_t *in, *out;
  } cases[] = {
      {L"Robert", L"R163"}, {L"Rupert", L"R163"}, {L"Tymczak", L"T520"}, {L"Pfister", L"P123"},
      {L"Lee, Ann", L"L000"}, {L"9lives", L"9412"}, {L"", L""},          {L"a", L"A000"},
      {L"ashcraft", L"A261"}, {L"Jos\u00e9 Luis", L"J242"}, {L",x", L""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tSoundex(c.in), c.out) << c.in;
}

// A zero entity is removed and counts as a change. Surrogates, values above 10FFFF and numbers too
// long to hold stay as text, as do decimal entities and one without digits.
TEST(TextUtils, HexEntities) {
  struct Case {
    const wchar_t *in, *out;
    bool changed;
  } cases[] = {
      {L"&#x1F600;", L"\U0001F600", true},
      {L"a&#x41;b&#x6a;c", L"aAbjc", true},
      {L"x&#x0;y", L"xy", true},
      {L"&#xD800;&#x110000;&#xFFFFFFFFFF;", L"&#xD800;&#x110000;&#xFFFFFFFFFF;", false},  // no invalid characters
      {L"&#x;&#65;", L"&#x;&#65;", false},
      {L"", L"", false},
  };
  for (const Case& c : cases) {
    std::wstring s = c.in;
    EXPECT_EQ(tStrExpandHexEntities(s), c.changed) << c.in;
    EXPECT_EQ(s, c.out);
  }
}

// This form has no '#'. 65601 is 65536 + 65, which leaves 65, the letter A; 65536 leaves 0 and is
// kept as text, like 0 itself and the surrogate 55296.
TEST(TextUtils, DecimalEntities) {
  struct Case {
    const wchar_t *in, *out;
    bool changed;
  } cases[] = {
      {L"&65;", L"A", true},
      {L"&#65;", L"&#65;", false},
      {L"&65601;&66;", L"AB", true},  // low 16 bits
      {L"&55296;&0;&65536;", L"&55296;&0;&65536;", false},
      {L"", L"", false},
  };
  for (const Case& c : cases) {
    wxString s(c.in);
    EXPECT_EQ(tStrExpandNumericEntities(s), c.changed) << c.in;
    EXPECT_EQ(s.ToStdWstring(), std::wstring(c.out));
  }
}

// The caret moves back over the characters already in the text that the replacement covers. In a
// plain rule the typed key is part of the pattern, so "a-" plus '-' removes one character and
// returns true. In a word rule the key only ends the word, so "teh" removes three and returns
// false. The empty pattern must not match.
TEST(TextUtils, ReplaceAsYouType) {
  const std::vector<tsRAYTRule> rules = {
      {L"--", L"\u2013", false}, {L"-", L"minus", false}, {L"---", L"\u2014", false},
      {L"teh", L"the", true},    {L"eh", L"EH", true},    {L"", L"never", false},
  };
  struct Case {
    const wchar_t* before;
    int typed;
    bool result;
    int caretDelta;
    const wchar_t* replacement;
  } cases[] = {
      {L"a-", '-', true, -1, L"\u2013"},
      {L"a--", '-', true, -2, L"\u2014"},  // longest rule wins
      {L"a", '-', true, 0, L"minus"},
      {L"say teh", ' ', false, -3, L"the"},
      {L"say teh", ';', false, -3, L"the"},
      {L"say teh", 'x', false, 0, L""},  // word rules need a word end
      {L"plain", '.', false, 0, L""},
  };
  for (const Case& c : cases) {
    int caret = 10;
    std::wstring replacement = L"stale";
    EXPECT_EQ(tRAYT(rules, c.before, c.typed, caret, replacement), c.result) << c.before;
    EXPECT_EQ(caret, 10 + c.caretDelta) << c.before;
    EXPECT_EQ(replacement, c.replacement) << c.before;
  }
}

TEST(TextUtils, CommandLinkAndKeys) {
  EXPECT_EQ(tPlovCommandsHexLink(L"a\u00e9"), "plov://COMMANDS_HEX/61C3A9");
  EXPECT_EQ(tPlovCommandsHexLink(L""), "plov://COMMANDS_HEX/");
  for (int k : {9, 300, 308, 309, 310, 312, 315, 318, 366, 367, 393, 395})
    EXPECT_TRUE(tIsNonEditingKey(k)) << k;
  // Several of these sit right beside accepted codes, such as 311 between 310 and 312, so a range
  // drawn too wide fails here.
  for (int k : {8, 13, 32, 65, 306, 307, 311, 319, 368, 392, 396, 127})
    EXPECT_FALSE(tIsNonEditingKey(k)) << k;
}

// Which keys ask for a check-out before they reach a field: those that
// change its text; a window's shortcuts, function keys and caret moves
// never do (a field of an entry someone else holds lets them through).
TEST(TextUtils, KeysThatEditAFieldsText) {
  struct Case {
    const char* name;
    tsFieldKey key;
    bool multiLine, edits;
  };
  auto key = [](int code, wchar_t c, bool ctrl = false, bool alt = false, bool shift = false) {
    tsFieldKey k;
    k.code = code;
    k.character = c;
    k.ctrl = ctrl;
    k.alt = alt;
    k.shift = shift;
    return k;
  };
  // Either field of a key may carry the information: the accented letter has code 0, keypad Delete
  // has character 0. A Ctrl shortcut may come as a control character or as its letter, and both
  // must be recognised.
  const Case cases[] = {
      {"a letter", key('a', L'a'), false, true},
      {"a space", key(' ', L' '), false, true},
      {"a capital (Shift)", key('A', L'A', false, false, true), false, true},
      {"a character beyond ASCII", key(0, L'\u00e9'), false, true},
      {"Backspace", key(WXK_BACK, 8), false, true},
      {"Delete", key(WXK_DELETE, 127), false, true},
      {"Ctrl+Backspace", key(WXK_BACK, 8, true), false, true},
      {"keypad Delete", key(WXK_NUMPAD_DELETE, 0), false, true},
      {"Ctrl+V as its control character", key(22, 22, true), false, true},
      {"Ctrl+X as the letter", key('X', L'x', true), false, true},
      {"Ctrl+Z", key(26, 26, true), false, true},
      {"Shift+Insert", key(WXK_INSERT, 0, false, false, true), false, true},
      {"Enter in a field of several lines", key(WXK_RETURN, 13), true, true},
      {"Enter in a one-line field", key(WXK_RETURN, 13), false, false},
      {"Ctrl+Q", key(17, 17, true), false, false},
      {"Ctrl+S", key('S', L's', true), false, false},
      {"Ctrl+C", key(3, 3, true), false, false},
      {"Ctrl+Alt+F8", key(WXK_F8, 0, true, true), false, false},
      {"Alt+Right", key(WXK_RIGHT, 0, false, true), false, false},
      {"Alt+a", key('a', L'a', false, true), false, false},
      {"F2", key(WXK_F2, 0), false, false},
      {"F7", key(WXK_F7, 0), false, false},
      {"Escape", key(WXK_ESCAPE, 27), false, false},
      {"Tab", key(WXK_TAB, 9), false, false},
      {"Left", key(WXK_LEFT, 0), false, false},
      {"Shift+End", key(WXK_END, 0, false, false, true), false, false},
      {"Insert alone", key(WXK_INSERT, 0), false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(tKeyEditsText(c.key, c.multiLine), c.edits) << c.name;
}

// Gives 1 once a complete multi-byte sequence is found, 0 for a malformed one and 0.95 when
// nothing decides. Running out of bytes is tested before the continuations: E2 needs two more
// bytes, so with just "a" left it counts as cut off, while C3 has its one byte, "(", and fails.
TEST(TextUtils, UTF8Likelihood) {
  struct Case {
    std::string bytes;
    float expect;
  } cases[] = {
      {"", 0.95f},
      {"plain ascii", 0.95f},
      {"abc\xC3", 0.95f},              // lead byte cut off by the end
      {"ab\xE2\x82", 0.95f},         // ... with the part of it that is there
      {"\xF0\x9F\x98", 0.95f},
      {"\xE2" "a", 0.95f},
      {"caf\xC3\xA9", 1.0f},
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", 1.0f},
      {"\xC3(x", 0.0f},                // lead byte without its continuation
      {"a\x80z", 0.0f},                // stray continuation
      {"\xF8\x88\x80\x80\x80", 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tGetUTF8Likelihood(c.bytes.data(), c.bytes.size()), c.expect) << c.bytes;
}

TEST(TextUtils, UnicodeBlocks) {
  // Filling the table must replace what it holds: if it appended, this entry would stay in front
  // and the size would be off.
  g_UnicodeBlocks.push_back({1, 2, L"stale", L""});
  EXPECT_TRUE(tInitUnicodeBlocks());
  ASSERT_EQ(g_UnicodeBlocks.size(), 40u);
  EXPECT_EQ(std::wstring(g_UnicodeBlocks.front().name), L"Greek and Coptic");
  EXPECT_EQ(std::wstring(g_UnicodeBlocks.back().languageCode), L"Bopo");
  for (size_t i = 1; i < g_UnicodeBlocks.size(); ++i)
    EXPECT_GT(g_UnicodeBlocks[i].first, g_UnicodeBlocks[i - 1].last) << i;  // ordered, no overlap
}
