// File > Import, File > Export, merges, the compare command and the
// Database menu of the main window on a real display, driven through the
// menu ids with the user's answers and file choices hooked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/menu.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/Reporters.h"
#include "import/ImportOpening.h"
#include "app/Controller.h"
#include "app/main/IORegistration.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/RecentDocuments.h"
#include "app/ZVWindowList.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/script/Trust.h"
#include "fendcore/settings/Config.h"
#include "fendcore/docstyles/DTDAndStyles.h"
#include "common/CommandIds.h"
#include "common/DocumentHelpers.h"
#include "common/EntryList.h"
#include "compare/ui/DlgCompare.h"
#include "fendcore/dtd/DTD.h"
#include "frame/SampleTermbase.h"
#include "frame/TermbaseProperties.h"
#include "frame/ui/FrameDialogs.h"
#include "frame/ui/FrameWindow.h"
#include "section/SectionModel.h"
#include "section/ui/Section.h"
#include "import/CSVLines.h"
#include "import/ImportUIHooks.h"
#include "support/FrameDialogsDouble.h"
#include "support/ImportDoubles.h"
#include "support/LogCapture.h"
#include "support/ProgressWindowsDouble.h"
#include "tests/export/ExportFixture.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"
#include "support/UnloadableIO.h"
#include "section/ui/ZVListCtrl.h"
#include "support/WxTestEnvironment.h"
#include "stresstest/LogCapture.h"
#include "FrameTestFixture.h"
#include "frame/ExportImport.h"
#include "import/WatchFolders.h"

using namespace frameid;

namespace {

std::wstring Fixture(const char* name) { return tFromUTF8(std::string(NOMYRA_TESTDATA_DIR "/frame/") + name); }

int AllEntries() {
  int n = 0;
  for (int s = 0; tApp()->GetCurrentDoc() && s < tApp()->GetCurrentDoc()->GetNumSections(); ++s) n += tApp()->GetCurrentDoc()->GetSection(s)->GetNumEntries();
  return n;
}

class FrameImportExportTest : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    // Every file chooser answers with the chosen file.
    services->files->answerWith = [this](const std::wstring&, const std::wstring&) { return chosenFile; };
  }
  // The questions asked so far.
  std::vector<std::wstring> Questions() const {
    std::vector<std::wstring> q;
    for (const auto& a : services->messages->asked) q.push_back(a.text);
    return q;
  }
  void Answer(int answer) { services->messages->answer = answer; }
  tGUID IOType(const wchar_t* tag) {
    tGUID g;
    g_pIORegistry->GetIOTypeFromTag(tag, g);
    return g;
  }
  // Chooses a menu item as the user would.
  void Menu(int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    e.SetEventObject(frame);
    frame->ProcessWindowEvent(e);
    // Windows the command closed (progress windows) go at the next idle time.
    wxTheApp->ProcessIdle();
  }

  std::wstring chosenFile;
};
}  // namespace

// A script's "export_entry.treexml" is File > Export entry as raw XML: it
// exports the selected entry when the item could, and answers false,
// exporting nothing, without an entry or for a user who may not export.
TEST_F(FrameImportExportTest, AScriptExportsTheEntryAsTheExportEntryItemMay) {
  frame->Documents().OpenDocument(sample, true, true);
  CSection* w = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow());
  ASSERT_NE(w, nullptr);
  const struct {
    const char* what;
    bool entry, reader, writes;
  } cases[] = {{"an entry selected", true, false, true},
               {"no entry selected", false, false, false},
               {"a user who may not export", true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.reader) {
      tcUserManager* users = tApp()->GetCurrentDoc()->GetUserManager();
      users->SetEnabled(true);
      tcUser* reader = users->AddUser(L"reader", L"pw");
      ASSERT_NE(reader, nullptr);
      reader->SetAllPrivileges(false);
      ASSERT_TRUE(users->Logon(L"reader", L"pw"));
    }
    w->Model().Selection().SelectRow(1, true);
    if (!c.entry) w->Model().Selection().SelectEntry(0, true);
    frame->Menus().UpdateMenuStates();
    const wxMenuItem* item = frame->GetMenuBar()->FindItem(kIOExportEntry + IOIndex(L"xml_tree_entry"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(c.writes, item->IsEnabled()) << "the Export entry item";
    LogCapture log;
    EXPECT_EQ(c.writes, tDoCommand(L"export_entry.treexml"));
    EXPECT_EQ(c.writes ? 1u : 0u, log.Count("tExport_RawXMLEntry")) << "the entry's raw XML export";
  }
}

// File > Open of a server (the document server, an ODBC database with or
// without its cache) asks for it through the main window's reporter: the
// form is shown over the main window, before and after a document is
// open; cancelled, nothing opens and the open document stays.
TEST_F(FrameImportExportTest, ADataSourceFormOfFileOpenIsShownOverTheMainWindow) {
  const struct {
    const wchar_t* tag;
    std::wstring title;
  } types[] = {{L"zvclient", L"Please select server name and port"},
               {L"odbc", loc::Tr("ODBC_ENTER_DATASOURCE")},
               {L"cached", loc::Tr("ODBC_ENTER_DATASOURCE")}};
  tApp()->SetNoUserInteraction(false);
  for (bool withDocument : {false, true}) {
    if (withDocument) frame->Documents().OpenDocument(sample, true, true);
    tcDocument* open = frame->Documents().Document();
    ASSERT_EQ(withDocument, open != nullptr);
    for (const auto& t : types) {
      SCOPED_TRACE(tToUTF8(t.tag) + (withDocument ? " with a document" : ""));
      services->messages->asked.clear();
      ASSERT_NE(frame->GetMenuBar()->FindItem(kIOOpen + IOIndex(t.tag)), nullptr);
      Menu(kIOOpen + IOIndex(t.tag));
      ASSERT_EQ(services->messages->asked.size(), 1u);
      EXPECT_EQ(services->messages->asked[0].caption, t.title);
      EXPECT_EQ(services->messages->asked[0].parent, frame) << "the form is shown over the main window";
      EXPECT_EQ(frame->Documents().Document(), open);
    }
  }
  tApp()->SetNoUserInteraction(true);
}

TEST_F(FrameImportExportTest, ImportMergeExportAndQuit) {
  // The imported document names fonts this machine may lack: no warning box.
  tOptions()->SetBool(L"/UserInterface", L"DontShowMissingFontsWarning", true);
  tcImportDialogsDouble importDialogs;  // the TBX options are taken as they are
  tApp()->SetNoUserInteraction(false);
  const int tbx = IOIndex(L"TBXImporter");
  ASSERT_NE(frame->GetMenuBar()->FindItem(kIOImport + tbx), nullptr);

  // Without a document the import opens as a new document, unasked.
  chosenFile = tFromUTF8(NOMYRA_TESTDATA_DIR "/import/csv2tbx_terms.tbx");
  Menu(kIOImport + tbx);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_TRUE(Questions().empty());
  const int opened = AllEntries();
  EXPECT_GE(opened, 3);
  const std::wstring openedFile = chosenFile;
  EXPECT_EQ(frame->Documents().Recent().Entry(0), L"TBXImporter|" + openedFile);

  // Into an open document the import asks first; No changes nothing.
  tApp()->GetCurrentDoc()->ClearDirty();
  chosenFile = Fixture("merge_terms.tbx");
  Answer(wxNO);
  Menu(kIOImport + tbx);
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_EQ(Questions()[0], g_LocEngine.FindTranslation("DOC_IMPORT_WARNING"));
  EXPECT_EQ(AllEntries(), opened);
  EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty());
  Answer(wxYES);
  Menu(kIOImport + tbx);
  EXPECT_EQ(Questions().size(), 2u);
  EXPECT_EQ(AllEntries(), opened + 1);
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  // A file merged is no document of the user's: the recent list stays.
  EXPECT_EQ(frame->Documents().Recent().Entry(0), L"TBXImporter|" + openedFile);
  for (const std::wstring& e : frame->Documents().Recent().Entries()) EXPECT_EQ(e.find(chosenFile), std::wstring::npos);

  // Export to the own XML format: unattended, no options dialog.
  tApp()->SetNoUserInteraction(true);
  chosenFile = m_dir.wpath() + L"/export.xml";
  Menu(kIOExport + IOIndex(L"xml"));
  ASSERT_TRUE(tFileExists(chosenFile));
  const std::string xml = testsupport::ReadFile(tToUTF8(chosenFile));
  for (const char* term : {"house", "maison", "bank", "apple", "pomme"}) EXPECT_NE(xml.find(term), std::string::npos) << term;
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());

  // The user switches the arrangement from the Window menu: the same
  // windows, side by side and back in tabs.
  const int windows = tGetNumZVWindows();
  ASSERT_EQ(windows, tApp()->GetCurrentDoc()->GetNumSections());
  const bool tabbed = frame->SectionWindows().IsTabbedMode();
  Menu(kWindowTabbed);
  EXPECT_NE(frame->SectionWindows().IsTabbedMode(), tabbed);
  EXPECT_EQ(tGetNumZVWindows(), windows);
  Menu(kWindowTabbed);
  EXPECT_EQ(frame->SectionWindows().IsTabbedMode(), tabbed);
  EXPECT_EQ(tGetNumZVWindows(), windows);

  // Quitting asks about the unsaved merge; No closes without saving.
  tApp()->SetNoUserInteraction(false);
  Answer(wxNO);
  frame->Close();
  EXPECT_TRUE(uitest::PumpUntil([] { return tFrameWindow() == nullptr; }, 30000));
  EXPECT_EQ(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_EQ(Questions().size(), 3u);
  tOptions()->SetBool(L"/UserInterface", L"DontShowMissingFontsWarning", false);
}

// Cancel (or Escape) in "TBX Import Options" cancels: a merge into the open
// termbase merges nothing and leaves it unchanged, File > Open leaves the
// open document open; OK then imports.
TEST_F(FrameImportExportTest, CancelInTheImportOptionsImportsNothing) {
  tOptions()->SetBool(L"/UserInterface", L"DontShowMissingFontsWarning", true);
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  doc->ClearDirty();
  const int before = AllEntries();
  const std::vector<std::wstring> recent = frame->Documents().Recent().Entries();
  tcImportDialogsDouble importDialogs;
  std::vector<std::wstring> titles;
  // The window the options are asked for: the main window's, on each route.
  std::vector<wxWindow*> owners;
  importDialogs.windows->properties = [&titles, &owners](tcProperties*, const std::wstring& title,
                                                         const std::wstring&, const std::wstring&) {
    titles.push_back(title);
    tiReporter* asker = tImportOptionsReporter();
    owners.push_back(asker ? tReporterWindow(*asker) : nullptr);
  };
  importDialogs.windows->propertiesAnswer = false;
  tApp()->SetNoUserInteraction(false);
  const int tbx = IOIndex(L"TBXImporter");
  chosenFile = Fixture("merge_terms.tbx");
  Answer(wxYES);
  Menu(kIOImport + tbx);
  ASSERT_EQ(titles, std::vector<std::wstring>{L"TBX Import Options"});
  EXPECT_EQ(AllEntries(), before);
  EXPECT_FALSE(doc->IsDirty());
  EXPECT_EQ(frame->Documents().Recent().Entries(), recent);
  // File > Open: the options come before the open document is closed.
  chosenFile = tFromUTF8(NOMYRA_TESTDATA_DIR "/import/csv2tbx_terms.tbx");
  Menu(kIOOpen + tbx);
  EXPECT_EQ(titles.size(), 2u);
  EXPECT_EQ(tApp()->GetCurrentDoc(), doc);
  EXPECT_EQ(tApp()->GetCurrentIO()->GetDatasource(), sample);
  EXPECT_EQ(AllEntries(), before);
  // OK imports, and the recent list still does not take the merged file.
  importDialogs.windows->propertiesAnswer = true;
  chosenFile = Fixture("merge_terms.tbx");
  Menu(kIOImport + tbx);
  EXPECT_EQ(titles.size(), 3u);
  EXPECT_EQ(AllEntries(), before + 1);
  EXPECT_EQ(frame->Documents().Recent().Entries(), recent);
  EXPECT_EQ(owners, std::vector<wxWindow*>(3, frame)) << "the options were asked for no window, or another";
  tApp()->SetNoUserInteraction(true);
  tOptions()->SetBool(L"/UserInterface", L"DontShowMissingFontsWarning", false);
}

// The document's "OnMergeImport" script runs after File > Import brought
// something into it. A CSV run the user declined at its confirmation
// merged nothing: neither the script nor the entry lists' refresh follows,
// and the document stays unchanged.
TEST_F(FrameImportExportTest, TheMergeScriptRunsOnlyAfterAMergeThatMergedSomething) {
  tOptions()->SetBool(L"/UserInterface", L"DontShowMissingFontsWarning", true);
  frame->Documents().OpenDocument(tFromUTF8(NOMYRA_TESTDATA_DIR "/import/csv2tbx_terms.tbx"), true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  // The script says it ran, and with its document, the one way a document
  // script can reach the log: its error.
  doc->GetProperties()->SetString(L"Lua", L"OnMergeImport",
                                  L"local doc = ... error('the merge script ran, given its document: ' .. "
                                  L"tostring(doc ~= nil))");
  doc->ClearDirty();
  tcLuaTrust::SetTrustAllDocuments(true);
  tcImportDialogsDouble importDialogs;
  importDialogs.windows->csv = [](tcDocument*, const std::wstring&, tsCSVImportSettings& settings,
                                  std::wstring& separator, std::wstring& qualifier) {
    settings.bSplitIntoFields = true;
    separator = L",";
    qualifier = L"\"";
    return true;
  };
  testsupport::WriteFile(m_dir.file("words.csv"), "ladder\nwindow\n");
  const struct {
    const char* what;
    const wchar_t* tag;
    std::wstring file;
    int confirm;  // the answer to the CSV run's "lines will be imported"
    int added;
    bool after;  // the script ran and the entry lists were told
  } cases[] = {
      {"a CSV run declined at its confirmation", L"csv", tFromUTF8(m_dir.file("words.csv")), wxNO, 0, false},
      {"a TBX file of one new entry", L"TBXImporter", Fixture("merge_terms.tbx"), wxYES, 1, true},
  };
  tApp()->SetNoUserInteraction(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = AllEntries();
    const bool dirty = doc->IsDirty();
    services->messages->answers = {wxYES, c.confirm};
    chosenFile = c.file;
    LogCapture log;
    Menu(kIOImport + IOIndex(c.tag));
    EXPECT_EQ(AllEntries() - before, c.added);
    EXPECT_EQ(doc->IsDirty(), dirty || c.added > 0);
    EXPECT_EQ(log.Count("OnMergeImport:1: the merge script ran, given its document: true"), c.after ? 1u : 0u) << log.Text();
    EXPECT_EQ(log.Count("EvtIns"), c.after ? 1u : 0u) << log.Text();
  }
  tApp()->SetNoUserInteraction(true);
  tcLuaTrust::SetTrustAllDocuments(false);
  tOptions()->SetBool(L"/UserInterface", L"DontShowMissingFontsWarning", false);
}

TEST_F(FrameImportExportTest, FailedMergeSaysSoAndLeavesTheRecentList) {
  frame->Documents().OpenDocument(tFromUTF8(NOMYRA_TESTDATA_DIR "/import/csv2tbx_terms.tbx"), true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tApp()->GetCurrentDoc()->ClearDirty();
  // No document server answers on port 1 of loopback: the client's open
  // step fails.
  const std::wstring source = L"http://127.0.0.1:1/jsonrpc/";
  frame->Documents().Recent().AddEntry(L"zvclient|" + source);
  const int before = AllEntries();
  EXPECT_LT(frame->ExportImport().MergeDatasource(source, IOType(L"zvclient"), false), 0);
  // Told as a merge that failed, not as an opening.
  EXPECT_TRUE(WarnedAbout(g_LocEngine.FindTranslation("DOC_MERGE_FAILED")));
  EXPECT_FALSE(WarnedAbout(g_LocEngine.FindTranslation("DOC_LOAD_FAILED")));
  for (const std::wstring& e : frame->Documents().Recent().Entries()) EXPECT_EQ(e.find(source), std::wstring::npos);
  EXPECT_EQ(AllEntries(), before);
  EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty());

  // With the list kept (watch folders) a failure leaves it alone.
  frame->Documents().Recent().AddEntry(L"zvclient|" + source);
  EXPECT_LT(frame->ExportImport().MergeDatasource(source, IOType(L"zvclient"), true), 0);
  EXPECT_EQ(frame->Documents().Recent().Entry(0), L"zvclient|" + source);
}

// A TBX merged into the open termbase, with a note the merge tells in its
// box (a language of the file taken for the termbase's): while the box is
// up, the preview's count of the section's entries, the status bar's
// count and the entry list follow the document as it is after the merge,
// the first merge (which brings element types) and the next alike.
TEST_F(FrameImportExportTest, WhileAMergesBoxIsUpEveryCountIsTheDocumentsAfterIt) {
  frame->Documents().OpenDocument(tFromUTF8(NOMYRA_TESTDATA_DIR "/interop/terms.tbx"), true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  CSection* w = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow());
  ASSERT_NE(w, nullptr);
  const std::wstring merged = tFromUTF8(NOMYRA_TESTDATA_DIR "/interchange/edit-back.tbx");
  int told = 0;
  services->messages->onMessage = [&](const std::wstring&) {
    ++told;
    wxTheApp->ProcessIdle();
    const int entries = doc->GetSection(0)->GetNumEntries();
    // The page's table of sections: a row of the section's name and count.
    const std::string name = "<tr><td>" + tToUTF8(doc->GetSection(0)->GetName()) + "</td><td>";
    const std::string& page = w->Preview().GetPreviewPage();
    const size_t at = page.find(name);
    ASSERT_NE(at, std::string::npos) << page;
    EXPECT_EQ(page.substr(at + name.size(), page.find('<', at + name.size()) - at - name.size()), std::to_string(entries));
    frame->Status().UpdateStatusBar2();
    EXPECT_EQ(wxString(tEntryCountsText(doc)), frame->GetStatusBar()->GetStatusText(2));
    int listed = 0;
    for (int i = 0; i < w->Model().List().Rows().GetNum(); ++i) listed += w->Model().List().Rows().GetRow(i)->GetEntry() != nullptr;
    EXPECT_GE(listed, entries);
  };
  for (int merge = 1; merge <= 2; ++merge) {
    SCOPED_TRACE(merge);
    // The windows have shown what the document held before.
    wxTheApp->ProcessIdle();
    ASSERT_FALSE(w->Preview().RebuildPending());
    const int before = AllEntries();
    services->messages->shown.clear();
    EXPECT_EQ(frame->ExportImport().MergeDatasource(merged, IOType(L"TBXImporter"), false), 2);
    EXPECT_EQ(AllEntries(), before + 2);
    EXPECT_EQ(told, merge);
  }
  services->messages->onMessage = nullptr;
}

// A merge from a source that names a user and password (an address's
// user information, a connection string's password) logs the source with
// them masked, whether it fails to open or not.
TEST_F(FrameImportExportTest, AMergedSourcesPasswordStaysOutOfTheLog) {
  frame->Documents().OpenDocument(tFromUTF8(NOMYRA_TESTDATA_DIR "/import/csv2tbx_terms.tbx"), true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tApp()->GetCurrentDoc()->ClearDirty();
  const tcLogCapture log;
  // No document server answers on port 1 of loopback.
  EXPECT_LT(frame->ExportImport().MergeDatasource(L"http://carl:Qx9distinct@127.0.0.1:1/jsonrpc/",
                                                  IOType(L"zvclient"), true),
            0);
  EXPECT_TRUE(log.Has(L"MergeDatasource")) << log.Text();
  EXPECT_FALSE(log.Has(L"Qx9distinct")) << log.Text();
  EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty());
}

TEST_F(FrameImportExportTest, ExportPrivilegeAndSaveACopy) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  tApp()->GetCurrentDoc()->SetDirty(true);
  tcIO* own = tApp()->GetCurrentIO();

  // Save a copy to the native file: the document stays on its own file, dirty.
  const std::wstring copy = m_dir.wpath() + L"/Copy.nomyra";
  chosenFile = copy;
  Menu(kIOExport + IOIndex(L"zvdict"));
  EXPECT_TRUE(tFileExists(copy));
  EXPECT_EQ(tApp()->GetCurrentIO(), own);
  EXPECT_EQ(own->GetDoc(), tApp()->GetCurrentDoc());
  EXPECT_EQ(own->GetDatasource(), sample);
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  // The status bar says where the copy went.
  auto status = [&] { return frame->GetStatusBar()->GetStatusText(0).ToStdWstring(); };
  EXPECT_NE(status().find(copy), std::wstring::npos) << status();

  // Without the export privilege nothing is written.
  tcUserManager* users = tApp()->GetCurrentDoc()->GetUserManager();
  users->SetEnabled(true);
  tcUser* reader = users->AddUser(L"reader", L"pw");
  reader->RemovePrivilege(400);
  ASSERT_TRUE(users->Logon(L"reader", L"pw"));
  chosenFile = m_dir.wpath() + L"/refused.xml";
  frame->GetStatusBar()->SetStatusText("", 0);
  frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"xml");
  EXPECT_FALSE(tFileExists(chosenFile));
  EXPECT_EQ(status(), L"");
  reader->SetPrivilege(400);
  frame->ExportImport().DoExportByIOTag(tApp()->GetCurrentDoc(), L"xml");
  EXPECT_TRUE(tFileExists(chosenFile));
  chosenFile = m_dir.wpath() + L"/index.txt";
  frame->ExportImport().DoExportByIOName(tApp()->GetCurrentDoc(), L"Index (Entry List with sort-by if applied)");
  EXPECT_TRUE(tFileExists(chosenFile));
  EXPECT_NE(status().find(chosenFile), std::wstring::npos) << status();
  // A file that can't be written is reported as a failure, not as exported.
  chosenFile = m_dir.wpath() + L"/no such folder/index.txt";
  frame->GetStatusBar()->SetStatusText("", 0);
  frame->ExportImport().DoExportByIOName(tApp()->GetCurrentDoc(), L"Index (Entry List with sort-by if applied)");
  EXPECT_EQ(status(), L"");
}

// File > Export through an IO (a copy as a document file, a CSV export)
// that the user cancels in its progress window writes nothing: a file that
// was there keeps every byte, a new one is not made, nothing of the write
// is left in the folder, the progress window is gone, and the user is told
// it was cancelled, not that it failed. Let run, it writes the file.
TEST_F(FrameImportExportTest, ACancelledExportLeavesTheFileAsItWas) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  // A user there to see the progress window and press its Cancel.
  struct Attended {
    Attended() { tApp()->SetNoUserInteraction(false); }
    ~Attended() { tApp()->SetNoUserInteraction(true); }
  } attended;
  // The export's options dialogs taken as they are.
  const auto ok = [](wxDialog* d) { d->EndModal(wxID_OK); };
  const std::string own = "the user's own file\n";
  int n = 0;
  const struct {
    const wchar_t* tag;
    const char* ext;
    int cancelAt;  // 1: as the window comes up; 2: at the export's own next report
  } cases[] = {{L"zvdict", ".nomyra", 1}, {L"zvdict", ".nomyra", 2}, {L"exportcsv", ".csv", 1},
               {L"exportcsv", ".csv", 2}};
  for (const auto& [tag, ext, cancelAt] : cases)
    for (const bool there : {true, false}) {
      SCOPED_TRACE(tToUTF8(tag) + (there ? ", over a file" : ", a new file") + ", cancelled at report " +
                   std::to_string(cancelAt));
      const std::string folder = m_dir.file("export" + std::to_string(++n));
      ASSERT_TRUE(std::filesystem::create_directory(folder));
      const std::string file = folder + "/copy" + ext;
      if (there) testsupport::WriteFile(file, own);
      chosenFile = tFromUTF8(file);
      {
        tcRecordingProgressWindows windows;
        windows.Calls().cancelAt = cancelAt;
        services->messages->shown.clear();
        uitest::ModalAnswers options({ok, ok});
        Menu(kIOExport + IOIndex(tag));
        EXPECT_EQ(cancelAt, static_cast<int>(windows.Calls().updates.size())) << "nothing reported after Cancel";
        EXPECT_EQ(0, windows.Calls().open);
        if (there) EXPECT_TRUE(own == testsupport::ReadFile(file)) << "the file there keeps its bytes";
        EXPECT_EQ(there ? std::vector<std::string>{"copy" + std::string(ext)} : std::vector<std::string>{}, testsupport::FolderNames(folder));
        const std::vector<std::wstring> told = services->messages->Texts();
        ASSERT_EQ(1u, told.size());
        EXPECT_NE(std::wstring::npos, told[0].find(tSaveCancelledText())) << tToUTF8(told[0]);
        EXPECT_EQ(std::wstring::npos, told[0].find(loc::Tr("DOC_EXPORT_FAILED"))) << tToUTF8(told[0]);
      }
      uitest::ModalAnswers options({ok, ok});
      Menu(kIOExport + IOIndex(tag));
      EXPECT_FALSE(own == testsupport::ReadFile(file)) << "written when let run";
      EXPECT_EQ(std::vector<std::string>{"copy" + std::string(ext)}, testsupport::FolderNames(folder));
    }
}

// File > Export and Save As of a document whose store cannot load its
// entries (a database gone away) write nothing and say why; they did
// nothing without a word. A load the user cancels ends them quietly.
TEST_F(FrameImportExportTest, AnExportOrSaveAsWhoseEntriesCannotBeLoadedSaysSo) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  {
    tcUnloadableIO io(doc);
    const struct {
      const char* name;
      int menu;
      const wchar_t* file;
      const wchar_t* told;
    } cases[] = {
        {"export", kIOExport + IOIndex(L"xml_tree_file"), L"/export.xml",
         L"The document's entries could not all be loaded. Nothing was exported."},
        {"save as", kIOSaveAs + IOIndex(L"zvdict"), L"/copy.nomyra",
         L"The document's entries could not all be loaded. Nothing was saved."},
    };
    for (const auto& c : cases)
      for (const bool cancel : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (cancel ? ", load cancelled" : ", load failed"));
        io.cancel = cancel;
        chosenFile = m_dir.wpath() + c.file;
        services->messages->shown.clear();
        Menu(c.menu);
        EXPECT_FALSE(tFileExists(chosenFile)) << "nothing written";
        EXPECT_EQ(services->messages->Texts(), cancel ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.told});
      }
    // In the interface's language.
    testsupport::tcScopedTranslation localised({{"ENTRIES_NOT_ALL_LOADED", L"[nicht alle geladen] %ls"},
                                                 {"NOTHING_WAS_EXPORTED", L"[nichts exportiert]"},
                                                 {"NOTHING_WAS_SAVED", L"[nichts gespeichert]"}});
    io.cancel = false;
    services->messages->shown.clear();
    for (const auto& c : cases) {
      chosenFile = m_dir.wpath() + c.file;
      Menu(c.menu);
    }
    localised.Restore();
    EXPECT_EQ(services->messages->Texts(),
              (std::vector<std::wstring>{L"[nicht alle geladen] [nichts exportiert]", L"[nicht alle geladen] [nichts gespeichert]"}));
  }
}

// An export written without all the document holds says what it left
// out: a CSV file holds no inline styles, and the export counted the texts
// that lost theirs, but the window dropped the words with the exporter,
// telling the user nothing. A text without styles exports without a word.
TEST_F(FrameImportExportTest, WhatAWrittenExportCouldNotHoldIsTold) {
  const auto ok = [](wxDialog* d) { d->EndModal(wxID_OK); };
  const struct {
    const char* what;
    const wchar_t* note;  // the first concept's English note
    bool told;
  } cases[] = {{"a note in bold", L"A %bdatabase%B of concepts", true}, {"plain texts", nullptr, false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frame->Documents().OpenDocument(sample, true, true);
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_NE(doc, nullptr);
    if (c.note) doc->GetSection(0)->GetEntry(0)->GetChild(0)->SetAttributeSByName(L"Note", c.note);
    const std::string file = m_dir.file("styled" + std::to_string(++n) + ".csv");
    chosenFile = tFromUTF8(file);
    services->messages->shown.clear();
    {
      uitest::ModalAnswers options({ok, ok});
      Menu(kIOExport + IOIndex(L"exportcsv"));
    }
    ASSERT_TRUE(wxFileExists(file)) << "the export is written";
    const std::vector<std::wstring> told = services->messages->Texts();
    if (!c.told) {
      EXPECT_TRUE(told.empty()) << tToUTF8(told.empty() ? L"" : told[0]);
      continue;
    }
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(0u, told[0].find(loc::Tr("DOC_EXPORTED_WITH_EXCEPTIONS"))) << tToUTF8(told[0]);
    EXPECT_NE(std::wstring::npos, told[0].find(L"1 texts hold inline styles")) << tToUTF8(told[0]);
    doc->SetDirty(false);
  }
}

// File > Save As a document file that the user cancels in its progress
// window, as it comes up or once the file's bytes are made, replaces
// nothing: the document's own file or another one there keeps every byte, a
// new one is not made, nothing of the write is left in the folder, the
// document keeps its name and stays marked changed, and the user is told it
// was cancelled, not that it failed. Let run, it saves there.
TEST_F(FrameImportExportTest, ACancelledSaveAsLeavesTheFileAsItWas) {
  struct Attended {
    Attended() { tApp()->SetNoUserInteraction(false); }
    ~Attended() { tApp()->SetNoUserInteraction(true); }
  } attended;
  const std::string sampleBytes = testsupport::ReadFile(tToUTF8(sample));
  const std::string own = "the user's own file\n";
  enum class teTarget { Itself, AnotherFile, NewFile };
  int n = 0;
  for (const teTarget target : {teTarget::Itself, teTarget::AnotherFile, teTarget::NewFile})
    for (const int cancelAt : {1, 2}) {  // 1: as the window comes up; 2: once the bytes are made
      SCOPED_TRACE(std::string(target == teTarget::Itself        ? "its own file"
                               : target == teTarget::AnotherFile ? "over another file"
                                                                 : "a new file") +
                   ", cancelled at report " + std::to_string(cancelAt));
      const std::string folder = m_dir.file("saveas" + std::to_string(++n));
      ASSERT_TRUE(std::filesystem::create_directory(folder));
      const std::string docFile = folder + "/Doc.nomyra";
      testsupport::WriteFile(docFile, sampleBytes);
      if (tApp()->GetCurrentDoc()) ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
      frame->Documents().OpenDocument(tFromUTF8(docFile), true, true);
      ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
      tApp()->GetCurrentDoc()->SetDirty(true);
      const std::string file = target == teTarget::Itself ? docFile : folder + "/Copy.nomyra";
      if (target == teTarget::AnotherFile) testsupport::WriteFile(file, own);
      const std::string before = target == teTarget::NewFile ? std::string() : testsupport::ReadFile(file);
      chosenFile = tFromUTF8(file);
      const std::vector<std::string> there = testsupport::FolderNames(folder);
      {
        tcRecordingProgressWindows windows;
        windows.Calls().cancelAt = cancelAt;
        services->messages->shown.clear();
        Menu(kIOSaveAs + IOIndex(L"zvdict"));
        EXPECT_EQ(cancelAt, static_cast<int>(windows.Calls().updates.size())) << "nothing reported after Cancel";
        EXPECT_EQ(0, windows.Calls().open);
        if (target != teTarget::NewFile) EXPECT_TRUE(before == testsupport::ReadFile(file)) << "the file keeps its bytes";
        EXPECT_EQ(there, testsupport::FolderNames(folder)) << "nothing made or left in the folder";
        EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty()) << "the document stays marked changed";
        EXPECT_EQ(tFromUTF8(docFile), frame->Status().GetDatasourceName());
        const std::vector<std::wstring> told = services->messages->Texts();
        ASSERT_EQ(1u, told.size());
        EXPECT_NE(std::wstring::npos, told[0].find(tSaveCancelledText())) << tToUTF8(told[0]);
        EXPECT_EQ(std::wstring::npos, told[0].find(loc::Tr("DOC_SAVE_AS_FAILED"))) << tToUTF8(told[0]);
      }
      services->messages->shown.clear();
      Menu(kIOSaveAs + IOIndex(L"zvdict"));
      EXPECT_EQ(std::vector<std::wstring>{}, services->messages->Texts());
      EXPECT_FALSE(tApp()->GetCurrentDoc()->IsDirty()) << "saved when let run";
      EXPECT_EQ(tFromUTF8(file), frame->Status().GetDatasourceName());
      if (target == teTarget::AnotherFile) EXPECT_FALSE(own == testsupport::ReadFile(file)) << "written when let run";
      if (target == teTarget::NewFile) EXPECT_TRUE(std::filesystem::exists(file)) << "made when let run";
    }
}

TEST_F(FrameImportExportTest, CompareOpensItsWindowOnlyForAChosenFile) {
  frame->Documents().OpenDocument(tFromUTF8(NOMYRA_TESTDATA_DIR "/import/csv2tbx_terms.tbx"), true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  chosenFile.clear();
  Menu(kFileCompare);
  EXPECT_EQ(frame->ExportImport().GetCompareDialog(), nullptr);
  chosenFile = sample;
  Menu(kFileCompareOutputText);
  wxWindow* first = frame->ExportImport().GetCompareDialog();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsShown());
  // A second compare replaces the first window.
  Menu(kFileCompare);
  wxWindow* second = frame->ExportImport().GetCompareDialog();
  ASSERT_NE(second, nullptr);
  second->Close();
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->ExportImport().GetCompareDialog() == nullptr; }, 30000));
}

// The compare reads the program's own files. One that does not load (a TBX
// or TMX chosen through "all files", one cut short, one gone) has its
// message and ends the command: no compare window, and the open document as
// it was. A file of another kind is named as such, with what to do.
TEST_F(FrameImportExportTest, CompareEndsAfterTheMessageForAFileThatDoesNotLoad) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  const std::string whole = testsupport::ReadFile(tToUTF8(sample));
  ASSERT_GT(whole.size(), 1000u);
  const std::wstring cut = m_dir.wpath() + L"/Cut.nomyra";
  {
    std::ofstream out(tToUTF8(cut), std::ios::binary);
    out << whole.substr(0, whole.size() / 2);
  }
  const int entries = AllEntries();
  const std::wstring source = frame->Status().GetDatasourceName();
  const auto compareWindows = [] {
    int n = 0;
    for (wxWindow* w : wxTopLevelWindows)
      if (dynamic_cast<CDlgCompare*>(w) && !wxTheApp->IsScheduledForDestruction(w)) ++n;
    return n;
  };
  const std::wstring tbx = tFromUTF8(NOMYRA_TESTDATA_DIR "/import/csv2tbx_terms.tbx");
  const std::wstring tmx = tFromUTF8(NOMYRA_TESTDATA_DIR "/interchange/mixed-tools-codes14.tmx");
  const std::wstring loadError = g_LocEngine.FindTranslation("MERGE_LOAD_ERROR");
  const struct {
    const char* what;
    std::wstring file;
    std::wstring told;
  } cases[] = {
      {"a TBX", tbx, loc::TrFill("COMPARE_OTHER_NOT_A_DOCUMENT", {tbx})},
      {"a TMX", tmx, loc::TrFill("COMPARE_OTHER_NOT_A_DOCUMENT", {tmx})},
      {"a file cut short", cut, loadError},
      {"a file that is not there", m_dir.wpath() + L"/Gone.nomyra", loadError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    services->messages->shown.clear();
    chosenFile = c.file;
    Menu(kFileCompare);
    EXPECT_EQ(frame->ExportImport().GetCompareDialog(), nullptr);
    EXPECT_EQ(compareWindows(), 0);
    const std::vector<std::wstring> told = services->messages->Texts();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(c.told), std::wstring::npos) << tToUTF8(told[0]);
    EXPECT_EQ(tApp()->GetCurrentDoc(), doc);
    EXPECT_EQ(AllEntries(), entries);
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_EQ(frame->Status().GetDatasourceName(), source);
  }
  EXPECT_TRUE(whole == testsupport::ReadFile(tToUTF8(sample))) << "the open file keeps its bytes";
  // A file that loads still opens the window.
  chosenFile = sample;
  Menu(kFileCompare);
  wxWindow* shown = frame->ExportImport().GetCompareDialog();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->IsShown());
  shown->Close();
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->ExportImport().GetCompareDialog() == nullptr; }, 30000));
}

TEST_F(FrameImportExportTest, DatabaseMenuSavesTheStructureAndRefusesTheEditorWithDeletions) {
  frame->Documents().OpenDocument(tFromUTF8(NOMYRA_TESTDATA_DIR "/import/csv2tbx_terms.tbx"), true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  const std::wstring dtd = m_dir.wpath() + L"/Structure.zvdtd";
  chosenFile = dtd;
  Menu(kDatabaseSaveDTD);
  ASSERT_TRUE(tFileExists(dtd));
  tcDocument reread;
  EXPECT_TRUE(tLoadDTDAndStylesFile(&reread, dtd));
  EXPECT_EQ(reread.GetDTD()->GetNumElements(), tApp()->GetCurrentDoc()->GetDTD()->GetNumElements());

  // A structure file that cannot be written says so, which file and why.
  const std::wstring nowhere = m_dir.wpath() + L"/missing/folder/S.zvdtd";
  chosenFile = nowhere;
  Menu(kDatabaseSaveDTD);
  EXPECT_FALSE(tFileExists(nowhere));
  EXPECT_TRUE(WarnedAbout(g_LocEngine.FindTranslation("FILE_COULD_NOT_SAVE") + L"\n\n" + nowhere + L"\n" +
                          L"Could not create a file in the folder: " + tFromUTF8(strerror(ENOENT))));

  // One that replaces a file and fails (past the file-size limit) says so
  // and leaves that file as it was: it was cut, then removed.
  const std::wstring kept = m_dir.wpath() + L"/Kept.zvdtd";
  testsupport::WriteFile(tToUTF8(kept), "old");
  chosenFile = kept;
  {
    testsupport::FileSizeLimit limit(8);
    ASSERT_TRUE(limit.ok());
    Menu(kDatabaseSaveDTD);
  }
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(kept)), "old");

  tcEntry* gone = tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(0);
  tApp()->GetCurrentDoc()->DeleteTreeFromDoc(gone);
  tApp()->GetCurrentDoc()->DeleteTreeFromMem(gone);
  ASSERT_GT(tApp()->GetCurrentDoc()->GetNumDeleted(), 0);
  Menu(kDatabaseCustomiseDTD);
  EXPECT_TRUE(WarnedAbout(L"unsaved entry DELETIONS"));
}

// A CEDICT file named as a document: with none open it becomes a new
// dictionary (no "not a Nomyra document" box); with a termbase open it is
// offered for import into it, and its lines become concepts whose glosses
// are English terms.
TEST_F(FrameImportExportTest, ACEDICTFileNamedAsADocumentIsImported) {
  tApp()->SetNoUserInteraction(false);
  const std::wstring cedict = tFromUTF8(NOMYRA_TESTDATA_DIR "/import/cedict_excerpt.u8");
  frame->Documents().OpenDocument(cedict, false, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  EXPECT_TRUE(services->messages->Texts().empty()) << tToUTF8(services->messages->Texts()[0]);
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetNumSections(), 2);
  EXPECT_EQ(tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(), 23);
  EXPECT_NE(tApp()->GetCurrentDoc()->GetCurrentStyles(), nullptr) << "a style set, so no warning banner in the preview";
  if (CSection* w = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow())) {
    w->Model().Selection().SelectEntry(tApp()->GetCurrentDoc()->GetSection(0)->FindEntries(L"\u8C22\u8C22")[0]->GetID(), true);
    w->Refreshes().DoIdleWork();
  }
  uitest::Screenshot(frame, "cedict_dictionary.png");

  tsFrameDialogsDoubleScope dialogs;
  dialogs.dialogs->newTermbase = [](tsTermbaseProperties& p) {
    p.m_sName = L"Glossary";
    p.m_aLanguages = {{L"English", L"en"}, {L"Arabic", L"ar"}, {L"Chinese", L"zh"}};
    return true;
  };
  // File > New (unattended: no users dialog); the dictionary is not kept.
  tApp()->SetNoUserInteraction(true);
  tApp()->GetCurrentDoc()->ClearDirty();
  frame->Documents().DoFileNew();
  tApp()->SetNoUserInteraction(false);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  ASSERT_TRUE(tIsTermDocument(tApp()->GetCurrentDoc()));
  const size_t asked = Questions().size();
  Answer(wxYES);
  frame->Documents().OpenDocument(cedict, false, true);
  ASSERT_EQ(Questions().size(), asked + 1);
  EXPECT_EQ(Questions().back(), g_LocEngine.FindTranslation("DOC_IMPORT_WARNING"));
  EXPECT_TRUE(services->messages->Texts().empty()) << tToUTF8(services->messages->Texts()[0]);
  ASSERT_EQ(AllEntries(), 23);
  EXPECT_TRUE(tApp()->GetCurrentDoc()->IsDirty());
  const tcElement* english = tApp()->GetCurrentDoc()->GetDTD()->FindElementByName(L"English");
  const tcElement* chinese = tApp()->GetCurrentDoc()->GetDTD()->FindElementByName(L"Chinese");
  ASSERT_TRUE(english && chinese);
  tcEntry* thanks = nullptr;
  for (int i = 0; i < tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(); ++i) {
    tcEntry* e = tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(i);
    tcNode* zh = e->GetNthChildOfElementType(chinese->GetID(), 0);
    if (zh && zh->GetAttributeSByName(L"Term") == L"\u8C22\u8C22") thanks = e;
  }
  ASSERT_NE(thanks, nullptr);
  EXPECT_EQ(thanks->GetNumChildrenOfElementType(english->GetID()), 3);
  EXPECT_EQ(thanks->GetNthChildOfElementType(english->GetID(), 2)->GetAttributeSByName(L"Term"), L"thank you");
  if (CSection* w = dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow())) {
    w->Model().Selection().SelectEntry(thanks->GetID(), true);
    w->Refreshes().DoIdleWork();
    // The other languages' column names the terms there are: the Arabic
    // language without a term leaves no empty place.
    ASSERT_GE(w->Entries().ColumnCount(), 2);
    for (int i = 0; i < w->Entries().ShownRowCount(); ++i) {
      const wxString other = w->Entries().ShownText(i, 1);
      EXPECT_FALSE(other.StartsWith("[, ") || other.Contains(", ,") || other.EndsWith(", ]")) << other;
    }
  }
  uitest::Screenshot(frame, "cedict_termbase.png", 4000);
  tApp()->GetCurrentDoc()->ClearDirty();
}

// File > Export runs the options step (unattended: the stored choices, as
// after OK) and the files follow the choices: the text export keeps to the
// section's filter, the RTF export to its page's header and colour choices.
TEST_F(FrameImportExportTest, ExportChoicesReachTheFiles) {
  frame->Documents().OpenDocument(tFromUTF8(NOMYRA_TESTDATA_DIR "/import/cedict_excerpt.u8"), true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  ASSERT_EQ(tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(), 23);
  tcPrefixFilter filter(L"\u4E2D");  // 中: three lines of 中 and 中国
  tApp()->GetCurrentDoc()->SetFilter(0, &filter);
  tcProperties* prefs = tOptions();
  tApp()->SetNoUserInteraction(true);
  auto exportTo = [&](const wchar_t* tag, const std::wstring& name) {
    chosenFile = m_dir.wpath() + L"/" + name;
    Menu(kIOExport + IOIndex(tag));
    EXPECT_TRUE(tFileExists(chosenFile)) << tToUTF8(name);
    return testsupport::ReadFile(tToUTF8(chosenFile));
  };
  prefs->SetBool(L"/Exporters/DataOptions", L"UseFilters", false);
  const std::string all = exportTo(L"text", L"all.txt");
  prefs->SetBool(L"/Exporters/DataOptions", L"UseFilters", true);
  const std::string filtered = exportTo(L"text", L"filtered.txt");
  EXPECT_NE(all.find("\xE4\xBD\xA0\xE5\xA5\xBD"), std::string::npos);  // 你好
  EXPECT_EQ(filtered.find("\xE4\xBD\xA0\xE5\xA5\xBD"), std::string::npos);
  EXPECT_EQ(std::count(filtered.begin(), filtered.end(), '\n'), 4) << filtered;
  prefs->SetBool(L"/Exporters/DataOptions", L"UseFilters", false);

  prefs->SetBool(L"/Exporters/RTF", L"OpenFile", false);
  const std::string plain = exportTo(L"rtf", L"plain.rtf");
  prefs->SetBool(L"/Exporters/RTF", L"RunningHeader", false);
  prefs->SetBool(L"/Exporters/RTF", L"Colors", true);
  const std::string chosen = exportTo(L"rtf", L"chosen.rtf");
  EXPECT_NE(plain.find("{\\header"), std::string::npos);
  EXPECT_EQ(chosen.find("{\\header"), std::string::npos);
  EXPECT_EQ(plain.find("\\cf2"), std::string::npos);
  EXPECT_NE(chosen.find("\\cf2"), std::string::npos) << "the pinyin's colour";
  prefs->SetBool(L"/Exporters/RTF", L"RunningHeader", true);
  prefs->SetBool(L"/Exporters/RTF", L"Colors", false);
  prefs->SetBool(L"/Exporters/RTF", L"OpenFile", true);
  tApp()->GetCurrentDoc()->SetFilter(0, nullptr);
  tApp()->SetNoUserInteraction(false);
}

// File > Export, formatted (text, HTML, RTF), writes the entries as the
// user at work sees them: a field he may not see (a term's note) is not in
// the file, the term beside it is; a user who may see it has it written. A
// raw XML export, which writes the nodes whole, is refused him and writes
// no file.
TEST_F(FrameImportExportTest, AFormattedExportLeavesOutAFieldTheUserMayNotSee) {
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  tcEntry* entry = doc->GetSection(0)->GetEntry(0);
  ASSERT_TRUE(entry && entry->GetNumChildren() > 0);
  // The note of the entry's first term line, which its style shows.
  tcNode* line = entry->GetChild(0);
  tcElement* element = line->GetElement();
  ASSERT_NE(element, nullptr);
  tcAttribute* secret = element->FindAttributeByName(L"Note");
  ASSERT_NE(secret, nullptr);
  line->SetAttributeS(secret, L"hush-hush");
  const tcAttribute* termField = element->FindAttributeByName(L"Term");
  ASSERT_NE(termField, nullptr);
  const std::string term = tToUTF8(line->GetAttributeS(termField));
  ASSERT_FALSE(term.empty());
  tOptions()->SetBool(L"/Exporters/RTF", L"OpenFile", false);
  tApp()->SetNoUserInteraction(true);
  const struct {
    const wchar_t* tag;
    const wchar_t* file;
    bool formatted;
  } exports[] = {{L"text", L"out.txt", true}, {L"html", L"out.html", true}, {L"rtf", L"out.rtf", true},
                 {L"xml_tree_file", L"out.xml", false}};
  for (const auto who : {testsupport::teFieldViewer::SeesIt, testsupport::teFieldViewer::MayNotSeeIt}) {
    testsupport::LogOnAsFieldViewer(*doc, who, element->GetID(), secret->GetID());
    const bool hidden = who == testsupport::teFieldViewer::MayNotSeeIt;
    for (const auto& x : exports) {
      SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who) + L", " + x.tag));
      chosenFile = m_dir.wpath() + L"/" + (hidden ? L"hidden-" : L"shown-") + x.file;
      Menu(kIOExport + IOIndex(x.tag));
      if (hidden && !x.formatted) {
        EXPECT_FALSE(tFileExists(chosenFile)) << "refused";
        continue;
      }
      ASSERT_TRUE(tFileExists(chosenFile));
      const std::string out = testsupport::ReadFile(tToUTF8(chosenFile));
      EXPECT_NE(out.find(term), std::string::npos) << "the entry is in the file";
      EXPECT_EQ(out.find("hush-hush") != std::string::npos, !hidden);
    }
  }
  tApp()->SetNoUserInteraction(false);
  tOptions()->SetBool(L"/Exporters/RTF", L"OpenFile", true);
  testsupport::LogOnAsFieldViewer(*doc, testsupport::teFieldViewer::NoUsers, 0, 0);
}

// The headword list written over a file with another name (a hard link)
// leaves that name the old file and says so; one that can't be written (no
// such folder) says that it failed, not only in the log.
TEST_F(FrameImportExportTest, AHeadwordListOverALinkedFileOrNowhereIsTold) {
  frame->Documents().OpenDocument(sample, true, true);
  const std::string path = m_dir.path() + "/words.txt";
  testsupport::WriteFile(path, "old");
  ASSERT_EQ(::link(path.c_str(), (m_dir.path() + "/other name").c_str()), 0);
  Answer(wxYES);
  const auto told = [this](const std::wstring& what) {
    for (const std::wstring& t : services->messages->Texts())
      if (t.find(what) != std::wstring::npos) return true;
    return false;
  };
  chosenFile = tFromUTF8(path);
  Menu(kIOExport + IOIndex(L"hw"));
  EXPECT_EQ(testsupport::ReadFile(m_dir.path() + "/other name"), "old");
  EXPECT_NE(testsupport::ReadFile(path), "old");
  EXPECT_TRUE(told(tHardLinksLeftNotice(chosenFile, 1)));
  chosenFile = m_dir.wpath() + L"/missing/words.txt";
  Menu(kIOExport + IOIndex(L"hw"));
  EXPECT_FALSE(tFileExists(chosenFile));
  EXPECT_TRUE(told(L"The export to " + chosenFile + L" failed"));
}

namespace {
// The entries of the document's sections with that headword.
size_t WithHeadword(const tcDocument* doc, const std::wstring& headword) {
  size_t n = 0;
  for (int s = 0; doc && s < doc->GetNumSections(); ++s) n += doc->GetSection(s)->FindEntries(headword).size();
  return n;
}

}  // namespace

// A document's watch folder merges its files into that document, through
// the main window that holds it, and saves that document, while another
// main window holds the current document (or the watched one is current
// again). The merge went into the main window the program knew last and
// saved that one's document; while another document was current the
// watched folder was not read at all. A document no window holds is
// skipped, its file left where it is.
TEST_F(FrameImportExportTest, AWatchFolderMergesIntoTheDocumentThatNamesItWhicheverIsCurrent) {
  tOptions()->SetBool(L"/UserInterface", L"DontShowMissingFontsWarning", true);
  tcLuaTrust::SetTrustAllDocuments(true);
  testsupport::TempDir folder;
  const std::wstring otherFile = m_dir.wpath() + L"/other-" + m_sampleName;
  ASSERT_TRUE(wxCopyFile(wxString(sample), wxString(otherFile)));
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* watched = frame->Documents().Document();
  ASSERT_NE(nullptr, watched);
  auto watchFolder = [&folder](tcDocument* doc) {
    tcProperties* props = doc->GetProperties();
    tDeclareWatchFolderProperties(props);
    props->SetString(L"WatchFolders", L"WatchFolders", folder.wpath());
    props->SetInt(L"WatchFolders", L"OnSuccessfulImport", 1);  // the file goes once merged
    props->SetInt(L"WatchFolders", L"CheckIntervalMilliseconds", 1000000);
  };
  watchFolder(watched);
  watched->ClearDirty();
  // The other main window, made last, holds the current document.
  CFrameWindow* other = new CFrameWindow(*g_pIORegistry, "Nomyra", wxDefaultPosition, wxSize(900, 600));
  other->Show();
  other->Documents().OpenDocument(otherFile, true, true);
  tcDocument* current = other->Documents().Document();
  ASSERT_NE(nullptr, current);
  ASSERT_NE(watched, current);
  auto incoming = [&folder](const std::string& name, const std::wstring& headword) {
    testsupport::WriteFile(folder.file(name),
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<halvorlexicon><Dictionary id=\"1\">"
                           "<Language Name=\"English\"><Lemma LemmaSign=\"" + tToUTF8(headword) +
                               "\"/></Language></Dictionary></halvorlexicon>\n");
    return folder.file(name);
  };
  const struct {
    const char* what;
    bool watchedIsCurrent;
  } cases[] = {{"the other window's document current", false}, {"the watched document current", true}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CFrameWindow* holder = c.watchedIsCurrent ? frame : other;
    tApp()->AppSetDoc(holder->Documents().Document());
    tApp()->AppSetIO(holder->Documents().IO());
    const std::wstring headword = L"arrival " + std::to_wstring(++n);
    const std::string file = incoming("incoming" + std::to_string(n) + ".xml", headword);
    const std::string watchedBefore = testsupport::ReadFile(tToUTF8(sample));
    const std::string otherBefore = testsupport::ReadFile(tToUTF8(otherFile));
    *tGetWatchFolderManagerClock() = 0;
    tWatchFolderStep(watched, 1000000);
    EXPECT_TRUE(watchedBefore != testsupport::ReadFile(tToUTF8(sample))) << "the watched document's file was not saved";
    EXPECT_TRUE(otherBefore == testsupport::ReadFile(tToUTF8(otherFile))) << "the other document's file was written";
    EXPECT_EQ(1u, WithHeadword(watched, headword)) << "not merged into the watched document";
    EXPECT_EQ(0u, WithHeadword(current, headword)) << "merged into the other window's document";
    EXPECT_FALSE(wxFileExists(wxString(file))) << "the merged file is still in the watched folder";
    EXPECT_FALSE(watched->IsDirty()) << "the watched document was not saved";
    EXPECT_FALSE(current->IsDirty()) << "the other document was changed";
  }
  // A document no window holds: its folder is not read.
  tcDocument closed;
  tBuildSampleTermbase(&closed);
  watchFolder(&closed);
  const std::string left = incoming("left.xml", L"never merged");
  *tGetWatchFolderManagerClock() = 0;
  tWatchFolderStep(&closed, 1000000);
  EXPECT_TRUE(wxFileExists(wxString(left)));
  EXPECT_EQ(0u, WithHeadword(watched, L"never merged") + WithHeadword(current, L"never merged") +
                    WithHeadword(&closed, L"never merged"));
  // Both windows go; the fixture's has gone with them.
  tApp()->AppSetDoc(current);
  tApp()->AppSetIO(other->Documents().IO());
  for (CFrameWindow* f : {frame, other}) f->Documents().Document()->ClearDirty();
  delete frame;
  frame = nullptr;
  delete other;
  tcLuaTrust::SetTrustAllDocuments(false);
  tOptions()->SetBool(L"/UserInterface", L"DontShowMissingFontsWarning", false);
}

// A watched file the merge could not read whole: the user is told so, and
// the load report it points at comes up with it, not only in the log.
TEST_F(FrameImportExportTest, AWatchedFileNotImportedWholeComesUpWithItsLoadReport) {
  const tcWatchedSample watched(frame, sample);
  ASSERT_TRUE(watched.saved);
  const std::string file = watched.folder.file("broken.xml");
  testsupport::WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<halvorlexicon><Dictionary id=\"1\">"
                               "<Language Name=\"English\"><Lemma LemmaSign=\"half\"/><Lemma LemmaSign=");
  services->messages->shown.clear();
  CheckWatchFoldersAttended(watched.doc);
  EXPECT_TRUE(wxFileExists(wxString(tFromUTF8(file))));
  bool report = false, notWhole = false;
  for (const auto& shown : services->messages->shown) {
    EXPECT_FALSE(shown.unattended) << "told only to the log: " << tToUTF8(shown.text);
    report |= !notWhole && shown.text.find(L"Fatal error in file " + tFromUTF8(file) + L" at line 2") !=
                               std::wstring::npos;
    notWhole |= shown.text.find(L"was not imported whole (see the load report)") != std::wstring::npos;
  }
  EXPECT_TRUE(notWhole);
  EXPECT_TRUE(report) << "the load report did not come up";
}

// A watched file goes to the done folder only once the document's save has
// stored what it brought: the document's file read-only, the save fails,
// the file stays where it is, the user is told (and why the save failed),
// and the next check does not merge it again; once the user has saved, it
// goes to the done folder.
TEST_F(FrameImportExportTest, AWatchedFileStaysWhereItIsUntilTheDocumentsSaveStoresIt) {
  const tcWatchedSample watched(frame, sample);
  ASSERT_TRUE(watched.saved);
  tcDocument* doc = watched.doc;
  const testsupport::TempDir& folder = watched.folder;
  const std::string file = folder.file("incoming.xml");
  tWriteDroppedEntry(file, "arrival");
  const std::string path = tToUTF8(sample);
  const std::string before = testsupport::ReadFile(path);
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  services->messages->shown.clear();
  auto check = [&] { CheckWatchFoldersAttended(doc); };
  check();
  EXPECT_EQ(1u, WithHeadword(doc, L"arrival"));
  EXPECT_TRUE(doc->IsDirty());
  EXPECT_TRUE(before == testsupport::ReadFile(path)) << "the read-only file was written";
  EXPECT_TRUE(wxFileExists(wxString(tFromUTF8(file)))) << "the file left though its content is unsaved";
  EXPECT_FALSE(wxFileExists(wxString(tFromUTF8(folder.file("done/incoming.xml")))));
  int told = 0;
  bool why = false;
  for (const auto& shown : services->messages->shown) {
    EXPECT_FALSE(shown.unattended) << "told only to the log: " << tToUTF8(shown.text);
    why |= !told && shown.text.find(L"The file " + sample + L" is read-only.") != std::wstring::npos;
    told += shown.text.find(L"The document could not be saved after the watched folder's files were imported, so "
                            L"they were left where they are: " + tFromUTF8(file)) == 0;
  }
  EXPECT_EQ(1, told) << "the user was not told";
  EXPECT_TRUE(why) << "the user was not told why the save failed";
  // The next check: merged already, the file waits.
  check();
  EXPECT_EQ(1u, WithHeadword(doc, L"arrival")) << "merged again";
  EXPECT_TRUE(wxFileExists(wxString(tFromUTF8(file))));
  // The user saves once the file may be written: the file goes as the save ends.
  ASSERT_EQ(0, chmod(path.c_str(), 0644));
  ASSERT_TRUE(frame->Documents().Save());
  EXPECT_FALSE(wxFileExists(wxString(tFromUTF8(file))));
  check();
  EXPECT_FALSE(wxFileExists(wxString(tFromUTF8(file))));
  EXPECT_TRUE(wxFileExists(wxString(tFromUTF8(folder.file("done/incoming.xml")))));
  EXPECT_EQ(1u, WithHeadword(doc, L"arrival"));
}
