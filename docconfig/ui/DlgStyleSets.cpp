/*
 * Shows the document's style sets as one list column with a column of buttons beside it, and
 * changes the document as the buttons are used. A click travels from OnButton through the command
 * registry back to RunButton, whose methods call the edit functions and then patch the affected
 * rows instead of refilling the list. m_nCurrent is both the selected row and the index of the
 * style set, so rows and sets have to stay in the same order. After a change of selection, sets or
 * user rights, UpdateControlStates asks ButtonEnabled again for the buttons.
 */
#include "docconfig/ui/DlgStyleSets.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "common/DialogCommands.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "common/ui/ControlHelpers.h"
#include "docconfig/StructureEditSupport.h"
#include "docconfig/StyleEdit.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/styles/Styles.h"

using docconfig::Tr;

namespace {

// The buttons: each runs its command on the dialog that holds it (its
// button, a script's or the stress tester's run in its scope).
struct tsStyleSetButton {
  // An offset into the dialog's id block, not a window id: Id() makes the window id of it.
  int offset;
  const char* command;
  const char* labelKey;
};
// Declaring the commands, binding the clicks and enabling the buttons all run off this table. A
// new button needs a row here, its wxButton in the constructor, and a case in both ButtonEnabled
// and RunButton.
const tsStyleSetButton kStyleSetButtons[] = {
    {CDlgStyleSets::ID_CLONE, "style_sets.clone", "STYLESETS_CLONE"},
    {CDlgStyleSets::ID_RENAME, "style_sets.rename", "STYLESETS_RENAME"},
    {CDlgStyleSets::ID_DELETE, "style_sets.delete", "STYLESETS_DELETE"},
    {CDlgStyleSets::ID_MOVE_UP, "style_sets.move_up", "STYLESETS_MOVE_UP"},
    {CDlgStyleSets::ID_MOVE_DOWN, "style_sets.move_down", "STYLESETS_MOVE_DOWN"},
};

void DeclareStyleSetCommands(tcCommandDeclarations& d) {
  for (const tsStyleSetButton& b : kStyleSetButtons) {
    tDeclareButtonCommand<CDlgStyleSets>(d, b.command, b.labelKey, b.offset);
  }
}

// The commands come with the first style-sets dialog and go with the last.
tcDialogCommands& StyleSetCommands() {
  // Built at the first call, so the object exists by the time the first constructor reports to it.
  static tcDialogCommands commands(&DeclareStyleSetCommands);
  return commands;
}

}  // namespace

CDlgStyleSets::CDlgStyleSets(tcDocument* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Tr("STYLESETS_TITLE"), wxDefaultPosition, wxSize(384, 288),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pDoc(doc) {
  // Paired with Destroyed() in the destructor; the two calls must stay balanced for the commands
  // to go with the last dialog.
  StyleSetCommands().Made();
  m_pList = new wxListCtrl(this, Id(ID_LIST), wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pList);
  m_pList->AppendColumn(Tr("STYLESETS_LIST_HEADER"), wxLIST_FORMAT_LEFT, 230);
  wxString clone = Tr("STYLESETS_CLONE");
  // Without a set there is nothing to clone: AddStyleSet then starts from the default name, and
  // the label says so.
  if (!doc || doc->GetNumStyleSets() == 0) clone += L" / Add New";
  m_pClone = new wxButton(this, Id(ID_CLONE), clone);
  m_pRename = new wxButton(this, Id(ID_RENAME), Tr("STYLESETS_RENAME"));
  m_pDelete = new wxButton(this, Id(ID_DELETE), Tr("STYLESETS_DELETE"));
  m_pMoveUp = new wxButton(this, Id(ID_MOVE_UP), Tr("STYLESETS_MOVE_UP"));
  m_pMoveDown = new wxButton(this, Id(ID_MOVE_DOWN), Tr("STYLESETS_MOVE_DOWN"));
  // With the id wxID_OK the dialog closes through wxDialog's own handling, so no handler is bound
  // for it.
  wxButton* close = new wxButton(this, wxID_OK, Tr("DIALOG_CLOSE"));
  close->SetDefault();

  wxBoxSizer* buttons = new wxBoxSizer(wxVERTICAL);
  for (wxButton* b : {m_pClone, m_pRename, m_pDelete, m_pMoveUp, m_pMoveDown})
    buttons->Add(b, 0, wxEXPAND | wxBOTTOM, 2);
  buttons->AddStretchSpacer();
  buttons->Add(close, 0, wxEXPAND);
  wxBoxSizer* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(m_pList, 1, wxEXPAND | wxALL, 4);
  top->Add(buttons, 0, wxEXPAND | wxALL, 4);
  SetSizer(top);
  SetMinSize(wxSize(384, 288));
  Layout();

  // Row i shows set i, which the other methods rely on. A null document leaves the list empty.
  for (int i = 0; doc && i < doc->GetNumStyleSets(); ++i) m_pList->InsertItem(i, wxString(doc->GetStyleSet(i)->GetName()));
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgStyleSets::OnListStyleSets, this);
  // Button clicks are command events and rise to the parent, so binding on the dialog by id is
  // enough.
  for (const tsStyleSetButton& b : kStyleSetButtons) Bind(wxEVT_BUTTON, &CDlgStyleSets::OnButton, this, Id(b.offset));
  g_EvtGroupRights.AddHandlerAll(this, &CDlgStyleSets::OnRightsEvent);
  // Stays 0 even when the list is empty: AddStyleSet refuses a negative index, so -1 here would
  // block adding the first set.
  m_nCurrent = 0;
  if (m_pList->GetItemCount() > 0) SelectRow(0);
  UpdateControlStates();
  CentreOnParent();
}

// The rights event holds a raw pointer to this dialog, so the handler has to be taken off before
// the dialog is gone.
CDlgStyleSets::~CDlgStyleSets() {
  g_EvtGroupRights.RemoveHandlerAll(this);
  StyleSetCommands().Destroyed();
}

void CDlgStyleSets::OnRightsEvent(tcEvent*, void* owner, void*, void*) {
  static_cast<CDlgStyleSets*>(owner)->UpdateControlStates();
}

// Takes a window id, not an offset; gives null where no window has the id or the window is no
// button.
wxButton* CDlgStyleSets::GetButton(int id) const { return dynamic_cast<wxButton*>(FindWindow(id)); }

// Ignores a row outside the list, so callers may pass an index without checking it first. The
// selection event this brings about ends in OnListStyleSets.
void CDlgStyleSets::SelectRow(int row) {
  if (row < 0 || row >= m_pList->GetItemCount()) return;
  m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_pList->EnsureVisible(row);
}

void CDlgStyleSets::OnListStyleSets(wxListEvent& event) {
  m_nCurrent = static_cast<int>(event.GetIndex());
  kwLog(L"CDlgStyleSets::OnListStyleSets(%d)", m_nCurrent);
  UpdateControlStates();
}

void CDlgStyleSets::UpdateControlStates() {
  tEnableButtonsAsTheirRulesSay(this, kStyleSetButtons, &CDlgStyleSets::Id);
}

// The right to edit comes first and rules out all five buttons at once; after that the selected
// index and the number of sets decide.
bool CDlgStyleSets::ButtonEnabled(int offset) const {
  if (!m_pDoc || !tCanEditDTD(m_pDoc)) return false;
  const tsStyleSetButtons b = tStyleSetButtonStates(m_nCurrent, m_pDoc->GetNumStyleSets());
  switch (offset) {
    case ID_CLONE: return b.bClone;
    case ID_RENAME: return b.bRename;
    case ID_DELETE: return b.bDelete;
    case ID_MOVE_UP: return b.bMoveUp;
    case ID_MOVE_DOWN: return b.bMoveDown;
  }
  return false;
}

// Empty where the user has the right: a button that is off merely because of the selected row gets
// no explanation.
std::wstring CDlgStyleSets::ButtonRefusal(int) const {
  if (!m_pDoc || tCanEditDTD(m_pDoc)) return std::wstring();
  return tPrivilegeRefusalText(PRIV_STRUCTURE);
}

void CDlgStyleSets::OnButton(wxCommandEvent& e) {
  // The button's command, run through the registry on this dialog.
  tRunClickedButtonsCommand(this, kStyleSetButtons, &CDlgStyleSets::Id, e.GetId());
}

void CDlgStyleSets::RunButton(int offset) {
  switch (offset) {
    case ID_CLONE: AddStyleSet(); break;
    case ID_RENAME: RenameStyleSet(); break;
    case ID_DELETE: DeleteStyleSet(); break;
    case ID_MOVE_UP: MoveStyleSet(true); break;
    case ID_MOVE_DOWN: MoveStyleSet(false); break;
  }
}

// Offers the selected set's name as the starting text, or the default name for a first set.
// AskText writes the user's answer back into name, and a negative index from tStyleSetAdd means
// nothing was added. The new row goes to the end of the list with the name read back from the
// stored set.
void CDlgStyleSets::AddStyleSet() {
  tcDebugInfo scope("CDlgStyleSets::OnAddStyleSet");
  if (!m_pDoc || m_nCurrent < 0) return;
  const bool first = m_pDoc->GetNumStyleSets() == 0;
  std::wstring name = first ? std::wstring(kDefaultStyleSetName) : m_pDoc->GetStyleSet(m_nCurrent)
                                                                     ? m_pDoc->GetStyleSet(m_nCurrent)->GetName()
                                                                     : std::wstring();
  if (!tMessages().AskText(Tr("STYLESETS_ENTER_NAME"), Tr("STYLESETS_ENTER_NAME_TITLE"), name, this)) return;
  const int index = tStyleSetAdd(m_pDoc, m_nCurrent, name, this);
  if (index < 0) return;
  const int row = m_pList->GetItemCount();
  m_pList->InsertItem(row, wxString(m_pDoc->GetStyleSet(index)->GetName()));
  SelectRow(row);
  UpdateControlStates();
}

// Returns before asking when one set is left, so the dialog never deletes the last one.
void CDlgStyleSets::DeleteStyleSet() {
  tcDebugInfo scope("CDlgStyleSets::OnDelStyleSet");
  if (!m_pDoc || m_nCurrent < 0 || m_pDoc->GetNumStyleSets() <= 1) return;
  if (!docconfig::AskYes(Tr("STYLESETS_DELETE_ARE_YOU_SURE"), Tr("MESSAGETITLE_CONFIRM"), tMB_ICON_WARNING, this))
    return;
  // The old row is kept because m_nCurrent is overwritten with the index to select next, while the
  // list still has to drop the old one.
  const int row = m_nCurrent;
  m_nCurrent = tStyleSetDelete(m_pDoc, row);
  m_pList->DeleteItem(row);
  SelectRow(m_nCurrent);
  UpdateControlStates();
}

void CDlgStyleSets::RenameStyleSet() {
  tcDebugInfo scope("CDlgStyleSets::OnRenStyleSet");
  tcStyles* set = m_pDoc ? m_pDoc->GetStyleSet(m_nCurrent) : nullptr;
  if (!set) return;
  std::wstring name = set->GetName();
  if (!tMessages().AskText(Tr("STYLESETS_RENAME_ENTER_NAME"), Tr("STYLESETS_RENAME_ENTER_NAME_TITLE"), name, this))
    return;
  // The row changes after the document has accepted the name, so a refused rename leaves the list
  // as it was.
  if (tStyleSetRename(m_pDoc, m_nCurrent, name)) m_pList->SetItemText(m_nCurrent, wxString(name));
}

// An unchanged index from tStyleSetMove means the set did not move. If a move up from row 2
// returns 1, rows 2 and 1 get their names read again, the selection follows to row 1, and row 0 is
// scrolled into sight so that the next step up can be seen.
void CDlgStyleSets::MoveStyleSet(bool up) {
  if (!m_pDoc) return;
  const int i = m_nCurrent;
  const int moved = tStyleSetMove(m_pDoc, i, up);
  if (moved == i) return;
  m_nCurrent = moved;
  m_pList->SetItemText(i, wxString(m_pDoc->GetStyleSet(i)->GetName()));
  m_pList->SetItemText(moved, wxString(m_pDoc->GetStyleSet(moved)->GetName()));
  SelectRow(moved);
  if (up && moved > 0) m_pList->EnsureVisible(moved - 1);
  UpdateControlStates();
}

// One block of ids, reserved at first use and shared by all dialogs of this class.
const CControlIds& CDlgStyleSets::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
