// The entry tree part of a section window.
#include <functional>
#include <memory>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/CommandItem.h"
#include "app/ui/CommandMenus.h"
#include "common/CommandRegistry.h"
#include "common/DocumentHelpers.h"
#include "fendcore/loc/Localisation.h"
#include "common/ui/ControlHelpers.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/ui/ColourUI.h"
#include "fendcore/styles/Styles.h"
#include "section/SectionLayout.h"
#include "section/SectionModel.h"
#include "section/StructureEvents.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/SectionPreview.h"
#include "section/ui/SectionMenus.h"
#include "section/ui/SectionTree.h"

#include "fendcore/sort/SortedEntry.h"
#include "section/ui/TreePointer.h"
#include "section/ui/TreeRowMenu.h"

namespace {

// Shows the selected entry, or the selected node where rows are nodes, as a tree with a small
// header. Model signals and document events lead to RecreateLemmaTree, which picks the root and
// rebuilds, or empties the tree when nothing is selected. The tree and header exist from Create to
// Destroy, and a null m_pTree means the tree is hidden, which the methods test before they use it.
// m_pBuiltFrom remembers the root in node windows, so that selecting a node inside the tree does
// not make it the new root.
tcCommandItem TreeMenuSeparator() { return tcCommandItem(); }

}  // namespace

CTreePart::CTreePart(CSection& host, CPreviewPart& preview, std::function<void()> updateLayout)
    : CSectionPart(host), m_Preview(preview), m_UpdateLayout(std::move(updateLayout)) {
  // Paired with tReleaseNodeCommands in the destructor; the two calls have to stay balanced.
  tRetainNodeCommands();
  tcSectionModel& model = Model();
  // The tree shows the selected entry (node): it follows every selection
  // and every rebuild of the rows, which drops the selection.
  Follow(model.Selection().EntrySelected, [this](tcEntry*) { RecreateForRow(); });
  Follow(model.List().RowsRebuilt, [this] { RecreateLemmaTree(); });
  Follow(model.EntryChanged, [this](tcEntry* entry) {
    if (entry == Model().Selection().SelectedEntry()) RecreateLemmaTree();
  });
  // The node and attribute are not looked at: a changed value rebuilds the whole tree if its entry
  // is the selected one.
  Follow(model.ValueChanged, [this](tcEntry* entry, tcNode*, tcAttribute*) {
    if (entry == Model().Selection().SelectedEntry()) RecreateLemmaTree();
  });
  Follow(model.Settings().SettingsChanged, [this](bool format) {
    if (format) RecreateLemmaTree();
  });
  Follow(model.Stale, [this](int views) {
    if (views & kViewTree) RecreateLemmaTree();
  });
  FollowEvents({&Evt_NodeModified, &Evt_NodePostRemove, &Evt_NodeInserted, &Evt_AttributeModified,
                &Evt_OptionsFontsChanged});
  // The last branch of OnDocumentEvent sees just the events followed here, so an event that should
  // make the tree stale has to be in one of these lists.
  for (tcEvent* evt : tStructureEvents()) FollowEvents({evt});
}

CTreePart::~CTreePart() { tReleaseNodeCommands(); }

// The events carry their node in different places: p2 for a modified or inserted node, p1 for a
// removed node or a changed attribute.
void CTreePart::OnDocumentEvent(tcEvent* evt, void* p1, void* p2) {
  const tcSectionModel& model = Model();
  if (evt == &Evt_NodeModified) {
    tcNode* node = static_cast<tcNode*>(p2);
    if (model.InThisSection(node) && model.Selection().SelectedEntryHolds(node)) RecreateLemmaTree();
  } else if (evt == &Evt_NodePostRemove) {
    // The tree shows the entry as it is now that the node has gone.
    if (model.Selection().SelectedEntryHolds(static_cast<tcNode*>(p1))) RecreateLemmaTree();
  } else if (evt == &Evt_NodeInserted) {
    // Under the write lock the model selects the entry again later.
    if (model.Selection().SelectedEntryHolds(static_cast<tcNode*>(p2)) && !model.Locked()) RecreateLemmaTree();
  } else if (evt == &Evt_AttributeModified) {
    // The selected entry is tested for null before the comparison; otherwise a node belonging to
    // no entry would match a window with nothing selected.
    const tcNode* node = static_cast<tcNode*>(p1);
    if (node && model.Selection().SelectedEntry() && tGetNodeEntry(node) == model.Selection().SelectedEntry() && !model.Locked())
      RecreateLemmaTree();
  } else if (evt == &Evt_OptionsFontsChanged) {
    // The tree takes its own font item again.
    if (m_pTree) ApplySettings();
  } else if (tViewsStaleAfter(evt) & kViewTree) {
    // tViewsStaleAfter returns a set of view bits, and this branch acts on the tree's bit alone.
    RecreateLemmaTree();
  }
}

// The button is a child of m_pTreeHeader, so Create has to make the header before calling this.
void CTreePart::AddTreeSettingsButton(wxSizer* sizer) {
  const wxBitmap bmp = tSectionImage(L"Images/Toolbar/MiniConfig.png");
  // Without the data folder's picture, the theme's settings icon (never a
  // blank square).
  wxBitmapButton* button = new wxBitmapButton(
      m_pTreeHeader, wxID_ANY,
      bmp.IsOk() ? bmp : wxArtProvider::GetBitmap("preferences-system", wxART_BUTTON, wxSize(16, 16)));
  // The button shows the tree's menu as its command, on this window, and
  // the command's help as its tooltip.
  if (const tsCommand* command = tCommands().Find(std::string("section.tree_menu")))
    button->SetToolTip(wxString(tCommandHelp(*command)));
  button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The scope lasts until Run returns, so the command acts on this window while its menu is
    // open.
    tcSectionChoosingScope choosing(&Host());
    tCommands().Run("section.tree_menu", tsCommandArguments(), true);
  });
  sizer->Add(button, 0, wxALL, 0);
}

// Lists the tree's own settings first, then the attributes and tools as a submenu, set off by
// separators.
void CTreePart::MiniConfig_TreeView() {
  tcDebugContext scope("CSection::MiniConfig_TreeView");
  std::vector<tcCommandItem> items;
  tPopulateMenuMiniConfigTreeView(items, m_pTree, &Host());
  items.push_back(TreeMenuSeparator());
  tcCommandItem tools;
  tools.m_sLabel = loc::Tr("SECTION_MENU_ATTRIBUTES_AND_TOOLS");
  tPopulateAttributesMenuItems(tools.m_aChildren, &Host());
  items.push_back(tools);
  items.push_back(TreeMenuSeparator());
  // An unattended run has nobody to close a menu, so the items are built but not shown.
  if (!tAppUnattended()) tPopupSectionItems(Host(), items);
}

void CTreePart::PopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items) {
  tPopulateMenuMiniConfigTreeView(items, m_pTree, &Host());
}

// Makes new controls without looking for old ones, so it must not run while the tree exists;
// ToggleTreeView tests m_pTree first. The tree stays empty until RecreateLemmaTree fills it.
void CTreePart::Create() {
  tcDebugContext scope("CSection::TreeCreate");
  m_pTree = new CLemmaTree(&Host(), Model().WindowNode());
  m_pTreeHeader = new wxPanel(Window(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  wxBoxSizer* s = new wxBoxSizer(wxHORIZONTAL);
  m_pTreeTitle = new wxStaticText(m_pTreeHeader, wxID_ANY, wxString(loc::Tr("SECTION_TREE_TITLE")));
  wxFont f = m_pTreeTitle->GetFont();
  f.SetPointSize(8);
  m_pTreeTitle->SetFont(f);
  m_pTreeTitle->SetToolTip(wxString(loc::Tr("SECTION_TREE_TITLE2")));
  // Added before the title, so the button stands first in the row and the title, with proportion
  // 1, takes the remaining width.
  AddTreeSettingsButton(s);
  s->Add(m_pTreeTitle, 1, wxEXPAND | wxLEFT | wxRIGHT, 0);
  m_pTreeHeader->SetSizer(s);
}

// Sets the pointers to null because the other methods read a null m_pTree as a hidden tree. It may
// be called when nothing was created.
void CTreePart::Destroy() {
  if (m_pTree) m_pTree->Destroy();
  m_pTree = nullptr;
  if (m_pTreeHeader) m_pTreeHeader->Destroy();
  m_pTreeHeader = nullptr;
  // The title is a child of the header and goes with it, so just the pointer is cleared.
  m_pTreeTitle = nullptr;
}

void CTreePart::ToggleTreeView() {
  if (m_pTree) {
    Destroy();
  } else {
    Create();
    RecreateLemmaTree();
  }
  // Runs last in both cases, so the layout sees whether the tree now exists.
  m_UpdateLayout();
}

void CTreePart::ShowAndFocus() {
  if (!m_pTree) ToggleTreeView();
  if (m_pTree) m_pTree->SetFocus();
}

// Forgetting the old root makes the newly selected row the root, even when the node the tree was
// built from holds it.
void CTreePart::RecreateForRow() {
  m_pBuiltFrom = nullptr;
  RecreateLemmaTree();
}

// Safe to call at any time: a hidden tree is left alone, and ToggleTreeView calls this again after
// creating it.
void CTreePart::RecreateLemmaTree() {
  if (!m_pTree) return;
  const tcSectionModel& model = Model();
  tcNode* root = model.NodeRows() ? model.Selection().SelectedNode() : model.Selection().SelectedEntry();
  if (model.NodeRows()) {
    // A node selected in the tree (a code, a segment) is no new root: the
    // tree stays built from the node it was, which holds it.
    for (tcNode* n = root; n && m_pBuiltFrom; n = n->GetParent())
      if (n == m_pBuiltFrom) {
        // Say the tree was built from U and the selection moves to a grandchild of U: the climb
        // passes the child's parent, reaches U and keeps it as root. A node outside U climbs to
        // null without a match and becomes the root itself.
        root = n;
        break;
      }
    // Stored even when null, so once the selection is gone the next node selected starts a new
    // tree.
    m_pBuiltFrom = root;
  }
  tcDocument* doc = model.Document();
  const tcStyles* styles = doc ? doc->GetCurrentStyles() : nullptr;
  if (styles) m_pTree->SetBackgroundColour(HexToColour(wxString(tGetColourB(styles))));
  if (!root) {
    // Empties the tree, so the rows of the entry shown before do not linger.
    m_pTree->BuildTree(nullptr);
    return;
  }
  m_pTree->RebuildTree(root);
}

// The tree takes its settings in first, and the rebuild then makes the rows with them.
void CTreePart::ApplySettings() {
  if (m_pTree) m_pTree->ReinitTreeView();
  RecreateLemmaTree();
}

void CTreePart::SelectNodeRow(tcNode* node) {
  if (!m_pTree || !node) return;
  // The node's row in the entry tree (a lone text child has none: its parent's).
  wxTreeItemId item = m_pTree->FindItemForNode(node);
  tcNode* parent = node->GetParent();
  // The parent stands in just for an only child. A text node with siblings and no row of its own
  // leaves the tree's selection as it is.
  if (!item.IsOk() && node->IsClass(NODE_TEXTNODE) && parent && parent->GetNumChildren() == 1)
    item = m_pTree->FindItemForNode(parent);
  if (item.IsOk()) m_pTree->SelectItem(item);
}

// Selects the row that holds the segment, then the segment within it. Does nothing where rows are
// entries, where no row is selected, or where no segment holds the node.
void CTreePart::ShowSegmentHolding(tcNode* node) {
  tcSectionSelection& selection = Model().Selection();
  tcNode* row = selection.SelectedNode();
  tcNode* segment = tSegmentHolding(node);
  if (!Model().NodeRows() || !row || !segment) return;
  // Counts the node itself and its ancestors, so a node without a parent has depth 1.
  auto depth = [](const tcNode* n) {
    int d = 0;
    for (; n; n = n->GetParent()) ++d;
    return d;
  };
  tcNode* top = segment;
  // Climbs from the segment to the depth of the selected row, taking rows to lie at one depth.
  // With the row at 3 and the segment at 5, it goes up two parents.
  for (int d = depth(segment) - depth(row); top && d > 0; --d) top = top->GetParent();
  // A segment higher up than the row, say depth 2 against 3, makes no climb and stands as its own
  // row.
  if (!top || depth(top) != depth(row)) top = segment;
  if (top != row) {
    selection.SelectNode(top, true);
    // The tree has to be built from the new row before SelectNodeRow looks for the segment in it.
    RecreateLemmaTree();
  }
  selection.SelectNode(segment, true);
  SelectNodeRow(segment);
}

// Does nothing for a node outside the selected entry. The rebuild comes first because the old tree
// has no row for the new node; then the tree, the model's selection, the panes and the preview
// follow.
void CTreePart::ShowAddedNode(tcNode* node) {
  tcDebugContext scope("CSection::OnNodeAdded");
  tcSectionModel& model = Model();
  if (!model.Selection().SelectedEntryHolds(node)) return;
  RecreateLemmaTree();
  if (m_pTree) m_pTree->SelectNode(node);
  model.Selection().SelectNode(node, true);
  model.Refresh(kViewPanes);
  m_Preview.RefreshEntryTmp(model.Selection().SelectedEntry(), true);
}

// The rebuild has to come before the selection, as the old rows still stand for the node that was
// replaced.
void CTreePart::ShowReplacedNode(tcNode* fresh) {
  RecreateLemmaTree();
  if (m_pTree) m_pTree->SelectNode(fresh);
  Model().Selection().SelectNode(fresh, true);
}

void CTreePart::ExpandAll() {
  if (m_pTree) m_pTree->ExpandAll();
}

void CTreePart::CollapseAll() {
  if (m_pTree) m_pTree->CollapseAll();
}

// Asks whether the command would do anything on the root row; a hidden tree answers no.
bool CTreePart::CanExpandAll() const {
  return m_pTree && m_pTree->RowCommandActs(teTreeRowCommand::ExpandAllChildren, m_pTree->GetRootItem());
}

bool CTreePart::CanCollapseAll() const {
  return m_pTree && m_pTree->RowCommandActs(teTreeRowCommand::CollapseAllChildren, m_pTree->GetRootItem());
}

void CTreePart::CancelDrag() {
  if (m_pTree) m_pTree->Pointer().CancelDrag();
}

void CTreePart::PopupNodeMenuAt(tcNode* node, const wxPoint& screen) {
  if (m_pTree) m_pTree->RowMenu().PopupAt(node, screen);
}

// Acts on the row selected in the tree, and does nothing when the tree is hidden or the row has no
// edit object.
void CTreePart::RunOnSelectedRow(int id) {
  CEdit* e = m_pTree ? m_pTree->EditOfItem(m_pTree->GetSelection()) : nullptr;
  if (!e) return;
  // A cut, copy or paste only when the row allows it.
  if (id == Node_Cut && !e->Offers(Node_Cut)) return;
  if (id == Node_Copy && !e->MayCopy()) return;
  if (id == Node_Paste && !e->MayPaste()) return;
  // An edit object was found, so m_pTree cannot be null here.
  m_pTree->RunTreeCommand(e, id);
}

// Works on a node without needing its row: the edit object is made for this one command and
// deleted on return, and m_pTree may be null when the tree is hidden.
void CTreePart::RunNodeCommand(tcDocument* doc, tcNode* node, int id) {
  std::unique_ptr<CEdit> edit(CEdit::Create(doc, node));
  if (!edit) return;
  edit->m_pTree = m_pTree;
  edit->HandleCmd(m_pTree, id, doc);
}

bool CTreePart::RunRowCommandOnSelected(teTreeRowCommand command, tiReporter* reporter) {
  // A hidden tree counts as success, since there is no row the command could fail on.
  return !m_pTree || m_pTree->RunRowCommand(command, m_pTree->GetSelection(), reporter);
}

int CTreePart::ScrollPosition() const { return m_pTree ? m_pTree->GetScrollPos(wxVERTICAL) : 0; }

void CTreePart::SetScrollPosition(int position) {
  if (m_pTree) m_pTree->SetScrollPos(wxVERTICAL, position, true);
}

// Lists the labels from the top down, a row before its children. Rows under a collapsed one are
// included, as the walk does not ask whether a row is expanded.
std::vector<std::wstring> CTreePart::ShownLabels() const {
  std::vector<std::wstring> out;
  if (!m_pTree) return out;
  m_pTree->ThawNow();
  // A std::function, because the lambda has to call itself by name.
  std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& item) {
    if (!item.IsOk()) return;
    out.push_back(m_pTree->GetItemText(item).ToStdWstring());
    // One cookie for each level of the walk, so going into a child does not disturb the parent's
    // iteration.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = m_pTree->GetFirstChild(item, cookie); c.IsOk(); c = m_pTree->GetNextChild(item, cookie))
      walk(c);
  };
  walk(m_pTree->GetRootItem());
  return out;
}

int CTreePart::ExpandedRows() const {
  if (!m_pTree) return 0;
  std::function<int(const wxTreeItemId&)> count = [&](const wxTreeItemId& item) {
    if (!item.IsOk()) return 0;
    // A row counts when it has children and is expanded, even below a collapsed row. An expanded
    // root with three children, one of them expanded, gives 2.
    int n = m_pTree->ItemHasChildren(item) && m_pTree->IsExpanded(item) ? 1 : 0;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = m_pTree->GetFirstChild(item, cookie); c.IsOk(); c = m_pTree->GetNextChild(item, cookie))
      n += count(c);
    return n;
  };
  return count(m_pTree->GetRootItem());
}

bool CTreePart::HasHeader() const { return m_pTreeHeader && m_pTreeTitle; }

// With a title 13 pixels high and a header whose best height is 22, the result is 22. Without a
// header it is 0.
int CTreePart::HeaderHeight() const {
  // The header row is as tall as its tallest control (the settings button
  // is taller than the small title): nothing in it is cut off.
  return HasHeader() ? std::max(m_pTreeTitle->GetBestSize().y, m_pTreeHeader->GetBestSize().y) : 0;
}

void CTreePart::Place(const tsRect& header, bool placeHeader, const tsRect& tree, bool placeTree) {
  auto place = [](wxWindow* w, const tsRect& r) {
    // Negative sizes become 0 because wxWindow::SetSize reads -1 as a default and not as a size. A
    // control that does not exist is skipped.
    if (w) w->SetSize(r.x, r.y, std::max(0, r.w), std::max(0, r.h));
  };
  if (placeHeader) place(m_pTreeHeader, header);
  if (placeTree) place(m_pTree, tree);
}
