// A main-window command chosen in a document window (its entry list's menu,
// its key, its page's link) acts on that window and is greyed or refused as
// that window's state says, also while the other window of a two-section
// database document is the selected one.
#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/notebook.h>

#include <string>

#include "app/CommandRouting.h"
#include "app/ZVWindowList.h"
#include "app/ui/CommandMenus.h"
#include "common/CommandIds.h"
#include "common/CommandRegistry.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/registry/LiveObjects.h"
#include "frame/ui/FrameTestFixture.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/TreeRowMenu.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SectionMenus.h"
#include "section/ui/SectionPart.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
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
  if (!b->Tree().IsShown()) b->Tree().ToggleTreeView();
  b->Model().Selection().ShowRow(0);
  b->Model().Selection().SelectRow(0, true);
  tcEntry* entry = b->Model().Selection().SelectedEntry();
  ASSERT_NE(nullptr, entry);
  CLemmaTree* tree = tShownEntryTree(b);
  ASSERT_NE(nullptr, tree);
  tree->ThawNow();
  // The keyboard stays in the selected window (the idle pass selects the
  // window that has it).
  a->SetFocus();
  tApp()->SetSelectedSection(1);
  ASSERT_EQ(a, dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()));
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
