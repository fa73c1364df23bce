#include <gtest/gtest.h>

#include <filesystem>

#include "StartTestSupport.h"
#include "app/AppStartup.h"
#include "app/Catalogs.h"
#include "fendcore/base/AppFolders.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "support/ScopedCatalogs.h"
#include "support/ServiceDoubles.h"

using namespace testsupport;

namespace {
class CatalogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_dir.file("shipped"));
    std::filesystem::create_directories(m_dir.file("user"));
    WriteFile(m_dir.file("shipped/English.lang"), "GREETING\tHello\nFAREWELL\tBye\n");
    WriteFile(m_dir.file("shipped/Deutsch.lang"), "GREETING\tHallo\n");
    WriteFile(m_dir.file("user/b.lang"), "GREETING\tB\n");
    WriteFile(m_dir.file("user/a.lang"), "GREETING\tA\n");
  }
  void TearDown() override { g_LocEngine.Clear(); }
  // Chooses a catalog through the setting and loads as start-up does.
  void Start(const std::wstring& setting) {
    ScopedMemoryConfig cfg;
    cfg->Write(L"/Localisation/CatalogFile", wxString(setting));
    tLocalisationInit();
    tLocalisationLoadSettings();
    tLoadInterfaceCatalogs();
  }
  TempDir m_dir;
  tcScopedCatalogs m_catalogs{tFromUTF8(m_dir.file("shipped/")), tFromUTF8(m_dir.file("user"))};
};
}  // namespace

TEST_F(CatalogFixture, ChosenCatalogFallbacks) {
  struct {
    std::wstring setting;
    std::wstring chosen;
    const char* greeting;
  } cases[] = {
      {L"Deutsch", L"Deutsch", "Hallo"},
      {L"English", L"English", "Hello"},
      {L"ENGLISH", L"", "Hello"},
      {L"Klingon", L"", "Hello"},
      {L"", L"", "Hello"},
      {tFromUTF8(m_dir.file("user/a.lang")), tFromUTF8(m_dir.file("user/a.lang")), "A"},
      {L"a", L"", "Hello"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.setting));
    Start(c.setting);
    EXPECT_EQ(g_Catalogs.sChosen, c.chosen);
    EXPECT_EQ(tToUTF8(g_LocEngine.FindTranslation("GREETING")), c.greeting);
    EXPECT_EQ(g_LocEngine.FindTranslation("FAREWELL"), L"Bye") << "English stays underneath";
  }
  EXPECT_EQ(tChosenCatalogFile(L"english", g_Catalogs.sFolder), L"");
}

TEST_F(CatalogFixture, ALanguageChosenIsTheCatalogFoldersNotAFileOfTheWorkingFolder) {
  // A file of the user's named as the language, in the folder the program
  // was started from, is no catalog: the shipped one is loaded.
  std::filesystem::create_directories(m_dir.file("work"));
  WriteFile(m_dir.file("work/Deutsch"), "GREETING\tnot mine to load\n");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(m_dir.file("work"));
  Start(L"Deutsch");
  const std::wstring file = tChosenCatalogFile(L"Deutsch", g_Catalogs.sFolder);
  const std::wstring greeting = g_LocEngine.FindTranslation("GREETING");
  std::filesystem::current_path(before);
  EXPECT_EQ(file, tFromUTF8(m_dir.file("shipped/Deutsch.lang")));
  EXPECT_EQ(greeting, L"Hallo");
}

TEST_F(CatalogFixture, ListsOfShippedAndUserCatalogs) {
  tLocalisationInit();
  EXPECT_EQ(g_Catalogs.aNames, (std::vector<std::wstring>{L"Deutsch", L"English"}));
  EXPECT_EQ(g_Catalogs.aUserCatalogs,
            (std::vector<std::wstring>{tFromUTF8(m_dir.file("user/a.lang")), tFromUTF8(m_dir.file("user/b.lang"))}));
  {
    ScopedMemoryConfig cfg;
    m_catalogs.Choose(L"Deutsch");
    tLocalisationSaveSettings();
    wxString stored;
    EXPECT_TRUE(cfg->Read(L"/Localisation/CatalogFile", &stored));
    EXPECT_EQ(stored, "Deutsch");
  }
  tLocalisationDone();
  EXPECT_TRUE(g_Catalogs.aNames.empty() && g_Catalogs.aUserCatalogs.empty());
}

// A chosen catalog that exists but can't be used leaves English in force and
// gives the user a message that names the file; the choice stays as it was.
TEST_F(CatalogFixture, ChosenCatalogThatCannotBeUsedIsToldAndEnglishShows) {
  WriteFile(m_dir.file("shipped/Page.lang"), "<html><body>Hallo</body></html>\n");
  WriteFile(m_dir.file("user/utf16.lang"), std::string("\xFF\xFEG\0R\0\t\0H\0\n\0", 12));
  const struct {
    std::wstring setting, file;
    const char* words;
  } cases[] = {
      {L"Page", tFromUTF8(m_dir.file("shipped/Page.lang")), "is not an interface language file"},
      {tFromUTF8(m_dir.file("user/utf16.lang")), tFromUTF8(m_dir.file("user/utf16.lang")),
       "is not an interface language file"},
  };
  WriteFile(m_dir.file("shipped/English.lang"),
            "GREETING\tHello\nFAREWELL\tBye\n"
            "OPTIONS_LANGUAGE_UNREADABLE\tThe file \"%s\" could not be read.\n"
            "OPTIONS_LANGUAGE_NOT_A_CATALOG\tThe file \"%s\" is not an interface language file.\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.setting));
    ScopedMemoryConfig cfg;
    cfg->Write(L"/Localisation/CatalogFile", wxString(c.setting));
    tLocalisationInit();
    tLocalisationLoadSettings();
    const tsCatalogsProblem problem = tLoadInterfaceCatalogs();
    EXPECT_FALSE(problem.bEnglish);
    EXPECT_NE(problem.sText.find(L"\"" + c.file + L"\""), std::wstring::npos) << tToUTF8(problem.sText);
    EXPECT_NE(tToUTF8(problem.sText).find(c.words), std::string::npos) << tToUTF8(problem.sText);
    EXPECT_EQ(g_LocEngine.FindTranslation("GREETING"), L"Hello");
    EXPECT_EQ(g_Catalogs.sChosen, c.setting) << "the choice is kept for a catalog put back";
  }
  Start(L"Deutsch");
  EXPECT_EQ(tLoadInterfaceCatalogs().sText, L"") << "a catalog that loads tells nothing";
}

// A copy of the program started away from its Data folder, or an English
// catalog that is no catalog: one message in English text of its own names
// the file and what to do, and the log has it.
TEST(InterfaceCatalogs, EnglishThatCannotBeUsedIsToldInTextOfItsOwn) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("copy/bin"));
  const tsAppFolders away = tComputeAppFolders(tFromUTF8(dir.file("copy/bin")));
  std::filesystem::create_directories(dir.file("broken/Data/Nomyra/Languages"));
  WriteFile(dir.file("broken/Data/Nomyra/Languages/English.lang"), "\x89PNG\r\n\x1a\n");
  std::filesystem::create_directories(dir.file("empty/Data/Nomyra/Languages"));
  WriteFile(dir.file("empty/Data/Nomyra/Languages/English.lang"), "# nothing yet\n");
  const struct {
    std::wstring folder;
    const char* why;
  } cases[] = {
      {away.sAppDataPath + L"Languages/", "there is no such file"},
      {tFromUTF8(dir.file("broken/Data/Nomyra/Languages/")), "the file is not an interface language file"},
      {tFromUTF8(dir.file("empty/Data/Nomyra/Languages/")), "it holds no interface texts"},
  };
  EXPECT_EQ(away.sAppPath, tFromUTF8(dir.file("copy/bin/"))) << "no Data beside or above: the executable's folder";
  kwLogInit(tFromUTF8(dir.file("Log64.txt")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    tcScopedCatalogs catalogs(c.folder, std::wstring());
    catalogs.Choose(L"Deutsch");
    g_LocEngine.Clear();
    const tsCatalogsProblem problem = tLoadInterfaceCatalogs();
    const std::string text = tToUTF8(problem.sText);
    EXPECT_TRUE(problem.bEnglish);
    EXPECT_NE(text.find("\"" + tToUTF8(c.folder) + "English.lang\" (" + c.why + ")"), std::string::npos) << text;
    EXPECT_NE(text.find("Start Nomyra from the folder it was installed in"), std::string::npos) << text;
    EXPECT_NE(text.find("Deutsch.lang\", could not be used either"), std::string::npos) << text;
    EXPECT_EQ(text.find("OPTIONS_"), std::string::npos) << "no text from the catalog that is missing";
  }
  kwLogDone();
  g_LocEngine.Clear();
  const std::string log = ReadFile(dir.file("Log64.txt"));
  EXPECT_NE(log.find("The interface texts could not be read from"), std::string::npos) << log;
}

TEST(MessagePrompt, LoggedWithoutUserInteraction) {
  const std::pair<int, std::wstring> cases[] = {
      {0, L"MSG:Import failed"},          {0x100, L"MSG:WARNING:Import failed"},
      {0x200, L"MSG:ERROR:Import failed"}, {0x400, L"MSG:QUESTION:Import failed"},
      {0x800, L"MSG:INFO:Import failed"},  {0x804, L"MSG:INFO:Import failed"},
  };
  for (const auto& c : cases) EXPECT_EQ(tMessageBoxLogLine(L"Import failed", c.first), c.second) << c.first;

  TempDir logs;
  kwLogInit(tFromUTF8(logs.file("Log64.txt")));
  size_t shown = 0;
  {
    tcScopedServices unattended(tUnattendedServices());
    tMessageBox(L"Could not open the file", L"Caption text", 0x200);
    tcServiceDoubles services;
    tMessageBox(L"Shown to the user");
    shown = services.messages->shown.size();
  }
  kwLogDone();
  EXPECT_EQ(shown, 1u);
  std::string log = ReadFile(logs.file("Log64.txt"));
  EXPECT_NE(log.find("MSG:ERROR:Could not open the file"), std::string::npos) << log;
  EXPECT_EQ(log.find("Caption text"), std::string::npos) << "the caption is not logged";
}
