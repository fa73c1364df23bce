// The actions the stress-test tick performs itself: selecting and deleting
// entries and nodes, node context-menu commands, the filter pane, the
// search panes, the sort-by choice, main-window commands, the test exports,
// fake idle, styles, privileges and the check-out test (the corpus actions
// are in MonkeyCorpusActions.cpp). Each picks at random with rand(), calls
// what the user interface calls and logs in fixed words; each does nothing
// without what it needs.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "app/AppProperties.h"
#include "app/Controller.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "app/ui/CommandMenus.h"
#include "common/Privileges.h"
#include "common/RequestLoad.h"
#include "common/StyleLookups.h"
#include "common/TestData.h"
#include "common/TextProbes.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Checkout.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/Users.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/render/TestExports.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "frame/UsersPage.h"
#include "frame/ui/FrameWindow.h"
#include "preview/ui/FormatPane.h"
#include "section/ui/FilterPane.h"
#include "section/ui/SearchPane.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SectionPart.h"
#include "common/CommandRegistry.h"
#include "stresstest/Monkey.h"
#include "stresstest/StressTests.h"
#include "stresstest/TickActions.h"
#include "stresstest/ui/StressTesterWindows.h"

namespace {

// The remainder is taken in size_t, so the result lies in 0..n-1: a rand() of 17 with n 5 gives 2.
// n must not be 0, because a remainder by zero is undefined; callers test for an empty list or
// count before they draw.
int TickRandomBelow(size_t n) { return static_cast<int>(static_cast<size_t>(std::rand()) % n); }

// The static_cast checks nothing itself. IsSectionNode() is what makes it valid, so a null window
// or one that shows something other than a section gives null.
tcLanguage* TickWindowSection(CSection* w) {
  return w && w->IsSectionNode() ? static_cast<tcLanguage*>(w->GetSectionNode()) : nullptr;
}

std::wstring Hex(const void* p) { return tPointerToStringHex(p); }

// The window of SELECTENTRY and DELETEENTRY and its index n among the
// document windows: the selected section window, else a random open
// document window. Null when there is none.
CSection* EntryWindow(int& n) {
  CFrameWindow* frame = tStressTestFrame();
  // A selected window that is not a CSection casts to null and is treated like no selection, so
  // the random choice below takes over.
  CSection* w = frame ? dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()) : nullptr;
  if (w) {
    n = frame->SectionWindows().IndexOf(w);
    return w;
  }
  const std::vector<CSection*> windows = tStressTestSectionWindows();
  if (windows.empty()) return nullptr;
  n = TickRandomBelow(static_cast<int>(windows.size()));
  return windows[n];
}

// page counts from 0 while the command names count from 1: page 4 runs "section.page.5".
void ShowPage(CSection* w, int page) {
  // The page's key, on that window.
  tTickRunCommand("section.page." + std::to_string(page + 1), w);
}

// The entry and all its descendants, the entry first.
std::vector<tcNode*> EntryAndDescendants(tcEntry* e) {
  // The list starts with the entry, and GetAllDescendants adds to it. Should the entry itself come
  // first among the added nodes, the second copy is dropped: {e, e, a, b} becomes {e, a, b}.
  // Callers rely on index 0 being the entry and on the list never being empty.
  std::vector<tcNode*> out{e};
  e->GetAllDescendants(out);
  if (out.size() > 1 && out[1] == e) out.erase(out.begin());
  return out;
}

// SearchText draws its index with % 10, so that number has to change together with the count of
// words here.
const wchar_t* const kSearchWords[] = {L"dog", L"the", L"a", L"hello", L"eat", L"ice-cream", L"1998", L"frog", L"man",
                                       L"yellow"};

// About half the calls return a word from the table, the others a string of 1 to 15 random letters
// from a to z. The result is therefore never empty.
std::wstring SearchText() {
  if (std::rand() % 10 < 5) return kSearchWords[std::rand() % 10];
  std::wstring s;
  const int n = std::rand() % 15 + 1;
  for (int i = 0; i < n; ++i) s += static_cast<wchar_t>(L'a' + std::rand() % 26);
  return s;
}

// w is set even when no pane is returned. Callers test the returned pane first and use w only when
// there is one.
CFilter* FilterPane(CSection*& w) {
  w = GetSectionWindowForAction();
  return tShownFilterPane(w);
}

void RandomizeMode(CFilter* f, bool include) {
  wxChoice* box = include ? f->GetModeI() : f->GetModeE();
  if (!box || box->GetCount() == 0) return;
  box->SetSelection(TickRandomBelow(box->GetCount()));
  // SetSelection sends no event in wxWidgets, so the choice event is built and sent by hand to let
  // the box's handlers see the new mode. ProcessEvent runs them at once, which means the mode is
  // in effect before the caller runs its filter command.
  wxCommandEvent e(wxEVT_CHOICE, box->GetId());
  e.SetInt(box->GetSelection());
  e.SetEventObject(box);
  box->GetEventHandler()->ProcessEvent(e);
}

}  // namespace

// ---- entries ---------------------------------------------------------------

void tTickSelectEntry() {
  int n = -1;
  CSection* w = EntryWindow(n);
  if (!w) return;
  // The random draw in EntryWindow gives an index from 0 up, so a negative one can only come from
  // IndexOf on the selected window.
  if (n < 0) {
    tAssert("StressTests", __LINE__, "nWin>=0");
    return;
  }
  if (w->IsSectionNode()) {
    tcLanguage* section = TickWindowSection(w);
    kwLog(L"MONKEY: SELECT: nWin %d [section %ls]", n, Hex(section).c_str());
    // A missing section counts as one with 0 entries, and the test below then returns before a
    // draw from an empty range.
    const int count = section ? section->GetNumEntries() : 0;
    kwLog(L"MONKEY: SELECT: NumEntries %d", count);
    if (count <= 0) return;
    tcEntry* e = section->GetEntry(TickRandomBelow(count));
    if (e) w->Model().Selection().SelectEntry(e->GetID(), false);
    // The selection is read back instead of logging e, so the log shows what is really selected
    // afterwards, or NULL with ID 0.
    tcEntry* s = w->Model().Selection().SelectedEntry();
    kwLog(L"MONKEY: SELECT: %ls ID=%u [%ls]", s ? s->GetLemmaSignL().c_str() : L"NULL", s ? s->GetID() : 0,
          Hex(s).c_str());
  } else if (w->Model().List().NumRows() > 0) {
    // In this mode a row number is drawn and logged only; the selection stays as it is.
    const int size = w->Model().List().NumRows();
    kwLog(L"MONKEY: XMLMODE SELECT: %d/%d", TickRandomBelow(size), size);
  }
}

// The command runs in each section window that shows doc, so several windows on one document all
// move; windows of other documents are left alone.
static void SelectEnd(tcDocument* doc, bool first) {
  if (!doc) return;
  for (CSection* w : tStressTestSectionWindows()) {
    if (w->GetDocument() != doc) continue;
    // The window's first or last row, as its key does.
    tTickRunCommand(first ? "entry.first" : "entry.last", w);
  }
}
void tTickSelectFirstEntry(tcDocument* doc) { SelectEnd(doc, true); }
void tTickSelectLastEntry(tcDocument* doc) { SelectEnd(doc, false); }

void tTickDeleteEntry() {
  int n = -1;
  CSection* w = EntryWindow(n);
  if (!w || !w->IsSectionNode()) return;
  tcLanguage* section = TickWindowSection(w);
  if (!section || section->GetNumEntries() < 1) return;
  kwLog(L"MONKEY: DELETE: nWin %d [section %ls]", n, Hex(section).c_str());
  const int count = section->GetNumEntries();
  kwLog(L"MONKEY: DELETE: NumEntries %d", count);
  const int i = TickRandomBelow(count);
  kwLog(L"MONKEY: DELETE: SelectEntry %d", i);
  // entry.delete is given a window and no entry, so the drawn entry has to be selected first. The
  // command runs only if the selection, read back, holds an entry.
  if (tcEntry* e = section->GetEntry(i)) {
    kwLog(L"MONKEY: DELETE: SelectEntry ID %u", e->GetID());
    w->Model().Selection().SelectEntry(e->GetID(), false);
    if (tcEntry* s = w->Model().Selection().SelectedEntry()) {
      kwLog(L"MONKEY: DELETE: %ls %u [%ls]", s->GetLemmaSignL().c_str(), s->GetID(), Hex(s).c_str());
      tTickRunCommand("entry.delete", w);
    }
  } else {
    kwLog(L"MONKEY: DELETE: SelectEntry ID %d", 0);
  }
  tcLog::LogStr("MONKEY: DELETE: DONE");
}

// Goes through the attributes of the selected entry and, for each one of type ATTR_LISTN with a
// non-empty list, flips one randomly drawn list item.
void tTickF2Attr() {
  CSection* w = GetSectionWindowForAction();
  tcEntry* e = w ? w->Model().Selection().SelectedEntry() : nullptr;
  if (!e) return;
  tcNodeSet set;
  // The set is there to notice when the entry goes away during the walk, as an edit made in an
  // earlier round may cause; the walk then ends with a warning.
  set.AddNode(e);
  for (int i = 0; i < e->GetNumAttributes(); ++i) {
    if (set.NodeNotInSet(e)) {
      tcLog::LogStr("WARNING: MONKEY_F2ATTR: Entry dangling while iterating attributes");
      return;
    }
    tcAttribute* a = e->GetAttrDesc(i);
    tcAttrList* list = a && a->GetType() == ATTR_LISTN ? a->GetList() : nullptr;
    if (!list || list->GetNumItems() <= 0) continue;
    const uint32_t item = list->GetItemID(TickRandomBelow(list->GetNumItems()));
    const std::vector<uint32_t> held = e->GetAttributeListIDs(a);
    // The edit receives the opposite of the present state. If the entry holds items 3 and 7,
    // drawing 7 passes false and drawing 5 passes true.
    const bool absent = std::find(held.begin(), held.end(), item) == held.end();
    w->Attributes().DoEdit_SetMultiListItem(e, e, a, item, absent);
  }
}

void tTickSelectSubElement() {
  CSection* w = GetSectionWindowForAction();
  tcEntry* e = w ? w->Model().Selection().SelectedEntry() : nullptr;
  if (!e) return;
  const std::vector<tcNode*> nodes = EntryAndDescendants(e);
  // An entry without descendants gives a list of one and is skipped. Otherwise the draw covers the
  // whole list, so the entry itself may be the node shown.
  if (nodes.size() < 2) return;
  w->Attributes().ShowNode(e, nodes[TickRandomBelow(nodes.size())], 0, true, true);
}

void tTickDeleteSubElement() {
  CSection* w = GetSectionWindowForAction();
  tcEntry* e = w ? w->Model().Selection().SelectedEntry() : nullptr;
  if (!e) return;
  const std::vector<tcNode*> nodes = EntryAndDescendants(e);
  if (nodes.size() < 2) return;
  // Drawing from one less and adding 1 leaves out index 0, the entry: with 4 nodes the index is 1,
  // 2 or 3. Without that shift the tick could aim the Delete key at the whole entry.
  tcNode* node = nodes[TickRandomBelow(nodes.size() - 1) + 1];
  CLemmaTree* tree = tShownEntryTree(w);
  // ShowNode stands first in the condition, so the node is shown even when there is no tree. It
  // must come before the key, which carries no node and acts on what the tree has selected.
  if (!w->Attributes().ShowNode(e, node, 0, true, true) || !tree) return;
  // The Delete key typed into the tree, as the user would.
  wxKeyEvent key(wxEVT_CHAR);
  key.m_keyCode = WXK_DELETE;
  key.SetEventObject(tree);
  // The key is queued, not handled here, so the deletion happens only when the event loop gets to
  // it. The queue takes ownership of the clone, as the local event is gone by then.
  tree->GetEventHandler()->QueueEvent(key.Clone());
}

void tTickSetZeroID() {
  CSection* w = GetSectionWindowForAction();
  tcEntry* e = w ? w->Model().Selection().SelectedEntry() : nullptr;
  if (!e) return;
  // The list holds at least the entry, so the draw below needs no size test, and the entry's own
  // ID can be the one set to 0.
  const std::vector<tcNode*> nodes = EntryAndDescendants(e);
  tcNode* node = nodes[TickRandomBelow(nodes.size())];
  if (node->IsElementNode()) node->SetID(0);
}

// Builds the context menu of a random node without showing it, then runs one of its enabled
// commands. With editMenu the menu comes from a CEdit created for the picked node; otherwise it
// comes from the CEdit that the tree holds for its selected row.
void tTickNodeMenu(bool editMenu) {
  CSection* w = GetSectionWindowForAction();
  tcEntry* e = w ? w->Model().Selection().SelectedEntry() : nullptr;
  if (!e) return;
  const std::vector<tcNode*> nodes = EntryAndDescendants(e);
  if (nodes.size() < 2) return;
  tcNode* picked = nodes[TickRandomBelow(nodes.size())];
  if (!w->Attributes().ShowNode(e, picked, 0, true, true)) return;
  CLemmaTree* tree = tShownEntryTree(w);
  // Holds only the CEdit created here and frees it on return. The tree's own CEdit is reached
  // through the plain pointer editor and must not be put in here.
  std::unique_ptr<CEdit> owned;
  CEdit* editor = nullptr;
  if (editMenu) {
    owned.reset(CEdit::Create(w->GetDocument(), picked));
    editor = owned.get();
  } else {
    if (!tree) return;
    const wxTreeItemId item = tree->GetSelection();
    editor = item.IsOk() ? tree->EditOfItem(item) : nullptr;
    if (!editor) return;
    // The row's node is looked up from the entry by address, and the menu is built only if it is
    // found there. A tree row that refers to some other node ends the tick with a warning.
    if (!editor->GetNode() || !e->FindDescendantByMemoryAddress(editor->GetNode())) {
      kwLogVisibleWarning(L"NODE_EDITMENU: INVALID NODE IN THE TREE VIEW");
      return;
    }
  }
  // Error nodes get no menu. An editor without a node passes this test and is caught by the
  // assertion further down, once a command has been drawn.
  if (!editor || (editor->GetNode() && editor->GetNode()->GetClassType() == NODE_ERROR)) return;
  wxMenu menu;
  if (!tree) return;
  // The handler sits on the tree only while PCM fills the menu. PopEventHandler without an
  // argument does not delete it, so it remains usable for DispatchCommand below and is deleted at
  // the end. A return added between here and that delete would leak it.
  tcEvtHandlerTest* handler = new tcEvtHandlerTest;
  tree->PushEventHandler(handler);
  editor->m_pTree = tree;
  editor->SetDocument(w->GetDocument());
  editor->PCM(&menu, handler);
  tree->PopEventHandler();
  std::vector<SMonkeyAction> commands;
  GetEnabledCommandsFromMenu(&menu, commands);
  if (!commands.empty()) {
    const int i = TickRandomBelow(commands.size());
    tcNode* node = editor->GetNode();
    if (!node) {
      tAssert("StressTests", __LINE__, "pSelectedTreeNode != NULL");
    } else {
      // The section index serves the log line only; a missing section or a negative index is
      // logged as 0.
      int section = TickWindowSection(w) ? TickWindowSection(w)->GetIndex() : 0;
      if (section < 0) section = 0;
      kwLog(L"[DO:NodeEditMenuCmd:Section=%d,EntryID=%u,NodeID=%u,%d,%d,%ls]", section, e->GetID(),
            node->GetID(), commands[i].id, i, commands[i].name.c_str());
      // The item runs as the menu runs it, through the registry: a node
      // command on the node's row, a command item (a text command, a
      // replacement) by what the menu's handler bound, on the window.
      // Neither asks around its command's rule.
      const wxTreeItemId row = tree->FindItemForNode(node);
      const tsCommand* registered = tCommands().Find(commands[i].id);
      // Only commands registered to the node commands' owner run on the tree row. An ID that the
      // registry does not know, or that has another owner, goes to the handler's own table.
      if (registered && registered->owner == tNodeCommandsOwner()) {
        tree->RunNodeCommandOnRow(commands[i].id, row);
      } else {
        tcSectionChoosingScope chosenIn(w);
        if (!handler->GetTables().DispatchCommand(commands[i].id))
          kwLog(L"[NodeEditMenuCmd: %d runs no command]", commands[i].id);
      }
    }
  }
  delete handler;
}

// ---- filter pane -------------------------------------------------------------

void tTickFilterClearConditions() {
  CSection* w = nullptr;
  CFilter* f = FilterPane(w);
  if (!f) return;
  for (wxTreeCtrl* tree : {f->GetTreeI(), f->GetTreeE()}) {
    if (!tree) continue;
    // The items are gathered before the first toggle, so the walk through the tree does not depend
    // on what a toggle does to it.
    std::vector<wxTreeItemId> items;
    GetAllTreeIDs(tree, tree->GetRootItem(), items);
    // Only items in state 1 are toggled and the root is passed over, so conditions in another
    // state stay as they are.
    for (const wxTreeItemId& item : items)
      if (item != tree->GetRootItem() && tree->GetItemState(item) == 1) f->DoItemStateToggle(tree, item);
  }
}

void tTickFilterTickConditions(bool include) {
  CSection* w = nullptr;
  CFilter* f = FilterPane(w);
  wxTreeCtrl* tree = f ? (include ? f->GetTreeI() : f->GetTreeE()) : nullptr;
  if (!tree) return;
  tree->SetFocus();
  std::vector<wxTreeItemId> items;
  GetAllTreeIDs(tree, tree->GetRootItem(), items);
  if (items.empty()) return;
  // Gives 0, 1 or 2 picks. A pick that hits the root is used up without effect, and the same item
  // can be drawn twice and is then toggled twice.
  const int picks = std::rand() % 3;
  for (int p = 0; p < picks; ++p) {
    const wxTreeItemId item = items[TickRandomBelow(items.size())];
    if (item == tree->GetRootItem()) continue;
    tree->ScrollTo(item);
    tree->SelectItem(item, true);
    f->DoItemStateToggle(tree, item);
  }
}

// The order matters: the mode is chosen first, the page is shown, a filter already in force is
// taken off, and only then is the new one applied.
static void ApplyFilter(bool include) {
  tcLog::LogStr(include ? "FILTER:Apply include Filter" : "FILTER:Apply exclude Filter");
  CSection* w = nullptr;
  if (CFilter* f = FilterPane(w)) {
    RandomizeMode(f, include);
    ShowPage(w, 4);
    // The pane's buttons' commands, by name through the registry.
    if (w->Filters().GetCurrentFilter()) tTickRunCommand("section.filter.unapply", w);
    tTickRunCommand("section.filter.apply", w);
  }
  tcLog::LogStr("FILTER:Done apply Filter");
}
void tTickFilterInclude() { ApplyFilter(true); }
void tTickFilterExclude() { ApplyFilter(false); }

void tTickFilterUnapply() {
  tcLog::LogStr("FILTER:Unapply filter");
  CSection* w = nullptr;
  CFilter* f = FilterPane(w);
  // With no pane or no current filter, only the two log lines are written.
  if (f && w->Filters().GetCurrentFilter()) {
    tTickRunCommand("section.filter.unapply", w);
    ShowPage(w, 4);
  }
  tcLog::LogStr("FILTER:Done unapply filter");
}

void tTickFilterGoto() {
  tcLog::LogStr("FILTER:Apply goto filter");
  CSection* w = nullptr;
  if (CFilter* f = FilterPane(w)) {
    RandomizeMode(f, true);
    ShowPage(w, 4);
    tTickRunCommand("section.filter.goto_next", w);
  }
  tcLog::LogStr("FILTER:Done apply goto filter");
}

static void TagFiltered(bool tag) {
  CSection* w = nullptr;
  CFilter* f = FilterPane(w);
  if (!f) return;
  // Tagging uses the include side's mode, as the goto action does; the exclude box is not touched.
  RandomizeMode(f, true);
  ShowPage(w, 4);
  tTickRunCommand(tag ? "section.filter.tag_matches" : "section.filter.untag_matches", w);
}
void tTickFilterTag() { TagFiltered(true); }
void tTickFilterUntag() { TagFiltered(false); }

void tTickFilterToggleAutocheck() {
  CSection* w = nullptr;
  // Passes the inverse of the present setting, so each run switches the check on or off in turn.
  if (FilterPane(w)) w->Filters().SetRealtimeFilterCheck(!w->Filters().GetRealTimeFilter(), false);
}

// ---- searches and sort-by ------------------------------------------------------

void tTickF3Search() {
  CSection* w = GetSectionWindowForAction();
  if (!w) return;
  // The page is switched before the pane is asked for, since the text is set only if a search pane
  // is shown. Without one, the search command still runs, but no new text is set.
  ShowPage(w, 2);
  // The pane's search, by name through the registry, on the text typed.
  if (CSearch* pane = tShownSearchPane(w)) pane->SetSearchText(SearchText());
  tTickRunCommand("section.search", w);
}

void tTickF6Search() {
  CSection* w = GetSectionWindowForAction();
  if (!w) return;
  ShowPage(w, 5);
  w->Corpus().DoCorpusSearch(SearchText());
}

void tTickSortBy() {
  tcDebugInfo scope("tcMonkey::SortBy");
  CSection* w = GetSectionWindowForAction();
  CFormat* pane = tShownFormatPane(w);
  wxChoice* choice = pane ? pane->GetSortByChoice() : nullptr;
  if (!choice || choice->GetCount() <= 1) return;
  const int count = static_cast<int>(choice->GetCount());
  // Row 0 is left to tTickSortByClear. With 5 rows the draw gives 0 to 3 and the shift makes it 1
  // to 4; the test above guarantees at least 2 rows.
  const int i = TickRandomBelow(count - 1) + 1;
  kwLog(L"SORTBY:%d (Count:%d)", i, count);
  // SetSelection sends no event, so the sort has to be started by the DoSortBy call below, with
  // the row's text.
  choice->SetSelection(i);
  const std::wstring text = choice->GetStringSelection().ToStdWstring();
  kwLog(L"SORTBY:%ls", text.c_str());
  w->Settings().DoSortBy(text);
}

void tTickSortByClear() {
  tcDebugInfo scope("tcMonkey::SortByClear");
  CSection* w = GetSectionWindowForAction();
  CFormat* pane = tShownFormatPane(w);
  wxChoice* choice = pane ? pane->GetSortByChoice() : nullptr;
  if (!choice || choice->GetCount() == 0) return;
  // Row 0 stands for the cleared sort. As in tTickSortBy, setting the row only changes the display
  // and DoSortBy does the work.
  choice->SetSelection(0);
  w->Settings().DoSortBy(choice->GetString(0).ToStdWstring());
}

// ---- main window -------------------------------------------------------------

void tTickMenuCommand() {
  if (tStressRun().aMonkeyMenuCommands.empty()) return;
  const SMonkeyAction& row = tStressRun().aMonkeyMenuCommands[TickRandomBelow(tStressRun().aMonkeyMenuCommands.size())];
  kwLog(L"MenuCommand:%ls", row.name.c_str());
  // The context lasts to the end of the function, so it also covers the loop below, in which a
  // posted command gets its chance to run.
  tcDebugContext context(L"MenuCommand_" + row.name);
  // A command the state refuses is not posted (its run would tell the
  // user in a message box, or nothing): the log says which and why.
  const tsCommand* command = tCommands().Find(row.command);
  // Only a command that the registry knows and reports as disabled is held back. A name that it
  // does not find is still posted.
  if (command && !tCommands().Enabled(*command))
    kwLog(L"MONKEY: %s refused: %ls", row.command.c_str(), tCommands().WhyNotEnabled(*command, command->id).c_str());
  else
    tTickPostCommand(row.command);
  tcLog::LogStr("Done; do pseudo-sleep{");
  CFrameWindow* frame = tStressTestFrame();
  // A posted command does not run until events are processed. These 20 rounds, with 10 ms of sleep
  // in each, give it at least 200 ms together with pending events, yields and idle events before
  // the tick returns.
  for (int i = 0; i < 20; ++i) {
    tcDebugInfo scope("StressTestMenuCommandLoop");
    kwLogN(L"(procevts)");
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    wxMilliSleep(10);
    kwLogN(L"(yield)");
    if (frame) wxSafeYield(frame, false);
    // The frame is fetched again after the yield because the events just handled may have closed
    // it; a null frame skips the idle events and the next yield.
    frame = tStressTestFrame();
    kwLogN(L"(idle)");
    if (frame) {
      wxIdleEvent idle;
      frame->SendIdleEvents(idle);
    }
  }
  tcLog::LogStr("}Done");
}

// ---- test exports ------------------------------------------------------------

// Whether the user at work may write the document out whole, as the
// script methods these ticks call judge it (tWholeCopyRefusal); the
// refusal is logged.
static bool MayExportWhole(const tcDocument* doc) {
  const std::wstring why = tWholeCopyRefusal(doc, tExportNoPrivilegeMessage());
  // An empty reason means consent; a non-empty one is the text of the refusal.
  if (why.empty()) return true;
  kwLog(L"%ls", why.c_str());
  return false;
}

void tTickExportXML(tcDocument* doc) {
  if (!doc || !MayExportWhole(doc)) return;
  // Loading comes after the permission test, so a refused export loads nothing, and before the
  // write, so the export finds the entries loaded. It takes place even if no export folder is set.
  tRequestLoadAll(doc, nullptr, false);
  if (!tStressRun().sStressTestExportFolder.empty())
    Test_ExportXML(doc, tPathCombineW(tStressRun().sStressTestExportFolder, L"MonkeyDelmeTestExport.xml"));
}

static void ExportSection(bool html) {
  CSection* w = GetSectionWindowForAction();
  if (!w) return;
  tcLanguage* section = TickWindowSection(w);
  if (!MayExportWhole(w->GetDocument())) return;
  // Here the section is passed along with its document, where the XML export passes null for the
  // section.
  tRequestLoadAll(tGetNodeDoc(section), section, false);
  if (tStressRun().sStressTestExportFolder.empty()) return;
  const std::wstring path = tPathCombineW(tStressRun().sStressTestExportFolder,
                                          html ? L"MonkeyDelmeTestExport.html" : L"MonkeyDelmeTestExport.rtf");
  html ? Test_ExportHTML(w->GetDocument(), section, path) : Test_ExportRTF(w->GetDocument(), section, path);
}
void tTickExportHTML() { ExportSection(true); }
void tTickExportRTF() { ExportSection(false); }

// ---- fake idle, styles, users, check-outs --------------------------------------

void tTickFakeIdle() {
  // Draws whole seconds from 2 to 119 and stores them as milliseconds: a remainder of 0 gives
  // 2000, one of 117 gives 119000. The length is set before the timer starts.
  tStressRun().nFakeIdleMS = ((std::rand() % 118) + 2) * 1000;
  tStressRun().FakeIdleTimer.Start(0);
}

// The fifth choice of MONKEY_STYLES: a light colour, each channel ec..ff.
static std::wstring LightColour() {
  char text[16];
  // The remainder is 0 to 19, so a channel lies between 236 and 255. Remainders of 0, 19 and 5
  // give 255, 236 and 250, which is written as "ffecfa".
  const int r = 255 - std::rand() % 20;
  const int g = 255 - std::rand() % 20;
  const int b = 255 - std::rand() % 20;
  std::snprintf(text, sizeof text, "%02x%02x%02x", r, g, b);
  return tFromUTF8(text);
}

void tTickStyles(tcDocument* doc) {
  tcStyles* styles = doc ? doc->GetCurrentStyles() : nullptr;
  tcStyle* style = styles ? styles->FindElementStyleByID(4) : nullptr;
  if (!style) return;
  const std::wstring old = style->GetColourB();
  (void)old;
  static const wchar_t* const kColours[] = {L"FFFFFF", L"FFE0E0", L"E0FFE0", L"E0E0FF"};
  // Draws 0 to 4: the first four values index kColours, and 4 falls outside the table and selects
  // LightColour. A colour added to the table needs both this number and the test below changed.
  const int c = std::rand() % 5;
  style->SetColourB(c < 4 ? std::wstring(kColours[c]) : LightColour());
  tcLog::LogStr("Call tStyleChanged");
  // Called after the new colour is set, so that whatever it updates sees the changed style. The
  // log lines around it show whether the call came back.
  tStyleChanged(doc, style, true);
  tcLog::LogStr("Call tStyleChanged: Done");
}

void tTickUsersPrivilege(tcDocument* doc) {
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  if (!users) return;
  // Deleted users are left out before the draw, so it needs no retry, and a list with none left
  // ends the tick.
  std::vector<tcUser*> active;
  for (int i = 0; i < users->GetNumUsers(); ++i)
    if (tcUser* u = users->GetUser(i))
      if (!u->IsDeleted()) active.push_back(u);
  if (active.empty()) return;
  tcUser* u = active[TickRandomBelow(active.size())];
  // Flips the privilege: a user who has it loses it, and drawing the same user again later gives
  // it back.
  u->HasPrivilege(400) ? u->RemovePrivilege(400) : u->SetPrivilege(400);
  tMarkUsersChanged(doc);
}

void tTickUsersCheckout(tcDocument* doc) {
  tcIO* io = tDocumentIO(doc);
  if (!io || !doc || !(GetIOFlags(io) & IOFLAG_NETWORK)) return;
  // One database round trip per entry: each run takes the next slice of at
  // most 200 entries, going round the document.
  static size_t s_next = 0;
  // The entries are gathered anew on each run. Only the index s_next is kept between runs, so no
  // entry pointer outlives a call.
  std::vector<tcEntry*> entries;
  for (int s = 0; s < doc->GetNumSections(); ++s)
    for (int i = 0; i < doc->GetSection(s)->GetNumEntries(); ++i) entries.push_back(doc->GetSection(s)->GetEntry(i));
  if (entries.empty()) return;
  // With 450 entries the runs cover 0 to 199, 200 to 399 and 400 to 449, and the next one starts
  // at 0 again. The index is shared by all documents, so this test also catches a shorter document
  // or one that has shrunk.
  if (s_next >= entries.size()) s_next = 0;
  const size_t end = std::min(entries.size(), s_next + 200);
  // Restore may do away with an entry, so the slice is put in a set that is asked before an entry
  // is used and again after its restore.
  tcNodeSet alive;
  for (size_t i = s_next; i < end; ++i) alive.AddNode(entries[i]);
  for (size_t i = s_next; i < end; ++i) {
    tcEntry* e = entries[i];
    // Entries marked as changed are skipped, because a difference from the restored state is
    // expected for them. The test looks for differences in entries that claim to have none.
    if (alive.NodeNotInSet(e) || e->HasChanged()) continue;
    tcCheckout status;
    io->GetCheckoutStatus(e, status);
    if (status.nStatus != 2) continue;
    // The XML is taken before Restore and compared with the XML after it. A difference means that
    // the entry held content which the restore did not bring back, though it was not marked as
    // changed.
    const std::wstring before = e->GenerateXML(true, true, true);
    tcEntry* restored = io->Restore(e);
    if (alive.NodeNotInSet(e)) continue;
    // Restore may return another entry object, which is then the one compared; if it returns null,
    // e itself is read again.
    const std::wstring after = (restored ? restored : e)->GenerateXML(true, true, true);
    if (before != after)
      kwLogVisibleWarning(L"ERROR: Entry checked out and modified but not dirty! [%u] [%ls]", e->GetID(),
                          e->GetLemmaSignL().c_str());
  }
  // Set to the end of the slice even if entries were skipped, so the next run moves on and does
  // not repeat them.
  s_next = end;
}
