/*
 * Shows the child elements that one element type of a structure allows, beside the list of types
 * that can be added to them, and carries out the user's edits of that list. The page (m_Host)
 * supplies the shown element, the DTD, the edit context and the command rules; edits go through
 * the tStruct functions, and the rows are changed only after those report success. Two remembered
 * rows, m_nChild and m_nType, drive the edits and the enabling of the controls. Build must run
 * first, since the other methods use the controls it makes. After that, ShowElement refills the
 * part whenever another element type is shown.
 */
#include "docconfig/ui/StructureChildren.h"

#include <map>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/wrapsizer.h>

#include "common/ElementCreation.h"
#include "common/Privileges.h"
#include "common/StructureClipboard.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "docconfig/StructureEdit.h"
#include "docconfig/ui/DlgDTD.h"
#include "docconfig/ui/Structure.h"
#include "docconfig/ui/StructureUI.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"

namespace {

using loc::Tr;

// Turns a page offset into the window ID. Controls are created, looked up with FindWindow and
// bound through this same mapping, so an offset used in one place must be used in all three.
int ChildId(int offset) { return CStructure::Id(offset); }

}  // namespace

// The controls are created as children of the page, which destroys them; the pointers kept here
// only refer to them. The returned sizer still has to be placed in the page's layout by the
// caller.
wxSizer* CStructureChildren::Build(tcUIControlMap& controls) {
  wxWindow* page = &m_Host;
  m_pBox = new wxStaticBox(page, wxID_ANY, Tr("DTD_CHILD_ALL_ELEMENTS"));
  wxStaticBoxSizer* box = new wxStaticBoxSizer(m_pBox, wxVERTICAL);
  wxBoxSizer* lists = new wxBoxSizer(wxHORIZONTAL);
  m_pChildren = new wxListCtrl(page, ChildId(CStructure::ID_CHILDREN), wxDefaultPosition, wxDefaultSize,
                               wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pChildren);
  m_pChildren->AppendColumn(Tr("DTD_CHILD_HEADING_ELEMENT"), wxLIST_FORMAT_LEFT, 140);
  m_pChildren->AppendColumn(Tr("DTD_CHILD_HEADING_CONSTRAINT"), wxLIST_FORMAT_LEFT, 140);
  // Half the page wide on a small screen: its columns share its width,
  // and a longer name or occurrence than they leave room for lies past its
  // edge, the scroll bars in sight telling that the list goes on.
  tKeepScrollBarsInSight(m_pChildren);
  tFitColumnsToClientWidth(m_pChildren, {100, 100});
  lists->Add(m_pChildren, 1, wxEXPAND | wxALL, 2);
  wxBoxSizer* addRemove = new wxBoxSizer(wxVERTICAL);
  addRemove->AddStretchSpacer();
  addRemove->Add(new wxButton(page, ChildId(CStructure::ID_CHILD_ADD), Tr("DTD_CHILD_ADD")), 0, wxEXPAND | wxALL, 2);
  addRemove->Add(new wxButton(page, ChildId(CStructure::ID_CHILD_REMOVE), Tr("DTD_CHILD_REMOVE")), 0, wxEXPAND | wxALL,
                 2);
  addRemove->AddStretchSpacer();
  lists->Add(addRemove, 0, wxEXPAND);
  m_pTypes = new wxListCtrl(page, ChildId(CStructure::ID_TYPES), wxDefaultPosition, wxDefaultSize,
                            wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pTypes);
  m_pTypes->AppendColumn(Tr("DTD_CHILD_HEADING_ELEMENTS"), wxLIST_FORMAT_LEFT, 180);
  // Its bar in sight tells that the element types go on below: a structure
  // of many languages has hundreds, and GTK drew the bar only while the
  // pointer moved over the list.
  tKeepScrollBarsInSight(m_pTypes);
  lists->Add(m_pTypes, 1, wxEXPAND | wxALL, 2);
  box->Add(lists, 1, wxEXPAND);

  wxWrapSizer* row = new wxWrapSizer(wxHORIZONTAL);
  wxButton* childUp = new wxButton(page, ChildId(CStructure::ID_CHILD_MOVEUP), Tr("DTD_CHILD_MOVE_UP"));
  wxButton* childDown = new wxButton(page, ChildId(CStructure::ID_CHILD_MOVEDOWN), Tr("DTD_CHILD_MOVE_DOWN"));
  m_pMoveInDocument = new wxCheckBox(page, ChildId(CStructure::ID_MOVE_IN_DOCUMENT), Tr("DTD_CHILD_MOVE_IN_DOCUMENT"));
  // The box starts from the remembered flag, so the display and what the moves pass on agree
  // before the first click.
  m_pMoveInDocument->SetValue(m_bMoveInDocument);
  row->Add(childUp, 0, wxALL, 2);
  row->Add(childDown, 0, wxALL, 2);
  row->Add(m_pMoveInDocument, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  // The occurrence's label and choice wrap together.
  wxBoxSizer* occurrence = new wxBoxSizer(wxHORIZONTAL);
  occurrence->Add(new wxStaticText(page, wxID_ANY, Tr("DTD_CHILD_CONSTRAINT")), 0,
                  wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);
  m_pConstraint = new wxChoice(page, ChildId(CStructure::ID_CONSTRAINT));
  // Appended in the order of the constraint values, so that the choice's index is the constraint
  // itself: OnListChildRelations selects by nConstraint and OnConstraint stores GetSelection()
  // unchanged. Sorting or leaving out an entry would store wrong occurrences.
  for (int c = 0; c < 4; ++c) m_pConstraint->Append(wxString(tGetDTDChildModeName(c)));
  occurrence->Add(m_pConstraint, 0, wxALL, 2);
  row->Add(occurrence, 0, wxALIGN_CENTER_VERTICAL);
  m_pPCDATA = new wxCheckBox(page, ChildId(CStructure::ID_PCDATA), Tr("DTD_CHILD_ALLOW_PCDATA"));
  m_pPCDATA->Disable();
  row->Add(m_pPCDATA, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  m_pElemDirection = tStructureDirectionChoice(page, ChildId(CStructure::ID_ELEM_DIRECTION));
  row->Add(m_pElemDirection, 0, wxALL, 2);
  box->Add(row, 0, wxEXPAND);
  // No child or type is selected yet, so the controls that act on one start greyed. FindWindow's
  // result is used unchecked, hence this loop must stay below the creation of these controls.
  for (int offset : {CStructure::ID_CHILD_MOVEUP, CStructure::ID_CHILD_MOVEDOWN, CStructure::ID_CONSTRAINT,
                     CStructure::ID_CHILD_ADD, CStructure::ID_CHILD_REMOVE, CStructure::ID_MOVE_IN_DOCUMENT})
    page->FindWindow(ChildId(offset))->Disable();
  const wxFont font = tStructureListFont();
  // The lists as wide as the page leaves them (each scrolls its columns
  // itself), and at least as high as their heading and five rows: the page
  // gives them more where it has the room. Their own best height (eight
  // rows) made the page scroll down in an editor 800 pixels high.
  for (wxListCtrl* list : {m_pTypes, m_pChildren}) {
    list->SetFont(font);
    const int row = list->GetCharHeight() + list->FromDIP(6);
    // Six row heights: the heading and five rows. With a character height of 16 and 6 pixels of
    // padding, a row is 22 and the minimum height 132.
    list->SetMinSize(wxSize(100, 6 * row));
  }

  controls.AddControl(L"staticbox_children", m_pBox, wxID_ANY);
  controls.AddControl(L"child_moveup", childUp, ChildId(CStructure::ID_CHILD_MOVEUP));
  controls.AddControl(L"child_movedn", childDown, ChildId(CStructure::ID_CHILD_MOVEDOWN));
  controls.AddControl(L"child_moveindocument", m_pMoveInDocument, ChildId(CStructure::ID_MOVE_IN_DOCUMENT));
  // The tooltips are keyed by the names given to AddControl just above; a control renamed there
  // has to be renamed here too.
  const std::wstring moveTip = Tr("DTD_CHILD_MOVE_TIP");
  const std::map<std::wstring, std::wstring> tips = {{L"child_moveup", moveTip},
                                                     {L"child_movedn", moveTip},
                                                     {L"child_moveindocument", Tr("DTD_CHILD_MOVE_IN_DOCUMENT_TIP")}};
  tApplyControlTooltipsByName(controls, tips);

  // The part's events, as the page receives them.
  struct SCommand {
    wxEventTypeTag<wxCommandEvent> type;
    int offset;
    void (CStructureChildren::*handler)(wxCommandEvent&);
  };
  // (The buttons are the page's commands: the page binds them.)
  const SCommand commands[] = {
      {wxEVT_CHECKBOX, CStructure::ID_MOVE_IN_DOCUMENT, &CStructureChildren::OnMoveInDocument},
      {wxEVT_CHOICE, CStructure::ID_CONSTRAINT, &CStructureChildren::OnConstraint},
      {wxEVT_CHECKBOX, CStructure::ID_PCDATA, &CStructureChildren::OnCheckPCDATA},
      {wxEVT_CHOICE, CStructure::ID_ELEM_DIRECTION, &CStructureChildren::OnElemDirection},
  };
  // Command events travel up from a control to its parent, so binding on the page catches them,
  // and the ID keeps the other controls' events of the same type away from these handlers.
  for (const SCommand& c : commands) page->Bind(c.type, c.handler, this, ChildId(c.offset));
  page->Bind(wxEVT_LIST_ITEM_SELECTED, &CStructureChildren::OnListChildRelations, this,
             ChildId(CStructure::ID_CHILDREN));
  page->Bind(wxEVT_LIST_ITEM_SELECTED, &CStructureChildren::OnListElements, this, ChildId(CStructure::ID_TYPES));
  page->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CStructureChildren::OnListRightClick, this,
             ChildId(CStructure::ID_CHILDREN));
  return box;
}

// ----------------------------------------------------------------- showing

void CStructureChildren::ShowElement() {
  // With no element type shown, the text box is cleared, both type controls are greyed and the
  // heading loses its suffix. SetValue and SetSelection send no events in wxWidgets, so filling
  // the controls here does not run the edit handlers.
  tcElement* e = m_Host.GetElement();
  // The type's values change the structure: not without the right.
  const bool may = e != nullptr && tCanEditDTD(m_Host.GetDocument());
  m_pPCDATA->Enable(may);
  RefreshChildList();
  m_pPCDATA->SetValue(e && e->AllowsPCDATA());
  m_pElemDirection->Enable(may);
  m_pElemDirection->SetSelection(tElementDirectionChoice(e));
  const wxString suffix = e ? L" [" + wxString(e->GetName()) + L"]" : wxString();
  m_pBox->SetLabel(Tr("DTD_CHILD_ALL_ELEMENTS") + suffix);
  // Has to follow RefreshChildList, which empties the list and forgets the selected row.
  if (e && m_pChildren->GetItemCount() > 0) SelectChildRow(0);
}

// Rebuilds the child list from the element and leaves no child selected; a caller that wants a
// selection makes it afterwards. The old row is forgotten first, because its number means nothing
// for the new rows.
void CStructureChildren::RefreshChildList() {
  m_nChild = -1;
  m_pChildren->DeleteAllItems();
  m_pConstraint->SetSelection(wxNOT_FOUND);
  for (int offset : {CStructure::ID_CHILD_MOVEUP, CStructure::ID_CHILD_MOVEDOWN, CStructure::ID_CONSTRAINT,
                     CStructure::ID_CHILD_ADD, CStructure::ID_CHILD_REMOVE})
    m_Host.FindWindow(ChildId(offset))->Disable();
  tcElement* e = m_Host.GetElement();
  if (m_Host.GetElementRow() >= 0 && e)
    for (int i = 0; i < e->GetNumChildElements(); ++i) InsertChildRow(i, e->GetChildElement(i));
  // Brings back what the rules allow without a selected child, after the loop above greyed
  // everything.
  UpdateChildControls();
}

// The row must equal the relation's index in the shown element, since the read-only flag is looked
// up by row. Callers therefore change the structure first and insert the row afterwards.
void CStructureChildren::InsertChildRow(int row, const tcChildRelation& relation) {
  m_pChildren->InsertItem(row, wxString(tGetElementListName(relation.pElement, m_Host.GetNames())));
  m_pChildren->SetItem(row, 1, wxString(tGetDTDChildModeName(relation.nConstraint)));
  tcElement* e = m_Host.GetElement();
  const bool readOnly = e && (e->GetChildFlags(row) & CHILDFLAG_READONLY);
  m_pChildren->SetItemTextColour(
      row, wxSystemSettings::GetColour(readOnly ? wxSYS_COLOUR_GRAYTEXT : wxSYS_COLOUR_WINDOWTEXT));
}

// Sets the enabling from the current rows and the right to edit, so m_nChild must already be up to
// date when this is called.
void CStructureChildren::UpdateChildControls() {
  const tsChildControls c = tGetChildControls(m_Host.GetDTD(), m_Host.GetElement(), m_nChild, m_nType);
  m_pConstraint->Enable(c.constraint && tCanEditDTD(m_Host.GetDocument()));
  // The buttons as their commands' rules say.
  for (int offset : {CStructure::ID_CHILD_ADD, CStructure::ID_CHILD_REMOVE, CStructure::ID_CHILD_MOVEUP,
                     CStructure::ID_CHILD_MOVEDOWN})
    m_Host.FindWindow(ChildId(offset))->Enable(m_Host.CommandEnabled(offset));
  // Whether a move takes the document's data along is a choice of the
  // moves: greyed with them (no child selected, no right to the structure).
  m_pMoveInDocument->Enable(m_Host.CommandEnabled(CStructure::ID_CHILD_MOVEUP) ||
                            m_Host.CommandEnabled(CStructure::ID_CHILD_MOVEDOWN));
}

// Applies a change of rights to the controls without refilling the lists, which keeps the selected
// rows.
void CStructureChildren::UpdateRights() {
  tcElement* e = m_Host.GetElement();
  const bool may = e != nullptr && tCanEditDTD(m_Host.GetDocument());
  m_pPCDATA->Enable(may);
  m_pElemDirection->Enable(may);
  UpdateChildControls();
}

// ----------------------------------------------------------------- the types list

void CStructureChildren::InsertTypeRow(int row, tcElement* e) {
  m_pTypes->InsertItem(row, wxString(tGetElementListName(e, m_Host.GetNames())));
  m_pTypes->SetItemData(row, (long)e->GetID());
  if (e->HasFlag(ELEMENTFLAG_NOCHILD)) m_pTypes->SetItemTextColour(row, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
}

void CStructureChildren::DeleteTypeRow(int row) { m_pTypes->DeleteItem(row); }

void CStructureChildren::ClearTypes() {
  m_pTypes->DeleteAllItems();
  // Without this, AddChild would look up an element by a row that is gone; a negative value makes
  // it return at once.
  m_nType = -1;
}

// The two rows belong to different lists: row to the types, self to the children shown. A negative
// self means the child list has no row to rename.
void CStructureChildren::TypeRenamed(int row, int self, const wxString& name) {
  m_pTypes->SetItemText(row, name);
  if (self >= 0) m_pChildren->SetItemText(self, name);
}

// As in TypeRenamed, self is a row of the child list and row one of the types list. Here self is
// also checked against the number of rows before anything is deleted.
void CStructureChildren::TypeRemoved(int row, int self) {
  if (self >= 0 && self < m_pChildren->GetItemCount()) m_pChildren->DeleteItem(self);
  m_pTypes->DeleteItem(row);
  if (m_nType >= m_pTypes->GetItemCount()) m_nType = -1;
}

// ----------------------------------------------------------------- selection

void CStructureChildren::SelectChildRow(int row) {
  tSelectStructureListRow(m_pChildren, row, m_nChild, [this](wxListEvent& e) { OnListChildRelations(e); });
}

void CStructureChildren::SelectTypeRow(int row) {
  tSelectStructureListRow(m_pTypes, row, m_nType, [this](wxListEvent& e) { OnListElements(e); });
}

void CStructureChildren::OnListChildRelations(wxListEvent& event) {
  m_nChild = (int)event.GetIndex();
  tcElement* e = m_Host.GetElement();
  // A row at or past the number of children has no relation to read, so the choice is left blank:
  // with three children, row 3 gives wxNOT_FOUND.
  if (e && m_nChild < e->GetNumChildElements())
    m_pConstraint->SetSelection(e->GetChildElement(m_nChild).nConstraint);
  else
    m_pConstraint->SetSelection(wxNOT_FOUND);
  // Comes last because the rules are evaluated with the m_nChild set above.
  UpdateChildControls();
}

// The selected type matters to adding only, so just that button is evaluated again.
void CStructureChildren::OnListElements(wxListEvent& event) {
  m_nType = (int)event.GetIndex();
  m_Host.FindWindow(ChildId(CStructure::ID_CHILD_ADD))->Enable(m_Host.CommandEnabled(CStructure::ID_CHILD_ADD));
}

// ----------------------------------------------------------------- edits

void CStructureChildren::AddChild() {
  tcElement* e = m_Host.GetElement();
  if (!e || m_nType < 0) return;
  // The edit function decides where the child goes and returns its index, which is also the row to
  // insert and select. A negative index means nothing was added, and the list stays as it is.
  const int index = tStructAddChild(m_Host.Edit(), e, m_Host.GetDTD()->GetElement(m_nType));
  if (index < 0) return;
  InsertChildRow(index, e->GetChildElement(index));
  SelectChildRow(index);
  if (CDlgDTD* dlg = m_Host.GetDialog()) dlg->OnElementSelectionChanged();  // the containment colours
}

void CStructureChildren::RemoveChild() {
  tcElement* e = m_Host.GetElement();
  if (!e || m_nChild < 0) return;
  if (!tStructRemoveChild(m_Host.Edit(), e, m_nChild)) return;
  m_pChildren->DeleteItem(m_nChild);
  const int n = e->GetNumChildElements();
  // The selection stays at the same position, or moves to the new last row. Of five children,
  // removing row 1 leaves 1 selected, now the former row 2; removing row 4 leaves four and selects
  // 3. Removing the only child gives -1.
  if (m_nChild >= n) m_nChild = n - 1;
  if (m_nChild >= 0) {
    const int row = m_nChild;
    // The same number now stands for another child, so the old selection is cleared before the row
    // is selected anew.
    m_nChild = -1;
    SelectChildRow(row);
  }
  // Also needed when the last child went: no row is selected then, and the buttons must still be
  // greyed.
  UpdateChildControls();
  if (CDlgDTD* dlg = m_Host.GetDialog()) dlg->OnElementSelectionChanged();
}

void CStructureChildren::OnConstraint(wxCommandEvent&) {
  tcElement* e = m_Host.GetElement();
  if (m_Host.GetElementRow() < 0 || m_nChild < 0 || !e) return;
  const int constraint = m_pConstraint->GetSelection();
  // The cell is rewritten only if the edit was accepted, so the list keeps showing the stored
  // occurrence.
  if (tStructSetChildConstraint(m_Host.Edit(), e, m_nChild, constraint))
    m_pChildren->SetItem(m_nChild, 1, wxString(tGetDTDChildModeName(constraint)));
}

void CStructureChildren::OnCheckPCDATA(wxCommandEvent&) {
  if (tcElement* e = m_Host.GetElement()) tStructSetAllowText(m_Host.Edit(), e, m_pPCDATA->GetValue());
}

void CStructureChildren::OnElemDirection(wxCommandEvent&) {
  // The choice's index is handed over as it is; ShowElement fills the choice by the reverse
  // mapping, tElementDirectionChoice.
  if (tcElement* e = m_Host.GetElement()) tStructSetElementDirection(m_Host.Edit(), e, m_pElemDirection->GetSelection());
}

// Changes no structure, only what the next MoveChildUp or MoveChildDown passes on.
void CStructureChildren::OnMoveInDocument(wxCommandEvent&) { m_bMoveInDocument = m_pMoveInDocument->GetValue(); }

// Moves the neighbour's row instead of the selected one, so the list's own selection survives.
// With A, B, C and C selected (r = 2), the structure becomes A, C, B; row 1 (B) is deleted, which
// lifts C to row 1, and B is inserted again at row 2.
void CStructureChildren::MoveChildUp() {
  tcElement* e = m_Host.GetElement();
  if (!e || m_nChild <= 0) return;
  const int r = m_nChild;
  wxBusyCursor busy;
  if (tStructMoveChild(m_Host.Edit(), e, r, true, m_bMoveInDocument) < 0) return;
  // The selected item is never deselected, so no selection event brings the new row; it is set by
  // hand.
  m_nChild = r - 1;
  m_pChildren->DeleteItem(r - 1);
  InsertChildRow(r, e->GetChildElement(r));
  m_pChildren->EnsureVisible(r - 1);
  // Shows the row above as well, so that the user sees what the next move up would pass.
  if (r - 1 > 0) m_pChildren->EnsureVisible(r - 2);
  UpdateChildControls();
}

void CStructureChildren::MoveChildDown() {
  tcElement* e = m_Host.GetElement();
  if (!e || m_nChild < 0) return;
  const int r = m_nChild;
  wxBusyCursor busy;
  // The last child is not checked for above; the rows are touched only once the move has reported
  // success, as row r + 1 must exist below.
  if (tStructMoveChild(m_Host.Edit(), e, r, false, m_bMoveInDocument) < 0) return;
  m_nChild = r + 1;
  m_pChildren->DeleteItem(r + 1);
  // Inserting the neighbour at r pushes the selected row down to r + 1. With A, B, C and A
  // selected (r = 0), B is deleted from row 1 and inserted at row 0, giving B, A, C.
  InsertChildRow(r, e->GetChildElement(r));
  m_pChildren->EnsureVisible(r + 1);
  UpdateChildControls();
}

// ----------------------------------------------------------------- the list's menu

void CStructureChildren::OnListRightClick(wxListEvent&) {
  if (!m_Host.GetElement()) return;
  // The page's commands, each greyed as its rule says.
  wxMenu menu;
  for (int offset : {CStructure::ID_MENU_SYNC_ORDER, CStructure::ID_MENU_SYNC_ORDER_ALL,
                     CStructure::ID_MENU_COPY_CHILDREN, CStructure::ID_MENU_REMOVE_DUPLICATES})
    m_Host.AppendCommand(menu, offset);
  menu.AppendSeparator();
  menu.Append(wxID_CANCEL, Tr("DIALOG_CANCEL"));
  // PopupMenu returns only when the menu is closed, so a menu on the stack lives long enough.
  m_Host.PopupMenu(&menu);
}

void CStructureChildren::RunMenuCommand(int offset) {
  tcDebugInfo scope("CStructure::OnAttrCommand");
  tcLog::LogStr("CStructure::OnAttrCommand");
  tcElement* e = m_Host.GetElement();
  if (!e) return;
  switch (offset) {
    case CStructure::ID_MENU_COPY_CHILDREN: tCopyAllowedChildElementsListToClipboard(e); return;
    case CStructure::ID_MENU_SYNC_ORDER: tStructSyncOutputOrder(m_Host.Edit(), e); return;
    // Null takes the place of the shown type here, yet the check above still requires that one is
    // shown.
    case CStructure::ID_MENU_SYNC_ORDER_ALL: tStructSyncOutputOrder(m_Host.Edit(), nullptr); return;
    case CStructure::ID_MENU_REMOVE_DUPLICATES:
      // Refilling drops the selection, so it is done only if duplicates were removed; the
      // remembered row might then lie past the end or name another child.
      if (tStructRemoveDuplicateChildren(m_Host.Edit(), e)) RefreshChildList();
      return;
    default: return;
  }
}
