// Automatic backups of several documents and data sources in one backup
// folder: the hourly backup, another one within the same second, the backup
// written before the program ends, of a native file, of a file of the same
// name and title elsewhere, and of two database termbases without a title.
// No backup replaces another: each file still holds the edit it was written
// with.
#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/filefn.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/Options.h"
#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "common/Modify.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/render/Render.h"
#include "frame/SampleTermbase.h"
#include "frame/FileNames.h"
#include "frame/ui/FrameWindow.h"
#include "storage/DatabaseSupport.h"
#include "storage/ODBC.h"
#include "storage/StorageUI.h"
#include "storage/LoadFixture.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "FrameTestFixture.h"

namespace {

// The English term of the first concept.
std::wstring FirstTerm(tcDocument* doc) {
  tcLanguage* s = doc && doc->GetNumSections() > 0 ? doc->GetSection(0) : nullptr;
  if (!s || s->GetNumEntries() == 0 || s->GetEntry(0)->GetNumChildren() == 0) return L"?";
  return s->GetEntry(0)->GetChild(0)->GetAttributeSByName(L"Term");
}

class AutomaticBackups : public FrameTestFixture {
 protected:
  // The open document's first term edited, as typing leaves it.
  void Edit(const std::wstring& term) {
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_TRUE(doc);
    tcEntry* e = doc->GetSection(0)->GetEntry(0);
    ASSERT_TRUE(tRequestModify(e, 1, nullptr));
    e->GetChild(0)->SetAttributeSByName(L"Term", term);
    e->SetChanged(true, true);
    doc->SetDirty();
  }
  // Every automatic backup in the folder, with the first term it holds.
  std::map<std::wstring, std::wstring> Backups() {
    std::map<std::wstring, std::wstring> out;
    wxArrayString files;
    wxDir::GetAllFiles(wxString(folder), &files, "AutoBackup *.nomyra");
    for (const wxString& f : files) {
      tcDocument doc;
      out[f.ToStdWstring()] = dbtest::ReadNativeFile(f.ToStdWstring(), doc) ? FirstTerm(&doc) : L"(unreadable)";
    }
    return out;
  }
  std::string Listed(const std::map<std::wstring, std::wstring>& backups) {
    std::string s;
    for (const auto& b : backups) s += tToUTF8(b.first) + " => " + tToUTF8(b.second) + "\n";
    return s;
  }
  // A database termbase made from the sample, without a title (as a
  // termbase saved into a database from an import has none).
  void ExportUntitled(const std::wstring& ds) {
    dbtest::ExportNativeToDatabase(sample, ds, {{L"anna", L"secret"}},
                                   [](tcDocument& doc) { doc.GetDictionary()->SetName(L""); });
  }

  std::wstring folder;
};

TEST_F(AutomaticBackups, NoBackupOverwritesAnother) {
  folder = m_dir.wpath() + L"/Backups";
  std::set<std::wstring> written;  // the edits, one per backup

  // One document: two hourly backups in one second, then the one before
  // the program ends, each after another edit.
  frame->Documents().OpenDocument(sample, true, true);
  for (const wchar_t* edit : {L"first edit", L"second edit"}) {
    ASSERT_NO_FATAL_FAILURE(Edit(edit));
    frame->Documents().CreateAutoBackup();
    EXPECT_NE(frame->Documents().GetAutoBackupText().find(L"(" + folder), std::wstring::npos)
        << tToUTF8(frame->Documents().GetAutoBackupText());
    written.insert(edit);
  }
  ASSERT_NO_FATAL_FAILURE(Edit(L"edit before the end"));
  EXPECT_FALSE(frame->Documents().CreateBackupBeforeExit().empty());
  written.insert(L"edit before the end");
  tApp()->GetCurrentDoc()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());

  // A file of the same name and title in another folder.
  const std::wstring other = m_dir.wpath() + L"/other/" + m_sampleName;
  ASSERT_TRUE(wxMkdir(wxString(m_dir.wpath() + L"/other")));
  ASSERT_TRUE(tCopyFile(sample, other));
  frame->Documents().OpenDocument(other, true, true);
  ASSERT_NO_FATAL_FAILURE(Edit(L"edit of the other file"));
  frame->Documents().CreateAutoBackup();
  written.insert(L"edit of the other file");
  tApp()->GetCurrentDoc()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());

  // Two database termbases, neither with a title.
  if (dbtest::HaveSQLite(m_dir.wpath())) {
    for (const wchar_t* name : {L"projects", L"archive"}) {
      SCOPED_TRACE(tToUTF8(name));
      const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/" + name + L".sqlite|tb_";
      ASSERT_NO_FATAL_FAILURE(ExportUntitled(ds));
      frame->Documents().OpenDocument(L"anna:secret?odbc|" + ds, true, true);
      ASSERT_TRUE(tApp()->GetCurrentDoc()) << (Warnings().empty() ? std::wstring() : Warnings().back());
      const std::wstring edit = std::wstring(L"edit in ") + name;
      ASSERT_NO_FATAL_FAILURE(Edit(edit));
      frame->Documents().CreateAutoBackup();
      written.insert(edit);
      tApp()->GetCurrentDoc()->ClearDirty();
      ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    }
  } else if (testsupport::UnderCI()) {
    ADD_FAILURE() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
  }

  const std::map<std::wstring, std::wstring> backups = Backups();
  std::set<std::wstring> held;
  for (const auto& b : backups) held.insert(b.second);
  EXPECT_EQ(backups.size(), written.size()) << Listed(backups);
  EXPECT_EQ(held, written) << "each backup still holds its own edit:\n" << Listed(backups);
  // Each names its document's data source; the database ones their file.
  for (const auto& b : backups) {
    const std::wstring name = b.first.substr(folder.size() + 1);
    if (b.second == L"edit in projects") EXPECT_NE(name.find(L"(projects.sqlite tb_ "), std::wstring::npos) << tToUTF8(name);
    if (b.second == L"edit in archive") EXPECT_NE(name.find(L"(archive.sqlite tb_ "), std::wstring::npos) << tToUTF8(name);
    if (b.second == L"first edit") EXPECT_NE(name.find(L"Sample termbase ("), std::wstring::npos) << tToUTF8(name);
  }
}

// File > Create backup asks for a label for the backup's folder: Cancel
// makes no backup and says nothing; OK with a label makes one, in a folder
// that carries the label, and says where it is.
TEST_F(AutomaticBackups, CancellingTheLabelMakesNoBackup) {
  const std::wstring backups = m_dir.wpath() + L"/Backups";
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc());
  auto made = [&] {
    wxArrayString files;
    if (wxDirExists(wxString(backups))) wxDir::GetAllFiles(wxString(backups), &files, "Backup *.nomyra");
    return files;
  };
  tApp()->SetNoUserInteraction(false);
  // A dialog of the toolkit's own, shown past the services, is cancelled.
  uitest::ModalAnswers cancelled({});
  tCommands().Run(frameid::kFileBackup, false);
  EXPECT_EQ(made().size(), 0u) << "Cancel still made a backup: " << made()[0].utf8_string();
  EXPECT_EQ(services->messages->asked.size(), 1u) << "the label was not asked through the services";
  EXPECT_TRUE(services->messages->shown.empty()) << tToUTF8(services->messages->shown[0].text);
  services->messages->textAnswer = std::make_unique<std::wstring>(L"before merge");
  tCommands().Run(frameid::kFileBackup, false);
  tApp()->SetNoUserInteraction(true);
  EXPECT_TRUE(cancelled.titles.empty()) << "asked past the program's services";
  const wxArrayString files = made();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files[0].find("before merge"), wxNOT_FOUND) << files[0].utf8_string();
  ASSERT_EQ(services->messages->shown.size(), 1u);
  EXPECT_NE(services->messages->shown[0].text.find(files[0].ToStdWstring()), std::wstring::npos);
}

// The storage, ending the program after a lost database, learns whether the
// windows' backups were written, to tell the user where his work is: not
// where no window holds a document, nor where a backup could not be written.
TEST_F(AutomaticBackups, TheStorageLearnsWhetherTheBackupsWereWritten) {
  tiStorageWindows& windows = tService<tiStorageWindows>();
  ASSERT_STREQ("window", windows.ImplementationName());
  folder = m_dir.wpath() + L"/Backups";
  tInterfaceOptions().BackupFolder = folder;
  ASSERT_FALSE(tApp()->GetCurrentDoc());
  EXPECT_FALSE(windows.CreateAutoBackup()) << "a backup without a document";
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc());
  ASSERT_NO_FATAL_FAILURE(Edit(L"unsaved edit"));
  EXPECT_TRUE(windows.CreateAutoBackup());
  EXPECT_EQ(1u, Backups().size());
  testsupport::WriteFile(tToUTF8(m_dir.wpath()) + "/a file", "");
  tInterfaceOptions().BackupFolder = m_dir.wpath() + L"/a file/Backups";
  EXPECT_FALSE(windows.CreateAutoBackup()) << "a backup whose folder can't be made";
  tApp()->GetCurrentDoc()->ClearDirty();
}

// The backup before the program ends (a database lost, a damaged cache)
// that can't be written is told the user, who was told that one would be
// made: the folder can't be made here. The log has the line. In a
// translation the reason is in its words too.
TEST_F(AutomaticBackups, ABackupBeforeTheEndThatFailsIsToldTheUser) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc());
  ASSERT_NO_FATAL_FAILURE(Edit(L"unsaved edit"));
  testsupport::WriteFile(tToUTF8(m_dir.wpath()) + "/a file", "");
  tInterfaceOptions().BackupFolder = m_dir.wpath() + L"/a file/Backups";
  const std::wstring folder = tInterfaceOptions().BackupFolder;
  const struct {
    const wchar_t* failed;  // the translations (null: the English catalogue alone)
    const wchar_t* notMade;
    std::wstring why;
  } cases[] = {
      {nullptr, nullptr, L"the backup folder " + folder + L" could not be made"},
      {L"<Sicherung fehlgeschlagen>", L"<Ordner %ls nicht angelegt>", L"<Ordner " + folder + L" nicht angelegt>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.why));
    testsupport::tcScopedTranslation localised;
    if (c.failed) localised.Set("AUTOBACKUP_FAILED", c.failed);
    if (c.notMade) localised.Set("BACKUP_FOLDER_NOT_MADE", c.notMade);
    services->messages->shown.clear();
    const size_t before = kwVisibleWarningCount();
    EXPECT_TRUE(frame->Documents().CreateBackupBeforeExit().empty());
    // Why, too: the folder could not be made.
    const std::wstring failed = g_LocEngine.FindTranslation("AUTOBACKUP_FAILED");
    EXPECT_EQ(services->messages->Texts(), std::vector<std::wstring>{failed + L"\n\n" + c.why});
    const std::vector<std::wstring> logged = kwVisibleWarnings(before);
    EXPECT_NE(std::find(logged.begin(), logged.end(), failed + L"\n\n" + c.why), logged.end());
    EXPECT_EQ(frame->Documents().GetAutoBackupText(), failed + L" (" + c.why + L")") << "the status line says it too";
  }
  tApp()->GetCurrentDoc()->ClearDirty();
}

// A native file that opens but fails its copy without saying why.
class tcSilentlyFailingCopy : public tcHalvorFile {
 public:
  int ExportDictionary(const std::wstring&, const SExportOptions&, tcProgress*) override { return -1; }
};
tcIO* NewSilentlyFailingCopy() { return new tcSilentlyFailingCopy; }

// A backup whose writer fails without a reason still tells the user a
// reason, in the catalogue's words, naming the backup that was not written
// (the file left behind is removed).
TEST_F(AutomaticBackups, ABackupWhoseWriterGivesNoReasonStillHasOne) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc());
  ASSERT_NO_FATAL_FAILURE(Edit(L"unsaved edit"));
  tInterfaceOptions().BackupFolder = m_dir.wpath() + L"/Backups";
  const std::wstring folder = tInterfaceOptions().BackupFolder;
  const int flags = g_pIORegistry->GetIOFlags(kGuidHalvorFile);
  const std::wstring tag = g_pIORegistry->GetIOTag(kGuidHalvorFile), name = g_pIORegistry->GetIOName(kGuidHalvorFile);
  g_pIORegistry->RegisterIO(kGuidHalvorFile, flags, tag, name, NewSilentlyFailingCopy);
  const testsupport::AtScopeEnd restore(
      [&] { g_pIORegistry->RegisterIO(kGuidHalvorFile, flags, tag, name, tAllocateHalvorFile); });
  const struct {
    const wchar_t* notWritten;  // the translation (null: the English catalogue alone)
    std::wstring before, after;  // the reason around the backup's path
  } cases[] = {
      {nullptr, L"the backup " + folder + L"/AutoBackup ", L".nomyra could not be written"},
      {L"<Sicherung %ls nicht geschrieben>", L"<Sicherung " + folder + L"/AutoBackup ", L".nomyra nicht geschrieben>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.before));
    testsupport::tcScopedTranslation localised;
    if (c.notWritten) localised.Set("BACKUP_NOT_WRITTEN", c.notWritten);
    services->messages->shown.clear();
    EXPECT_TRUE(frame->Documents().CreateBackupBeforeExit().empty());
    const std::wstring failed = g_LocEngine.FindTranslation("AUTOBACKUP_FAILED");
    const std::vector<std::wstring> shown = services->messages->Texts();
    ASSERT_EQ(shown.size(), 1u);
    const std::wstring told = shown[0];
    const std::wstring head = failed + L"\n\n" + c.before;
    EXPECT_EQ(told.compare(0, head.size(), head), 0) << tToUTF8(told);
    EXPECT_TRUE(told.size() > c.after.size() && told.compare(told.size() - c.after.size(), c.after.size(), c.after) == 0)
        << tToUTF8(told);
    EXPECT_EQ(frame->Documents().GetAutoBackupText(), failed + L" (" + told.substr(failed.size() + 2) + L")");
  }
  wxArrayString files;
  wxDir::GetAllFiles(wxString(folder), &files, "*");
  EXPECT_TRUE(files.empty()) << files[0].utf8_string();
  tApp()->GetCurrentDoc()->ClearDirty();
}

// An hourly backup that fails leaves the user's edits kept nowhere else
// than in memory: he is warned through the reporter, not only on the
// status line, once for each cause (the next hours that fail alike say it
// on the status line only); a new cause warns again, and after a backup
// is written again the same failure is told again.
TEST_F(AutomaticBackups, AFailedHourlyBackupWarnsOncePerCause) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc());
  ASSERT_NO_FATAL_FAILURE(Edit(L"unsaved edit"));
  testsupport::WriteFile(tToUTF8(m_dir.wpath()) + "/a file", "");
  const std::wstring blocked = m_dir.wpath() + L"/a file/Backups", good = m_dir.wpath() + L"/Backups";
  const int flags = g_pIORegistry->GetIOFlags(kGuidHalvorFile);
  const std::wstring tag = g_pIORegistry->GetIOTag(kGuidHalvorFile), name = g_pIORegistry->GetIOName(kGuidHalvorFile);
  const testsupport::AtScopeEnd restore(
      [&] { g_pIORegistry->RegisterIO(kGuidHalvorFile, flags, tag, name, tAllocateHalvorFile); });
  auto silentWriter = [&](bool on) {
    g_pIORegistry->RegisterIO(kGuidHalvorFile, flags, tag, name, on ? NewSilentlyFailingCopy : tAllocateHalvorFile);
  };
  const std::wstring failed = g_LocEngine.FindTranslation("AUTOBACKUP_FAILED");
  const std::wstring folderNotMade = failed + L"\n\nthe backup folder " + blocked + L" could not be made";
  const std::wstring notWritten = failed + L"\n\nthe backup " + good + L"/AutoBackup ";
  const struct {
    const char* what;
    std::wstring folder;
    bool silentWriter;
    const std::wstring* warned;  // the start of the one warning (null: none)
  } periods[] = {
      {"the folder can't be made", blocked, false, &folderNotMade},
      {"the same again", blocked, false, nullptr},
      {"and again", blocked, false, nullptr},
      {"another cause: the writer fails", good, true, &notWritten},
      {"the writer fails again, in a file of another name", good, true, nullptr},
      {"a backup is written", good, false, nullptr},
      {"the folder can't be made once more", blocked, false, &folderNotMade},
  };
  for (const auto& p : periods) {
    SCOPED_TRACE(p.what);
    tInterfaceOptions().BackupFolder = p.folder;
    silentWriter(p.silentWriter);
    services->messages->shown.clear();
    frame->Documents().CreateAutoBackup();
    const std::vector<std::wstring> shown = services->messages->Texts();
    const std::wstring status = frame->Documents().GetAutoBackupText();
    if (!p.warned) {
      EXPECT_TRUE(shown.empty()) << tToUTF8(shown[0]);
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].compare(0, p.warned->size(), *p.warned), 0) << tToUTF8(shown[0]);
    }
    const bool written = !p.silentWriter && p.folder == good;
    // The status line tells each period's outcome, warned or not.
    const std::wstring created = g_LocEngine.FindTranslation("BACKUP_CREATED_SUCCESSFULLY");
    EXPECT_EQ(written, status.compare(0, created.size(), created) == 0) << tToUTF8(status);
    EXPECT_FALSE(status.empty());
  }
  wxArrayString files;
  wxDir::GetAllFiles(wxString(good), &files, "*");
  EXPECT_EQ(files.size(), 1u) << "the one backup written, no failed one left behind";
  tApp()->GetCurrentDoc()->ClearDirty();
}

// The hourly backup of a database document whose entries could not all be
// loaded (another connection took the table of their contents away) is a
// backup in part: the status line never calls it made, and the user is
// warned once, not at every period; a whole backup, written again once the
// table is back, clears that, and the next backup in part warns again.
TEST_F(AutomaticBackups, ABackupInPartIsNeverToldAsMadeAndWarnsOnce) {
  if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  folder = m_dir.wpath() + L"/Backups";
  tInterfaceOptions().BackupFolder = folder;
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/part.sqlite|pb_";
  ASSERT_TRUE(OpenSampleDatabase(frame, ds, L"bob:pw"));
  tcDocument* doc = tApp()->GetCurrentDoc();
  tcIO* io = tApp()->GetCurrentIO();
  ASSERT_TRUE(doc && io);
  // An entry left to read again from the database, as a change another
  // session stored leaves it.
  auto* odbc = dynamic_cast<tcODBC*>(io);
  ASSERT_TRUE(odbc);
  tcEntry* stale = doc->GetSection(0)->GetEntry(0);
  ASSERT_TRUE(odbc->MarkNodeAsNotLoaded(stale));
  ASSERT_FALSE(io->IsNodeLoaded(stale));
  std::wstring prefix, error;
  std::unique_ptr<tcDb> other = dbtest::ConnectionOf(ds, prefix, error);
  ASSERT_TRUE(other) << tToUTF8(error);
  const auto moveTree = [&](const std::wstring& from, const std::wstring& to) {
    ASSERT_TRUE(other->ExecSql(L"ALTER TABLE " + prefix + from + L" RENAME TO " + prefix + to) && other->CommitTrans());
  };
  const std::wstring inPart = L"The automatic backup holds only part of the document";
  const std::wstring created = g_LocEngine.FindTranslation("BACKUP_CREATED_SUCCESSFULLY");
  const auto warnings = [&] {
    size_t n = 0;
    for (const std::wstring& t : services->messages->Texts()) n += t.find(inPart) != std::wstring::npos;
    return n;
  };
  const struct {
    const char* what;
    bool tableThere;
    size_t warned;  // the warnings of a backup in part so far
  } periods[] = {
      {"the entries' table is gone", false, 1},
      {"still gone", false, 1},
      {"back: a whole backup", true, 1},
      {"gone again", false, 2},
  };
  bool there = true;
  for (const auto& p : periods) {
    SCOPED_TRACE(p.what);
    if (p.tableThere != there) ASSERT_NO_FATAL_FAILURE(p.tableThere ? moveTree(L"tree_away", L"tree") : moveTree(L"tree", L"tree_away"));
    there = p.tableThere;
    if (io->IsNodeLoaded(stale)) ASSERT_TRUE(odbc->MarkNodeAsNotLoaded(stale));
    frame->Documents().CreateAutoBackup();
    const std::wstring status = frame->Documents().GetAutoBackupText();
    EXPECT_EQ(p.tableThere, status.compare(0, created.size(), created) == 0) << tToUTF8(status);
    if (!p.tableThere)
      EXPECT_EQ(0u, status.find(L"Automatic backup written in part (" + folder)) << tToUTF8(status);
    EXPECT_EQ(p.warned, warnings()) << tToUTF8(status);
  }
  uitest::Screenshot(frame, "automatic_backup_in_part.png", 300);
  if (!there) ASSERT_NO_FATAL_FAILURE(moveTree(L"tree_away", L"tree"));
}

// A manual backup whose folder another instance made in the same minute
// (with its backup in it) goes into a folder of its own: the other backup
// keeps its bytes. The folders of this minute and the next are taken, so
// the minute turning during the test changes nothing.
TEST_F(AutomaticBackups, AManualBackupNeverWritesIntoAFolderAlreadyThere) {
  const std::wstring backups = m_dir.wpath() + L"/Backups";
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_TRUE(doc);
  const wxDateTime now = wxDateTime::Now();
  std::vector<std::wstring> theirs;
  for (const wxDateTime& when : {now, now + wxTimeSpan::Minute()}) {
    const std::wstring folder = backups + L"/" + tManualBackupFolderName(tBackupDocumentName(doc), when, L"");
    ASSERT_TRUE(tEnsureFolderTreeExists(folder));
    theirs.push_back(folder + L"/" + tManualBackupFileName(tBackupDocumentName(doc), when));
    testsupport::WriteFile(tToUTF8(theirs.back()), "another instance's backup");
  }
  tCommands().Run(frameid::kFileBackup, false);
  for (const std::wstring& path : theirs)
    EXPECT_EQ("another instance's backup", testsupport::ReadFile(tToUTF8(path))) << tToUTF8(path);
  wxArrayString files;
  wxDir::GetAllFiles(wxString(backups), &files, "Backup *.nomyra");
  ASSERT_EQ(files.size(), 3u) << "no backup of its own was made";
  for (const wxString& file : files)
    if (std::find(theirs.begin(), theirs.end(), file.ToStdWstring()) == theirs.end())
      EXPECT_NE(file.find(") (2)/"), wxNOT_FOUND) << file.utf8_string();
}

// The English notes of a document's concepts, in their order ("" for none).
std::vector<std::wstring> EnglishNotes(const tcDocument* doc) {
  std::vector<std::wstring> notes;
  const tcLanguage* s = doc->GetSection(0);
  for (int i = 0; i < s->GetNumEntries(); ++i) {
    const tcNode* english = s->GetEntry(i)->GetChild(0);
    notes.push_back(english ? english->GetAttributeSByName(L"Note") : std::wstring());
  }
  return notes;
}

// A backup of a database document holds no field the user may not see:
// bob, who may not see the English notes, gets the hourly backup, the one
// before the program ends and File > Create backup without them (and is
// told so), each a document that opens with every concept and term; anna's
// hold the notes.
TEST_F(AutomaticBackups, ABackupHoldsNoFieldTheUserMayNotSee) {
  if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  folder = m_dir.wpath() + L"/Backups";
  const wchar_t* const kLeftOut = L"[without the fields your user account may not see]";
  for (const dbtest::tsAccount& c : dbtest::kBobThenAnna) {
    SCOPED_TRACE(std::wstring(c.user));
    const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/backups_" + c.user + L".sqlite";
    ASSERT_NO_FATAL_FAILURE(WriteSampleDatabase(ds));
    ASSERT_NO_FATAL_FAILURE(SetFieldRightOf(ds, L"bob", L"English", L"Note", 0));
    ASSERT_TRUE(OpenDatabaseWindow(frame, ds, std::wstring(c.user) + L":" + c.password));
    const tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_TRUE(doc);
    const std::vector<std::wstring> terms = tTermbaseConceptTerms(doc);
    const std::vector<std::wstring> stored = EnglishNotes(doc);
    ASSERT_NE(std::count(stored.begin(), stored.end(), std::wstring()), (long)stored.size()) << "the sample's notes";
    frame->Documents().CreateAutoBackup();
    EXPECT_EQ(!c.everyRight, frame->Documents().GetAutoBackupText().find(kLeftOut) != std::wstring::npos)
        << tToUTF8(frame->Documents().GetAutoBackupText());
    EXPECT_FALSE(frame->Documents().CreateBackupBeforeExit().empty());
    EXPECT_EQ(!c.everyRight, frame->Documents().GetAutoBackupText().find(kLeftOut) != std::wstring::npos);
    tCommands().Run(frameid::kFileBackup, false);
    wxArrayString files;
    wxDir::GetAllFiles(wxString(folder), &files, "*.nomyra");
    EXPECT_EQ(files.size(), 3u) << "the hourly backup, the one before the end and the manual one";
    for (const wxString& file : files) {
      SCOPED_TRACE(file.utf8_string());
      tcDocument backup;
      ASSERT_TRUE(dbtest::ReadNativeFile(file.ToStdWstring(), backup)) << "the backup opens";
      EXPECT_EQ(tTermbaseConceptTerms(&backup), terms);
      EXPECT_EQ(EnglishNotes(&backup), c.everyRight ? stored : std::vector<std::wstring>(stored.size()));
      EXPECT_TRUE(wxRemoveFile(file));
    }
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

}  // namespace
