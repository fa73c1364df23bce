/*
 * Shows a document's style sets in a one-column list and lets the user clone, rename, delete and
 * reorder them. Row i of the list stands for style set i of the document, and m_nCurrent holds the
 * index the commands act on. Selecting a row raises the list's selected event, which stores the
 * index and refreshes the buttons. Each command handler first lets a tStyleSet helper change the
 * document and then patches the affected rows to match, so the list is filled from scratch just
 * once, in the constructor.
 */
#include "docconfig/ui/DlgStyleSets.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "common/Services.h"
#include "docconfig/StructureEditSupport.h"
#include "docconfig/StyleEdit.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/styles/Styles.h"

using docconfig::Tr;

CDlgStyleSets::CDlgStyleSets(tcDocument* doc, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Tr("STYLESETS_TITLE"), wxDefaultPosition, wxSize(384, 288),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pDoc(doc) {
  m_pList = new wxListCtrl(this, Id(ID_LIST), wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  m_pList->AppendColumn(Tr("STYLESETS_LIST_HEADER"), wxLIST_FORMAT_LEFT, 230);
  wxString clone = Tr("STYLESETS_CLONE");
  // With no sets there is nothing to clone, so the same button creates the first one;
  // OnAddStyleSet makes the same distinction.
  if (!doc || doc->GetNumStyleSets() == 0) clone += L" / Add New";
  m_pClone = new wxButton(this, Id(ID_CLONE), clone);
  m_pRename = new wxButton(this, Id(ID_RENAME), Tr("STYLESETS_RENAME"));
  m_pDelete = new wxButton(this, Id(ID_DELETE), Tr("STYLESETS_DELETE"));
  m_pMoveUp = new wxButton(this, Id(ID_MOVE_UP), Tr("STYLESETS_MOVE_UP"));
  m_pMoveDown = new wxButton(this, Id(ID_MOVE_DOWN), Tr("STYLESETS_MOVE_DOWN"));
  // wxID_OK needs no handler here, as wxDialog closes itself on that id.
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

  // The document is tested in the loop condition, so a null document simply leaves the list empty.
  for (int i = 0; doc && i < doc->GetNumStyleSets(); ++i) m_pList->InsertItem(i, wxString(doc->GetStyleSet(i)->GetName()));
  // Bound before SelectRow below, so that the first selection already passes through
  // OnListStyleSets.
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgStyleSets::OnListStyleSets, this);
  Bind(wxEVT_BUTTON, &CDlgStyleSets::OnAddStyleSet, this, Id(ID_CLONE));
  Bind(wxEVT_BUTTON, &CDlgStyleSets::OnRenStyleSet, this, Id(ID_RENAME));
  Bind(wxEVT_BUTTON, &CDlgStyleSets::OnDelStyleSet, this, Id(ID_DELETE));
  Bind(wxEVT_BUTTON, &CDlgStyleSets::OnStyleSetMoveU, this, Id(ID_MOVE_UP));
  Bind(wxEVT_BUTTON, &CDlgStyleSets::OnStyleSetMoveD, this, Id(ID_MOVE_DOWN));
  // Stays 0 even when the list is empty, because OnAddStyleSet refuses a negative index and could
  // not create the first set otherwise.
  m_nCurrent = 0;
  if (m_pList->GetItemCount() > 0) SelectRow(0);
  UpdateControlStates();
  CentreOnParent();
}

// Takes a window id such as Id(ID_CLONE), not the bare offset. The result is null if no child has
// that id or the child is not a button.
wxButton* CDlgStyleSets::GetButton(int id) const { return wxDynamicCast(FindWindow(id), wxButton); }

// Ignores rows outside the list, so callers may pass -1 or an index into an empty list. The list
// is single-selection, so the earlier row loses its selection, and the event that follows sets
// m_nCurrent.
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
  // A null document counts as zero sets, so the enabling rules need no case of their own for it.
  const tsStyleSetButtons b = tStyleSetButtonStates(m_nCurrent, m_pDoc ? m_pDoc->GetNumStyleSets() : 0);
  m_pClone->Enable(b.bClone);
  m_pRename->Enable(b.bRename);
  m_pDelete->Enable(b.bDelete);
  m_pMoveUp->Enable(b.bMoveUp);
  m_pMoveDown->Enable(b.bMoveDown);
}

void CDlgStyleSets::OnAddStyleSet(wxCommandEvent&) {
  tcDebugInfo scope("CDlgStyleSets::OnAddStyleSet");
  if (!m_pDoc || m_nCurrent < 0) return;
  const bool first = m_pDoc->GetNumStyleSets() == 0;
  // The name starts as the default for a first set and otherwise as the current set's name, or
  // empty if the index yields no set.
  std::wstring name = first ? std::wstring(kDefaultStyleSetName) : m_pDoc->GetStyleSet(m_nCurrent)
                                                                     ? m_pDoc->GetStyleSet(m_nCurrent)->GetName()
                                                                     : std::wstring();
  if (!tMessages().AskText(Tr("STYLESETS_ENTER_NAME"), Tr("STYLESETS_ENTER_NAME_TITLE"), name, this)) return;
  const int index = tStyleSetAdd(m_pDoc, m_nCurrent, name, this);
  if (index < 0) return;
  const int row = m_pList->GetItemCount();
  // The new row goes to the end, and its text is read back from the document so that it shows the
  // name as stored.
  m_pList->InsertItem(row, wxString(m_pDoc->GetStyleSet(index)->GetName()));
  SelectRow(row);
  UpdateControlStates();
}

void CDlgStyleSets::OnDelStyleSet(wxCommandEvent&) {
  tcDebugInfo scope("CDlgStyleSets::OnDelStyleSet");
  // The last remaining set cannot be deleted, whatever state the button is in.
  if (!m_pDoc || m_nCurrent < 0 || m_pDoc->GetNumStyleSets() <= 1) return;
  if (!docconfig::AskYes(Tr("STYLESETS_DELETE_ARE_YOU_SURE"), Tr("MESSAGETITLE_CONFIRM"), tMB_ICON_WARNING, this))
    return;
  // The old row is kept because m_nCurrent takes the index to select next before the list row is
  // deleted.
  const int row = m_nCurrent;
  m_nCurrent = tStyleSetDelete(m_pDoc, row);
  m_pList->DeleteItem(row);
  SelectRow(m_nCurrent);
  // Called even though SelectRow may have done so through its event: the number of sets has
  // changed, and a row that SelectRow ignores raises no event.
  UpdateControlStates();
}

void CDlgStyleSets::OnRenStyleSet(wxCommandEvent&) {
  tcDebugInfo scope("CDlgStyleSets::OnRenStyleSet");
  tcStyles* set = m_pDoc ? m_pDoc->GetStyleSet(m_nCurrent) : nullptr;
  if (!set) return;
  std::wstring name = set->GetName();
  if (!tMessages().AskText(Tr("STYLESETS_RENAME_ENTER_NAME"), Tr("STYLESETS_RENAME_ENTER_NAME_TITLE"), name, this))
    return;
  // The row changes only if the rename succeeds, so a refused name leaves the list as it was.
  if (tStyleSetRename(m_pDoc, m_nCurrent, name)) m_pList->SetItemText(m_nCurrent, wxString(name));
}

void CDlgStyleSets::OnStyleSetMoveD(wxCommandEvent&) {
  if (!m_pDoc) return;
  const int i = m_nCurrent;
  const int moved = tStyleSetMove(m_pDoc, i, false);
  // An unchanged index means that nothing moved, and the list needs no update.
  if (moved == i) return;
  m_nCurrent = moved;
  // No row is moved in the control; the texts of the two positions are reread instead. Moving set
  // 1 down returns 2, so rows 1 and 2 are rewritten and the selection goes to row 2.
  m_pList->SetItemText(i, wxString(m_pDoc->GetStyleSet(i)->GetName()));
  m_pList->SetItemText(moved, wxString(m_pDoc->GetStyleSet(moved)->GetName()));
  SelectRow(moved);
  UpdateControlStates();
}

void CDlgStyleSets::OnStyleSetMoveU(wxCommandEvent&) {
  if (!m_pDoc) return;
  const int i = m_nCurrent;
  const int moved = tStyleSetMove(m_pDoc, i, true);
  if (moved == i) return;
  m_nCurrent = moved;
  m_pList->SetItemText(i, wxString(m_pDoc->GetStyleSet(i)->GetName()));
  m_pList->SetItemText(moved, wxString(m_pDoc->GetStyleSet(moved)->GetName()));
  SelectRow(moved);
  // Also scrolls the row above into view, so the next neighbour is visible when moving up
  // repeatedly. A set moved to row 3 shows row 2 as well; row 0 has nothing above it.
  if (moved > 0) m_pList->EnsureVisible(moved - 1);
  UpdateControlStates();
}

const CControlIds& CDlgStyleSets::Ids() {
  // Built on the first call and shared by all instances of the dialog. ID_COUNT must stay last in
  // the enum, since its value is the size of the block.
  static const CControlIds ids(ID_COUNT);
  return ids;
}
