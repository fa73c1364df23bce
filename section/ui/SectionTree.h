#pragma once
// The entry tree part of a section window: the tree view of the selected
// entry (of the selected node where rows are nodes), shown or hidden, its
// header with the settings button and the header's settings menu
// (SectionTree.cpp). The tree follows the model's selection and the
// document's changes to the entry it shows.
#include <functional>
#include <string>
#include <vector>

#include "section/ui/SectionPart.h"

class CPreviewPart;

class wxPanel;
class wxPoint;
class wxSizer;
class wxStaticText;
class CLemmaTree;
class tcCommandItem;
class tcDocument;
class tcNode;
class tiReporter;
struct tsRect;
enum class teTreeRowCommand;

class CTreePart : public CSectionPart {
 public:
  // The part holds the node commands in the registry while it lives.
  // preview: shows the selected entry as the tree changes it;
  // updateLayout: lays the window out again when the tree comes or goes.
  CTreePart(CSection& host, CPreviewPart& preview, std::function<void()> updateLayout);
  ~CTreePart() override;

  // Creates (destroys) the tree view and its header.
  void Create();
  void Destroy();
  // Shows the tree view when hidden and hides it when shown.
  void ToggleTreeView();
  // Shows the tree view (made when missing) and gives it the focus.
  void ShowAndFocus();
  bool IsShown() const { return m_pTree != nullptr; }
  // Builds the tree of the selected entry again; where rows are nodes (a
  // TMX, XLIFF or XML document), from the node it was built from while that
  // holds the selected node (a code or a segment clicked in it stays
  // selected in the whole of it), else from the selected node.
  void RecreateLemmaTree();
  // The tree reads its settings and fonts again and is built again.
  void ApplySettings();
  // The node's row is selected (a lone text child's: its parent's).
  void SelectNodeRow(tcNode* node);
  // A TMX or XLIFF unit's row selected, a match in it at node: the
  // selection, the tree and its row on the segment that holds the match
  // (tSegmentHolding), where that is not the row's own node; the tree
  // from the segment's node as deep in the unit as the row's.
  void ShowSegmentHolding(tcNode* node);
  // After a node command added the node to the selected entry: the tree
  // shows and selects it, the panes and the preview follow.
  void ShowAddedNode(tcNode* node);
  // A node under the selected entry was replaced by fresh: the tree is
  // built again and fresh selected.
  void ShowReplacedNode(tcNode* fresh);
  void ExpandAll();
  void CollapseAll();
  // Whether the shown tree has a row with rows of its own collapsed (to
  // expand) or expanded (to collapse).
  bool CanExpandAll() const;
  bool CanCollapseAll() const;
  // Ends a drag of a row that is under way.
  void CancelDrag();
  // The node's menu popped up at a point of the screen.
  void PopupNodeMenuAt(tcNode* node, const wxPoint& screen);
  // A node command run on the selected row, on the row of a node, or one
  // of the tree's own row commands on the selected row.
  void RunOnSelectedRow(int id);
  void RunNodeCommand(tcDocument* doc, tcNode* node, int id);
  // false where the tree refused it (CLemmaTree::RunRowCommand).
  bool RunRowCommandOnSelected(teTreeRowCommand command, tiReporter* reporter);
  // The tree's scroll position, kept around an edit that builds it again.
  int ScrollPosition() const;
  void SetScrollPosition(int position);
  // The labels the tree shows, depth first.
  std::vector<std::wstring> ShownLabels() const;
  // How many of its rows with children are expanded.
  int ExpandedRows() const;
  // The window lays out the header and the tree: the header's height, and
  // the places the window gives them.
  int HeaderHeight() const;
  bool HasHeader() const;
  void Place(const tsRect& header, bool placeHeader, const tsRect& tree, bool placeTree);
  // The settings menu of the tree view, entry list and quick search, and
  // its items for the hamburger menu and the notebook's menu.
  void MiniConfig_TreeView();
  void PopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items);

 private:
  CPreviewPart& m_Preview;
  std::function<void()> m_UpdateLayout;
  void OnDocumentEvent(tcEvent* evt, void* p1, void* p2) override;
  void AddTreeSettingsButton(wxSizer* sizer);
  // A row chosen in the list: the tree is built from its node.
  void RecreateForRow();
  CLemmaTree* m_pTree = nullptr;
  // Where rows are nodes, the node the tree was built from (compared only
  // with the selected node's ancestors, never read: it may have gone).
  const tcNode* m_pBuiltFrom = nullptr;
  wxPanel* m_pTreeHeader = nullptr;
  wxStaticText* m_pTreeTitle = nullptr;
};
