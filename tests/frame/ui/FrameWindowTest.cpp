// The main window on a real display: its menus and their states, the
// document life cycle (open, save as, reopen, close, new, backups) and the
// "frame" interface.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>

#include "common/EntryList.h"
#include "app/Controller.h"
#include "app/main/IORegistration.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/RecentDocuments.h"
#include "app/SectionWindowOps.h"
#include "app/ZVWindowList.h"
#include "fendcore/app/AppContext.h"
#include "frame/AppServices.h"
#include "frame/ui/ToolPlugins.h"
#include "tools/DevTests.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Users.h"
#include "fendcore/io/DocumentLock.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/settings/Config.h"
#include "fendcore/settings/Keyring.h"
#include "fendcore/props/Properties.h"
#include "common/EditLogic.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Node.h"
#include "frame/Authentication.h"
#include "frame/DuplicateIds.h"
#include "frame/ExportImport.h"
#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "common/Reporters.h"
#include "fendcore/io/CheckoutController.h"
#include "common/ui/HtmlProvider.h"
#include "app/HamburgerMenu.h"
#include "common/Privileges.h"
#include "frame/MarkupKeys.h"
#include "frame/ui/TermbaseDialogs.h"
#include "frame/SampleTermbase.h"
#include "frame/ui/DlgSearchAndReplace.h"
#include "frame/ui/FrameDialogs.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/SectionHost.h"
#include "frame/ui/Tabs.h"
#include "frame/ui/ToolWindowsPart.h"
#include "section/ui/Section.h"
#include "app/ui/ZVWindow.h"
#include "fendcore/model/Language.h"
#include "section/ui/Section.h"
#include "app/ui/CommandMenus.h"
#include "stresstest/LogCapture.h"
#include "support/ScopedTranslation.h"
#include "support/StressTesterDouble.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "FrameTestFixture.h"

using namespace frameid;
using testsupport::TempDir;

namespace {
const auto* const g_envFrameWindowTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

class FrameWindowTest : public FrameTestFixture {
 protected:
  bool Enabled(int id) { return frame->GetMenuBar()->IsEnabled(id); }
  std::vector<std::wstring> Terms() { return tTermbaseConceptTerms(tApp()->GetCurrentDoc()); }
  // The sample stored with user management: its one user "anna" (password
  // "pw") may do everything; closed after.
  void StoreSampleWithUserAnna() {
    frame->Documents().OpenDocument(sample, true, true);
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(LogOnNewUser(doc, L"anna", true), nullptr);
    doc->SetDirty(true);
    ASSERT_TRUE(frame->Documents().Save());
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
};
}  // namespace

TEST_F(FrameWindowTest, MenuBarIdsAndLabels) {
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), 9u);
  EXPECT_EQ(bar->GetMenuLabelText(0), "File");
  EXPECT_EQ(bar->GetMenuLabelText(8), "Help");
  const int native = IOIndex(L"zvdict");
  wxMenuItem* open = bar->FindItem(kIOOpen + native);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->GetItemLabelText().Left(5), "Open ");
  EXPECT_NE(bar->FindItem(kIOSaveAs + native), nullptr);
  // Every IO type gets its items by its flags, at block base + index.
  for (unsigned i = 0; i < g_pIORegistry->GetNumIO(); ++i) {
    const int flags = g_pIORegistry->GetIOFlags(g_pIORegistry->GetIOType(i));
    EXPECT_EQ(bar->FindItem(kIOOpen + i) != nullptr, (flags & IOFLAG_OPEN) != 0) << i;
    EXPECT_EQ(bar->FindItem(kIOImport + i) != nullptr, (flags & IOFLAG_IMPORT) != 0) << i;
    EXPECT_EQ(bar->FindItem(kIOExport + i) != nullptr, (flags & (IOFLAG_EXPORT | IOFLAG_SAVEACOPY)) != 0) << i;
    EXPECT_EQ(bar->FindItem(kIOExportEntry + i) != nullptr, (flags & IOFLAG_EXPORTENTRY) != 0) << i;
  }
  for (int id : {kFileNew, kFileSave, kFileBackup, kExit, kEditFind, kViewStatusBar, kEntryFirst, kDatabaseLock,
                 kFormatStyles, kPreferences, kWindowTabbed, kAbout})
    EXPECT_NE(bar->FindItem(id), nullptr) << id;
  EXPECT_EQ(bar->FindItem(kFormatHighlightDuplicates), nullptr);  // the highlight submenu is never built
  // The program's own tool plug-ins follow the Administration separator.
  wxMenuItem* firstTool = frame->Menus().GetToolsMenu()->FindItemByPosition(9);
  EXPECT_EQ(firstTool->GetId(), kToolsPluginFirst);
  EXPECT_EQ(firstTool->GetItemLabel(), "&1. Sarvio");
  // An empty recent list shows its disabled placeholder.
  wxMenuItem* placeholder = frame->Menus().GetRecentMenu()->FindItemByPosition(0);
  EXPECT_EQ(placeholder->GetItemLabelText(), "(no recent files)");
  EXPECT_FALSE(placeholder->IsEnabled());
}

TEST_F(FrameWindowTest, StatesFollowTheOpenDocument) {
  // Copying the entry list needs a section window.
  for (int id : {kFileClose, kFileSave, kFileBackup, kEditReplace, kDatabaseProperties, kFormatStyles, kEditCopyEntryList})
    EXPECT_FALSE(Enabled(id)) << id;
  // Finding needs a document to search.
  EXPECT_FALSE(Enabled(kEditFind));
  for (int id : {kFileNew, kExit}) EXPECT_TRUE(Enabled(id)) << id;
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  for (int id : {kFileClose, kFileSave, kFileBackup, kEditFind, kEditReplace, kDatabaseProperties, kFormatStyles,
                 kEditCopyEntryList})
    EXPECT_TRUE(Enabled(id)) << id;
  // One section: the current section's tag commands are its own. Tagging a
  // range ends at the chosen entry, so it waits for one; clearing waits for
  // a tag.
  const int tagAll = kEditTagCurrentSection, tagRange = kEditTagCurrentSection + 1,
            clearTags = kEditTagCurrentSection + 2;
  EXPECT_TRUE(Enabled(tagAll));
  EXPECT_FALSE(Enabled(clearTags));
  auto* section = dynamic_cast<CSection*>(tGetZVWindow(0));
  ASSERT_NE(section, nullptr);
  ASSERT_GT(section->Model().List().NumRows(), 1);
  section->Model().Selection().SelectRow(1, true);
  frame->Menus().UpdateMenuStates();
  EXPECT_TRUE(Enabled(tagRange));
  tCommands().Run(tagAll, false);
  frame->Menus().UpdateMenuStates();
  EXPECT_TRUE(Enabled(clearTags));
  EXPECT_FALSE(Enabled(kDatabaseLock));           // a file, not a shared database
  // The recent list now starts with the opened file.
  wxMenuItem* recent = frame->Menus().GetRecentMenu()->FindItemByPosition(0);
  EXPECT_EQ(recent->GetId(), kRecentFirst);
  EXPECT_EQ(recent->GetItemLabel(), L"&1. " + wxString(sample) + L" \u2013 Nomyra document");
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_FALSE(Enabled(kFileSave));
}

TEST_F(FrameWindowTest, OpenSaveAsReopenKeepsTheEntries) {
  tcDocument built;
  tBuildSampleTermbase(&built);
  const std::vector<std::wstring> expected = tTermbaseConceptTerms(&built);

  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_EQ(Terms(), expected);
  EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty());
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetDocumentType(), L"Terminology");
  ASSERT_EQ(tGetNumZVWindowsOfType(0), 1);
  auto* section = dynamic_cast<CSection*>(tGetZVWindow(0));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->GetSectionNode(), tApp()->GetCurrentDoc()->GetSection(0));
  EXPECT_EQ(section->Model().List().NumRows(), 12);
  EXPECT_EQ(section->GetParent(), frame);

  const std::wstring copy = m_dir.wpath() + L"/Copy.nomyra";
  EXPECT_TRUE(frame->Documents().DoSaveAs(copy));
  EXPECT_TRUE(tFileExists(copy));
  EXPECT_EQ(frame->Status().GetDatasourceName(), copy);
  EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty());
  EXPECT_EQ(frame->Documents().Recent().Entry(0), L"zvdict|" + copy);

  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_EQ(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_EQ(tGetNumZVWindows(), 0);
  frame->Documents().OpenDocument(copy, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_EQ(Terms(), expected);
  // File > Save writes it back in place.
  tApp()->GetCurrentDoc()->SetDirty(true);
  EXPECT_TRUE(frame->Documents().Save());
  EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty());
}

// The document the window opens tells the window: its IO's calls, the
// window's commands and its saves report through the window's own reporter,
// whose boxes and questions are parented to the window; an IO of another
// document (a script's own) tells the windows' reporter, over no window.
// After a Save as, the new IO is the window's; closed, nothing is.
TEST_F(FrameWindowTest, TheOpenDocumentsIOAndCommandsTellTheWindowItself) {
  tiReporter& window = frame->Documents().Reporter();
  EXPECT_EQ(frame->Documents().Context().reporter, &window);
  frame->Documents().OpenDocument(sample, true, true);
  tcIO* io = frame->Documents().IO();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io, tDocumentIO(frame->Documents().Document()));
  EXPECT_EQ(io->GetReporter(), &window) << "the load gave its IO back to the window";
  EXPECT_EQ(frame->Documents().Context().reporter, &window);
  EXPECT_EQ(frame->Documents().Context().document, frame->Documents().Document());
  tcIO scripts;  // a script's IO of a document of its own

  tApp()->SetNoUserInteraction(false);
  services->messages->answer = wxYES;
  services->messages->choice = 0;
  services->messages->textAnswer.reset(new std::wstring(L"pw"));
  const struct {
    const char* what;
    std::function<void(tiReporter&)> tell;
    bool question;
  } cases[] = {
      {"a message", [](tiReporter& r) { r.Message(teReportSeverity::Warning, L"told", L""); }, false},
      {"a Yes/No question", [](tiReporter& r) { r.Ask(L"asked", L"", false); }, true},
      {"an OK/Cancel question", [](tiReporter& r) { r.AskOkCancel(L"asked", L"", false); }, true},
      {"a choice", [](tiReporter& r) { r.AskChoice(L"asked", L"", {L"one", L"two"}); }, true},
      {"a password", [](tiReporter& r) {
         std::wstring password;
         r.AskPassword(L"asked", L"", password);
       }, true},
      {"a log-on", [](tiReporter& r) {
         std::wstring user, password;
         r.AskLogon(L"asked", user, password);
       }, true},
      {"a form", [](tiReporter& r) {
         std::vector<tsReportField> fields = {{L"Server", L"localhost"}};
         r.AskForm(fields, L"asked", L"", L"");
       }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (tcIO* of : {io, &scripts}) {
      std::vector<tcRecordingMessages::tsShown>& list = c.question ? services->messages->asked : services->messages->shown;
      list.clear();
      c.tell(tReporterOf(of));
      ASSERT_EQ(list.size(), 1u);
      EXPECT_EQ(list[0].parent, of == io ? static_cast<wxWindow*>(frame) : nullptr);
    }
  }
  tApp()->SetNoUserInteraction(true);

  // A Save as that fails says so over the window; one that works makes its
  // IO the window's.
  services->messages->shown.clear();
  EXPECT_FALSE(frame->Documents().DoSaveAs(m_dir.wpath() + L"/no such folder/Copy.nomyra"));
  ASSERT_FALSE(services->messages->shown.empty());
  EXPECT_EQ(services->messages->shown.back().parent, frame);
  const std::wstring copy = m_dir.wpath() + L"/Copy.nomyra";
  ASSERT_TRUE(frame->Documents().DoSaveAs(copy));
  ASSERT_NE(frame->Documents().IO(), nullptr);
  EXPECT_EQ(frame->Documents().IO()->GetDatasource(), copy);
  EXPECT_EQ(frame->Documents().IO()->GetReporter(), &window);
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_EQ(frame->Documents().IO(), nullptr);
  EXPECT_EQ(frame->Documents().Document(), nullptr);
}

TEST_F(FrameWindowTest, FailedLoadLeavesNothingOpenAndLeavesTheRecentList) {
  // A document file that is damaged: it starts as one, the load fails.
  const std::wstring bad = m_dir.wpath() + L"/Broken.nomyra";
  std::ofstream(tToUTF8(bad)) << "ZVDICT2\x1A" << "damaged";
  frame->Documents().Recent().AddEntry(L"zvdict|" + bad);
  frame->Documents().OpenDocument(bad, true, true);
  EXPECT_EQ(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_EQ(tApp()->GetCurrentIO(), nullptr);
  EXPECT_TRUE(WarnedAbout(L"1.\t"));
  for (const std::wstring& e : frame->Documents().Recent().Entries()) EXPECT_EQ(e.find(L"Broken"), std::wstring::npos);
  // An unknown tag is reported and nothing is opened.
  frame->Documents().OpenDocument(L"nosuchtag|x", true, true);
  EXPECT_TRUE(WarnedAbout(L"Unknown datasource type (nosuchtag)"));
  EXPECT_EQ(tApp()->GetCurrentDoc(), nullptr);
}

TEST_F(FrameWindowTest, DirtyCloseWithAndWithoutInteraction) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tApp()->GetCurrentDoc()->SetDirty(true);
  tApp()->SetNoUserInteraction(false);
  const auto& asked = services->messages->asked;
  services->messages->answer = wxCANCEL;
  EXPECT_FALSE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_EQ(asked.size(), 1u);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  services->messages->answer = wxNO;
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(tApp()->GetCurrentDoc(), nullptr);

  // A clean document closes without a question.
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_EQ(asked.size(), 2u);

  // Without user interaction a dirty document closes unasked.
  tApp()->SetNoUserInteraction(true);
  frame->Documents().OpenDocument(sample, true, true);
  tApp()->GetCurrentDoc()->SetDirty(true);
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_EQ(asked.size(), 2u);
}

// Answered Yes, closing saves first and closes only when the save worked: a
// read-only file (Save As declined) or a file changed on disk whose overwrite
// is declined keeps the document open and changed, and the file as it was.
TEST_F(FrameWindowTest, ClosingWithYesClosesOnlyWhenTheSaveWorked) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file)> meanwhile;
    std::deque<int> answers;  // close question, then the save's own
    bool closed;
    const char* fileStarts;  // "": as it was before closing
  };
  const std::vector<Case> cases = {
      {"saved", [](const std::string&) {}, {wxYES}, true, "ZVDICT2"},
      {"read-only file, Save As declined", [](const std::string& f) { chmod(f.c_str(), 0444); }, {wxYES, wxNO}, false,
       ""},
      {"changed on disk, overwrite declined",
       [](const std::string& f) { std::ofstream(f, std::ios::trunc) << "changed elsewhere"; }, {wxYES, wxNO}, false, ""},
      {"changed on disk, overwrite confirmed",
       [](const std::string& f) { std::ofstream(f, std::ios::trunc) << "changed elsewhere"; }, {wxYES, wxYES}, true,
       "ZVDICT2"},
  };
  const std::string file = tToUTF8(sample);
  const std::string original = testsupport::ReadFile(file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chmod(file.c_str(), 0644);
    testsupport::WriteFile(file, original);
    frame->Documents().OpenDocument(sample, true, true);
    ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
    tApp()->GetCurrentDoc()->SetDirty(true);
    c.meanwhile(file);
    const std::string before = testsupport::ReadFile(file);
    tApp()->SetNoUserInteraction(false);
    services->messages->answers = c.answers;
    services->messages->answer = wxCANCEL;
    const bool closed = frame->Documents().TryCloseCurrentDocument();
    tApp()->SetNoUserInteraction(true);
    EXPECT_TRUE(services->messages->answers.empty()) << "not every question was asked";
    EXPECT_EQ(closed, c.closed);
    const std::string after = testsupport::ReadFile(file);
    if (*c.fileStarts)
      EXPECT_EQ(after.substr(0, 7), c.fileStarts);
    else
      EXPECT_TRUE(after == before) << "the file was written";
    if (!c.closed) {
      ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
      EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty()) << "the unsaved changes were marked saved";
      chmod(file.c_str(), 0644);
      tApp()->GetCurrentDoc()->ClearDirty();
      EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
    }
    EXPECT_EQ(tApp()->GetCurrentDoc(), nullptr);
  }
}

// Without user interaction (a watch folder's save, say) nobody is asked
// whether to overwrite a file changed on disk: the save refuses, leaves the
// file as the other program wrote it, and its reason reaches the reporter
// the save was handed, not only the log.
TEST_F(FrameWindowTest, AnUnattendedSaveOverAFileChangedOnDiskTellsWhyItRefused) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  doc->SetDirty(true);
  const std::string file = tToUTF8(sample);
  testsupport::WriteFile(file, "changed elsewhere");
  ASSERT_TRUE(tApp()->GetNoUserInteraction());
  tcTestReporter told;
  EXPECT_FALSE(frame->Documents().Save(&told));
  EXPECT_EQ("changed elsewhere", testsupport::ReadFile(file)) << "the other program's file was overwritten";
  EXPECT_TRUE(doc->IsDirty());
  bool why = false;
  for (const std::wstring& text : told.Texts(teReportSeverity::Error))
    why |= text.find(L"The file " + sample + L" was changed on disk by another program since it was opened here") !=
           std::wstring::npos;
  EXPECT_TRUE(why) << "the reason was not told";
  doc->ClearDirty();
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// A document open in another program (a live process of this host holds
// its lock), opened with nobody to ask: it opens read-only, and the window
// tells so as a message, where it was a question only the log heard.
TEST_F(FrameWindowTest, ADocumentOpenElsewhereOpenedUnattendedSaysItIsReadOnly) {
  const std::wstring lock = tcDocumentLock::LockPathFor(sample);
  testsupport::WriteFile(tToUTF8(lock), tToUTF8(tcDocumentLock::Self().sHost) + "\n1\nsomeone\n");
  services->messages->shown.clear();
  const size_t asked = services->messages->asked.size();
  ASSERT_TRUE(tApp()->GetNoUserInteraction());
  frame->Documents().OpenDocument(sample, true, true);
  tcHalvorFile* native = dynamic_cast<tcHalvorFile*>(tApp()->GetCurrentIO());
  ASSERT_NE(nullptr, native);
  EXPECT_TRUE(native->IsReadOnly());
  EXPECT_EQ(asked, services->messages->asked.size()) << "asked while nobody may be";
  const std::vector<std::wstring> shown = services->messages->Texts();
  ASSERT_EQ(1u, shown.size()) << "not told";
  EXPECT_EQ(0u, shown[0].find(sample + L" is open in another program: ")) << tToUTF8(shown[0]);
  EXPECT_NE(std::wstring::npos,
            shown[0].find(L"It was opened read-only: changes can be saved only under another name (Save As)."));
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  wxRemoveFile(wxString(lock));
}

TEST_F(FrameWindowTest, BusyDocumentRefusesASave) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tApp()->GetCurrentDoc()->SetDirty(true);
  frame->Documents().BeginDocumentWork();
  EXPECT_FALSE(frame->Documents().Save());
  EXPECT_TRUE(WarnedAbout(L"Sorry, the document is busy"));
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  frame->Documents().CreateAutoBackup();  // refused too, and said so in the status text
  EXPECT_EQ(frame->Documents().GetAutoBackupText(), L"Automatic backup failed (the document is busy with other work)");
  frame->Documents().EndDocumentWork();
  EXPECT_TRUE(frame->Documents().Save());
}

TEST_F(FrameWindowTest, BackupsLeaveTheDocumentAsItWas) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tApp()->GetCurrentDoc()->SetDirty(true);
  tcIO* io = tApp()->GetCurrentIO();
  frame->Documents().CreateAutoBackup();
  const std::wstring folder = m_dir.wpath() + L"/Backups";
  wxArrayString files;
  wxDir::GetAllFiles(wxString(folder), &files, "AutoBackup *.nomyra");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].Contains("Sample termbase"));
  EXPECT_EQ(tApp()->GetCurrentIO(), io);
  EXPECT_EQ(io->GetDoc(), tApp()->GetCurrentDoc());
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  EXPECT_EQ(frame->Status().GetDatasourceName(), sample);

  // Two manual backups, one right after the other: the second never
  // replaces the first (a folder name already taken gets " (2)", which
  // FileNamesTest checks without depending on the clock).
  wxCommandEvent backup(wxEVT_MENU, kFileBackup);
  frame->ProcessWindowEvent(backup);
  frame->ProcessWindowEvent(backup);
  files.clear();
  wxDir::GetAllFiles(wxString(folder), &files, "Backup *.nomyra");
  ASSERT_EQ(files.size(), 2u);
  std::sort(files.begin(), files.end());
  EXPECT_NE(wxFileName(files[0]).GetPath(), wxFileName(files[1]).GetPath());
  // The copy opens with the same entries.
  const std::vector<std::wstring> before = Terms();
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  frame->Documents().OpenDocument(files[0].ToStdWstring(), true, false);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_EQ(Terms(), before);
}

// A backup the disk can't take (past the file-size limit) says so, with the
// file it was to be and why: the manual one in its message (and it leaves
// no empty folder of its own behind), the automatic one in the status
// text, the one before the program ends in its warning. No cut backup stays.
TEST_F(FrameWindowTest, ABackupThatCannotBeWrittenSaysWhichFileAndWhy) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  const std::wstring folder = m_dir.wpath() + L"/Backups";
  const std::wstring why = L"Could not write the file: " + tFromUTF8(strerror(EFBIG));
  testsupport::FileSizeLimit limit(16);
  ASSERT_TRUE(limit.ok());
  services->messages->shown.clear();
  wxCommandEvent backup(wxEVT_MENU, kFileBackup);
  frame->ProcessWindowEvent(backup);
  ASSERT_EQ(services->messages->shown.size(), 1u);
  const std::wstring told = services->messages->shown[0].text;
  EXPECT_EQ(0u, told.find(g_LocEngine.FindTranslation("BACKUP_FAILED") + L"\n\n" + folder + L"/")) << tToUTF8(told);
  EXPECT_NE(std::wstring::npos, told.find(L".nomyra: " + why)) << tToUTF8(told);

  frame->Documents().CreateAutoBackup();
  const std::wstring status = frame->Documents().GetAutoBackupText();
  EXPECT_EQ(0u, status.find(L"Automatic backup failed (" + folder + L"/AutoBackup ")) << tToUTF8(status);
  EXPECT_NE(std::wstring::npos, status.find(why)) << tToUTF8(status);
  EXPECT_EQ(std::wstring::npos, status.find(L"\n")) << "the status line has one line";

  EXPECT_TRUE(frame->Documents().CreateBackupBeforeExit().empty());
  EXPECT_TRUE(WarnedAbout(L"Automatic backup failed\n\n" + folder + L"/AutoBackup ")) << "not told before the end";
  EXPECT_TRUE(WarnedAbout(why));

  std::vector<std::string> left;
  if (std::filesystem::exists(tToUTF8(folder)))
    for (const auto& e : std::filesystem::directory_iterator(tToUTF8(folder))) left.push_back(e.path().string());
  EXPECT_TRUE(left.empty()) << left.front() << ": a folder or file of a failed backup stayed";
  tApp()->GetCurrentDoc()->ClearDirty();
}

// Every kind of backup is readable by its user alone (mode 0600), whatever
// the document's file or the folder allow: it holds the document's users and
// their password hashes, and a private file's contents.
TEST_F(FrameWindowTest, BackupsAreReadableByTheirUserAlone) {
  ASSERT_EQ(chmod(tToUTF8(sample).c_str(), 0644), 0);
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  struct Way {
    const char* name;
    std::function<void()> write;
  };
  const std::vector<Way> ways = {
      {"automatic", [&] { frame->Documents().CreateAutoBackup(); }},
      {"before the program ends", [&] { EXPECT_FALSE(frame->Documents().CreateBackupBeforeExit().empty()); }},
      {"manual", [&] {
         wxCommandEvent backup(wxEVT_MENU, kFileBackup);
         frame->ProcessWindowEvent(backup);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // A folder of its own: backups of one minute share a name.
    const std::wstring folder = m_dir.wpath() + L"/Backups " + tFromUTF8(way.name);
    tInterfaceOptions().BackupFolder = folder;
    way.write();
    wxArrayString files;
    if (wxDir::Exists(wxString(folder))) wxDir::GetAllFiles(wxString(folder), &files, "*.nomyra");
    ASSERT_EQ(files.size(), 1u);
    struct stat st;
    ASSERT_EQ(stat(files[0].utf8_str().data(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << files[0];
  }
}

// Screenshots taken within one second (the second is the finest part of
// their name) each get a file of their own: none replaces an earlier one.
TEST_F(FrameWindowTest, ScreenshotsOfOneSecondReplaceNoEarlierOne) {
  const wxDateTime when(2, wxDateTime::Mar, 2025, 14, 5, 9);
  const std::wstring name = tScreenshotName(when);
  const std::wstring stem = m_dir.wpath() + L"/" + name.substr(0, name.size() - 4);
  testsupport::WriteFile(tToUTF8(stem + L".png"), "an earlier screenshot");
  const wxBitmap bitmap(wxImage(8, 8));
  EXPECT_EQ(stem + L" (2).png", tSaveScreenshot(bitmap, m_dir.wpath(), when));
  EXPECT_EQ(stem + L" (3).png", tSaveScreenshot(bitmap, m_dir.wpath(), when));
  EXPECT_EQ("an earlier screenshot", testsupport::ReadFile(tToUTF8(stem + L".png")));
  for (const wchar_t* n : {L" (2).png", L" (3).png"})
    EXPECT_EQ("\x89PNG", testsupport::ReadFile(tToUTF8(stem + n)).substr(0, 4)) << tToUTF8(n);
  // One the disk can't take is not saved, and leaves no file.
  {
    testsupport::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.ok());
    EXPECT_EQ(L"", tSaveScreenshot(bitmap, m_dir.wpath(), when));
  }
  EXPECT_FALSE(tFileExists(stem + L" (4).png"));
}

TEST_F(FrameWindowTest, NewTermbaseIsSavedThroughTheFilePrompt) {
  frame->Documents().DoFileNew();
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  EXPECT_EQ(tApp()->GetCurrentIO(), nullptr);
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetDocumentType(), L"Terminology");
  // A cancelled prompt leaves it untitled.
  EXPECT_FALSE(frame->Documents().Save());
  EXPECT_EQ(tApp()->GetCurrentIO(), nullptr);
  const std::wstring path = m_dir.wpath() + L"/New.nomyra";
  services->files->answers = {path};
  EXPECT_TRUE(frame->Documents().Save());
  EXPECT_NE(services->files->wildcards.back().find(L"*.nomyra"), std::wstring::npos);
  ASSERT_NE(tApp()->GetCurrentIO(), nullptr);
  EXPECT_EQ(tApp()->GetCurrentIO()->GetDatasource(), path);
  EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty());
  EXPECT_TRUE(tFileExists(path));
}

// While a stress test runs, an untitled termbase is saved without a question
// in a new file of its documents folder; a save that fails (the disk full)
// leaves no empty file there, and the next save makes one that holds it.
TEST_F(FrameWindowTest, AStressTestSavesAnUntitledTermbaseInANewFileAndAFailedSaveLeavesNone) {
  const std::string home = m_dir.file("home");
  ASSERT_EQ(0, mkdir(home.c_str(), 0700));
  testsupport::ScopedEnv homeEnv("HOME", home);
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", home + "/.config");
  testsupport::WriteFile(home + "/kept.nomyra", "a document of the user's");
  auto files = [&] {
    std::vector<std::string> names;
    wxDir dir(home);
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more; more = dir.GetNext(&name))
      names.push_back(name.ToStdString());
    std::sort(names.begin(), names.end());
    return names;
  };
  tsScopedStressTester stress;
  struct Running {
    Running() { tSetStressTestRunning(true); }
    ~Running() { tSetStressTestRunning(false); }
  } running;
  frame->Documents().DoFileNew();
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  {
    testsupport::FileSizeLimit limit(8);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(frame->Documents().Save());
  }
  EXPECT_EQ(std::vector<std::string>{"kept.nomyra"}, files());
  EXPECT_EQ(tApp()->GetCurrentIO(), nullptr);
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());

  ASSERT_TRUE(frame->Documents().Save());
  const std::vector<std::string> after = files();
  ASSERT_EQ(2u, after.size());
  EXPECT_EQ(0u, after[0].rfind("MonkeyAuto_", 0)) << after[0];
  ASSERT_NE(tApp()->GetCurrentIO(), nullptr);
  EXPECT_EQ(tFromUTF8(home + "/" + after[0]), tApp()->GetCurrentIO()->GetDatasource());
  EXPECT_GT(tGetFileSizeW(tApp()->GetCurrentIO()->GetDatasource()), 8);
  EXPECT_EQ("a document of the user's", testsupport::ReadFile(home + "/kept.nomyra"));
}

// A publishing password an older document carries in the clear is not
// written again by a save; the stored passwords follow the document to the
// name Save As gives it, and an untitled document's to its first name.
TEST_F(FrameWindowTest, PublishingPasswordsStayOutOfSavedFilesAndFollowTheirDocument) {
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", m_dir.path() + "/config");
  tSetKeyringAllowed(false);
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  tcProperties* props = doc->GetProperties();
  props->SetInt(L"OnlinePublishing", L"NumProfiles", 1);
  props->SetString(L"OnlinePublishing/1", L"PublishURL", L"https://web.example.org/upload");
  props->SetString(L"OnlinePublishing/1", L"PublishURLPassword", L"Zq7-old-clear");
  doc->m_bPropertiesChanged = true;
  doc->SetDirty(true);
  ASSERT_TRUE(frame->Documents().Save());
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(sample)).find("Zq7-old-clear"), std::string::npos);
  EXPECT_EQ(tGetOnlineProfilePassword(props, sample, 1), L"Zq7-old-clear");

  const std::wstring copy = m_dir.wpath() + L"/Copy.nomyra";
  ASSERT_TRUE(frame->Documents().DoSaveAs(copy));
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(copy)).find("Zq7-old-clear"), std::string::npos);
  EXPECT_EQ(tGetOnlineProfilePassword(props, copy, 1), L"Zq7-old-clear");
  EXPECT_EQ(tGetOnlineProfilePassword(props, sample, 1), L"Zq7-old-clear");
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());

  // A new document: the password typed before it has a name.
  frame->Documents().DoFileNew();
  doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  props = doc->GetProperties();
  props->SetInt(L"OnlinePublishing", L"NumProfiles", 1);
  props->SetString(L"OnlinePublishing/1", L"PublishURLPassword", L"Zq7-new");
  tcTestReporter stored;
  ASSERT_TRUE(tStoreOnlineProfilePassword(props, tDocumentScriptSource(doc), 1, stored));
  const std::wstring path = m_dir.wpath() + L"/New.nomyra";
  services->files->answers = {path};
  ASSERT_TRUE(frame->Documents().Save());
  EXPECT_EQ(tGetOnlineProfilePassword(props, path, 1), L"Zq7-new");
  EXPECT_EQ(tGetOnlineProfilePassword(props, L"", 1), L"");
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(path)).find("Zq7-new"), std::string::npos);
  tSetKeyringAllowed(true);
}

TEST_F(FrameWindowTest, FrameInterfaceHelpersAndLanguageChange) {
  tcInterface* iface = tcInterfaceRegistry::FindNamedInterface("frame");
  ASSERT_NE(iface, nullptr);
  EXPECT_TRUE(iface->ICallMethod("SetStatusText", {L"hello"}));
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "hello");
  EXPECT_FALSE(iface->ICallMethod("Other", {}));
  EXPECT_EQ(tFrameWindow(), frame);

  EXPECT_EQ(tFakeIdleRounds(0), 0);
  EXPECT_EQ(tFakeIdleRounds(1), 1);
  EXPECT_EQ(tFakeIdleRounds(10), 1);
  EXPECT_EQ(tFakeIdleRounds(11), 2);
  tFakeIdleProcessMessageLoop(25);  // runs without a document too

  testsupport::tcScopedTranslation localised({
      {"MENU_EDIT_FIND", L"Suchen"},
      {"MENU_FILE_SAVE", L"Speichern"},
      {"MENU_FILE_EXPORT_ENTRY", L"Eintrag exportieren"},
  });
  Evt_InterfaceLanguageChanged.Trigger();
  wxMenuBar* bar = frame->GetMenuBar();
  // A submenu's title too.
  bool submenu = false;
  for (wxMenuItem* item : bar->GetMenu(0)->GetMenuItems())
    submenu |= item->GetSubMenu() && item->GetItemLabelText() == "Eintrag exportieren";
  EXPECT_TRUE(submenu);
  // Every item takes its command's text in the new language and keeps its
  // shortcut.
  EXPECT_EQ(bar->FindItem(kEditFind)->GetItemLabel(), "Suchen\tCtrl+F");
  EXPECT_EQ(bar->FindItem(kEditNextFilterMatch)->GetItemLabel(), "Go to next filter match\tCtrl+G");
  EXPECT_EQ(bar->FindItem(kFileSave)->GetItemLabel(), "Speichern\tCtrl+S");
  g_LocEngine.ResetLocStrings();
}

namespace {
// The labels (without mnemonics) of a menu's items and of its submenus,
// theirs too.
void MenuLabels(wxMenu* menu, std::vector<wxString>& labels) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    labels.push_back(item->GetItemLabelText());
    if (item->GetSubMenu()) MenuLabels(item->GetSubMenu(), labels);
  }
}
bool HasLabel(const std::vector<wxString>& labels, const wxString& label) {
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}
// Whether an item's label ends with the text (the Tools menu's own items
// stand after a number, "1. ").
bool HasLabelEnding(const std::vector<wxString>& labels, const wxString& text) {
  return std::any_of(labels.begin(), labels.end(), [&](const wxString& l) { return l.EndsWith(text); });
}
}  // namespace

// The Tools menu's built-in tools and their submenus follow a change of
// the interface language as the other menus do, and go back with it.
TEST_F(FrameWindowTest, ToolsMenuFollowsTheInterfaceLanguage) {
  wxMenu* tools = frame->Menus().GetToolsMenu();
  ASSERT_NE(tools, nullptr);
  std::vector<wxString> labels;
  MenuLabels(tools, labels);
  ASSERT_TRUE(HasLabelEnding(labels, "Take screenshot")) << wxJoin(wxArrayString(labels.size(), labels.data()), '|');
  ASSERT_TRUE(HasLabel(labels, "Advanced"));
  const size_t count = labels.size();
  // The menu's labels after a change of the interface language: as many
  // rows as before.
  const auto changed = [&] {
    Evt_InterfaceLanguageChanged.Trigger();
    labels.clear();
    MenuLabels(tools, labels);
    EXPECT_EQ(count, labels.size());
  };

  testsupport::tcScopedTranslation localised({
      {"TOOL_TAKE_SCREENSHOT", L"Bildschirmfoto aufnehmen"},
      {"TOOLS_GROUP_ADVANCED", L"Fortgeschritten"},
      {"TOOL_ADVANCED_ADD_A_NEW_SECTION", L"Neuen Abschnitt anlegen"},
  });
  changed();
  EXPECT_FALSE(HasLabelEnding(labels, "Take screenshot"));
  EXPECT_TRUE(HasLabelEnding(labels, "Bildschirmfoto aufnehmen"));
  EXPECT_TRUE(HasLabel(labels, "Fortgeschritten"));
  EXPECT_FALSE(HasLabel(labels, "Advanced"));
  EXPECT_TRUE(HasLabel(labels, "Neuen Abschnitt anlegen"));
  // The command line still names a tool by its English label.
  bool english = false;
  for (const auto& name : tToolPluginEnglishNames()) english |= name.second == L"Take screenshot";
  EXPECT_TRUE(english);

  g_LocEngine.ResetLocStrings();
  changed();
  EXPECT_TRUE(HasLabel(labels, "Advanced"));
  EXPECT_FALSE(HasLabel(labels, "Fortgeschritten"));
}

TEST_F(FrameWindowTest, NoInteractionOnlyInsideOpenDocument) {
  tApp()->SetNoUserInteraction(false);
  EXPECT_FALSE(tNoUserInteraction());
  // The windows and the logic read the one flag: both see it raised while
  // the document opens unattended, and both see it dropped afterwards.
  static bool inside = false;
  static bool logicInside = false;
  inside = logicInside = false;
  Evt_DocumentLoaded.AddHandler(&inside, [](tcEvent*, void*, void*, void*) {
    inside = tNoUserInteraction();
    logicInside = tAppUnattended();
  });
  frame->Documents().OpenDocument(sample, true, true);
  Evt_DocumentLoaded.RemoveHandler(&inside);
  EXPECT_TRUE(inside);
  EXPECT_TRUE(logicInside);
  EXPECT_FALSE(tNoUserInteraction());
  EXPECT_FALSE(tAppUnattended());
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

TEST_F(FrameWindowTest, TitleAndStatusBarFollowTheDocument) {
  ASSERT_NE(frame->GetStatusBar(), nullptr);
  EXPECT_EQ(3, frame->GetStatusBar()->GetFieldsCount());
  EXPECT_EQ(wxString(g_AppFolders.sAppName), frame->GetTitle());
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_EQ(wxString(g_AppFolders.sAppName + L" - [" + frame->Status().GetDatasourceName() + L"]"), frame->GetTitle());
  frame->Status().UpdateStatusBar2();
  // The entry counts, but no word count, server or cache yet.
  EXPECT_FALSE(tEntryCountsText(tApp()->GetCurrentDoc()).empty());
  EXPECT_EQ(wxString(tEntryCountsText(tApp()->GetCurrentDoc())), frame->GetStatusBar()->GetStatusText(2));
  tApp()->GetCurrentDoc()->SetDirty();
  frame->Status().UpdateTitle();
  EXPECT_TRUE(frame->GetTitle().EndsWith(")"));

  // Without a status bar every update is skipped quietly.
  wxCommandEvent toggle(wxEVT_MENU, kViewStatusBar);
  frame->GetEventHandler()->ProcessEvent(toggle);
  EXPECT_EQ(frame->GetStatusBar(), nullptr);
  frame->Status().UpdateStatusBar1();
  frame->Status().UpdateStatusBar2();
  frame->Status().SetStatusMessage(L"x");
  frame->GetEventHandler()->ProcessEvent(toggle);
  ASSERT_NE(frame->GetStatusBar(), nullptr);
  EXPECT_EQ(3, frame->GetStatusBar()->GetFieldsCount());
  tApp()->GetCurrentDoc()->ClearDirty();
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// A new status text is painted with the window's next frame, after the
// toolkit has laid the window out: painting at once would draw every window
// whose new size is still to come (a section window's tabs warn then).
TEST_F(FrameWindowTest, AStatusTextIsPaintedWithTheWindowsNextFrame) {
  wxStatusBar* bar = frame->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  int paints = 0;
  bar->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
    ++paints;
    e.Skip();
  });
  bar->Refresh();
  ASSERT_TRUE(uitest::PumpUntil([&] { return paints > 0; })) << "the status bar was never painted";
  for (const wchar_t* text : {L"Counting words", L"12 345 words"}) {
    SCOPED_TRACE(wxString(text).utf8_string());
    paints = 0;
    frame->Status().SetStatusTextSafe(text, 2);
    EXPECT_EQ(paints, 0) << "the status text painted the bar at once";
    EXPECT_EQ(bar->GetStatusText(2), wxString(text));
    EXPECT_TRUE(uitest::PumpUntil([&] { return paints > 0; })) << "the new status text was never painted";
  }
}

TEST_F(FrameWindowTest, SectionWindowsSideBySideTabbedAndExpanded) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  ASSERT_EQ(1, tApp()->GetCurrentDoc()->GetNumSections());
  frame->SetClientSize(1001, 600);
  frame->SectionWindows().RepositionWindows();
  ASSERT_EQ(1, tGetNumZVWindows());
  EXPECT_FALSE(frame->HasTabStrip());
  auto panel = [](int i) { return CZVWindow::FromBase(tGetZVWindow(i)); };
  EXPECT_EQ(wxRect(0, 0, 1001, 600), panel(0)->GetRect());

  // Two sections in tabbed mode: a strip, the other window hidden.
  tApp()->GetCurrentDoc()->GetDictionary()->AddLanguage(L"French");
  ASSERT_TRUE(frame->SectionWindows().IsTabbedMode());
  frame->SectionWindows().OnSectionsChanged();
  ASSERT_EQ(2, tGetNumZVWindows());
  ASSERT_TRUE(frame->HasTabStrip());
  EXPECT_EQ(2u, frame->SectionWindows().GetTabs()->GetLabels().size());
  EXPECT_EQ(L"2. French", frame->SectionWindows().GetTabs()->GetLabels()[1].substr(0, 9));
  EXPECT_NE(panel(0)->IsShown(), panel(1)->IsShown());
  // The start-up countdown: one idle pass per window redraws its list.
  EXPECT_EQ(2, frame->SectionStartupCountdown());
  for (int i = 0; i < 2; ++i) dynamic_cast<CSection*>(tGetZVWindow(i))->Refreshes().DoIdleWork();
  EXPECT_EQ(0, frame->SectionStartupCountdown());

  // Side by side: equal columns inset by two pixels.
  frame->SectionWindows().SetUseTabbedView();
  EXPECT_FALSE(frame->HasTabStrip());
  EXPECT_TRUE(panel(0)->IsShown() && panel(1)->IsShown());
  EXPECT_EQ(wxRect(2, 2, 496, 596), panel(0)->GetRect());
  EXPECT_EQ(wxRect(502, 2, 497, 596), panel(1)->GetRect());

  // Expanded keeps the selected window; toggling back restores section order.
  frame->SectionWindows().ToggleExpandedView();
  ASSERT_EQ(1, tGetNumZVWindows());
  frame->SectionWindows().ToggleExpandedView();
  ASSERT_EQ(2, tGetNumZVWindows());
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(0), tSectionWindowNode(tGetZVWindow(0)));
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(1), tSectionWindowNode(tGetZVWindow(1)));

  // Three sections always get tabs, and the expanded view cannot be entered.
  tApp()->GetCurrentDoc()->GetDictionary()->AddLanguage(L"German");
  frame->SectionWindows().OnSectionsChanged();
  ASSERT_TRUE(frame->HasTabStrip());
  frame->SectionWindows().GetTabs()->SetSelectedTab(2, true);
  EXPECT_EQ(2, tApp()->nSelectedSection);
  EXPECT_TRUE(panel(2)->IsShown());
  EXPECT_FALSE(panel(0)->IsShown());
  frame->SectionWindows().ToggleExpandedView();
  EXPECT_EQ(3, tGetNumZVWindows());

  frame->SectionWindows().SetUseTabbedView();  // back to the default for later tests
  tApp()->GetCurrentDoc()->ClearDirty();
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_EQ(0, tGetNumZVWindows());
  EXPECT_FALSE(frame->HasTabStrip());
}

// The expanded view the settings ask for ("ExpandedViewDefault" 1) is the
// program's own run of Window > Expanded view, posted as a document opens:
// a document of two sections opens with one window at full size; one of a
// single section, which has no expanded view, opens as it is and nobody is
// told of a view it cannot have; and a run the command's rule refuses by
// the time it comes (the document closed meanwhile) is told, not passed
// over.
TEST_F(FrameWindowTest, TheExpandedViewTheSettingsAskForIsTheProgramsOwnRun) {
  const std::wstring two = m_dir.wpath() + L"/Two.nomyra";
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tApp()->GetCurrentDoc()->GetDictionary()->AddLanguage(L"French");
  ASSERT_TRUE(frame->Documents().DoSaveAs(two));
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  ASSERT_TRUE(uitest::RunPosted());
  // Side by side: the expanded view is one window of two.
  const bool tabbed = frame->SectionWindows().IsTabbedMode();
  if (tabbed) frame->SectionWindows().SetUseTabbedView();
  tOptions()->SetInt(L"/UserInterface", L"ExpandedViewDefault", 1);
  const testsupport::AtScopeEnd restore([&] {
    tOptions()->SetInt(L"/UserInterface", L"ExpandedViewDefault", 0);
    if (tabbed && frame) frame->SectionWindows().SetUseTabbedView();
  });
  const size_t told = services->messages->shown.size();
  const struct {
    const wchar_t* file;
    int sections;
    int windows;
  } cases[] = {{L"Sample", 1, 1}, {L"Two", 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.file));
    frame->Documents().OpenDocument(c.sections == 1 ? sample : two, true, true);
    ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
    ASSERT_EQ(c.sections, tApp()->GetCurrentDoc()->GetNumSections());
    ASSERT_TRUE(uitest::RunPosted());
    EXPECT_EQ(c.windows, tGetNumZVWindows());
    EXPECT_EQ(told, services->messages->shown.size()) << "told of an expanded view at opening";
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    ASSERT_TRUE(uitest::RunPosted());
  }
  // Closed before the posted run came: its rule says no, and the user hears it.
  frame->Documents().OpenDocument(two, true, true);
  ASSERT_EQ(2, tGetNumZVWindows());
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  ASSERT_TRUE(uitest::RunPosted());
  ASSERT_EQ(told + 1, services->messages->shown.size());
  EXPECT_NE(std::wstring::npos, services->messages->shown.back().text.find(L"is not available now."))
      << tToUTF8(services->messages->shown.back().text);
}

// The word-processor integration window the user left open opens again
// with the main window: the program's own run of its command, which shows
// it ticked, and which closes it as it does when the user chooses it.
TEST_F(FrameWindowTest, TheIntegrationWindowLeftOpenOpensAgainWithTheMainWindow) {
  const testsupport::ScopedValue<int> engine(tApp()->Switches().nWebLayoutEngine, 0);
  delete frame;
  tOptions()->SetBool(L"/MSWordIntegration", L"EnableWordIntegration", true);
  // The next main window made must not open the integration window too.
  const testsupport::AtScopeEnd off(
      [] { tOptions()->SetBool(L"/MSWordIntegration", L"EnableWordIntegration", false); });
  frame = new CFrameWindow(*g_pIORegistry, "Nomyra", wxDefaultPosition, wxSize(900, 600));
  frame->Show();
  EXPECT_NE(nullptr, frame->ToolWindows().GetWordWindow());
  const tsCommand* command = tCommands().Find("tools.word_integration");
  ASSERT_NE(nullptr, command);
  ASSERT_TRUE(command->HasCheck());
  EXPECT_TRUE(tCommands().Checked(*command));
  EXPECT_EQ(teCommandRun::Ran, tCommands().Run(command->id, true));
  EXPECT_EQ(nullptr, frame->ToolWindows().GetWordWindow());
  EXPECT_FALSE(tOptions()->GetBool(L"/MSWordIntegration", L"EnableWordIntegration", true));
}

// The document window fills the main window's client area, and the toolkit
// places it there whenever that area changes: when the main window is
// resized, or when the status bar goes or comes back, which the toolkit lays
// out itself (the main window's size event then comes from inside that
// layout). A window made in the document window afterwards is placed too:
// one the toolkit never placed stands at no size and draws nothing.
TEST_F(FrameWindowTest, TheDocumentWindowAndWhatIsMadeInItArePlacedWhereverTheClientAreaChanges) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_EQ(1, tGetNumZVWindows());
  wxWindow* panel = CZVWindow::FromBase(tGetZVWindow(0));
  wxWindow* bar = frame->GetStatusBar();
  ASSERT_TRUE(panel && bar);
  auto text = [](const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
  };
  auto placed = [](wxWindow* w) { return uitest::ToolkitRect(w) == w->GetRect(); };
  const wxSize start = frame->GetSize();
  const struct {
    const char* change;
    std::function<void()> apply;
  } changes[] = {
      {"opened", [] {}},
      {"the status bar hidden", [&] { bar->Hide(); }},
      {"the status bar shown", [&] { bar->Show(); }},
      {"the main window widened", [&] { frame->SetSize(frame->GetSize() + wxSize(60, 40)); }},
  };
  for (const auto& c : changes) {
    c.apply();
    const bool followed = uitest::PumpUntil([&] {
      return panel->GetRect() == wxRect(frame->GetClientSize()) && placed(panel);
    }, 5000);
    EXPECT_TRUE(followed) << c.change << ": the document window put at " << text(panel->GetRect())
                          << " in a client area of " << text(wxRect(frame->GetClientSize())) << ", placed at "
                          << text(uitest::ToolkitRect(panel));
    wxStaticText* made = new wxStaticText(panel, wxID_ANY, "made", wxPoint(7, 9), wxSize(40, 16));
    EXPECT_TRUE(uitest::PumpUntil([&] { return placed(made); }, 5000))
        << c.change << ": a window made in it put at " << text(made->GetRect()) << " stands at "
        << text(uitest::ToolkitRect(made));
    made->Destroy();
  }
  frame->SetSize(start);
  tApp()->GetCurrentDoc()->ClearDirty();
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

TEST_F(FrameWindowTest, WindowIconAndDefaultMarkupKeys) {
  EXPECT_GT(frame->GetIcons().GetIconCount(), 0u);
  EXPECT_EQ(tMarkupKeyTables()[nullptr].size(), 6u);
}

TEST_F(FrameWindowTest, StressTestNewTermbaseGetsItsLanguagesWithoutDialogs) {
  tSetStressTestRunning(true);
  frame->Documents().DoFileNew();
  tSetStressTestRunning(false);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetDTD()->FindSpecial(SPECIAL_TERM_LANGUAGE)->GetNum(), 9);
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
}

// A failed save during a stress run is logged for the run and stops it; the
// error is shown as always (a visible warning without user interaction).
TEST_F(FrameWindowTest, SaveErrorsDuringAStressRunStopIt) {
  tsScopedStressTester stress;
  testsupport::TempDir logDir;
  const std::wstring logPath = logDir.wpath() + L"/log.txt";
  ASSERT_TRUE(kwLogInit(logPath));
  tcIO io;
  io.AddSaveProblem(teReportSeverity::Error, L"The disk is full.");
  Warnings().clear();
  tShowSaveErrors(frame->Documents().Reporter(), 0, &io);  // not running: shown only
  EXPECT_TRUE(stress.stress->calls.empty());
  EXPECT_TRUE(WarnedAbout(L"The disk is full."));

  io.AddSaveProblem(teReportSeverity::Error, L"The disk is full.");
  Warnings().clear();
  tSetStressTestRunning(true);
  tShowSaveErrors(frame->Documents().Reporter(), -1, &io);
  tSetStressTestRunning(false);
  kwLogDone();
  EXPECT_EQ(stress.stress->calls, std::vector<std::wstring>{L"stop"});
  EXPECT_EQ(io.GetNumSaveErrors(), 0);
  EXPECT_TRUE(WarnedAbout(L"The disk is full."));
  const std::string log = testsupport::ReadFile(tToUTF8(logPath));
  EXPECT_NE(log.find("MONKEY SAVE ERROR"), std::string::npos) << log;
}

TEST_F(FrameWindowTest, OutsideDictionaryGetsItsPresetAndDuplicateIDRepair) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tcDocument* doc = tApp()->GetCurrentDoc();
  EXPECT_EQ(tMarkupKeyTables().count(doc), 0u);
  // Renamed to the preset's title, saved, and opened again.
  doc->GetDictionary()->SetName(tOutsideDictionaryTitles().front());
  ASSERT_TRUE(frame->Documents().Save());
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_EQ(tMarkupKeyTables()[tApp()->GetCurrentDoc()].size(), 7u);

  tcNode* a = tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(0)->GetChild(0);
  tcNode* b = tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(1)->GetChild(0);
  testsupport::ForceNodeID(b, a->GetID());
  tApp()->GetCurrentDoc()->SetDirty(true);
  const bool repair = tApp()->Switches().bRepairDupIDsOnSave;
  tApp()->Switches().bRepairDupIDsOnSave = true;
  // The renumbering is told where the save reports (a watch folder's save
  // holds it for the user), also while nobody may be asked.
  ASSERT_TRUE(tApp()->GetNoUserInteraction());
  tcTestReporter told;
  EXPECT_TRUE(frame->Documents().Save(&told));
  tApp()->Switches().bRepairDupIDsOnSave = repair;
  EXPECT_TRUE(tFindDuplicateIDs(tApp()->GetCurrentDoc()).empty());
  EXPECT_TRUE(WarnedAbout(L"Duplicate IDs found in pre-save check: 2 [pairs*2]"));
  const std::vector<std::wstring> warnings = told.Texts(teReportSeverity::Warning);
  ASSERT_EQ(1u, warnings.size()) << "the save's reporter was not told of the renumbering";
  EXPECT_EQ(0u, warnings[0].find(L"Duplicate IDs found in pre-save check: 2 [pairs*2]")) << tToUTF8(warnings[0]);
  const tcDocument* closing = tApp()->GetCurrentDoc();
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_EQ(tMarkupKeyTables().count(closing), 0u);
}

// The checks of an opened document's tree wait until the window has shown
// it: they run at the next idle time, once, and tell the user what they
// found; a document closed before then is not checked.
TEST_F(FrameWindowTest, TheTreeIsCheckedOnceTheOpenedDocumentIsShown) {
  auto idleUntilChecked = [&] {
    for (int i = 0; i < 20 && frame->Documents().AreChecksPending(); ++i) wxTheApp->ProcessIdle();
  };
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(frame->Documents().AreChecksPending());
  // A fault in the tree before they run: a term the ID index does not give back.
  tcNode* term = doc->GetSection(0)->GetEntry(0)->GetChild(0);
  doc->UnindexNode(term);
  EXPECT_FALSE(WarnedAbout(L"not repaired"));
  idleUntilChecked();
  ASSERT_FALSE(frame->Documents().AreChecksPending()) << "the checks did not run in 20 idle passes";
  EXPECT_TRUE(WarnedAbout(L"[1 problems found in the document tree]"));
  doc->IndexNode(term);  // mended, so the document closes as it was made
  const size_t told = Warnings().size();
  wxTheApp->ProcessIdle();
  EXPECT_EQ(Warnings().size(), told) << "checked once";

  // Opened again and closed before an idle time: nothing is checked, and the
  // next document opened has checks of its own.
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_TRUE(frame->Documents().AreChecksPending());
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_FALSE(frame->Documents().AreChecksPending());
  wxTheApp->ProcessIdle();
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  idleUntilChecked();
  EXPECT_FALSE(frame->Documents().AreChecksPending());
  EXPECT_EQ(Warnings().size(), told) << "a sound tree warns of nothing";
}

// An interchange file opened in the window is read whole for its spelling
// only once the window has shown it, beside the checks, or before the first
// command or save that works on it, whichever comes first (a save as a
// document of the program's own asked for outside the command registry, by
// a script or the stress tester, keeps the spelling too); what the read
// keeps is the file as it was spelt (its single quotes), and the document
// opens unchanged all the same.
TEST_F(FrameWindowTest, AnOpenedFilesSpellingIsReadOnceItShowsOrBeforeACommand) {
  const std::wstring tbx = m_dir.wpath() + L"/spelt.tbx";
  std::ofstream(tToUTF8(tbx)) << "<?xml version='1.0'?>\n<martif type='TBX' xml:lang='en'><martifHeader><fileDesc>"
                                 "<sourceDesc><p>s</p></sourceDesc></fileDesc></martifHeader><text><body>\n"
                                 "<termEntry id='c1'><langSet xml:lang='en'><tig><term>water</term></tig></langSet>"
                                 "</termEntry>\n<termEntry id='c2'><langSet xml:lang='en'><tig><term>wind</term></tig>"
                                 "</langSet></termEntry>\n</body></text></martif>\n";
  const std::wstring copy = m_dir.wpath() + L"/spelt.nomyra";
  for (const char* first : {"idle", "command", "save as"}) {
    SCOPED_TRACE(first);
    const std::string before = first;
    frame->Documents().OpenDocument(tbx, true, true);
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->HasPendingRead()) << "read with the parse";
    EXPECT_EQ(doc->GetProperties()->GetString(L"/TBX", L"AttributeQuote", L"(none)"), L"(none)");
    if (before == "command") {
      EXPECT_EQ(teCommandRun::Ran, tCommands().Run(kEntryFirst, false));
      EXPECT_FALSE(doc->HasPendingRead()) << "the command ran before the read was kept";
    }
    if (before == "save as") {
      ASSERT_TRUE(frame->Documents().SaveAs(kGuidHalvorFile, copy));
      EXPECT_FALSE(doc->HasPendingRead()) << "saved before the read was kept";
      EXPECT_EQ(doc->GetProperties()->GetString(L"/TBX", L"AttributeQuote", L"(none)"), L"'");
      ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
      // The copy holds the file's spelling: written back as TBX, it is
      // spelt as the file was.
      frame->Documents().OpenDocument(copy, true, true);
      ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
      EXPECT_EQ(tApp()->GetCurrentDoc()->GetProperties()->GetString(L"/TBX", L"AttributeQuote", L"(none)"), L"'");
      ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
      continue;
    }
    for (int i = 0; i < 20 && doc->HasPendingRead(); ++i) wxTheApp->ProcessIdle();
    EXPECT_FALSE(doc->HasPendingRead()) << "not read in 20 idle passes";
    EXPECT_EQ(doc->GetProperties()->GetString(L"/TBX", L"AttributeQuote", L"(none)"), L"'");
    EXPECT_FALSE(doc->IsDirty());
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// A load that ends at the log-on (the password refused, the question for
// another cancelled) closes what it read without asking about changes and
// without writing, though the load changed the document (as an upgrade or
// a repair does): no window showed it for the user to change, and he may
// store nothing. The file stays as it was; with the right password it
// opens.
TEST_F(FrameWindowTest, ALoadRefusedAtTheLogOnClosesWithoutAskingOrWriting) {
  ASSERT_NO_FATAL_FAILURE(StoreSampleWithUserAnna());
  const std::string before = testsupport::ReadFile(tToUTF8(sample));
  tApp()->SetNoUserInteraction(false);
  // The name's password is wrong, so the prompt asks: the user gives
  // another wrong one, then cancels the prompt asked again.
  int asked = 0;
  services->messages->logonAnswer = [&asked](const std::wstring&, std::wstring& user, std::wstring& password) {
    ++asked;
    user = L"anna";
    password = L"also wrong";
    return asked == 1;
  };
  services->messages->answers = {wxYES, wxYES, wxYES};  // a save, were it asked
  Evt_DocumentLoaded.AddHandler(this, [](tcEvent*, void*, void*, void* loaded) {
    if (loaded) static_cast<tcDocument*>(loaded)->SetDirty(true);
  });
  frame->Documents().OpenDocument(L"anna:wrong?" + sample, false, true);
  Evt_DocumentLoaded.RemoveHandler(this);
  tApp()->SetNoUserInteraction(true);
  EXPECT_EQ(asked, 2) << "the log-on prompt was not asked, or not again after a wrong password";
  EXPECT_EQ(tApp()->GetCurrentDoc(), nullptr) << "a document opened for a refused log-on";
  for (const auto& a : services->messages->asked)
    EXPECT_EQ(a.text.find(g_LocEngine.FindTranslation("DOC_UNSAVED_CHANGES")), std::wstring::npos) << "asked to save: " << tToUTF8(a.text);
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(sample)), before) << "the refused load wrote the file";
  frame->Documents().OpenDocument(L"anna:pw?" + sample, true, true);
  EXPECT_NE(tApp()->GetCurrentDoc(), nullptr);
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// While a document's log-on prompt is up the title marks no unsaved
// changes, though its reading marked the document changed (as an upgrade or
// a repair does): the user has changed nothing yet. Once it shows, the mark
// is there.
TEST_F(FrameWindowTest, TheTitleMarksNoUnsavedChangesWhileTheLogOnPromptIsUp) {
  ASSERT_NO_FATAL_FAILURE(StoreSampleWithUserAnna());
  const std::wstring unsaved = L"(*" + g_LocEngine.FindTranslation("DOC_WINDOWTITLE_UNSAVED_CHANGES") + L")";
  tApp()->SetNoUserInteraction(false);
  std::vector<wxString> titles;
  services->messages->logonAnswer = [&](const std::wstring&, std::wstring& user, std::wstring& password) {
    frame->Status().UpdateTitle();
    titles.push_back(frame->GetTitle());
    user = L"anna";
    password = L"pw";
    return true;
  };
  Evt_DocumentLoaded.AddHandler(this, [](tcEvent*, void*, void*, void* loaded) {
    if (loaded) static_cast<tcDocument*>(loaded)->SetDirty(true);
  });
  frame->Documents().OpenDocument(sample, false, true);
  Evt_DocumentLoaded.RemoveHandler(this);
  tApp()->SetNoUserInteraction(true);
  ASSERT_EQ(titles.size(), 1u) << "the log-on prompt was not asked";
  EXPECT_EQ(titles[0].Find(unsaved), wxNOT_FOUND) << titles[0];
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->IsDirty());
  EXPECT_NE(frame->GetTitle().Find(unsaved), wxNOT_FOUND) << frame->GetTitle() << ": the document's own changes are hidden";
  doc->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// A load runs its named steps in order and logs each; the step that ends a
// load that fails is the last one logged, and nothing of it stays open (the
// document open before is closed by the first step all the same).
TEST_F(FrameWindowTest, LoadingLogsItsStepsAndEndsAtTheStepThatFails) {
  const std::wstring broken = m_dir.wpath() + L"/Broken.nomyra";
  std::ofstream(tToUTF8(broken)) << "ZVDICT2\x1A" << "damaged";
  const std::vector<std::string> steps = {"ask the importer's options",
                                          "settle the open document",
                                          "close the open document",
                                          "create the document and its IO",
                                          "open the data source",
                                          "read the entries",
                                          "report load problems",
                                          "check the outcome",
                                          "set up the windows",
                                          "ask about another program",
                                          "log on",
                                          "show the document",
                                          "run the opening script and repairs",
                                          "keep an interchange file unchanged"};
  struct Case {
    std::wstring source;
    std::string last;  // the last step run; none when the load does not start
    bool opens;
  };
  // A file that is not there is named before anything is closed for it:
  // no step runs, and what was open stays open.
  const Case cases[] = {
      {sample, "keep an interchange file unchanged", true},
      {broken, "check the outcome", false},
      {m_dir.wpath() + L"/Missing.nomyra", "", false},
      {sample, "keep an interchange file unchanged", true},
      {m_dir.wpath() + L"/Missing.nomyra", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tToUTF8(c.source));
    testsupport::TempDir logDir;
    const std::wstring logPath = logDir.wpath() + L"/log.txt";
    ASSERT_TRUE(kwLogInit(logPath));
    frame->Documents().OpenDocument(c.source, true, false);
    kwLogDone();
    const std::string log = testsupport::ReadFile(tToUTF8(logPath));
    std::vector<std::string> logged;
    const std::string mark = "Load step: ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
      logged.push_back(log.substr(at + mark.size(), log.find('\n', at) - at - mark.size()));
    const auto last = std::find(steps.begin(), steps.end(), c.last);
    ASSERT_TRUE(c.last.empty() || last != steps.end());
    EXPECT_EQ(logged, c.last.empty() ? std::vector<std::string>() : std::vector<std::string>(steps.begin(), last + 1))
        << log;
    EXPECT_EQ(log.find("Load ended at: ") != std::string::npos, !c.last.empty() && !c.opens) << log;
    EXPECT_EQ(tApp()->GetCurrentDoc() != nullptr, c.opens);
    EXPECT_EQ(tApp()->GetCurrentIO() != nullptr, c.opens);
    EXPECT_FALSE(frame->Documents().IsLoading());
    if (c.opens) EXPECT_EQ(frame->Status().GetDatasourceName(), sample);
  }
}

// The Styles dialog, closed, follows the document's events no longer: a
// document closed and another opened before the next idle pass (a script's
// steps, one after another) reached the closed dialog's pages with the
// closed document, which crashed the program at the opening.
TEST_F(FrameWindowTest, AClosedStylesDialogFollowsNoDocumentEvents) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(nullptr, doc);
  const size_t before = Evt_StyleSetAdded.GetNumHandlers();
  {
    uitest::ModalAnswers cancel({});
    frame->ShowStylesDialog(doc, nullptr, 800, 600);
    ASSERT_EQ(1u, cancel.titles.size()) << "no Styles dialog was shown";
  }
  EXPECT_EQ(before, Evt_StyleSetAdded.GetNumHandlers()) << "the closed dialog still follows the document";
  doc->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  frame->Documents().OpenDocument(sample, true, true);
  EXPECT_NE(nullptr, tApp()->GetCurrentDoc());
  if (tApp()->GetCurrentDoc()) tApp()->GetCurrentDoc()->ClearDirty();
}

// The web view of the window's preview (null for none).
CHtmlWXWebkit* PreviewWebView(wxWindow* window) {
  if (CHtmlWXWebkit* web = dynamic_cast<CHtmlWXWebkit*>(window)) return web;
  for (wxWindow* child : window->GetChildren())
    if (CHtmlWXWebkit* web = PreviewWebView(child)) return web;
  return nullptr;
}

// The preview's print is one command in every menu that offers it: the
// quick settings' "Preview Area print", the preview's configuration menu
// and the preview view's own context menu, whose view source and copy are
// the quick settings' commands too. Each prints as the preview's command
// does: in a run without a user (a script, the stress tester) it leaves
// the system's print dialog closed and says so in the log. The quick
// settings' print and the view's context menu opened that dialog, and the
// run waited there for good.
TEST_F(FrameWindowTest, ThePreviewsPrintIsOneCommandInEveryMenu) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
  CSection* section = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow());
  ASSERT_NE(nullptr, section);
  EXPECT_EQ(nullptr, tCommands().Find("quick.preview.print"));
  const tsCommand* print = tCommands().Find(kPreviewPrintCommand);
  ASSERT_NE(nullptr, print);
  wxMenu quick;
  tcEvtHandlerTest handler;
  tController()->PopulateHamburgerMenuItems(&quick, &handler, section);
  wxMenuItem* quickPrint = quick.FindItem(print->id);
  ASSERT_NE(nullptr, quickPrint) << "the quick settings offer no print of the preview's";
  EXPECT_EQ("Preview Area print", quickPrint->GetItemLabelText());

  CHtmlWXWebkit* web = PreviewWebView(section);
  ASSERT_NE(nullptr, web) << "the preview shows no web view";
  wxMenu context;
  web->FillContextMenu(context);
  std::vector<std::pair<wxString, std::string>> offered;
  for (wxMenuItem* item : context.GetMenuItems()) {
    const tsCommand* command = tCommands().Find(item->GetId());
    offered.push_back({item->GetItemLabelText(), command ? command->name : std::string()});
  }
  EXPECT_EQ((std::vector<std::pair<wxString, std::string>>{{"Print", kPreviewPrintCommand},
                                                            {"View source", "quick.preview.view_source"},
                                                            {"Copy", "quick.preview.copy"}}),
            offered);

  tApp()->SetNoUserInteraction(true);
  LogCapture log;
  const struct {
    const char* menu;
    std::function<bool()> choose;
  } routes[] = {
      {"quick settings", [&] { wxCommandEvent e(wxEVT_MENU, print->id); return quick.ProcessEvent(e); }},
      {"the view's context menu", [&] { wxCommandEvent e(wxEVT_MENU, print->id); return context.ProcessEvent(e); }},
      {"by name", [&] { return tCommands().Run(kPreviewPrintCommand) == teCommandRun::Ran; }},
  };
  for (const auto& r : routes) {
    SCOPED_TRACE(r.menu);
    const size_t before = log.Count("Preview print: no user to answer the print dialog");
    EXPECT_TRUE(r.choose());
    EXPECT_EQ(before + 1, log.Count("Preview print: no user to answer the print dialog"));
  }
}

// The find dialog that its document's closing destroys ends as closing it
// ends it: the texts looked for are kept for the next one and the lock on
// background work goes with the document. They were lost, and the lock
// held on, when the document closed with the dialog open.
TEST_F(FrameWindowTest, ADocumentClosingEndsItsFindDialogAsAClose) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(nullptr, doc);
  frame->ToolWindows().OpenFindDialog(doc, 0);
  auto* dialog = dynamic_cast<CDlgSearchAndReplace*>(frame->ToolWindows().GetFindDialog());
  ASSERT_NE(nullptr, dialog) << "no find dialog";
  dialog->AddRecentText(L"zebra");
  EXPECT_TRUE(dialog->HoldsBackgroundLock());
  tApp()->Settings()->Write("/Find/Recent0", wxString());
  doc->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  // Gone with the next idle pass; ended already.
  EXPECT_EQ(nullptr, frame->ToolWindows().GetFindDialog());
  EXPECT_FALSE(dialog->HoldsBackgroundLock());
  EXPECT_EQ(wxString("zebra"), tApp()->Settings()->Read("/Find/Recent0", wxString()));
  uitest::RunPosted(3000);
}

namespace {
// File > New, user management turned on in its users dialog with a reader
// added before the administrator: the setter is told he is logged on as the
// administrator, and is that user in the new termbase. With the reader
// alone, nobody may manage users: the management is not turned on (nobody
// could work under it), the reader is kept, and the setter is told why.
TEST_F(FrameWindowTest, ANewTermbasesSetterWorksAsTheUserHeIsToldOf) {
  for (const bool withAdmin : {true, false}) {
    SCOPED_TRACE(withAdmin ? "a reader and an administrator" : "a reader alone");
    services->messages->shown.clear();
    tApp()->SetNoUserInteraction(false);
    int shown = 0;
    uitest::ModalAnswers answers({[](wxDialog* d) { d->EndModal(wxID_OK); }, [&](wxDialog* d) {
                                    ++shown;
                                    tcDocument* doc = tApp()->GetCurrentDoc();
                                    tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
                                    if (users) {
                                      users->SetEnabled(true);
                                      if (tcUser* reader = users->AddUser(L"reader", L"pw"))
                                        reader->SetAllPrivileges(false);
                                      if (tcUser* admin = withAdmin ? users->AddUser(L"admin", L"pw") : nullptr)
                                        admin->SetAllPrivileges(true);
                                    }
                                    d->EndModal(wxID_OK);
                                  }});
    frame->Documents().DoFileNew();
    tApp()->SetNoUserInteraction(true);
    ASSERT_EQ(1, shown) << "the users dialog";
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_TRUE(doc);
    tcUserManager* users = doc->GetUserManager();
    const std::wstring expected = withAdmin ? loc::TrFill("USERS_SETTER_LOGGED_ON", {L"admin"})
                                            : loc::Tr("USERS_NO_MANAGER_NOT_TURNED_ON");
    bool told = false;
    for (const std::wstring& t : services->messages->Texts()) told = told || t == expected;
    EXPECT_TRUE(told) << tToUTF8(expected);
    EXPECT_EQ(withAdmin, users->ManagementApplies());
    EXPECT_TRUE(users->FindUserByName(L"reader")) << "kept";
    if (withAdmin) {
      const tcUser* current = users->GetCurrentUser();
      ASSERT_TRUE(current);
      EXPECT_EQ(L"admin", current->GetName());
    }
    EXPECT_TRUE(tCanEditEntries(doc)) << "he goes on working";
    if (!withAdmin) {
      // Later, Termbase > Users: he adds an administrator and turns the
      // management on. The reader the new termbase logged on gives way to
      // the administrator, and he is told so.
      services->messages->shown.clear();
      tApp()->SetNoUserInteraction(false);
      {
        uitest::ModalAnswers later({[&](wxDialog* d) {
          users->SetEnabled(true);
          if (tcUser* admin = users->AddUser(L"admin", L"pw")) admin->SetAllPrivileges(true);
          d->EndModal(wxID_OK);
        }});
        tRunUsersDialog(doc, false, frame, 620, 440);
      }
      tApp()->SetNoUserInteraction(true);
      const tcUser* current = users->GetCurrentUser();
      ASSERT_TRUE(current);
      EXPECT_EQ(L"admin", current->GetName());
      EXPECT_TRUE(tCanEditEntries(doc));
      EXPECT_TRUE(tUserHasPrivilege(PRIV_USERMANAGEMENT, doc));
      const std::vector<std::wstring> texts = services->messages->Texts();
      EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), loc::TrFill("USERS_SETTER_LOGGED_ON", {L"admin"})));
    }
    doc->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}
}  // namespace
