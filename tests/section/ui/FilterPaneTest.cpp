// The filter pane on the sample termbase, used as a new user would: tick a
// condition, apply it, save the selection, reset, load it back, tag the
// matches, go to the next match and move the matching nodes to the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/checklst.h>
#include <wx/notebook.h>
#include <wx/choice.h>

#include "app/Preferences.h"
#include "common/CommandRegistry.h"
#include "common/RequestLoad.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Log.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/filter/TreeItem.h"
#include "fendcore/model/Language.h"
#include "search/FilterActions.h"
#include "search/SectionSearch.h"
#include "section/FilterElementActions.h"
#include "common/MenuStrings.h"
#include "fendcore/script/Lua.h"
#include "lua/LuaAPI.h"
#include "section/ui/FilterPane.h"
#include "section/ui/SectionPart.h"
#include "support/RenameHook.h"
#include "support/ServiceDoubles.h"
#include "support/UserAtWork.h"
#include "common/Privileges.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "SampleInMainWindow.h"
#include "DictWindow.h"

namespace {

const tcTreeItem* Child(const tcTreeItem* item, const std::wstring& label) {
  for (int i = 0; item && i < item->GetNumChildren(); ++i)
    if (item->GetChild(i)->GetLabel() == label) return item->GetChild(i);
  return nullptr;
}

int Passing(tcFilter* f, tcLanguage* section) {
  int n = 0;
  for (int i = 0; i < section->GetNumEntries(); ++i) n += f->Pass(section->GetEntry(i), nullptr) ? 1 : 0;
  return n;
}

// A condition of the tree (an attribute's) that some of the section's
// entries meet and others don't, and how many meet it; null for none.
const tcTreeItem* SomeEntriesCondition(const tcFilterTool& tool, tcLanguage* section, int total, int& expected) {
  const tcTreeItem* chosen = nullptr;
  std::function<void(const tcTreeItem*)> look = [&](const tcTreeItem* t) {
    for (int i = 0; t && i < t->GetNumChildren() && !chosen; ++i) {
      const tcTreeItem* c = t->GetChild(i);
      auto* f = c->GetNodeType() == tcTreeItem::NODE_CONDITION
                    ? dynamic_cast<tcFilterNode*>(static_cast<const tcTreeItem_FilterCondition*>(c)->m_pFilter)
                    : nullptr;
      if (f && dynamic_cast<tcFilterAttribute*>(f)) {
        expected = Passing(f, section);
        if (expected > 0 && expected < total) chosen = c;
      }
      look(c);
    }
  };
  look(tool.m_pRoot);
  return chosen;
}

// The window's condition of that filter string, or null.
tcFilter* Condition(const CFilterPart& list, const std::wstring& text) {
  for (size_t i = 0; i < list.ConditionCount(); ++i)
    if (list.ConditionFilter(i)->GetFilterString() == text) return list.ConditionFilter(i);
  return nullptr;
}

TEST(FilterPane, TheStoryOnTheSample) {
  testsupport::TempDir home;
  testsupport::ScopedEnv h("HOME", home.path()), x("XDG_CONFIG_HOME", home.path());
  tsSampleInMainWindow s;
  ASSERT_NE(nullptr, s.window);
  // GTK prints nothing about the pane's layout on the story.
  testsupport::ToolkitWatch toolkit;
  tcServiceDoubles doubles;
  CSection* w = s.window;
  CFilter* pane = tShownFilterPane(w);
  ASSERT_NE(nullptr, pane);
  ASSERT_NE(nullptr, pane->GetTreeI()) << "tree mode by default";
  tcLanguage* section = static_cast<tcLanguage*>(w->GetSectionNode());
  const int total = w->Model().List().NumRows();
  ASSERT_GT(total, 1);
  EXPECT_FALSE(pane->GetControl(FilterPaneId(ID_FILTER_UNAPPLY))->IsEnabled());

  // A node condition that some entries meet and others don't.
  tcFilterTool& tool = *tShownFilterPane(w)->Model();
  int expected = 0;
  const tcTreeItem* chosen = SomeEntriesCondition(tool, section, total, expected);
  ASSERT_NE(nullptr, chosen) << "the sample has an attribute that only some entries have";
  tcFilter* condition = static_cast<const tcTreeItem_FilterCondition*>(chosen)->m_pFilter;

  // Tick it: include mode "any of", "[1] " in the label, the status text.
  const wxTreeItemId item = pane->FindTreeItem(pane->GetTreeI(), chosen);
  ASSERT_TRUE(item.IsOk());
  pane->DoItemStateToggle(pane->GetTreeI(), item);
  EXPECT_EQ(1, pane->GetTreeI()->GetItemState(item));
  EXPECT_EQ(1, tool.m_nModeI);
  EXPECT_EQ(1, pane->GetModeI()->GetSelection());
  EXPECT_EQ("[1] Include", pane->ModeLabel(true));
  // A mode chosen as a user chooses it: the model takes it, the choice's
  // tip tells what the mode does; then back to hiding nothing.
  wxChoice* exclude = pane->GetModeE();
  ASSERT_EQ(4u, exclude->GetCount());
  for (const int mode : {2, 0}) {
    exclude->SetSelection(mode);
    wxCommandEvent chosen(wxEVT_CHOICE, exclude->GetId());
    chosen.SetInt(mode);
    chosen.SetEventObject(exclude);
    exclude->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(mode, tool.m_nModeE);
    EXPECT_TRUE(exclude->GetToolTipText().StartsWith(mode == 2 ? "Hide entries that contain ALL" : "Hide no entries"))
        << exclude->GetToolTipText();
  }
  EXPECT_EQ(L"Include 1 condition(s) selected, Exclude 0 condition(s) selected", pane->GetStatusText());

  // Apply: the list shrinks to the matches.
  pane->DoCommand(FilterPaneId(ID_FILTER_APPLY));  // buttons reach the pane as commands too
  wxCommandEvent apply(wxEVT_BUTTON, FilterPaneId(ID_FILTER_APPLY));
  pane->GetControl(FilterPaneId(ID_FILTER_APPLY))->GetEventHandler()->ProcessEvent(apply);
  EXPECT_EQ(expected, w->Model().List().NumRows());
  EXPECT_TRUE(pane->GetControl(FilterPaneId(ID_FILTER_UNAPPLY))->IsEnabled());
  w->GetNotebook()->SetSelection(4);
  uitest::Screenshot(s.frame, "filter_pane_applied", 300);

  // Save the selection, reset, load it back.
  doubles.messages->textAnswer.reset(new std::wstring(L"mine"));
  pane->DoCommand(tCommands().Find(std::string("section.filter.save_selection"))->id);
  const std::wstring saved = CFilter::SavedFiltersFolder() + L"/mine.txt";
  const std::string text = testsupport::ReadFile(tToUTF8(saved));
  EXPECT_EQ(0u, text.find("Format:Plov_Saved_Filter\nVersion:1\n")) << text;
  EXPECT_NE(std::string::npos, text.find("FilterConditionsI[0]:Root/Attribute-")) << text;
  w->Filters().DoResetFilter();
  EXPECT_TRUE(tool.m_FilterConditionsI.empty());
  EXPECT_EQ(0, pane->GetTreeI()->GetItemState(item));
  EXPECT_EQ(expected, w->Model().List().NumRows()) << "a reset leaves the applied filter";

  bool listed = false;
  for (const CFilter::tsMenuRow& r : pane->QuickFiltersMenuRows())
    if (r.label == L"mine") {
      listed = true;
      pane->DoCommand(r.id);
    }
  EXPECT_TRUE(listed);
  EXPECT_EQ(std::vector<tcFilter*>{condition}, tool.m_FilterConditionsI);
  EXPECT_EQ(1, pane->GetTreeI()->GetItemState(item));
  EXPECT_EQ(total, w->Model().List().NumRows()) << "loading unapplies; the user applies";

  // Tag the matches, then step to the next match.
  w->Tags().ClearAllTags();
  pane->DoCommand(FilterPaneId(ID_FILTER_TAG));
  EXPECT_EQ(static_cast<size_t>(expected), w->Tags().GetNumTagged());
  pane->DoCommand(FilterPaneId(ID_FILTER_GOTO));
  ASSERT_NE(nullptr, w->Model().Selection().SelectedEntry());
  EXPECT_TRUE(condition->Pass(w->Model().Selection().SelectedEntry(), nullptr));
  pane->DoCommand(FilterPaneId(ID_FILTER_UNTAG));
  EXPECT_EQ(0u, w->Tags().GetNumTagged());

  // Move the matching nodes to the end of their parents.
  const auto& actions = tFilterElementActions();
  size_t move = 0;
  while (move < actions.size() && actions[move].Label().find(L"Move matching nodes to end") == std::wstring::npos) ++move;
  ASSERT_LT(move, actions.size());
  tcEntry* first = nullptr;
  for (int i = 0; i < section->GetNumEntries() && !first; ++i)
    if (condition->Pass(section->GetEntry(i), nullptr)) first = section->GetEntry(i);
  ASSERT_NE(nullptr, first);
  const std::vector<uint32_t> before = tCollectFilterMatches(condition, first);
  ASSERT_FALSE(before.empty());
  pane->DoCommand(tCommands().Find(std::string("section.filter.element_action"))->id + static_cast<int>(move));
  tcNode* moved = w->GetDocument()->FindNodeInTree(before.back());
  ASSERT_NE(nullptr, moved);
  EXPECT_EQ(moved, moved->GetParent()->GetLastChild());
  EXPECT_TRUE(first->HasChanged());
}

// What a user could not read in the pane: a row of either condition tree
// (every category expanded) whose text runs past what its tree shows and
// scrolls to, a tree whose foot does not show that more rows follow, a mode
// box smaller than its items, a column the pane's columns cannot be
// scrolled to the end of. One line per fault.
std::string CutConditions(CFilter* pane) {
  std::string faults;
  wxWindow* columns = pane->GetTreeI()->GetParent();
  for (wxTreeCtrl* tree : {pane->GetTreeI(), pane->GetTreeE()}) {
    tree->ExpandAll();
    tree->InvalidateBestSize();
    tree->GetBestSize();  // the rows' places, without waiting for the idle time
    // The tree sets the width it scrolls to in its idle time.
    uitest::PumpUntil([] { return !wxTheApp->HasPendingEvents(); }, 2000);
    wxYield();
    const int width = std::max(tree->GetClientSize().x, tree->GetVirtualSize().x);
    std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& parent) {
      wxTreeItemIdValue cookie;
      for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk(); c = tree->GetNextChild(parent, cookie)) {
        wxRect text;
        if (!tree->GetBoundingRect(c, text, true))
          faults += "\"" + tree->GetItemText(c).utf8_string() + "\" has no place\n";
        else if (text.GetRight() >= width)
          faults += "\"" + tree->GetItemText(c).utf8_string() + "\" ends at " + std::to_string(text.GetRight()) +
                    " in a tree that shows and scrolls to " + std::to_string(width) + " px\n";
        walk(c);
      }
    };
    walk(tree->GetRootItem());
    // GTK's scroll bars show only under the pointer: the row at the list's
    // foot shows cut, a quarter of it at least and three quarters at most,
    // where more rows follow.
    const int high = tree->GetClientSize().y;
    wxRect foot, last;
    std::function<void(const wxTreeItemId&)> rows = [&](const wxTreeItemId& parent) {
      wxTreeItemIdValue cookie;
      for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk(); c = tree->GetNextChild(parent, cookie)) {
        wxRect r;
        if (tree->GetBoundingRect(c, r)) {
          if (r.y < high && r.GetBottom() >= high) foot = r;
          if (r.GetBottom() > last.GetBottom()) last = r;
        }
        rows(c);
      }
    };
    rows(tree->GetRootItem());
    if (last.GetBottom() >= high) {
      const int shown = high - foot.y;
      if (foot.height == 0 || 4 * shown < foot.height || 4 * shown > 3 * foot.height)
        faults += "the row at the foot of a list " + std::to_string(high) + " px high shows " +
                  std::to_string(foot.height ? shown : 0) + " px of " + std::to_string(foot.height) +
                  ": it does not look cut\n";
    }
    if (tree->GetRect().GetRight() >= columns->GetVirtualSize().x)
      faults += "a tree ends at " + std::to_string(tree->GetRect().GetRight()) + " past the columns' " +
                std::to_string(columns->GetVirtualSize().x) + " px\n";
  }
  for (wxChoice* box : {pane->GetModeI(), pane->GetModeE()})
    if (box->GetSize().x < box->GetBestSize().x || box->GetSize().y < box->GetBestSize().y)
      faults += "the mode \"" + box->GetStringSelection().utf8_string() + "\" is " + std::to_string(box->GetSize().x) +
                "x" + std::to_string(box->GetSize().y) + " for its " + std::to_string(box->GetBestSize().x) + "x" +
                std::to_string(box->GetBestSize().y) + "\n";
  return faults;
}

// A mode or a condition list that lies partly outside what the pane shows
// without being scrolled, or a list too low to work with: fewer than four
// rows in sight.
std::string OutOfSight(CFilter* pane) {
  std::string faults;
  auto* columns = dynamic_cast<wxScrolledWindow*>(pane->GetTreeI()->GetParent());
  if (!columns) return "the lists lie in no scrolled window\n";
  const wxSize client = columns->GetClientSize();
  const wxRect sight = wxRect(client).Intersect(wxRect(pane->GetClientSize()));
  auto where = [](const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
  };
  // Where a part lies on the columns' whole area, scrolled or not.
  auto placed = [&](wxWindow* w) {
    wxRect r = w->GetRect();
    r.SetPosition(columns->CalcUnscrolledPosition(r.GetPosition()));
    return r;
  };
  const std::pair<wxWindow*, const char*> include[] = {{pane->GetModeI(), "the include mode"},
                                                       {pane->GetTreeI(), "the include list"}};
  for (const auto& [w, name] : include)
    if (!sight.Contains(placed(w)))
      faults +=
          std::string(name) + " at " + where(placed(w)) + " lies partly outside the pane's " + where(sight) + "\n";
  const wxRect exclude = placed(pane->GetModeE()).Union(placed(pane->GetTreeE()));
  if (!sight.Contains(exclude))
    faults += "the exclude mode and list at " + where(exclude) + " lie partly outside the pane's " + where(sight) + "\n";
  for (wxTreeCtrl* tree : {pane->GetTreeI(), pane->GetTreeE()}) {
    wxTreeItemIdValue cookie;
    wxRect row;
    const wxTreeItemId first = tree->GetFirstChild(tree->GetRootItem(), cookie);
    if (first.IsOk() && tree->GetBoundingRect(first, row) && tree->GetClientSize().y < 4 * row.height)
      faults += "a list " + std::to_string(tree->GetClientSize().y) + " px high shows fewer than four rows of " +
                std::to_string(row.height) + " px\n";
  }
  return faults;
}

// The pane of the sample termbase in a main window of a large and of a
// small screen, with a user filter of a long name added: each list shows
// four rows or more, both modes and both lists lie in sight without
// scrolling the pane, every condition's name shows whole in its list or the
// list scrolls sideways to its end; the buttons stay in sight.
// Apply, Unapply and Reset are the window's commands: run by name on the
// window (as a script or the stress tester runs them) they filter, unfilter
// and untick; each button is enabled as its command's rule says (Unapply
// while the section is filtered, whatever applied the filter) and runs its
// command; a refused run does nothing.
TEST(FilterPane, TheButtonsAreTheWindowsCommands) {
  tsSampleInMainWindow s;
  ASSERT_NE(nullptr, s.window);
  tcServiceDoubles doubles;
  CSection* w = s.window;
  CFilter* pane = tShownFilterPane(w);
  ASSERT_NE(nullptr, pane);
  tcCommandRegistry& registry = tCommands();
  for (const char* name : {"section.filter.apply", "section.filter.unapply", "section.filter.reset"})
    ASSERT_NE(nullptr, registry.Find(name)) << name;
  auto enabled = [pane](int button) { return pane->GetControl(FilterPaneId(button))->IsEnabled(); };
  auto run = [w, &registry](const char* name) {
    tcSectionChoosingScope on(w);
    return registry.Run(name);
  };
  auto press = [pane](int button) {
    wxWindow* b = pane->GetControl(FilterPaneId(button));
    wxCommandEvent e(wxEVT_BUTTON, b->GetId());
    e.SetEventObject(b);
    b->GetEventHandler()->ProcessEvent(e);
  };
  tcLanguage* section = static_cast<tcLanguage*>(w->GetSectionNode());
  const int total = w->Model().List().NumRows();
  int expected = 0;
  const tcTreeItem* chosen = SomeEntriesCondition(*pane->Model(), section, total, expected);
  ASSERT_NE(nullptr, chosen);
  tcFilter* condition = static_cast<const tcTreeItem_FilterCondition*>(chosen)->m_pFilter;

  EXPECT_TRUE(enabled(ID_FILTER_APPLY));
  EXPECT_TRUE(enabled(ID_FILTER_RESET));
  EXPECT_FALSE(enabled(ID_FILTER_UNAPPLY)) << "nothing to unapply";
  EXPECT_EQ(teCommandRun::NotEnabled, run("section.filter.unapply"));

  w->Filters().TickCondition(condition, true, true);
  EXPECT_EQ(teCommandRun::Ran, run("section.filter.apply"));
  EXPECT_EQ(expected, w->Model().List().NumRows()) << "the command applied no filter";
  EXPECT_TRUE(enabled(ID_FILTER_UNAPPLY)) << "the button did not follow the applied filter";
  EXPECT_EQ(teCommandRun::Ran, run("section.filter.reset"));
  EXPECT_TRUE(pane->Model()->m_FilterConditionsI.empty()) << "reset leaves the conditions ticked";
  EXPECT_EQ(expected, w->Model().List().NumRows()) << "a reset leaves the applied filter";
  press(ID_FILTER_UNAPPLY);
  EXPECT_EQ(total, w->Model().List().NumRows()) << "the button did not unapply";
  EXPECT_FALSE(enabled(ID_FILTER_UNAPPLY));

  // A filter applied elsewhere (the tagged entries) enables Unapply too.
  w->Tags().Tag(section->GetEntry(0));
  w->Filters().FilterTagged();
  EXPECT_TRUE(w->Filters().IsFiltered());
  EXPECT_TRUE(enabled(ID_FILTER_UNAPPLY));
  press(ID_FILTER_RESET);
  EXPECT_TRUE(pane->Model()->m_FilterConditionsI.empty()) << "the button did not reset";
  w->Filters().TickCondition(condition, true, true);
  press(ID_FILTER_APPLY);
  EXPECT_EQ(expected, w->Model().List().NumRows()) << "the button did not apply";
  EXPECT_EQ(teCommandRun::Ran, run("section.filter.unapply"));
  EXPECT_EQ(total, w->Model().List().NumRows());
  EXPECT_FALSE(enabled(ID_FILTER_UNAPPLY));
}

TEST(FilterPane, EveryConditionShowsWholeOnALargeAndASmallScreen) {
  for (const wxSize size : {wxSize(1280, 1000), wxSize(1024, 740)}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    // The panes' heights and the preview's width a new user starts with
    // (a test before may have dragged a sash).
    tOptions()->SetDouble(L"/UserInterface/Section", L"EditPanelsHeight", 0.6);
    tOptions()->SetDouble(L"/UserInterface/Section", L"PreviewWidth", 0.55);
    testsupport::TempDir home;
    testsupport::ScopedEnv h("HOME", home.path()), x("XDG_CONFIG_HOME", home.path());
    tsSampleInMainWindow s;
    ASSERT_NE(nullptr, s.window);
    s.frame->SetSize(size);
    s.window->GetNotebook()->SetSelection(4);
    CFilter* pane = tShownFilterPane(s.window);
    ASSERT_NE(nullptr, pane);
    ASSERT_TRUE(uitest::PumpUntil([&] { return s.frame->GetSize() == size && pane->IsShownOnScreen(); }, 5000))
        << "the main window took its size";
    ASSERT_TRUE(s.window->Filters().AddTemporaryUserFilter(
        new tcFilterText(L"Begriff und Benennung in der Terminologiearbeit")));
    // On a busy machine the tree's rows are laid out for its final height
    // some passes after the events run out: wait for that (bounded), then
    // say what is wrong.
    uitest::PumpUntil([&] { return OutOfSight(pane).empty() && CutConditions(pane).empty(); }, 5000);
    EXPECT_EQ("", OutOfSight(pane));
    EXPECT_EQ("", CutConditions(pane));
    for (int id : {FilterPaneId(ID_FILTER_APPLY), FilterPaneId(ID_FILTER_UNTAG)}) {
      const wxRect button = pane->GetControl(id)->GetRect();
      EXPECT_TRUE(wxRect(pane->GetClientSize()).Contains(button)) << "button " << id << " out of sight";
    }
    uitest::Screenshot(s.frame, size.x < 1200 ? "small-filter-pane.png" : "filter-pane.png", 300);
  }
}

TEST(FilterPane, ReadyFilterLinksUseTheTreesConditions) {
  DictWindow t({L"ant", L"bee"});
  tcDocument* doc = t.d.doc.get();
  const CFilterPart& list = t.w->Filters();
  const std::wstring lemma = std::to_wstring(doc->GetDTD()->GetElementByID(4)->GetID());
  tcAttrList* colours = doc->GetDTD()->AddAttrList(L"Colours");
  colours->AddListItem(L"red");
  t.w->Filters().RecreateFilter();  // the tree learns of the list
  const std::wstring links[] = {L"plov://FILTER_ELEMENT:" + lemma, L"plov://FILTER_REFTYPE:0",
                                L"plov://FILTER_ATTRIBUTE:" + lemma + L",1",
                                L"plov://FILTER_LIST:" + std::to_wstring(colours->GetID()) + L",0"};
  for (const std::wstring& link : links) {
    EXPECT_TRUE(t.w->DispatchLink(link, false)) << link;
    EXPECT_TRUE(list.HasCondition(t.w->Filters().GetCurrentFilter())) << link;
    EXPECT_TRUE(t.w->Filters().GetUserFilters().empty()) << link;
  }
  // Hide all entries: the list is empty, the condition is listed.
  t.w->QuickFilters().DoQuickFilter(2);
  EXPECT_EQ(0, t.w->Model().List().NumRows());
  ASSERT_FALSE(t.w->Filters().GetUserFilters().empty());
  EXPECT_EQ(L"[No entries]", t.w->Filters().GetUserFilters().back()->GetFilterString());
  CFilter* pane = tShownFilterPane(t.w);
  const tcTreeItem* user = tShownFilterPane(t.w)->Model()->m_pUserFiltersCategory;
  ASSERT_NE(nullptr, user);
  EXPECT_TRUE(pane->FindTreeItem(pane->GetTreeE(), user->GetChild(user->GetNumChildren() - 1)).IsOk());
  // A structure change rebuilds the conditions: nothing applied or ticked.
  t.w->Filters().RecreateFilter();
  EXPECT_EQ(nullptr, t.w->Filters().GetCurrentFilter());
  EXPECT_TRUE(t.w->Filters().GetUserFilters().empty());
  EXPECT_TRUE(tShownFilterPane(t.w)->Model()->m_FilterConditionsI.empty());
  EXPECT_EQ(2, t.w->Model().List().NumRows());
}

// The quick-filter menu's quick filters are the window's commands: each row
// has its command's id and is greyed as its rule says ("Current entry"
// without a selected entry), the row's choice runs the command, and a run
// by name (a script, the stress tester) does what the row does.
TEST(FilterPane, QuickFilterRowsAreTheWindowsCommands) {
  DictWindow t({L"ant", L"bee", L"cow"});
  CFilter* pane = tShownFilterPane(t.w);
  ASSERT_NE(nullptr, pane);
  tcCommandRegistry& registry = tCommands();
  auto row = [&](const char* name) {
    const tsCommand* command = registry.Find(name);
    EXPECT_NE(nullptr, command) << name;
    for (const CFilter::tsMenuRow& r : pane->QuickFiltersMenuRows())
      if (command && r.id == command->id) return r;
    ADD_FAILURE() << name << " is no row of the menu";
    return CFilter::tsMenuRow{0, L"", false};
  };
  t.w->Model().Selection().SelectRow(-1, true);
  ASSERT_EQ(nullptr, t.w->Model().Selection().SelectedEntry());
  const struct {
    const char* command;
    const wchar_t* label;
    bool enabledWithoutEntry;
  } rows[] = {{"section.quick_filter.current_entry", L"Current entry", false},
              {"section.quick_filter.nothing", L"Hide all entries", true},
              {"section.filter_graph", L"Filter visualization (beta)", true}};
  for (const auto& r : rows) {
    const CFilter::tsMenuRow shown = row(r.command);
    EXPECT_EQ(r.label, shown.label) << r.command;
    EXPECT_EQ(r.enabledWithoutEntry, shown.enabled) << r.command;
  }
  // Chosen anyway (a stale menu): nothing is filtered.
  pane->DoCommand(row("section.quick_filter.current_entry").id);
  EXPECT_EQ(nullptr, t.w->Filters().GetCurrentFilter());
  EXPECT_EQ(3, t.w->Model().List().NumRows());

  // With an entry selected the row is enabled and filters on it.
  t.w->Model().Selection().SelectRow(1, true);
  ASSERT_NE(nullptr, t.w->Model().Selection().SelectedEntry());
  const std::wstring bee = t.w->Model().Selection().SelectedEntry()->GetLemmaSignL();
  ASSERT_TRUE(row("section.quick_filter.current_entry").enabled);
  pane->DoCommand(row("section.quick_filter.current_entry").id);
  EXPECT_EQ(std::vector<std::wstring>{bee}, t.Rows());
  // The row "Hide all entries" and the command run by name do the same.
  pane->DoCommand(row("section.quick_filter.nothing").id);
  EXPECT_EQ(0, t.w->Model().List().NumRows());
  t.w->Filters().UnapplyFilterIfAny();
  ASSERT_EQ(3, t.w->Model().List().NumRows());
  {
    tcSectionChoosingScope on(t.w);
    EXPECT_EQ(teCommandRun::Ran, registry.Run("section.quick_filter.nothing"));
  }
  EXPECT_EQ(0, t.w->Model().List().NumRows());
}

// The Advanced menu's rows fit a screen 1024 pixels wide: a menu does not
// wrap, and two element actions' rows ran past its right edge with their
// notes ("[ODBC-ready; script must RequestCheckout; auto-save on every ~200
// entry changes]"). Such a row shows its text up to the note, and its help,
// shown in the status bar, holds the catalogue's text whole; a row that
// fits is its text, with no help.
TEST(FilterPane, AnAdvancedRowTooLongForTheScreenShowsItsStartAndItsWholeTextAsHelp) {
  DictWindow t({L"ant", L"bee"});
  CFilter* pane = tShownFilterPane(t.w);
  ASSERT_NE(nullptr, pane);
  const std::vector<CFilter::tsMenuRow> rows = pane->AdvancedMenuRows();
  int cut = 0;
  for (const tsFilterElementAction& a : tFilterElementActions()) {
    const std::wstring whole = a.Label();
    SCOPED_TRACE(tToUTF8(whole));
    const CFilter::tsMenuRow* row = nullptr;
    for (const CFilter::tsMenuRow& r : rows)
      if (!r.label.empty() && whole.rfind(r.label, 0) == 0 && (r.help.empty() ? r.label == whole : r.help == whole))
        row = &r;
    ASSERT_NE(nullptr, row) << "no row of the action";
    EXPECT_LE(row->label.size(), kMenuRowMaxChars);
    if (row->label != whole) {
      ++cut;
      EXPECT_EQ(whole, row->help);
      EXPECT_NE(L' ', row->label.back());
    }
  }
  EXPECT_EQ(2, cut) << "the two script rows with their long notes";
  // The cut: the text before its last bracketed note, and only a text too
  // long that ends in one.
  const struct {
    const wchar_t* text;
    size_t max;
    const wchar_t* row;
  } cases[] = {{L"Run it on all nodes [ODBC-ready; auto-save]", 20, L"Run it on all nodes"},
               {L"Run it on all nodes [ODBC-ready; auto-save]", 60, L"Run it on all nodes [ODBC-ready; auto-save]"},
               {L"[Caution!] Move [a] nodes to end [not ODBC-ready]", 20, L"[Caution!] Move [a] nodes to end"},
               {L"Run it on all nodes (ODBC-ready; auto-save)", 20, L"Run it on all nodes (ODBC-ready; auto-save)"},
               {L"[Only a note]", 5, L"[Only a note]"}};
  for (const auto& c : cases) EXPECT_EQ(c.row, tMenuRowText(c.text, c.max)) << tToUTF8(c.text);
}

// The Advanced menu's element actions and special filters are the window's
// commands: each row has its block's id, an action is greyed for a user
// without its privilege and, chosen anyway, refused with the rights
// sentence; Go to next, Tag and Untag matches are commands a script runs.
TEST(FilterPane, AdvancedRowsAndMatchButtonsAreTheWindowsCommands) {
  DictWindow t({L"ant", L"bee"});
  tcServiceDoubles doubles;
  CFilter* pane = tShownFilterPane(t.w);
  ASSERT_NE(nullptr, pane);
  tcCommandRegistry& registry = tCommands();
  const tsCommand* actions = registry.Find(std::string("section.filter.element_action"));
  const tsCommand* special = registry.Find(std::string("section.filter.special"));
  ASSERT_NE(nullptr, actions);
  ASSERT_NE(nullptr, special);
  auto row = [&](const std::wstring& start) {
    for (const CFilter::tsMenuRow& r : pane->AdvancedMenuRows())
      if (r.label.rfind(start, 0) == 0) return r;
    ADD_FAILURE() << tToUTF8(start) << " is no row";
    return CFilter::tsMenuRow{0, L"", false};
  };
  const std::wstring move = L"[Caution!] Move matching nodes to end";
  const std::wstring stats = L"[Stats] Generate a list of matching node types";
  EXPECT_TRUE(actions->Covers(row(move).id));
  EXPECT_TRUE(actions->Covers(row(stats).id));
  ASSERT_FALSE(tSpecialFilters().empty());
  EXPECT_TRUE(special->Covers(row(tSpecialFilters()[0].Label()).id));

  tcUserAtWork user(t.d.doc.get(), L"editor");
  ASSERT_TRUE(user.LoggedOn());
  user.Give(301);
  EXPECT_TRUE(row(move).enabled);
  user.Take(301);
  EXPECT_FALSE(row(move).enabled) << "an action stayed enabled without its privilege";
  EXPECT_TRUE(row(stats).enabled) << "an action that needs no privilege";
  // Chosen anyway (a stale menu) or run by a script: refused, the user told.
  doubles.messages->shown.clear();
  pane->DoCommand(row(move).id);
  ASSERT_EQ(1u, doubles.messages->shown.size());
  EXPECT_EQ(tPrivilegeRefusalText(301), doubles.messages->shown[0].text);
  user.Give(301);
  EXPECT_TRUE(row(move).enabled);

  // Tag matches by name: every entry the ticked conditions match (all of
  // them, with a condition that matches every node).
  tcFilterTool& tool = *pane->Model();
  for (size_t i = 0; i < t.w->Filters().ConditionCount(); ++i)
    if (t.w->Filters().ConditionFilter(i)->GetFilterString() == L"[true][match every node]")
      tool.m_FilterConditionsI = {t.w->Filters().ConditionFilter(i)};
  ASSERT_FALSE(tool.m_FilterConditionsI.empty());
  t.w->Tags().ClearAllTags();
  {
    tcSectionChoosingScope on(t.w);
    EXPECT_EQ(teCommandRun::Ran, registry.Run("section.filter.tag_matches"));
  }
  EXPECT_EQ(2u, t.w->Tags().GetNumTagged());
  // The button does the same as its command.
  wxWindow* untag = pane->GetControl(FilterPaneId(ID_FILTER_UNTAG));
  ASSERT_TRUE(untag && untag->IsEnabled());
  wxCommandEvent click(wxEVT_BUTTON, untag->GetId());
  click.SetEventObject(untag);
  untag->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(0u, t.w->Tags().GetNumTagged());
  tool.m_FilterConditionsI.clear();
}

// Loading every entry is cancelled.
class RefusingIO : public tcIO {
 public:
  bool LoadAll(tcLanguage*, bool, tcNode*, bool&, bool& cancelled) override {
    cancelled = true;
    return false;
  }
};

TEST(FilterPane, ARefusedApplyKeepsTheAppliedFilter) {
  DictWindow t({L"ant", L"bee", L"cat"});
  tcFilterTool& tool = *tShownFilterPane(t.w)->Model();
  const CFilterPart& list = t.w->Filters();
  tcFilter* all = nullptr;
  tcFilter* none = nullptr;
  for (size_t i = 0; i < list.ConditionCount(); ++i) {
    if (list.ConditionFilter(i)->GetFilterString() == L"[true][match every node]") all = list.ConditionFilter(i);
    if (list.ConditionFilter(i)->GetFilterString() == L"[match node if it has 1 child]") none = list.ConditionFilter(i);
  }
  ASSERT_TRUE(all && none);
  tool.m_FilterConditionsI = {all, none};
  tool.m_nModeI = 1;
  t.w->Filters().ApplyFilter();
  tcFilter* applied = t.w->Filters().GetCurrentFilter();
  ASSERT_NE(nullptr, applied);
  EXPECT_EQ(3, t.w->Model().List().NumRows());
  // The next apply needs every entry loaded, and the loader refuses.
  tool.m_FilterConditionsI = {none};
  RefusingIO refusing;
  tcCheckoutController keeper(t.d.doc.get());  // the refusing IO keeps the document
  keeper.SetIO(&refusing);
  t.w->Filters().ApplyFilter();
  keeper.SetIO(nullptr);
  EXPECT_EQ(applied, t.w->Filters().GetCurrentFilter());
  EXPECT_EQ(applied->GetFilterString(), t.w->Filters().BuiltFilters().back()->GetFilterString()) << "still alive";
  t.w->Filters().ApplyFilter();
  EXPECT_EQ(none, t.w->Filters().GetCurrentFilter());
  EXPECT_EQ(0, t.w->Model().List().NumRows());
}

// The quick-filters menu's "Search quick-sets": each quick-set applied as the
// window's filter (the entries its search matches), the ticked conditions
// and the real-time check left as they were.
TEST(FilterPane, SearchQuicksetsFilterTheSample) {
  testsupport::TempDir home;
  testsupport::ScopedEnv h("HOME", home.path()), x("XDG_CONFIG_HOME", home.path());
  tsSampleInMainWindow s;
  ASSERT_NE(nullptr, s.window);
  tcServiceDoubles doubles;
  CSection* w = s.window;
  CFilter* pane = tShownFilterPane(w);
  tcLanguage* section = static_cast<tcLanguage*>(w->GetSectionNode());
  const int total = w->Model().List().NumRows();
  // The submenu and its 27 items, the rows of the window's command.
  const tsCommand* quicksets = tCommands().Find(std::string("section.quick_filter.search_quickset"));
  ASSERT_NE(nullptr, quicksets);
  std::vector<CFilter::tsMenuRow> rows = pane->QuickFiltersMenuRows();
  int items = 0;
  bool submenu = false;
  for (const CFilter::tsMenuRow& r : rows) {
    submenu = submenu || (r.id == -1 && r.label == L"Search quick-sets");
    if (quicksets->Covers(r.id)) ++items;
  }
  EXPECT_TRUE(submenu);
  EXPECT_EQ(items, 27);
  // A quick-set that some entries match and others don't.
  int chosen = -1, expected = 0;
  for (int q = 0; q < 27 && chosen < 0; ++q) {
    std::unique_ptr<tcFilterSearchSection> f(tNewQuicksetFilter(q));
    if (!f) continue;
    f->ApplySearchSettings();
    const int n = Passing(f.get(), section);
    if (n > 0 && n < total) {
      chosen = q;
      expected = n;
    }
  }
  ASSERT_GE(chosen, 0) << "a quick-set matches part of the sample";
  w->Filters().SetRealtimeFilterCheck(true, false);
  tcFilterTool& tool = *tShownFilterPane(w)->Model();
  tool.m_FilterConditionsI = {w->Filters().ConditionFilter(0)};
  pane->DoCommand(quicksets->id + chosen);
  ASSERT_NE(nullptr, w->Filters().GetCurrentFilter());
  EXPECT_EQ(expected, w->Model().List().NumRows());
  EXPECT_NE(std::wstring::npos, w->Filters().GetCurrentFilter()->GetFilterString().find(L"Search")) << "a search filter";
  EXPECT_TRUE(w->Filters().GetRealTimeFilter()) << "the real-time check stays on";
  EXPECT_EQ(1u, tool.m_FilterConditionsI.size()) << "the selection of conditions is not reset";
  // Out of range: nothing.
  tcFilter* applied = w->Filters().GetCurrentFilter();
  pane->DoCommand(quicksets->id + 99);
  EXPECT_EQ(applied, w->Filters().GetCurrentFilter());
}

// Runs a script and its function; the function's result.
std::wstring LuaRun(const std::wstring& script, const char* function) {
  std::wstring result;
  EXPECT_EQ(0, tLuaExecuteScriptFromString(script, result, function, 0)) << tToUTF8(result);
  return result;
}

// An IO that keeps two changed entries in memory and counts its saves.
class SavingIO : public tcIO {
 public:
  int GetMaximumEntriesAllowedInMemory() override { return 2; }
  int Save(std::vector<tcEntry*>& saved) override {
    ++saves;
    for (int i = 0; i < section->GetNumEntries(); ++i)
      if (section->GetEntry(i)->HasChanged()) {
        saved.push_back(section->GetEntry(i));
        section->GetEntry(i)->ClearEditedFlags();
      }
    return 0;
  }
  tcLanguage* section = nullptr;
  int saves = 0;
};

// The filter element actions that run a Lua script on every matching node
// go through the batch runner: each matching node gets the script with its
// entry, and a document that keeps a bounded number of entries in memory is
// saved every so many changed entries and at the end.
TEST(FilterPane, LuaActionsOnTheMatchesSaveAsTheyGo) {
  ASSERT_EQ(1, tInitLuaAPI());
  DictWindow t({L"ant", L"bee", L"cat", L"dog", L"eel"});
  tcServiceDoubles doubles;
  testsupport::TempDir dir;
  tcFilterTool& tool = *tShownFilterPane(t.w)->Model();
  tcFilter* everyEntry = nullptr;
  const CFilterPart& list = t.w->Filters();
  for (size_t i = 0; i < list.ConditionCount(); ++i)
    if (list.ConditionFilter(i)->GetFilterString() == L"[true][match every node]") everyEntry = list.ConditionFilter(i);
  ASSERT_NE(nullptr, everyEntry);
  // The entries only: the condition matches every node, the script marks
  // each node's entry changed and counts the nodes it saw.
  tool.m_FilterConditionsI = {everyEntry};
  tool.m_nModeI = 1;
  const std::string script = dir.path() + "/mark.lua";
  testsupport::WriteFile(script, "function main() seen = (seen or 0) + 1 gCurrentEntry:SetChanged(true, false) end");
  const auto& actions = tFilterElementActions();
  struct Case {
    const wchar_t* label;  // the start of the action's label
    bool typed;            // the script is typed into the form
  };
  for (const Case& c : {Case{L"[Advanced] Run selected (gCurrentEntry and gCurrentNode) Lua script file(s)", false},
                        Case{L"[Advanced] Run a selected (gCurrentEntry and gCurrentNode) Lua script (using dialog)",
                             true}}) {
    size_t row = 0;
    while (row < actions.size() && actions[row].Label().rfind(c.label, 0) != 0) ++row;
    ASSERT_LT(row, actions.size()) << tToUTF8(c.label);
    for (int i = 0; i < t.d.section->GetNumEntries(); ++i) t.d.section->GetEntry(i)->ClearEditedFlags();
    SavingIO io;
    io.section = t.d.section;
    tcCheckoutController keeper(t.d.doc.get());  // the saving IO keeps the document
    keeper.SetIO(&io);
    LuaRun(L"function resetseen() seen = 0 end", "resetseen");
    if (c.typed) {
      tApp()->SetNoUserInteraction(false);
      doubles.messages->answers = {wxYES};  // the confirmation
      doubles.messages->textAnswer.reset(new std::wstring(
          L"function main() seen = (seen or 0) + 1 gCurrentEntry:SetChanged(true, false) end"));
    } else {
      doubles.files->answers.push_back(tFromUTF8(script));
    }
    tShownFilterPane(t.w)->DoCommand(tCommands().Find(std::string("section.filter.element_action"))->id + static_cast<int>(row));
    tApp()->SetNoUserInteraction(true);
    keeper.SetIO(nullptr);
    size_t nodes = 0;
    for (int i = 0; i < t.d.section->GetNumEntries(); ++i)
      nodes += tCollectFilterMatches(everyEntry, t.d.section->GetEntry(i)).size();
    EXPECT_EQ(LuaRun(L"function readseen() return tostring(seen) end", "readseen"), std::to_wstring(nodes))
        << tToUTF8(c.label) << ": every matching node once";
    // Five changed entries, two in memory: saved after the 2nd and the 4th, then at the end.
    EXPECT_EQ(io.saves, 3) << tToUTF8(c.label);
    EXPECT_TRUE(doubles.messages->shown.empty()) << tToUTF8(doubles.messages->shown[0].text);
  }
}

// A script action on the matching nodes, run from the window with "bee"
// selected while the program's slot of that section names "ant" (another
// window's selection): the batch holds back the node events of every entry
// but the one selected in the window that runs it, so that window sees its
// own entry's node go, and only that one.
TEST(FilterPane, AScriptActionTellsTheNodesGoneOfTheEntrySelectedInItsWindow) {
  ASSERT_EQ(1, tInitLuaAPI());
  DictWindow t({L"ant", L"bee", L"cat"});
  tcServiceDoubles doubles;
  testsupport::TempDir dir;
  for (int i = 0; i < t.d.section->GetNumEntries(); ++i)
    t.d.section->GetEntry(i)->AddChildLast(t.d.doc->AllocateTextNodeWithValue(L"note"));
  tcEntry* bee = t.d.Find(L"bee");
  t.w->Model().Selection().SelectEntry(bee->GetID(), true);
  ASSERT_EQ(bee, t.w->Model().Selection().SelectedEntry());
  const size_t slot = static_cast<size_t>(t.w->Model().SectionIndex());
  ASSERT_LT(slot, tApp()->aSections.size());
  tApp()->aSections[slot].pSelectedEntry = tApp()->aSections[slot].pSelectedNode = t.d.Find(L"ant");

  tcFilterTool& tool = *tShownFilterPane(t.w)->Model();
  const CFilterPart& list = t.w->Filters();
  for (size_t i = 0; i < list.ConditionCount(); ++i)
    if (list.ConditionFilter(i)->GetFilterString() == L"[true][match every node]")
      tool.m_FilterConditionsI = {list.ConditionFilter(i)};
  ASSERT_EQ(1u, tool.m_FilterConditionsI.size());
  tool.m_nModeI = 1;
  const std::string script = dir.path() + "/strip.lua";
  testsupport::WriteFile(script, "function main() local c = gCurrentEntry:GetChild(0) "
                                 "if c then gCurrentEntry:RemoveChild(c) end end");
  doubles.files->answers.push_back(tFromUTF8(script));
  const auto& actions = tFilterElementActions();
  size_t row = 0;
  while (row < actions.size() && actions[row].Label().rfind(L"[Advanced] Run selected", 0) != 0) ++row;
  ASSERT_LT(row, actions.size());

  static std::vector<const tcNode*> told;  // the parents of the nodes told removed
  told.clear();
  int owner = 0;
  Evt_NodeRemoved.AddHandler(&owner, [](tcEvent*, void*, void* parent, void*) {
    told.push_back(static_cast<const tcNode*>(parent));
  });
  tShownFilterPane(t.w)->DoCommand(tCommands().Find(std::string("section.filter.element_action"))->id +
                                   static_cast<int>(row));
  Evt_NodeRemoved.RemoveHandler(&owner);
  tool.m_FilterConditionsI.clear();
  EXPECT_TRUE(doubles.messages->shown.empty()) << tToUTF8(doubles.messages->shown[0].text);
  for (int i = 0; i < t.d.section->GetNumEntries(); ++i)
    EXPECT_EQ(0, t.d.section->GetEntry(i)->GetNumChildren()) << i;
  EXPECT_EQ(told, std::vector<const tcNode*>{bee});
}

// What the pane could not do as asked tells the user, in one message for
// one command, and the log keeps each line: a saved filter that can't be
// read, is of another format or names conditions the tree does not have, a
// condition that can't be saved, a filter file that could not be
// installed, and a script on the matching nodes that stopped at its error
// (the nodes after it get no run).
TEST(FilterPane, WorkNotDoneAsAskedIsToldTheUser) {
  ASSERT_EQ(1, tInitLuaAPI());
  testsupport::TempDir home;
  testsupport::ScopedEnv h("HOME", home.path()), x("XDG_CONFIG_HOME", home.path());
  DictWindow t({L"ant", L"bee"});
  tcServiceDoubles doubles;
  CFilter* pane = tShownFilterPane(t.w);
  tcFilterTool& tool = *pane->Model();
  const std::string dir = home.path();
  testsupport::WriteFile(dir + "/other.txt", "Format:Other_Program\nVersion:1\n");
  testsupport::WriteFile(dir + "/unmatched.txt",
                         "Format:Plov_Saved_Filter\nVersion:1\nCountI:2\nFilterConditionsI[0]:Root/Nowhere\n"
                         "FilterConditionsI[1]:Root/Elsewhere\n");
  testsupport::WriteFile(dir + "/fail.lua", "function main() seen = (seen or 0) + 1 error('boom') end");
  const std::wstring missing = tFromUTF8(dir) + L"/missing.txt";
  // A condition ticked that the tree does not hold.
  std::unique_ptr<tcFilter> stray(new tcFilterText(L"q"));
  tcFilter* userFilter = stray.get();
  const std::wstring nodeScript = L"[Caution!] Run a selected ('gCurrentNode') Lua script on all matching nodes";
  struct tsCase {
    const char* name;
    std::function<void()> act;
    std::wstring told;  // the message's text, or its start where it goes on (the script's error)
    bool whole;
  } const cases[] = {
      {"a saved filter that can't be read", [&] { pane->LoadSavedFilter(missing); },
       L"Sorry, failed to open file " + missing, true},
      {"a file of another format", [&] { pane->LoadSavedFilter(tFromUTF8(dir) + L"/other.txt"); },
       L"Sorry, not a recognized file format for a saved filter", true},
      {"conditions the tree does not have", [&] { pane->LoadSavedFilter(tFromUTF8(dir) + L"/unmatched.txt"); },
       L"Unmatched filter condition (note that 'user filters' are currently not yet supported by load/save):"
       L"Root/Nowhere\n\nUnmatched filter condition (note that 'user filters' are currently not yet supported by "
       L"load/save):Root/Elsewhere",
       true},
      {"a condition that can't be saved",
       [&] {
         tool.m_FilterConditionsI = {userFilter};
         pane->Filter_Save();  // the name is not given: nothing is written
         tool.m_FilterConditionsI.clear();
       },
       L"Couldn't save filter condition: " + userFilter->GetFilterString() +
           L" (sorry, user filters can't yet be saved)",
       true},
      {"a filter file that is not there to copy",
       [&] {
         doubles.files->answers.push_back(L"/nonexistent/filter.lua");
         pane->DoCommand(tCommands().Find(std::string("section.filter.install_lua"))->id);
       },
       L"Sorry, failed to copy file [/nonexistent/filter.lua] into folder [", false},
      {"a script on the matching nodes that fails",
       [&] {
         const CFilterPart& list = t.w->Filters();
         for (size_t i = 0; i < list.ConditionCount(); ++i)
           if (list.ConditionFilter(i)->GetFilterString() == L"[true][match every node]")
             tool.m_FilterConditionsI = {list.ConditionFilter(i)};
         tool.m_nModeI = 1;
         const auto& actions = tFilterElementActions();
         size_t row = 0;
         while (row < actions.size() && actions[row].Label().rfind(nodeScript, 0) != 0) ++row;
         ASSERT_LT(row, actions.size());
         LuaRun(L"function resetseen() seen = 0 end", "resetseen");
         doubles.files->answers.push_back(tFromUTF8(dir) + L"/fail.lua");
         pane->DoCommand(tCommands().Find(std::string("section.filter.element_action"))->id + static_cast<int>(row));
         EXPECT_EQ(LuaRun(L"function readseen() return tostring(seen) end", "readseen"), L"1")
             << "the run stops at the first node";
         tool.m_FilterConditionsI.clear();
       },
       L"Script error, stopping action on remaining nodes in list\n\n", false},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    doubles.messages->shown.clear();
    const size_t before = kwVisibleWarningCount();
    c.act();
    const std::vector<std::wstring> shown = doubles.messages->Texts();
    ASSERT_EQ(shown.size(), 1u) << (shown.empty() ? std::string() : tToUTF8(shown[0]));
    if (c.whole)
      EXPECT_EQ(shown[0], c.told);
    else
      EXPECT_EQ(shown[0].rfind(c.told, 0), 0u) << tToUTF8(shown[0]);
    if (!c.whole) continue;
    // Each line of the message is a line of the log.
    const std::vector<std::wstring> logged = kwVisibleWarnings(before);
    for (const std::wstring& line : tcStrTok::StrTokFast(c.told, L'\n'))
      if (!line.empty()) EXPECT_NE(std::find(logged.begin(), logged.end(), line), logged.end()) << tToUTF8(line);
  }
  EXPECT_NE(doubles.messages->Texts()[0].find(L"boom"), std::wstring::npos) << "the script's error is told";
}

TEST(FilterPane, CheckListMode) {
  tOptions()->SetBool(L"/Filter", L"TreeSelectionList", false);
  {
    DictWindow t({L"ant", L"bee"});
    CFilter* pane = tShownFilterPane(t.w);
    tcFilterTool& tool = *tShownFilterPane(t.w)->Model();
    const CFilterPart& list = t.w->Filters();
    ASSERT_EQ(nullptr, pane->GetTreeI());
    ASSERT_NE(nullptr, pane->GetListI());
    EXPECT_EQ(list.ConditionCount(), pane->GetListI()->GetCount());
    EXPECT_EQ(list.ConditionCount(), pane->GetListE()->GetCount());
    for (unsigned i = 0; i < list.ConditionCount(); ++i)
      if (list.ConditionIndent(i) == 1) EXPECT_EQ("    ", pane->GetListI()->GetString(i).substr(0, 4));

    // A tick in the include box reaches the model (and switches to "any of").
    pane->GetListI()->Check(2);
    wxCommandEvent tick(wxEVT_CHECKLISTBOX, FilterPaneId(ID_FILTER_LIST_I));
    tick.SetInt(2);
    tick.SetEventObject(pane->GetListI());
    pane->GetListI()->GetEventHandler()->ProcessEvent(tick);
    EXPECT_EQ(std::vector<tcFilter*>{list.ConditionFilter(2)}, tool.m_FilterConditionsI);
    EXPECT_EQ(1, tool.m_nModeI);
    // The model's lists tick the boxes without coming back as ticks.
    tool.m_FilterConditionsE = {list.ConditionFilter(3)};
    pane->UpdateFilterControls();
    EXPECT_TRUE(pane->GetListE()->IsChecked(3));
    EXPECT_EQ(1u, tool.m_FilterConditionsE.size());
    // User filters come as marked rows in both boxes.
    ASSERT_TRUE(t.w->Filters().AddTemporaryUserFilter(new tcFilterText(L"q")));
    const unsigned last = pane->GetListE()->GetCount() - 1;
    EXPECT_EQ("*  [Text:q]", pane->GetListE()->GetString(last));
    EXPECT_EQ(pane->GetListI()->GetCount(), pane->GetListE()->GetCount());
  }
  tOptions()->SetBool(L"/Filter", L"TreeSelectionList", true);
}

TEST(FilterPane, SavedFilterMenuLists100) {
  testsupport::TempDir home;
  testsupport::ScopedEnv h("HOME", home.path()), x("XDG_CONFIG_HOME", home.path());
  DictWindow t({L"ant"});
  const std::wstring folder = CFilter::SavedFiltersFolder();
  ASSERT_TRUE(tEnsureFolderTreeExists(folder));
  for (int i = 0; i < 104; ++i) testsupport::WriteFile(tToUTF8(folder) + "/f" + std::to_string(100 + i) + ".txt", "");
  testsupport::WriteFile(tToUTF8(folder) + "/a.b.txt", "");
  int loads = 0;
  bool dotted = false;
  const tsCommand* load = tCommands().Find(std::string("section.filter.load_saved"));
  ASSERT_NE(nullptr, load);
  for (const CFilter::tsMenuRow& r : tShownFilterPane(t.w)->QuickFiltersMenuRows()) {
    if (load->Covers(r.id)) ++loads;
    dotted = dotted || r.label == L"a.b";
  }
  EXPECT_EQ(100, loads);
  EXPECT_TRUE(dotted);
}

// Saving the ticked conditions, loading a saved filter and installing a
// user filter are the window's commands: a menu row and a run through the
// registry do the same, and the saved filters' rows are there, enabled,
// for the saved filters only.
TEST(FilterPane, SavedAndUserFiltersAreTheWindowsCommands) {
  testsupport::TempDir home;
  testsupport::ScopedEnv h("HOME", home.path()), x("XDG_CONFIG_HOME", home.path());
  DictWindow t({L"ant", L"bee"});
  tcServiceDoubles doubles;
  CFilter* pane = tShownFilterPane(t.w);
  ASSERT_NE(nullptr, pane);
  tcCommandRegistry& registry = tCommands();
  const tsCommand* save = registry.Find(std::string("section.filter.save_selection"));
  const tsCommand* load = registry.Find(std::string("section.filter.load_saved"));
  ASSERT_NE(nullptr, save);
  ASSERT_NE(nullptr, load);
  for (const char* name : {"section.filter.save_selection", "section.filter.load_saved", "section.filter.install_lua",
                           "section.filter.install_element_query"}) {
    const tsCommand* c = registry.Find(std::string(name));
    ASSERT_NE(nullptr, c) << name;
    EXPECT_FALSE(tCommandLabel(*c).empty()) << name;
    EXPECT_FALSE(tCommandHelp(*c).empty()) << name;
  }
  auto row = [](const std::vector<CFilter::tsMenuRow>& rows, const std::wstring& label) {
    for (const CFilter::tsMenuRow& r : rows)
      if (r.label == label) return r;
    return CFilter::tsMenuRow{0, L"", false};
  };
  auto byRegistry = [&](int id) {
    tcSectionChoosingScope on(t.w);
    return registry.Run(id, true);
  };
  tcFilterTool& tool = *pane->Model();
  tcFilter* every = Condition(t.w->Filters(), L"[true][match every node]");
  ASSERT_NE(nullptr, every);

  // Saved by the menu's row and by the registry: a file each.
  const std::vector<CFilter::tsMenuRow> before = pane->QuickFiltersMenuRows();
  const CFilter::tsMenuRow saveRow = row(before, tCommandLabel(*save));
  EXPECT_EQ(save->id, saveRow.id);
  EXPECT_TRUE(saveRow.enabled);
  EXPECT_FALSE(registry.Enabled(*load, load->id)) << "a saved filter's row with none saved";
  const struct {
    const wchar_t* name;
    std::function<void()> run;
  } saves[] = {{L"by-row", [&] { pane->DoCommand(saveRow.id); }},
               {L"by-registry", [&] { EXPECT_EQ(teCommandRun::Ran, byRegistry(save->id)); }}};
  for (const auto& s : saves) {
    tool.m_FilterConditionsI = {every};
    doubles.messages->textAnswer.reset(new std::wstring(s.name));
    s.run();
    EXPECT_TRUE(tFileExists(CFilter::SavedFiltersFolder() + L"/" + s.name + L".txt")) << tToUTF8(s.name);
  }

  // Loaded by its row and by the registry: the conditions ticked again.
  const std::vector<CFilter::tsMenuRow> after = pane->QuickFiltersMenuRows();
  for (const bool byRow : {true, false}) {
    const std::wstring name = byRow ? L"by-row" : L"by-registry";
    const CFilter::tsMenuRow r = row(after, name);
    ASSERT_TRUE(load->Covers(r.id)) << tToUTF8(name);
    EXPECT_TRUE(r.enabled) << tToUTF8(name);
    t.w->Filters().DoResetFilter();
    ASSERT_TRUE(tool.m_FilterConditionsI.empty());
    if (byRow)
      pane->DoCommand(r.id);
    else
      EXPECT_EQ(teCommandRun::Ran, byRegistry(r.id));
    EXPECT_EQ(std::vector<tcFilter*>{every}, tool.m_FilterConditionsI) << tToUTF8(name);
  }
  {
    tcSectionChoosingScope on(t.w);
    EXPECT_TRUE(registry.Enabled(*load, load->id + 1));
    EXPECT_FALSE(registry.Enabled(*load, load->id + 2)) << "a row past the saved filters";
    EXPECT_EQ(teCommandRun::NotEnabled, registry.Run(load->id + 2, true));
  }
  t.w->Filters().DoResetFilter();

  // Installed by its Advanced row and by the registry: the chosen Lua file
  // copied into the user's filters' folders.
  const std::string lua = home.file("mine.lua");
  testsupport::WriteFile(lua, "return true\n");
  const std::vector<CFilter::tsMenuRow> advanced = pane->AdvancedMenuRows();
  auto installed = [&](const char* folder) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
      if (e.path().filename() == "mine.lua" && e.path().parent_path().filename() == folder) return true;
    return false;
  };
  const struct {
    const char* command;
    const char* folder;
    bool byRow;
  } installs[] = {{"section.filter.install_lua", "Filters", true},
                  {"section.filter.install_element_query", "ElementQueries", false}};
  for (const auto& i : installs) {
    const tsCommand* c = registry.Find(std::string(i.command));
    const CFilter::tsMenuRow r = row(advanced, tCommandLabel(*c));
    EXPECT_EQ(c->id, r.id) << i.command;
    EXPECT_TRUE(r.enabled) << i.command;
    doubles.files->answers.push_back(tFromUTF8(lua));
    if (i.byRow)
      pane->DoCommand(r.id);
    else
      EXPECT_EQ(teCommandRun::Ran, byRegistry(c->id));
    EXPECT_TRUE(installed(i.folder)) << i.command;
  }

  // A filter saved or installed at a name that was free, which nobody was
  // asked to replace, keeps the file another program makes there while it
  // is written.
  const std::string gapLua = home.file("gap.lua");
  testsupport::WriteFile(gapLua, "return false\n");
  const struct {
    std::string at;
    std::function<void()> run;
  } gaps[] = {{tToUTF8(CFilter::SavedFiltersFolder()) + "/gap.txt",
               [&] {
                 for (size_t i = 0; i < t.w->Filters().ConditionCount(); ++i)
                   if (t.w->Filters().ConditionFilter(i)->GetFilterString() == L"[true][match every node]")
                     tool.m_FilterConditionsI = {t.w->Filters().ConditionFilter(i)};
                 doubles.messages->textAnswer.reset(new std::wstring(L"gap"));
                 pane->DoCommand(saveRow.id);
               }},
              {"", [&] {
                 doubles.files->answers.push_back(tFromUTF8(gapLua));
                 pane->DoCommand(registry.Find("section.filter.install_lua")->id);
               }}};
  for (const auto& g : gaps) {
    const size_t told = doubles.messages->shown.size();
    std::string made;
    {
      testsupport::RenameHook meanwhile([&](const char* to) {
        const std::string name = std::filesystem::path(to).filename().string();
        if ((name == "gap.txt" || name == "gap.lua") && !std::filesystem::exists(to)) {
          testsupport::WriteFile(to, "theirs");
          made = to;
        }
      });
      g.run();
    }
    ASSERT_FALSE(made.empty());
    if (!g.at.empty()) EXPECT_EQ(g.at, made);
    EXPECT_EQ("theirs", testsupport::ReadFile(made)) << made;
    EXPECT_GT(doubles.messages->shown.size(), told) << "the failed write was not told: " << made;
  }
}

// A saved filter's name too long for a file name is cut by whole letters so
// that it fits with its ".txt": the filter is saved, listed by the name kept
// and loaded back by that row, in a script of one byte a letter and in ones
// of three (Chinese) and four (emoji).
TEST(FilterPane, LongSavedFilterNameIsCutToFitWhole) {
  testsupport::TempDir home;
  testsupport::ScopedEnv h("HOME", home.path()), x("XDG_CONFIG_HOME", home.path());
  DictWindow t({L"ant", L"bee"});
  tcServiceDoubles doubles;
  CFilter* pane = tShownFilterPane(t.w);
  ASSERT_NE(nullptr, pane);
  tcFilterTool& tool = *pane->Model();
  tcFilter* every = Condition(t.w->Filters(), L"[true][match every node]");
  ASSERT_NE(nullptr, every);
  const tsCommand* save = tCommands().Find(std::string("section.filter.save_selection"));
  const tsCommand* load = tCommands().Find(std::string("section.filter.load_saved"));
  ASSERT_NE(nullptr, save);
  ASSERT_NE(nullptr, load);
  auto repeat = [](const std::wstring& letters, size_t n) {
    std::wstring out;
    for (size_t i = 0; i < n; ++i) out += letters[i % letters.size()];
    return out;
  };
  const std::wstring chinese = L"\u8bcd\u5178\u672f\u8bed\u5e93\u7ffb\u8bd1";  // three bytes each in UTF-8
  const struct {
    std::wstring asked, kept;
  } cases[] = {
      {repeat(chinese, 300), repeat(chinese, 83)},  // 900 bytes: 83 letters, 249 bytes, and ".txt"
      {repeat(L"x", 300), repeat(L"x", 251)},
      {repeat(L"y", 251), repeat(L"y", 251)},  // with ".txt" 255 bytes exactly: kept whole
      {repeat(L"\U0001F600", 100), repeat(L"\U0001F600", 62)},
      {L"short/name", L"short_name"},
  };
  for (const auto& c : cases) {
    const std::string what = tToUTF8(c.asked.substr(0, 12)) + "... (" + std::to_string(c.asked.size()) + ")";
    const size_t told = doubles.messages->shown.size();
    tool.m_FilterConditionsI = {every};
    doubles.messages->textAnswer.reset(new std::wstring(c.asked));
    pane->DoCommand(save->id);
    EXPECT_EQ(told, doubles.messages->shown.size())
        << what << ": " << (doubles.messages->shown.empty() ? "" : tToUTF8(doubles.messages->shown.back().text));
    const std::string file = tToUTF8(c.kept) + ".txt";
    EXPECT_LE(file.size(), 255u) << what;
    EXPECT_TRUE(tFileExists(CFilter::SavedFiltersFolder() + L"/" + c.kept + L".txt")) << what;

    // Listed by the name kept (the menu shows a long one's first 100
    // letters), and that row ticks the conditions again.
    const std::wstring shown = c.kept.size() > 100 ? c.kept.substr(0, 100) + L"..." : c.kept;
    int id = 0;
    for (const CFilter::tsMenuRow& r : pane->QuickFiltersMenuRows())
      if (load->Covers(r.id) && r.label == shown) id = r.id;
    ASSERT_NE(0, id) << what << ": no row shows the name kept";
    t.w->Filters().DoResetFilter();
    ASSERT_TRUE(tool.m_FilterConditionsI.empty());
    pane->DoCommand(id);
    EXPECT_EQ(std::vector<tcFilter*>{every}, tool.m_FilterConditionsI) << what;
    t.w->Filters().DoResetFilter();
  }
}

}  // namespace
