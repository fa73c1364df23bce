/*
 * Pins down what the program settles at start: its folders, the place and size of its window, low
 * power mode, and the properties read from a text file. The folder answers depend on which
 * directories exist, so those tests build a tree in a TempDir, add to it and ask again. The
 * geometry tests are plain tables that touch no disk. The last test also works through state
 * outside itself: the HOME and XDG_CONFIG_HOME variables and the shared tAppProperties().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <wx/string.h>

#include "app/AppProperties.h"
#include "app/AppStartup.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Text.h"
#include "fendcore/props/Properties.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {
void MakeDir(const std::string& p) { std::filesystem::create_directories(p); }
}  // namespace

TEST(AppFolders, PortableLayoutTakesTheParentOnlyWhenOnlyItHasData) {
  TempDir t;
  MakeDir(t.file("inst/Data"));
  MakeDir(t.file("inst/bin"));
  // The bin folder goes in without a closing slash, yet each path comes back with one, so a file
  // name can be appended directly.
  tsAppFolders f = tComputeAppFolders(tFromUTF8(t.file("inst/bin")));
  const std::wstring root = tFromUTF8(t.file("inst/"));
  EXPECT_EQ(f.sAppPath, root);
  EXPECT_EQ(f.sDataPath, root + L"Data/");
  EXPECT_EQ(f.sAppDataPath, root + L"Data/Nomyra/");
  EXPECT_EQ(f.sLibDataPath, f.sDataPath) << "no LibraryData: library data is the data folder";
  EXPECT_EQ(f.sExecPath, tFromUTF8(t.file("inst/bin/")));

  // LibraryData lies beside inst, not in it. The expected path keeps its ".." because the strings
  // are compared as text, not by the folder they lead to.
  MakeDir(t.file("LibraryData"));
  EXPECT_EQ(tComputeAppFolders(tFromUTF8(t.file("inst/bin"))).sLibDataPath, root + L"../LibraryData/");

  MakeDir(t.file("inst/bin/Data"));
  EXPECT_EQ(tComputeAppFolders(tFromUTF8(t.file("inst/bin"))).sAppPath, tFromUTF8(t.file("inst/bin/")))
      << "a Data folder beside the executable wins";
}

TEST(AppFolders, LogFolderFallsBackToTheApplicationFolder) {
  TempDir t;
  EXPECT_EQ(tChooseLogFolder(tFromUTF8(t.file("new/logs")), L"/app/"), tFromUTF8(t.file("new/logs/")));
  // A plain file can't hold a subfolder, so the wanted log folder can't be made and the second
  // argument is taken, with a closing slash added.
  WriteFile(t.file("file"), "x");
  EXPECT_EQ(tChooseLogFolder(tFromUTF8(t.file("file/sub")), L"/app"), L"/app/");
}

TEST(WindowGeometry, RepairTable) {
  struct {
    tsWindowGeometry in;
    tsWindowGeometry out;
  } cases[] = {
      {{false, 10, 20, 500, 300}, {false, 10, 20, 640, 480}},
      {{false, 1920, 5, 800, 600}, {false, 0, 5, 800, 600}},
      {{false, -40, -1, 800, 600}, {false, 0, 0, 800, 600}},
      {{true, 100, 1080, 1000, 700}, {true, 100, 0, 1000, 700}},
      {{false, 1919, 1079, 640, 480}, {false, 1919, 1079, 640, 480}},
  };
  // Each coordinate is repaired by itself: x 1920 is the first column off a 1920 wide screen and
  // becomes 0 while y stays 5. The corner 1919, 1079 is still on the screen and is kept, though
  // hardly any of the window shows.
  for (const auto& c : cases) {
    tsWindowGeometry g = tRepairWindowGeometry(c.in, 1920, 1080);
    EXPECT_EQ(g.x, c.out.x);
    EXPECT_EQ(g.y, c.out.y);
    EXPECT_EQ(g.width, c.out.width);
    EXPECT_EQ(g.height, c.out.height);
    EXPECT_EQ(g.bMaximized, c.out.bMaximized);
  }
  EXPECT_TRUE(tDecideLowPowerMode(false, false, true, false)) << "battery alone turns low power on";
  EXPECT_FALSE(tDecideLowPowerMode(false, false, false, false));
}

// The first window suits the screen: a small screen's whole work area
// (the window of 780 by 585 the program opened left an 800 or a 1024 pixel
// wide screen's preview too narrow for its toolbar), nine tenths of a large
// one, centred, never smaller than 640 by 480, never off the work area
// where that has room for it.
TEST(WindowGeometry, TheFirstWindowSuitsTheScreen) {
  struct {
    int x, y, width, height;  // the work area
    tsWindowGeometry out;
  } cases[] = {
      {0, 0, 800, 600, {true, 0, 0, 800, 600}},
      {0, 27, 1024, 741, {true, 0, 27, 1024, 741}},
      {0, 0, 1280, 1024, {true, 64, 51, 1152, 921}},
      {1920, 32, 1920, 1048, {true, 2016, 84, 1728, 943}},  // a second display's, under a panel
      {0, 0, 600, 400, {true, 0, 0, 640, 480}},
  };
  // Sizes and margins round down. For 1280 by 1024, nine tenths are 1152 and 921 (from 921.6), and
  // the margins are 128 / 2 = 64 and 103 / 2 = 51. On the second display the area's own origin is
  // added: 1920 + 96 = 2016 and 32 + 52 = 84.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
    const tsWindowGeometry g = tFirstWindowGeometry(c.x, c.y, c.width, c.height);
    EXPECT_EQ(g.bMaximized, c.out.bMaximized);
    EXPECT_EQ(g.x, c.out.x);
    EXPECT_EQ(g.y, c.out.y);
    EXPECT_EQ(g.width, c.out.width);
    EXPECT_EQ(g.height, c.out.height);
    // The 600 by 400 area is left out here: the minimum size of 640 by 480 can't fit into it.
    if (c.width >= 640 && c.height >= 480)
      EXPECT_TRUE(g.x >= c.x && g.y >= c.y && g.x + g.width <= c.x + c.width && g.y + g.height <= c.y + c.height)
          << "off the work area";
  }
}

TEST(AppConfigFile, LinesTable) {
  TempDir t;
  // Of these seven lines the comment, the one without "=" and the one with an empty key are
  // dropped, which leaves the four counted below.
  WriteFile(t.file("AppConfig.txt"),
            "# comment=ignored\n"
            "BlockInstaller=NomyraRunning\n"
            "Key with space = value\n"
            "Two=a=b\n"
            "no equals sign\n"
            "=empty key\n"
            "Empty=\n");
  tcProperties props;
  ASSERT_TRUE(tLoadAppProperties(&props, wxString(tFromUTF8(t.file("AppConfig.txt")))));
  EXPECT_EQ(props.GetValue(L"", L"BlockInstaller", L"-"), L"NomyraRunning");
  // Nothing is trimmed: the space before "=" belongs to the key and the one after it to the value.
  // The first "=" splits the line, so a later one stays in the value.
  EXPECT_EQ(props.GetValue(L"", L"Key with space ", L"-"), L" value");
  EXPECT_EQ(props.GetValue(L"", L"Two", L"-"), L"a=b");
  EXPECT_EQ(props.GetValue(L"", L"Empty", L"-"), L"");
  EXPECT_FALSE(props.PropertyExists(L"", L"# comment"));
  EXPECT_EQ(props.GetNumProperties(), 4u);

  tcProperties none;
  EXPECT_FALSE(tLoadAppProperties(&none, wxString(tFromUTF8(t.file("missing.txt")))));
  EXPECT_EQ(none.GetValue(L"", L"BrowserCheckForUpdatesName", L"UNKNOWN"), L"UNKNOWN");
}

TEST(AppConfigFile, DocumentsFolderFollowsXDGAndTheConfiguredSubfolder) {
  TempDir t;
  MakeDir(t.file("home/Dokumente"));
  MakeDir(t.file("config"));
  WriteFile(t.file("config/user-dirs.dirs"), "# written by xdg-user-dirs\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  ScopedEnv home("HOME", t.file("home"));
  ScopedEnv cfg("XDG_CONFIG_HOME", t.file("config"));
  EXPECT_EQ(tGetUserDocumentsFolder(), tFromUTF8(t.file("home/Dokumente")));

  tAppProperties()->SetProperty(tTYPE_STRING, L"", L"DefaultUserDocumentsFolder", L"Nomyra");
  EXPECT_EQ(tGetDefaultAppDocumentsFolder(), tFromUTF8(t.file("home/Dokumente/Nomyra")));
  tAppProperties()->SetProperty(tTYPE_STRING, L"", L"DefaultUserDocumentsFolder", L"");
  EXPECT_EQ(tGetDefaultAppDocumentsFolder(), tFromUTF8(t.file("home/Dokumente")));

  // The file is rewritten between two calls and the answer changes with it, so the folder must be
  // looked up anew on each call, not remembered.
  WriteFile(t.file("config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/gone\"\n");
  EXPECT_EQ(tGetUserDocumentsFolder(), tFromUTF8(t.file("home"))) << "a missing XDG folder falls back to home";
}
