// Watch folders under a test clock: the interval, path order, one save per
// batch, moving and deleting imported files, failed files, patterns that
// match a file twice, and the safety rules (trusted documents only, moves
// only inside the watched folder, an interval of 0).
#include <gtest/gtest.h>

#include <wx/filefn.h>

#include "fendcore/props/Properties.h"
#include "fendcore/script/Trust.h"
#include "import/WatchFolders.h"
#include "tests/import/tabular/ImportTestDoc.h"

using namespace importtest;

namespace {

std::vector<std::wstring> g_merged;
int g_saves = 0;

// The main window's side: merges (failing for a file named "bad..."),
// saves and the data source, as the test records them.
class tcFakeWatchFolderWindows : public tiWatchFolderWindows {
 public:
  const char* ImplementationName() const override { return "test"; }
  int MergeDatasource(const std::wstring& path, const tGUID& type) override {
    EXPECT_EQ(tGUIDFromString(kGuidWatchFolderImporter), type);
    EXPECT_TRUE(tApp()->GetNoUserInteraction());
    g_merged.push_back(path);
    return path.find(L"bad") != std::wstring::npos ? -1 : 1;
  }
  void Save() override { ++g_saves; }
  std::wstring Datasource(tcDocument*) override { return L"/docs/watched.nomyra"; }
};

class WatchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_merged.clear();
    g_saves = 0;
    *tGetWatchFolderManagerClock() = 0;
    tcLuaTrust::SetStorePath(store.wpath() + L"/trust.txt");
    tcLuaTrust::Remember(L"/docs/watched.nomyra", true);
    doc = MakeDictionary();
    tDeclareWatchFolderProperties(Props());
    Props()->SetString(L"WatchFolders", L"WatchFolders", dir.wpath());
  }
  void TearDown() override { tcLuaTrust::SetStorePath(L""); }
  tcProperties* Props() { return doc->GetProperties(); }
  void Touch(const std::string& name) { testsupport::WriteFile(dir.file(name), "<x/>"); }
  bool Exists(const std::string& path) { return wxFileExists(path); }
  void Tick(uint32_t ms) { WatchFolderManager_Update(tGetWatchFolderManagerClock(), doc.get(), ms); }
  std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

  tcScopedService<tiWatchFolderWindows> windows{std::make_shared<tcFakeWatchFolderWindows>()};
  testsupport::TempDir dir, store;
  std::unique_ptr<tcDocument> doc;
};

TEST_F(WatchFolderTest, DefaultsImportEveryXMLFileOncePerCheckInPathOrder) {
  Touch("b.xml");
  Touch("A.xml");
  Touch("c.txt");
  Tick(4900);
  EXPECT_TRUE(g_merged.empty());
  Tick(100);
  ASSERT_EQ(2u, g_merged.size());
  EXPECT_EQ(W(dir.file("A.xml")), g_merged[0]);
  EXPECT_EQ(W(dir.file("b.xml")), g_merged[1]);
  EXPECT_EQ(1, g_saves);
  EXPECT_FALSE(tApp()->GetNoUserInteraction()) << "the flag is restored";
  // Without a done folder the files stay and come again at the next check.
  EXPECT_TRUE(Exists(dir.file("A.xml")));
  Tick(5000);
  EXPECT_EQ(4u, g_merged.size());
  EXPECT_EQ(2, g_saves);
}

TEST_F(WatchFolderTest, ImportedFilesMovedOrDeletedAndFailedOnesSetAside) {
  Props()->SetString(L"WatchFolders", L"MoveImportedFilesToFolder", dir.wpath() + L"/done");
  Props()->SetString(L"WatchFolders", L"MoveFailedFilesToFolder", L"failed");  // relative to the folder
  Touch("good.xml");
  Touch("bad.xml");
  Tick(5000);
  EXPECT_TRUE(Exists(dir.file("done/good.xml")));
  EXPECT_TRUE(Exists(dir.file("failed/bad.xml")));
  EXPECT_FALSE(Exists(dir.file("good.xml")));

  // A file whose name is already in the done folder is not imported again.
  Touch("good.xml");
  g_merged.clear();
  Tick(5000);
  EXPECT_TRUE(g_merged.empty());
  EXPECT_TRUE(Exists(dir.file("good.xml")));

  Props()->SetString(L"WatchFolders", L"IgnoreFilesAlreadyImported", L"0");
  Props()->SetInt(L"WatchFolders", L"OnSuccessfulImport", 1);
  Tick(5000);
  EXPECT_EQ(1u, g_merged.size());
  EXPECT_FALSE(Exists(dir.file("good.xml"))) << "deleted after a successful import";
}

TEST_F(WatchFolderTest, FilesNeverLeaveTheWatchedFolder) {
  testsupport::TempDir elsewhere;
  Props()->SetString(L"WatchFolders", L"MoveImportedFilesToFolder", elsewhere.wpath());
  Props()->SetString(L"WatchFolders", L"MoveFailedFilesToFolder", L"../escape");
  Touch("good.xml");
  Touch("bad.xml");
  Tick(5000);
  EXPECT_EQ(2u, g_merged.size());
  EXPECT_TRUE(Exists(dir.file("good.xml")));
  EXPECT_TRUE(Exists(dir.file("bad.xml")));
  EXPECT_FALSE(Exists(elsewhere.file("good.xml")));
}

TEST_F(WatchFolderTest, PatternsMatchingTwiceImportOnceAndTheClockKeepsItsRemainder) {
  Props()->SetString(L"WatchFolders", L"ImportFileTypes", L"*.xml;a*.xml");
  Touch("a1.xml");
  Tick(12000);
  EXPECT_EQ(1u, g_merged.size()) << "one check for several intervals";
  EXPECT_EQ(2000u, *tGetWatchFolderManagerClock());
  Tick(2999);
  EXPECT_EQ(1u, g_merged.size());
  Tick(1);
  EXPECT_EQ(2u, g_merged.size());
}

TEST_F(WatchFolderTest, NothingWithoutTrustFoldersOrPatterns) {
  Touch("a.xml");
  tcLuaTrust::Remember(L"/docs/watched.nomyra", false);
  Tick(5000);
  EXPECT_TRUE(g_merged.empty());
  tcLuaTrust::Remember(L"/docs/watched.nomyra", true);
  Props()->SetString(L"WatchFolders", L"ImportFileTypes", L"");
  *tGetWatchFolderManagerClock() = 0;
  Tick(5000);
  EXPECT_EQ(0u, *tGetWatchFolderManagerClock()) << "the clock stays without patterns";
  Tick(5000);
  EXPECT_TRUE(g_merged.empty());
  WatchFolderManager_Update(tGetWatchFolderManagerClock(), nullptr, 5000);
}

TEST_F(WatchFolderTest, AnIntervalOfZeroChecksAtEveryTick) {
  Props()->SetInt(L"WatchFolders", L"CheckIntervalMilliseconds", 0);
  Touch("a.xml");
  Tick(100);
  EXPECT_EQ(1u, g_merged.size());
  Tick(100);
  EXPECT_EQ(2u, g_merged.size());
}

}  // namespace
