// Selection and focus in a document window of the sample, as a user reaches
// them: the next filter match (Ctrl+G) without an applied filter, a node
// selected into the entry tree, the attribute panes and the preview's soft
// highlight; the focus moves into the panes; a row of a translation memory.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <wx/checklst.h>
#include <wx/notebook.h>

#include "common/CommandIds.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/filter/TreeItem.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/sort/SortedEntry.h"
#include "preview/PreviewEditController.h"
#include "preview/ui/PreviewAreaController.h"
#include "section/ui/FilterPane.h"
#include "section/ui/LemmaTree.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "SampleInMainWindow.h"

namespace {

tcNode* TreeSelection(CLemmaTree* tree) {
  // The tree is thawed before it is asked. With no selection the result is null, so a comparison
  // with an expected node fails instead of crashing.
  tree->ThawNow();
  const wxTreeItemId sel = tree->GetSelection();
  return sel.IsOk() ? tree->NodeOfItem(sel) : nullptr;
}

// The doubles are declared after the sample, so they are set up once its window exists and are
// torn down before it. The two pointers are borrowed from that window. A constructor cannot use
// ASSERT, so w and tree stay null on failure and each test has to check w first.
struct SampleWindow {
  tsSampleInMainWindow s;
  tcServiceDoubles services;
  CSection* w = nullptr;
  CLemmaTree* tree = nullptr;
  SampleWindow() {
    w = s.window;
    if (!w) return;
    // The call is a toggle: without the test for a hidden tree it would hide one that is already
    // shown.
    if (!w->Tree().IsShown()) w->Tree().ToggleTreeView();
    tree = tShownEntryTree(w);
  }
};

TEST(SelectionAndFocus, NextFilterMatchWithoutAFilterGoesToTheTickedConditionsMatch) {
  SampleWindow t;
  ASSERT_NE(t.w, nullptr);
  ASSERT_NE(t.tree, nullptr);
  CSection* w = t.w;
  ASSERT_EQ(w->Filters().GetCurrentFilter(), nullptr) << "no filter is applied";
  // Tick the German term lines' condition of the filter pane (not applied).
  tcFilterTool& tool = *tShownFilterPane(w)->Model();
  const tcElement* german = w->GetDocument()->GetDTD()->FindElementByName(L"German");
  ASSERT_NE(german, nullptr);
  tcFilter* condition = nullptr;
  // A lambda held in a std::function can call itself. The walk is depth first and also accepts a
  // null root; once a condition is found, the loop test ends every level still open.
  std::function<void(const tcTreeItem*)> look = [&](const tcTreeItem* item) {
    for (int i = 0; item && i < item->GetNumChildren() && !condition; ++i) {
      const tcTreeItem* c = item->GetChild(i);
      if (c->GetNodeType() == tcTreeItem::NODE_CONDITION) {
        // Conditions of other filter kinds give null from the cast and are passed over.
        auto* f = dynamic_cast<tcFilterElement*>(static_cast<const tcTreeItem_FilterCondition*>(c)->m_pFilter);
        if (f && f->m_pElement == german) condition = f;
      }
      look(c);
    }
  };
  look(tool.m_pRoot);
  ASSERT_NE(condition, nullptr) << "the pane offers the German element";
  // The condition is ticked directly in the pane's model, and nothing is applied, so the command
  // has to take it from there.
  tool.m_FilterConditionsI = {condition};
  tool.m_nModeI = 1;
  // The search starts at the selection, so the first entry itself is selected to give it a known
  // start.
  w->Model().Selection().SelectRow(0, true);
  tcEntry* first = w->Model().Selection().SelectedEntry();
  ASSERT_NE(first, nullptr);

  // Ctrl+G: the main window's next-filter-match command.
  wxCommandEvent ctrlG(wxEVT_MENU, frameid::kEditNextFilterMatch);
  // ProcessEvent runs the handler before it returns, so the selection can be read at once.
  t.s.frame->GetEventHandler()->ProcessEvent(ctrlG);
  tcNode* node = w->Model().Selection().SelectedNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetElement(), german) << "the first German line after the entry itself";
  // The match is a line inside the entry already selected: the node changes, the entry does not.
  EXPECT_EQ(tGetNodeEntry(node), first);
  EXPECT_EQ(TreeSelection(t.tree), node) << "its row in the entry tree";
  EXPECT_EQ(w->Preview().SoftMarkedNodeID(), tcPreviewEditController::GetIDOfNode(node)) << "soft-highlighted in the preview";

  // Again: the next concept's German line.
  t.s.frame->GetEventHandler()->ProcessEvent(ctrlG);
  ASSERT_NE(w->Model().Selection().SelectedNode(), nullptr);
  EXPECT_EQ(w->Model().Selection().SelectedNode()->GetElement(), german);
  // The search now starts on a matching node and has to move past it; staying there would leave
  // the first entry selected.
  EXPECT_NE(w->Model().Selection().SelectedEntry(), first);
  EXPECT_EQ(w->Preview().SoftMarkedNodeID(), tcPreviewEditController::GetIDOfNode(w->Model().Selection().SelectedNode()));
}

TEST(SelectionAndFocus, ANodeSelectionReachesTheTreeAndThePanes) {
  SampleWindow t;
  ASSERT_NE(t.w, nullptr);
  CSection* w = t.w;
  w->Model().Selection().SelectRow(0, true);
  tcEntry* entry = w->Model().Selection().SelectedEntry();
  ASSERT_NE(entry, nullptr);
  tcEntry* other = w->Model().List().RowEntry(1);
  ASSERT_NE(other, entry);
  // A node of another entry, as a preview or link click gives it.
  tcNode* french = other->GetChild(2);
  const int rebuilds = w->Attributes().GetAttributeRebuildCount();
  ASSERT_TRUE(w->Attributes().ShowNode(other, french, 0, false, false));
  EXPECT_EQ(w->Model().Selection().SelectedEntry(), other);
  EXPECT_EQ(w->Model().Selection().SelectedNode(), french);
  EXPECT_EQ(TreeSelection(t.tree), french);
  EXPECT_GT(w->Attributes().GetAttributeRebuildCount(), rebuilds) << "the panes show the new node";
  EXPECT_NE(tF1FieldOf(tShownAttributePane(w), french, french->GetElement()->FindAttributeByName(L"Term")->GetID()),
            nullptr);
  // Another node of the same entry: the panes are rebuilt once, the tree follows.
  const int before = w->Attributes().GetAttributeRebuildCount();
  tcNode* english = other->GetChild(0);
  ASSERT_TRUE(w->Attributes().ShowNode(other, english, 0, false, false));
  EXPECT_EQ(w->Attributes().GetAttributeRebuildCount(), before + 1);
  EXPECT_EQ(TreeSelection(t.tree), english);
}

TEST(SelectionAndFocus, FocusMovesSkipSelfFilledFieldsAndPutTheCaretAtTheEnd) {
  SampleWindow t;
  ASSERT_NE(t.w, nullptr);
  CSection* w = t.w;
  w->Model().Selection().SelectRow(0, true);
  tcEntry* entry = w->Model().Selection().SelectedEntry();
  tcNode* line = entry->GetChild(1);  // German
  const tcElement* e = line->GetElement();
  const tcAttribute* term = e->FindAttributeByName(L"Term");
  const tcAttribute* created = e->FindAttributeByName(L"Created");
  ASSERT_NE(term, nullptr);
  ASSERT_NE(created, nullptr);
  ASSERT_EQ(created->GetDefaultType(), ATTRDEF_DATECREATED);
  w->Refreshes().DoIdleWork();
  const tsAttrControl* field = tF1FieldOf(tShownAttributePane(w), line, term->GetID());
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field->pText, nullptr);
  wxNotebook* nb = w->GetNotebook();

  struct Case {
    const char* name;
    std::function<void()> move;
    int page;        // the notebook page afterwards
    bool caretEnd;   // the term's caret was moved to the end
  };
  const Case cases[] = {
      {"a date the program fills: nothing", [&] { w->Attributes().SetFocusToAttribute(line, const_cast<tcAttribute*>(created)); },
       2, false},
      {"the term: F1, caret at the end", [&] { w->Attributes().SetFocusToAttribute(line, const_cast<tcAttribute*>(term)); }, 0,
       true},
      {"scroll only: the page and the caret stay", [&] { w->Attributes().SetFocusToAttributesWindow(line, true); }, 2, false},
      {"the node: its first typed field, the term", [&] { w->Attributes().SetFocusToAttributesWindow(line, false); }, 0, true},
  };
  for (const Case& c : cases) {
    nb->SetSelection(2);
    field->pText->SetInsertionPoint(0);
    c.move();
    EXPECT_EQ(nb->GetSelection(), c.page) << c.name;
    EXPECT_EQ(field->pText->GetInsertionPoint() == field->pText->GetLastPosition(), c.caretEnd) << c.name;
  }

  // A multiple-choice list lives in F2.
  tcDTD* dtd = w->GetDocument()->GetDTD();
  tcAttrList* list = dtd->AddAttrList(L"Domains");
  list->AddListItem(L"computing");
  list->AddListItem(L"printing");
  tcAttribute* domains = const_cast<tcElement*>(e)->AddAttribute(L"Domains", ATTR_LISTN);
  domains->SetList(list);
  w->Model().Selection().SelectRow(0, true);
  w->Refreshes().DoIdleWork();
  bool column = false;
  for (const tsAttrCheckList& c : tShownListPane(w)->GetColumns()) column = column || c.idAttr == domains->GetID();
  ASSERT_TRUE(column) << "F2 shows the list";
  nb->SetSelection(0);
  w->Attributes().SetFocusToAttribute(line, domains);
  EXPECT_EQ(nb->GetSelection(), 1);
}

// The sample closed and a memory of two units opened in its place: its
// window (null where it did not open).
CSection* OpenAMemoryOfTwoUnits(SampleWindow& t) {
  const std::string tmx = t.s.dir.path() + "/memory.tmx";
  testsupport::WriteFile(tmx,
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header creationtool=\"t\" "
                         "creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"t\" adminlang=\"en\" srclang=\"en\" "
                         "datatype=\"plaintext\"/><body>"
                         "<tu><tuv xml:lang=\"en\"><seg>good morning</seg></tuv><tuv xml:lang=\"de\"><seg>guten "
                         "Morgen</seg></tuv></tu>"
                         "<tu><tuv xml:lang=\"en\"><seg>thank you</seg></tuv><tuv xml:lang=\"de\"><seg>danke</seg>"
                         "</tuv></tu></body></tmx>\n");
  if (!t.s.frame->Documents().TryCloseCurrentDocument()) return nullptr;
  t.s.frame->Documents().OpenDocument(tFromUTF8(tmx), true, true);
  wxYield();
  CSection* w = tGetNumZVWindows() > 0 ? dynamic_cast<CSection*>(tGetZVWindow(0)) : nullptr;
  return w && w->Model().List().NumRows() >= 2 ? w : nullptr;
}

// Whether the command of the name is enabled on the window, looked up when
// asked: opening a document may declare commands.
bool Offered(CSection* w, const char* name) {
  const tsCommand* c = tCommands().Find(name);
  if (!c) return false;
  tcCommandRegistry::tcTargetScope on(tCommands(), w);
  return tCommands().Enabled(*c, c->id);
}

TEST(SelectionAndFocus, ARowOfATranslationMemoryLoadsThePanesAndTheXMLEditor) {
  SampleWindow t;
  ASSERT_NE(t.w, nullptr);
  CSection* w = OpenAMemoryOfTwoUnits(t);
  ASSERT_NE(w, nullptr);
  const int rebuilds = w->Attributes().GetAttributeRebuildCount();
  w->Model().Selection().SelectRow(1, true);
  tcNode* row = w->Model().List().Row(1)->GetValNode();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(w->Model().Selection().SelectedNode(), row);
  EXPECT_EQ(w->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_GT(w->Attributes().GetAttributeRebuildCount(), rebuilds) << "the attribute pane shows the row";
  ZVXMLEditor* editor = tShownXMLEditor(w);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetEditNode(), row) << "the XML editor holds the row";
}

// The entry list's "Tag range, then quick-filter tagged entries" tags up
// to the selected entry: offered with a concept of the termbase selected,
// greyed with a row of a memory selected (which is no entry to tag), as
// Tag range is.
TEST(SelectionAndFocus, ARangeIsTaggedAndFilteredUpToASelectedEntryAlone) {
  SampleWindow t;
  ASSERT_NE(t.w, nullptr);
  const char* const commands[] = {"section.tag_range_and_filter_tagged", "edit.tag.tag_currentsection_tagrange"};
  for (const char* name : commands) ASSERT_NE(tCommands().Find(name), nullptr) << name;
  t.w->Model().Selection().SelectRow(0, true);
  ASSERT_NE(t.w->Model().Selection().SelectedEntry(), nullptr);
  for (const char* name : commands) EXPECT_TRUE(Offered(t.w, name)) << name << ", a concept selected";
  CSection* w = OpenAMemoryOfTwoUnits(t);
  ASSERT_NE(w, nullptr);
  w->Model().Selection().SelectRow(1, true);
  ASSERT_NE(w->Model().Selection().SelectedNode(), nullptr);
  for (const char* name : commands) EXPECT_FALSE(Offered(w, name)) << name << ", a memory's row selected";
}

// The filter pane's Apply, Go to next, Tag matches and Untag matches pick
// or walk the section's entries: offered in the termbase, greyed in a
// memory, whose rows are units (Apply there filtered nothing and the page
// claimed no unit matched); a script's apply is refused with them.
TEST(SelectionAndFocus, TheFilterPanesApplyAndWalksAreOfferedWhereRowsAreEntries) {
  SampleWindow t;
  ASSERT_NE(t.w, nullptr);
  const char* const commands[] = {"section.filter.apply", "section.filter.goto_next", "section.filter.tag_matches",
                                  "section.filter.untag_matches"};
  for (const char* name : commands) EXPECT_TRUE(Offered(t.w, name)) << name << ", in the termbase";
  CSection* w = OpenAMemoryOfTwoUnits(t);
  ASSERT_NE(w, nullptr);
  for (const char* name : commands) EXPECT_FALSE(Offered(w, name)) << name << ", in a memory";
  tcCommandRegistry::tcTargetScope on(tCommands(), w);
  EXPECT_NE(teCommandRun::Ran, tCommands().Run("section.filter.apply")) << "no route reaches Apply around its rule";
  EXPECT_FALSE(w->Model().Filtering().IsFiltered());
}

}  // namespace
