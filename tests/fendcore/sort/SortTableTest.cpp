#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "fendcore/collate/SortTable.h"

namespace {

// One letter of an alphabet: its key and its forms in upper/lower pairs;
// pairs after the first are accented forms.
struct Letter {
  // A key may be longer than one character, as "ch" is. The place of a letter in its alphabet
  // comes from its position in the vector, not from the key.
  std::wstring key;
  // Even positions hold upper-case forms and odd positions lower-case ones; MakeTable relies on
  // this when it fills the case table.
  std::vector<std::wstring> forms;
};

// Builds the four tables the way table-driven sort plug-ins do: a primary row
// per letter; accented pairs as secondary rows; "-" and "'" as punctuation;
// upper-case forms in the "U" case row and lower-case ones in "L".
tcSortTable MakeTable(const std::vector<Letter>& letters) {
  tcSortTable::SSortTable primary, secondary, punctuation, caseTable;
  primary.SetTableDescription(L"Primary");
  // Row 0 of the secondary, punctuation and case tables is a "+" row without forms, so the rows
  // that list characters start at 1.
  secondary.InsertCharacter(0, L"+", {});
  punctuation.InsertCharacter(0, L"+", {});
  punctuation.InsertCharacter(1, L"-", {L"-"});
  punctuation.InsertCharacter(2, L"'", {L"'"});
  caseTable.InsertCharacter(0, L"+", {});
  caseTable.InsertCharacter(1, L"L", {});
  caseTable.InsertCharacter(2, L"U", {});
  for (const Letter& l : letters) {
    primary.InsertCharacter(primary.GetNumRows(), l.key, l.forms);
    // Row 2 is "U" and row 1 is "L", so lower case ranks before upper case: "ty" comes before
    // "Ty".
    for (size_t i = 0; i < l.forms.size(); ++i) caseTable.AddCharacterForm(i % 2 == 0 ? 2 : 1, l.forms[i]);
    for (size_t i = 2; i + 1 < l.forms.size(); i += 2)
      secondary.InsertCharacter(secondary.GetNumRows(), l.forms[i + 1], {l.forms[i], l.forms[i + 1]});
  }
  tcSortTable t;
  EXPECT_TRUE(t.AddTable(primary));
  EXPECT_TRUE(t.AddTable(secondary));
  EXPECT_TRUE(t.AddTable(punctuation));
  EXPECT_TRUE(t.AddTable(caseTable));
  // Four tables are the limit: a fifth is refused.
  EXPECT_FALSE(t.AddTable(caseTable));
  return t;
}

// Makes one letter per character, with no accented forms: "a" becomes key "a" with the forms "A"
// and "a".
std::vector<Letter> Plain(const std::wstring& lowers) {
  std::vector<Letter> out;
  for (wchar_t c : lowers) out.push_back({std::wstring(1, c), {std::wstring(1, towupper(c)), std::wstring(1, c)}});
  return out;
}

// The Welsh alphabet with its digraphs as letters of their own.
std::vector<Letter> Welsh() {
  // The order of this list is the alphabet, so "ng" stands between "g" and "h". Digraphs have the
  // forms "Ch" and "ch" but not "CH", which is why a word in capitals is compared as C followed by
  // H.
  std::vector<Letter> l = {
      {L"a", {L"A", L"a", L"\u00c2", L"\u00e2", L"\u00c1", L"\u00e1", L"\u00c0", L"\u00e0", L"\u00c4", L"\u00e4"}},
      {L"b", {L"B", L"b"}},   {L"c", {L"C", L"c"}},   {L"ch", {L"Ch", L"ch"}},
      {L"d", {L"D", L"d"}},   {L"dd", {L"Dd", L"dd"}},
      {L"e", {L"E", L"e", L"\u00ca", L"\u00ea", L"\u00c9", L"\u00e9", L"\u00c8", L"\u00e8", L"\u00cb", L"\u00eb"}},
      {L"f", {L"F", L"f"}},   {L"ff", {L"Ff", L"ff"}}, {L"g", {L"G", L"g"}},   {L"ng", {L"Ng", L"ng"}},
      {L"h", {L"H", L"h"}},
      {L"i", {L"I", L"i", L"\u00ce", L"\u00ee", L"\u00cd", L"\u00ed", L"\u00cc", L"\u00ec", L"\u00cf", L"\u00ef"}},
      {L"j", {L"J", L"j"}},   {L"k", {L"K", L"k"}},   {L"l", {L"L", L"l"}},   {L"ll", {L"Ll", L"ll"}},
      {L"m", {L"M", L"m"}},   {L"n", {L"N", L"n"}},
      {L"o", {L"O", L"o", L"\u00d4", L"\u00f4", L"\u00d3", L"\u00f3", L"\u00d2", L"\u00f2", L"\u00d6", L"\u00f6"}},
      {L"p", {L"P", L"p"}},   {L"ph", {L"Ph", L"ph"}}, {L"q", {L"Q", L"q"}},   {L"r", {L"R", L"r"}},
      {L"rh", {L"Rh", L"rh"}}, {L"s", {L"S", L"s"}},   {L"t", {L"T", L"t"}},   {L"th", {L"Th", L"th"}},
      {L"u", {L"U", L"u", L"\u00db", L"\u00fb", L"\u00da", L"\u00fa", L"\u00d9", L"\u00f9", L"\u00dc", L"\u00fc"}},
      {L"v", {L"V", L"v"}},
      {L"w", {L"W", L"w", L"\u0174", L"\u0175", L"\u1e82", L"\u1e83", L"\u1e80", L"\u1e81", L"\u1e84", L"\u1e85"}},
      {L"x", {L"X", L"x"}},
      {L"y", {L"Y", L"y", L"\u0176", L"\u0177", L"\u00dd", L"\u00fd", L"\u1ef2", L"\u1ef3", L"\u0178", L"\u00ff"}},
      {L"z", {L"Z", L"z"}},
  };
  return l;
}

int CmpSign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The level is 1 for letters, 2 for accents, 3 for punctuation, 4 for case and 0 when the texts
// are equal, matching the order in which MakeTable adds its tables.
struct PairCase {
  std::wstring a;
  std::wstring b;
  int sign;
  int level;
};

void ExpectPairs(const tcSortTable& t, const std::vector<PairCase>& cases) {
  for (const PairCase& c : cases) {
    int level = -1;
    EXPECT_EQ(CmpSign(t.Cmp(c.a, c.b, &level)), c.sign) << testing::PrintToString(c.a.size()) << " case " << (&c - &cases[0]);
    EXPECT_EQ(level, c.level) << "case " << (&c - &cases[0]);
    EXPECT_EQ(CmpSign(t.Cmp(c.b, c.a)), -c.sign) << "case " << (&c - &cases[0]);
  }
}

void ExpectOrder(const tcSortTable& t, std::vector<std::wstring> expected) {
  std::vector<std::wstring> shuffled(expected.rbegin(), expected.rend());
  // Gives a fixed but unsorted start: 1 2 3 4 is reversed to 4 3 2 1 and then rotated to 2 1 4 3.
  // As std::sort is not stable, the expected list must not hold two texts that compare equal.
  std::rotate(shuffled.begin(), shuffled.begin() + shuffled.size() / 2, shuffled.end());
  std::sort(shuffled.begin(), shuffled.end(),
            [&](const std::wstring& a, const std::wstring& b) { return t.Cmp(a, b) < 0; });
  EXPECT_EQ(shuffled, expected);
}

TEST(SortTable, WelshLettersAndLevels) {
  const tcSortTable t = MakeTable(Welsh());
  ExpectPairs(t, {
      {L"llaeth", L"lun", 1, 1},
      {L"gwyn", L"ngwyn", -1, 1},
      {L"ngwyn", L"haf", -1, 1},
      {L"ngwyn", L"nant", -1, 1},
      {L"chwaer", L"cyw", 1, 1},
      {L"CHWAER", L"cyw", -1, 1},     // capitals throughout are two letters
      {L"t\u0177", L"ty", 1, 2},
      {L"t\u00fd", L"t\u0177", 1, 2},
      {L"Ty", L"ty", 1, 4},
      {L"Llan", L"llan", 1, 4},
      {L"ty-ty", L"tyty", 1, 3},
      {L"ty-ty", L"ty'ty", -1, 3},
      {L"-tyty", L"ty-ty", 1, 3},     // where the punctuation stands counts
      {L"caf\u00e9", L"cafe", 1, 2},
      {L"\u00f8l", L"zoo", 1, 1},     // letters outside the table after z,
      {L"\u00f8", L"\u00fe", -1, 1},  // among themselves by code point
      {L"ab", L"ab", 0, 0},
      {L"", L"a", -1, 1},
      {L"-", L"", 1, 3},
  });
  ExpectOrder(t, {L"CHWAER", L"cyw", L"chwaer", L"dant", L"ddoe", L"gwyn", L"ngwyn", L"haf", L"lun",
                  L"llaeth", L"llan", L"Llan", L"nant", L"ty", L"Ty", L"t\u0177", L"tyty", L"ty-ty"});
}

TEST(SortTable, PlaceholderCharactersAboveTheBMP) {
  // Digraphs folded to single private-use characters of plane 16 sort like
  // the letters they stand for.
  std::vector<Letter> letters = Welsh();
  std::map<std::wstring, wchar_t> fold;
  // These code points lie above U+FFFF, so each placeholder fits in one wchar_t only where that
  // type is wider than 16 bits.
  wchar_t next = 0x100002;
  for (Letter& l : letters) {
    if (l.key.size() != 2) continue;
    // Each digraph takes two neighbouring code points: "Ch" gets 0x100002 and "ch" 0x100003, then
    // "Dd" and "dd" the next two. Their rank still comes from the row, not from these values.
    const wchar_t upper = next++, lower = next++;
    fold[l.forms[0]] = upper;
    fold[l.forms[1]] = lower;
    l.key = std::wstring(1, lower);
    l.forms = {std::wstring(1, upper), std::wstring(1, lower)};
  }
  const tcSortTable t = MakeTable(letters);
  // Replaces each digraph by its placeholder and steps past it. "llaeth" shrinks from six
  // characters to four, as both "ll" and "th" are folded.
  auto folded = [&](std::wstring s) {
    for (const auto& f : fold)
      for (size_t p = 0; (p = s.find(f.first, p)) != std::wstring::npos; ++p) s.replace(p, 2, 1, f.second);
    return s;
  };
  ExpectPairs(t, {
      {folded(L"llaeth"), folded(L"lun"), 1, 1},
      {folded(L"ngwyn"), folded(L"haf"), -1, 1},
      {folded(L"chwaer"), folded(L"cyw"), 1, 1},
      {folded(L"Llan"), folded(L"llan"), 1, 4},
  });
}

TEST(SortTable, OtherAlphabets) {
  // Traditional Spanish: ch, ll and ñ are letters.
  std::vector<Letter> spanish = Plain(L"abc");
  // Pushed between "c" and "d", since the position in the vector sets the rank. Hence "cuna" sorts
  // before "chico".
  spanish.push_back({L"ch", {L"Ch", L"ch"}});
  for (Letter l : Plain(L"defghijkl")) spanish.push_back(l);
  spanish.push_back({L"ll", {L"Ll", L"ll"}});
  for (Letter l : Plain(L"mn")) spanish.push_back(l);
  spanish.push_back({L"\u00f1", {L"\u00d1", L"\u00f1"}});
  for (Letter l : Plain(L"opqrstuvwxyz")) spanish.push_back(l);
  ExpectOrder(MakeTable(spanish), {L"cuna", L"chico", L"luz", L"llama", L"nube", L"\u00f1u", L"oso"});

  // Swedish: å, ä and ö after z.
  std::vector<Letter> swedish = Plain(L"abcdefghijklmnopqrstuvwxyz");
  // Each text holds the upper-case form first and the lower-case one second; the latter also
  // serves as key.
  for (const wchar_t* p : {L"\u00c5\u00e5", L"\u00c4\u00e4", L"\u00d6\u00f6"})
    swedish.push_back({std::wstring(1, p[1]), {std::wstring(1, p[0]), std::wstring(1, p[1])}});
  ExpectOrder(MakeTable(swedish), {L"Arg", L"zebra", L"\u00e5l", L"\u00c4pple", L"\u00f6l"});

  // German dictionary order: umlauts are accented forms of their vowels.
  std::vector<Letter> german = Plain(L"abcdefghijklmnopqrstuvwxyz");
  // Index 0 is "a" and index 14 is "o". Giving them a second pair of forms makes the umlaut an
  // accent, decided at level 2, instead of a letter of its own as in Swedish.
  german[0].forms = {L"A", L"a", L"\u00c4", L"\u00e4"};
  german[14].forms = {L"O", L"o", L"\u00d6", L"\u00f6"};
  const tcSortTable de = MakeTable(german);
  ExpectPairs(de, {{L"\u00c4pfel", L"Apfel", 1, 2}, {L"\u00e4pfel", L"\u00c4pfel", -1, 4}});
  ExpectOrder(de, {L"Affe", L"apfel", L"Apfel", L"\u00c4pfel", L"Bach", L"Ofen", L"\u00d6l", L"Zug"});
}

TEST(SortTable, TableEditing) {
  tcSortTable::SSortTable s;
  s.InsertCharacter(0, L"b", {L"b"});
  s.InsertCharacter(0, L"a", {L"a"});   // insert before
  s.InsertCharacter(99, L"c", {});      // past the end appends
  EXPECT_TRUE(s.AddCharacterForm(2, L"c"));
  // Row 3 does not exist yet, and adding a form does not create it; the row count below stays at
  // 3.
  EXPECT_FALSE(s.AddCharacterForm(3, L"d"));
  ASSERT_EQ(s.GetNumRows(), 3);
  EXPECT_EQ(s.GetRow(0).sKey, L"a");
  EXPECT_EQ(s.GetRow(2).aForms, std::vector<std::wstring>{L"c"});

  tcSortTable t;
  t.AddTable(s);
  EXPECT_LT(t.Cmp(L"a", L"b"), 0);
  tcSortTable copy(t);
  t.Clear();
  EXPECT_EQ(t.GetNumTables(), 0);
  EXPECT_LT(copy.Cmp(L"b", L"c"), 0);  // the copy keeps its tables
  // With no tables every character ranks by code point.
  EXPECT_GT(t.Cmp(L"b", L"a"), 0);
}

}  // namespace
