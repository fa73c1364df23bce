/*
 * Checks the spellchecker manager and the checkers it hands out: finding a loaded checker by
 * language code, judging single words, suggesting corrections and listing the misspelt words of a
 * text. All tests share one global manager, which the fixture empties and loads with two
 * dictionaries before each test. Lookups return checkers that were loaded before; they do not load
 * any.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fendcore/base/Text.h"
#include "fendcore/spell/Spellchecker.h"

// Uses the system's English and German dictionaries.
class Spelling : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears whatever an earlier test left in the global manager, since one test expects exactly
    // two checkers.
    g_CheckerManager.DestroyCheckers();
    ASSERT_TRUE(g_CheckerManager.LoadSpellchecker(L"en-US")) << "en_US dictionary missing";
    ASSERT_TRUE(g_CheckerManager.LoadSpellchecker(L"de")) << "de_DE dictionary missing";
  }
  void TearDown() override { g_CheckerManager.DestroyCheckers(); }
};

TEST_F(Spelling, CheckersByLanguageCode) {
  EXPECT_EQ(2, g_CheckerManager.GetNumCheckers());
  EXPECT_GE(g_CheckerManager.GetNumInstalledCheckers(), 2);
  // Case and the separator do not matter, and a region without its own checker falls back on the
  // same language: "en-GB" finds "en-US". A single letter is not enough, so "e" finds nothing
  // although "en" would.
  struct {
    const wchar_t* code;
    const wchar_t* lang;  // nullptr: no checker
  } cases[] = {
      {L"en-US", L"en-US"}, {L"EN_us", L"en-US"}, {L"en", L"en-US"},  {L"en-GB", L"en-US"},
      {L"de", L"de-DE"},    {L"de-AT", L"de-DE"}, {L"fr", nullptr},    {L"", nullptr},
      {L"e", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.code));
    tcSpellchecker* sc = g_CheckerManager.GetCheckerForCode(c.code);
    if (!c.lang) {
      EXPECT_EQ(nullptr, sc);
      continue;
    }
    ASSERT_NE(nullptr, sc);
    EXPECT_EQ(c.lang, sc->GetLang());
  }
  // Not loaded means not there, even when installed.
  EXPECT_EQ(nullptr, g_CheckerManager.LoadSpellchecker(L"xx-YY"));
  g_CheckerManager.DestroyCheckers();
  EXPECT_EQ(nullptr, g_CheckerManager.GetCheckerForCode(L"en"));
  EXPECT_EQ(0, g_CheckerManager.GetNumCheckers());
}

TEST_F(Spelling, WordsInTwoLanguages) {
  tcSpellchecker* en = g_CheckerManager.GetCheckerForCode(L"en");
  tcSpellchecker* de = g_CheckerManager.GetCheckerForCode(L"de");
  ASSERT_TRUE(en && de);
  // The words are UTF-8 bytes. An empty word counts as correct.
  struct {
    tcSpellchecker* sc;
    const char* word;
    int ok;
  } cases[] = {
      {en, "house", 1},  {en, "hosue", 0},        {en, "Paris", 1},        {en, "don't", 1},
      {en, "Haus", 0},   {de, "Haus", 1},         {de, "Straße", 1},       {de, "Kühlschrank", 1},
      {de, "Strase", 0}, {de, "house", 0},        {en, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.ok, c.sc->DoCheck(c.word));
  }
  std::vector<std::wstring> s = en->Suggest(L"hosue");
  // Asks only that the right word is among the suggestions, as their number and order depend on
  // the installed dictionary.
  EXPECT_NE(s.end(), std::find(s.begin(), s.end(), L"house"));
  s = de->Suggest(L"Strase");
  EXPECT_NE(s.end(), std::find(s.begin(), s.end(), L"Straße"));
}

TEST_F(Spelling, MisspeltWordsOfATextWithOffsets) {
  tcSpellchecker* de = g_CheckerManager.GetCheckerForCode(L"de-DE");
  ASSERT_TRUE(de);
  // Offsets count code points; numbers and punctuation are not words.
  std::vector<tsMisspelt> bad = de->CheckText(tToUTF8(L"Größe: 42 Fehlerr, das Haus (Hauss)."));
  ASSERT_EQ(2u, bad.size());
  EXPECT_EQ(L"Fehlerr", bad[0].word);
  EXPECT_EQ(10u, bad[0].start);
  EXPECT_EQ(7u, bad[0].length);
  EXPECT_EQ(L"Hauss", bad[1].word);
  EXPECT_EQ(29u, bad[1].start);
  tcSpellchecker* en = g_CheckerManager.GetCheckerForCode(L"en");
  // Apostrophes and hyphens inside words cause no reports, and neither does "3rd", which begins
  // with a digit.
  EXPECT_TRUE(en->CheckText("It's a well-known fact, isn't it? 3rd").empty());
}
