// Every road that closes or replaces the open document, driven as the user
// drives it, with a closing script that marks the document each time it
// runs: the script runs once, only for a close that goes ahead, and a close
// cancelled at its chooser, its options or the question whether to save
// leaves the document open as it was.
#include <gtest/gtest.h>

#include <wx/filefn.h>

#include <string>
#include <vector>

#include "app/LaunchInterfaces.h"
#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Trust.h"
#include "app/Options.h"
#include "frame/TermbaseProperties.h"
#include "frame/ui/FrameWindow.h"
#include "lua/LuaAPI.h"
#include "support/FrameDialogsDouble.h"
#include "support/ImportDoubles.h"
#include "support/ScopedTranslation.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "fendcore/io/SharedStorage.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "FrameTestFixture.h"

using namespace frameid;

namespace {

const wchar_t* const kMarkingScript =
    L"local p = g_pDoc:GetProperties() p:SetString('Test', 'Closed', p:GetString('Test', 'Closed', '') .. '+')"
    L" g_pDoc:UpdatePropertiesBlock() g_pDoc:SetDirty(true)";

class ClosingRoutesTest : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    services->files->answerWith = [this](const std::wstring&, const std::wstring&) { return chosenFile; };
    tOptions()->SetBool(L"/UserInterface", L"DontShowMissingFontsWarning", true);
    ASSERT_EQ(1, tInitLuaAPI());
    tcLuaTrust::SetTrustAllDocuments(true);
    // What the document held when its IO went: one entry per close.
    Evt_DeleteIO.AddHandler(this, [](tcEvent*, void* owner, void*, void* p2) {
      auto* self = static_cast<ClosingRoutesTest*>(owner);
      tcIO* io = static_cast<tcIO*>(p2);
      tcDocument* doc = io ? io->GetDoc() : nullptr;
      self->closed.push_back(doc ? Mark(doc) : L"(no document)");
    });
  }
  void TearDown() override {
    Evt_DeleteIO.RemoveHandler(this);
    tcLuaTrust::SetTrustAllDocuments(false);
    tOptions()->SetBool(L"/UserInterface", L"DontShowMissingFontsWarning", false);
    FrameTestFixture::TearDown();
  }
  static std::wstring Mark(tcDocument* doc) { return doc->GetProperties()->GetString(L"Test", L"Closed", L""); }
  // The closing script that marks the document, and its empty mark.
  static void GiveMarkingScript(tcDocument* doc) {
    tcProperties* props = doc->GetProperties();
    props->AddProperty(tTYPE_STRING, L"Test", L"Closed", L"", L"", 0);
    props->AddProperty(tTYPE_STRING, L"Lua", L"OnDocumentClose", L"", L"", tMETATYPE_LUASCRIPT);
    props->SetString(L"Lua", L"OnDocumentClose", kMarkingScript);
  }

  // A copy of the sample, opened unattended, with the marking closing
  // script saved in it and an unsaved change of the user's.
  tcDocument* OpenMarked(const std::wstring& path) {
    wxCopyFile(wxString(sample), wxString(path));
    frame->Documents().OpenDocument(path, true, true);
    tcDocument* doc = tApp()->GetCurrentDoc();
    if (!doc) return nullptr;
    GiveMarkingScript(doc);
    doc->UpdatePropertiesBlock();
    doc->SetDirty(true);
    if (!frame->Documents().Save()) return nullptr;
    doc->SetDirty(true);
    closed.clear();
    return doc;
  }
  // The mark the file holds, read by an unattended open of its own.
  std::wstring StoredMark(const std::wstring& path) {
    frame->Documents().OpenDocument(path, true, true);
    tcDocument* doc = tApp()->GetCurrentDoc();
    if (!doc) return L"(not opened)";
    const std::wstring mark = Mark(doc);
    doc->GetProperties()->SetString(L"Lua", L"OnDocumentClose", L"");
    doc->ClearDirty();
    return mark;
  }
  void Menu(int id) {
    wxCommandEvent e(wxEVT_MENU, id);
    e.SetEventObject(frame);
    frame->ProcessWindowEvent(e);
    wxTheApp->ProcessIdle();
  }
  // The window closed, a new one in its place for the cases after it.
  void ReplaceClosedWindow() {
    ASSERT_TRUE(uitest::PumpUntil([] { return tFrameWindow() == nullptr; }, 30000)) << "the window stayed";
    frame = new CFrameWindow(*g_pIORegistry, "Nomyra", wxDefaultPosition, wxSize(900, 600));
    frame->Show();
  }

  std::wstring chosenFile;
  std::vector<std::wstring> closed;
};

enum class teOutcome { CancelChooser, CancelQuestion, GoAhead };

// The table: each road × the user's cancel at its chooser (or options), his
// cancel at the question whether to save, and a close that goes ahead with
// Yes. The closing script must have run exactly once for a close that goes
// ahead (its mark saved with the user's change), and not at all for one
// cancelled, which leaves the same document open, unsaved and unmarked.
TEST_F(ClosingRoutesTest, TheClosingScriptRunsOnceAndOnlyForACloseThatGoesAhead) {
  tsFrameDialogsDoubleScope dialogs;
  tcImportDialogsDouble importDialogs;
  bool acceptNew = false;
  dialogs.dialogs->newTermbase = [&acceptNew](tsTermbaseProperties&) { return acceptNew; };
  const int native = g_pIORegistry->GetIOIndex(kGuidHalvorFile);
  tGUID tbxType;
  ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"TBXImporter", tbxType));
  const int tbx = g_pIORegistry->GetIOIndex(tbxType);
  const std::wstring tbxFile = tFromUTF8(NOMYRA_TESTDATA_DIR "/import/csv2tbx_terms.tbx");
  const std::wstring other = m_dir.wpath() + L"/Other.nomyra";
  wxCopyFile(wxString(sample), wxString(other));

  struct tsRoute {
    const char* name;
    bool hasChooser;
    bool closesWindow;
    // Sets what the chooser answers (cancelled or not), then takes the road.
    std::function<void(bool cancelChooser)> take;
  };
  const std::vector<tsRoute> routes = {
      {"File > Close", false, false, [&](bool) { Menu(kFileClose); }},
      {"File > Open", true, false,
       [&](bool cancel) {
         chosenFile = cancel ? L"" : other;
         Menu(kIOOpen + native);
       }},
      {"File > Open of a TBX file, its importer's options", true, false,
       [&](bool cancel) {
         chosenFile = tbxFile;
         importDialogs.windows->propertiesAnswer = !cancel;
         Menu(kIOOpen + tbx);
       }},
      {"File > New", true, false,
       [&](bool cancel) {
         acceptNew = !cancel;
         // The new termbase's users dialog is closed as it comes.
         uitest::ModalAnswers users({});
         Menu(kFileNew);
       }},
      {"a recent document", false, false, [&](bool) { frame->Documents().OpenDocument(other); }},
      {"the window's close button", false, true, [&](bool) { frame->Close(); }},
      {"File > Exit", false, true, [&](bool) { Menu(kExit); }},
  };
  int n = 0;
  for (const tsRoute& route : routes) {
    for (teOutcome outcome : {teOutcome::CancelChooser, teOutcome::CancelQuestion, teOutcome::GoAhead}) {
      if (outcome == teOutcome::CancelChooser && !route.hasChooser) continue;
      const char* what = outcome == teOutcome::CancelChooser    ? "cancelled at the chooser"
                         : outcome == teOutcome::CancelQuestion ? "cancelled at the question"
                                                                : "going ahead";
      SCOPED_TRACE(std::string(route.name) + ", " + what);
      const std::wstring path = m_dir.wpath() + L"/Case" + std::to_wstring(++n) + L".nomyra";
      tApp()->SetNoUserInteraction(true);
      tcDocument* doc = OpenMarked(path);
      ASSERT_NE(doc, nullptr);
      const std::string stored = testsupport::ReadFile(tToUTF8(path));
      services->messages->asked.clear();
      services->messages->answers = {outcome == teOutcome::CancelQuestion ? wxCANCEL : wxYES};
      tApp()->SetNoUserInteraction(false);
      route.take(outcome == teOutcome::CancelChooser);
      tApp()->SetNoUserInteraction(true);
      int questions = 0;
      for (const auto& a : services->messages->asked) questions += a.text == loc::Tr("DOC_UNSAVED_CHANGES");
      if (outcome != teOutcome::GoAhead) {
        EXPECT_EQ(tApp()->GetCurrentDoc(), doc) << "the document did not stay open";
        EXPECT_EQ(questions, outcome == teOutcome::CancelQuestion ? 1 : 0);
        EXPECT_TRUE(closed.empty());
        EXPECT_EQ(Mark(doc), L"") << "the closing script ran for a close that did not go ahead";
        EXPECT_TRUE(doc->IsDirty());
        EXPECT_EQ(testsupport::ReadFile(tToUTF8(path)), stored) << "the file was written";
        continue;
      }
      EXPECT_EQ(questions, 1);
      EXPECT_EQ(closed, std::vector<std::wstring>{L"+"}) << "the closing script did not run exactly once";
      if (route.closesWindow) {
        ReplaceClosedWindow();
      } else {
        // (The next document may take the same address.)
        EXPECT_TRUE(!tApp()->GetCurrentIO() || tApp()->GetCurrentIO()->GetDatasource() != path)
            << "the document stayed open";
      }
      EXPECT_EQ(StoredMark(path), L"+") << "the closing script's change was not saved with the rest";
    }
  }
}

// A document with nothing to save whose closing script changes it is asked
// about once the close goes ahead, Yes or No only: the close is under way.
// The script does not run again at the close itself.
TEST_F(ClosingRoutesTest, WhatTheClosingScriptChangesInASavedDocumentIsAskedAbout) {
  for (int answer : {wxYES, wxNO}) {
    SCOPED_TRACE(answer == wxYES ? "Yes" : "No");
    const std::wstring path = m_dir.wpath() + (answer == wxYES ? L"/Yes.nomyra" : L"/No.nomyra");
    tcDocument* doc = OpenMarked(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(frame->Documents().Save());
    ASSERT_FALSE(doc->IsDirty());
    services->messages->asked.clear();
    services->messages->answers = {answer};
    tApp()->SetNoUserInteraction(false);
    EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
    tApp()->SetNoUserInteraction(true);
    ASSERT_EQ(services->messages->asked.size(), 1u);
    EXPECT_EQ(services->messages->asked[0].text, loc::Tr("DOC_UNSAVED_CHANGES"));
    EXPECT_EQ(services->messages->asked[0].style & wxCANCEL, 0) << "a close under way offered a way back";
    EXPECT_EQ(closed, std::vector<std::wstring>{L"+"});
    EXPECT_EQ(StoredMark(path), answer == wxYES ? L"+" : L"");
  }
}

// A close whose save fails (the file's place taken by a folder) does not go
// ahead: the user is told, the document stays open with what its closing
// script changed, and the next close, once the save can succeed, runs the
// script again, once.
TEST_F(ClosingRoutesTest, ACloseWhoseSaveFailsRunsTheClosingScriptAgainAtTheNextClose) {
  const std::wstring path = m_dir.wpath() + L"/Blocked.nomyra";
  tcDocument* doc = OpenMarked(path);
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(wxRemoveFile(wxString(path)));
  ASSERT_TRUE(wxMkdir(wxString(path)));
  testsupport::WriteFile(tToUTF8(path) + "/kept", "x");
  services->messages->asked.clear();
  services->messages->shown.clear();
  // Yes to the save question, No to saving under another name.
  services->messages->answers = {wxYES, wxNO};
  tApp()->SetNoUserInteraction(false);
  EXPECT_FALSE(frame->Documents().TryCloseCurrentDocument());
  tApp()->SetNoUserInteraction(true);
  EXPECT_EQ(tApp()->GetCurrentDoc(), doc) << "the document did not stay open";
  EXPECT_TRUE(closed.empty());
  EXPECT_EQ(Mark(doc), L"+") << "the closing script did not run once for the close";
  EXPECT_TRUE(doc->IsDirty());
  ASSERT_GE(services->messages->asked.size(), 1u);
  EXPECT_EQ(services->messages->asked[0].text, loc::Tr("DOC_UNSAVED_CHANGES"));
  EXPECT_GE(services->messages->asked.size() + services->messages->shown.size(), 2u)
      << "the user was not told that the save failed";

  ASSERT_TRUE(wxRemoveFile(wxString(path + L"/kept")));
  ASSERT_TRUE(wxRmdir(wxString(path)));
  services->messages->asked.clear();
  services->messages->answers = {wxYES};
  tApp()->SetNoUserInteraction(false);
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  tApp()->SetNoUserInteraction(true);
  EXPECT_EQ(closed, std::vector<std::wstring>{L"++"}) << "the closing script did not run again, once";
  EXPECT_EQ(StoredMark(path), L"++");
}

// The warning before a close of a database document the user holds locked
// speaks the interface language; Cancel keeps the document open, its
// closing script not run.
TEST_F(ClosingRoutesTest, TheLockedDocumentWarningSpeaksTheInterfaceLanguage) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/locked.sqlite";
  ASSERT_NE(OpenSampleDatabase(frame, ds, L"anna:secret"), nullptr);
  tcDocument* doc = tApp()->GetCurrentDoc();
  tiSharedStorage* shared = tSharedStorage(frame->Documents().IO());
  ASSERT_NE(shared, nullptr);
  ASSERT_TRUE(shared->RequestDocLock());
  ASSERT_TRUE(shared->CheckDocLock());
  GiveMarkingScript(doc);
  const std::wstring english = loc::Tr("DOC_CLOSE_WHILE_LOCKED");
  EXPECT_EQ(english.rfind(L"Leave document locked?"), english.size() - 22);
  EXPECT_NE(english.find(L"other users will not be able to connect.\n\nIf this"), std::wstring::npos);
  testsupport::tcScopedTranslation german({{"DOC_CLOSE_WHILE_LOCKED", L"Dokument gesperrt lassen?"}});
  services->messages->asked.clear();
  services->messages->answers = {wxCANCEL};
  tApp()->SetNoUserInteraction(false);
  EXPECT_FALSE(frame->Documents().TryCloseCurrentDocument());
  tApp()->SetNoUserInteraction(true);
  ASSERT_EQ(services->messages->asked.size(), 1u);
  EXPECT_EQ(services->messages->asked[0].text, L"Dokument gesperrt lassen?");
  EXPECT_EQ(tApp()->GetCurrentDoc(), doc);
  EXPECT_EQ(Mark(doc), L"");
  shared->RequestDocUnlock();
  doc->GetProperties()->SetString(L"Lua", L"OnDocumentClose", L"");
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// anna's new entry in a database window, her right to add entries taken
// meanwhile by an administrator's session of its own: her Yes to saving
// on a close stores the rest but leaves the entry in the window, so the
// close asks whether to lose it (No the default). No keeps the window
// open with the entry, on File > Close as on File > Exit; Yes closes.
TEST_F(ClosingRoutesTest, ACloseWhoseSaveLeftEntriesUnstoredAsksBeforeLosingThem) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/refused.sqlite";
  CSection* section = OpenSampleDatabase(frame, ds, L"anna:secret");
  ASSERT_NE(section, nullptr);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  const int before = doc->GetSection(0)->GetNumEntries();
  section->EntryEdit().EntryNew(L"unstored headword");
  ASSERT_EQ(before + 1, doc->GetSection(0)->GetNumEntries()) << "no new entry";
  uint32_t freshID = 0;
  for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i)
    if (doc->GetSection(0)->GetEntry(i)->IsNew()) freshID = doc->GetSection(0)->GetEntry(i)->GetID();
  ASSERT_NE(freshID, 0u);
  auto fresh = [&]() -> const tcEntry* {
    if (tApp()->GetCurrentDoc() != doc) return nullptr;
    return tGetNodeEntry(doc->FindNodeInTree(freshID));
  };
  ASSERT_NE(fresh(), nullptr);
  ASSERT_TRUE(fresh()->IsNew());
  ASSERT_TRUE(doc->IsDirty());
  ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"anna", {PRIV_ADDENTRIES}, false));
  const std::wstring question = loc::TrFill("DOC_CLOSE_LOSE_UNSTORED", {L"1"});
  EXPECT_EQ(question, L"1 entries could not be stored. Close anyway and lose them?");

  struct tsRoad {
    const char* name;
    std::function<void()> close;
  };
  const std::vector<tsRoad> roads = {
      {"File > Close", [&] { EXPECT_FALSE(frame->Documents().TryCloseCurrentDocument()); }},
      {"File > Exit",
       [&] {
         tcCommandRegistry::tcHostScope host(tCommands(), frame);
         EXPECT_EQ(teCommandRun::Ran, tCommands().Run("file.exit"));
       }},
  };
  for (const tsRoad& road : roads) {
    SCOPED_TRACE(road.name);
    services->messages->asked.clear();
    services->messages->answers = {wxYES, wxNO};
    tApp()->SetNoUserInteraction(false);
    road.close();
    tApp()->SetNoUserInteraction(true);
    ASSERT_EQ(services->messages->asked.size(), 2u);
    EXPECT_EQ(services->messages->asked[0].text, loc::Tr("DOC_UNSAVED_CHANGES"));
    EXPECT_EQ(services->messages->asked[1].text, question) << "not asked before losing the unstored entry";
    EXPECT_TRUE(services->messages->asked[1].style & wxNO_DEFAULT) << "losing them is not the default";
    ASSERT_EQ(tApp()->GetCurrentDoc(), doc) << "the window closed with the unstored entry";
    ASSERT_NE(fresh(), nullptr) << "the unstored entry is gone from the window";
    EXPECT_TRUE(fresh()->IsNew());
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_TRUE(closed.empty());
  }

  services->messages->asked.clear();
  services->messages->answers = {wxYES, wxYES};
  tApp()->SetNoUserInteraction(false);
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  tApp()->SetNoUserInteraction(true);
  EXPECT_EQ(services->messages->asked.size(), 2u);
  EXPECT_EQ(closed.size(), 1u) << "Yes to losing them did not close the document";
}

// A save on close that left only a refused change of the styles (anna's
// right to change the structure taken meanwhile) asks with a text of its
// own, not with a count of "0 entries".
TEST_F(ClosingRoutesTest, ACloseWhoseSaveLeftOnlyAStyleChangeAsksWithoutACount) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/styles.sqlite";
  ASSERT_NE(OpenSampleDatabase(frame, ds, L"anna:secret"), nullptr);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_NE(doc, nullptr);
  ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"anna", {PRIV_STRUCTURE}, false));
  doc->m_cStylesChanged = 1;
  doc->SetDirty();
  const std::wstring question = loc::Tr("DOC_CLOSE_LOSE_UNSTORED_CHANGES");
  EXPECT_EQ(question, L"Some changes could not be stored. Close anyway and lose them?");
  services->messages->asked.clear();
  services->messages->answers = {wxYES, wxNO};
  tApp()->SetNoUserInteraction(false);
  EXPECT_FALSE(frame->Documents().TryCloseCurrentDocument());
  tApp()->SetNoUserInteraction(true);
  ASSERT_EQ(services->messages->asked.size(), 2u);
  EXPECT_EQ(services->messages->asked[1].text, question);
  EXPECT_TRUE(services->messages->asked[1].style & wxNO_DEFAULT);
  ASSERT_EQ(tApp()->GetCurrentDoc(), doc);
  EXPECT_NE(doc->m_cStylesChanged, 0) << "the refused style change was dropped";
  services->messages->asked.clear();
  services->messages->answers = {wxYES, wxYES};
  tApp()->SetNoUserInteraction(false);
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  tApp()->SetNoUserInteraction(true);
  EXPECT_EQ(closed.size(), 1u);
}

}  // namespace
