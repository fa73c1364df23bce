/*
 * Checks the character database, the line sampler, the Unihan loader, the language database and
 * the font lookup against fixed expectations. Tables of cases are walked in loops that trace the
 * current row, so a failure names its input. In the sampler's table each step builds on the
 * samples left by the steps before it, so the order of its rows matters. The Unihan data and the
 * font provider outlive a single call, so the tests that install them also unload or replace them
 * at the end. The last font test needs real installed fonts, not the fake list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "fendcore/base/Text.h"
#include "fendcore/unicode/Fonts.h"
#include "fendcore/unicode/LanguageDB.h"
#include "fendcore/unicode/UnicodeDB.h"
#include "support/TestSupport.h"

TEST(UnicodeDB, NamesAndBlocksOfCodePoints) {
  struct {
    uint32_t cp;
    const wchar_t* name;
    const wchar_t* block;  // nullptr: no block
    // A row counts as assigned unless it says false. An empty name does not mean unassigned: 0x09
    // and 0xE000 have no name but are assigned.
    bool assigned = true;
  } cases[] = {
      {0x41, L"LATIN CAPITAL LETTER A", L"Basic Latin"},
      {0xE2, L"LATIN SMALL LETTER A WITH CIRCUMFLEX", L"Latin 1 Supplement"},
      {0x3B1, L"GREEK SMALL LETTER ALPHA", L"Greek and Coptic"},
      {0x5D0, L"HEBREW LETTER ALEF", L"Hebrew"},
      {0x1700, L"TAGALOG LETTER A", L"Tagalog"},
      {0x3042, L"HIRAGANA LETTER A", L"Hiragana+Katakana"},   // one row for both kana blocks
      {0x30A2, L"KATAKANA LETTER A", L"Hiragana+Katakana"},
      {0x4E00, L"CJK UNIFIED IDEOGRAPH-4E00", L"CJK Unified Ideographs"},
      {0x1F600, L"GRINNING FACE", L"Emoticons"},
      {0x09, L"", L"Basic Latin"},            // controls have no name
      {0xE000, L"", L"Private Use Area"},
      {0x0378, L"", L"Greek and Coptic", false},  // unassigned inside a row
      {0x09A9, L"", L"Bengali", false},           // a hole in the Bengali block
      {0x110000, L"", nullptr, false},            // beyond Unicode
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(c.name, g_UnicodeDB.GetCharName(c.cp));
    EXPECT_EQ(c.assigned, g_UnicodeDB.IsAssigned(c.cp));
    std::wstring block;
    EXPECT_EQ(c.block != nullptr, g_UnicodeDB.GetBlockInfo(c.cp, block));
    // The name is compared only where a block is expected, since a null pointer cannot be compared
    // with a wstring.
    if (c.block) EXPECT_EQ(c.block, block);
  }
  // The table starts at 0x370, yet 0x41 above is reported as Basic Latin, so GetBlockInfo also
  // names blocks that have no row here.
  const auto& rows = tcUnicodeDatabase::GetBlockTable();
  ASSERT_EQ(40u, rows.size());
  EXPECT_EQ(0x370u, rows.front().first);
  EXPECT_EQ(std::wstring(L"Bopomofo"), rows.back().name);
  EXPECT_EQ(std::wstring(L"tl"), tcUnicodeDatabase::FindBlockRow(0x1710)->languageCode);
  EXPECT_EQ(nullptr, tcUnicodeDatabase::FindBlockRow(0x0410));  // Cyrillic has no row
  // Each row starts after the previous one ends, so the rows are sorted and disjoint and a code
  // point falls into one row at most.
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GT(rows[i].first, rows[i - 1].last);
}

// The samples of texts in turn: a letter of each script once, whatever
// letter of it comes first; a symbol or an emoji each by itself; digits,
// ASCII punctuation and combining marks shared by scripts add nothing, and
// a text of nothing new reports so.
TEST(UnicodeDB, LineSamplesOfTexts) {
  // One object serves all the steps: "Ventil" adds nothing only because the "v" of the step before
  // already stands for Latin.
  tcLineSamples line;
  const struct {
    const wchar_t* text;
    bool added;
    const wchar_t* samples;  // after it
  } steps[] = {
      {L"", false, L""},
      {L"12, [3]; -", false, L""},
      {L"valve", true, L"v"},
      {L"Ventil, \u00E9l\u00E9ment", false, L"v"},
      {L"\u1019\u103C\u1014\u103A\u1019\u102C", true, L"v\u1019"},  // Myanmar: its first letter stands for it
      {L"\u1000 \u1001", false, L"v\u1019"},
      {L"[\u0F56\u0F7C\u0F51, \u12A0\u121B\u122D\u129B]", true, L"v\u1019\u0F56\u12A0"},  // Tibetan, Ethiopic
      {L"e\u0301", false, L"v\u1019\u0F56\u12A0"},                                  // a combining acute
      {L"v \u2713 \U0001F513", true, L"v\u1019\u0F56\u12A0\u2713\U0001F513"},       // the markers
      {L"\u2713 \u2666", true, L"v\u1019\u0F56\u12A0\u2713\U0001F513\u2666"},
      {L"\u0627\u0644\u0625\u0634\u0639\u0627\u0644 \x200E\x2067", true,
       L"v\u1019\u0F56\u12A0\u2713\U0001F513\u2666\u0627\x200E\x2067"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(tToUTF8(s.text));
    EXPECT_EQ(s.added, line.Add(s.text));
    // Checked after refused texts too, which must leave the samples as they were.
    EXPECT_EQ(std::wstring(s.samples), line.Samples());
  }
  line.Clear();
  EXPECT_EQ(L"", line.Samples());
  // Clear must also forget which scripts were seen: this Myanmar letter was refused above, while
  // U+1019 stood for its script, and is taken now.
  EXPECT_TRUE(line.Add(L"\u1000"));
  EXPECT_EQ(L"\u1000", line.Samples());
}

TEST(UnicodeDB, NameSearchIsCappedAndIndexed) {
  // Names are stored in capitals, so this lower-case query also checks that case is ignored.
  std::vector<int> hits = g_UnicodeDB.CharNameSearch(L"alef");
  ASSERT_FALSE(hits.empty());
  std::vector<uint32_t> cps;
  for (int i : hits) {
    // Hits are indexes into the database, not code points, and have to be converted first.
    cps.push_back(g_UnicodeDB.GetCharByIndex(i));
    EXPECT_NE(std::wstring::npos, g_UnicodeDB.GetCharName(cps.back()).find(L"ALEF"));
  }
  EXPECT_NE(cps.end(), std::find(cps.begin(), cps.end(), 0x5D0u));
  EXPECT_TRUE(std::is_sorted(cps.begin(), cps.end()));
  // Far more names than this contain the word, so the size shows the default cap of 1000; the
  // second argument below lowers it.
  EXPECT_EQ(1000u, g_UnicodeDB.CharNameSearch(L"LETTER").size());
  EXPECT_EQ(5u, g_UnicodeDB.CharNameSearch(L"LETTER", 5).size());
  EXPECT_TRUE(g_UnicodeDB.CharNameSearch(L"").empty());
  EXPECT_TRUE(g_UnicodeDB.CharNameSearch(L"NO SUCH CHARACTER NAME").empty());
  // An index outside the table, at either end, gives 0.
  EXPECT_EQ(0u, g_UnicodeDB.GetCharByIndex(-1));
  EXPECT_EQ(0u, g_UnicodeDB.GetCharByIndex(10000000));
}

TEST(UnicodeDB, UnihanReadingsFromDataFiles) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.file("Unihan_Readings.txt"),
                         "# comment\nU+4E2D\tkMandarin\tzhōng zhòng\nU+4E2D\tkDefinition\tcentral\n");
  // The radical is the part of "2.3" before the dot, while the stroke count 4 comes from
  // kTotalStrokes, not from the 3. The last line has no fields and must not make the load fail.
  testsupport::WriteFile(dir.file("Unihan_IRGSources.txt"),
                         "U+4E2D\tkRSUnicode\t2.3\nU+4E2D\tkTotalStrokes\t4\nbroken line\n");
  ASSERT_TRUE(LoadUnihanDB(dir.wpath()));
  tsUnihanChar c;
  ASSERT_TRUE(tFindUnihanChar(0x4E2D, c));
  EXPECT_EQ(2, c.radical);
  EXPECT_EQ(4, c.strokes);
  // Only the first of the two readings in the file is kept.
  EXPECT_EQ(L"zhōng", c.pinyin);
  EXPECT_FALSE(tFindUnihanChar(0x41, c));
  UnloadUnihanDB();
  EXPECT_FALSE(tFindUnihanChar(0x4E2D, c));
}

TEST(LanguageDB, NamesAndCodes) {
  tcLanguageDatabase* db = tGetLanguageDatabase();
  struct {
    const wchar_t* code;
    const wchar_t* name;
  } names[] = {
      {L"de", L"German"},
      {L"en-US", L"English (United States)"},
      {L"en_GB", L"English (United Kingdom)"},
      {L"sr-Cyrl", L"Serbian (Cyrillic)"},
      {L"he-IL", L"Hebrew (Israel)"},
      {L"az-Arab", L"Azerbaijani (Arabic)"},
      {L"zz", L""},
      {L"", L""},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(tToUTF8(n.code));
    // Hyphen and underscore both separate the parts of a code; an unknown or empty code gives an
    // empty name.
    EXPECT_EQ(n.name, db->GetLanguageName(n.code));
  }
  struct {
    const wchar_t *language, *script, *region, *variant, *code;
  } codes[] = {
      {L"English", L"", L"", L"", L"en"},
      {L"german", L"", L"Switzerland", L"", L"de-CH"},
      {L"German", L"Latin", L"Germany", L"", L"de-DE"},  // the usual script is left out
      {L"Serbian", L"Latin", L"Serbia", L"", L"sr-Latn-RS"},
      {L"German", L"", L"", L"Traditional German orthography", L"de-1901"},
      {L"Mandarin or Standard Chinese", L"", L"", L"", L"zh-guoyu"},
      {L"No Such Language", L"Latin", L"", L"", L""},
  };
  for (const auto& c : codes) {
    SCOPED_TRACE(tToUTF8(c.language));
    // Latin is dropped for German, whose script hint is Latn, but kept for Serbian, whose hint is
    // Cyrl, giving sr-Latn-RS. An unknown language gives no code, even with a valid script.
    EXPECT_EQ(c.code, db->GetLanguageCode(c.language, c.script, c.region, c.variant));
  }
}

TEST(LanguageDB, ListsAreOrderedAndMarked) {
  tcLanguageDatabase* db = tGetLanguageDatabase();
  const auto& langs = db->GetLanguages();
  ASSERT_GT(langs.size(), 150u);
  auto find = [&](const wchar_t* subtag) {
    return std::find_if(langs.begin(), langs.end(), [&](const tsLanguageEntry& e) { return e.subtag == subtag; });
  };
  ASSERT_NE(langs.end(), find(L"de"));
  EXPECT_TRUE(find(L"de")->marker.empty());
  EXPECT_EQ(L"Latn", find(L"de")->scriptHint);
  EXPECT_EQ(2u, find(L"de")->variants.size());
  EXPECT_EQ(L"Cyrl", find(L"sr")->scriptHint);
  // Languages are ordered without regard to case, so both names are lowered before comparing;
  // equal neighbours are allowed.
  for (size_t i = 1; i < langs.size(); ++i) {
    std::wstring a = langs[i - 1].name, b = langs[i].name;
    std::transform(a.begin(), a.end(), a.begin(), towlower);
    std::transform(b.begin(), b.end(), b.begin(), towlower);
    EXPECT_LE(a, b);
  }
  // These three lists are ordered by plain comparison, where capitals come before small letters,
  // unlike the languages above.
  for (const auto* list : {&db->GetScripts(), &db->GetRegions(), &db->GetGrandfathered()})
    EXPECT_TRUE(std::is_sorted(list->begin(), list->end(),
                               [](const tsLanguageEntry& a, const tsLanguageEntry& b) { return a.name < b.name; }));
  auto search = db->SearchLanguageList(L"german");
  ASSERT_FALSE(search.empty());
  EXPECT_EQ(L"German", search.front());  // the whole name beats "Low German", "Swiss German"
  EXPECT_NE(search.end(), std::find(search.begin(), search.end(), L"Low German"));
  EXPECT_TRUE(db->SearchLanguageList(L"").empty());
}

namespace {
class FakeFonts : public tcFontProvider {
 public:
  int substitutions = 0;
  std::wstring fallback = L"DejaVu Sans";  // for a face it has no stand-in for
  std::vector<std::wstring> ListFaces() override {
    return {L"DejaVu Sans", L"Liberation Sans", L"dejavu sans", L"Noto Serif"};
  }
  std::wstring Substitute(const std::wstring& face) override {
    ++substitutions;
    return face == L"Arial" ? L"Liberation Sans" : fallback;
  }
};
}  // namespace

TEST(Fonts, ReplaceableProvider) {
  // The provider passes to the font code on the next line; this plain pointer stays behind to read
  // the counter, and is used only while this provider is installed.
  FakeFonts* fake = new FakeFonts;
  tSetFontProvider(std::unique_ptr<tcFontProvider>(fake));
  EXPECT_EQ((std::vector<std::wstring>{L"DejaVu Sans", L"Liberation Sans", L"Noto Serif"}), g_FontFaces);
  EXPECT_TRUE(kwFontExists(L"noto serif"));
  // Any case of each face, before, between and after the others.
  for (const wchar_t* face : {L"DEJAVU SANS", L"dejavu sans", L"Liberation sans", L"NOTO SERIF"})
    EXPECT_TRUE(kwFontExists(face)) << std::string(face, face + wcslen(face));
  // A name before all the faces, a prefix of one, a longer form of one and a name after them all:
  // only whole names match.
  for (const wchar_t* face : {L"A", L"DejaVu", L"Liberation Sans Narrow", L"Zapf"})
    EXPECT_FALSE(kwFontExists(face)) << std::string(face, face + wcslen(face));
  EXPECT_TRUE(kwFontExists(L"Arial"));              // a real stand-in
  EXPECT_FALSE(kwFontExists(L"Arial Unicode MS"));  // only the general fallback
  // The count runs from the installation of the provider, so it covers the four unlisted names
  // above as well; had each of them been asked for, it would exceed three.
  EXPECT_EQ(fake->substitutions, 3) << "each face and the general fallback asked once";
  EXPECT_FALSE(kwFontExists(L"Times New Roman"));
  EXPECT_FALSE(kwFontExists(L""));
  int asked = fake->substitutions;
  EXPECT_TRUE(kwFontExists(L"ARIAL"));  // answered from what was asked before
  EXPECT_EQ(asked, fake->substitutions);
  // Another provider's fallback is its own: here Arial's stand-in is it.
  FakeFonts* other = new FakeFonts;
  other->fallback = L"Liberation Sans";
  tSetFontProvider(std::unique_ptr<tcFontProvider>(other));
  // The positive answer remembered for Arial under the first provider must not survive the change
  // of provider.
  EXPECT_FALSE(kwFontExists(L"Arial"));
  // The fake is taken out here so that it does not answer for the tests that follow.
  tSetFontProvider(nullptr);
  kwFontDone();
}

// The font that draws a character in a face: the face's own where it has
// the glyph, else the first font fontconfig offers that has it (Han,
// Hangul, Arabic, Hebrew, Thai, Devanagari), none for a character no font
// has.
TEST(Fonts, TheFaceDrawingACharacter) {
  // The generic name "Sans" resolves to some actual font, whose name serves as the reference for
  // the checks below.
  const std::wstring own = kwFaceDrawingChar(L"Sans", 'A');
  ASSERT_FALSE(own.empty()) << "no font draws a Latin letter";
  EXPECT_EQ(own, kwFaceDrawingChar(L"Sans", 'z'));
  EXPECT_TRUE(kwFontCoversChars(own, {'A', 'z'}));
  for (uint32_t letter : {0x5F01u, 0xBC38u, 0x0635u, 0x05E9u, 0x0E01u, 0x0915u}) {
    const std::wstring face = kwFaceDrawingChar(L"Sans", letter);
    ASSERT_FALSE(face.empty()) << "no font for U+" << std::hex << letter;
    EXPECT_TRUE(kwFontCoversChars(face, {letter})) << tToUTF8(face) << " lacks U+" << std::hex << letter;
    // Which letters "Sans" covers depends on the machine. Where it has the glyph, no other font
    // may be picked.
    if (kwFontCoversChars(L"Sans", {letter})) EXPECT_EQ(own, face);
  }
  EXPECT_EQ(L"", kwFaceDrawingChar(L"Sans", 0x10FFFD)) << "a character of the last private use plane";
}
