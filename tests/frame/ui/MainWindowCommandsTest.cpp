// Two main windows, each with its own document, and one set of commands:
// the commands are declared once, and whatever route chose one (a window's
// menu bar, its toolbar, its keys) runs it for that window's document, and
// each window greys its menus and tools by its own document. Before, the
// second main window declared every command again (a soft assertion for
// each name), and its menus ran the first window's handlers on whatever
// the window made last named.
#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/accel.h>
#include <wx/toolbar.h>

#include <functional>
#include <string>
#include <vector>

#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/log/Assert.h"
#include "common/DocumentHelpers.h"
#include "common/Reporters.h"
#include "fendcore/model/Document.h"
#include "fendcore/registry/LiveObjects.h"
#include "frame/MultiDocLoader.h"
#include "frame/ui/DlgMultiDocumentManager.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameTestFixture.h"
#include "frame/ui/StartPage.h"
#include "frame/ui/Toolbar.h"
#include "section/EntryCommands.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"
#include "section/ui/SectionTags.h"
#include "terminology/ui/DlgWord.h"
#include "search/MultiDocManager.h"
#include "support/TestContext.h"
#include "support/WxTestEnvironment.h"

namespace {

using namespace frameid;

// Every soft assertion raised while it lives (the registry's "two commands
// of one name" among them), but for the services this test program leaves
// out (the edit queue, the search indexes), which a window asks for.
class tcSeenAsserts : public tcAssertHandler {
 public:
  tcSeenAsserts() : m_old(tcErrorHandlers::GetAssertHandler()) { tcErrorHandlers::RegisterAssertHandler(this); }
  ~tcSeenAsserts() override { tcErrorHandlers::RegisterAssertHandler(m_old); }
  void HandleAssert(const char* file, int line, const char* expr, const wchar_t* msg) override {
    if (msg && std::wstring(msg) == L"Service not installed") return;
    seen.push_back(std::string(file) + ":" + std::to_string(line) + " " + expr + " " +
                   (msg ? wxString(msg).utf8_string() : std::string()));
  }
  std::string Joined() const {
    std::string all;
    for (const std::string& s : seen) all += s + "\n";
    return all;
  }
  std::vector<std::string> seen;

 private:
  tcAssertHandler* m_old;
};

class MainWindowCommandsTest : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    asserts.reset(new tcSeenAsserts);
    frame->Documents().OpenDocument(sample, true, true);
    ASSERT_NE(nullptr, frame->Documents().Document());
  }
  void TearDown() override {
    Close(second);
    EXPECT_TRUE(asserts->seen.empty()) << "soft assertions were raised:\n" << asserts->Joined();
    asserts.reset();
    if (frame && frame->Documents().Document()) {
      frame->Documents().Document()->ClearDirty();
      frame->Documents().TryCloseCurrentDocument();
    }
    FrameTestFixture::TearDown();
  }

  // The second main window, made after the first, with the file (none: no
  // document).
  void MakeSecond(const std::wstring& file) {
    // Beside the first (made at the top left), so that a key typed in its
    // lower right part reaches it alone.
    second = new CFrameWindow(*g_pIORegistry, "Nomyra", wxPoint(360, 400), wxSize(900, 600));
    second->Show();
    wxTheApp->ProcessPendingEvents();
    if (file.empty()) return;
    second->Documents().OpenDocument(file, true, true);
    ASSERT_NE(nullptr, second->Documents().Document());
    ASSERT_NE(frame->Documents().Document(), second->Documents().Document());
  }
  std::wstring SampleCopy(const wchar_t* name) {
    const std::wstring copy = m_dir.wpath() + L"/" + name;
    EXPECT_TRUE(wxCopyFile(wxString(sample), wxString(copy)));
    return copy;
  }
  // Closes the main window as its close does (its document first), and
  // forgets it.
  static void Close(CFrameWindow*& window) {
    if (!window) return;
    if (tcDocument* doc = window->Documents().Document()) doc->ClearDirty();
    window->Documents().TryCloseCurrentDocument();
    delete window;
    window = nullptr;
    wxTheApp->ProcessPendingEvents();
  }
  static CSection* WindowOf(CFrameWindow* w) { return dynamic_cast<CSection*>(w->SectionWindows().WindowAt(0)); }

  // The routes a user chooses a command by in one main window.
  enum class teRoute { MenuBar, Toolbar, Key, PostedByItsWindow };
  // Chooses the command of the id through the window's menu bar (as a
  // click on its item sends it), its main toolbar (as a click on the tool)
  // or the key (with Alt, in its document window), or posts it as its
  // document window's tool does; false, with the reason
  // in why, where the window offers no such item, tool or key.
  static bool Choose(CFrameWindow* w, teRoute route, int id, int key, std::string& why) {
    if (route == teRoute::MenuBar) {
      wxMenu* menu = nullptr;
      wxMenuItem* item = w->GetMenuBar() ? w->GetMenuBar()->FindItem(id, &menu) : nullptr;
      if (!item || !menu) return why = "the menu bar has no item " + std::to_string(id), false;
      if (!item->IsEnabled()) return why = "the menu item is greyed", false;
      menu->SendEvent(id, item->IsCheckable() ? !item->IsChecked() : -1);
      return true;
    }
    if (route == teRoute::Toolbar) {
      CZVMainToolbar* bar = w->Toolbar().GetMainToolbar();
      if (!bar || !bar->FindById(id)) return why = "the main toolbar has no tool " + std::to_string(id), false;
      if (!bar->GetToolEnabled(id)) return why = "the tool is greyed", false;
      bar->OnLeftClick(id, !bar->GetToolState(id));
      return true;
    }
    if (route == teRoute::PostedByItsWindow) {
      // As a document window's own tool posts a main-window command (its
      // preview area's spell checking): on itself.
      const tsCommand* c = tCommands().Find(id);
      if (!c || !WindowOf(w)) return why = "no command or no document window", false;
      return tCommands().Post(c->name, tsCommandArguments(), true, WindowOf(w));
    }
    // The key as the toolkit takes it in the window that has the keyboard
    // (the second's entry list): the command its window's key table gives
    // the key goes to that window, as the toolkit sends it.
    CSection* s = WindowOf(w);
    if (!s) return why = "no document window to type in", false;
    wxKeyEvent press(wxEVT_KEY_DOWN);
    press.m_keyCode = key;
    press.SetAltDown(true);
    const wxAcceleratorTable* keys = s->GetAcceleratorTable();
    const int command = keys && keys->IsOk() ? keys->GetCommand(press) : -1;
    if (command != id) return why = "the window's keys give the key to " + std::to_string(command), false;
    wxCommandEvent chosen(wxEVT_MENU, command);
    chosen.SetEventObject(s);
    s->HandleWindowEvent(chosen);
    return true;
  }

  std::unique_ptr<tcSeenAsserts> asserts;
  CFrameWindow* second = nullptr;
};

// What a command did to one main window's document and windows, to tell
// which of the two it ran for.
struct tsWindowMark {
  bool dirty = false;
  bool statusBar = false;
  bool treeShown = false;
  size_t tagged = 0;
  int row = -1;
  // The rows and the list's selected row (what a step starts from).
  int rows = 0, shown = -1;
  bool operator==(const tsWindowMark& o) const {
    return dirty == o.dirty && statusBar == o.statusBar && treeShown == o.treeShown && tagged == o.tagged &&
           row == o.row;
  }
};
std::ostream& operator<<(std::ostream& out, const tsWindowMark& m) {
  return out << "{dirty " << m.dirty << ", status bar " << m.statusBar << ", tree " << m.treeShown << ", tagged "
             << m.tagged << ", row " << m.row << "}";
}
tsWindowMark MarkOf(CFrameWindow* w) {
  tsWindowMark m;
  m.dirty = w->Documents().Document() && w->Documents().Document()->IsDirty();
  m.statusBar = w->Status().IsStatusBarVisible();
  if (CSection* s = dynamic_cast<CSection*>(w->SectionWindows().WindowAt(0))) {
    m.treeShown = s->Tree().IsShown();
    m.tagged = s->Tags().GetNumTagged();
    m.row = s->Model().Selection().CurrentRow();
    m.rows = s->Model().List().NumRows();
    m.shown = s->Model().Selection().ShownRow();
  }
  return m;
}

// A document command, a view command, a switch with a check mark, a tool
// and a shortcut, each chosen in the second main window: it runs on the
// second window's document and windows, the first's stay as they were.
TEST_F(MainWindowCommandsTest, TheSecondWindowsMenusToolsAndKeysRunOnItsOwnDocument) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  // Each window's entry the tag acts on (its second row, selected before
  // each command).
  for (CFrameWindow* w : {frame, second}) {
    ASSERT_NE(nullptr, WindowOf(w));
    WindowOf(w)->Model().Selection().SelectRow(1, true);
    ASSERT_NE(nullptr, WindowOf(w)->Model().Selection().NodeForCommands());
  }
  const struct {
    const char* what;
    teRoute route;
    int id;
    int key;  // with Alt, for the key route
    std::function<void(tsWindowMark&)> expected;  // what it does to the window it runs for
  } cases[] = {
      {"File > Save in the menu bar", teRoute::MenuBar, kFileSave, 0, [](tsWindowMark& m) { m.dirty = false; }},
      {"View > Tree view in the menu bar", teRoute::MenuBar, kViewToggleTree, 0,
       [](tsWindowMark& m) { m.treeShown = !m.treeShown; }},
      {"View > Status bar (checked) in the menu bar", teRoute::MenuBar, kViewStatusBar, 0,
       [](tsWindowMark& m) { m.statusBar = !m.statusBar; }},
      {"View > Status bar posted by the window's document window", teRoute::PostedByItsWindow, kViewStatusBar, 0,
       [](tsWindowMark& m) { m.statusBar = !m.statusBar; }},
      {"the Tag tool of the main toolbar", teRoute::Toolbar, kEditTag, 0, [](tsWindowMark& m) { m.tagged += 1; }},
      {"the Save tool of the main toolbar", teRoute::Toolbar, kFileSave, 0, [](tsWindowMark& m) { m.dirty = false; }},
      {"Alt+Right (Entry > Next) typed in its document window", teRoute::Key, kEntryNext, WXK_RIGHT,
       [](tsWindowMark& m) { m.row = tEntryNavigationTarget(tNavNext, m.rows, m.shown, m.row); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (CFrameWindow* w : {frame, second}) {
      WindowOf(w)->Model().Selection().SelectRow(1, true);
      w->Documents().Document()->SetDirty(true);
      w->Menus().UpdateMenuStates();
    }
    const tsWindowMark firstBefore = MarkOf(frame);
    tsWindowMark expected = MarkOf(second);
    c.expected(expected);
    std::string why;
    ASSERT_TRUE(Choose(second, c.route, c.id, c.key, why)) << why;
    const bool done = uitest::PumpUntil([&] { return MarkOf(second) == expected; }, 5000);
    EXPECT_TRUE(done) << "the second window is " << MarkOf(second) << ", not " << expected;
    EXPECT_EQ(firstBefore, MarkOf(frame)) << "the first main window's document or windows changed";
  }
}

// Each main window greys its menu items and tools, and shows its check
// marks, by its own document and windows, whichever was made last: a
// window with a termbase beside one without a document, and beside one
// with a translation memory (which takes no new entries).
TEST_F(MainWindowCommandsTest, EachWindowGreysItsMenusAndToolsByItsOwnDocument) {
  const std::wstring tmx = m_dir.wpath() + L"/memory.tmx";
  ASSERT_TRUE(wxCopyFile(NOMYRA_TESTDATA_DIR "/interop/memory.tmx", wxString(tmx)));
  const auto enabled = [](CFrameWindow* w, int id) {
    wxMenuItem* item = w->GetMenuBar()->FindItem(id);
    return item && item->IsEnabled();
  };
  const struct {
    const char* second;
    std::wstring file;
    bool secondSaves, secondAddsEntries;
  } cases[] = {{"the second main window without a document", L"", false, false},
               {"the second main window with a TMX file", tmx, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    ASSERT_NO_FATAL_FAILURE(MakeSecond(c.file));
    // The second shows its status bar where the first hides it, or hides
    // it where the first shows it: each check mark is its own window's.
    std::string why;
    if (second->Status().IsStatusBarVisible() == frame->Status().IsStatusBarVisible())
      ASSERT_TRUE(Choose(second, teRoute::MenuBar, kViewStatusBar, 0, why)) << why;
    ASSERT_NE(frame->Status().IsStatusBarVisible(), second->Status().IsStatusBarVisible());
    // Asked in either order: each window's states are its own.
    for (CFrameWindow* w : {second, frame, second}) {
      w->Menus().UpdateMenuStates();
      EXPECT_TRUE(enabled(frame, kFileSave));
      EXPECT_TRUE(enabled(frame, kFileClose));
      EXPECT_TRUE(enabled(frame, kEntryNew));
      EXPECT_EQ(c.secondSaves, enabled(second, kFileSave));
      EXPECT_EQ(!c.file.empty(), enabled(second, kFileClose));
      EXPECT_EQ(c.secondAddsEntries, enabled(second, kEntryNew));
      EXPECT_EQ(frame->Status().IsStatusBarVisible(), frame->GetMenuBar()->IsChecked(kViewStatusBar));
      EXPECT_EQ(second->Status().IsStatusBarVisible(), second->GetMenuBar()->IsChecked(kViewStatusBar));
    }
    CZVMainToolbar* bar = frame->Toolbar().GetMainToolbar();
    ASSERT_NE(nullptr, bar);
    EXPECT_TRUE(bar->GetToolEnabled(kEntryNew));
    if (CZVMainToolbar* other = second->Toolbar().GetMainToolbar()) {
      EXPECT_FALSE(other->GetToolEnabled(kEntryNew));
      // As the user sees the two: the memory's New entry tool greyed, the
      // termbase's not.
      uitest::Screenshot(frame, "two_main_windows_termbase.png");
      uitest::Screenshot(second, "two_main_windows_memory.png");
    }
    Close(second);
  }
}

// Closing either main window leaves the other one working: its commands
// are there, they run for it, its menus grey by its document, and the
// registry names no window that has gone.
TEST_F(MainWindowCommandsTest, TheWindowLeftWorksWhicheverClosed) {
  for (bool firstCloses : {true, false}) {
    SCOPED_TRACE(firstCloses ? "the first main window closed" : "the second main window closed");
    ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(firstCloses ? L"Second.nomyra" : L"Third.nomyra")));
    CFrameWindow* left = firstCloses ? second : frame;
    if (firstCloses) {
      Close(frame);
      frame = second;
      second = nullptr;
    } else {
      Close(second);
    }
    ASSERT_EQ(left, tFrameWindow());
    EXPECT_EQ(static_cast<const void*>(left), tCommands().Host());
    EXPECT_EQ(left, tCommandFrame(tCommands().Context()));
    for (const char* name : {"file.save", "view.status_bar", "edit.tag", "window.next"})
      EXPECT_NE(nullptr, tCommands().Find(name)) << name;
    left->Documents().Document()->SetDirty(true);
    left->Menus().UpdateMenuStates();
    tsWindowMark expected = MarkOf(left);
    expected.dirty = false;
    expected.statusBar = !expected.statusBar;
    std::string why;
    ASSERT_TRUE(Choose(left, teRoute::MenuBar, kFileSave, 0, why)) << why;
    ASSERT_TRUE(Choose(left, teRoute::MenuBar, kViewStatusBar, 0, why)) << why;
    EXPECT_EQ(expected, MarkOf(left));
    // Back as it was for the next round, with its document open.
    ASSERT_TRUE(Choose(left, teRoute::MenuBar, kViewStatusBar, 0, why)) << why;
    if (firstCloses) {
      // The window left is the fixture's main window from here on, with
      // the fixture's sample open.
      left->Documents().Document()->ClearDirty();
      left->Documents().TryCloseCurrentDocument();
      left->Documents().OpenDocument(sample, true, true);
      ASSERT_NE(nullptr, left->Documents().Document());
    }
  }
}

// The start page of the first main window, shown beside a second window
// made after it: a recent file it opens opens in the first window, and a
// command link runs for the first; both went to the window made last,
// which lost its own document to the first window's click.
TEST_F(MainWindowCommandsTest, AStartPageActsForItsOwnMainWindow) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  tcDocument* secondsDocument = second->Documents().Document();
  frame->Documents().Document()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  CStartPage* page = frame->SectionWindows().GetStartPage();
  ASSERT_NE(nullptr, page);
  const bool shown = frame->Status().IsStatusBarVisible();
  // A command link of the page: the status bar of the page's window.
  ASSERT_TRUE(page->OnLinkClicked(tFromUTF8(tCommandLink("view.status_bar")).c_str()));
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->Status().IsStatusBarVisible() != shown; }, 5000))
      << "the first window's status bar stayed as it was";
  EXPECT_TRUE(second->Status().IsStatusBarVisible());
  const std::wstring recent = L"plov://OPEN_RECENT/zvdict|" + sample;
  ASSERT_TRUE(page->OnLinkClicked(recent.c_str()));
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->Documents().Document() != nullptr; }, 20000))
      << "the first window opened nothing";
  EXPECT_EQ(secondsDocument, second->Documents().Document()) << "the second window's document was replaced";
}

// The word integration window's "Close" turns off the integration of the
// main window it belongs to, though another main window was made since.
TEST_F(MainWindowCommandsTest, AWordIntegrationWindowClosesItsOwnMainWindowsIntegration) {
  const int engine = tApp()->Switches().nWebLayoutEngine;
  tApp()->Switches().nWebLayoutEngine = 0;
  ASSERT_NO_FATAL_FAILURE(MakeSecond(L""));
  frame->ToolWindows().ToggleWordIntegration();
  CDlgWord* word = dynamic_cast<CDlgWord*>(frame->ToolWindows().GetWordWindow());
  ASSERT_NE(nullptr, word);
  ASSERT_EQ(nullptr, second->ToolWindows().GetWordWindow());
  word->CloseIntegration();
  EXPECT_TRUE(uitest::PumpUntil([&] { return frame->ToolWindows().GetWordWindow() == nullptr; }, 5000))
      << "the first window's integration window stayed open";
  EXPECT_EQ(nullptr, second->ToolWindows().GetWordWindow()) << "the second window's integration was turned on";
  if (second->ToolWindows().GetWordWindow()) second->ToolWindows().ToggleWordIntegration();
  tApp()->Switches().nWebLayoutEngine = engine;
}

// The show-all tool of a main window's multi-document manager lists the
// loaded documents' entries in that manager, not in the manager of the main
// window made since.
TEST_F(MainWindowCommandsTest, AMultiDocumentManagersShowAllToolShowsInItsOwnManager) {
  m_context.UseDataFolder(tSourceDataFolder());
  m_context.UseAppDataFolder(tSourceAppDataFolder());
  tMultiDocuments().Clear();
  const std::wstring tmx = m_dir.wpath() + L"/memory.tmx";
  ASSERT_TRUE(wxCopyFile(tFromUTF8(std::string(NOMYRA_TESTDATA_DIR) + "/import/sample.tmx"), tmx));
  tcMultiDocumentController::LoadDocuments({tmx}, nullptr, tMessagesReporter());
  frame->OpenMultiDocumentManager(0);
  auto* first = dynamic_cast<CDlgMultiDocumentManager*>(frame->ToolWindows().GetMultiDocumentManager());
  ASSERT_NE(nullptr, first);
  ASSERT_NO_FATAL_FAILURE(MakeSecond(L""));
  second->OpenMultiDocumentManager(0);
  auto* other = dynamic_cast<CDlgMultiDocumentManager*>(second->ToolWindows().GetMultiDocumentManager());
  ASSERT_NE(nullptr, other);
  ASSERT_NE(first, other);
  const std::string othersPage = other->GetSearchPanel()->GetLastPage();
  wxToolBar* tools = nullptr;
  for (wxWindow* c : first->GetSearchPanel()->GetChildren())
    if (auto* t = dynamic_cast<wxToolBar*>(c)) tools = t;
  ASSERT_NE(nullptr, tools);
  const tsCommand* showAll = tCommands().Find(std::string("multidoc.show_all"));
  ASSERT_NE(nullptr, showAll);
  ASSERT_NE(nullptr, tools->FindById(showAll->id));
  wxCommandEvent click(wxEVT_TOOL, showAll->id);
  click.SetEventObject(tools);
  tools->GetEventHandler()->ProcessEvent(click);
  const std::string& page = first->GetSearchPanel()->GetLastPage();
  EXPECT_NE(std::string::npos, page.find("Save &amp; close")) << "the first manager lists nothing:\n" << page.substr(0, 2000);
  EXPECT_EQ(othersPage, other->GetSearchPanel()->GetLastPage()) << "the second window's manager changed";
  tMultiDocuments().Clear();
}

// A script run for one main window shows a document another main window
// holds: that window's document becomes the current one, each window
// keeping its own; one no window holds is refused.
TEST_F(MainWindowCommandsTest, AScriptShowsADocumentAnotherMainWindowHolds) {
  ASSERT_NO_FATAL_FAILURE(MakeSecond(SampleCopy(L"Second.nomyra")));
  tcDocument* firsts = frame->Documents().Document();
  tcDocument* seconds = second->Documents().Document();
  const uint64_t handle = tcLiveObjects::GetHandle(firsts, tLiveDocument);
  ASSERT_NE(0u, handle);
  {
    tcCommandRegistry::tcHostScope host(tCommands(), second);
    EXPECT_TRUE(tDoCommand(tFromUTF8(kShowDocumentCommand), std::to_wstring(handle)))
        << "the first window's document was refused";
  }
  EXPECT_EQ(firsts, tApp()->GetCurrentDoc());
  EXPECT_EQ(firsts, frame->Documents().Document());
  EXPECT_EQ(seconds, second->Documents().Document());
  tcDocument loose;
  const uint64_t looseHandle = tcLiveObjects::GetHandle(&loose, tLiveDocument);
  if (looseHandle) {
    tcCommandRegistry::tcHostScope host(tCommands(), second);
    EXPECT_FALSE(tDoCommand(tFromUTF8(kShowDocumentCommand), std::to_wstring(looseHandle)))
        << "a document no window holds was shown";
  }
}

}  // namespace
