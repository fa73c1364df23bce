// A main-window command chosen in a document window (its entry list's menu,
// its key, its page's link) acts on that window and is greyed or refused as
// that window's state says, also while the other window of a two-section
// database document is the selected one.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>

#include <functional>
#include <memory>
#include <string>

#include "app/CommandRouting.h"
#include "app/IdleWork.h"
#include "app/Options.h"
#include "app/LaunchInterfaces.h"
#include "app/SectionWindowOps.h"
#include "app/SubtreeStats.h"
#include "fendcore/app/Service.h"
#include "fendcore/filter/Filter.h"
#include "app/ZVWindowList.h"
#include "app/ui/CommandMenus.h"
#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "common/Privileges.h"
#include "common/Reporters.h"
#include "editing/EditingWindows.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/script/Lua.h"
#include "frame/ui/FrameCommands.h"
#include "lua/LuaAPI.h"
#include "preview/PreviewEditController.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/registry/LiveObjects.h"
#include "frame/ui/FrameTestFixture.h"
#include "frame/ui/TerminologyWiring.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/TreeRowMenu.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SectionMenus.h"
#include "section/ui/SectionPart.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "terminology/AIController.h"
#include "terminology/ui/DlgWord.h"
#include "support/WxTestEnvironment.h"

namespace {

enum class teChooser { EntryListMenu, EntryListMenuCommandItem, Key, PageLink, StoredPageLink };
const char* ChooserName(teChooser how) {
  switch (how) {
    case teChooser::EntryListMenu: return "the entry list's menu";
    case teChooser::EntryListMenuCommandItem: return "a command item of the entry list's menu";
    case teChooser::Key: return "the window's key";
    case teChooser::PageLink: return "the window's page link";
    default: return "a stored page's link in the window";
  }
}

class ChosenWindowTest : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    if (!dbtest::HaveSQLite(m_dir.wpath())) return;
    m_database = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/chosen.sqlite|zv_";
    {
      dbtest::ScopedSettings settings;
      ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(m_database));
    }
    frame->Documents().OpenDocument(L"anna:secret?odbc|" + m_database, true, true);
    ASSERT_NE(nullptr, tApp()->GetCurrentDoc());
    ASSERT_EQ(2, tGetNumZVWindows());
    // The English window chooses; the German one, of one entry, is the
    // selected one.
    b = dynamic_cast<CSection*>(tGetZVWindow(0));
    a = dynamic_cast<CSection*>(tGetZVWindow(1));
    ASSERT_TRUE(a && b);
    ASSERT_GT(a->Model().List().NumRows(), 0);
    ASSERT_GT(b->Model().List().NumRows(), 1);
  }
  void TearDown() override {
    if (tApp()->GetCurrentDoc()) {
      tApp()->GetCurrentDoc()->ClearDirty();
      frame->Documents().TryCloseCurrentDocument();
    }
    FrameTestFixture::TearDown();
  }

  // Chooses the named main-window command in the window as the user does
  // there; false when the menu offers no enabled item for it.
  bool Choose(CSection* w, const std::string& name, teChooser how, const std::vector<std::wstring>& arguments = {}) {
    const tsCommand* command = tCommands().Find(name);
    EXPECT_NE(nullptr, command) << name;
    if (!command) return false;
    switch (how) {
      case teChooser::EntryListMenu: {
        // As the window's pop-up shows it: the rows are built on the window,
        // the chosen item's event goes to the menu's handler, then the window.
        wxMenu menu;
        tcEvtHandlerTest* handler = new tcEvtHandlerTest;
        w->PushEventHandler(handler);
        {
          tcSectionChoosingScope choosing(w);
          tAppendSectionMenuRows(&menu, w->Entries().EntryListMenuRows(), handler);
        }
        wxMenuItem* item = menu.FindItem(command->id);
        const bool enabled = item && item->IsEnabled();
        tChooseMenuItem(&menu, w, command->id);
        w->PopEventHandler(true);
        return enabled;
      }
      case teChooser::EntryListMenuCommandItem: {
        // A command item of the pop-up runs, with its arguments, once the
        // menu has closed, on the window that showed it.
        tcSectionChoosingScope choosing(w);
        tcCommandTables::RunChosenCommand(name, arguments);
        return true;
      }
      case teChooser::Key: {
        // The window's accelerator sends the command's id to the window.
        wxCommandEvent key(wxEVT_MENU, command->id);
        key.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(key);
        return true;
      }
      case teChooser::PageLink:
      case teChooser::StoredPageLink: {
        // A stored page names the command by its stored number.
        const std::wstring link = how == teChooser::PageLink ? tFromUTF8(tCommandLink(name.c_str()))
                                                             : L"plov://UI_CMD:" + std::to_wstring(command->stored);
        EXPECT_TRUE(w->DispatchLink(link, true));
        EXPECT_TRUE(uitest::RunPosted()) << "the link's command did not run";
        return true;
      }
    }
    return false;
  }

  // The window on its first row's entry, showing its entry tree when asked;
  // that entry.
  tcEntry* OnFirstEntry(CSection* w, bool withTree = false) {
    if (withTree && !w->Tree().IsShown()) w->Tree().ToggleTreeView();
    w->Model().Selection().ShowRow(0);
    w->Model().Selection().SelectRow(0, true);
    return w->Model().Selection().SelectedEntry();
  }
  // The registry's context of a command chosen in the window.
  static tsCommandContext ChosenIn(CSection* w) {
    tcSectionChoosingScope choosing(w);
    return tCommands().Context();
  }
  // Makes the window the selected one, the keyboard in it (the idle pass
  // selects the window that has it); whether it is.
  bool MakeSelected(CSection* w) {
    w->SetFocus();
    tApp()->SetSelectedSection(w == a ? 1 : 0);
    return w == dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow());
  }

  std::wstring m_database;
  CSection* a = nullptr;  // the selected window
  CSection* b = nullptr;  // the window that chooses
};

// The window that chose is the one the command acts on and whose state its
// rule asks: tagging tags that window's entry, greys without one there
// whatever the selected window holds, a step moves that window's row, a
// text's new entry goes into that window's section and its searches search
// there.
TEST_F(ChosenWindowTest, AMainWindowCommandChosenInAWindowActsOnThatWindow) {
  if (!b) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const struct {
    const char* command;
    teChooser how;
    bool selectedHasEntry, chooserHasEntry;
  } cases[] = {
      {"edit.tag", teChooser::EntryListMenu, true, true},
      {"edit.tag", teChooser::EntryListMenu, true, false},
      {"edit.tag", teChooser::PageLink, false, true},
      {"edit.tag", teChooser::PageLink, true, false},
      {"edit.tag", teChooser::StoredPageLink, true, true},
      {"entry.next", teChooser::Key, true, true},
      {"text.new_entry", teChooser::EntryListMenuCommandItem, true, true},
      {"text.search_f3", teChooser::EntryListMenuCommandItem, true, true},
      {"text.search_f6", teChooser::EntryListMenuCommandItem, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " chosen by " + ChooserName(c.how) +
                 (c.selectedHasEntry ? ", the selected window has an entry" : ", the selected window has none") +
                 (c.chooserHasEntry ? ", the choosing window has one" : ", the choosing window has none"));
    for (CSection* w : {a, b}) w->Tags().ClearAllTags();
    // The selected window stands on its last row, the choosing one on its first.
    for (CSection* w : {a, b}) {
      const int row = w == a ? w->Model().List().NumRows() - 1 : 0;
      w->Model().Selection().ShowRow(row);
      w->Model().Selection().SelectRow(row, true);
    }
    if (!c.selectedHasEntry) a->Model().Selection().SelectEntry(0, true);
    if (!c.chooserHasEntry) b->Model().Selection().SelectEntry(0, true);
    // The keyboard stays in the selected window (the idle pass selects the
    // window that has it).
    a->SetFocus();
    tApp()->SetSelectedSection(1);
    ASSERT_EQ(a, dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()));
    const int rowOfA = a->Model().Selection().CurrentRow();
    for (CSection* w : {a, b}) w->ShowPage(0);
    const std::wstring headword = L"chosen new entry";
    const bool offered = Choose(b, c.command, c.how, {headword});
    const std::string name = c.command;
    if (name == "text.search_f3" || name == "text.search_f6") {
      // The search's page (F3, or the corpus's F6) comes forward there.
      EXPECT_EQ(name == "text.search_f3" ? 2 : 5, b->GetNotebook()->GetSelection()) << "the choosing window searched not";
      EXPECT_EQ(0, a->GetNotebook()->GetSelection()) << "the selected window searched";
    } else if (std::string(c.command) == "text.new_entry") {
      EXPECT_EQ(1u, b->Model().Section()->FindEntries(headword).size()) << "not made in the choosing window's section";
      EXPECT_EQ(0u, a->Model().Section()->FindEntries(headword).size()) << "made in the selected window's section";
    } else if (std::string(c.command) == "edit.tag") {
      if (c.how == teChooser::EntryListMenu)
        EXPECT_EQ(c.chooserHasEntry, offered) << "the menu item follows the choosing window";
      EXPECT_EQ(0u, a->Tags().GetNumTagged()) << "the selected window's entry was tagged";
      EXPECT_EQ(c.chooserHasEntry ? 1u : 0u, b->Tags().GetNumTagged());
    } else {
      EXPECT_EQ(1, b->Model().Selection().CurrentRow()) << "the choosing window did not move";
      EXPECT_EQ(rowOfA, a->Model().Selection().CurrentRow()) << "the selected window moved";
    }
  }
}

}  // namespace

namespace {

// A filter made from a node of the entry tree (similar subtrees, the parser's
// matches) filters the list of the window that shows the node, and the
// statistics of its similar subtrees show in that window's preview,
// whichever window is the selected one.
TEST_F(ChosenWindowTest, ANodesFilterAndStatisticsGoToTheWindowThatShowsTheNode) {
  if (!b) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  b->Model().Selection().ShowRow(0);
  b->Model().Selection().SelectRow(0, true);
  tcEntry* entry = b->Model().Selection().SelectedEntry();
  ASSERT_NE(nullptr, entry);
  tApp()->SetSelectedSection(1);
  ASSERT_EQ(a, dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()));
  const std::wstring handle = std::to_wstring(tcLiveObjects::Register(entry, tLiveNode));
  for (const char* command : {"tree.node.filter_similar", "tree.node.filter_similar_first_two"}) {
    SCOPED_TRACE(command);
    for (CSection* w : {a, b}) w->Filters().UnapplyFilterIfAny();
    EXPECT_EQ(teCommandRun::Ran, tCommands().Run(command, tsCommandArguments({handle}), true));
    EXPECT_TRUE(b->Filters().IsFiltered()) << "the node's window was not filtered";
    EXPECT_FALSE(a->Filters().IsFiltered()) << "the selected window was filtered";
  }
  const std::string statistics = "Unique subtree forms";
  EXPECT_EQ(teCommandRun::Ran, tCommands().Run("tree.node.similar_subtree_stats", tsCommandArguments({handle}), true));
  EXPECT_NE(std::string::npos, b->Preview().GetPreviewPage().find(statistics)) << "not in the node's window";
  EXPECT_EQ(std::string::npos, a->Preview().GetPreviewPage().find(statistics)) << "in the selected window";
}

// A page or a filter for no node (the parser's matches run without one)
// goes to the window of the command that asked for it, though the registry
// names the other window meanwhile (a command chosen there runs, its dialog
// open); one for a node goes to the window that shows the node, whichever
// window asked. They went to whichever window the registry named.
TEST_F(ChosenWindowTest, APageOrFilterGoesToTheAskingCommandsWindowNotTheOneNamedMeanwhile) {
  if (!b) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  tcEntry* ofA = OnFirstEntry(a);
  tcEntry* ofB = OnFirstEntry(b);
  ASSERT_TRUE(ofA && ofB);
  for (CSection* asker : {a, b}) {
    CSection* other = asker == a ? b : a;
    tcEntry* ofOther = asker == a ? ofB : ofA;
    SCOPED_TRACE(asker == a ? "asked for the German window" : "asked for the English window");
    const tsCommandContext asking = ChosenIn(asker);
    ASSERT_EQ(asker, tSectionCommandTarget(asking));
    ASSERT_TRUE(MakeSelected(other));
    for (CSection* w : {a, b}) {
      w->Filters().UnapplyFilterIfAny();
      w->Preview().DisplayHTML("<p>nothing shown</p>");
    }
    {
      tcSectionChoosingScope meanwhile(other);
      ASSERT_EQ(other, tSectionCommandTarget());
      EXPECT_TRUE(tService<tiSectionWindows>().ShowPage("<p>the asked page</p>", nullptr, asking));
      tcFilter* filter = tNewFilterSimilar(asker == a ? ofA : ofB, false);
      if (!tService<tiSectionWindows>().TakeFilter(filter, nullptr, asking)) delete filter;
    }
    EXPECT_NE(std::string::npos, asker->Preview().GetPreviewPage().find("the asked page")) << "not in the asking window";
    EXPECT_NE(std::string::npos, other->Preview().GetPreviewPage().find("nothing shown")) << "in the window named meanwhile";
    EXPECT_TRUE(asker->Filters().IsFiltered()) << "the asking window was not filtered";
    EXPECT_FALSE(other->Filters().IsFiltered()) << "the window named meanwhile was filtered";
    // A node of the other window's section: that window shows it.
    EXPECT_TRUE(tService<tiSectionWindows>().ShowPage("<p>the node's page</p>", ofOther, asking));
    EXPECT_NE(std::string::npos, other->Preview().GetPreviewPage().find("the node's page")) << "not in the node's window";
    EXPECT_EQ(std::string::npos, asker->Preview().GetPreviewPage().find("the node's page")) << "in the asking window";
  }
  for (CSection* w : {a, b}) w->Filters().UnapplyFilterIfAny();
}

// A node of a document no window shows (a script's second document): its
// filter and its statistics go to no window, the selected one of the main
// window's document neither, and filters made for every window of that
// document reach none of the main window's.
TEST_F(ChosenWindowTest, ANodeOfADocumentNoWindowShowsGoesToNoWindow) {
  if (!b) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  tcDocument other;
  other.CreateEmptyPlovDTD();
  ASSERT_TRUE(other.CreateDoc(L"A script's"));
  tcElement* entryType = other.GetDTD()->FindElementByID(4);
  tcEntry* entry = static_cast<tcEntry*>(other.AllocateElement(entryType));
  entry->SetLemmaSign(L"elsewhere");
  other.GetDictionary()->AddLanguage(L"English")->InsertEntry(entry);
  tApp()->SetSelectedSection(1);
  ASSERT_EQ(a, dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()));
  const std::wstring handle = std::to_wstring(tcLiveObjects::Register(entry, tLiveNode));
  for (CSection* w : {a, b}) {
    w->Filters().UnapplyFilterIfAny();
    w->Preview().DisplayHTML("<p>nothing shown</p>");
  }
  EXPECT_EQ(teCommandRun::Ran, tCommands().Run("tree.node.filter_similar", tsCommandArguments({handle}), true));
  EXPECT_EQ(teCommandRun::Ran, tCommands().Run("tree.node.similar_subtree_stats", tsCommandArguments({handle}), true));
  for (CSection* w : {a, b}) {
    EXPECT_FALSE(w->Filters().IsFiltered()) << "a window of another document was filtered";
    EXPECT_EQ(std::string::npos, w->Preview().GetPreviewPage().find("Unique subtree forms"))
        << "another document's statistics shown";
  }
  int made = 0;
  auto make = [&made]() -> tcFilter* {
    ++made;
    return new tcFilterOr;
  };
  tService<tiSectionWindows>().TakeFilterEach(&other, make);
  EXPECT_EQ(made, 0);
  tService<tiSectionWindows>().TakeFilterEach(tApp()->GetCurrentDoc(), make);
  EXPECT_EQ(made, 2);
  for (CSection* w : {a, b}) w->Filters().UnapplyFilterIfAny();
  tcLiveObjects::Unregister(entry);
}

}  // namespace

namespace {

// The id of the first item of the menu (its submenus' too) whose label
// holds the text; 0 for none.
int ItemWith(wxMenu* menu, const std::wstring& text) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    if (item->GetItemLabelText().ToStdWstring().find(text) != std::wstring::npos) return item->GetId();
    if (wxMenu* sub = item->GetSubMenu())
      if (const int id = ItemWith(sub, text)) return id;
  }
  return 0;
}

// A command item of a row's menu in the entry tree acts on the tree's
// window: the text's new entry goes into that window's section.
TEST_F(ChosenWindowTest, AnItemOfTheTreesRowMenuActsOnTheTreesWindow) {
  if (!b) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  tcEntry* entry = OnFirstEntry(b, true);
  ASSERT_NE(nullptr, entry);
  CLemmaTree* tree = tShownEntryTree(b);
  ASSERT_NE(nullptr, tree);
  tree->ThawNow();
  ASSERT_TRUE(MakeSelected(a));
  const wxTreeItemId row = tree->FindItemForNode(entry);
  ASSERT_TRUE(row.IsOk());
  bool offered = false;
  tree->RowMenu().SetChooser([&offered](wxMenu* menu) {
    const int id = ItemWith(menu, L"Insert as new entry");
    offered = id != 0 && menu->FindItem(id)->IsEnabled();
    return id;
  });
  wxTreeEvent click(wxEVT_TREE_ITEM_MENU, tree, row);
  tree->GetEventHandler()->ProcessEvent(click);
  tree->RowMenu().SetChooser(nullptr);
  ASSERT_TRUE(offered) << "the row's menu offers no new entry of its texts";
  ASSERT_TRUE(uitest::RunPosted()) << "the chosen item did not run";
  const std::wstring headword = entry->GetLemmaSignL();
  EXPECT_EQ(2u, b->Model().Section()->FindEntries(headword).size()) << "no new entry in the tree's window's section";
  EXPECT_EQ(0u, a->Model().Section()->FindEntries(headword).size()) << "a new entry in the selected window's section";
}

}  // namespace

namespace {

// Whether the focus is in the window.
bool FocusIsIn(wxWindow* window) {
  for (wxWindow* f = wxWindow::FindFocus(); f; f = f->GetParent())
    if (f == window) return true;
  return false;
}

}  // namespace

// With the sections in tabs, a focus left in the window behind the other
// tab (a closing progress window hands the focus back to the main window's
// last focused control, which may be that window's) neither makes that
// window the selected one nor keeps the keys there: the shown tab's window
// takes the focus back, and the status bar and the commands stay on it.
TEST_F(ChosenWindowTest, AFocusLeftBehindAnotherTabGoesBackToTheShownTab) {
  if (!b) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  ASSERT_TRUE(frame->SectionWindows().HasTabStrip());
  // The English window's tab is the shown one.
  frame->SectionWindows().SetSelectedTabBySectionWindow(b);
  ASSERT_TRUE(uitest::PumpUntil([this] { return b->IsShown() && !a->IsShown() && FocusIsIn(b); }, 3000))
      << "the English tab was not brought forward";
  ASSERT_EQ(b, dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()));
  // A control of the German window, behind its tab, gets the focus.
  a->Entries().FocusList();
  ASSERT_TRUE(uitest::PumpUntil([this] { return FocusIsIn(b); }, 3000))
      << "the focus stayed in the window behind the other tab";
  EXPECT_EQ(b, dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()));
  EXPECT_EQ(b, frame->SectionWindows().GetSelectedWindow());
  EXPECT_FALSE(a->IsShown());
}

namespace {

// The window a command acts on is the one that chose it or the one its node
// is in, never a guess: a node marked softly (a field of the attribute pane
// took the keyboard, an edit of the XML editor was parsed) is marked in the
// preview of the window that shows it, now or at that window's next idle
// pass, while the other window is the selected one.
TEST_F(ChosenWindowTest, ANodeIsMarkedSoftlyInTheWindowThatShowsIt) {
  if (!b) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  OnFirstEntry(a);
  tcEntry* entry = OnFirstEntry(b);
  ASSERT_NE(nullptr, entry);
  tcNode* node = entry->GetFirstChild() ? entry->GetFirstChild() : entry;
  ASSERT_TRUE(MakeSelected(a));
  for (bool deferred : {false, true}) {
    SCOPED_TRACE(deferred ? "at the idle pass" : "at once");
    for (CSection* w : {a, b}) {
      w->Refreshes().DoIdleWork();
      w->Preview().SoftHighlightNode(nullptr, false);
      ASSERT_EQ(L"", w->Preview().SoftMarkedNodeID());
    }
    tService<tiEditingWindows>().SoftHighlight(node, deferred);
    for (CSection* w : {a, b}) w->Refreshes().DoIdleWork();
    EXPECT_EQ(tcPreviewEditController::GetIDOfNode(node), b->Preview().SoftMarkedNodeID())
        << "not marked in the window of the node";
    EXPECT_EQ(L"", a->Preview().SoftMarkedNodeID()) << "marked in the selected window";
  }
}

// An edit of a node freezes, while it runs, the main window the node's
// window stands in, not the application's first window (another main
// window here).
TEST_F(ChosenWindowTest, AnEditFreezesTheMainWindowOfTheNodesWindow) {
  if (!b) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  tcEntry* entry = OnFirstEntry(b);
  ASSERT_NE(nullptr, entry);
  wxFrame* first = new wxFrame(nullptr, wxID_ANY, "Nomyra");
  wxWindow* top = wxTheApp->GetTopWindow();
  wxTheApp->SetTopWindow(first);
  bool ran = false, ownerFrozen = false, firstFrozen = false;
  tService<tiEditingWindows>().AroundEdit(entry, [&] {
    ran = true;
    ownerFrozen = wxGetTopLevelParent(b)->IsFrozen();
    firstFrozen = first->IsFrozen();
  });
  wxTheApp->SetTopWindow(top);
  first->Destroy();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(ownerFrozen) << "the edited window's main window was not frozen";
  EXPECT_FALSE(firstFrozen) << "another main window was frozen";
  EXPECT_FALSE(wxGetTopLevelParent(b)->IsFrozen()) << "left frozen";
}

// A command of the entry tree that shows its findings in a window (an
// element's child values of the filtered entries, its details of the
// tagged ones) shows them in the window of the tree that chose it (its row
// menu, its interface), and a script a link of a window's page runs shows
// them in that window, while the other window is the selected one. The
// tree's went to the selected window.
TEST_F(ChosenWindowTest, ATreeCommandAndAPageScriptShowInTheirOwnWindow) {
  if (!b) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  tcEntry* entry = OnFirstEntry(b, true);
  ASSERT_NE(nullptr, entry);
  CLemmaTree* tree = tShownEntryTree(b);
  ASSERT_NE(nullptr, tree);
  ASSERT_TRUE(MakeSelected(a));
  const std::wstring element = std::to_wstring(entry->GetElementTypeID());
  ASSERT_TRUE(tInitLuaAPI());
  const struct {
    const char* command;
    bool script;
  } cases[] = {
      {"tree.element.child_values_filtered", false},
      {"tree.element.details_tagged", false},
      {"tree.element.child_values_filtered", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + (c.script ? " run by a script link of the window's page" : " chosen in the tree"));
    for (CSection* w : {a, b}) w->Preview().DisplayHTML("<p>nothing shown</p>");
    const std::string before = a->Preview().GetPreviewPage();
    if (c.script) {
      const std::wstring script = L"function main() tDoCommand('" + tFromUTF8(c.command) + L"', '" + element + L"') end";
      EXPECT_TRUE(b->DispatchLink(L"plov://LUA_CMD:" + script, false));
    } else {
      tcCommandRegistry::tcTargetScope chosen(tCommands(), tree);
      EXPECT_EQ(teCommandRun::Ran, tCommands().Run(c.command, tsCommandArguments({element}), true));
    }
    EXPECT_EQ(std::string::npos, b->Preview().GetPreviewPage().find("nothing shown")) << "the tree's window shows nothing";
    EXPECT_EQ(before, a->Preview().GetPreviewPage()) << "shown in the selected window";
  }
}

// A command run while the host names no section window (a main window
// showing its start page made the commands' host) acts on no window at
// all: a command of the entry tree, a section window's command, a text
// command and an element command run by a script are refused, and the
// user is told why; neither open window changes. They ran on the section
// window of whichever main window the controller knew.
TEST_F(ChosenWindowTest, ACommandNoWindowOwnsIsRefusedAndTold) {
  if (!b) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  OnFirstEntry(a);
  tcEntry* entry = OnFirstEntry(b, true);
  ASSERT_NE(nullptr, entry);
  for (CSection* w : {a, b}) w->Tags().ClearAllTags();
  // The window with the tree, on its entry, is the main window's selected one.
  ASSERT_TRUE(MakeSelected(b));
  ASSERT_TRUE(tInitLuaAPI());
  // The other host: the open document, the windows' reporter and the
  // switches, and no section window.
  const char otherHost = 0;
  tCommands().SetContextSource(&otherHost, [] {
    tsCommandContext context;
    context.document = tApp()->GetCurrentDoc();
    context.io = tDocumentIO(context.document);
    context.reporter = &tMessagesReporter();
    context.switches = &tApp()->Switches();
    return context;
  });
  tCommands().SetStateSource(&otherHost, [] {
    tsCommandState state;
    state.document = true;
    state.rights = ~0u;
    return state;
  });
  const std::wstring element = std::to_wstring(entry->GetElementTypeID());
  const struct {
    const char* command;
    std::wstring argument;
  } cases[] = {
      {"tree.element.child_values_filtered", element},
      {"tree.element.details_tagged", element},
      {"tree.tag.node", L""},
      {"text.search_f3", L"word"},
      {"edit.tag", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_NE(nullptr, tCommands().Find(c.command));
    for (CSection* w : {a, b}) {
      w->ShowPage(0);
      w->Preview().DisplayHTML("<p>nothing shown</p>");
    }
    const size_t told = services->messages->shown.size();
    std::wstring result;
    const std::wstring script = L"function main() return tostring(tDoCommand('" + tFromUTF8(c.command) + L"'" +
                                (c.argument.empty() ? L"" : L", '" + c.argument + L"'") + L")) end";
    ASSERT_EQ(0, tLuaExecuteScriptFromString(script, result, "main", 0)) << tToUTF8(result);
    EXPECT_EQ(L"false", result) << "run without a window";
    ASSERT_EQ(told + 1, services->messages->shown.size()) << "the user was not told";
    EXPECT_NE(std::wstring::npos, services->messages->shown.back().text.find(L"not available now"))
        << tToUTF8(services->messages->shown.back().text);
    for (CSection* w : {a, b}) {
      EXPECT_NE(std::string::npos, w->Preview().GetPreviewPage().find("nothing shown")) << "a window showed it";
      EXPECT_EQ(0u, w->Tags().GetNumTagged()) << "a window's entry or node was tagged";
      EXPECT_EQ(0, w->GetNotebook()->GetSelection()) << "a window searched";
    }
  }
  // The main window is the host again.
  CFrameWindow* f = frame;
  tCommands().SetContextSource(f, [f] { return tFrameCommandContext(*f); });
  tCommands().SetStateSource(f, [f] { return tFrameCommandState(*f); });
}

}  // namespace

// The entries of an AI answer go into the section of the window the query's
// command was run for, though the other window is the selected one by the
// time the answer comes; they went into the selected window's section.
TEST_F(ChosenWindowTest, AnAIAnswersEntriesGoIntoTheWindowItsQueryWasRunFor) {
  if (!b) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  std::shared_ptr<tiAIWindows> ai = tFrameAIWindows();
  for (CSection* chooser : {a, b}) {
    CSection* other = chooser == a ? b : a;
    SCOPED_TRACE(chooser == a ? "run for the German window" : "run for the English window");
    const tsCommandContext context = ChosenIn(chooser);
    ASSERT_EQ(chooser, tSectionCommandTarget(context));
    ASSERT_TRUE(MakeSelected(other));
    ASSERT_EQ(other, tSectionCommandTarget());
    const std::wstring headword = chooser == a ? L"Manometer" : L"pressure gauge";
    const int rowsChooser = chooser->Model().List().NumRows();
    const int rowsOther = other->Model().List().NumRows();
    ai->CreateEntries(context, {headword});
    EXPECT_EQ(rowsChooser + 1, chooser->Model().List().NumRows()) << "no entry in the window the query was run for";
    EXPECT_EQ(rowsOther, other->Model().List().NumRows()) << "an entry in the selected window";
    const tcLanguage* section = tNodeCast<tcLanguage>(chooser->GetSectionNode());
    ASSERT_NE(nullptr, section);
    bool found = false;
    for (int i = 0; i < section->GetNumEntries(); ++i)
      found = found || section->GetEntry(i)->GetLemmaSignL() == headword;
    EXPECT_TRUE(found) << "the chosen window's section has no \"" << tToUTF8(headword) << "\"";
  }
}

// The entries of an AI answer that are not made are told to whoever ran
// the query, through its context's reporter, with what they were and why:
// they were only logged.
TEST_F(ChosenWindowTest, AnAIAnswersEntriesThatAreNotMadeAreTold) {
  if (!b) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  std::shared_ptr<tiAIWindows> ai = tFrameAIWindows();
  tsCommandContext chosen;
  {
    tcSectionChoosingScope choosing(b);
    chosen = tCommands().Context();
  }
  ASSERT_EQ(b, tSectionCommandTarget(chosen));
  tsCommandContext none = chosen;
  none.target = none.hostTarget = nullptr;
  ASSERT_EQ(nullptr, tSectionCommandTarget(none));
  tcUser* user = tApp()->GetCurrentDoc()->GetUserManager()->GetActingUser();
  ASSERT_NE(nullptr, user);
  const struct {
    const char* what;
    const tsCommandContext& context;
    bool mayAdd;
    std::wstring why;  // empty: made, nothing told
  } cases[] = {
      {"run for no window", none, true, L"The query was run for no document window."},
      {"a user who may not add entries", chosen, false, tPrivilegeRefusalText(PRIV_ADDENTRIES)},
      {"made", chosen, true, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.mayAdd)
      user->SetPrivilege(PRIV_ADDENTRIES);
    else
      user->RemovePrivilege(PRIV_ADDENTRIES);
    const int rows = b->Model().List().NumRows();
    const size_t told = services->messages->shown.size();
    ai->CreateEntries(c.context, {L"pressure gauge", L"Bourdon tube"});
    user->SetPrivilege(PRIV_ADDENTRIES);
    if (c.why.empty()) {
      EXPECT_EQ(rows + 2, b->Model().List().NumRows());
      EXPECT_EQ(told, services->messages->shown.size()) << tToUTF8(services->messages->shown.back().text);
      continue;
    }
    EXPECT_EQ(rows, b->Model().List().NumRows()) << "an entry was made";
    ASSERT_EQ(told + 1, services->messages->shown.size()) << "the user was not told";
    const auto& shown = services->messages->shown.back();
    EXPECT_EQ(L"These entries of the AI answer were not made: \"pressure gauge\", \"Bourdon tube\".\n" + c.why,
              shown.text);
    EXPECT_EQ(L"AI query", shown.caption);
  }
}

// A link of the word-processor integration window acts on the main
// window's selected document window, which the integration window serves,
// also while a command chosen in the other window runs (its dialog open):
// its new entry and its entry to edit went to the window that chose the
// command.
TEST_F(ChosenWindowTest, AnIntegrationWindowsLinkActsOnTheSelectedWindow) {
  if (!b) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  std::shared_ptr<tiWordWindowLinks> links = tFrameWordWindowLinks();
  const struct {
    const char* what;
    std::function<void()> follow;
  } cases[] = {
      {"the link's new entry", [&] { links->AddNew(frame, L"pressure gauge"); }},
      {"a new entry for no named window", [&] { tService<tiLaunchWindows>().SectionNewEntry(nullptr, L"Manometer"); }},
  };
  for (CSection* selected : {a, b}) {
    CSection* chooser = selected == a ? b : a;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (selected == a ? ", the German window selected" : ", the English window selected"));
      ASSERT_TRUE(MakeSelected(selected));
      const int rowsSelected = selected->Model().List().NumRows();
      const int rowsChooser = chooser->Model().List().NumRows();
      {
        tcSectionChoosingScope choosing(chooser);
        ASSERT_EQ(chooser, tSectionCommandTarget());
        c.follow();
      }
      EXPECT_EQ(rowsSelected + 1, selected->Model().List().NumRows()) << "no entry in the selected window";
      EXPECT_EQ(rowsChooser, chooser->Model().List().NumRows()) << "an entry in the window that chose the command";
    }
    // The link's entry to edit is selected in the selected window.
    tcEntry* last = selected->Model().List().RowEntry(selected->Model().List().NumRows() - 1);
    ASSERT_NE(nullptr, last);
    selected->Model().Selection().SelectRow(0, true);
    {
      tcSectionChoosingScope choosing(chooser);
      links->EditEntry(frame, last->GetID());
    }
    EXPECT_EQ(last, selected->Model().Selection().SelectedEntry()) << "the link's entry is not the selected one";
  }
}

namespace {

// The page script that reads the mark of the page it runs in.
const wchar_t* const kPageMark = L"document.title";

// The window's own mark: its section's name.
std::wstring MarkOf(CSection* w) {
  return w->GetSectionNode() ? w->GetSectionNode()->GetAttributeSByID(1) + L" window" : std::wstring();
}

// Marks the page the window's preview shows (its title) with the window's
// mark; whether a page script there took it.
bool MarkPage(CSection* w) {
  const std::wstring mark = MarkOf(w);
  std::wstring now;
  return !mark.empty() && w->Preview().RunPageScript(L"document.title = '" + mark + L"'; document.title", now) &&
         now == mark;
}

}  // namespace

// A page script a script runs (tExecJavascript) runs in the page of the
// window the script runs for: the one its key was pressed in, or whose
// page's link ran it, while a command chosen in the other window runs (the
// registry names that one); a script no window started runs in the main
// window's selected one. It ran in whichever window the registry named.
TEST_F(ChosenWindowTest, APageScriptRunsInThePageOfTheWindowItsScriptRunsFor) {
  if (!b) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  ASSERT_TRUE(tInitLuaAPI());
  const tcInterfaceOptions saved = tInterfaceOptions();
  const std::wstring read = L"gPageMark = tExecJavascript('" + std::wstring(kPageMark) + L"')";
  tInterfaceOptions().AddShortcut(WXK_F9, L"$LUA$:" + read, true, false, false);
  // Each window shows its first entry, its page marked with its section's name.
  OnFirstEntry(a);
  OnFirstEntry(b);
  ASSERT_NE(MarkOf(a), MarkOf(b));
  ASSERT_TRUE(uitest::PumpUntil([this] { return MarkPage(a) && MarkPage(b); }, 10000))
      << "the windows' pages took no page script";
  auto seen = [] {
    std::wstring text;
    EXPECT_EQ(0, tLuaExecuteScriptFromString(L"return gPageMark or ''", text, "main", 0)) << tToUTF8(text);
    return text;
  };
  const struct {
    const char* what;
    std::function<void(CSection*)> start;
  } cases[] = {
      {"keyed in the window", [](CSection* w) { EXPECT_TRUE(tRunScriptShortcut(WXK_F9, true, false, false, w)); }},
      {"run by its page's link",
       [&read](CSection* w) {
         EXPECT_TRUE(w->DispatchLink(L"plov://LUA_CMD:" + read, false));
         EXPECT_TRUE(uitest::RunPosted()) << "the link's script did not run";
       }},
  };
  for (CSection* runsFor : {a, b}) {
    CSection* other = runsFor == a ? b : a;
    ASSERT_TRUE(MakeSelected(other));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (runsFor == a ? ", the German window" : ", the English window"));
      std::wstring cleared;
      ASSERT_EQ(0, tLuaExecuteScriptFromString(L"gPageMark = nil", cleared, "main", 0));
      ASSERT_TRUE(MarkPage(a) && MarkPage(b));
      {
        // A command chosen in the other window runs meanwhile.
        tcSectionChoosingScope meanwhile(other);
        ASSERT_EQ(other, tSectionCommandTarget());
        c.start(runsFor);
      }
      EXPECT_EQ(tToUTF8(MarkOf(runsFor)), tToUTF8(seen())) << "not the page of the window it runs for";
    }
    // A script no window started: the selected window's page.
    std::wstring result;
    ASSERT_EQ(0, tLuaExecuteScriptFromString(read, result, "main", 0)) << tToUTF8(result);
    EXPECT_EQ(tToUTF8(MarkOf(other)), tToUTF8(seen())) << "a script of no window: not the selected window's page";
  }
  tInterfaceOptions() = saved;
}
