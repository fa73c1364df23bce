#pragma once
// The entry tree of a document window: one row per node of the selected
// entry, each carrying a node editor (CEdit) that builds the row's context
// menu (NodeMenu.cpp, a table of steps) and carries out its node commands
// (NodeEditors.cpp). The tree (LemmaTree.cpp) is a named command interface
// too (expand and collapse, node tags, tagged moves); what the pointer does
// over it (the soft mark, drag and drop) is its part CTreePointer
// (TreePointer.cpp), and a row's context menu its part CTreeRowMenu
// (TreeRowMenu.cpp).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/timer.h>
#include <wx/treectrl.h>

#include "editing/NodeEdits.h"
#include "editing/TreeLabels.h"
#include "common/CommandInterface.h"
#include "common/CommandRegistry.h"

class wxMenu;
class wxMenuItem;
class tcEvtHandlerTest;
class tcDocument;
class tcLanguage;
class tcNode;
class tiReporter;
class CSection;
class CTreePointer;
class CTreeRowMenu;
struct tsNodeMenuBuilder;

// ---------------------------------------------------------------- node editors

class CEdit : public wxTreeItemData {
 public:
  CEdit();
  ~CEdit() override;

  // The editor for the node's kind; null for no node and for error nodes.
  static CEdit* Create(tcDocument* doc, tcNode* node);
  void SetDocument(tcDocument* doc) { m_pDoc = doc; }

  virtual void PrepareMenu(wxMenu* menu, bool full, tcEvtHandlerTest* handler);
  virtual void AddClipboardItems(wxMenu* menu);
  virtual void AddDeleteItem(wxMenu* menu);
  virtual void HandleCmd(wxWindow* tree, int id, tcDocument* doc);
  // Whether the row's menu offers the node command enabled: the menu enables its item by it, and the registry's rule for
  // the command asks it for the row the command would act on (NodeMenu.cpp).
  virtual bool Offers(int id) const;
  virtual tcNode* GetNode() const { return nullptr; }

  // The whole context menu of a tree row.
  void PCM(wxMenu* menu, tcEvtHandlerTest* handler);
  bool MayCut() const;
  bool MayCopy() const;
  bool MayPaste() const;

  wxWindow* m_pTree = nullptr;
  tcDocument* m_pDoc = nullptr;
  // The node command a double click (an activation) of the row runs; -1:
  // none.
  int m_nDoubleClickCmd = -1;

 protected:
  // The steps of the row's menu (NodeMenu.cpp) add the lookup texts.
  friend struct tsNodeMenuBuilder;
  // The tree's texts for the lookup texts' submenus.
  std::vector<std::wstring> m_lookupTexts, m_lookupLanguages;
  void AddLookupText(const std::wstring& text, const std::wstring& language);
  // The lookup texts of an element node: a termbase's term, else an entry's
  // headword and a dictionary's translation equivalent.
  void AddElementLookupTexts(tcNode* node, bool isEntry, const std::wstring& lang);
};

class CEditNode : public CEdit {
 public:
  explicit CEditNode(tcNode* node) : m_pNode(node) {}
  tcNode* GetNode() const override { return m_pNode; }

  tcNode* m_pNode;
};

class CEditEntry : public CEditNode {
 public:
  using CEditNode::CEditNode;
  void PrepareMenu(wxMenu* menu, bool full, tcEvtHandlerTest* handler) override;
  bool Offers(int id) const override;
  void HandleCmd(wxWindow* tree, int id, tcDocument* doc) override;
};

class CEditRef : public CEditNode {
 public:
  using CEditNode::CEditNode;
  void PrepareMenu(wxMenu* menu, bool full, tcEvtHandlerTest* handler) override;
  bool Offers(int id) const override;
  void HandleCmd(wxWindow* tree, int id, tcDocument* doc) override;
};

class CEditTE : public CEditNode {
 public:
  using CEditNode::CEditNode;
  void HandleCmd(wxWindow* tree, int id, tcDocument* doc) override;
};

class CEditElement : public CEditNode {
 public:
  using CEditNode::CEditNode;
};

class CEditText : public CEditNode {
 public:
  using CEditNode::CEditNode;
  void HandleCmd(wxWindow* tree, int id, tcDocument* doc) override;
};

class CEditCDATA : public CEditNode {
 public:
  using CEditNode::CEditNode;
  void HandleCmd(wxWindow* tree, int id, tcDocument* doc) override;
};

// The node commands of the rows' menus in the command registry
// (TreeCommands.cpp; "tree.node.cut",
// "tree.element.filter", ...): registered while any entry tree part is alive
// (each part retains them when made and releases them when it goes). Run by
// name they act on the selected row of the selected section window's tree;
// chosen in a tree (its row menu, its keys) on that tree's chosen row. A
// command of the row menu is enabled only when that row offers it
// (CEdit::Offers).
void tRetainNodeCommands();
void tReleaseNodeCommands();
// Their owner in the registry.
const void* tNodeCommandsOwner();

// The tree's own commands on a row (the row menu's expand and collapse
// items and its node-tag submenu), registered with the node commands
// ("tree.row.expand_all_children", "tree.tag.node", ...).
enum class teTreeRowCommand {
  ExpandAllChildren,
  CollapseAllChildren,
  TagNode,
  UntagNode,
  TagToEndOfRow,
  TagToHere,
  TagAllSiblings,
  TagAllChildren,
  ClearNodeTags,
  MoveTaggedAsChildren,
  MoveTaggedAfter,
  MoveTaggedAsChildrenAndClear,
  MoveTaggedAfterAndClear,
};
// The row command of a registered id; false for another id.
bool tTreeRowCommandOf(int id, teTreeRowCommand& command);
// The registered id of the row command (wxID_NONE while not registered).
int tTreeRowCommandId(teTreeRowCommand command);

// The height the add items' overflow rule divides by: the system's menu
// item height when it gives one, else the measured height of a menu line.
int tMenuItemHeight(wxWindow* window);
// The height a pop-up menu of the window has room for: the work area of
// the display it is on (the screen without its panels).
int tMenuRoom(wxWindow* window);
// Fits a row menu into room pixels, rows counted itemHeight high and
// separators separatorHeight. A menu that fits stays as it is. Else its add
// items go, from the last one on the menu up, into the head of the "More..."
// submenu their own overflow opens after them (one is made when there is
// none), until the menu fits or no add item is left on it; then the rows
// between the add items and the clipboard items go, from the last one up,
// into a "More..." submenu just before the clipboard items, so that Cut,
// Copy, Paste and Delete stay in sight; only a menu that still does not fit
// has its last rows go, in their order, into a "More..." submenu at its end.
// keptInSight, where given, names the rows that stay in sight in their stead
// (the middle rows are those before the first of them).
void tFitMenuIntoHeight(wxMenu* menu, int room, int itemHeight, int separatorHeight,
                        const std::function<bool(const wxMenuItem*)>& keptInSight = {});

// ---------------------------------------------------------------- the tree

// The name of the trees' interface in the declarations: a page's command
// list calls a tree's interface by its handle, and the tree's commands run
// on that tree's menu row ("ExpandAll", "TagNode", "MoveTaggedAfter"...).
extern const char* const kTreeInterface;  // "tree"

class CLemmaTree : public wxTreeCtrl,
                   public tcCommandInterface,
                   public tiCommandTarget,
                   public tiNodeTreeView {
 public:
  CLemmaTree(CSection* window, tcNode* sectionNode);
  // A tree of no document window (benchmarks): parent holds it.
  CLemmaTree(wxWindow* parent, CSection* window, tcNode* sectionNode);
  ~CLemmaTree() override;

  virtual wxColour GetNodeColour(tcNode* node);
  void GenerateLabel(tcNode* node, wxString& out);

  void BuildTree(tcNode* node);
  void RebuildTree(tcNode* node);
  wxTreeItemId InsertNodeItem(int index, tcNode* node, const wxTreeItemId& parent, bool expandParent);
  void RebuildChildren(tcNode* node, const wxTreeItemId& item);
  void RefreshNodeItem(tcNode* node) override;
  void RefreshItemLabel(tcNode* node, const wxTreeItemId& item);
  void RefreshAutoNumberedItems(tcNode* node) override;
  void DeleteNodeItem(tcNode* node) override;
  void RebuildChildrenOf(tcNode* node) override;
  void RebuildRows() override;
  wxTreeItemId FindItemForNode(tcNode* node) const;
  wxTreeItemId FindItemForNodeFrom(const wxTreeItemId& start, tcNode* node) const;
  bool IsItemBelow(const wxTreeItemId& item, const wxTreeItemId& ancestor) const;
  bool SelectItem(const wxTreeItemId& item);
  bool SelectNode(tcNode* node) override;
  bool EnsureItemVisible(const wxTreeItemId& item);
  bool EnsureNodeVisible(tcNode* node) override;
  void ReinitTreeView();

  // Runs one of the tree's own commands on the row (none: only clearing
  // the node tags acts). False when a move of the tagged nodes moved
  // nothing: refused by the user's rights (he is told why, through the
  // reporter; without one in the program's message box) or with nothing
  // that could go there.
  bool RunRowCommand(teTreeRowCommand command, const wxTreeItemId& row, tiReporter* reporter = nullptr);
  // Whether the row command would change something on the row (none: only
  // clearing the node tags asks no row): a row to expand or collapse, a
  // node to tag or untag, a tagged node that may be moved there. The
  // command's rule asks it.
  bool RowCommandActs(teTreeRowCommand command, const wxTreeItemId& row) const;
  void RunTreeCommand(CEdit* edit, int id);
  // Runs the registered node command of the id (its menu's item, a key)
  // through the registry on the row, as the user's choice: the row becomes
  // the menu's row (the one a command chosen in the tree acts on) and the
  // command's rule asks its editor whether it offers it; false when the
  // registry did not run it.
  bool RunNodeCommandOnRow(int id, const wxTreeItemId& row);
  void TagNode(tcNode* node);
  const tcNodeTagSet& GetTagSet() const { return m_tagSet; }

  // The row's node, or null.
  tcNode* NodeOfItem(const wxTreeItemId& item) const;
  CEdit* EditOfItem(const wxTreeItemId& item) const;
  // Whether the node no longer belongs to the window's selected entry (a
  // row left from before a change elsewhere): then the tree drops the
  // selected row, selects the entry's and answers true.
  bool StaleSelectionCheck(tcNode* node, const char* assertion);
  // Thaws now, as the timer would (tests).
  void ThawNow();
  int GetThawCount() const { return m_nThaws; }
  // The section window the tree is in (null: none).
  CSection* GetSectionWindow() const { return m_pSection; }
  // A command chosen in the tree acts in its section window.
  tiCommandTarget* OwningWindow() override;
  tcDocument* GetDocument() const { return m_pDoc; }
  const tcTreeViewConfig& GetConfig() const { return m_config; }

  int m_nSelectionBusy = 0;

  void OnChar(wxKeyEvent& event);
  void OnItemActivated(wxTreeEvent& event);
  void OnLeftDClick(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnSelChanged(wxTreeEvent& event);
  void OnThaw(wxTimerEvent& event);
  void OnDeleteItem(wxTreeEvent& event);
  // The part that follows the pointer: the soft mark of the node under it,
  // drag and drop (TreePointer.h).
  CTreePointer& Pointer() const { return *m_pPointer; }
  // The part that keeps a row's context menu and the row it was asked for
  // (TreeRowMenu.h).
  CTreeRowMenu& RowMenu() const { return *m_pRowMenu; }

 private:
  void FreezeAndStartTimer();
  void Activate(const wchar_t* done, const wchar_t* focus);
  void ApplyFont();
  void InsertChildItems(tcNode* node, const wxTreeItemId& item, bool expandParent);
  // Expands or collapses the row and every row below it.
  void SetExpandedBelow(const wxTreeItemId& item, bool expand);
  // Whether the row or a row below it has rows of its own and is expanded
  // (or, expanded false, collapsed).
  bool AnyRowBelowIs(const wxTreeItemId& item, bool expanded) const;
  // The node's children that have rows of their own below its row.
  std::vector<tcNode*> ChildrenWithRows(tcNode* node) const;

  CSection* m_pSection = nullptr;
  tcDocument* m_pDoc = nullptr;
  wxTreeItemId m_pendingSelectItem, m_pendingVisibleItem;
  tcNodeTagSet m_tagSet;
  std::unique_ptr<CTreePointer> m_pPointer;
  std::unique_ptr<CTreeRowMenu> m_pRowMenu;
  wxTimer m_thawTimer;
  tcTreeViewConfig m_config;
  int m_nThaws = 0;

  wxDECLARE_EVENT_TABLE();
};
