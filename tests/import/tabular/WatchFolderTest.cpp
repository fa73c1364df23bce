// Watch folders under a test clock: the interval, path order, one save per
// batch, moving and deleting imported files, failed files and files read
// only in part (kept, never deleted, not merged again as they are),
// patterns that match a file twice, and the safety rules (a file's own
// settings only while the file is trusted as it is now, a shared
// document's only from the user's local settings, moves only inside the
// watched folder, an interval of 0).
#include <gtest/gtest.h>

#include <wx/filefn.h>

#include "common/DatasourceSettings.h"
#include "common/PreferenceStore.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/IO.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Trust.h"
#include "import/WatchFolders.h"
#include "support/SharedStorageDouble.h"
#include "support/TestReporter.h"
#include "tests/import/tabular/ImportTestDoc.h"

using namespace importtest;

namespace {

std::vector<std::wstring> g_merged;
int g_saves = 0;

// The IO of the open document: a file of the user's own, or shared.
class tcWatchedIO : public tcIO, public tcSharedStorageDouble {
 public:
  tiSharedStorage* SharedStorage() override { return shared ? this : nullptr; }
  bool shared = false;
};

// The main window's side: merges (failing for a file named "bad...",
// stopping part-way for "part...", with problems for "warn..."), saves and
// the IO, as the test records them.
class tcFakeWatchFolderWindows : public tiWatchFolderWindows {
 public:
  const char* ImplementationName() const override { return "test"; }
  int MergeDatasource(const std::wstring& path, const tGUID& type) override {
    EXPECT_EQ(tGUIDFromString(kGuidWatchFolderImporter), type);
    EXPECT_TRUE(tApp()->GetNoUserInteraction());
    g_merged.push_back(path);
    if (path.find(L"bad") != std::wstring::npos || path.find(L"part") != std::wstring::npos) return -1;
    return path.find(L"warn") != std::wstring::npos ? 2 : 1;
  }
  void Save() override { ++g_saves; }
  tcIO* DocumentIO(tcDocument*) override { return io; }
  tcIO* io = nullptr;
};

class WatchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_merged.clear();
    g_saves = 0;
    *tGetWatchFolderManagerClock() = 0;
    tcLuaTrust::SetStorePath(store.wpath() + L"/trust.txt");
    // The behaviour of the step; its trust has tests of its own below.
    tcLuaTrust::SetTrustAllDocuments(true);
    tSetPreferenceStore(&prefs);
    doc = MakeDictionary();
    io.OpenDatasource(L"/docs/watched.nomyra");
    windows->io = &io;
    tDeclareWatchFolderProperties(Props());
    Props()->SetString(L"WatchFolders", L"WatchFolders", dir.wpath());
  }
  void TearDown() override {
    tSetPreferenceStore(nullptr);
    tcLuaTrust::SetTrustAllDocuments(false);
    tcLuaTrust::SetStorePath(L"");
  }
  tcProperties* Props() { return doc->GetProperties(); }
  void Touch(const std::string& name) { testsupport::WriteFile(dir.file(name), "<x/>"); }
  bool Exists(const std::string& path) { return wxFileExists(path); }
  void Tick(uint32_t ms) { WatchFolderManager_Update(tGetWatchFolderManagerClock(), doc.get(), ms); }
  std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

  std::shared_ptr<tcFakeWatchFolderWindows> windows = std::make_shared<tcFakeWatchFolderWindows>();
  tcScopedService<tiWatchFolderWindows> scoped{windows};
  testsupport::TempDir dir, store;
  tcProperties prefs;
  tcWatchedIO io;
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

// What the step could not do is told where the open document's IO reports
// (the reporter its owner handed in), not to the windows'.
TEST_F(WatchFolderTest, WhatTheStepCouldNotDoIsToldToTheDocumentsIOReporter) {
  testsupport::TempDir elsewhere;
  Props()->SetString(L"WatchFolders", L"MoveImportedFilesToFolder", elsewhere.wpath());
  Props()->SetString(L"WatchFolders", L"MoveFailedFilesToFolder", L"../escape");
  Touch("good.xml");
  Touch("bad.xml");
  tcTestReporter told;
  io.SetReporter(&told);
  Tick(5000);
  io.SetReporter(nullptr);
  const std::vector<std::wstring> warnings = told.Texts(teReportSeverity::Warning);
  const struct {
    const char* what;
    std::wstring text;
  } cases[] = {
      {"the done folder is outside", L"good.xml was not moved to " + elsewhere.wpath() + L": that folder is outside"},
      {"the failed folder is outside", L"bad.xml was not moved to ../escape: that folder is outside"},
      {"read in part", L"bad.xml was not imported whole (see the load report); it was left where it is."},
  };
  EXPECT_EQ(warnings.size(), 3u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int found = 0;
    for (const std::wstring& w : warnings) found += w.find(c.text) != std::wstring::npos;
    EXPECT_EQ(found, 1) << tToUTF8(c.text);
  }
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
  tcLuaTrust::SetTrustAllDocuments(false);
  // Not answered, and nobody to ask: not trusted.
  tApp()->SetNoUserInteraction(true);
  Tick(5000);
  EXPECT_TRUE(g_merged.empty());
  // Trusted as it is, with its watch settings among what was trusted.
  const tsTrustSubject trusted = tDocumentTrustSubject(doc.get(), &io);
  ASSERT_FALSE(trusted.items.empty());
  EXPECT_EQ(L"Document property WatchFolders/AutoSave", trusted.items[0].name);
  ASSERT_TRUE(tcLuaTrust::Remember(trusted, true));
  Tick(5000);
  EXPECT_EQ(1u, g_merged.size());
  // A watch setting changed since (to delete what was imported): the file
  // is not trusted as it is now, and nothing is read until the user says.
  Props()->SetInt(L"WatchFolders", L"OnSuccessfulImport", 1);
  Tick(5000);
  EXPECT_EQ(1u, g_merged.size());
  EXPECT_TRUE(Exists(dir.file("a.xml")));
  tApp()->SetNoUserInteraction(false);
  tcLuaTrust::SetTrustAllDocuments(true);
  Props()->SetString(L"WatchFolders", L"ImportFileTypes", L"");
  *tGetWatchFolderManagerClock() = 0;
  Tick(5000);
  EXPECT_EQ(0u, *tGetWatchFolderManagerClock()) << "the clock stays without patterns";
  Tick(5000);
  EXPECT_EQ(1u, g_merged.size());
  WatchFolderManager_Update(tGetWatchFolderManagerClock(), nullptr, 5000);
  // Without the IO of the open document (not the open one): nothing.
  Props()->SetString(L"WatchFolders", L"ImportFileTypes", L"*.xml");
  windows->io = nullptr;
  Tick(5000);
  EXPECT_EQ(1u, g_merged.size());
}

// A file whose merge failed or stopped part-way is kept: moved to the
// failed folder when there is one, else left where it is, never deleted
// (whatever the action after a success) and not merged again until it
// changes; one read whole but with problems is no success either. Only the
// successes are saved.
TEST_F(WatchFolderTest, AFileNotReadWholeIsKeptAndNotMergedAgainAsItIs) {
  Props()->SetInt(L"WatchFolders", L"OnSuccessfulImport", 1);  // delete after a success
  Touch("part.xml");
  Touch("warn.xml");
  Touch("good.xml");
  Tick(5000);
  EXPECT_EQ(3u, g_merged.size());
  EXPECT_TRUE(Exists(dir.file("part.xml"))) << "a file read only in part was deleted";
  EXPECT_TRUE(Exists(dir.file("warn.xml"))) << "a file read with problems was deleted";
  EXPECT_FALSE(Exists(dir.file("good.xml")));
  EXPECT_EQ(1, g_saves);
  // Not again while they are as they were.
  g_merged.clear();
  Tick(5000);
  EXPECT_TRUE(g_merged.empty());
  EXPECT_EQ(1, g_saves);
  // Changed (written anew, longer): merged again.
  testsupport::WriteFile(dir.file("part.xml"), "<x>the whole file now</x>");
  Tick(5000);
  ASSERT_EQ(1u, g_merged.size());
  EXPECT_EQ(W(dir.file("part.xml")), g_merged[0]);
  EXPECT_TRUE(Exists(dir.file("part.xml")));
  EXPECT_EQ(1, g_saves) << "a failure saves nothing";
  // With a failed folder the file goes there, kept.
  Props()->SetString(L"WatchFolders", L"MoveFailedFilesToFolder", L"failed");
  testsupport::WriteFile(dir.file("part.xml"), "<x>and again, another length</x>");
  Tick(5000);
  EXPECT_FALSE(Exists(dir.file("part.xml")));
  EXPECT_TRUE(Exists(dir.file("failed/part.xml")));
}

// A shared document never decides what is done with the user's files: its
// watch settings are the user's local ones for its data source; what the
// document's properties say (planted there, say) is not read.
TEST_F(WatchFolderTest, ASharedDocumentsFoldersAreTheUsersOwnSettings) {
  io.shared = true;
  io.OpenDatasource(L"Driver=PostgreSQL;Server=db;Database=terms|zv_");
  tcLuaTrust::SetTrustAllDocuments(false);
  testsupport::TempDir mine;
  testsupport::WriteFile(mine.file("mine.xml"), "<x/>");
  Touch("victim.xml");
  Props()->SetInt(L"WatchFolders", L"OnSuccessfulImport", 1);
  Tick(5000);
  EXPECT_TRUE(g_merged.empty()) << "the document's folder was read";
  EXPECT_TRUE(Exists(dir.file("victim.xml")));
  // The user's own setting: read without any trust in the document.
  tcVar folders(tTYPE_STRING, L"WatchFolders", L"WatchFolders", L"", L"", 0);
  tSetLocalDocumentSetting(io.GetDatasource(), folders, mine.wpath());
  EXPECT_EQ(mine.wpath(), prefs.GetValue(tLocalDocumentSettingsPath(io.GetDatasource(), L"WatchFolders"),
                                         L"WatchFolders", L""));
  Tick(5000);
  ASSERT_EQ(1u, g_merged.size());
  EXPECT_EQ(W(mine.file("mine.xml")), g_merged[0]);
  EXPECT_TRUE(Exists(mine.file("mine.xml"))) << "the default action moves, and there is no done folder";
  EXPECT_TRUE(Exists(dir.file("victim.xml")));
  // Nor is any of the document's watch settings part of what is trusted.
  for (const tsTrustItem& item : tDocumentTrustSubject(doc.get(), &io).items)
    EXPECT_EQ(std::wstring::npos, item.name.find(L"WatchFolders")) << item.name;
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
