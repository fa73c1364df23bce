/*
 * Shows a node and its descendants as rows of a tree control and turns clicks, keys and row
 * commands into changes of selection, tags and document. A row carries a CEdit that leads back to
 * its node; the way from node to row is a walk over the rows. Row changes freeze the control and
 * restart a short timer, and selections or scrolling asked for meanwhile wait as pending items
 * until ThawNow. Selection changes reach the section's model through OnSelChanged, which stays
 * silent while m_nSelectionBusy is above zero.
 */
#include "section/ui/LemmaTree.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/model/NodeSet.h"

#include "fendcore/io/Reporter.h"

#include "section/SectionModel.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "app/Controller.h"
#include "app/DocController.h"
#include "app/InterfaceFonts.h"
#include "app/NodeCommandItems.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/ui/CommandMenus.h"
#include "app/ui/TextCommandMenus.h"
#include "common/ElementCreation.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "common/ui/ControlHelpers.h"
#include "fendcore/props/Properties.h"
#include "editing/EditingWindows.h"
#include "editing/F1Config.h"
#include "editing/NodeMoves.h"
#include "editing/StructureCommands.h"
#include "common/DocumentHelpers.h"
#include "common/DuplicateIDs.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/model/References.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/ui/ColourUI.h"
#include "fendcore/unicode/Fonts.h"
#include "section/ui/RefEditDialog.h"
#include "section/ui/Section.h"
#include "section/ui/SectionPart.h"
#include "section/ui/TreePointer.h"
#include "section/ui/TreeRowMenu.h"
#include "terminology/TextCommands.h"
#include "fendcore/app/AppContext.h"
#include "section/ui/TreeMenuItems.h"
#include "common/CommandRegistry.h"

using loc::Tr;

// ---------------------------------------------------------------- the tree

wxBEGIN_EVENT_TABLE(CLemmaTree, wxTreeCtrl)
  EVT_CHAR(CLemmaTree::OnChar)
  EVT_LEFT_DOWN(CLemmaTree::OnLeftDown)
  EVT_LEFT_DCLICK(CLemmaTree::OnLeftDClick)
  EVT_TREE_ITEM_ACTIVATED(wxID_ANY, CLemmaTree::OnItemActivated)
  EVT_TREE_SEL_CHANGED(wxID_ANY, CLemmaTree::OnSelChanged)
  EVT_TREE_DELETE_ITEM(wxID_ANY, CLemmaTree::OnDeleteItem)
wxEND_EVENT_TABLE()

CLemmaTree::CLemmaTree(CSection* window, tcNode* sectionNode) : CLemmaTree(window, window, sectionNode) {}

CLemmaTree::CLemmaTree(wxWindow* parent, CSection* window, tcNode* sectionNode)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT),
      tcCommandInterface(kTreeInterface, this),
      m_pSection(window),
      m_pDoc(tGetNodeDoc(sectionNode)) {
  // The document comes from the node where it can; the window's document is the fallback. The
  // window may be null, which is why later code tests m_pSection before using it.
  if (!m_pDoc && window) m_pDoc = window->GetDocument();
  m_pPointer.reset(new CTreePointer(*this));
  m_pRowMenu.reset(new CTreeRowMenu(*this));
  m_thawTimer.SetOwner(this);
  Bind(wxEVT_TIMER, &CLemmaTree::OnThaw, this, m_thawTimer.GetId());
  // A node's label (its fields after its name) runs far past a narrow pane:
  // the scroll bars in sight tell that the rows go on to the right.
  tKeepScrollBarsInSight(this);
  // The font and the configuration have to be set before the first BuildTree, because labels, bold
  // type and the choice of visible children are read from m_config.
  ApplyFont();
  ReinitTreeView();
}

CLemmaTree::~CLemmaTree() {
  // The timer's events go to this object, so it is stopped before the members go.
  m_thawTimer.Stop();
  m_config.ClearConfig();
}

tiCommandTarget* CLemmaTree::OwningWindow() { return m_pSection; }

void CLemmaTree::ApplyFont() {
  // Without a UI configuration, or with a size below 1, the control keeps the font it has. The
  // cast drops fractions, so a size of 9.5 gives 9 points.
  if (!tInterfaceOptions().m_aUIConfig.empty()) {
    const UIConfigItem item = tInterfaceOptions().GetUIConfig(UI_ID_TREE);
    if (item.fSize >= 1)
      SetFont(wxFont(static_cast<int>(item.fSize), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                     false, wxString(item.sFace), kwGetEncoding(kwDEFAULT_ENCODING)));
  }
  // The scissors and label symbols only where the font draws them.
  tApp()->Switches().bTreeMarkerSymbols = kwFontCoversChars(GetFont().GetFaceName().ToStdWstring(), {0x2702, 0x1F3F7});
}

// Reads the font and tree options again but leaves the existing rows alone; RebuildRows brings
// them in line with the new options.
void CLemmaTree::ReinitTreeView() {
  tcLog::Log(L"CLemmaTree::ReinitTreeView");
  ApplyFont();
  m_config.InitTreeConfig(m_pDoc);
}

wxColour CLemmaTree::GetNodeColour(tcNode* node) { return HexToColour(wxString(tTreeNodeColourHex(node))); }

// Appends to out, so callers pass an empty string. The tag mark is added here because tags belong
// to this tree's m_tagSet and not to the node.
void CLemmaTree::GenerateLabel(tcNode* node, wxString& out) {
  tsTreeLabelMarks marks = tTreeParseMarks(node);
  marks.tagged = m_tagSet.IsTagged(node);
  out += wxString(tGenerateTreeLabel(m_config, node, marks));
}

// Freezes nest, and each call adds a level and restarts the 30 ms wait. Inserting 200 rows in one
// go thus leaves 200 levels and a single timer event after the last of them, so the control is
// redrawn once.
void CLemmaTree::FreezeAndStartTimer() {
  Freeze();
  m_thawTimer.StartOnce(30);
}

void CLemmaTree::OnThaw(wxTimerEvent&) {
  tcDebugContext scope("OnThaw");
  ThawNow();
}

// Ends a burst of row changes: undoes all freeze levels at once, then carries out the selection
// and scrolling put off by SelectItem and EnsureItemVisible. Call it directly when the rows are
// needed before the timer fires, as OnLeftDown does.
void CLemmaTree::ThawNow() {
  m_thawTimer.Stop();
  bool thawed = false;
  while (IsFrozen()) {
    Thaw();
    thawed = true;
  }
  // Counts bursts, not freeze levels: 200 levels undone here add 1, and a call on a control that
  // was not frozen adds nothing.
  if (thawed) ++m_nThaws;
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) {
    m_pendingSelectItem = m_pendingVisibleItem = wxTreeItemId();
    return;
  }
  // The pending item is looked for among the present rows by comparing handles, so the control is
  // not asked to select a row that has gone since the request.
  if (m_pendingSelectItem.IsOk() && IsItemBelow(m_pendingSelectItem, root)) wxTreeCtrl::SelectItem(m_pendingSelectItem);
  m_pendingSelectItem = wxTreeItemId();
  if (m_pendingVisibleItem.IsOk() && IsItemBelow(m_pendingVisibleItem, root)) EnsureVisible(m_pendingVisibleItem);
  m_pendingVisibleItem = wxTreeItemId();
}

// A handle is worthless once its row is deleted, so a pending request for that row is forgotten
// here.
void CLemmaTree::OnDeleteItem(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  if (item == m_pendingSelectItem) m_pendingSelectItem = wxTreeItemId();
  if (item == m_pendingVisibleItem) m_pendingVisibleItem = wxTreeItemId();
}

void CLemmaTree::BuildTree(tcNode* node) {
  if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"Tree:BuildTree");
  // The row menu's row and the pending items refer to rows that the next step destroys, so they
  // are let go first. A null node leaves the tree empty.
  m_pRowMenu->SetRow(wxTreeItemId());
  m_pendingSelectItem = m_pendingVisibleItem = wxTreeItemId();
  DeleteAllItems();
  if (node) InsertNodeItem(-1, node, wxTreeItemId(), true);
}

// Builds all rows anew while keeping the selection. The selected node is remembered rather than
// its item, since the items do not survive BuildTree; if the node has no row afterwards, nothing
// is selected again.
void CLemmaTree::RebuildTree(tcNode* node) {
  tcDebugContext scope("trRT");
  if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"RebuildTree");
  tcNode* selected = nullptr;
  const wxTreeItemId sel = GetSelection();
  if (sel.IsOk()) selected = NodeOfItem(sel);
  const int scroll = GetScrollPos(wxVERTICAL);
  FreezeAndStartTimer();
  {
    tcDebugContext build("trBT");
    // Deleting and adding rows can move the control's selection. The raised counter makes
    // OnSelChanged ignore that, so the model's selection does not follow the rebuild.
    ++m_nSelectionBusy;
    BuildTree(node);
    --m_nSelectionBusy;
  }
  if (selected) {
    const wxTreeItemId item = FindItemForNode(selected);
    if (item.IsOk()) {
      ++m_nSelectionBusy;
      // The base class's SelectItem is called by name because the control is frozen here: this
      // class's own version would put the selection off until the thaw, when the counter is down
      // again and the model would be told.
      wxTreeCtrl::SelectItem(item);
      --m_nSelectionBusy;
    }
  }
  SetScrollPos(wxVERTICAL, scroll, true);
}

// Adds a row for the node and, recursively, for its visible descendants. An invalid parent makes
// the row the root, and a negative index appends it. The control owns the CEdit given as item data
// and deletes it with the row.
wxTreeItemId CLemmaTree::InsertNodeItem(int index, tcNode* node, const wxTreeItemId& parent, bool expandParent) {
  FreezeAndStartTimer();
  wxString label;
  GenerateLabel(node, label);
  CEdit* data = CEdit::Create(m_pDoc, node);
  wxTreeItemId item;
  if (!parent.IsOk())
    item = AddRoot(label, -1, -1, data);
  else if (index < 0)
    item = AppendItem(parent, label, -1, -1, data);
  else
    item = InsertItem(parent, static_cast<size_t>(index), label, -1, -1, data);
  SetItemTextColour(item, GetNodeColour(node));
  if (m_config.m_bShowMaskedItemsBold) SetItemBold(item, tTreeNodeBold(m_config, node));
  if (tTreeShowsChildren(m_config, node)) InsertChildItems(node, item, expandParent);
  // Expanding comes after the insertion, since a parent without child rows has nothing to expand.
  if (expandParent && parent.IsOk() && tTreeExpandsParent(m_config, node)) Expand(parent);
  return item;
}

void CLemmaTree::InsertChildItems(tcNode* node, const wxTreeItemId& item, bool expandParent) {
  // Counts rows, not children. With children A, B and C where B gets no row, C is inserted at 1;
  // its index 2 among the children would lie past the end. Counting from 0 also means that the
  // item should have no child rows yet.
  int position = 0;
  for (tcNode* child : node->GetChildren()) {
    if (!tTreeChildGetsRow(child)) continue;
    InsertNodeItem(position++, child, item, expandParent);
  }
}

// Replaces the rows below one item and leaves the rest of the tree as it is. The item's own label
// is renewed too, because it can show the text of a lone child.
void CLemmaTree::RebuildChildren(tcNode* node, const wxTreeItemId& item) {
  if (!node || !item.IsOk()) return;
  FreezeAndStartTimer();
  RefreshItemLabel(node, item);
  DeleteChildren(item);
  // A lone text child is shown in its parent's label and gets no row of its own. RefreshNodeItem
  // relies on the same rule.
  if (node->GetNumChildren() == 1 && tIsTreeTextKind(node->GetChild(0))) return;
  InsertChildItems(node, item, true);
}

void CLemmaTree::RebuildRows() {
  // The root row's node is the one the tree was built from. An empty tree yields null and stays
  // empty.
  tcNode* root = NodeOfItem(GetRootItem());
  if (root) RebuildTree(root);
}

void CLemmaTree::RebuildChildrenOf(tcNode* node) { RebuildChildren(node, FindItemForNode(node)); }

// Renews the label that shows the node, which need not be on a row of its own. A text that is its
// parent's only child is shown by the parent's row; one of three siblings has its own.
void CLemmaTree::RefreshNodeItem(tcNode* node) {
  if (!node) return;
  if (tIsTreeTextKind(node)) {
    tcNode* parent = node->GetParent();
    // A text node without a parent must stop here, because the next line reads the parent.
    if (tSoftAssert(parent != nullptr, __FILE__, __LINE__, "pNode->GetParent()!=NULL")) return;
    if (parent->GetNumChildren() == 1) node = parent;
  }
  const wxTreeItemId item = FindItemForNode(node);
  if (item.IsOk()) RefreshItemLabel(node, item);
}

// Renews text, tag mark and bold type. The colour stays as InsertNodeItem set it, so a change of
// colour needs the row built anew.
void CLemmaTree::RefreshItemLabel(tcNode* node, const wxTreeItemId& item) {
  if (!item.IsOk()) return;
  FreezeAndStartTimer();
  wxString label;
  GenerateLabel(node, label);
  SetItemText(item, label);
  if (m_config.m_bShowMaskedItemsBold) SetItemBold(item, tTreeNodeBold(m_config, node));
}

void CLemmaTree::RefreshAutoNumberedItems(tcNode* node) {
  const wxTreeItemId root = GetRootItem();
  if (!node || !root.IsOk()) return;
  // One walk over the rows: each row whose node lies in the subtree and has
  // an automatically numbered attribute gets its label again.
  std::vector<wxTreeItemId> todo{root};
  while (!todo.empty()) {
    const wxTreeItemId item = todo.back();
    todo.pop_back();
    tcNode* n = NodeOfItem(item);
    if (n) {
      tcNode* shown = n;
      // A row of an element with a lone text child shows that child too.
      if ((shown == node || shown->IsDescendantOf(node)) && tElementIsAutoNumbered(shown->GetElement()))
        RefreshItemLabel(shown, item);
    }
    wxTreeItemIdValue cookie;
    // Children are followed even where the row itself did not match, because the subtree may begin
    // at any depth below the root.
    for (wxTreeItemId c = GetFirstChild(item, cookie); c.IsOk(); c = GetNextChild(item, cookie)) todo.push_back(c);
  }
}

// Removes the row and the rows below it, not the node. A null node or one without a row changes
// nothing.
void CLemmaTree::DeleteNodeItem(tcNode* node) {
  tcDebugContext scope("trDN");
  if (!node || !GetRootItem().IsOk()) return;
  const wxTreeItemId item = FindItemForNode(node);
  if (!item.IsOk()) return;
  FreezeAndStartTimer();
  Delete(item);
}

// Gives null for an invalid item as well as for a row without an editor, so callers can pass
// GetSelection() or GetRootItem() unchecked.
tcNode* CLemmaTree::NodeOfItem(const wxTreeItemId& item) const {
  CEdit* e = EditOfItem(item);
  return e ? e->GetNode() : nullptr;
}

CEdit* CLemmaTree::EditOfItem(const wxTreeItemId& item) const {
  return item.IsOk() ? dynamic_cast<CEdit*>(GetItemData(item)) : nullptr;
}

// Depth-first search that compares node pointers without reading the node sought, so it takes time
// in proportion to the number of rows. Looking up many nodes on a large tree adds up.
wxTreeItemId CLemmaTree::FindItemForNodeFrom(const wxTreeItemId& start, tcNode* node) const {
  if (!start.IsOk()) return wxTreeItemId();
  if (NodeOfItem(start) == node) return start;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = GetFirstChild(start, cookie); c.IsOk(); c = GetNextChild(start, cookie)) {
    const wxTreeItemId hit = FindItemForNodeFrom(c, node);
    if (hit.IsOk()) return hit;
  }
  return wxTreeItemId();
}

wxTreeItemId CLemmaTree::FindItemForNode(tcNode* node) const {
  // Null is turned away here because the search would otherwise match the first row that has no
  // node.
  if (!node || !GetRootItem().IsOk()) return wxTreeItemId();
  return FindItemForNodeFrom(GetRootItem(), node);
}

// Tells whether the item is somewhere below the ancestor, at any depth; the ancestor itself does
// not count.
bool CLemmaTree::IsItemBelow(const wxTreeItemId& item, const wxTreeItemId& ancestor) const {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = GetFirstChild(ancestor, cookie); c.IsOk(); c = GetNextChild(ancestor, cookie))
    if (c == item || (ItemHasChildren(c) && IsItemBelow(item, c))) return true;
  return false;
}

// Takes the place of the base class's method so that a selection made during a freeze waits for
// ThawNow. True means that the item was valid, not that it is selected already; of several
// requests in one freeze the last one wins.
bool CLemmaTree::SelectItem(const wxTreeItemId& item) {
  if (!item.IsOk()) return false;
  if (IsFrozen()) {
    m_pendingSelectItem = m_pendingVisibleItem = item;
  } else {
    wxTreeCtrl::SelectItem(item);
    EnsureVisible(item);
  }
  return true;
}

bool CLemmaTree::SelectNode(tcNode* node) {
  const wxTreeItemId item = FindItemForNode(node);
  return item.IsOk() && SelectItem(item);
}

// Leaves a pending selection alone. While frozen, SelectItem(a) followed by EnsureItemVisible(b)
// therefore selects a at the thaw and then scrolls to b.
bool CLemmaTree::EnsureItemVisible(const wxTreeItemId& item) {
  if (!item.IsOk()) return false;
  if (IsFrozen())
    m_pendingVisibleItem = item;
  else
    EnsureVisible(item);
  return true;
}

bool CLemmaTree::EnsureNodeVisible(tcNode* node) {
  const wxTreeItemId item = FindItemForNode(node);
  return item.IsOk() && EnsureItemVisible(item);
}

// ---------------------------------------------------------------- commands and events

void CLemmaTree::RunTreeCommand(CEdit* edit, int id) {
  char name[96];
  snprintf(name, sizeof name, "TreeCmd(%d_%s)", id, tGetEditCommandName(id));
  tcDebugContext scope(name);
  kwLog(L"TreeCmd:%d_%hs)", id, tGetEditCommandName(id));
  if (!edit) return;
  // The command may rebuild the rows and with them the row's editor: it
  // runs on an editor of its own.
  std::unique_ptr<CEdit> own(CEdit::Create(m_pDoc, edit->GetNode()));
  // The new editor is not attached to a row, so it has to be told its tree before it handles the
  // command.
  if (!own) return;
  own->m_pTree = this;
  own->HandleCmd(this, id, m_pDoc);
}

void CLemmaTree::TagNode(tcNode* node) {
  if (!node) return;
  m_tagSet.Tag(node);
  // The label is renewed because the tag shows as a mark in it.
  RefreshNodeItem(node);
}

void CLemmaTree::SetExpandedBelow(const wxTreeItemId& item, bool expand) {
  if (expand)
    ExpandAllChildren(item);
  else
    CollapseAllChildren(item);
}

namespace {

// Whether a move of the tagged nodes puts them under the row (else after
// it).
bool MovesAsChildren(teTreeRowCommand command) {
  return command == teTreeRowCommand::MoveTaggedAsChildren || command == teTreeRowCommand::MoveTaggedAsChildrenAndClear;
}

}  // namespace

bool CLemmaTree::AnyRowBelowIs(const wxTreeItemId& item, bool expanded) const {
  if (!item.IsOk()) return false;
  // The starting row counts as well, while rows without children do not, since they can be neither
  // opened nor closed. A closed row with children therefore answers true at once when expanded is
  // false.
  if (ItemHasChildren(item) && IsExpanded(item) == expanded) return true;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = GetFirstChild(item, cookie); c.IsOk(); c = GetNextChild(item, cookie))
    if (AnyRowBelowIs(c, expanded)) return true;
  return false;
}

// Tells whether RunRowCommand would change anything for this row, without changing it. The two
// switches belong together: a command added to or altered in one needs the same in the other.
bool CLemmaTree::RowCommandActs(teTreeRowCommand command, const wxTreeItemId& row) const {
  // Clearing concerns the whole tag set and not a row, so it is decided before the row is looked
  // at.
  if (command == teTreeRowCommand::ClearNodeTags) return !m_tagSet.Nodes().empty();
  tcNode* node = row.IsOk() ? NodeOfItem(row) : nullptr;
  if (!node) return false;
  // Whether a node of the range is not tagged yet (last: the range's end,
  // null for all of them).
  const auto untaggedAmong = [this](const std::vector<tcNode*>& nodes, const tcNode* last) {
    // The range runs from the first node up to and including last. For siblings A, B and C with A
    // and B tagged, last = B gives false, while null goes on to C and gives true.
    for (const tcNode* n : nodes) {
      if (!m_tagSet.IsTagged(n)) return true;
      if (n == last) break;
    }
    return false;
  };
  tcNode* parent = node->GetParent();
  switch (command) {
    case teTreeRowCommand::ExpandAllChildren: return AnyRowBelowIs(row, false);
    case teTreeRowCommand::CollapseAllChildren: return AnyRowBelowIs(row, true);
    case teTreeRowCommand::TagNode: return !m_tagSet.IsTagged(node);
    case teTreeRowCommand::UntagNode: return m_tagSet.IsTagged(node);
    case teTreeRowCommand::TagToEndOfRow:
      // Walks the siblings in the document from this node to the last, itself included.
      for (const tcNode* n = node; n; n = n->GetNext())
        if (!m_tagSet.IsTagged(n)) return true;
      return false;
    case teTreeRowCommand::TagToHere: return parent && untaggedAmong(parent->GetChildren(), node);
    case teTreeRowCommand::TagAllSiblings: return parent && untaggedAmong(parent->GetChildren(), nullptr);
    case teTreeRowCommand::TagAllChildren: return untaggedAmong(ChildrenWithRows(node), nullptr);
    case teTreeRowCommand::ClearNodeTags: return false;
    case teTreeRowCommand::MoveTaggedAsChildren:
    case teTreeRowCommand::MoveTaggedAfter:
    case teTreeRowCommand::MoveTaggedAsChildrenAndClear:
    case teTreeRowCommand::MoveTaggedAfterAndClear: {
      // Tagged nodes go below a node of an entry, never beside the entries
      // of a section; the target and its ancestors stay (tcNodeTagSet).
      tcNode* to = MovesAsChildren(command) ? node : parent;
      if (!m_pDoc || !to || !tGetNodeEntry(to)) return false;
      // One tagged node that can move is enough. With B inside A and the row on B, a tag on A
      // alone gives false, since A cannot go into or beside its own descendant; a further tag on
      // an unrelated C gives true.
      for (tcNode* n : m_tagSet.Nodes())
        if (n != node && n != to && !node->IsDescendantOf(n)) return true;
      return false;
    }
  }
  return false;
}

std::vector<tcNode*> CLemmaTree::ChildrenWithRows(tcNode* node) const {
  // A row that shows its lone text in its own label, or an element whose
  // children the view hides, has no child rows to tag: a tag there would
  // show nowhere.
  std::vector<tcNode*> out;
  // The same two tests decide in InsertNodeItem and InsertChildItems which children get rows, so
  // tags land on nodes that have one.
  if (!node || !tTreeShowsChildren(m_config, node)) return out;
  for (tcNode* child : node->GetChildren())
    if (tTreeChildGetsRow(child)) out.push_back(child);
  return out;
}

// Carries out a row command. False is returned for a move that moved nothing; the other commands,
// and a row without a node, return true. A refused move goes to the reporter if there is one, else
// to a message box.
bool CLemmaTree::RunRowCommand(teTreeRowCommand command, const wxTreeItemId& row, tiReporter* reporter) {
  if (command == teTreeRowCommand::ClearNodeTags) {
    // Clear hands back the nodes that were tagged, whose labels still show the mark and need
    // renewing.
    for (tcNode* n : m_tagSet.Clear()) RefreshNodeItem(n);
    return true;
  }
  tcNode* node = row.IsOk() ? NodeOfItem(row) : nullptr;
  if (!node) return true;
  bool done = true;
  auto refresh = [this](const std::vector<tcNode*>& nodes) {
    for (tcNode* n : nodes) RefreshNodeItem(n);
  };
  switch (command) {
    case teTreeRowCommand::ExpandAllChildren:
      SetExpandedBelow(row, true);
      // Opening everything below can push the row out of sight, so it is brought back.
      EnsureItemVisible(row);
      break;
    case teTreeRowCommand::CollapseAllChildren: SetExpandedBelow(row, false); break;
    case teTreeRowCommand::TagNode: TagNode(node); break;
    case teTreeRowCommand::UntagNode:
      if (m_tagSet.Untag(node)) RefreshNodeItem(node);
      break;
    case teTreeRowCommand::TagToEndOfRow: refresh(m_tagSet.TagToEndOfRow(node)); break;
    case teTreeRowCommand::TagToHere: refresh(m_tagSet.TagToHere(node)); break;
    case teTreeRowCommand::TagAllSiblings: refresh(m_tagSet.TagAllSiblings(node)); break;
    case teTreeRowCommand::TagAllChildren: {
      std::vector<tcNode*> tagged;
      for (tcNode* child : ChildrenWithRows(node))
        if (m_tagSet.Tag(child)) tagged.push_back(child);
      refresh(tagged);
      break;
    }
    case teTreeRowCommand::ClearNodeTags: break;
    case teTreeRowCommand::MoveTaggedAsChildren:
    case teTreeRowCommand::MoveTaggedAfter:
    case teTreeRowCommand::MoveTaggedAsChildrenAndClear:
    case teTreeRowCommand::MoveTaggedAfterAndClear: {
      const bool asChildren = MovesAsChildren(command);
      const bool clear = command == teTreeRowCommand::MoveTaggedAsChildrenAndClear ||
                         command == teTreeRowCommand::MoveTaggedAfterAndClear;
      tcDebugContext move(asChildren ? "MoveTaggedAsChildren" : "MoveTaggedAfter");
      // The entries the tagged nodes come from (a text among them may join
      // another and go).
      std::vector<tcEntry*> sources;
      // Collected before the move, while the nodes still belong to their old entries. Tagged nodes
      // from entries X, X and Y give X and Y, so an entry is announced once however many nodes
      // leave it.
      for (tcNode* n : m_tagSet.Nodes())
        if (tcEntry* from = tGetNodeEntry(n))
          if (std::find(sources.begin(), sources.end(), from) == sources.end()) sources.push_back(from);
      // The row's node itself may be a text or error node that the first
      // node moved after it joins: its entry and parent are taken first, and
      // its parent takes the selection when it is gone.
      tcEntry* entry = tGetNodeEntry(node);
      tcNode* parent = node->GetParent();
      // Its live handle says whether it is still there after the move
      // (taken back after, where the move took it).
      const bool registered = tcLiveObjects::GetHandle(node, tLiveNode) != 0;
      const uint64_t handle = tcLiveObjects::Register(node, tLiveNode);
      std::wstring refusal;
      const int count = m_tagSet.MoveTagged(m_pDoc, node, asChildren, &refusal);
      if (!refusal.empty() && reporter)
        reporter->Message(teReportSeverity::Warning, refusal, Tr("MESSAGETITLE_WARNING"));
      else if (!refusal.empty())
        tMessages().Message(refusal, Tr("MESSAGETITLE_WARNING"), wxOK | tMB_ICON_WARNING, this);
      // The refusal and the count are judged separately: the text decides about the message, the
      // count about the result and the updates.
      done = count > 0;
      if (count > 0) {
        if (m_pSection) {
          tcSectionModel& model = m_pSection->Model();
          model.List().RelistEntry(entry);
          // The tree view joins the refresh when the target entry is the selected one; for another
          // entry, the list and the preview are enough.
          model.Refresh(kViewPreview | kViewList | (entry && entry == model.Selection().SelectedEntry() ? kViewTree : 0));
        }
        for (tcEntry* from : sources)
          if (from != entry) Evt_EntryChanged.Trigger(nullptr, from);
        if (entry) Evt_EntryChanged.Trigger(m_pSection, entry);
      }
      // This has to be settled before SelectNode: a node that joined another must not be used
      // again, and its parent is selected instead.
      const bool lives = tcLiveObjects::Resolve(handle, tLiveNode) == node;
      if (lives && !registered) tcLiveObjects::Unregister(node, tLiveNode);
      // Selects by node and not by the row passed in, because the refresh above may have replaced
      // the rows.
      SelectNode(lives ? node : parent);
      if (clear) RunRowCommand(teTreeRowCommand::ClearNodeTags, wxTreeItemId());
      m_tagSet.Prune();
      break;
    }
  }
  return done;
}

// Checks that the selected row's node still belongs to the section's selected entry. If not, it
// removes the row, goes back to the root and has the model select the entry and refresh; true
// tells the caller that the selection is dealt with. Without a node or a selected entry there is
// nothing to compare.
bool CLemmaTree::StaleSelectionCheck(tcNode* node, const char* assertion) {
  tcEntry* entry = m_pSection ? m_pSection->Model().Selection().SelectedEntry() : nullptr;
  if (!node || !entry || node == entry || entry->FindDescendantByMemoryAddress(node)) return false;
  tSoftAssert(false, __FILE__, __LINE__, assertion);
  const wxTreeItemId sel = GetSelection();
  // The root is spared so that a row remains to select.
  if (sel.IsOk() && sel != GetRootItem()) Delete(sel);
  ++m_nSelectionBusy;
  if (GetRootItem().IsOk()) wxTreeCtrl::SelectItem(GetRootItem());
  --m_nSelectionBusy;
  m_pSection->Model().Selection().SelectNode(entry, true);
  m_pSection->Model().Refresh(kViewAll);
  return true;
}

// Runs a node command as if chosen from the row's menu. False means that it did not run: the id is
// not a node command, the row is invalid or the registry did not run it. Activate uses that answer
// to fall back to the attribute pane.
bool CLemmaTree::RunNodeCommandOnRow(int id, const wxTreeItemId& row) {
  const tsCommand* command = tCommands().Find(id);
  if (!command || command->owner != tNodeCommandsOwner() || !row.IsOk()) return false;
  // Run is given an id and no row, so the row is set beforehand, and this tree is made the command
  // target for the length of the call.
  m_pRowMenu->SetRow(row);
  tcCommandRegistry::tcTargetScope chosen(tCommands(), this);
  return tCommands().Run(id, true) == teCommandRun::Ran;
}

void CLemmaTree::OnChar(wxKeyEvent& event) {
  tcDebugContext scope("TreeCh");
  const int key = event.GetKeyCode();
  const bool ctrl = event.ControlDown(), shift = event.ShiftDown(), alt = event.AltDown();
  // The keys choose the node commands on the selected row, as its menu does.
  if (key == WXK_DELETE && !ctrl && !shift) {
    RunNodeCommandOnRow(Node_Delete, GetSelection());
  } else if (key == WXK_UP && ctrl && !shift) {
    RunNodeCommandOnRow(Node_MoveUp, GetSelection());
  } else if (key == WXK_DOWN && ctrl && !shift) {
    RunNodeCommandOnRow(Node_MoveDn, GetSelection());
  } else if ((key == WXK_LEFT || key == WXK_RIGHT) && ctrl && shift && !alt) {
    // Works one level deep. Right opens the row and its direct children; Left closes the children
    // but leaves the row itself open.
    const wxTreeItemId sel = GetSelection();
    if (sel.IsOk()) {
      if (key == WXK_RIGHT) Expand(sel);
      wxTreeItemIdValue cookie;
      for (wxTreeItemId c = GetFirstChild(sel, cookie); c.IsOk(); c = GetNextChild(sel, cookie)) {
        if (!ItemHasChildren(c)) continue;
        if (key == WXK_RIGHT)
          Expand(c);
        else
          Collapse(c);
      }
    }
  } else if (ctrl && !shift && (key == 24 || key == 3 || key == 22)) {
    RunNodeCommandOnRow(key == 24 ? Node_Cut : key == 3 ? Node_Copy : Node_Paste, GetSelection());
  } else {
    // Keys handled above are not passed on, even if their command did not run; the rest keep the
    // control's own behaviour, such as moving with the arrows.
    event.Skip();
  }
}

void CLemmaTree::OnSelChanged(wxTreeEvent&) {
  tcDebugContext scope("trOnSel");
  // Ignores selections the tree makes for itself during a rebuild or repair, and a tree without a
  // section window has no model to tell.
  if (m_nSelectionBusy > 0 || !m_pSection) return;
  tcNode* node = NodeOfItem(GetSelection());
  {
    tcDebugContext check("trFailInvalidSelectedNodeCheck");
    if (StaleSelectionCheck(node, "lFailInvalidSelectedNodeCheck!=0")) return;
  }
  // Typed XML that does not parse is fixed or discarded first; fixing it
  // keeps the tree on the selected node.
  tcNode* selected = m_pSection->Model().Selection().SelectedNode();
  if (node && selected && node != selected && !m_pSection->Attributes().MayLeaveNode()) {
    // Going back raises this event again, this time with node equal to selected, so the test above
    // does not ask a second time and the round ends there.
    SelectNode(selected);
    return;
  }
  m_pSection->Model().Selection().SelectNode(node, true);
}

void CLemmaTree::OnLeftDown(wxMouseEvent& event) {
  tcDebugContext scope("TreeLC");
  int flags = 0;
  wxTreeItemId hit = HitTest(event.GetPosition(), flags);
  // What was typed into a field goes to its node before another row is
  // selected. The tree may show the entry anew after it: the clicked
  // node's new row is selected (none when the edit removed the node), and
  // the click is not handed on to the control, whose layout of the new
  // rows is made later.
  const bool madeAnew =
      hit.IsOk() && hit != GetSelection() && (flags & wxTREE_HITTEST_ONITEM) && tTypedEditsWait();
  if (madeAnew) {
    // The node is read while the row still exists, since flushing the edits may rebuild the rows
    // and leave hit pointing at nothing.
    tcNode* node = NodeOfItem(hit);
    tcNodeSet clicked;  // forgets the node if the edit deletes it
    if (node) clicked.AddNode(node);
    tFlushPendingEdits();
    // Rows rebuilt by the flush are frozen and may have a selection waiting. Thawing now lets that
    // take effect first, so it cannot override the clicked row when the timer fires.
    ThawNow();
    hit = node && clicked.NodeInSet(node) ? FindItemForNode(node) : wxTreeItemId();
    // The new row was found by its node, not by position, so the flag is set by hand to pass the
    // test below.
    flags = wxTREE_HITTEST_ONITEM;
  }
  // A click on the expand button is not on the item, so it opens or closes the row without
  // selecting it.
  if (hit.IsOk() && hit != GetSelection() && (flags & wxTREE_HITTEST_ONITEM)) {
    wxTreeCtrl::SelectItem(hit);
    tcNode* node = NodeOfItem(hit);
    if (node && m_pSection) {
      if (g_DebugSwitches.bShowDebugInfo)
        kwLogVisibleWarning(L"TreeView:Click:SetFocusToAttributesWindow:EnsureVisibleOnly(%ls)",
                            tPointerToStringHex(node).c_str());
      // With true the attribute pane just brings the node into view; Activate passes false to move
      // the focus there.
      m_pSection->Attributes().SetFocusToAttributesWindow(node, true);
    }
  }
  if (madeAnew) {
    // The click is not handed on here, so the control does not take the focus by itself.
    SetFocus();
    return;
  }
  event.Skip();
}

// Activation and double-click: the row's command, run through the registry
// on the row as its menu item runs it, else (none, or its rule says no) the
// focus goes to the attribute pane.
void CLemmaTree::Activate(const wchar_t* done, const wchar_t* focus) {
  const wxTreeItemId row = GetSelection();
  CEdit* e = EditOfItem(row);
  if (!e) return;
  if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"%ls", done);
  // A negative m_nDoubleClickCmd means that the row has no command of its own.
  if (e->m_nDoubleClickCmd >= 0 && RunNodeCommandOnRow(e->m_nDoubleClickCmd, row)) return;
  // The editor is read again from the current selection, so that nothing depends on a row the
  // attempt above may have replaced.
  e = EditOfItem(GetSelection());
  if (e && e->GetNode() && m_pSection) {
    if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"%ls", focus);
    m_pSection->Attributes().SetFocusToAttributesWindow(e->GetNode(), false);
  }
}

void CLemmaTree::OnItemActivated(wxTreeEvent&) {
  tcDebugContext scope("trAct");
  Activate(L"activated!", L"setfocustoattributeswindow");
}

// The event is not skipped, so the control does not add its own response to the double-click, such
// as opening or closing the row.
void CLemmaTree::OnLeftDClick(wxMouseEvent&) {
  tcDebugContext scope("trDC");
  Activate(L"doubleclicked", L"doubleclick:setfocustoattributeswindow");
}
