// Two main windows, each with a document of its own: what one of them does
// with its document windows, its toolbar, its multi-document search, its
// tools and the AI's entries stays with its own document, whichever main
// window was made last (the one tFrameWindow() names).
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/html/htmlwin.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>
#include <wx/dir.h>

#include <cwctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Controller.h"
#include "app/DocController.h"
#include "app/ControllerCommands.h"
#include "app/ZVWindowList.h"
#include "app/ui/BrowserWindow.h"
#include "app/ui/CharacterHelperDialog.h"
#include "app/main/WindowServices.h"
#include "app/ui/MessageBoxDialog.h"
#include "common/ui/HtmlProvider.h"
#include "app/ui/ZVWindow.h"
#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "common/DocumentHelpers.h"
#include "common/EntryList.h"
#include "common/Modify.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/script/Lua.h"
#include "lua/LuaAPI.h"
#include "lua/ui/LuaWindows.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "frame/SampleTermbase.h"
#include "frame/ToolbarPlan.h"
#include "frame/ui/DlgMultiDocumentManager.h"
#include "frame/ui/DlgSearchAndReplace.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameTestFixture.h"
#include "frame/ui/TerminologyWiring.h"
#include "frame/ui/ToolPlugins.h"
#include "frame/AppServices.h"
#include "fendcore/base/StrUtil.h"
#include "import/ui/XpressiveImporter.h"
#include "section/SectionSelection.h"
#include "section/ui/SectionPreview.h"
#include "frame/ui/Toolbar.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SectionPart.h"
#include "section/ui/SectionLinks.h"
#include "editing/EditingWindows.h"
#include "section/ui/FilterPane.h"
#include "section/ui/SectionFilter.h"
#include "app/LaunchInterfaces.h"
#include "common/StressTester.h"
#include "stresstest/StressTests.h"
#include "stresstest/ui/StressTesterWindows.h"
#include "fendcore/app/StressTestState.h"
#include "terminology/AIController.h"
#include "terminology/ui/DlgWord.h"
#include "terminology/ui/DupFinderDialog.h"
#include "common/ui/TextCtrl.h"
#include "section/ui/SectionTags.h"
#include "app/main/PlovdarApp.h"
#include "app/main/ServerWiring.h"
#include "app/Options.h"
#include "common/ErrorReport.h"
#include "common/PreferenceStore.h"
#include "frame/FrameTimers.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/StorageUI.h"
#include "network/DocServer.h"
#include "network/ServerManagement.h"
#include "tools/ToolHost.h"
#include "support/WxTestEnvironment.h"

namespace {

class TwoMainWindowsTest : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    frame->Documents().OpenDocument(sample, true, true);
    first = frame->Documents().Document();
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(1, frame->SectionWindows().NumWindows());
    firstWindow = dynamic_cast<CSection*>(frame->SectionWindows().WindowAt(0));
    ASSERT_NE(nullptr, firstWindow);
  }
  void TearDown() override {
    CloseSecond();
    if (tFrameWindow() == frame && frame->Documents().Document()) {
      frame->Documents().Document()->ClearDirty();
      frame->Documents().TryCloseCurrentDocument();
    }
    FrameTestFixture::TearDown();
  }

  // A second main window, made after the first, with a document of its own
  // (a copy of the sample, or the file named) or none.
  void MakeSecond(const std::wstring& file = L"") {
    second = new CFrameWindow(*g_pIORegistry, "Nomyra", wxPoint(40, 40), wxSize(800, 560));
    second->Show();
    if (file.empty()) return;
    second->Documents().OpenDocument(file, true, true);
    ASSERT_NE(nullptr, second->Documents().Document());
    // Against the first window's document now: a case may have replaced the
    // sample, and the new document can take the freed one's address.
    ASSERT_NE(frame->Documents().Document(), second->Documents().Document());
  }
  std::wstring SampleCopy(const wchar_t* name) {
    const std::wstring copy = m_dir.wpath() + L"/" + name;
    EXPECT_TRUE(wxCopyFile(wxString(sample), wxString(copy)));
    return copy;
  }
  // The windows' services with the test's file choosers and messages: the
  // program's own popup and browser windows.
  tsServices WithRealHtmlWindows() const {
    tsServices windows = tWindowServices();
    windows.files = services->files;
    windows.messages = services->messages;
    return windows;
  }
  // The address of a small page written into the test's folder.
  std::string PageAddress(const char* file) {
    const std::string page = m_dir.path() + "/" + file;
    testsupport::WriteFile(page, "<html><body>a page</body></html>");
    return "file://" + page;
  }
  void CloseSecond() {
    if (!second) return;
    if (tcDocument* doc = second->Documents().Document()) doc->ClearDirty();
    second->Documents().TryCloseCurrentDocument();
    delete second;
    second = nullptr;
  }

  // Two sections in each main window's document (the second's a copy of
  // the sample), the first main window's first window selected there, the
  // second's second window selected after it: the program's selected index
  // names the first main window's other window. own: the first main
  // window's two windows.
  void TwoSectionsInEach(CSection* own[2]) {
    if (first->GetNumSections() < 2) first->GetDictionary()->AddLanguage(L"French");
    frame->SectionWindows().OnSectionsChanged();
    ASSERT_EQ(2, frame->SectionWindows().NumWindows());
    firstWindow = nullptr;
    for (int i = 0; i < 2; ++i) {
      own[i] = dynamic_cast<CSection*>(frame->SectionWindows().WindowAt(i));
      ASSERT_NE(nullptr, own[i]);
    }
    ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
    second->Documents().Document()->GetDictionary()->AddLanguage(L"French");
    second->SectionWindows().OnSectionsChanged();
    ASSERT_EQ(2, second->SectionWindows().NumWindows());
    frame->SectionWindows().SetSelected(0);
    second->SectionWindows().SetSelected(1);
    ASSERT_EQ(1, tApp()->nSelectedSection);
    ASSERT_EQ(own[0], frame->SectionWindows().GetSelectedSectionWindow());
  }

  tcDocument* first = nullptr;
  CSection* firstWindow = nullptr;
  CFrameWindow* second = nullptr;
};

// A second main window that opens, shows and closes a document leaves the
// first one's document windows alone: making it destroyed them, as did its
// open and its close (one list of document windows for the whole program).
TEST_F(TwoMainWindowsTest, EachMainWindowKeepsItsOwnDocumentWindows) {
  wxWeakRef<wxWindow> kept(CZVWindow::FromBase(firstWindow));
  const struct {
    const char* step;
    std::function<void()> take;
    int secondWindows;
  } steps[] = {
      {"the second main window made", [&] { MakeSecond(); }, 0},
      {"a document opened in it", [&] { second->Documents().OpenDocument(SampleCopy(L"Second.nomyra"), true, true); }, 1},
      {"its document closed", [&] { ASSERT_TRUE(second->Documents().TryCloseCurrentDocument()); }, 0},
      {"another opened in it", [&] { second->Documents().OpenDocument(SampleCopy(L"Third.nomyra"), true, true); }, 1},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.take();
    wxTheApp->ProcessPendingEvents();
    ASSERT_TRUE(kept) << "the first main window's document window was destroyed";
    EXPECT_EQ(1, frame->SectionWindows().NumWindows());
    EXPECT_EQ(firstWindow, frame->SectionWindows().WindowAt(0));
    EXPECT_EQ(first, firstWindow->GetDocument());
    EXPECT_EQ(s.secondWindows, second->SectionWindows().NumWindows());
    // The program's list holds the windows of both, each main window's in
    // its own order.
    EXPECT_EQ(1 + s.secondWindows, tGetNumZVWindows());
    EXPECT_NE(-1, tGetZVWindowIndex(firstWindow));
    for (int i = 0; i < s.secondWindows; ++i) {
      CSection* w = dynamic_cast<CSection*>(second->SectionWindows().WindowAt(i));
      ASSERT_NE(nullptr, w);
      EXPECT_EQ(second->Documents().Document(), w->GetDocument());
      EXPECT_EQ(second, CZVWindow::FromBase(w)->GetParent());
    }
  }
  // The first main window is the main window again once the second goes:
  // its commands' host, with its tools.
  CloseSecond();
  ASSERT_EQ(frame, tFrameWindow());
  EXPECT_TRUE(kept);
  EXPECT_TRUE(tCommands().State().document);
  EXPECT_EQ(firstWindow, tSectionCommandTarget(tCommands().Context()));
  EXPECT_EQ(first->GetSection(0), tToolHost().SelectedSection(first));
}

// A script a document window's link starts works on that window's document
// (g_pDoc), whichever main window opened a document last: the first
// window's script changed the second's document.
TEST_F(TwoMainWindowsTest, AScriptAWindowsLinkStartsWorksOnThatWindowsDocument) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  tcDocument* other = second->Documents().Document();
  CSection* otherWindow = dynamic_cast<CSection*>(second->SectionWindows().WindowAt(0));
  ASSERT_NE(nullptr, otherWindow);
  ASSERT_EQ(other, tScriptDocument()) << "the scripts were not handed the document opened last";
  ASSERT_TRUE(tInitLuaAPI());
  const struct {
    const char* window;
    CSection* w;
    tcDocument* changed;
    tcDocument* left;
  } cases[] = {
      {"the first main window's", firstWindow, first, other},
      {"the second main window's", otherWindow, other, first},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    first->ClearDirty();
    other->ClearDirty();
    EXPECT_TRUE(c.w->DispatchLink(L"plov://LUA_CMD:function main() g_pDoc:SetDirty() end", false));
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(c.changed->IsDirty()) << "the script did not work on its window's document";
    EXPECT_FALSE(c.left->IsDirty()) << "the script worked on the other main window's document";
  }
  EXPECT_EQ(other, tScriptDocument());
  first->ClearDirty();
  other->ClearDirty();
}

// A script file dropped on a main window works on that window's document,
// not on the one opened last (the other main window's).
TEST_F(TwoMainWindowsTest, AScriptDroppedOnAMainWindowWorksOnItsDocument) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  tcDocument* other = second->Documents().Document();
  ASSERT_EQ(other, tScriptDocument());
  const std::wstring script = m_dir.wpath() + L"/Dropped.lua";
  testsupport::WriteFile(tToUTF8(script), "function main() g_pDoc:SetDirty() return '' end\n");
  ASSERT_TRUE(tInitLuaAPI());
  first->ClearDirty();
  other->ClearDirty();
  services->messages->answer = wxYES;
  tApp()->SetNoUserInteraction(false);
  frame->HandleDroppedFiles({script});
  tApp()->SetNoUserInteraction(true);
  EXPECT_TRUE(first->IsDirty()) << "the script did not work on the document of the window it was dropped on";
  EXPECT_FALSE(other->IsDirty()) << "the script worked on the other main window's document";
  first->ClearDirty();
  other->ClearDirty();
}

// A main window's method a script calls (the sections changed, the
// statistics, the error check) runs for the main window that holds the
// script's document, whichever main window the script named or chose its
// command: the first window's windows were made again for the second's
// document, which gained a section it then showed no window for.
TEST_F(TwoMainWindowsTest, AScriptsMainWindowMethodRunsForTheWindowThatHoldsItsDocument) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  tcDocument* other = second->Documents().Document();
  ASSERT_EQ(1, second->SectionWindows().NumWindows());
  other->GetDictionary()->AddLanguage(L"French");
  tAddLuaAPIExtension(tlRegisterWindowAPI);
  ASSERT_TRUE(tInitLuaAPI());
  {
    tcCommandRegistry::tcHostScope host(tCommands(), frame);
    tcScriptDocumentScope script(other);
    std::wstring result;
    ASSERT_EQ(0, tLuaExecuteScriptFromString(L"function main() return tostring(tFrameWindow():OnSectionsChanged()) end",
                                          result, "main", 0))
        << tToUTF8(result);
    EXPECT_EQ(L"true", result);
  }
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(2, second->SectionWindows().NumWindows()) << "the document's main window shows no window of its new section";
  ASSERT_EQ(1, frame->SectionWindows().NumWindows());
  EXPECT_EQ(firstWindow, frame->SectionWindows().WindowAt(0)) << "the other main window's windows were made again";
  other->ClearDirty();
}

// A script's DoExportByIOName exports its document by the main window that
// holds it: its status bar tells where the file went. Called on
// tFrameWindow() (the one made last), it told it in that one's.
TEST_F(TwoMainWindowsTest, AScriptsExportByNameGoesThroughTheWindowThatHoldsItsDocument) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  ASSERT_EQ(second, tFrameWindow());
  const std::wstring written = m_dir.wpath() + L"/index.txt";
  services->files->answerWith = [&written](const std::wstring&, const std::wstring&) { return written; };
  tAddLuaAPIExtension(tlRegisterWindowAPI);
  ASSERT_TRUE(tInitLuaAPI());
  frame->GetStatusBar()->SetStatusText("", 0);
  second->GetStatusBar()->SetStatusText("", 0);
  {
    tcScriptDocumentScope script(first);
    std::wstring result;
    ASSERT_EQ(0, tLuaExecuteScriptFromString(L"function main() tFrameWindow():DoExportByIOName("
                                             L"'Index (Entry List with sort-by if applied)') end",
                                             result, "main", 0))
        << tToUTF8(result);
  }
  services->files->answerWith = nullptr;
  EXPECT_TRUE(tFileExists(written));
  EXPECT_NE(std::wstring::npos, frame->GetStatusBar()->GetStatusText(0).ToStdWstring().find(written))
      << "not told in the main window that holds the document";
  EXPECT_TRUE(second->GetStatusBar()->GetStatusText(0).empty()) << "told in the main window made last";
}

// The Edit menu's tag commands for all sections act on the document windows
// of the main window they run for: its Clear tags (the toolbar's) cleared the
// tags of the other main window's document too, its Tag all tagged them.
TEST_F(TwoMainWindowsTest, TheAllSectionsTagCommandsActOnTheirOwnMainWindowsDocument) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  tcDocument* other = second->Documents().Document();
  CSection* otherWindow = dynamic_cast<CSection*>(second->SectionWindows().WindowAt(0));
  ASSERT_NE(nullptr, otherWindow);
  tcEntry* own = first->GetSection(0)->GetEntry(0);
  tcEntry* others = other->GetSection(0)->GetEntry(2);
  ASSERT_TRUE(own && others);
  const size_t rows = static_cast<size_t>(otherWindow->Model().List().NumRows());
  ASSERT_GT(rows, 1u);
  const struct {
    const char* command;
    size_t ownAfter;     // tagged in the first main window's window after it
  } cases[] = {
      {"edit.tag.tag_allsections_clearalltags", 0},
      {"edit.tag.tag_allsections_tagall", static_cast<size_t>(firstWindow->Model().List().NumRows())},
      {"edit.tag.tag_allsections_inverttags", static_cast<size_t>(firstWindow->Model().List().NumRows()) - 1},
  };
  tcCommandRegistry& registry = tCommands();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    firstWindow->Tags().ClearAllTags();
    otherWindow->Tags().ClearAllTags();
    firstWindow->Tags().Tag(own);
    otherWindow->Tags().Tag(others);
    {
      tcCommandRegistry::tcHostScope host(registry, frame);
      ASSERT_EQ(teCommandRun::Ran, registry.Run(c.command, tsCommandArguments(), true));
    }
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(c.ownAfter, firstWindow->Tags().GetNumTagged());
    EXPECT_EQ(1u, otherWindow->Tags().GetNumTagged()) << "the other main window's tags changed";
    EXPECT_TRUE(otherWindow->Tags().IsTagged(others));
  }
  firstWindow->Tags().ClearAllTags();
  otherWindow->Tags().ClearAllTags();
}

// The refresh of a database document's status selects the current entries
// anew in the windows of that document, its list brought back to them; it
// did so in every main window's document windows, moving another main
// window's list too.
TEST_F(TwoMainWindowsTest, TheDocumentStatusRefreshReselectsInItsOwnDocumentsWindowsOnly) {
  if (!dbtest::HaveSQLite(m_dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring database = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/status.sqlite|zv_";
  {
    dbtest::ScopedSettings settings;
    ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(database));
  }
  ASSERT_NO_FATAL_FAILURE(MakeSecond(L"anna:secret?odbc|" + database));
  ASSERT_GT(second->SectionWindows().NumWindows(), 0);
  CSection* windows[] = {firstWindow, dynamic_cast<CSection*>(second->SectionWindows().WindowAt(0))};
  ASSERT_NE(nullptr, windows[1]);
  // Each window stands on its first row, its list scrolled to its last.
  for (CSection* w : windows) {
    const int rows = w->Model().List().NumRows();
    ASSERT_GT(rows, 1);
    w->Model().Selection().SelectEntry(w->Model().List().RowEntry(0)->GetID(), true);
    w->Model().Selection().ListReportsRow(rows - 1);
  }
  {
    tcCommandRegistry::tcHostScope host(tCommands(), second);
    ASSERT_EQ(teCommandRun::Ran, tCommands().Run("window.refresh_document_status", tsCommandArguments(), true));
  }
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(0, windows[1]->Model().Selection().ShownRow()) << "the database's window shows its entry again";
  EXPECT_EQ(firstWindow->Model().List().NumRows() - 1, firstWindow->Model().Selection().ShownRow())
      << "the other main window's list was moved";
  EXPECT_EQ(firstWindow->Model().List().RowEntry(0), firstWindow->Model().Selection().SelectedEntry());
}

// The entries of an AI answer (in the first window's term field, its index)
// and, with "AutoSaveChanges" on, the save after
// them go to the document of the window the query was run for: the save
// wrote the document of the main window made last.
TEST_F(TwoMainWindowsTest, TheAIsSaveAfterItsEntriesSavesTheDocumentTheyWentInto) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  ASSERT_EQ(second, tFrameWindow());
  tcDocument* other = second->Documents().Document();
  other->SetDirty(true);
  tOptions()->SetBool(L"/OpenAI", L"AutoSaveChanges", true);
  tsCommandContext context;
  {
    tcSectionChoosingScope choosing(firstWindow);
    context = tCommands().Context();
  }
  ASSERT_EQ(firstWindow, tSectionCommandTarget(context));
  const int rows = firstWindow->Model().List().NumRows();
  tFrameAIWindows()->CreateEntries(context, {L"pressure gauge"});
  tOptions()->SetBool(L"/OpenAI", L"AutoSaveChanges", false);
  EXPECT_EQ(rows + 1, firstWindow->Model().List().NumRows()) << "no entry in the window the query was run for";
  EXPECT_FALSE(first->IsDirty()) << "the document the entry went into was not saved";
  EXPECT_TRUE(other->IsDirty()) << "the other main window's document was saved";
  // What was saved is the new entry, as a reopen reads it.
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  frame->Documents().OpenDocument(sample, true, true);
  tcDocument* reopened = frame->Documents().Document();
  ASSERT_NE(nullptr, reopened);
  bool found = false;
  for (int i = 0; i < reopened->GetSection(0)->GetNumEntries(); ++i)
    found = found || tEntryNameForUser(reopened->GetSection(0)->GetEntry(i)) == L"pressure gauge";
  EXPECT_TRUE(found) << "the saved file has no \"pressure gauge\"";
}

// The main toolbar shows its own main window's document and state: its
// sort choice is built for that document and sets that document's index-by
// field, and its tools are greyed by that window's state, not by the state
// of the main window made last.
TEST_F(TwoMainWindowsTest, TheMainToolbarShowsItsOwnWindowsDocumentAndState) {
  const std::wstring tmx = m_dir.wpath() + L"/memory.tmx";
  ASSERT_TRUE(wxCopyFile(NOMYRA_TESTDATA_DIR "/interop/memory.tmx", wxString(tmx)));
  const struct {
    const char* second;
    std::wstring file;
  } cases[] = {{"the second main window without a document", L""}, {"the second main window with a TMX file", tmx}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    ASSERT_NO_FATAL_FAILURE(MakeSecond(c.file));
    // Rebuilt, as a change of the structure or the sort fields rebuilds it.
    frame->Toolbar().Create();
    CZVMainToolbar* bar = frame->Toolbar().GetMainToolbar();
    ASSERT_NE(nullptr, bar);
    EXPECT_TRUE(bar->GetToolEnabled(frameid::kFileSave));
    EXPECT_TRUE(bar->GetToolEnabled(frameid::kEntryNew));
    wxChoice* choice = bar->GetSortChoice();
    ASSERT_NE(nullptr, choice);
    const std::vector<tsSortByItem> items = tTermbaseSortItems(first);
    ASSERT_GT(items.size(), 1u);
    ASSERT_EQ(items.size(), choice->GetCount());
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(wxString(items[i].text), choice->GetString(i));
    EXPECT_EQ(items[1].attribute, tIndexByOf(first));
    for (int pick : {0, 1}) {
      choice->SetSelection(pick);
      wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
      chosen.SetEventObject(choice);
      chosen.SetInt(pick);
      choice->GetEventHandler()->ProcessEvent(chosen);
      EXPECT_EQ(pick == 0 ? nullptr : items[1].attribute, tIndexByOf(first)) << "item " << pick;
    }
    CloseSecond();
  }
}

// Each main window's sort choice is the index of its own document, and
// each shows its own: there was one index for the program, so the second
// main window's document took the first's index, and the first window's
// choice followed what the second chose.
TEST_F(TwoMainWindowsTest, EachMainWindowsSortChoiceIndexesItsOwnDocument) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  tcDocument* docs[] = {first, second->Documents().Document()};
  CZVMainToolbar* bars[] = {frame->Toolbar().GetMainToolbar(), second->Toolbar().GetMainToolbar()};
  std::vector<tsSortByItem> items[2];
  for (int w = 0; w < 2; ++w) {
    ASSERT_NE(nullptr, bars[w]);
    ASSERT_NE(nullptr, bars[w]->GetSortChoice());
    items[w] = tTermbaseSortItems(docs[w]);
    ASSERT_GT(items[w].size(), 1u);
  }
  const auto choose = [&](int w, int pick) {
    wxChoice* choice = bars[w]->GetSortChoice();
    choice->SetSelection(pick);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetEventObject(choice);
    chosen.SetInt(pick);
    choice->GetEventHandler()->ProcessEvent(chosen);
  };
  const struct {
    const char* step;
    int window, pick;  // window -1: none chosen, as opened
    int shown[2];      // each window's choice (and its document's index) after it
  } steps[] = {{"both as opened", -1, 0, {1, 1}},
               {"the second chooses no index", 1, 0, {1, 0}},
               {"the first chooses no index", 0, 0, {0, 0}},
               {"the second chooses its term field", 1, 1, {0, 1}},
               {"the first chooses its term field", 0, 1, {1, 1}}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    if (s.window >= 0) choose(s.window, s.pick);
    for (int w = 0; w < 2; ++w) {
      SCOPED_TRACE(w == 0 ? "the first main window" : "the second");
      EXPECT_EQ(s.shown[w], bars[w]->GetSortChoice()->GetSelection());
      EXPECT_EQ(s.shown[w] ? items[w][1].attribute : nullptr, tIndexByOf(docs[w]));
    }
  }
  // A document's index goes with it; the other's stays.
  CloseSecond();
  EXPECT_EQ(items[0][1].attribute, tIndexByOf(first));
}

// The multi-document search searches the document of the main window that
// opened it beside the loaded ones.
TEST_F(TwoMainWindowsTest, TheMultiDocumentSearchSearchesItsOwnWindowsDocument) {
  frame->ToolWindows().OpenMultiDocumentManager(0);
  auto* manager = dynamic_cast<CDlgMultiDocumentManager*>(frame->ToolWindows().GetMultiDocumentManager());
  ASSERT_NE(nullptr, manager);
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  CPanelMultiDocumentManagerSearch* panel = manager->GetSearchPanel();
  // The first concept's first term ("en=term; de=...").
  const std::vector<std::wstring> concepts = tTermbaseConceptTerms(first);
  ASSERT_FALSE(concepts.empty());
  const size_t from = concepts[0].find(L'=') + 1;
  const std::wstring term = concepts[0].substr(from, concepts[0].find(L';') - from);
  ASSERT_FALSE(term.empty()) << tToUTF8(concepts[0]);
  panel->DoSearch(term);
  const tsResultsTest& results = panel->GetResults();
  ASSERT_FALSE(results.aMatches.empty()) << "nothing found of \"" << tToUTF8(term) << "\"";
  for (const tsMatchInfo& m : results.aMatches)
    EXPECT_EQ(first, m.pDoc) << "a match of another document: " << tToUTF8(m.sText);
}

// The tools act on the document windows of the main window that holds the
// document they were run on: its section, its windows rebuilt when its
// sections change.
TEST_F(TwoMainWindowsTest, TheToolsActOnTheWindowsOfTheirDocumentsMainWindow) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  tcDocument* other = second->Documents().Document();
  wxWeakRef<wxWindow> secondsWindow(CZVWindow::FromBase(second->SectionWindows().WindowAt(0)));
  tiToolHost& host = tToolHost();
  EXPECT_EQ(first->GetSection(0), host.SelectedSection(first));
  EXPECT_EQ(other->GetSection(0), host.SelectedSection(other));
  tcEntry* entry = first->GetSection(0)->GetEntry(0);
  EXPECT_EQ(static_cast<CZVWindowBase*>(firstWindow), host.SectionWindowOf(entry));
  // The sections changed: the first main window's windows are made again,
  // the second's stay.
  wxWeakRef<wxWindow> before(CZVWindow::FromBase(firstWindow));
  host.SectionsChanged(first);
  wxTheApp->ProcessPendingEvents();
  EXPECT_FALSE(before) << "the first main window's windows were not made again";
  ASSERT_EQ(1, frame->SectionWindows().NumWindows());
  EXPECT_EQ(first, dynamic_cast<CSection*>(frame->SectionWindows().WindowAt(0))->GetDocument());
  EXPECT_TRUE(secondsWindow) << "the second main window's window was made again";
}

// View > Show/hide tree ("view.tree") toggles the trees of the main window
// it was run in, and the AI settings stand over that main window: the
// command toggled every main window's trees, and the settings stood over
// the main window made last.
TEST_F(TwoMainWindowsTest, ViewCommandsActInTheMainWindowTheyWereRunIn) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  CSection* secondsWindow = dynamic_cast<CSection*>(second->SectionWindows().WindowAt(0));
  ASSERT_NE(nullptr, secondsWindow);
  const struct {
    const char* name;
    CSection* chooser;
    CFrameWindow* frame;
  } runs[] = {{"run for the first main window's window", firstWindow, frame},
              {"run for the second's", secondsWindow, second}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    const bool firstShown = firstWindow->Tree().IsShown(), secondShown = secondsWindow->Tree().IsShown();
    tsCommandContext context;
    {
      tcSectionChoosingScope choosing(r.chooser);
      ASSERT_EQ(teCommandRun::Ran, tCommands().Run("view.tree", {}, false));
      context = tCommands().Context();
    }
    EXPECT_EQ(r.chooser == firstWindow, firstShown != firstWindow->Tree().IsShown());
    EXPECT_EQ(r.chooser == secondsWindow, secondShown != secondsWindow->Tree().IsShown());
    wxWindow* over = nullptr;
    {
      uitest::ModalAnswers answers({[&over](wxDialog* d) {
        over = d->GetParent();
        d->EndModal(wxID_CANCEL);
      }});
      tFrameAIWindows()->ShowSettings(context);
      ASSERT_EQ(1u, answers.titles.size()) << "no settings dialog was shown";
    }
    EXPECT_EQ(static_cast<wxWindow*>(r.frame), over) << "the AI settings stood over another main window";
  }
}

// What each main window keeps of its own, with a second main window open
// beside it: its section slots (the entries it keeps selected, which the
// program must not reload under it), its find dialog's windows, the
// section the word window's links reach, the window its list puts the
// focus in at start-up and its TMX language. One list of slots, positions
// in the program's window list and one TMX language for the program gave
// each of them to the wrong main window.
TEST_F(TwoMainWindowsTest, EachMainWindowKeepsWhatIsItsOwn) {
  const std::wstring tmx = m_dir.wpath() + L"/memory.tmx";
  const auto pressIn = [](wxWindow* dialog, int action) {
    wxCommandEvent e(wxEVT_BUTTON, FindDialogId(action));
    dialog->GetEventHandler()->ProcessEvent(e);
  };
  const auto windowOf = [](CFrameWindow* f) { return dynamic_cast<CSection*>(f->SectionWindows().WindowAt(0)); };
  bool firstReplaced = false;  // the case closed the sample in the first main window
  const struct {
    const char* name;
    std::function<void()> check;
  } cases[] = {
      {"the entries selected in each main window stay protected",
       [&] {
         firstWindow->Model().Selection().SelectEntry(first->GetSection(0)->GetEntry(1)->GetID(), false);
         tcNode* firstSelected = firstWindow->Model().Selection().SelectedEntry();
         ASSERT_NE(nullptr, firstSelected);
         ASSERT_TRUE(tApp()->IsProtected(firstSelected));
         ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
         CSection* secondsWindow = windowOf(second);
         ASSERT_NE(nullptr, secondsWindow);
         secondsWindow->Model().Selection().SelectEntry(second->Documents().Document()->GetSection(0)->GetEntry(2)->GetID(), false);
         tcNode* secondSelected = secondsWindow->Model().Selection().SelectedEntry();
         ASSERT_NE(nullptr, secondSelected);
         EXPECT_TRUE(tApp()->IsProtected(firstSelected)) << "the second main window's document took the first's slots";
         EXPECT_TRUE(tApp()->IsProtected(secondSelected));
         // The selected section is the host's: its own slot.
         tcSection* slot = tApp()->GetSelectedSectionSlot();
         ASSERT_NE(nullptr, slot);
         EXPECT_EQ(secondSelected, slot->pSelectedEntry);
         CloseSecond();
         EXPECT_TRUE(tApp()->IsProtected(firstSelected)) << "lost when the second main window went";
         EXPECT_FALSE(tApp()->IsProtected(secondSelected)) << "the closed document's entry is still held";
         slot = tApp()->GetSelectedSectionSlot();
         ASSERT_NE(nullptr, slot);
         EXPECT_EQ(firstSelected, slot->pSelectedEntry);
       }},
      {"the find dialog of each main window acts on its own windows",
       [&] {
         ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
         CSection* windows[] = {firstWindow, windowOf(second)};
         CFrameWindow* frames[] = {frame, second};
         for (int own = 0; own < 2; ++own) {
           SCOPED_TRACE(own == 0 ? "the first main window's dialog" : "the second's");
           for (CSection* w : windows) w->Tags().ClearAllTags();
           frames[own]->ToolWindows().OpenFindDialog(0);
           auto* dialog = dynamic_cast<CDlgSearchAndReplace*>(frames[own]->ToolWindows().GetFindDialog());
           ASSERT_NE(nullptr, dialog);
           dialog->GetFindCtrl()->SetValue(L"term");
           pressIn(dialog, ID_FIND_TAG);
           EXPECT_GE(windows[own]->Tags().GetNumTagged(), 1u) << "nothing tagged in the dialog's own window";
           EXPECT_EQ(0u, windows[1 - own]->Tags().GetNumTagged()) << "entries tagged in the other main window";
           const tcNode* before = windows[1 - own]->Model().Selection().SelectedEntry();
           pressIn(dialog, ID_FIND_NEXT);
           tcEntry* found = dialog->GetEngine().pFoundEntry;
           ASSERT_NE(nullptr, found);
           EXPECT_EQ(frames[own]->Documents().Document(), found->GetDoc());
           EXPECT_EQ(found, windows[own]->Model().Selection().SelectedEntry()) << "the match was not shown in its window";
           EXPECT_EQ(before, windows[1 - own]->Model().Selection().SelectedEntry());
           dialog->Destroy();
           wxTheApp->ProcessPendingEvents();
         }
       }},
      {"the word window's links reach their own main window's section",
       [&] {
         ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
         CSection* windows[] = {firstWindow, windowOf(second)};
         CFrameWindow* frames[] = {frame, second};
         ASSERT_NE(nullptr, windows[1]);
         tiWordWindowLinks& links = tService<tiWordWindowLinks>();
         const struct {
           const char* link;
           std::function<void(wxWindow*, uint32_t)> follow;
         } links_[] = {{"a section's link", [&](wxWindow* f, uint32_t id) { links.SectionLink(f, 0, id, L""); }},
                       {"EDIT", [&](wxWindow* f, uint32_t id) { links.EditEntry(f, id); }}};
         for (const auto& l : links_)
           for (int own = 0; own < 2; ++own) {
             SCOPED_TRACE(std::string(l.link) + (own == 0 ? ", the first main window's" : ", the second's"));
             for (CSection* w : windows) w->Model().Selection().SelectEntry(w->GetDocument()->GetSection(0)->GetEntry(0)->GetID(), false);
             const uint32_t id = frames[own]->Documents().Document()->GetSection(0)->GetEntry(2)->GetID();
             l.follow(frames[own], id);
             ASSERT_NE(nullptr, windows[own]->Model().Selection().SelectedEntry());
             EXPECT_EQ(id, windows[own]->Model().Selection().SelectedEntry()->GetID()) << "the link missed its window";
             EXPECT_EQ(windows[1 - own]->GetDocument()->GetSection(0)->GetEntry(0),
                       windows[1 - own]->Model().Selection().SelectedEntry())
                 << "the link went to the other main window's section";
           }
       }},
      {"the list's first idle pass focuses its own main window's selected window",
       [&] {
         ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
         CSection* secondsWindow = windowOf(second);
         ASSERT_NE(nullptr, secondsWindow);
         firstWindow->SetFocus();
         second->SectionStartupCountdown() = second->Documents().Document()->GetNumSections();
         tApp()->SetSelectedSection(0);
         wxIdleEvent idle;
         secondsWindow->GetEventHandler()->ProcessEvent(idle);
         EXPECT_EQ(second->Documents().Document()->GetNumSections() - 1, second->SectionStartupCountdown());
         ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() != nullptr; }, 5000)) << "no focus at all";
         EXPECT_EQ(second, tFrameWindowOf(wxWindow::FindFocus())) << "the focus went to the other main window";
         second->SectionStartupCountdown() = 0;
       }},
      {"the tagged word count counts its own main window's tagged entries",
       [&] {
         ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
         CSection* secondsWindow = windowOf(second);
         ASSERT_NE(nullptr, secondsWindow);
         tcEntry* own = first->GetSection(0)->GetEntry(0);
         tcEntry* others = second->Documents().Document()->GetSection(0)->GetEntry(2);
         // Each entry's row names it ("(ID 3)" for a concept), as the page shows it.
         const auto rowText = [](const tcEntry* e) {
           const std::wstring t = tGetEntryFriendlyString(e).substr(0, 100);
           const size_t from = t.find_first_not_of(L' '), to = t.find_last_not_of(L' ');
           return from == std::wstring::npos ? std::wstring() : t.substr(from, to - from + 1);
         };
         const std::wstring ownText = rowText(own), othersText = rowText(others);
         ASSERT_FALSE(ownText.empty());
         ASSERT_NE(ownText, othersText);
         firstWindow->Tags().Tag(own);
         secondsWindow->Tags().Tag(others);
         const int engine = tApp()->Switches().nWebLayoutEngine;
         tApp()->Switches().nWebLayoutEngine = 0;  // a page read as it is set
         tHTMLPopupClose();
         frame->ToolWindows().WordCountTagged(first);
         tApp()->Switches().nWebLayoutEngine = engine;
         tcPopup* popup = tGetHTMLPopup();
         ASSERT_NE(nullptr, popup);
         wxHtmlWindow* page = popup->GetView() ? dynamic_cast<wxHtmlWindow*>(popup->GetView()->GetWindow()) : nullptr;
         ASSERT_NE(nullptr, page);
         const std::wstring text = page->ToText().ToStdWstring();
         tHTMLPopupClose();
         EXPECT_NE(std::wstring::npos, text.find(ownText)) << tToUTF8(text);
         EXPECT_EQ(std::wstring::npos, text.find(othersText)) << "the other main window's tagged entry was counted";
       }},
      {"a TMX language chosen in one main window leaves the other's list",
       [&] {
         ASSERT_TRUE(wxCopyFile(NOMYRA_TESTDATA_DIR "/interop/memory.tmx", wxString(tmx)));
         ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
         firstReplaced = true;
         frame->Documents().OpenDocument(tmx, true, true);
         tcDocument* firstTMX = frame->Documents().Document();
         ASSERT_NE(nullptr, firstTMX);
         const std::wstring secondFile = m_dir.wpath() + L"/memory2.tmx";
         ASSERT_TRUE(wxCopyFile(wxString(tmx), wxString(secondFile)));
         ASSERT_NO_FATAL_FAILURE(MakeSecond(secondFile));
         tcDocument* secondTMX = second->Documents().Document();
         CSection* windows[] = {windowOf(frame), windowOf(second)};
         ASSERT_NE(nullptr, windows[0]);
         ASSERT_NE(nullptr, windows[1]);
         const auto rows = [](CSection* w) {
           std::vector<std::wstring> out;
           for (int i = 0; i < w->Model().List().Rows().GetNum(); ++i) out.push_back(w->Model().List().Rows().GetRowValue(i));
           return out;
         };
         EXPECT_EQ(L"en", tTMXLanguageOf(firstTMX));
         EXPECT_EQ(L"en", tTMXLanguageOf(secondTMX));
         const std::vector<std::wstring> english = rows(windows[0]);
         ASSERT_EQ(5u, english.size());
         wxChoice* choice = second->Toolbar().GetMainToolbar()->GetSortChoice();
         ASSERT_NE(nullptr, choice);
         const int german = choice->FindString("de");
         ASSERT_GE(german, 0);
         choice->SetSelection(german);
         wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
         chosen.SetEventObject(choice);
         chosen.SetInt(german);
         choice->GetEventHandler()->ProcessEvent(chosen);
         EXPECT_EQ(L"de", tTMXLanguageOf(secondTMX));
         EXPECT_EQ(L"en", tTMXLanguageOf(firstTMX)) << "the second main window's choice became the first's";
         EXPECT_EQ(english, rows(windows[0])) << "the first main window's list follows the second's language";
         EXPECT_NE(english, rows(windows[1])) << "the second main window's list did not follow its choice";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
    CloseSecond();
    // Each case starts from the first main window with the sample.
    if (firstReplaced) {
      firstReplaced = false;
      if (tcDocument* doc = frame->Documents().Document()) doc->ClearDirty();
      ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
      frame->Documents().OpenDocument(sample, true, true);
      first = frame->Documents().Document();
      firstWindow = dynamic_cast<CSection*>(frame->SectionWindows().WindowAt(0));
      ASSERT_NE(nullptr, firstWindow);
    }
  }
}

// The stress tester follows the document of the main window it drives, not
// the document a script made the current one.
TEST_F(TwoMainWindowsTest, TheStressTesterFollowsTheDocumentOfTheMainWindow) {
  tcDocument own;
  own.CreateEmptyPlovDTD();
  ASSERT_TRUE(own.CreateDoc(L"A script's own"));
  tApp()->AppSetDoc(&own);
  EXPECT_EQ(first, tService<tiStressTestWindows>().ShownDocument());
  tApp()->AppSetDoc(first);
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  EXPECT_EQ(second->Documents().Document(), tService<tiStressTestWindows>().ShownDocument());
  tApp()->AppForgetDoc(&own);
}

}  // namespace

// The text-commands menu a script asks for shows over the window its
// command was run for: it showed over the main window made last.
TEST_F(TwoMainWindowsTest, TheTextCommandsMenuShowsOverTheWindowItsCommandRanFor) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  CSection* secondsWindow = dynamic_cast<CSection*>(second->SectionWindows().WindowAt(0));
  ASSERT_NE(nullptr, secondsWindow);
  for (CSection* chooser : {firstWindow, secondsWindow}) {
    SCOPED_TRACE(chooser == firstWindow ? "run for the first main window's window" : "run for the second's");
    {
      tcSectionChoosingScope choosing(chooser);
      ASSERT_EQ(teCommandRun::Ran, tCommands().Run("menu.text_commands", {L"gauge"}, false));
    }
    ASSERT_EQ(2u, services->windows->lastArgs.size());
    EXPECT_EQ(L"gauge", services->windows->lastArgs[0]);
    EXPECT_EQ(static_cast<tiCommandTarget*>(chooser), tCommandTargetOfHandle(services->windows->lastArgs[1]));
  }
  EXPECT_EQ(nullptr, tCommandTargetOfHandle(L"0"));
  EXPECT_EQ(nullptr, tCommandTargetOfHandle(L"not a handle"));
}

// The word-processor integration window's F3 and F6 searches, its
// multi-document search and a multi-document result's new entry act on the
// integration window's own main window: they went to the main window made
// last, its selected window, its multi-document window and its document.
TEST_F(TwoMainWindowsTest, TheIntegrationWindowsSearchesAndResultsActOnItsOwnMainWindow) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  ASSERT_EQ(second, tFrameWindow());
  CSection* secondsWindow = dynamic_cast<CSection*>(second->SectionWindows().WindowAt(0));
  ASSERT_NE(nullptr, secondsWindow);
  tcDocument* other = second->Documents().Document();
  std::shared_ptr<tiWordWindowLinks> links = tFrameWordWindowLinks();
  const std::wstring word = L"pressure";

  // F3: the search page of the first main window's selected window searches.
  const std::string othersPage = secondsWindow->Search().GetResultsPage();
  links->SearchF3(frame, word);
  EXPECT_NE(std::string::npos, firstWindow->Search().GetResultsPage().find("pressure"))
      << "the first main window's window did not search";
  EXPECT_EQ(othersPage, secondsWindow->Search().GetResultsPage()) << "the other main window's window searched";

  // The multi-document search opens in the first main window.
  ASSERT_EQ(nullptr, frame->ToolWindows().GetMultiDocumentManager());
  links->MultiDocumentSearch(frame);
  EXPECT_NE(nullptr, frame->ToolWindows().GetMultiDocumentManager()) << "not opened in its own main window";
  EXPECT_EQ(nullptr, second->ToolWindows().GetMultiDocumentManager()) << "opened in the other main window";

  // A match's new entry goes into the first main window's document.
  std::vector<tsWordMatch> matches(1);
  matches[0].doc = first;
  matches[0].headword = L"pressure switch";
  matches[0].lines = {{L"pressure switch", L"en"}, {L"Druckschalter", L"de"}};
  const int firstEntries = first->GetSection(0)->GetNumEntries();
  const int othersEntries = other->GetSection(0)->GetNumEntries();
  const bool quiet = tApp()->GetNoUserInteraction();
  tApp()->SetNoUserInteraction(true);  // nobody to ask: the entry is made
  EXPECT_TRUE(links->MultiDocLink(frame, L"MULTIDOC_CREATE_ENTRY_ALL_LINES/0", matches));
  tApp()->SetNoUserInteraction(quiet);
  EXPECT_EQ(firstEntries + 1, first->GetSection(0)->GetNumEntries()) << "no entry in its own main window's document";
  EXPECT_EQ(othersEntries, other->GetSection(0)->GetNumEntries()) << "an entry in the other main window's document";
}

// What the launch windows do for a command or a script that names no
// document window runs for the main window it was run for: a new entry in
// its selected window, the word processor's command through its
// integration window, the sections' editor over it. Each went to the main
// window made last.
TEST_F(TwoMainWindowsTest, TheLaunchWindowsActForTheMainWindowTheirCommandRunsFor) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  ASSERT_EQ(second, tFrameWindow());
  CSection* secondsWindow = dynamic_cast<CSection*>(second->SectionWindows().WindowAt(0));
  ASSERT_NE(nullptr, secondsWindow);
  tcCommandRegistry& registry = tCommands();

  // A script's new entry of a headword, for no named window.
  {
    const int firstRows = firstWindow->Model().List().NumRows();
    const int othersRows = secondsWindow->Model().List().NumRows();
    const bool quiet = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(true);
    {
      tcCommandRegistry::tcHostScope host(registry, frame);
      tService<tiLaunchWindows>().SectionNewEntry(nullptr, L"pressure switch");
    }
    tApp()->SetNoUserInteraction(quiet);
    EXPECT_EQ(firstRows + 1, firstWindow->Model().List().NumRows()) << "no entry in its own main window";
    EXPECT_EQ(othersRows, secondsWindow->Model().List().NumRows()) << "an entry in the other main window";
  }

  // The word processor's command goes to the first main window's
  // integration window: the other main window has none, and the user was
  // told that it is not open.
  frame->ToolWindows().ToggleWordIntegration();
  ASSERT_NE(nullptr, frame->ToolWindows().GetWordWindow());
  ASSERT_EQ(nullptr, second->ToolWindows().GetWordWindow());
  {
    const size_t told = services->messages->shown.size();
    tcCommandRegistry::tcHostScope host(registry, frame);
    EXPECT_EQ(teCommandRun::Ran, registry.Run("word.command", {L"nothing_to_do"}, false));
    EXPECT_EQ(told, services->messages->shown.size())
        << "told the integration window is not open: " << tToUTF8(services->messages->shown.back().text);
  }
  frame->ToolWindows().ToggleWordIntegration();

  // The sections' editor stands over the main window that holds the
  // document.
  wxWindow* over = nullptr;
  {
    uitest::ModalAnswers answers({[&over](wxDialog* d) {
      over = d->GetParent();
      d->EndModal(wxID_CANCEL);
    }});
    tcCommandRegistry::tcHostScope host(registry, frame);
    EXPECT_EQ(teCommandRun::Ran, registry.Run("documenttools.edit_sections"));
    ASSERT_EQ(1u, answers.titles.size()) << "no sections' editor was shown";
  }
  EXPECT_EQ(static_cast<wxWindow*>(frame), over) << "the sections' editor stood over another main window";
}

// The stress tester started for the first main window drives that one
// while a second was made after it: its document, its selected window for
// the actions, and its main tick alone steps it. It drove the main window
// made last, and both main windows' ticks stepped it.
TEST_F(TwoMainWindowsTest, TheStressTesterDrivesTheMainWindowItWasStartedFor) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  ASSERT_EQ(second, tFrameWindow());
  CSection* secondsWindow = dynamic_cast<CSection*>(second->SectionWindows().WindowAt(0));
  ASSERT_NE(nullptr, secondsWindow);
  tiStressTester& tester = tService<tiStressTester>();
  {
    tcCommandRegistry::tcHostScope host(tCommands(), frame);
    tester.Start();
  }
  EXPECT_EQ(frame, tStressTestFrame());
  EXPECT_EQ(first, tService<tiStressTestWindows>().ShownDocument());
  EXPECT_EQ(firstWindow, GetSectionWindowForAction());
  EXPECT_FALSE(tester.Tick(second)) << "the other main window's tick stepped the run";
  // Its status shows in the title of the main window it drives alone.
  tStressRun().bStressTestsRunning.store(true);
  // The run time, the memory and the clock move between two readings; the
  // rest of the text names the run and its document.
  const auto steady = [](const wxString& text) {
    std::wstring t = text.ToStdWstring();
    for (const std::wstring& field : {std::wstring(L" runtime "), std::wstring(L"|mem_MB="), std::wstring(L"|lastaction[")}) {
      const size_t at = t.find(field);
      if (at == std::wstring::npos) continue;
      size_t end = at + field.size();
      while (end < t.size() && (std::iswdigit(t[end]) || t[end] == L':' || t[end] == L',' || t[end] == L' ')) ++end;
      t.erase(at + field.size(), end - at - field.size());
    }
    return t;
  };
  const std::wstring status = steady(tStressTestGetStatusText());
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status, steady(tester.StatusText(frame)));
  EXPECT_EQ(L"", tester.StatusText(second)) << "the other main window's title tells the run";
  frame->Status().UpdateTitle();
  second->Status().UpdateTitle();
  EXPECT_NE(steady(frame->GetTitle()).find(status), std::wstring::npos) << frame->GetTitle();
  EXPECT_EQ(steady(second->GetTitle()).find(status), std::wstring::npos) << second->GetTitle();
  tStressRun().bStressTestsRunning.store(false);
  frame->Status().UpdateTitle();
  second->Status().UpdateTitle();
  // An action on the selected window's entry: the first main window's.
  tcEntry* own = first->GetSection(0)->GetEntry(1);
  tcEntry* others = second->Documents().Document()->GetSection(0)->GetEntry(1);
  firstWindow->Model().Selection().SelectEntry(own->GetID(), false);
  secondsWindow->Model().Selection().SelectEntry(others->GetID(), false);
  const bool ownBefore = own->IsIncomplete(), othersBefore = others->IsIncomplete();
  tSetStressTestRunning(true);
  tPerformMonkeyAction(first, MA_TOGGLEINCOMPLETE);
  uitest::RunPosted(1000);
  tSetStressTestRunning(false);
  EXPECT_NE(ownBefore, own->IsIncomplete()) << "the action missed the first main window's entry";
  EXPECT_EQ(othersBefore, others->IsIncomplete()) << "the action changed the other main window's entry";
  // The other main window's close leaves the run on the first; the first's
  // own close stops it, and stopped it follows the main window made last.
  tester.MainWindowClosing(second);
  EXPECT_EQ(frame, tStressTestFrame()) << "the other main window's close stopped the run";
  tester.MainWindowClosing(frame);
  EXPECT_EQ(second, tStressTestFrame());
  tester.Stop();
}

// A main window that closes tells the stress tester that it is the one
// closing: each close stopped the run, whichever main window it drove.
TEST_F(TwoMainWindowsTest, AMainWindowsCloseTellsTheStressTesterWhichOneCloses) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  struct tcRecordingTester : tiStressTester {
    const char* ImplementationName() const override { return "test"; }
    void MainWindowClosing(const void* window) override { closing.push_back(window); }
    std::vector<const void*> closing;
  };
  auto recording = std::make_shared<tcRecordingTester>();
  const void* closed = second;
  {
    tcScopedService<tiStressTester> scope(recording);
    second->Documents().Document()->ClearDirty();
    wxWeakRef<wxWindow> gone(second);
    second->Close(true);
    ASSERT_TRUE(uitest::PumpUntil([&] { return !gone; }, 5000)) << "the second main window did not close";
    second = nullptr;
  }
  EXPECT_EQ(std::vector<const void*>{closed}, recording->closing);
  EXPECT_EQ(frame, tFrameWindow());
}

// A tool window of the first main window that goes while a second main
// window is the one made last is forgotten by its main window: the first
// kept the destroyed window and reached it again when it closed its
// document's dialogs.
TEST_F(TwoMainWindowsTest, AToolWindowThatGoesIsForgottenByItsOwnMainWindow) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  ASSERT_EQ(second, tFrameWindow());
  frame->ToolWindows().OpenFindDialog(0);
  wxWindow* dialog = frame->ToolWindows().GetFindDialog();
  ASSERT_NE(nullptr, dialog);
  dialog->Destroy();
  ASSERT_TRUE(uitest::PumpUntil([&] { return frame->ToolWindows().GetFindDialog() == nullptr; }, 5000))
      << "the first main window still holds its destroyed find dialog";
  // Closing the document's dialogs after it reaches no window that has gone.
  frame->ToolWindows().CloseDocumentDialogs();
  EXPECT_EQ(nullptr, frame->ToolWindows().GetFindDialog());
}

// A document server's client that saves the served document saves it
// through the main window that holds it: the save was refused unless that
// was the main window made last.
TEST_F(TwoMainWindowsTest, AServerClientsSaveGoesThroughTheMainWindowThatHoldsTheDocument) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  ASSERT_EQ(second, tFrameWindow());
  tcDocument* other = second->Documents().Document();
  // The window's services of the server, as the program installs them.
  const std::shared_ptr<tiService> before = tNamedService(tiDocServerServices::kServiceName);
  const bool hadManager = tGetServerManager() != nullptr;
  tInstallServerServices(tFrameWindowHolding);
  tcPlovServer server;
  server.Serve(first);
  tiDocServerServices& services = tService<tiDocServerServices>();
  const struct {
    const char* what;
    std::function<bool()> save;
  } saves[] = {{"the client's save", [&] { return services.SaveDocument(server, first); }},
               {"the client's stored entries", [&] {
                  std::set<uint32_t> refused;
                  std::vector<tcUnattendedReporter::tsReport> told;
                  bool unknown = false;
                  return services.SaveStoredEntries(server, first, {first->GetSection(0)->GetEntry(0)->GetID()}, L"", 0,
                                                    refused, told, unknown) &&
                         refused.empty();
                }}};
  for (const auto& s : saves) {
    SCOPED_TRACE(s.what);
    first->SetDirty(true);
    other->SetDirty(true);
    EXPECT_TRUE(s.save()) << "refused";
    EXPECT_FALSE(first->IsDirty()) << "the served document was not saved";
    EXPECT_TRUE(other->IsDirty()) << "the other main window's document was saved";
  }
  server.Serve(nullptr);
  other->ClearDirty();
  tInstallNamedService(tiDocServerServices::kServiceName, before);
  if (!hadManager) tServerManagerDone();
}

// A tool that opens or closes a document does it in the main window its
// command runs for: it did it in the main window made last.
TEST_F(TwoMainWindowsTest, AToolOpensAndClosesDocumentsInTheMainWindowItRunsFor) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  ASSERT_EQ(second, tFrameWindow());
  tcDocument* other = second->Documents().Document();
  const std::wstring third = SampleCopy(L"Third.nomyra");
  tcCommandRegistry::tcHostScope host(tCommands(), frame);
  first->ClearDirty();
  tToolHost().CloseCurrentDocument();
  EXPECT_EQ(nullptr, frame->Documents().Document()) << "the first main window's document is still open";
  EXPECT_EQ(other, second->Documents().Document()) << "the other main window's document was closed";
  tcDocument* opened = tToolHost().OpenDocument(third);
  ASSERT_NE(nullptr, opened);
  EXPECT_EQ(opened, frame->Documents().Document()) << "not opened in the main window the tool runs for";
  EXPECT_EQ(other, second->Documents().Document()) << "opened in the other main window";
}

// What a document window's command tells in the status bar shows in its
// own main window's: it showed in the main window made last.
TEST_F(TwoMainWindowsTest, ADocumentWindowsStatusTextShowsInItsOwnMainWindow) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  ASSERT_EQ(second, tFrameWindow());
  ASSERT_NE(nullptr, frame->GetStatusBar());
  ASSERT_NE(nullptr, second->GetStatusBar());
  firstWindow->Model().Selection().SelectEntry(first->GetSection(0)->GetEntry(0)->GetID(), false);
  frame->GetStatusBar()->SetStatusText(wxEmptyString, 0);
  second->GetStatusBar()->SetStatusText(wxEmptyString, 0);
  {
    tcSectionChoosingScope choosing(firstWindow);
    ASSERT_EQ(teCommandRun::Ran, tCommands().Run("section.create_snapshot", {}, false));
  }
  wxTheApp->ProcessPendingEvents();
  EXPECT_FALSE(frame->GetStatusBar()->GetStatusText(0).empty()) << "nothing told in its own main window";
  EXPECT_TRUE(second->GetStatusBar()->GetStatusText(0).empty())
      << "told in the other main window: " << second->GetStatusBar()->GetStatusText(0);
}

// The backup the storage asks for before the program ends is made of every
// main window's document: only the main window made last had its made, so
// the others' unsaved work was lost.
TEST_F(TwoMainWindowsTest, TheBackupBeforeTheEndIsMadeOfEveryMainWindowsDocument) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  ASSERT_EQ(second, tFrameWindow());
  const std::wstring folder = m_dir.wpath() + L"/Backups";
  const std::wstring before = tInterfaceOptions().BackupFolder;
  tInterfaceOptions().BackupFolder = folder;
  tService<tiStorageWindows>().CreateAutoBackup();
  tInterfaceOptions().BackupFolder = before;
  for (CFrameWindow* w : {frame, second}) {
    SCOPED_TRACE(w == frame ? "the first main window" : "the main window made last");
    EXPECT_NE(std::wstring::npos, w->Documents().GetAutoBackupText().find(L"(" + folder))
        << "no backup: " << tToUTF8(w->Documents().GetAutoBackupText());
  }
  wxArrayString files;
  EXPECT_EQ(2u, wxDir::GetAllFiles(wxString(folder), &files, wxEmptyString, wxDIR_FILES));
}

// Low-power mode is the program's: every main window's timers follow it,
// not only those of the main window made last.
TEST_F(TwoMainWindowsTest, LowPowerModeRetimesEveryMainWindowsTimers) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond());
  ASSERT_EQ(second, tFrameWindow());
  const bool dev = tIsDevBuild();
  for (const bool low : {true, false}) {
    tToggleLowPowerMode();
    ASSERT_EQ(low, tApp()->Switches().bLowPowerMode);
    for (CFrameWindow* w : {frame, second}) {
      SCOPED_TRACE(std::string(w == frame ? "the first main window" : "the main window made last") +
                   (low ? ", low-power mode" : ", normal mode"));
      EXPECT_EQ(tFrameTimerPeriod(teFrameTimer::Main, low, dev), w->Timers().GetTimerPeriod(frameid::kTimerMain));
      EXPECT_EQ(tFrameTimerPeriod(teFrameTimer::UserIdle, low, dev), w->Timers().GetTimerPeriod(frameid::kTimerUserIdle));
      EXPECT_EQ(tFrameTimerPeriod(teFrameTimer::EditQueue, low, dev), w->Timers().GetTimerPeriod(frameid::kTimerEditQueue));
      EXPECT_EQ(low, w->GetTitle().Contains("low power")) << w->GetTitle();
    }
  }
}

// The character helper stands over the main window its command ran for,
// sized to it, whether the Tools menu or a text's command asked for it: it
// stood over the main window made last.
TEST_F(TwoMainWindowsTest, TheCharacterHelperStandsOverTheMainWindowItsCommandRanFor) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond());
  ASSERT_EQ(second, tFrameWindow());
  second->SetSize(wxSize(700, 500));
  tcCommandRegistry& registry = tCommands();
  const struct {
    const char* name;
    CFrameWindow* host;
    const char* command;
    std::vector<std::wstring> arguments;
  } runs[] = {{"Tools menu, first main window", frame, "tools.character_information", {}},
              {"Tools menu, the main window made last", second, "tools.character_information", {}},
              {"a text's command, first main window", frame, "text.character_info", {L"A"}},
              {"a text's command, the main window made last", second, "text.character_info", {L"A"}}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    {
      tcCommandRegistry::tcHostScope host(registry, r.host);
      ASSERT_EQ(teCommandRun::Ran, registry.Run(r.command, r.arguments, true));
    }
    CDlgCharacterHelper* helper = tGetCharacterHelper();
    ASSERT_NE(nullptr, helper) << "no character helper";
    EXPECT_EQ(static_cast<wxWindow*>(r.host), helper->GetParent()) << "it stood over the other main window";
    helper->Destroy();
    wxTheApp->ProcessIdle();
    ASSERT_EQ(nullptr, tGetCharacterHelper());
  }
}

// A script's or a page's help topic ("help.topic", the controller's
// "ShowHelp") shows in the help window of the main window it runs for: it
// showed in the main window made last.
TEST_F(TwoMainWindowsTest, AHelpTopicShowsInTheMainWindowItsCommandRunsFor) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond());
  ASSERT_EQ(second, tFrameWindow());
  tcCommandRegistry& registry = tCommands();
  for (CFrameWindow* host : {frame, second}) {
    SCOPED_TRACE(host == frame ? "run for the first main window" : "run for the main window made last");
    CFrameWindow* other = host == frame ? second : frame;
    {
      tcCommandRegistry::tcHostScope scope(registry, host);
      ASSERT_EQ(teCommandRun::Ran, registry.Run("help.topic", {L"NoSuchTopic"}, false));
    }
    EXPECT_NE(nullptr, host->Help().GetHelpWindow()) << "no help in its own main window";
    EXPECT_EQ(nullptr, other->Help().GetHelpWindow()) << "the help showed in the other main window";
    host->Help().CloseHelpWindows();
    wxTheApp->ProcessIdle();
  }
}

// The HTML popup and a browser window a command asks for open over the main
// window the command runs for, and the browser window is kept by that main
// window: both opened over the main window made last. A popup open over one
// main window opens anew over the other when that one's command asks.
TEST_F(TwoMainWindowsTest, ThePopupAndTheBrowserOpenOverTheMainWindowTheirCommandRunsFor) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond());
  ASSERT_EQ(second, tFrameWindow());
  tcScopedServices scope(WithRealHtmlWindows());
  tApp()->SetNoUserInteraction(false);
  const std::string address = PageAddress("browser-page.html");
  const std::wstring name = L"browser:" + tFromUTF8(address);
  tcCommandRegistry& registry = tCommands();
  for (CFrameWindow* host : {frame, second, frame}) {
    SCOPED_TRACE(host == frame ? "run for the first main window" : "run for the main window made last");
    CFrameWindow* other = host == frame ? second : frame;
    {
      tcCommandRegistry::tcHostScope hostScope(registry, host);
      tHtmlWindows().Popup(L"<p>popup</p>", L"Popup", 300, 200);
      tHtmlWindows().OpenBrowser(address);
    }
    wxTheApp->ProcessIdle();
    ASSERT_NE(nullptr, tGetHTMLPopup()) << "no popup";
    EXPECT_EQ(static_cast<wxWindow*>(host), tGetHTMLPopup()->GetParent()) << "the popup stood over the other main window";
    auto* browser = dynamic_cast<tcModule_wxWindow*>(host->GetFrameModuleManager()->FindNamedModule(name));
    ASSERT_NE(nullptr, browser) << "its own main window keeps no browser window";
    EXPECT_EQ(static_cast<wxWindow*>(host), browser->GetWindow()->GetParent()) << "the browser stood over the other";
    EXPECT_EQ(nullptr, other->GetFrameModuleManager()->FindNamedModule(name)) << "the other main window kept it";
    host->GetFrameModuleManager()->DisposeModule(browser);
  }
  tHTMLPopupClose();
  tApp()->SetNoUserInteraction(true);
  wxTheApp->ProcessIdle();
}

// A command no main window ran (none named, or the one it ran for has gone)
// acts in the controller's main window, whatever it asks of the windows:
// the help topic was refused then, where the popup and the browser window
// stood over the controller's main window. The controller's main window is
// here the first, brought back, not the one made last.
TEST_F(TwoMainWindowsTest, ACommandNoMainWindowRanActsInTheControllersMainWindow) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond());
  frame->TakeOver();
  ASSERT_NE(nullptr, tController());
  ASSERT_EQ(static_cast<CFrameWindowBase*>(frame), tController()->GetFrame());
  ASSERT_EQ(second, tFrameWindow());
  tcScopedServices scope(WithRealHtmlWindows());
  tApp()->SetNoUserInteraction(false);
  const std::string address = PageAddress("no-window-page.html");
  const std::wstring name = L"browser:" + tFromUTF8(address);
  tcCommandRegistry& registry = tCommands();
  bool unattendedShown = false;
  {
    tcCommandRegistry::tcHostScope none(registry, nullptr);
    ASSERT_EQ(nullptr, tCommandFrame()) << "a main window ran it";
    EXPECT_EQ(static_cast<CFrameWindowBase*>(frame), tCommandMainWindow());
    EXPECT_EQ(teCommandRun::Ran, registry.Run("help.topic", {L"NoSuchTopic"}, false)) << "the help topic was refused";
    tHtmlWindows().Popup(L"<p>popup</p>", L"Popup", 300, 200);
    tHtmlWindows().OpenBrowser(address);
  }
  wxTheApp->ProcessIdle();
  EXPECT_NE(nullptr, frame->Help().GetHelpWindow()) << "no help in the controller's main window";
  EXPECT_EQ(nullptr, second->Help().GetHelpWindow()) << "the help showed in the main window made last";
  frame->Help().CloseHelpWindows();
  ASSERT_NE(nullptr, tGetHTMLPopup()) << "no popup";
  EXPECT_EQ(static_cast<wxWindow*>(frame), tGetHTMLPopup()->GetParent());
  auto* browser = dynamic_cast<tcModule_wxWindow*>(frame->GetFrameModuleManager()->FindNamedModule(name));
  ASSERT_NE(nullptr, browser) << "the controller's main window keeps no browser window";
  EXPECT_EQ(nullptr, second->GetFrameModuleManager()->FindNamedModule(name)) << "the main window made last kept it";
  frame->GetFrameModuleManager()->DisposeModule(browser);
  tHTMLPopupClose();
  wxTheApp->ProcessIdle();
  // The stand-in the windows replace answers the same way.
  {
    tcCommandRegistry::tcHostScope none(registry, nullptr);
    tiControllerWindows unattended;
    unattendedShown = unattended.ShowHelpTopic(L"NoSuchTopic");
  }
  EXPECT_TRUE(unattendedShown) << "the stand-in found no main window";
  EXPECT_NE(nullptr, frame->Help().GetHelpWindow()) << "the stand-in's help is not in the controller's main window";
  EXPECT_EQ(nullptr, second->Help().GetHelpWindow());
  frame->Help().CloseHelpWindows();
  tApp()->SetNoUserInteraction(true);
  wxTheApp->ProcessIdle();
  second->TakeOver();
}

// A file chooser, a window of the command's context and a stress run stand
// over (or drive) the main window the command acts in: the one it runs for,
// else the controller's. They took the main window made last when the
// command ran for another one that showed no document, or when no main
// window ran it.
TEST_F(TwoMainWindowsTest, WhatACommandOpensGoesToTheMainWindowItActsIn) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond());
  frame->TakeOver();
  ASSERT_EQ(static_cast<CFrameWindowBase*>(frame), tController()->GetFrame());
  ASSERT_EQ(second, tFrameWindow());
  tcCommandRegistry& registry = tCommands();
  tiStressTester& tester = tService<tiStressTester>();
  const struct {
    const char* name;
    CFrameWindow* host;
    CFrameWindow* actsIn;
  } cases[] = {
      {"no main window ran it", nullptr, frame},
      {"run for the first main window", frame, frame},
      {"run for the main window made last", second, second},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tcCommandRegistry::tcHostScope scope(registry, c.host);
    services->files->parents.clear();
    tDlgFileOpen(L"*.*", m_dir.wpath());
    tDlgFileSave(L"*.*", m_dir.wpath(), L"a.txt");
    EXPECT_EQ((std::vector<wxWindow*>{c.actsIn, c.actsIn}), services->files->parents)
        << "a chooser stood over another main window";
    // A context naming its main window and no document or document window.
    tsCommandContext context;
    context.host = c.host;
    EXPECT_EQ(c.actsIn, tFrameWindowOfCommand(context));
    tester.Start();
    EXPECT_EQ(c.actsIn, tStressTestFrame()) << "the stress test drives another main window";
    tester.Stop();
  }
  second->TakeOver();
}

// A message, a question or a prompt with no window of its own stands over
// the main window the command asking it ran for, and the word count's page
// over the main window it counted in: they stood over the main window made
// last (the controller's), or over no window at all.
TEST_F(TwoMainWindowsTest, AMessageStandsOverTheMainWindowItsCommandRanFor) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"SecondWords.nomyra")));
  ASSERT_EQ(second, tFrameWindow());
  tcScopedServices scope(WithRealMessageBoxes());
  tApp()->SetNoUserInteraction(false);
  tcCommandRegistry& registry = tCommands();
  tcProperties* store = tPreferenceStore();
  ASSERT_NE(nullptr, store);
  const struct {
    const char* name;
    std::function<void()> ask;
  } boxes[] = {
      {"a message", [] { tMessages().Message(L"A message", L"Caption", wxOK, nullptr); }},
      {"a prompt",
       [] {
         std::wstring value = L"x";
         tMessages().AskText(L"A prompt", L"Caption", value, nullptr);
       }},
      {"a question one may silence",
       [store] {
         tMessages().AskDontShowAgain(store, L"/TwoMainWindowsTest", L"silenced", L"A question", L"Caption", wxYES_NO, nullptr,
                                      false);
       }},
  };
  for (CFrameWindow* host : {frame, second}) {
    SCOPED_TRACE(host == frame ? "run for the first main window" : "run for the main window made last");
    for (const auto& box : boxes) {
      SCOPED_TRACE(box.name);
      wxWindow* parent = nullptr;
      {
        uitest::ModalAnswers answers({[&parent](wxDialog* d) {
          parent = d->GetParent();
          d->EndModal(wxID_CANCEL);
        }});
        tcCommandRegistry::tcHostScope hostScope(registry, host);
        box.ask();
        ASSERT_EQ(1u, answers.titles.size()) << "no box was shown";
      }
      EXPECT_EQ(static_cast<wxWindow*>(host), parent) << "it stood over another window";
    }
    {
      tcCommandRegistry::tcHostScope hostScope(registry, host);
      ASSERT_EQ(teCommandRun::Ran, registry.Run("tools.word_count", {}, true));
    }
    ASSERT_NE(nullptr, tGetHTMLPopup()) << "no word count";
    EXPECT_EQ(static_cast<wxWindow*>(host), tGetHTMLPopup()->GetParent()) << "the word count stood over another window";
    tHTMLPopupClose();
    wxTheApp->ProcessIdle();
  }
  tApp()->SetNoUserInteraction(true);
}

// With all sections on, a quick filter run in a document window reaches the
// document windows of its own main window, not those of the other: it
// reached every main window's, whichever document they showed.
TEST_F(TwoMainWindowsTest, AllSectionsReachOnlyTheDocumentWindowsOfTheirOwnMainWindow) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"SecondFilter.nomyra")));
  CSection* secondsWindow = dynamic_cast<CSection*>(second->SectionWindows().WindowAt(0));
  ASSERT_NE(nullptr, secondsWindow);
  const bool all = tApp()->Switches().bAllSections;
  tApp()->Switches().bAllSections = true;
  const std::vector<CSection*> ofFirst = tTargetSectionWindows(firstWindow);
  const std::vector<CSection*> ofSecond = tTargetSectionWindows(secondsWindow);
  tApp()->Switches().bAllSections = all;
  EXPECT_EQ(std::vector<CSection*>{firstWindow}, ofFirst) << "the other main window's document windows were reached";
  EXPECT_EQ(std::vector<CSection*>{secondsWindow}, ofSecond) << "the other main window's document windows were reached";
}

// Each document window lays out as its own main window shows its document
// windows: two side by side stack their lists over their previews, a tabbed
// pair or a single window keeps them beside each other. They judged the
// main window made last and counted every main window's document windows.
TEST_F(TwoMainWindowsTest, EachDocumentWindowFollowsItsOwnMainWindowsLayout) {
  ASSERT_TRUE(frame->SectionWindows().IsTabbedMode());
  // The first: two sections side by side.
  first->GetDictionary()->AddLanguage(L"French");
  frame->SectionWindows().OnSectionsChanged();
  frame->SectionWindows().SetUseTabbedView();
  ASSERT_EQ(2, frame->SectionWindows().NumWindows());
  ASSERT_FALSE(frame->HasTabStrip());
  // The one made last: the same, tabbed.
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  second->Documents().Document()->GetDictionary()->AddLanguage(L"French");
  second->SectionWindows().OnSectionsChanged();
  if (!second->SectionWindows().IsTabbedMode()) second->SectionWindows().SetUseTabbedView();
  ASSERT_EQ(2, second->SectionWindows().NumWindows());
  ASSERT_TRUE(second->HasTabStrip());
  ASSERT_EQ(second, tFrameWindow());
  const struct {
    const char* name;
    CFrameWindow* frame;
    bool sideBySide;
  } windows[] = {{"the first main window, side by side", frame, true},
                 {"the main window made last, tabbed", second, false}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    EXPECT_EQ(w.sideBySide, w.frame->IsSideBySideView());
    for (int i = 0; i < w.frame->SectionWindows().NumWindows(); ++i) {
      CSection* section = dynamic_cast<CSection*>(w.frame->SectionWindows().WindowAt(i));
      ASSERT_NE(nullptr, section);
      section->Sashes().Update();
      EXPECT_EQ(!w.sideBySide, section->Sashes().IsPreviewBeside())
          << "document window " << i << " laid out as the other main window's";
      // Its preview's header asks the main window it is a child of, under a
      // tab strip too.
      const CFrameWindowBase* own = dynamic_cast<const CFrameWindowBase*>(section->GetParent());
      EXPECT_EQ(static_cast<CFrameWindowBase*>(w.frame), own) << "not a child of its main window";
    }
  }
  // One window in each, expanded: a single window keeps its preview beside,
  // though the program has two document windows and neither main window tabs.
  for (CFrameWindow* w : {second, frame}) {
    if (w->SectionWindows().IsTabbedMode()) w->SectionWindows().SetUseTabbedView();
    ASSERT_FALSE(w->HasTabStrip());
    w->SectionWindows().ToggleExpandedView();
    ASSERT_EQ(1, w->SectionWindows().NumWindows());
  }
  for (CFrameWindow* w : {frame, second}) {
    SCOPED_TRACE(w == frame ? "the first main window, expanded" : "the main window made last, expanded");
    CSection* single = dynamic_cast<CSection*>(w->SectionWindows().WindowAt(0));
    ASSERT_NE(nullptr, single);
    single->Sashes().Update();
    EXPECT_TRUE(single->Sashes().IsPreviewBeside()) << "the single window counted the other main window's";
    EXPECT_FALSE(w->IsSideBySideView());
  }
  for (CFrameWindow* w : {second, frame}) w->SectionWindows().ToggleExpandedView();
  // Back to the default for later tests.
  if (!frame->SectionWindows().IsTabbedMode()) frame->SectionWindows().SetUseTabbedView();
  first->ClearDirty();
  second->Documents().Document()->ClearDirty();
}

// The toolbars' icon sizes are the program's: the quick settings' choice
// makes every main window's toolbars again, not only those of the main
// window made last, whichever main window's menu chose it.
TEST_F(TwoMainWindowsTest, TheIconSizesRemakeEveryMainWindowsToolbars) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  ASSERT_EQ(second, tFrameWindow());
  tcCommandRegistry& registry = tCommands();
  // The bitmap size of the main window's section window's toolbar (0: none).
  const auto sectionToolSize = [](CFrameWindow* w) {
    wxWindow* section = dynamic_cast<wxWindow*>(w->SectionWindows().WindowAt(0));
    wxToolBar* bar = section ? dynamic_cast<wxToolBar*>(wxWindow::FindWindowByName(kSectionToolbarName, section)) : nullptr;
    return bar ? bar->GetToolBitmapSize().x : 0;
  };
  const struct {
    const char* command;
    int mainIcons;  // 0: as the default gives
  } runs[] = {{"quick.main_icons.32", 32}, {"quick.main_icons.16", 16}, {"quick.main_icons.default", 0}};
  for (CFrameWindow* chooser : {frame, second}) {
    for (const auto& r : runs) {
      SCOPED_TRACE(std::string(r.command) + (chooser == frame ? ", chosen in the first main window" : ", chosen in the last"));
      {
        tcCommandRegistry::tcHostScope host(registry, chooser);
        ASSERT_EQ(teCommandRun::Ran, registry.Run(r.command, {}, true));
      }
      const int expected = r.mainIcons ? r.mainIcons : frame->Toolbar().GetMainToolbar()->GetIconSize();
      for (CFrameWindow* w : {frame, second}) {
        ASSERT_NE(nullptr, w->Toolbar().GetMainToolbar());
        EXPECT_EQ(expected, w->Toolbar().GetMainToolbar()->GetIconSize())
            << (w == frame ? "the first main window" : "the main window made last");
      }
    }
    // The preview toolbars' sizes, on every main window's document window.
    int at16 = 0;
    for (const char* command : {"quick.preview_icons.16", "quick.preview_icons.32"}) {
      SCOPED_TRACE(command);
      {
        tcCommandRegistry::tcHostScope host(registry, chooser);
        ASSERT_EQ(teCommandRun::Ran, registry.Run(command, {}, true));
      }
      const int size = sectionToolSize(frame);
      ASSERT_LT(0, size) << "no toolbar on the first main window's document window";
      EXPECT_EQ(size, sectionToolSize(second)) << "the main windows' document windows show other sizes";
      if (!at16) at16 = size;
      else EXPECT_NE(at16, size) << "the first main window's document window kept its toolbar";
    }
    ASSERT_EQ(teCommandRun::Ran, registry.Run("quick.preview_icons.default", {}, true));
  }
}

// A document window whose filter pane is not made yet tells its selected
// conditions in its own main window's status bar: it told them in the main
// window made last.
TEST_F(TwoMainWindowsTest, TheFilterConditionsTextShowsInItsOwnMainWindow) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  ASSERT_EQ(second, tFrameWindow());
  ASSERT_NE(nullptr, frame->GetStatusBar());
  ASSERT_NE(nullptr, second->GetStatusBar());
  frame->GetStatusBar()->SetStatusText(wxEmptyString, 0);
  second->GetStatusBar()->SetStatusText(wxEmptyString, 0);
  firstWindow->Filters().SetModes(1, 1);
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(wxString(tSelectedConditionsText(0, 0)), frame->GetStatusBar()->GetStatusText(0))
      << "not told in its own main window";
  EXPECT_TRUE(second->GetStatusBar()->GetStatusText(0).empty())
      << "told in the other main window: " << second->GetStatusBar()->GetStatusText(0);
}

// A view-settings dialog stands over the main window of the context its
// command was handed, and a document window's status text shows in the
// main window that holds its document, whichever main window the registry
// names as its host meanwhile.
TEST_F(TwoMainWindowsTest, TheSettingsDialogAndTheStatusTextActForTheirOwnMainWindow) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  ASSERT_NE(nullptr, frame->GetStatusBar());
  ASSERT_NE(nullptr, second->GetStatusBar());
  tcCommandRegistry& registry = tCommands();
  const tsCommand* settings = registry.Find("view.tree_view_settings_dialog");
  ASSERT_NE(nullptr, settings);
  ASSERT_TRUE(settings->runIn);
  struct tsAttended {
    tsAttended() { tApp()->SetNoUserInteraction(false); }
    ~tsAttended() { tApp()->SetNoUserInteraction(true); }
  } attended;
  for (CFrameWindow* own : {frame, second}) {
    SCOPED_TRACE(own == frame ? "for the first main window" : "for the main window made last");
    CFrameWindow* other = own == frame ? second : frame;
    tcCommandRegistry::tcHostScope elsewhere(registry, other);
    wxWindow* parent = nullptr;
    {
      uitest::ModalAnswers answers({[&parent](wxDialog* d) {
        parent = d->GetParent();
        d->EndModal(wxID_CANCEL);
      }});
      settings->runIn(tFrameCommandContext(*own), 0);
      ASSERT_EQ(1u, answers.titles.size()) << "no dialog was shown";
    }
    EXPECT_EQ(static_cast<wxWindow*>(own), parent) << "it stood over the other main window";
    frame->GetStatusBar()->SetStatusText(wxEmptyString, 0);
    second->GetStatusBar()->SetStatusText(wxEmptyString, 0);
    tSetMainStatusText(own->Documents().Document(), L"told");
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(wxString("told"), own->GetStatusBar()->GetStatusText(0)) << "not told in its own main window";
    EXPECT_TRUE(other->GetStatusBar()->GetStatusText(0).empty())
        << "told in the other main window: " << other->GetStatusBar()->GetStatusText(0);
  }
}

// An edit of a node no document window shows freezes, while it runs, the
// main window that holds its document: it froze the main window made last.
TEST_F(TwoMainWindowsTest, AnEditOfANodeNoWindowShowsFreezesItsDocumentsMainWindow) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  ASSERT_EQ(second, tFrameWindow());
  frame->SectionWindows().DestroySectionWindows();
  firstWindow = nullptr;
  wxTheApp->ProcessPendingEvents();
  ASSERT_EQ(0, frame->SectionWindows().NumWindows());
  tcEntry* entry = first->GetSection(0)->GetEntry(0);
  bool ran = false, ownFrozen = false, otherFrozen = false;
  tService<tiEditingWindows>().AroundEdit(entry, [&] {
    ran = true;
    ownFrozen = frame->IsFrozen();
    otherFrozen = second->IsFrozen();
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(ownFrozen) << "the document's own main window was not frozen";
  EXPECT_FALSE(otherFrozen) << "the other main window was frozen";
  EXPECT_FALSE(frame->IsFrozen()) << "left frozen";
}

// Each main window keeps its own selected document window while another
// main window's is the program's selected one: a command run for the first
// (its menu, a script, a link, the stress tester) acts on the window chosen
// there, by the user's click into it too, and the first publishes that one
// again when it is the main window left. It took the other main window's
// index into its own list of windows.
TEST_F(TwoMainWindowsTest, EachMainWindowsCommandsActOnTheDocumentWindowSelectedInIt) {
  first->GetDictionary()->AddLanguage(L"French");
  frame->SectionWindows().OnSectionsChanged();
  ASSERT_EQ(2, frame->SectionWindows().NumWindows());
  CSection* own0 = dynamic_cast<CSection*>(frame->SectionWindows().WindowAt(0));
  CSection* own1 = dynamic_cast<CSection*>(frame->SectionWindows().WindowAt(1));
  ASSERT_TRUE(own0 && own1);
  ASSERT_GT(own0->Model().List().NumRows(), 0);
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  second->Documents().Document()->GetDictionary()->AddLanguage(L"French");
  second->SectionWindows().OnSectionsChanged();
  ASSERT_EQ(2, second->SectionWindows().NumWindows());
  tcCommandRegistry& registry = tCommands();
  const struct {
    const char* how;
    std::function<void()> select;  // chooses the first main window's first window
  } cases[] = {
      {"the main window's selection", [&] { frame->SectionWindows().SetSelected(0); }},
      {"the user's click into the window", [&] { own0->OnZVSetFocus(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    frame->SectionWindows().SetSelected(1);
    c.select();
    // The other main window's document window is selected after it.
    second->SectionWindows().SetSelected(1);
    ASSERT_EQ(second->SectionWindows().WindowAt(1), second->SectionWindows().GetSelectedSectionWindow());
    EXPECT_EQ(own0, frame->SectionWindows().GetSelectedSectionWindow()) << "the other main window's selection chose it";
    own0->Tags().ClearAllTags();
    own1->Tags().ClearAllTags();
    {
      tcCommandRegistry::tcHostScope host(registry, frame);
      ASSERT_EQ(teCommandRun::Ran, registry.Run("edit.tag.tag_currentsection_tagall", tsCommandArguments(), true));
    }
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(static_cast<size_t>(own0->Model().List().NumRows()), own0->Tags().GetNumTagged());
    EXPECT_EQ(0u, own1->Tags().GetNumTagged()) << "the command tagged the window the other main window's index names";
    own0->Tags().ClearAllTags();
    own1->Tags().ClearAllTags();
  }
  // The first main window, the one left, makes its own selection the program's.
  CloseSecond();
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(0, tApp()->nSelectedSection);
  EXPECT_EQ(own0, frame->SectionWindows().GetSelectedSectionWindow());
}

// The linked views follow each main window's own selected document window:
// turned on, the first main window's selected window shows its entry's
// linked view in its other window; turned off, that other window shows its
// own page again. They took the window at the index the other main window
// selected for the selected one: the linked view never came, and once
// shown it stayed.
TEST_F(TwoMainWindowsTest, TheLinkedViewsFollowTheDocumentWindowSelectedInTheirMainWindow) {
  CSection* own[2] = {nullptr, nullptr};
  ASSERT_NO_FATAL_FAILURE(TwoSectionsInEach(own));
  ASSERT_FALSE(tApp()->Switches().bLinkedViewMode);
  ASSERT_FALSE(tApp()->Switches().bLinkedViewModeTE);
  ASSERT_GT(own[0]->Model().List().NumRows(), 1);
  own[0]->Model().Selection().SelectRow(1, true);
  ASSERT_NE(nullptr, own[0]->Model().Selection().SelectedEntry());
  // The linked view's heading: the selected entry's label in brackets.
  const std::string heading =
      "[" + tToUTF8(tEscapeHTMLChars(tSelectedEntryLabel(own[0]->Model().Selection(), own[0]->Model().IsTermbase()))) +
      "]";
  ASSERT_GT(heading.size(), 2u);
  const auto linkedShown = [&] { return own[1]->Preview().GetPreviewPage().find(heading) != std::string::npos; };
  ASSERT_FALSE(linkedShown());
  tcCommandRegistry& registry = tCommands();
  // The other main window's selection the program's as the view is
  // switched (the events pumped meanwhile may have chosen another).
  const auto othersSelected = [&] {
    second->SectionWindows().SetSelected(1);
    return frame->SectionWindows().GetSelectedSectionWindow() == own[0];
  };
  {
    ASSERT_TRUE(othersSelected());
    tcCommandRegistry::tcHostScope host(registry, frame);
    ASSERT_EQ(teCommandRun::Ran, registry.Run("view.linked_view", tsCommandArguments(), true));
  }
  EXPECT_TRUE(uitest::PumpUntil(linkedShown, 5000))
      << "the selected window's linked view did not come in its other window: " << own[1]->Preview().GetPreviewPage();
  // Its entry chosen again shows the linked view whatever the window.
  own[0]->Model().Selection().SelectRow(1, true);
  const bool shown = uitest::PumpUntil(linkedShown, 5000);
  {
    ASSERT_TRUE(othersSelected());
    tcCommandRegistry::tcHostScope host(registry, frame);
    ASSERT_EQ(teCommandRun::Ran, registry.Run("view.linked_view", tsCommandArguments(), true));
  }
  ASSERT_FALSE(tApp()->Switches().bLinkedViewMode);
  ASSERT_TRUE(shown) << "no linked view after the entry was chosen";
  EXPECT_TRUE(uitest::PumpUntil([&] { return !linkedShown(); }, 5000))
      << "turned off, the other window still shows the linked view";
}

// The Xpressive importer's parse steps work on the section and the entry
// selected in the main window that holds its document: they took the
// section at the index the other main window selected, and the entry
// selected there.
TEST_F(TwoMainWindowsTest, TheXpressiveImporterParsesWhatItsDocumentsMainWindowSelected) {
  CSection* own[2] = {nullptr, nullptr};
  ASSERT_NO_FATAL_FAILURE(TwoSectionsInEach(own));
  tcLanguage* section = first->GetSection(0);
  ASSERT_GT(section->GetNumEntries(), 2);
  own[0]->Model().Selection().SelectRow(1, true);
  tcEntry* selected = own[0]->Model().Selection().SelectedEntry();
  ASSERT_NE(nullptr, selected);
  ASSERT_EQ(section, selected->GetParent());
  tUnregisterToolPlugins();
  tsToolConditions all;
  all.experimental = true;
  tRegisterToolPlugins(all);
  {
    tcCommandRegistry::tcHostScope host(tCommands(), frame);
    ASSERT_TRUE(tRunToolPluginByName(L"[Experimental] Xpressive importer"));
  }
  tcXpressiveImporter* importer = tFindXpressiveImporter();
  ASSERT_NE(nullptr, importer);
  // The parse clears each entry it parses; the rule builds nothing.
  importer->m_pParseDlg->SetText(L"entry:e=.*");
  const auto parsed = [&](const tcEntry* e) { return e->GetNumChildren() == 0; };
  const struct {
    const char* step;
    void (tcXpressiveImporter::*run)(wxCommandEvent&);
    bool allParsed;  // else the selected entry alone
  } steps[] = {{"the selected entry's parse", &tcXpressiveImporter::OnDoParseCurrentEntry, false},
               {"the section's parse", &tcXpressiveImporter::OnDoParse, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    for (int i = 0; i < section->GetNumEntries(); ++i)
      ASSERT_TRUE(!parsed(section->GetEntry(i)) || step.allParsed) << "entry " << i << " has no children to clear";
    wxCommandEvent e;
    (importer->*step.run)(e);
    EXPECT_TRUE(parsed(selected)) << "the entry selected in its main window was not parsed";
    for (int i = 0; i < section->GetNumEntries(); ++i)
      if (section->GetEntry(i) != selected)
        EXPECT_EQ(step.allParsed, parsed(section->GetEntry(i))) << "entry " << i;
  }
  Done_Xpressive();
  tUnregisterToolPlugins();
  tRegisterToolPlugins();
  first->ClearDirty();
}

// Each main window's new document windows make their first idle passes by
// its own count, whichever main window made its windows last: the first of
// them puts the keyboard in its main window's selected window. One count
// for the program left the windows of the main window that made them first
// without theirs (the count being the other's, spent by its own windows),
// the keyboard then staying in the other main window.
TEST_F(TwoMainWindowsTest, EachMainWindowsNewDocumentWindowsTakeTheirFirstIdlePass) {
  CSection* own[2] = {nullptr, nullptr};
  const struct {
    const char* order;
    bool firstsPassesFirst;
  } orders[] = {{"the first main window's windows pass first", true},
                {"the other main window's windows pass first", false}};
  for (const auto& order : orders) {
    SCOPED_TRACE(order.order);
    CloseSecond();
    // Both main windows' windows made anew, before any idle pass.
    ASSERT_NO_FATAL_FAILURE(TwoSectionsInEach(own));
    CSection* others[2] = {dynamic_cast<CSection*>(second->SectionWindows().WindowAt(0)),
                           dynamic_cast<CSection*>(second->SectionWindows().WindowAt(1))};
    ASSERT_TRUE(others[0] && others[1]);
    const auto pass = [](CSection* const windows[2]) {
      for (int i = 0; i < 2; ++i) {
        wxIdleEvent idle;
        windows[i]->GetEventHandler()->ProcessEvent(idle);
      }
    };
    pass(order.firstsPassesFirst ? own : others);
    pass(order.firstsPassesFirst ? others : own);
    // The document window the keyboard went to last.
    CSection* focused = nullptr;
    for (wxWindow* w = wxWindow::FindFocus(); w && !focused; w = w->GetParent()) focused = dynamic_cast<CSection*>(w);
    CSection* expected = order.firstsPassesFirst ? others[1] : own[0];
    EXPECT_EQ(expected, focused) << "the keyboard is not in the selected window of the main window whose windows passed last";
  }
}

// A document's controller acts in the main window that holds its document,
// however many main windows were made after it and whichever of them have
// closed: the document opened in the first main window after the second
// was made. Its controller kept the main window made last when the document
// was created: the styles dialog and the duplicate finder opened over the
// other main window, the element filter found no window to filter, the
// parent/child filter filtered the other main window's document window, and
// once that main window had closed Format > Styles crashed.
TEST_F(TwoMainWindowsTest, ADocumentsControllerActsInTheMainWindowThatHoldsItsDocument) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  first->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  frame->Documents().OpenDocument(SampleCopy(L"Again.nomyra"), true, true);
  tcDocument* doc = frame->Documents().Document();
  ASSERT_NE(nullptr, doc);
  first = doc;
  firstWindow = dynamic_cast<CSection*>(frame->SectionWindows().WindowAt(0));
  ASSERT_NE(nullptr, firstWindow);
  tcEntry* entry = doc->GetSection(0)->GetEntry(0);
  tcNode* child = entry ? entry->GetChild(0) : nullptr;
  ASSERT_TRUE(child && child->GetElement());
  tcCommandRegistry& registry = tCommands();
  for (const bool secondGone : {false, true}) {
    SCOPED_TRACE(secondGone ? "the second main window gone" : "both main windows open");
    CSection* otherWindow = nullptr;
    if (secondGone) {
      CloseSecond();
      wxTheApp->ProcessPendingEvents();
    } else {
      otherWindow = dynamic_cast<CSection*>(second->SectionWindows().WindowAt(0));
      ASSERT_NE(nullptr, otherWindow);
    }
    tcDocController* dc = tController()->GetDocController(doc);
    ASSERT_NE(nullptr, dc);
    EXPECT_EQ(static_cast<CFrameWindowBase*>(frame), dc->GetFrame()) << "the controller names another main window";

    // Format > Styles, run for the first main window.
    wxWindow* parent = nullptr;
    {
      uitest::ModalAnswers answers({[&](wxDialog* d) {
        parent = d->GetParent();
        d->EndModal(wxID_CANCEL);
      }});
      tcCommandRegistry::tcHostScope host(registry, frame);
      registry.Run("format.styles", tsCommandArguments(), true);
      ASSERT_TRUE(uitest::PumpUntil([&] { return parent != nullptr; }, 5000)) << "no styles dialog opened";
    }
    EXPECT_EQ(static_cast<wxWindow*>(frame), parent) << "the styles dialog opened over another main window";

    // The duplicate finder.
    dc->ToggleDuplicateFinder();
    wxTheApp->ProcessPendingEvents();
    CDlgDupFinder* finder = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<CDlgDupFinder*>(w); d && d->IsShown()) finder = d;
    ASSERT_NE(nullptr, finder) << "no duplicate finder opened";
    EXPECT_EQ(static_cast<wxWindow*>(frame), finder->GetParent()) << "the finder opened over another main window";
    dc->CloseDupFinder();
    firstWindow->Filters().UnapplyFilterIfAny();

    // The node menu's element filter, and the statistics page's
    // parent/child filter of the first section.
    const struct {
      const char* what;
      std::function<void()> run;
    } filters[] = {
        {"the element filter", [&] { tController()->DocSignal(doc, DOCSIGNAL_ELEMENT_FILTER, child); }},
        {"the parent/child filter", [&] { dc->FilterChildParent(0, entry->GetElement(), child->GetElement()); }},
    };
    for (const auto& f : filters) {
      SCOPED_TRACE(f.what);
      ASSERT_FALSE(firstWindow->Filters().IsFiltered());
      f.run();
      wxTheApp->ProcessPendingEvents();
      EXPECT_TRUE(firstWindow->Filters().IsFiltered()) << "the document's own window was not filtered";
      if (otherWindow) {
        EXPECT_FALSE(otherWindow->Filters().IsFiltered()) << "the other main window's window was filtered";
        otherWindow->Filters().UnapplyFilterIfAny();
      }
      firstWindow->Filters().UnapplyFilterIfAny();
    }
  }
}
