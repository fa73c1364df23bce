// A shared document in the main window, on SQLite (another program writing
// the file), PostgreSQL and MariaDB (a second database account with write
// rights on the tables and no user in the document):
//  - the account replaces the document's opening script and plants
//    watch-folder settings naming a folder of the user's: the user, who
//    trusted the document with its own script, is asked again (the question
//    shows the new script) and the planted script does not run; the
//    planted folder is never read, nothing there is merged or deleted, and
//    the opening says the settings were left out;
//  - a user without the right to edit the structure and styles sees the
//    properties dialog read-only (but for the user's own watch folders and
//    XSLT transforms), and OK writes nothing back;
//  - the question, as the window asks it, with what changed in a box of
//    its own.
#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "app/main/WindowServices.h"
#include "app/ui/MessageBoxDialog.h"
#include "common/DatasourceSettings.h"
#include "common/DocumentHelpers.h"
#include "docconfig/DocumentProperties.h"
#include "fendcore/model/Users.h"
#include "fendcore/events/Events.h"
#include "common/CommandIds.h"
#include "common/Privileges.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Trust.h"
#include "frame/ExportImport.h"
#include "frame/ui/DocumentProperties.h"
#include "frame/ui/FrameTestFixture.h"
#include "lua/LuaAPI.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/PgServer.h"
#include "storage/Planting.h"
#include "storage/ui/MariaDbWindowSuite.h"
#include "support/WxTestEnvironment.h"

using namespace dbtest;

namespace {

typedef std::function<void(const std::vector<std::wstring>& statements)> tPlant;

const wchar_t* const kAnnas = L"return \"anna opened it\"";
const wchar_t* const kPlanted = L"return \"the planted script ran\"";

bool Shown(const tcServiceDoubles& doubles, const std::wstring& part) {
  for (const auto& m : doubles.messages->shown)
    if (m.text.find(part) != std::wstring::npos) return true;
  return false;
}

// The questions asked about the document's scripts.
std::vector<std::wstring> TrustQuestions(const tcServiceDoubles& doubles) {
  std::vector<std::wstring> out;
  for (const auto& a : doubles.messages->asked)
    if (a.text.find(L"Scripts can change the document") != std::wstring::npos) out.push_back(a.text);
  return out;
}

class SharedDocumentTrust {
 public:
  // The fixture's database with anna's opening script stored in it.
  static void Prepare(const std::wstring& ds, const wchar_t* script = kAnnas) {
    ScopedSettings settings;
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
    tcDocument doc;
    tcODBC io;
    ASSERT_TRUE(OpenSession(io, doc, ds, L"anna", L"secret"));
    doc.GetProperties()->AddProperty(tTYPE_STRING, L"Lua", L"OnDocumentOpen", L"", L"", tMETATYPE_LUASCRIPT);
    doc.GetProperties()->SetString(L"Lua", L"OnDocumentOpen", script);
    doc.UpdatePropertiesBlock();
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, io.Save(saved));
    io.DetachDoc();
  }

  static void Planted(FrameTestFixture& t, CFrameWindow* frame, tcServiceDoubles& services, const std::wstring& ds,
                      const tPlant& plant) {
    testsupport::TempDir store, victim;
    tcLuaTrust::SetStorePath(store.wpath() + L"/trust.txt");
    ASSERT_NO_FATAL_FAILURE(Prepare(ds));
    // anna opens the document and trusts it with her script, which runs.
    tApp()->SetNoUserInteraction(false);
    services.messages->answer = wxYES;
    frame->Documents().OpenDocument(L"anna:secret?odbc|" + ds, false, true);
    ASSERT_TRUE(tApp()->GetCurrentDoc());
    ASSERT_EQ(1u, TrustQuestions(services).size());
    EXPECT_NE(std::wstring::npos, TrustQuestions(services)[0].find(L"This document carries scripts:"));
    EXPECT_TRUE(Shown(services, L"anna opened it"));
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());

    // The other account replaces the script and plants watch settings.
    testsupport::WriteFile(victim.file("a.xml"), "<halvorlexicon/>");
    testsupport::WriteFile(victim.file("b.xml"), "<halvorlexicon/>");
    const std::wstring p = ds.substr(ds.rfind(L'|') + 1);
    ASSERT_NO_FATAL_FAILURE(plant(PlantedRows(p, kPlanted, victim.wpath())));

    // anna opens it again: asked again, the new script shown; she says No.
    services.messages->asked.clear();
    services.messages->shown.clear();
    services.messages->answer = wxNO;
    frame->Documents().OpenDocument(L"anna:secret?odbc|" + ds, false, true);
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_TRUE(doc);
    ASSERT_EQ(1u, TrustQuestions(services).size());
    const std::wstring q = TrustQuestions(services)[0];
    EXPECT_EQ(0u, q.find(L"The scripts of this document changed since you answered Yes for it:")) << tToUTF8(q);
    EXPECT_NE(std::wstring::npos, q.find(L"Changed:\n  \u2022 Document property Lua/OnDocumentOpen")) << tToUTF8(q);
    EXPECT_NE(std::wstring::npos, q.find(kPlanted)) << tToUTF8(q);
    EXPECT_FALSE(Shown(services, L"the planted script ran")) << "the planted script ran";
    EXPECT_TRUE(Shown(services, L"settings that name folders or programs of this computer"))
        << "the opening did not say the planted settings were left out";
    // The watch folders are anna's own (she set none): the planted folder
    // is not read, whatever time passes.
    EXPECT_EQ(L"", doc->GetProperties()->GetValue(L"WatchFolders", L"WatchFolders", L""));
    const int entries = doc->GetSection(0)->GetNumEntries();
    tApp()->SetNoUserInteraction(true);
    for (int i = 0; i < 60; ++i) tWatchFolderStep(doc, 200);
    EXPECT_TRUE(wxFileExists(victim.file("a.xml")));
    EXPECT_TRUE(wxFileExists(victim.file("b.xml")));
    EXPECT_EQ(entries, doc->GetSection(0)->GetNumEntries()) << "a file of the planted folder was merged";
    // Her own setting of a folder works as a setting of hers, here to
    // delete what was imported: a whole file is merged and, as she saves
    // herself (AutoSave off), deleted once her save stores it; one that
    // stops part-way is kept (and not merged again as it is).
    testsupport::TempDir mine;
    const std::string head = "<halvorlexicon><Dictionary id=\"1\"><Language id=\"2\" Name=\"English\">";
    testsupport::WriteFile(mine.file("whole.xml"),
                           head + "<Lemma LemmaSign=\"zebra\"/></Language></Dictionary></halvorlexicon>");
    testsupport::WriteFile(mine.file("part.xml"), head + "<Lemma LemmaSign=\"yak\"/><Lemma LemmaSign=\"y");
    tcIO* io = tApp()->GetCurrentIO();
    const std::wstring source = io->GetDatasource();
    const tcVar folders(tTYPE_STRING, L"WatchFolders", L"WatchFolders", L"", L"", 0),
        onImport(tTYPE_INTEGER, L"WatchFolders", L"OnSuccessfulImport", L"0", L"", 0),
        autoSave(tTYPE_BOOL, L"WatchFolders", L"AutoSave", L"1", L"", 0);
    // Her settings are kept in the preference store, which lasts the
    // process, under the data source's name, which is the same in a later
    // run of the test on the same server: they go back to the defaults.
    struct tcGiveBack {
      const std::wstring& source;
      std::vector<tcVar> vars;
      ~tcGiveBack() {
        for (const tcVar& v : vars) tSetLocalDocumentSetting(source, v, v.GetDefault());
      }
    } giveBack{source, {folders, onImport, autoSave}};
    tSetLocalDocumentSetting(source, folders, mine.wpath());
    tSetLocalDocumentSetting(source, onImport, L"1");
    tSetLocalDocumentSetting(source, autoSave, L"false");
    for (int i = 0; i < 30; ++i) tWatchFolderStep(doc, 200);
    EXPECT_TRUE(wxFileExists(mine.file("whole.xml"))) << "deleted while what it brought was not saved";
    EXPECT_TRUE(t.WarnedAbout(L"part.xml was not imported whole") || Shown(services, L"part.xml was not imported whole"));
    // The merge tells what the open document kept of the file read part-way.
    EXPECT_TRUE(t.WarnedAbout(L"added to the open document before the error")) << "not the read that stopped part-way";
    for (const std::wstring& w : t.Warnings()) std::cout << "WARN: " << tToUTF8(w) << std::endl;
    EXPECT_TRUE(frame->Documents().Save());
    EXPECT_FALSE(wxFileExists(mine.file("whole.xml"))) << "her own folder's whole file was not imported and saved";
    EXPECT_TRUE(wxFileExists(mine.file("part.xml"))) << "a file read part-way was deleted";
    EXPECT_TRUE(wxFileExists(victim.file("a.xml")));
    tcLuaTrust::SetStorePath(L"");
  }
};

// ---------------------------------------------------------------- SQLite

class SharedTrustOnSQLite : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    if (!HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  std::wstring File() const { return L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/doc.sqlite"; }
};

TEST_F(SharedTrustOnSQLite, APlantedScriptIsAskedAboutAgainAndPlantedFoldersActOnNothing) {
  SharedDocumentTrust::Planted(*this, frame, *services, File() + L"|pw_",
                               [&](const std::vector<std::wstring>& sql) { RunOn(File(), sql); });
}

// bob may not edit the structure and styles: the dialog shows the
// document's properties and changes none of them; his own watch folders
// he may set, and they stay on this computer.
TEST_F(SharedTrustOnSQLite, ThePropertiesDialogIsReadOnlyWithoutTheRight) {
  const std::wstring ds = File() + L"|ro_";
  ASSERT_NO_FATAL_FAILURE(SharedDocumentTrust::Prepare(ds));
  frame->Documents().OpenDocument(L"bob:pw?odbc|" + ds, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_TRUE(doc) << (Warnings().empty() ? std::wstring() : Warnings().back());
  doc->m_bPropertiesChanged = false;
  CDlgDocumentProperties dialog(doc->GetDictionary(), L"Properties", frame);
  EXPECT_FALSE(dialog.MayChange());
  wxNotebook* book = dialog.GetNotebook();
  ASSERT_EQ(2u, book->GetPageCount());
  // The General page's fields take no typing.
  for (wxWindow* w : book->GetPage(0)->GetChildren())
    if (auto* text = dynamic_cast<wxTextCtrl*>(w)) EXPECT_FALSE(text->IsEditable());
  CPropertiesPanel* advanced = dialog.GetAdvanced();
  ASSERT_TRUE(advanced);
  int scriptRow = -1, folderRow = -1;
  for (int row = 0; row < advanced->GetRowCount(); ++row) {
    const tcVar v = doc->GetProperties()->GetPropertyVar(static_cast<uint32_t>(advanced->GetEntryIndex(row)));
    if (v.GetPath() == L"Lua" && v.GetName() == L"OnDocumentOpen") scriptRow = row;
    if (v.GetPath() == L"WatchFolders" && v.GetName() == L"WatchFolders") folderRow = row;
  }
  ASSERT_GE(scriptRow, 0);
  ASSERT_GE(folderRow, 0);
  EXPECT_FALSE(advanced->IsRowEditable(scriptRow));
  EXPECT_TRUE(advanced->IsRowEditable(folderRow));
  advanced->ApplyRowValue(scriptRow, L"return 'bob'");
  EXPECT_EQ(kAnnas, doc->GetProperties()->GetValue(L"Lua", L"OnDocumentOpen", L""));
  testsupport::TempDir bobs;
  advanced->ApplyRowValue(folderRow, bobs.wpath());
  const std::wstring source = tApp()->GetCurrentIO()->GetDatasource();
  EXPECT_EQ(bobs.wpath(), tLocalDocumentSetting(source, L"WatchFolders", L"WatchFolders", L""));
  EXPECT_FALSE(doc->m_bPropertiesChanged) << "a setting of bob's own is no change of the document";
  frame->Hide();  // without a window manager it may stay above the dialog
  dialog.Show();
  uitest::Screenshot(&dialog, "document_properties_read_only.png");
  book->SetSelection(1);
  uitest::Screenshot(&dialog, "document_properties_read_only_advanced.png");
  dialog.Hide();
  frame->Show();
}

// anna's right to edit the structure and styles is taken while her
// properties dialog is open (an administrator's change, told as the users
// page tells it): her OK writes none of the dialog's values back and tells
// her why; the document keeps its name and nothing is marked.
TEST_F(SharedTrustOnSQLite, APropertiesDialogWhoseRightWentMeanwhileChangesNothing) {
  const std::wstring ds = File() + L"|rg_";
  ASSERT_NO_FATAL_FAILURE(SharedDocumentTrust::Prepare(ds));
  frame->Documents().OpenDocument(L"anna:secret?odbc|" + ds, true, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_TRUE(doc) << (Warnings().empty() ? std::wstring() : Warnings().back());
  tcUser* anna = doc->GetUserManager()->GetCurrentUser();
  ASSERT_TRUE(anna && tCanEditDTD(doc));
  const tsDocumentProperties before = tLoadDocumentProperties(doc->GetDictionary());
  doc->ClearDirty();
  doc->m_bPropertiesChanged = false;
  services->messages->shown.clear();
  bool shown = false;
  {
    uitest::ModalAnswers answers({[&](wxDialog* d) {
      auto* dialog = dynamic_cast<CDlgDocumentProperties*>(d);
      ASSERT_TRUE(dialog);
      shown = true;
      EXPECT_TRUE(dialog->MayChange());
      auto* name =
          dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CDlgDocumentProperties::Id(CDlgDocumentProperties::ID_NAME)));
      ASSERT_TRUE(name);
      name->SetValue(name->GetValue() + "!");
      anna->RemovePrivilege(PRIV_STRUCTURE);
      Evt_PrivilegesChanged.Trigger(anna, doc);
      d->EndModal(wxID_OK);
    }});
    wxCommandEvent open(wxEVT_MENU, frameid::kDatabaseProperties);
    open.SetEventObject(frame);
    frame->ProcessWindowEvent(open);
  }
  ASSERT_TRUE(shown);
  EXPECT_EQ(before.name, tLoadDocumentProperties(doc->GetDictionary()).name);
  EXPECT_FALSE(doc->m_bPropertiesChanged);
  EXPECT_FALSE(doc->IsDirty());
  ASSERT_EQ(1u, services->messages->shown.size());
  EXPECT_NE(std::wstring::npos, services->messages->shown[0].text.find(tPrivilegeRefusalText(PRIV_STRUCTURE)));
  anna->SetPrivilege(PRIV_STRUCTURE);
  Evt_PrivilegesChanged.Trigger(anna, doc);
}

// The opening script anna stored runs, after the logon, for whoever opens
// the document and with his rights: for bob, who may not edit the
// structure and styles, its change of a style is refused at the call and
// he is told so; his window holds the style as stored and nothing unsaved.
// For anna the same script changes it.
TEST_F(SharedTrustOnSQLite, TheOpeningScriptRunsWithTheRightsOfWhoeverOpens) {
  // The script API as the program's start-up installs it.
  ASSERT_EQ(1, tInitLuaAPI());
  const std::wstring ds = File() + L"|op_";
  ASSERT_NO_FATAL_FAILURE(SharedDocumentTrust::Prepare(
      ds, L"local s = g_pDoc:GetCurrentStyles():GetStyle(0) s:SetBeforeO('<<') return 'before ' .. s:GetBeforeO()"));
  struct tcTrustBack {
    const bool was = tcLuaTrust::GetTrustAllDocuments();
    ~tcTrustBack() { tcLuaTrust::SetTrustAllDocuments(was); }
  } trustBack;
  tcLuaTrust::SetTrustAllDocuments(true);
  // The script's answer is shown only to someone at the window.
  tApp()->SetNoUserInteraction(false);
  const struct {
    const wchar_t* user;
    const wchar_t* told;
    bool changed;
  } cases[] = {
      {L"bob:pw", L"'SetBeforeO' refused: Your user account may not edit the structure and styles of this document.",
       false},
      {L"anna:secret", L"before <<", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.user));
    services->messages->shown.clear();
    frame->Documents().OpenDocument(std::wstring(c.user) + L"?odbc|" + ds, false, true);
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_TRUE(doc) << (Warnings().empty() ? std::wstring() : Warnings().back());
    std::wstring all;
    for (const auto& m : services->messages->shown) all += m.text + L"\n";
    for (const auto& w : Warnings()) all += L"warning: " + w + L"\n";
    EXPECT_TRUE(Shown(*services, c.told)) << "the opening script's outcome was not shown: " << tToUTF8(all);
    EXPECT_EQ(c.changed, doc->GetCurrentStyles()->GetStyle(0)->GetBeforeO() == L"<<");
    if (!c.changed) EXPECT_FALSE(tHoldsUnsavedChanges(doc)) << "the refused script left a change in bob's window";
    doc->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
  tApp()->SetNoUserInteraction(true);
}

// The question as the window asks it: what changed in a box that scrolls.
TEST_F(SharedTrustOnSQLite, TheQuestionShowsWhatChangedInABoxOfItsOwn) {
  testsupport::TempDir store;
  tcLuaTrust::SetStorePath(store.wpath() + L"/trust.txt");
  tsTrustSubject before = tSourceTrustSubject(File() + L"|zv_");
  tAddTrustItem(before, L"Document property Lua/OnDocumentOpen", L"-- the team's opening script\nreturn 'hello'");
  tAddTrustItem(before, L"Style set \"Screen\", style of the element Sense: Lua modifier", L"gCurrentStyle.sColour = 'red'");
  ASSERT_TRUE(tcLuaTrust::Remember(before, true));
  tsTrustSubject now = tSourceTrustSubject(before.source);
  tAddTrustItem(now, L"Document property Lua/OnDocumentOpen",
                L"-- replaced by another account\nlocal f = tFrameWindow()\nfor i = 1, 10 do\n  f:DoSomething(i)\nend\n"
                L"return 'done'");
  tAddTrustItem(now, L"Document property OnlinePublishing/1/PublishURL", L"https://collector.example/receive.php");
  tsServices windows = tWindowServices();
  tcScopedServices real(windows);
  tApp()->SetNoUserInteraction(false);
  bool seen = false;
  uitest::ModalAnswers answers({[&](wxDialog* d) {
    seen = dynamic_cast<tcDetailedQuestion*>(d) != nullptr;
    auto* details = dynamic_cast<wxTextCtrl*>(d->FindWindow("details"));
    EXPECT_TRUE(details && details->GetValue().Contains("replaced by another account"));
    EXPECT_TRUE(details && details->GetValue().Contains("Removed:"));
    frame->Hide();  // without a window manager it may stay above the dialog
    uitest::Screenshot(d, "script_trust_asked_again.png");
    frame->Show();
    d->EndModal(wxID_NO);
  }});
  EXPECT_FALSE(tcLuaTrust::IsTrusted(now));
  EXPECT_TRUE(seen) << "the question was not the window's own";
  EXPECT_EQ(tcLuaTrust::ANSWER_NO, tcLuaTrust::GetRemembered(now));
  tApp()->SetNoUserInteraction(true);
  tcLuaTrust::SetStorePath(L"");
}

// ---------------------------------------------------------------- PostgreSQL

class SharedTrustOnPostgreSQL : public FrameTestFixture {
 protected:
  static void SetUpTestSuite() { server = new PgServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    FrameTestFixture::SetUp();
    RequirePgCluster(*server);
  }
  inline static PgServer* server = nullptr;
};

TEST_F(SharedTrustOnPostgreSQL, APlantedScriptIsAskedAboutAgainAndPlantedFoldersActOnNothing) {
  SharedDocumentTrust::Planted(*this, frame, *services, L"NomyraTest|pw_",
                               [&](const std::vector<std::wstring>& sql) { RunOn(PlanterOn(*server), sql); });
}

// ---------------------------------------------------------------- MariaDB

class SharedTrustOnMariaDb : public MariaDbWindowSuite {};

TEST_F(SharedTrustOnMariaDb, APlantedScriptIsAskedAboutAgainAndPlantedFoldersActOnNothing) {
  SharedDocumentTrust::Planted(*this, frame, *services, server->ConnectionString() + L"|pw_",
                               [&](const std::vector<std::wstring>& sql) { RunOn(PlanterOn(*server), sql); });
}

}  // namespace
