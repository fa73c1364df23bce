#include <gtest/gtest.h>

#include <filesystem>

#include "StartTestSupport.h"
#include "app/Catalogs.h"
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
