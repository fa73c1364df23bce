#pragma once
// A part of the entry tree (CLemmaTree): a row's context menu. It keeps the
// row the menu was last asked for (the row a command chosen in the tree acts
// on), builds the menu through the row's node editor (NodeMenu.cpp), pops it
// up (or hands it to a chooser in tests), and sends the menu's node commands
// to the command registry by their registered id with the tree as the
// chosen target. Its handlers are bound on the tree.
#include <functional>
#include <utility>

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/treebase.h>

class tiReporter;
class CEdit;
class CLemmaTree;
class tcEvtHandlerTest;
class tcNode;
class wxMenu;
class wxTreeEvent;
enum class teTreeRowCommand;

class CTreeRowMenu : public wxEvtHandler {
 public:
  explicit CTreeRowMenu(CLemmaTree& tree);
  ~CTreeRowMenu() override;
  CTreeRowMenu(const CTreeRowMenu&) = delete;
  CTreeRowMenu& operator=(const CTreeRowMenu&) = delete;

  // Makes the row the one the menu was last asked for (an empty id: none).
  void SetRow(const wxTreeItemId& row);
  // The row the menu was last asked for (empty: none).
  wxTreeItemId Row() const { return m_row; }
  // Whether that row's menu offers the node command enabled (CEdit::Offers);
  // false without a row.
  bool Offers(int id) const;
  // Runs the node command on that row's node, as its menu item does; nothing
  // without a row.
  void RunNodeCommand(int id);
  // Runs one of the tree's own row commands on that row; false (nothing
  // done) without one, unless it clears the node tags, which needs none,
  // and where the tree refused it (CLemmaTree::RunRowCommand, which tells
  // the user through the reporter).
  bool RunRowCommand(teTreeRowCommand command, tiReporter* reporter = nullptr);
  // Whether the row command would change something on that row
  // (CLemmaTree::RowCommandActs).
  bool RowCommandActs(teTreeRowCommand command) const;

  // Builds the row's menu as the right-click does (the caller owns menu and
  // handler) and makes it the menu's row; false for a row without one.
  bool Build(const wxTreeItemId& row, wxMenu* menu, tcEvtHandlerTest* handler);
  // Builds the row's menu and pops it up at a point of the tree.
  void Show(const wxTreeItemId& row, const wxPoint& at);
  // The node's menu (the one its row shows), popped up at a point of the
  // screen; false when the node has no row in the tree.
  bool PopupAt(tcNode* node, const wxPoint& screen);
  // What takes the menu in place of the popup (tests): it gets the menu a
  // right-click built and answers the id to run (0: none). Empty: the popup.
  void SetChooser(std::function<int(wxMenu*)> chooser) { m_chooser = std::move(chooser); }

 private:
  void OnItemMenu(wxTreeEvent& event);
  void OnMenuCommand(wxCommandEvent& event);
  void OnDeleteItem(wxTreeEvent& event);

  CLemmaTree& m_Tree;
  wxTreeItemId m_row;
  // The row's node editor (null: none), which builds the menu and runs its
  // node commands.
  CEdit* m_pEdit = nullptr;
  std::function<int(wxMenu*)> m_chooser;
};
