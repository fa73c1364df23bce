/*
 * Keeps a check list and its row data in step: row i of the control stands for m_Fields[i].
 * RefreshFieldList fills both, first from the constructor and later when a structure event or the
 * closing of the document calls for it. Clicks, the two buttons and UncheckField change ticks on
 * both sides, then fire m_EventSelectionChanged. Callers get their exclusions from m_Fields, so a
 * tick changed in the control alone would not count.
 */
#include "search/ui/FieldList.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/sizer.h>

#include "common/ui/ControlHelpers.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"

CFieldList::CFieldList(tcDocument* doc, bool showAllText, bool showElements, wxWindow* parent, wxWindowID id,
                       bool showElementText, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER),
      m_pDocument(doc),
      m_bShowElements(showElements),
      m_bShowAllText(showAllText),
      m_bShowElementText(showElementText) {
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  // Long field names scroll rather than being cut off.
  m_pCheckList = new wxCheckListBox(this, FieldListId(ID_FIELDLIST_CHECKLIST), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                    wxLB_HSCROLL);
  m_pCheckList->SetName("checklist_fields");
  tKeepScrollBarsInSight(m_pCheckList);
  m_ControlMap.AddControl(L"checklist_fields", m_pCheckList, FieldListId(ID_FIELDLIST_CHECKLIST));
  sizer->Add(m_pCheckList, 1, wxEXPAND);
  sizer->Add(new wxButton(this, FieldListId(ID_FIELDLIST_ALL), g_LocEngine.FindTranslation("SEARCH_FIELDS_ALL")), 0, wxEXPAND);
  sizer->Add(new wxButton(this, FieldListId(ID_FIELDLIST_NONE), g_LocEngine.FindTranslation("SEARCH_FIELDS_NONE")), 0, wxEXPAND);
  SetSizer(sizer);
  // On a book's page it is laid out before the page has its size: its
  // list and buttons start at their minimum, not squeezed into the
  // default size.
  tRoomForScrollBars(this);
  // Command events climb from a control to its parent, so the panel can bind them here. The
  // handlers do not call Skip(), which stops the events at this panel.
  Bind(wxEVT_CHECKLISTBOX, &CFieldList::OnList, this, FieldListId(ID_FIELDLIST_CHECKLIST));
  Bind(wxEVT_BUTTON, &CFieldList::OnAll, this, FieldListId(ID_FIELDLIST_ALL));
  Bind(wxEVT_BUTTON, &CFieldList::OnNone, this, FieldListId(ID_FIELDLIST_NONE));
  RefreshFieldList();
  g_EvtGroupDTD.AddHandlerAll(this, &CFieldList::OnDTDEvent);
  Evt_DeleteDoc.AddHandler(this, &CFieldList::OnDeleteDoc);
}

CFieldList::~CFieldList() {
  // The handlers were registered with this panel as owner and cast it back when called; left in
  // place, a later event would reach a destroyed panel.
  g_EvtGroupDTD.RemoveHandlerAll(this);
  Evt_DeleteDoc.RemoveHandler(this);
}

// Ticks the user has changed are lost here, since the rows are built anew and checked.
// m_EventSelectionChanged is not fired, so its listeners do not hear of a rebuild.
void CFieldList::RefreshFieldList() {
  if (!m_pCheckList) return;
  std::vector<std::wstring> labels;
  tBuildFieldListRows(m_pDocument ? m_pDocument->GetDTD() : nullptr, m_bShowAllText, m_bShowElements,
                      m_bShowElementText, m_Fields, labels);
  m_pCheckList->Clear();
  for (size_t i = 0; i < labels.size(); ++i) {
    m_pCheckList->Append(wxString(labels[i]));
    m_pCheckList->Check((unsigned)i, true);
  }
}

void CFieldList::FillInExcludesFromFieldListUI(std::vector<const tcAttribute*>& excluded, bool& allText,
                                               std::vector<const tcElement*>* excludedElements,
                                               std::vector<const tcElement*>* textElements) {
  tFillInExcludesFromFieldList(m_Fields, excluded, allText, excludedElements, textElements);
}

// A row is known by its element and attribute together. Check() sends no wxWidgets event, so
// OnList does not run and the stored tick and the notice are handled here. Without a match nothing
// changes or fires.
void CFieldList::UncheckField(const tcElement* element, const tcAttribute* attribute) {
  for (size_t i = 0; i < m_Fields.size(); ++i) {
    if (m_Fields[i].pElement != element || m_Fields[i].pAttribute != attribute) continue;
    m_Fields[i].bTicked = false;
    m_pCheckList->Check((unsigned)i, false);
    m_EventSelectionChanged.Trigger(this, nullptr);
    return;
  }
}

void CFieldList::OnList(wxCommandEvent& evt) {
  tcDebugInfo scope("CFieldList::OnList");
  int i = evt.GetInt();
  if (i < 0 || i >= (int)m_Fields.size()) return;
  m_Fields[i].bTicked = m_pCheckList->IsChecked((unsigned)i);
  if (m_bShowElements) {
    // The call returns a row that has to show as checked too, or a negative number for none: if a
    // click on row 5 gives 3, row 3 is checked as well.
    int k = tFieldListTickElementOf(m_Fields, i);
    if (k >= 0) m_pCheckList->Check((unsigned)k, true);
  }
  m_EventSelectionChanged.Trigger(this, nullptr);
}

void CFieldList::TickAll(bool tick) {
  for (size_t i = 0; i < m_Fields.size(); ++i) {
    m_Fields[i].bTicked = tick;
    m_pCheckList->Check((unsigned)i, tick);
  }
  // Fired once after the loop, so listeners see the finished state rather than one notice per row.
  m_EventSelectionChanged.Trigger(this, nullptr);
}

void CFieldList::OnAll(wxCommandEvent&) { TickAll(true); }
void CFieldList::OnNone(wxCommandEvent&) { TickAll(false); }

void CFieldList::OnDTDEvent(tcEvent* evt, void* owner, void* p1, void*) {
  CFieldList* self = static_cast<CFieldList*>(owner);
  // The structure notice names its document: another document's change
  // leaves this list (and the user's ticks) alone. The finer structure
  // events name no document and refresh every list.
  if (evt == &Evt_DTDStructureHasChanged && p1 != self->m_pDocument) return;
  self->RefreshFieldList();
}

void CFieldList::OnDeleteDoc(tcEvent*, void* owner, void*, void* doc) {
  // The rows point into the document's structure: they go with it.
  CFieldList* self = static_cast<CFieldList*>(owner);
  if (doc != self->m_pDocument) return;
  // Cleared before the rebuild, so that RefreshFieldList passes a null structure instead of asking
  // the closing document for one.
  self->m_pDocument = nullptr;
  self->RefreshFieldList();
}

const CControlIds& FieldListControlIds() {
  static const CControlIds ids(ID_FIELDLIST_COUNT);
  return ids;
}
