/*
 * These tests run the preference store against settings held in memory. Each test that touches
 * settings creates its ScopedMemoryConfig first, declares properties in a store, then checks both
 * the text the store returns and the entry left in the settings. Order matters: a value written to
 * the settings before AddProperty is picked up by it, while a later SetInt goes through to the
 * settings and the listeners. The later tests check the declaration table, what a first run sets,
 * and the descriptions against the catalogue held by the global g_LocEngine.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "StartTestSupport.h"
#include "app/Options.h"
#include "app/PreferenceDeclarations.h"
#include "app/Preferences.h"
#include "common/PropertyDisplay.h"
#include "compare/CompareSettings.h"
#include "corpus/CorpusOptions.h"
#include "import/TBXImporter.h"
#include "import/WatchFolders.h"
#include "export/OnlineSettings.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/props/Properties.h"
#include "fendcore/app/AppContext.h"
#include "support/ScopedTranslation.h"

using namespace testsupport;

TEST(PreferenceStore, DeclarationReadsOrWritesTheStoredValue) {
  ScopedMemoryConfig cfg;
  tcOptions store;
  store.AddProperty(tTYPE_BOOL, L"/UI", L"Flag", L"ON", L"d");
  EXPECT_EQ(store.GetValue(L"/UI", L"Flag", L""), L"ON") << "a fresh declaration keeps the default as written";
  // Starts at -1 so that a read which leaves it untouched cannot pass for the 1 that a stored ON
  // gives.
  long stored = -1;
  ASSERT_TRUE(cfg->Read(L"/UI/Flag", &stored));
  EXPECT_EQ(stored, 1);

  // Both entries exist before their declarations, so they win over the defaults: 0.55 over 0.1 and
  // 42 over 7. The double comes back as text with six decimals.
  cfg->Write(L"/UI/Real", 0.55);
  cfg->Write(L"/UI/Count", 42L);
  store.AddProperty(tTYPE_DOUBLE, L"/UI", L"Real", L"0.1", L"d");
  store.AddProperty(tTYPE_INTEGER, L"/UI", L"Count", L"7", L"d");
  EXPECT_EQ(store.GetValue(L"/UI", L"Real", L""), L"0.550000");
  EXPECT_EQ(store.GetValue(L"/UI", L"Count", L""), L"42");

  // A second store on the same settings finds the entry the first one wrote. The flag is now read
  // back instead of defaulted, so its text is "true" and no longer "ON"; code comparing the text
  // has to accept both spellings.
  tcOptions nextRun;
  nextRun.AddProperty(tTYPE_BOOL, L"/UI", L"Flag", L"ON", L"d");
  EXPECT_EQ(nextRun.GetValue(L"/UI", L"Flag", L""), L"true");
}

TEST(PreferenceStore, ListenersOnlyHearLaterChangesAndFirstDeclarationWins) {
  ScopedMemoryConfig cfg;
  cfg->Write(L"/UI/Width", 300L);
  tcOptions store;
  std::vector<std::wstring> heard;
  // Only this handle is kept, because only this listener is removed later; the second stays to
  // show that removal leaves the others registered.
  auto h1 = store.AddChangeListener([&](const tcVar& v, const std::wstring& val) { heard.push_back(L"1:" + val); });
  store.AddChangeListener([&](const tcVar& v, const std::wstring& val) { heard.push_back(L"2:" + val); });
  store.AddProperty(tTYPE_INTEGER, L"/UI", L"Width", L"140", L"first");
  EXPECT_TRUE(heard.empty()) << "the value loaded by a declaration reaches no listener";
  // A repeated declaration returns false and changes nothing: the default stays 140, not 999, and
  // the current value stays the 300 loaded from the settings.
  EXPECT_FALSE(store.AddProperty(tTYPE_INTEGER, L"/UI", L"Width", L"999", L"second"));
  tcVar var;
  ASSERT_TRUE(store.FindPropertyDescriptor(L"/UI", L"Width", var));
  EXPECT_EQ(var.GetDefault(), L"140");
  EXPECT_EQ(store.GetInt(L"/UI", L"Width", 0), 300u);

  store.SetInt(L"/UI", L"Width", 500);
  // One change calls each listener once, in the order they were added, with the new value as text.
  EXPECT_EQ(heard, (std::vector<std::wstring>{L"1:500", L"2:500"}));
  long stored = 0;
  cfg->Read(L"/UI/Width", &stored);
  EXPECT_EQ(stored, 500);

  EXPECT_TRUE(store.RemoveChangeListener(h1));
  heard.clear();
  store.SetInt(L"/UI", L"Width", 600);
  EXPECT_EQ(heard, std::vector<std::wstring>{L"2:600"});
}

TEST(PreferenceStore, WrongKindIsLoggedThenReplacedByTheDefault) {
  ScopedMemoryConfig cfg;
  TempDir logs;
  kwLogInit(tFromUTF8(logs.file("Log64.txt")));
  cfg->Write(L"/UI/Size", wxString("big"));
  tcOptions store;
  store.AddProperty(tTYPE_INTEGER, L"/UI", L"Size", L"12", L"d");
  // The log is closed before it is read back below.
  kwLogDone();
  EXPECT_EQ(store.GetValue(L"/UI", L"Size", L""), L"12");
  long stored = 0;
  // The default replaces the bad entry in the settings as well as in the store: the read as a
  // number succeeds with 12, which "big" could not give.
  EXPECT_TRUE(cfg->Read(L"/UI/Size", &stored));
  EXPECT_EQ(stored, 12);
  std::string log = ReadFile(logs.file("Log64.txt"));
  EXPECT_NE(log.find("/UI/Size"), std::string::npos) << log;
  EXPECT_NE(log.find("big"), std::string::npos) << log;
}

TEST(PreferenceStore, SecretsStayOutOfTheSettingsAndTheLog) {
  ScopedMemoryConfig cfg;
  TempDir logs;
  kwLogInit(tFromUTF8(logs.file("Log64.txt")));
  {
    // This store is gone before the next one is declared, so the key found there can only have
    // come from what was kept outside it.
    tcOptions store;
    tDeclareOpenAIOptions(&store);
    store.SetString(L"/OpenAI", L"APIKey", L"sk-very-secret");
  }
  tcOptions next;
  tDeclareOpenAIOptions(&next);
  kwLogDone();
  EXPECT_EQ(next.GetString(L"/OpenAI", L"APIKey", L""), L"sk-very-secret") << "kept in the credential file";
  EXPECT_FALSE(cfg->HasEntry(L"/OpenAI/APIKey"));
  // Another setting of the same group was written, so the missing APIKey entry is not just a group
  // that never reached the settings.
  EXPECT_TRUE(cfg->HasEntry(L"/OpenAI/BatchMultiLineQueries"));
  EXPECT_EQ(ReadFile(logs.file("Log64.txt")).find("sk-very-secret"), std::string::npos);
}

TEST(PreferenceDeclarations, TableOfRows) {
  size_t n = 0;
  const tsPreferenceRow* rows = tGetPreferenceRows(n);
  ASSERT_EQ(n, 119u);
  std::set<std::wstring> keys;
  for (size_t i = 0; i < n; ++i) {
    // Row numbers count from 1 while the index counts from 0: rows[11] below is row 12.
    EXPECT_EQ(rows[i].nRow, static_cast<int>(i) + 1);
    EXPECT_EQ(rows[i].szPath[0], L'/');
    // Path and key are joined with a separator so that different splits of the same letters stay
    // distinct.
    keys.insert(std::wstring(rows[i].szPath) + L"|" + rows[i].szKey);
  }
  EXPECT_EQ(keys.size(), 117u) << "two keys are declared twice";
  EXPECT_EQ(std::wstring(rows[11].szKey), L"PreviewWidth");
  EXPECT_EQ(rows[11].nType, tTYPE_DOUBLE);
  EXPECT_EQ(std::wstring(rows[109].szDefault), L" \u2192 ");
  EXPECT_EQ(rows[6].nMetatype, tMETATYPE_FOLDER);
  EXPECT_EQ(rows[32].nMetatype, tMETATYPE_FOLDER);
  const std::wstring servers = rows[0].szDefault;
  // The leading newline ties each pattern to the start of a line, so an entry with any other
  // character in front of it does not match.
  for (const wchar_t* lan : {L"\n10.", L"\n192.168.", L"\n172."})
    EXPECT_EQ(servers.find(lan), std::wstring::npos) << "no active server on a local network";
  EXPECT_NE(servers.find(L"\n127.0.0.1:1234\nAPI=LMStudio\n"), std::wstring::npos);
}

TEST(PreferenceDeclarations, FirstRunWritesDefaultsAndSetsTheFlags) {
  ScopedMemoryConfig cfg(L"[App]\nUseNewerEditController=0\n");
  tcOptions store;
  // Both flags start at the opposite of what is expected below, so the checks fail if the call
  // leaves them alone.
  tInterfaceOptions().ShowWordCount = false;
  tInterfaceOptions().AutoCheckout = true;
  tInitUserPreferenceProperties(&store);
  EXPECT_TRUE(cfg->HasEntry(L"/UserInterface/Section/PreviewWidth"));
  EXPECT_TRUE(cfg->HasEntry(L"/Exporters/RTF/GroupConsecutiveParagraphBorders"));
  EXPECT_FALSE(tApp()->Switches().bUseNewEditController) << "the machine-wide default of 0 applies";
  EXPECT_TRUE(tApp()->Switches().bShowSenseNumbersIfAllSensesReferenced);
  EXPECT_FALSE(tApp()->Switches().bUseSearchIndex);
  EXPECT_FALSE(tApp()->Switches().bSnapshotDiffStripPunctuation);
  EXPECT_TRUE(tInterfaceOptions().ShowWordCount);
  EXPECT_FALSE(tInterfaceOptions().AutoCheckout);
  // The table, the AI options, and the online publishing and comparison
  // groups at their places in it.
  tcProperties online, compare;
  // The two groups are declared again on their own only to be counted, so the total below follows
  // when a group gains a setting.
  tcOnlineExportController::InitLocalSettings(&online, L"");
  tRegisterCompareSettings(compare);
  ASSERT_GT(online.GetNumProperties(), 0u);
  ASSERT_GT(compare.GetNumProperties(), 0u);
  EXPECT_TRUE(store.PropertyExists(kOnlineGroup, L"TitleID"));
  EXPECT_TRUE(store.PropertyExists(kCompareGroup, L"AttrTypesStrict"));
  // The table gives 117, not 119, because its two repeated keys are declared once. The sum holds
  // only while the groups share no key with each other or with the table.
  EXPECT_EQ(store.GetNumProperties(), 117u + 6u + online.GetNumProperties() + compare.GetNumProperties());
}

// Every description the options pages show is a catalogue text: its key's
// English text is the declared description, so a chosen catalogue shows
// its own words, and a stored description of another (a document's own
// setting of the same name) stays as it is.
TEST(PreferenceDeclarations, EveryDescriptionIsTheCataloguesText) {
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  ScopedMemoryConfig cfg(L"");
  tcOptions store;
  tInitUserPreferenceProperties(&store);
  size_t described = 0;
  for (uint32_t i = 0; i < store.GetNumProperties(); ++i) {
    const tcVar var = store.GetPropertyVar(i);
    if (var.GetDescription().empty()) continue;
    ++described;
    EXPECT_EQ(g_LocEngine.FindEnglish(tPropertyDescriptionKey(var).c_str()), var.GetDescription())
        << tPropertyDescriptionKey(var);
  }
  // Guards against a loop that passes because it skipped nearly everything.
  EXPECT_GT(described, 100u);

  tcVar autoSave;
  for (uint32_t i = 0; i < store.GetNumProperties(); ++i)
    if (store.GetPropertyVar(i).GetName() == L"AutoSaveChanges") autoSave = store.GetPropertyVar(i);
  // The key is built from the path and the name in capitals: /OpenAI and AutoSaveChanges. Had the
  // search found nothing, the test would stop here.
  ASSERT_EQ("PREF_OPENAI_AUTOSAVECHANGES", tPropertyDescriptionKey(autoSave));
  testsupport::tcScopedTranslation localised;
  localised.Set("PREF_OPENAI_AUTOSAVECHANGES", L"Dokument nach KI-\u00C4nderungen speichern");
  EXPECT_EQ(L"Dokument nach KI-\u00C4nderungen speichern", tShownPropertyDescription(autoSave));
  // The same setting described otherwise (stored with a document) keeps
  // its own words.
  tcProperties other;
  // Path and name, and so the key, are the same as above; only the description differs, and that
  // alone keeps the translation from being shown.
  other.AddProperty(tTYPE_BOOL, L"/OpenAI", L"AutoSaveChanges", L"OFF", L"Our own note", tMETATYPE_UNSPECIFIED);
  EXPECT_EQ(L"Our own note", tShownPropertyDescription(other.GetPropertyVar(0)));
  // The engine is shared by the whole test program, so the English texts are loaded afresh for
  // whatever runs next.
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
}

// The settings the program's parts declare beside their own work (corpus
// search, the TBX importer, watch folders, compare) are shown in the same
// settings editor: each description there is its key's catalogue text.
TEST(PreferenceDeclarations, ThePartsSettingsDescriptionsAreTheCataloguesTexts) {
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  ScopedMemoryConfig cfg(L"");
  const struct {
    const char* part;
    std::function<void(tcProperties&)> declare;
  } parts[] = {
      {"corpus search", [](tcProperties& p) { tCorpusSearchOptions_SetupOptions(&p); }},
      {"TBX importer", [](tcProperties& p) { SetupSettingsTBX(&p); }},
      {"watch folders", [](tcProperties& p) { tDeclareWatchFolderProperties(&p); }},
      {"compare", [](tcProperties& p) { tRegisterCompareSettings(p); }},
  };
  for (const auto& part : parts) {
    SCOPED_TRACE(part.part);
    // A new store for each part, so that a key declared by two parts is checked in both.
    tcOptions store;
    part.declare(store);
    size_t described = 0;
    for (uint32_t i = 0; i < store.GetNumProperties(); ++i) {
      const tcVar var = store.GetPropertyVar(i);
      if (var.GetDescription().empty()) continue;
      ++described;
      // The catalogue text goes through the formatter with no arguments before it is compared,
      // unlike in the test above.
      EXPECT_EQ(var.GetDescription(),
                tFormatCatalogText(g_LocEngine.FindEnglish(tPropertyDescriptionKey(var).c_str()), {}))
          << tPropertyDescriptionKey(var);
    }
    EXPECT_GT(described, 0u);
  }
}
