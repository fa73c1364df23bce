/*
 * Ties a right-click on a tree row to the node editor that fills the menu, and the chosen command
 * back to that row. Building, showing and running share one remembered pair, the row and its
 * editor: SetRow sets both together, and OnDeleteItem clears them when the tree deletes the item.
 * A right-click passes through OnItemMenu, Show and Build; the chosen id returns as a menu event
 * to OnMenuCommand, which acts on the remembered row. So the row must be set before a node command
 * runs.
 */
#include "section/ui/TreeRowMenu.h"

#include <cstdio>
#include <memory>

#include <wx/menu.h>
#include <wx/treectrl.h>
#include <wx/weakref.h>

#include "app/CommandRouting.h"
#include "app/ui/CommandMenus.h"
#include "common/CommandRegistry.h"
#include "editing/NodeEdits.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Node.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"
#include "section/ui/SectionPart.h"

// The object is itself the event sink and a wxEvtHandler, so wxWidgets drops these bindings when
// it is destroyed and the destructor needs no Unbind.
CTreeRowMenu::CTreeRowMenu(CLemmaTree& tree) : m_Tree(tree) {
  tree.Bind(wxEVT_TREE_ITEM_MENU, &CTreeRowMenu::OnItemMenu, this);
  tree.Bind(wxEVT_MENU, &CTreeRowMenu::OnMenuCommand, this);
  tree.Bind(wxEVT_TREE_DELETE_ITEM, &CTreeRowMenu::OnDeleteItem, this);
}

CTreeRowMenu::~CTreeRowMenu() = default;

// ---------------------------------------------------------------- the menu's row

void CTreeRowMenu::SetRow(const wxTreeItemId& row) {
  m_row = row;
  m_pEdit = m_Tree.EditOfItem(row);
}

void CTreeRowMenu::OnDeleteItem(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  if (item == m_row) m_row = wxTreeItemId();
  // The tree frees an item's data together with the item, so an editor that is this data must be
  // forgotten now or m_pEdit would dangle.
  if (item.IsOk() && m_Tree.GetItemData(item) == m_pEdit) m_pEdit = nullptr;
  event.Skip();
}

bool CTreeRowMenu::Offers(int id) const { return m_pEdit && m_pEdit->Offers(id); }

void CTreeRowMenu::RunNodeCommand(int id) { m_Tree.RunTreeCommand(m_pEdit, id); }

bool CTreeRowMenu::RowCommandActs(teTreeRowCommand command) const { return m_Tree.RowCommandActs(command, m_row); }

bool CTreeRowMenu::RunRowCommand(teTreeRowCommand command, tiReporter* reporter) {
  tcDebugContext scope("CTreeRowMenu::RunRowCommand");
  // The row commands act on the menu's row; clearing the tags needs none.
  if (command != teTreeRowCommand::ClearNodeTags && !(m_row.IsOk() && m_Tree.NodeOfItem(m_row))) return false;
  return m_Tree.RunRowCommand(command, m_row, reporter);
}

// ---------------------------------------------------------------- building and showing

bool CTreeRowMenu::Build(const wxTreeItemId& row, wxMenu* menu, tcEvtHandlerTest* handler) {
  // The row is remembered even when the build then fails, so a refused row still replaces the
  // earlier one.
  SetRow(row);
  if (!m_pEdit) return false;
  tcNode* node = m_pEdit->GetNode();
  if (!node || node->IsClass(NODE_ERROR)) return false;
  m_pEdit->m_pTree = &m_Tree;
  m_pEdit->PCM(menu, handler);
  return true;
}

void CTreeRowMenu::OnItemMenu(wxTreeEvent& event) {
  tcDebugContext scope("TreeCMenu");
  const wxTreeItemId item = event.GetItem();
  if (!item.IsOk()) {
    tcLog::LogStr("OnContextMenu: Not OK");
    // A click beside the rows forgets the earlier row, so that a later command cannot act on it.
    SetRow(wxTreeItemId());
    event.Skip();
    return;
  }
  SetRow(item);
  if (!m_pEdit) {
    event.Skip();
    return;
  }
  tcNode* node = m_pEdit->GetNode();
  {
    tcDebugContext check("trFailInvalidSelectedNodeCheckMenu");
    // A true answer ends the handling without Skip: no menu is shown and the event goes no
    // further.
    if (m_Tree.StaleSelectionCheck(node, "lFailInvalidSelectedNodeCheckMenu!=0")) return;
  }
  kwLog(L"OnContextMenu:OnRC:%u", node ? node->GetID() : 0);
  if (node && !node->IsClass(NODE_ERROR)) {
    wxRect rect;
    // Opens at the row's lower left corner: a row at x 20, y 40 with height 18 gives (20, 58). A
    // row that is not visible has no rectangle and falls back to (10, 10).
    Show(item, m_Tree.GetBoundingRect(item, rect) ? wxPoint(rect.x, rect.y + rect.height) : wxPoint(10, 10));
  }
  kwLog(L"OnContextMenu:OnRC:done");
  event.Skip();
}

void CTreeRowMenu::Show(const wxTreeItemId& row, const wxPoint& at) {
  wxMenu menu;
  tcEvtHandlerTest* handler = new tcEvtHandlerTest;
  // The menu's commands are the tree's window's: their states ask it, and
  // what its command items run once the menu has closed runs on it.
  CSection* window = m_Tree.GetSectionWindow();
  // The weak reference turns null when the window is destroyed, so a command run after that gets a
  // null target and not a dangling pointer.
  wxWeakRef<wxWindow> alive(window);
  handler->SetCommandRunner([window, alive](const std::string& name, const std::vector<std::wstring>& arguments) {
    tcSectionChoosingScope choosing(alive ? window : nullptr);
    tcCommandTables::RunChosenCommand(name, arguments);
  });
  m_Tree.PushEventHandler(handler);
  {
    // This scope covers the building alone; the runner above opens its own when a command is run.
    tcSectionChoosingScope choosing(window);
    Build(row, &menu, handler);
  }
  if (m_chooser) {
    const int id = m_chooser(&menu);
    if (id != 0) tChooseMenuItem(&menu, &m_Tree, id);
  } else {
    m_Tree.PopupMenu(&menu, at);
  }
  // Pairs with the push above and deletes the handler, which is why it was made with new.
  m_Tree.PopEventHandler(true);
}

bool CTreeRowMenu::PopupAt(tcNode* node, const wxPoint& screen) {
  tcDebugContext scope("CTreeRowMenu::PopupAt");
  if (!node || node->IsClass(NODE_ERROR)) return false;
  const wxTreeItemId item = m_Tree.FindItemForNode(node);
  if (!item.IsOk()) return false;
  // Set before the editor is tested, because m_pEdit is known only from the row.
  SetRow(item);
  if (!m_pEdit) return false;
  Show(item, m_Tree.ScreenToClient(screen));
  return true;
}

// ---------------------------------------------------------------- the menu's commands

void CTreeRowMenu::OnMenuCommand(wxCommandEvent& event) {
  const int id = event.GetId();
  // The node commands are the registry's; other ids travel on.
  const tsCommand* command = tCommands().Find(id);
  if (!command || command->owner != tNodeCommandsOwner()) {
    event.Skip();
    return;
  }
  // The tree's own commands act on the menu's row too, through the
  // registry, which asks their rule of that row.
  teTreeRowCommand row;
  const bool rowCommand = tTreeRowCommandOf(id, row);
  char name[96];
  snprintf(name, sizeof name, "TreeMenu(%d_%s)", id, tGetEditCommandName(id));
  tcDebugContext scope(name);
  // A node command needs the row's editor; the tree's own commands skip this check, since clearing
  // the tags works without a row.
  if (!rowCommand && tSoftAssert(m_pEdit != nullptr, __FILE__, __LINE__, "m_pEdit")) return;
  m_Tree.RunNodeCommandOnRow(id, m_row);
}
