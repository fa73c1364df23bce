// The tests' scoped translations: whatever a test sets through one, the
// program's catalogue holds afterwards what it held before, key by key:
// a key it did not hold is gone again (not an entry without text), an
// English-only key has no translation again, and a translated key has
// its own translation back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"

namespace {

// The program catalogue's entry of the key, if it holds one.
std::optional<tsLocEntry> EntryOf(const std::string& key) {
  for (const tsLocEntry& e : g_LocEngine.GetEntries())
    if (e.key == key) return e;
  return std::nullopt;
}

// What a test can tell of a key: the text shown, whether the catalogue
// holds it, and its translation where it has one.
std::string Held(const std::string& key) {
  const std::optional<tsLocEntry> e = EntryOf(key);
  std::string out = tToUTF8(g_LocEngine.FindTranslation(key));
  if (!e) return out + " (absent)";
  return out + (e->hasTranslation ? " (translated: " + tToUTF8(e->translation) + ")" : " (English only)");
}

class ScopedTranslationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(m_dir.file("English.lang"), "SCOPED_ENGLISH\tEnglish text\nSCOPED_TRANSLATED\tEnglish too\n");
    testsupport::WriteFile(m_dir.file("Deutsch.lang"), "SCOPED_TRANSLATED\tDeutsch\n");
    ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(m_dir.file("English.lang")), true, false));
    ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(m_dir.file("Deutsch.lang")), false, false));
  }
  testsupport::TempDir m_dir;
};

TEST_F(ScopedTranslationTest, EachKeyHoldsWhatItHeldBeforeOnceTheScopeEnds) {
  const struct {
    const char* key;
    const char* before;
  } cases[] = {
      {"SCOPED_ABSENT", "SCOPED_ABSENT (absent)"},
      {"SCOPED_ENGLISH", "English text (English only)"},
      {"SCOPED_TRANSLATED", "Deutsch (translated: Deutsch)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_EQ(c.before, Held(c.key));
    const size_t entries = g_LocEngine.GetNumEntries();
    for (const wchar_t* text : {L"gesetzt", L""}) {
      SCOPED_TRACE(tToUTF8(text));
      {
        // Set twice: what the key held before the first comes back.
        testsupport::tcScopedTranslation localised(c.key, L"erst");
        localised.Set(c.key, text);
        if (*text) EXPECT_EQ(text, g_LocEngine.FindTranslation(c.key));
      }
      EXPECT_EQ(c.before, Held(c.key));
      EXPECT_EQ(entries, g_LocEngine.GetNumEntries());
    }
  }
}

// Several keys in one object, put back early by Restore (and once only:
// a text set after it by others stays); the other keys are left alone.
TEST_F(ScopedTranslationTest, RestorePutsEveryKeyBackAtOnce) {
  testsupport::tcScopedTranslation localised(
      {{"SCOPED_ABSENT", L"neu"}, {"SCOPED_ENGLISH", L"Englisch"}, {"SCOPED_TRANSLATED", L"anders"}});
  EXPECT_EQ("neu (translated: neu)", Held("SCOPED_ABSENT"));
  EXPECT_EQ("Englisch (translated: Englisch)", Held("SCOPED_ENGLISH"));
  EXPECT_EQ("anders (translated: anders)", Held("SCOPED_TRANSLATED"));
  const std::string other = Held("MENU_FILE_NEW");
  localised.Restore();
  EXPECT_EQ("SCOPED_ABSENT (absent)", Held("SCOPED_ABSENT"));
  EXPECT_EQ("English text (English only)", Held("SCOPED_ENGLISH"));
  EXPECT_EQ("Deutsch (translated: Deutsch)", Held("SCOPED_TRANSLATED"));
  EXPECT_EQ(other, Held("MENU_FILE_NEW"));
  g_LocEngine.SetLocString("SCOPED_ENGLISH", L"danach");
  localised.Restore();
  EXPECT_EQ("danach (translated: danach)", Held("SCOPED_ENGLISH")) << "restored twice";
}

}  // namespace
