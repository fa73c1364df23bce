// Watch folders under a test clock: the interval, path order, one save per
// batch, moving and deleting imported files once their content is saved
// (kept where the save failed), failed files and files read
// only in part (kept, never deleted, not merged again as they are),
// patterns that match a file twice, and the safety rules (a file's own
// settings only while the file is trusted as it is now, a shared
// document's only from the user's local settings, moves only inside the
// watched folder, an interval of 0, open documents left alone).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <wx/filefn.h>

#include "common/DatasourceSettings.h"
#include "common/PreferenceStore.h"
#include "common/Reporters.h"
#include "common/WholeSaves.h"
#include "fendcore/base/Files.h"
#include "fendcore/io/DocumentLock.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Users.h"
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
// Written while its merge reads it: the text another program writes into
// the file then, once.
std::string g_writtenDuringMerge;

// The IO of the open document: a file of the user's own, or shared.
class tcWatchedIO : public tcIO, public tcSharedStorageDouble {
 public:
  tiSharedStorage* SharedStorage() override { return shared ? this : nullptr; }
  bool shared = false;
};

// The main window's side: merges (failing for a file named "bad...",
// stopping part-way for "part...", with problems for "warn...", refused
// with a reason before anything is read for "refused..."), saves and the
// IO, as the test records them.
class tcFakeWatchFolderWindows : public tiWatchFolderWindows {
 public:
  const char* ImplementationName() const override { return "test"; }
  int MergeDatasource(tcDocument* d, const std::wstring& path, const tGUID& type, tiReporter& reporter) override {
    EXPECT_EQ(watched, d) << "merged into another document than the watched one";
    if (tellWhy && path.find(L"bad") != std::wstring::npos)
      reporter.Message(teReportSeverity::Error, L"load report of " + path);
    EXPECT_EQ(tGUIDFromString(kGuidWatchFolderImporter), type);
    EXPECT_TRUE(tApp()->GetNoUserInteraction());
    g_merged.push_back(path);
    if (path.find(L"refused") != std::wstring::npos) {
      reporter.Message(teReportSeverity::Warning, L"why " + path + L" was refused");
      return kRefused;
    }
    if (!g_writtenDuringMerge.empty()) {
      testsupport::WriteFile(tToUTF8(path), g_writtenDuringMerge);
      g_writtenDuringMerge.clear();
    }
    d->SetDirty();
    if (path.find(L"bad") != std::wstring::npos || path.find(L"part") != std::wstring::npos) return -1;
    return path.find(L"warn") != std::wstring::npos ? 2 : 1;
  }
  bool Save(tcDocument* d, tiReporter& reporter) override {
    EXPECT_EQ(watched, d) << "saved another document than the watched one";
    ++g_saves;
    if (tellWhy && save != teSave::Whole) {
      // The window's save box, and what the IO itself tells of work it
      // could not store.
      reporter.Message(teReportSeverity::Error, L"why the save failed");
      tReporterOf(io).Message(teReportSeverity::Error, L"what the storage kept back");
    }
    if (save == teSave::Whole) d->ClearDirty();
    return save != teSave::Fails;
  }
  // What the document's save does: stores it all, fails, or answers saved
  // while it left part of the document unsaved (a shared storage's save in
  // part).
  enum class teSave { Whole, Fails, InPart } save = teSave::Whole;
  // Whether the merge of a "bad..." file and a save that does not store it
  // all say why, as the window's do.
  bool tellWhy = false;
  tcIO* DocumentIO(tcDocument* d) override { return d == watched ? io : nullptr; }
  tcIO* io = nullptr;
  const tcDocument* watched = nullptr;  // the document the step was handed
};

// The step's messages, and those of them given while nobody could be asked
// (which only the log hears in the program).
class tcAskableReporter : public tcTestReporter {
 public:
  void Message(teReportSeverity severity, const std::wstring& text, const std::wstring& caption) override {
    if (tApp()->GetNoUserInteraction()) unattended.push_back(text);
    tcTestReporter::Message(severity, text, caption);
  }
  std::vector<std::wstring> unattended;
};

class WatchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_merged.clear();
    g_saves = 0;
    g_writtenDuringMerge.clear();
    *tGetWatchFolderManagerClock() = 0;
    tcLuaTrust::SetStorePath(store.wpath() + L"/trust.txt");
    // The behaviour of the step; its trust has tests of its own below.
    tcLuaTrust::SetTrustAllDocuments(true);
    tSetPreferenceStore(&prefs);
    doc = MakeDictionary();
    io.OpenDatasource(L"/docs/watched.nomyra");
    windows->io = &io;
    windows->watched = doc.get();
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
  tcAskableReporter told;
  io.SetReporter(&told);
  Tick(5000);
  io.SetReporter(nullptr);
  // Told once the merges are over, where the user hears it.
  EXPECT_TRUE(told.unattended.empty()) << tToUTF8(told.unattended[0]);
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

// A watched file that is the watching document's own file, or a document
// open in this program (another window's, held by its lock here) or in
// another program (a live lock), is neither merged nor moved nor deleted,
// and the user is told once while it stays open; a lock whose program is
// gone is no reason, and a document no longer open is imported as any file.
TEST_F(WatchFolderTest, OpenDocumentsInTheFolderAreLeftAlone) {
  Props()->SetInt(L"WatchFolders", L"OnSuccessfulImport", 1);  // delete what was imported
  for (const char* name : {"own.xml", "here.xml", "elsewhere.xml", "stale.xml", "plain.xml"}) Touch(name);
  io.OpenDatasource(W(dir.file("own.xml")));
  tcDocumentLock here;
  ASSERT_TRUE(here.Acquire(W(dir.file("here.xml"))));
  const std::string elsewhereLock = tToUTF8(tcDocumentLock::LockPathFor(W(dir.file("elsewhere.xml"))));
  testsupport::WriteFile(elsewhereLock, "elsewhere.example\n4242\nanna\n");
  testsupport::WriteFile(tToUTF8(tcDocumentLock::LockPathFor(W(dir.file("stale.xml")))),
                         tToUTF8(tcDocumentLock::Self().sHost) + "\n999999999\nanna\n");
  tcTestReporter told;
  io.SetReporter(&told);
  Tick(5000);
  EXPECT_EQ((std::vector<std::wstring>{W(dir.file("plain.xml")), W(dir.file("stale.xml"))}), g_merged);
  for (const char* name : {"own.xml", "here.xml", "elsewhere.xml"}) EXPECT_TRUE(Exists(dir.file(name))) << name;
  EXPECT_FALSE(Exists(dir.file("plain.xml")));
  std::vector<std::wstring> expected;
  for (const char* name : {"elsewhere.xml", "here.xml", "own.xml"})
    expected.push_back(L"The watched folder's file " + W(dir.file(name)) +
                       L" is a document open in this program or in another one; it is not imported, moved or deleted "
                       L"while it is open.");
  std::vector<std::wstring> warnings = told.Texts(teReportSeverity::Warning);
  std::sort(warnings.begin(), warnings.end());
  EXPECT_EQ(expected, warnings);
  // Told once: the next check finds them again and says nothing more.
  g_merged.clear();
  Tick(5000);
  EXPECT_TRUE(g_merged.empty());
  EXPECT_EQ(3u, told.Texts(teReportSeverity::Warning).size());
  // Closed here and there, they are files like any other.
  here.Release();
  tRmFile(W(elsewhereLock));
  Tick(5000);
  EXPECT_EQ((std::vector<std::wstring>{W(dir.file("elsewhere.xml")), W(dir.file("here.xml"))}), g_merged);
  EXPECT_TRUE(Exists(dir.file("own.xml")));
  io.SetReporter(nullptr);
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

// A file the document refuses to take before reading it (a memory takes
// no other file, the user may not add to it) is handled once, as a failed
// one: left where it is and not tried again in that document while it is
// as it was, or moved to the failed folder where there is one; the reason
// and what became of the file are one warning, told once. Changed, it is
// tried again; another document that watches the folder tries it too.
TEST_F(WatchFolderTest, ARefusedFileIsTriedAndToldOnce) {
  Props()->SetInt(L"WatchFolders", L"OnSuccessfulImport", 1);  // delete after a success
  Touch("refused.xml");
  const std::wstring file = W(dir.file("refused.xml"));
  const std::wstring left = L"why " + file + L" was refused\n\nThe watched folder's file " + file +
                            L" was not imported, for that reason; it was left where it is and is not imported into "
                            L"this document again unless it changes.";
  tcAskableReporter told;
  io.SetReporter(&told);
  Tick(5000);
  Tick(5000);
  EXPECT_EQ(std::vector<std::wstring>{file}, g_merged) << "tried at every check";
  EXPECT_EQ(std::vector<std::wstring>{left}, told.Texts(teReportSeverity::Warning));
  EXPECT_TRUE(told.unattended.empty());
  EXPECT_TRUE(Exists(dir.file("refused.xml")));
  EXPECT_EQ(0, g_saves);
  // Changed, it is another file.
  testsupport::WriteFile(dir.file("refused.xml"), "<x>written again</x>");
  Tick(5000);
  EXPECT_EQ(2u, g_merged.size());
  EXPECT_EQ(2u, told.Texts(teReportSeverity::Warning).size());
  // Another document watching the folder: its own refusal.
  std::unique_ptr<tcDocument> other = MakeDictionary();
  tDeclareWatchFolderProperties(other->GetProperties());
  other->GetProperties()->SetString(L"WatchFolders", L"WatchFolders", dir.wpath());
  windows->watched = other.get();
  WatchFolderManager_Update(tGetWatchFolderManagerClock(), other.get(), 5000);
  EXPECT_EQ(3u, g_merged.size()) << "not tried in another document";
  tWatchFolderDocumentClosing(other.get(), told);
  windows->watched = doc.get();
  // With a failed folder: moved there, and told so.
  Props()->SetString(L"WatchFolders", L"MoveFailedFilesToFolder", L"failed");
  Touch("refused-too.xml");
  Tick(5000);
  Tick(5000);
  EXPECT_EQ(4u, g_merged.size());
  EXPECT_FALSE(Exists(dir.file("refused-too.xml")));
  EXPECT_TRUE(Exists(dir.file("failed/refused-too.xml")));
  const std::vector<std::wstring> warnings = told.Texts(teReportSeverity::Warning);
  ASSERT_EQ(4u, warnings.size());
  EXPECT_EQ(L"why " + W(dir.file("refused-too.xml")) + L" was refused\n\nThe watched folder's file " +
                W(dir.file("refused-too.xml")) + L" was not imported, for that reason; it was moved to the failed "
                                                 L"files' folder.",
            warnings.back());
  io.SetReporter(nullptr);
}

// A document whose users apply, with nobody logged on (logged off, or his
// log-on asked again): its watched files wait, neither merged nor refused
// and moved aside, until someone logs on; then his rights decide.
TEST_F(WatchFolderTest, FilesWaitWhileNobodyIsLoggedOn) {
  Props()->SetString(L"WatchFolders", L"MoveFailedFilesToFolder", L"failed");
  tcUserManager* users = doc->GetUserManager();
  ASSERT_NE(users, nullptr);
  users->SetEnabled(true);
  ASSERT_NE(users->AddUser(L"anna", L"secret"), nullptr);
  Touch("a.xml");
  tcAskableReporter told;
  io.SetReporter(&told);
  Tick(5000);
  Tick(5000);
  EXPECT_TRUE(g_merged.empty()) << "merged for nobody";
  EXPECT_TRUE(Exists(dir.file("a.xml")));
  EXPECT_FALSE(Exists(dir.file("failed/a.xml"))) << "set aside as refused while nobody was logged on";
  EXPECT_TRUE(told.Texts(teReportSeverity::Warning).empty());
  ASSERT_TRUE(users->Logon(L"anna", L"secret"));
  Tick(5000);
  EXPECT_EQ(std::vector<std::wstring>{W(dir.file("a.xml"))}, g_merged);
  users->Logoff();
  io.SetReporter(nullptr);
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

// Another program writing the file at path: a child process that writes
// its first half, and its second half and closes it only once meanwhile
// has run. False when the child did not write or end in time.
bool WhileAnotherProgramWrites(const std::string& path, const std::function<void()>& meanwhile) {
  int ready[2], end[2];
  if (::pipe(ready) != 0) return false;
  if (::pipe(end) != 0) return false;
  bool started = false;
  const bool ended = testsupport::AlongsideAChildProcess(
      [&] {
        ::close(ready[0]);
        ::close(end[1]);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string head = "<entries><e>first half", tail = "</e></entries>";
        const bool written = fd >= 0 && ::write(fd, head.data(), head.size()) == (ssize_t)head.size();
        if (::write(ready[1], written ? "y" : "n", 1) != 1 || !written) return false;
        char c;
        (void)!::read(end[0], &c, 1);  // until the parent closes its end
        return ::write(fd, tail.data(), tail.size()) == (ssize_t)tail.size() && ::close(fd) == 0;
      },
      [&] {
        ::close(ready[1]);
        ::close(end[0]);
        char c = 'n';
        // The child's answer, or its end of the pipe closed when it failed.
        started = ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
        if (started) meanwhile();
        ::close(end[1]);
      },
      30);
  return started && ended;
}

// A file another program is still writing is not picked up: neither
// merged half written nor moved or deleted under its writer. Once it is
// closed the next check takes it whole.
TEST_F(WatchFolderTest, AFileStillBeingWrittenWaitsForItsWriter) {
  Props()->SetString(L"WatchFolders", L"MoveImportedFilesToFolder", L"done");
  Props()->SetString(L"WatchFolders", L"MoveFailedFilesToFolder", L"failed");
  for (const int action : {0, 1}) {
    SCOPED_TRACE(action ? "deleted after import" : "moved after import");
    Props()->SetInt(L"WatchFolders", L"OnSuccessfulImport", action);
    const std::string name = action ? "incoming1.xml" : "incoming0.xml";
    g_merged.clear();
    ASSERT_TRUE(WhileAnotherProgramWrites(dir.file(name), [&] {
      Touch("other.xml");
      Tick(5000);
      EXPECT_EQ(std::vector<std::wstring>{W(dir.file("other.xml"))}, g_merged) << "the file being written was read";
      EXPECT_EQ("<entries><e>first half", testsupport::ReadFile(dir.file(name)));
    })) << "the writing program wrote and ended within 30 s";
    EXPECT_EQ("<entries><e>first half</e></entries>", testsupport::ReadFile(dir.file(name)));
    g_merged.clear();
    Tick(5000);
    EXPECT_EQ(std::vector<std::wstring>{W(dir.file(name))}, g_merged);
    EXPECT_FALSE(Exists(dir.file(name)));
    EXPECT_EQ(action == 0, Exists(dir.file("done/" + name)));
    std::filesystem::remove_all(dir.file("done"));
  }
}

// A file written anew while its merge read it (another program's newer
// version) is not what was read: it is neither deleted nor moved, the user
// is told, and the next check reads it; a failed merge's file then is not
// set aside either.
TEST_F(WatchFolderTest, AFileChangedWhileReadIsKeptAndReadAgain) {
  Props()->SetString(L"WatchFolders", L"MoveFailedFilesToFolder", L"failed");
  Props()->SetInt(L"WatchFolders", L"OnSuccessfulImport", 1);
  const std::string newer = "<x>the newer version, longer than the first</x>";
  for (const char* name : {"good.xml", "bad.xml"}) {
    SCOPED_TRACE(name);
    Touch(name);
    tcTestReporter told;
    io.SetReporter(&told);
    g_merged.clear();
    g_writtenDuringMerge = newer;
    Tick(5000);
    io.SetReporter(nullptr);
    ASSERT_EQ(1u, g_merged.size());
    EXPECT_EQ(newer, testsupport::ReadFile(dir.file(name))) << "the newer version was removed or moved";
    EXPECT_FALSE(Exists(dir.file(std::string("failed/") + name)));
    const std::vector<std::wstring> warnings = told.Texts(teReportSeverity::Warning);
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(L"The watched folder's file " + W(dir.file(name)) +
                  L" changed while it was imported; it was left where it is and is imported again at the next check.",
              warnings[0]);
    // Unchanged now: read again and done with as any other.
    Tick(5000);
    EXPECT_EQ(2u, g_merged.size());
    EXPECT_FALSE(Exists(dir.file(name)));
  }
  EXPECT_TRUE(Exists(dir.file("failed/bad.xml")));
}

// A file merged whole is done with only once what it brought is saved:
// where the save fails or stores only part, the file stays where it is, the
// user is told, and it is not merged into the document again; the
// document's next save, the step's own or the user's, lets it go; a file
// changed meanwhile is another file and is read again.
// The merge's load report and the save's reasons are given while nobody may
// be asked; they reach the user with the step's own messages, after them
// in the order they came.
TEST_F(WatchFolderTest, WhyAMergeOrTheSaveFailedIsToldWithTheStepsMessages) {
  windows->tellWhy = true;
  windows->save = tcFakeWatchFolderWindows::teSave::Fails;
  Touch("bad.xml");
  Touch("good.xml");
  tcAskableReporter told;
  io.SetReporter(&told);
  Tick(5000);
  EXPECT_EQ(&told, io.GetCallReporter()) << "the IO's reporter was not given back";
  io.SetReporter(nullptr);
  EXPECT_TRUE(told.unattended.empty()) << "told only to the log: " << tToUTF8(told.unattended.front());
  const std::vector<std::wstring> errors = told.Texts(teReportSeverity::Error);
  EXPECT_EQ((std::vector<std::wstring>{L"load report of " + W(dir.file("bad.xml")), L"why the save failed",
                                       L"what the storage kept back"}),
            errors);
  const std::vector<std::wstring> warnings = told.Texts(teReportSeverity::Warning);
  ASSERT_EQ(2u, warnings.size());
  EXPECT_NE(std::wstring::npos, warnings[0].find(L"not imported whole (see the load report)"));
  EXPECT_NE(std::wstring::npos, warnings[1].find(L"could not be saved"));
}

// A document stored whole by a road the step is not told of (a long run's
// periodic save, which only raises the count of whole saves) and closed
// before the next check: its waiting files are done with at the close. One
// closed with changes unsaved, or only marked unchanged (a script's
// doc:ClearDirty, which stores nothing), takes their content with it: they
// stay, through a check too, and are merged again into the next document
// that watches the folder.
TEST_F(WatchFolderTest, AWaitingFileIsDoneWithAtTheCloseOfADocumentSavedSince) {
  Props()->SetString(L"WatchFolders", L"MoveImportedFilesToFolder", L"done");
  enum class teBeforeClose { Stored, Nothing, MarkedUnchanged };
  const struct {
    const char* what;
    teBeforeClose before;
  } cases[] = {{"stored whole, then closed", teBeforeClose::Stored},
               {"closed unsaved", teBeforeClose::Nothing},
               {"marked unchanged without a save, checked, then closed", teBeforeClose::MarkedUnchanged}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool stored = c.before == teBeforeClose::Stored;
    const std::string name = "file" + std::to_string(++n) + ".xml";
    Touch(name);
    g_merged.clear();
    windows->save = tcFakeWatchFolderWindows::teSave::Fails;
    tcTestReporter told;
    Tick(5000);
    ASSERT_EQ(1u, g_merged.size());
    ASSERT_TRUE(Exists(dir.file(name)));
    if (stored) tNoteStoredWhole(doc.get());
    if (c.before != teBeforeClose::Nothing) doc->ClearDirty();
    if (c.before == teBeforeClose::MarkedUnchanged) {
      Tick(5000);
      EXPECT_EQ(1u, g_merged.size()) << "merged twice into the document";
      EXPECT_TRUE(Exists(dir.file(name))) << "let go at a check though nothing was saved";
    }
    tWatchFolderDocumentClosing(doc.get(), told);
    EXPECT_EQ(!stored, Exists(dir.file(name)));
    EXPECT_EQ(stored, Exists(dir.file("done/" + name)));
    // The next document watching the folder.
    windows->save = tcFakeWatchFolderWindows::teSave::Whole;
    std::unique_ptr<tcDocument> next = MakeDictionary();
    tDeclareWatchFolderProperties(next->GetProperties());
    next->GetProperties()->SetString(L"WatchFolders", L"WatchFolders", dir.wpath());
    next->GetProperties()->SetString(L"WatchFolders", L"MoveImportedFilesToFolder", L"done");
    std::swap(doc, next);
    windows->watched = doc.get();
    g_merged.clear();
    Tick(5000);
    EXPECT_EQ(stored ? 0u : 1u, g_merged.size()) << "merged again into the next document";
    EXPECT_TRUE(Exists(dir.file("done/" + name)));
    std::swap(doc, next);
    windows->watched = doc.get();
  }
}

TEST_F(WatchFolderTest, AFileWhoseContentWasNotSavedStaysUntilTheDocumentIs) {
  Props()->SetString(L"WatchFolders", L"MoveImportedFilesToFolder", L"done");
  const struct {
    const char* what;
    tcFakeWatchFolderWindows::teSave save;
  } causes[] = {{"the save fails", tcFakeWatchFolderWindows::teSave::Fails},
                {"the save stores only part", tcFakeWatchFolderWindows::teSave::InPart}};
  enum class teSavedBy { NextMerge, Window, Unseen };
  const struct {
    const char* what;
    int action;  // OnSuccessfulImport
    teSavedBy by;
  } afterwards[] = {{"moved at the step's next save", 0, teSavedBy::NextMerge},
                    {"moved as the window's save ends", 0, teSavedBy::Window},
                    {"deleted at the check after a save the step was not told of", 1, teSavedBy::Unseen}};
  int n = 0;
  for (const auto& cause : causes)
    for (const auto& after : afterwards) {
      SCOPED_TRACE(std::string(cause.what) + ", " + after.what);
      Props()->SetInt(L"WatchFolders", L"OnSuccessfulImport", after.action);
      const std::string name = "good" + std::to_string(++n) + ".xml";
      const std::string gone = after.action == 0 ? "done/" + name : std::string();
      Touch(name);
      g_merged.clear();
      g_saves = 0;
      windows->save = cause.save;
      tcAskableReporter told;
      io.SetReporter(&told);
      Tick(5000);
      EXPECT_EQ(std::vector<std::wstring>{W(dir.file(name))}, g_merged);
      EXPECT_EQ(1, g_saves);
      EXPECT_TRUE(Exists(dir.file(name))) << "the file went though its content was not saved";
      if (!gone.empty()) EXPECT_FALSE(Exists(dir.file(gone)));
      const std::vector<std::wstring> warnings = told.Texts(teReportSeverity::Warning);
      ASSERT_EQ(1u, warnings.size());
      EXPECT_EQ(L"The document could not be saved after the watched folder's files were imported, so they were left "
                L"where they are: " +
                    W(dir.file(name)) +
                    L". What they brought is in the document, unsaved; they are moved or deleted as set once the "
                    L"document is saved, and are not imported into it again meanwhile.",
                warnings[0]);
      // The next check finds it as it was: its content is in the document
      // already, so it is neither merged again nor saved for.
      Tick(5000);
      EXPECT_EQ(1u, g_merged.size()) << "merged twice into the document";
      EXPECT_EQ(1, g_saves);
      EXPECT_TRUE(Exists(dir.file(name)));
      windows->save = tcFakeWatchFolderWindows::teSave::Whole;
      if (after.by == teSavedBy::Window) {
        // File, Save: the window's save says so when it ends.
        doc->ClearDirty();
        tNoteStoredWhole(doc.get());
        tWatchFolderDocumentStored(doc.get(), told);
      } else if (after.by == teSavedBy::Unseen) {
        // A long run's periodic save: stored whole, the step not told.
        tNoteStoredWhole(doc.get());
        Tick(5000);
        EXPECT_EQ(1u, g_merged.size());
        EXPECT_EQ(1, g_saves);
      } else {
        // Another file's merge and the save after it, which stores both.
        Touch("next" + std::to_string(n) + ".xml");
        Tick(5000);
        EXPECT_EQ(2u, g_merged.size());
        EXPECT_EQ(2, g_saves);
        EXPECT_TRUE(Exists(dir.file("done/next" + std::to_string(n) + ".xml")));
      }
      io.SetReporter(nullptr);
      EXPECT_FALSE(Exists(dir.file(name))) << "still there once its content was saved";
      if (!gone.empty()) EXPECT_TRUE(Exists(dir.file(gone)));
      EXPECT_EQ(1u, told.Texts(teReportSeverity::Warning).size());
      EXPECT_TRUE(told.unattended.empty()) << "told only to the log";
    }

  // Written anew while it waits: the newer file is merged, and the older
  // one's wait is no reason to move it.
  Props()->SetInt(L"WatchFolders", L"OnSuccessfulImport", 0);
  windows->save = tcFakeWatchFolderWindows::teSave::Fails;
  Touch("again.xml");
  g_merged.clear();
  Tick(5000);
  testsupport::WriteFile(dir.file("again.xml"), "<x>a newer version</x>");
  windows->save = tcFakeWatchFolderWindows::teSave::Whole;
  doc->ClearDirty();
  Tick(5000);
  EXPECT_EQ(2u, g_merged.size()) << "the newer version was not read";
  EXPECT_EQ("<x>a newer version</x>", testsupport::ReadFile(dir.file("done/again.xml")));
}

// Without the step's save (AutoSave off) the user saves when he will, and
// a file merged whole is done with at once.
TEST_F(WatchFolderTest, WithoutAutoSaveAMergedFileGoesAtOnce) {
  Props()->SetString(L"WatchFolders", L"MoveImportedFilesToFolder", L"done");
  Props()->SetBool(L"WatchFolders", L"AutoSave", false);
  Touch("good.xml");
  Tick(5000);
  EXPECT_EQ(1u, g_merged.size());
  EXPECT_EQ(0, g_saves);
  EXPECT_TRUE(Exists(dir.file("done/good.xml")));
  EXPECT_TRUE(doc->IsDirty());
}

// A file to delete is the one copy of what it brought until the user saves:
// it stays, unmerged again, until his save stores the document, and a close
// without saving leaves it for the next document.
TEST_F(WatchFolderTest, WithoutAutoSaveAFileToDeleteWaitsForTheUsersSave) {
  Props()->SetBool(L"WatchFolders", L"AutoSave", false);
  Props()->SetInt(L"WatchFolders", L"OnSuccessfulImport", 1);
  for (const bool saved : {true, false}) {
    SCOPED_TRACE(saved ? "saved by the user" : "closed without saving");
    const std::string name = saved ? "kept.xml" : "dropped.xml";
    Touch(name);
    g_merged.clear();
    Tick(5000);
    EXPECT_EQ(1u, g_merged.size());
    EXPECT_EQ(0, g_saves);
    EXPECT_TRUE(Exists(dir.file(name))) << "deleted while its content was only in the unsaved document";
    Tick(5000);
    EXPECT_EQ(1u, g_merged.size()) << "merged twice into the document";
    tcAskableReporter told;
    if (saved) {
      doc->ClearDirty();
      tNoteStoredWhole(doc.get());
      tWatchFolderDocumentStored(doc.get(), told);
      EXPECT_FALSE(Exists(dir.file(name))) << "still there once the document was saved";
    } else {
      tWatchFolderDocumentClosing(doc.get(), told);
      EXPECT_TRUE(Exists(dir.file(name))) << "deleted though its content went with the unsaved document";
    }
    EXPECT_TRUE(told.Texts(teReportSeverity::Warning).empty());
  }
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
