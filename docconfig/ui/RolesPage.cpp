#include "docconfig/ui/RolesPage.h"

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "common/Privileges.h"
#include "common/UsageLog.h"
#include "common/ui/ControlHelpers.h"
#include "docconfig/StructureEditSupport.h"
#include "docconfig/ui/StructureUI.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"

using docconfig::Tr;

namespace {
tcEvent* const kRoleEvents[] = {&Evt_ElementAttributesChanged, &Evt_ElementAttributeDeleted, &Evt_ElementAttributeRenamed,
                            &Evt_ElementAdded,             &Evt_ElementRenamed,          &Evt_ElementDeleted,
                            &Evt_ElementsReordered};
}  // namespace

CSpecial::CSpecial(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {
  for (tcEvent* e : kRoleEvents) e->AddHandler(this, &CSpecial::OnDTDEvent);
}

CSpecial::~CSpecial() {
  g_EvtGroupRights.RemoveHandlerAll(this);
  for (int i = (int)(sizeof(kRoleEvents) / sizeof(kRoleEvents[0])) - 1; i >= 0; --i) kRoleEvents[i]->RemoveHandler(this);
}

void CSpecial::OnRightsEvent(tcEvent*, void* owner, void*, void*) {
  CSpecial* page = static_cast<CSpecial*>(owner);
  if (page->m_pFields) page->m_pFields->Enable(tCanEditDTD(page->m_pDoc));
}

void CSpecial::Init(tcDocument* doc) {
  m_pDoc = doc;
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  // The help wraps: on one line it was wider than the page of a small screen.
  wxStaticText* help = new wxStaticText(this, wxID_ANY, Tr("SPECIALTYPES_HELP"));
  help->Wrap(420);
  sizer->Add(help, 0, wxEXPAND | wxALL, 1);
  sizer->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 1);
  const std::vector<std::wstring> sections = tSpecialSectionChoices(doc);
  if (!sections.empty()) {
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, Tr("SPECIALTYPES_SELECT_LANGUAGE")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
             1);
    m_pSection = new wxChoice(this, Id(ID_SECTION));
    for (const std::wstring& s : sections) m_pSection->Append(wxString(s));
    m_pSection->SetSelection(0);
    row->Add(m_pSection, 1, wxEXPAND | wxALL, 1);
    sizer->Add(row, 0, wxEXPAND | wxALL, 1);
  }
  m_nSection = 0;
  wxBoxSizer* lists = new wxBoxSizer(wxHORIZONTAL);
  m_pRoles = new wxListCtrl(this, Id(ID_ROLES), wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pRoles);
  m_pRoles->AppendColumn(Tr("SPECIALTYPES_TITLE"), wxLIST_FORMAT_LEFT, 200);
  m_pFields = new wxCheckListBox(this, Id(ID_FIELDS));
  m_pRoles->SetFont(tStructureListFont());
  m_pFields->SetFont(tStructureListFont());
  // Its bar in sight tells that the fields go on below (hundreds in a
  // structure of many languages).
  tKeepScrollBarsInSight(m_pFields);
  lists->Add(m_pRoles, 1, wxEXPAND | wxALL, 1);
  lists->Add(m_pFields, 1, wxEXPAND | wxALL, 1);
  sizer->Add(lists, 1, wxEXPAND | wxALL, 1);
  SetSizer(sizer);

  const std::vector<tsSpecialRole> roles = tSpecialRoles(doc);
  for (size_t i = 0; i < roles.size(); ++i) {
    m_pRoles->InsertItem((long)i, wxString(roles[i].label));
    m_pRoles->SetItemData((long)i, roles[i].role);
  }
  // As wide as the longest role, so that none is cut.
  m_pRoles->SetColumnWidth(0, wxLIST_AUTOSIZE);
  if (m_pRoles->GetColumnWidth(0) < 200) m_pRoles->SetColumnWidth(0, 200);
  if (m_pSection) m_pSection->Bind(wxEVT_CHOICE, &CSpecial::OnSection, this);
  m_pRoles->Bind(wxEVT_LIST_ITEM_SELECTED, &CSpecial::OnRole, this);
  m_pFields->Bind(wxEVT_CHECKLISTBOX, &CSpecial::OnFields, this);
  m_pFields->Enable(tCanEditDTD(doc));
  g_EvtGroupRights.AddHandlerAll(this, &CSpecial::OnRightsEvent);
  m_pRoles->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  if (m_nRole != 0) {
    m_nRole = 0;
    RefreshFields();
  }
}

// Gives -1 for no selection or an index past the last row, which RefreshFields turns into an empty
// list.
int CSpecial::GetRole() const {
  if (m_nRole < 0 || m_nRole >= m_pRoles->GetItemCount()) return -1;
  return (int)m_pRoles->GetItemData(m_nRole);
}

void CSpecial::OnDTDEvent(tcEvent*, void* owner, void*, void*) {
  CSpecial* page = static_cast<CSpecial*>(owner);
  // Events can arrive between construction and Init, when there is no checklist to fill yet.
  if (page->m_pFields) page->RefreshFields();
}

void CSpecial::OnSection(wxCommandEvent& e) {
  m_nSection = e.GetSelection();
  // A choice without a selection reports -1, for which the fields are left alone.
  if (m_nSection >= 0) RefreshFields();
}

void CSpecial::OnRole(wxListEvent& e) {
  m_nRole = (int)e.GetIndex();
  RefreshFields();
}

void CSpecial::RefreshFields() {
  const int role = GetRole();
  m_Candidates = role < 0 ? std::vector<tsSpecialField>() : tSpecialFields(m_pDoc, role);
  m_pFields->Freeze();
  m_pFields->Clear();
  m_CheckIndex.clear();
  for (size_t i = 0; i < m_Candidates.size(); ++i) {
    const int item = m_pFields->Append(wxString(tSpecialFieldText(m_Candidates[i])));
    // Each checklist row records the index of its candidate, and OnFields uses this to get from a
    // clicked row back to the field.
    m_CheckIndex.push_back((int)i);
    if (tIsSpecialFieldAssigned(m_pDoc, m_nSection, role, m_Candidates[i])) m_pFields->Check(item, true);
  }
  m_pFields->Thaw();
}

void CSpecial::OnFields(wxCommandEvent& e) {
  tcLog::LogStr("CSpecial::OnFields");
  GetImprovementProgram().LogUsageEvent("func,CSpecial::OnFields");
  const int item = e.GetInt();
  kwLog(L"CSpecial::OnFields: %d", item);
  if (item < 0 || item >= (int)m_CheckIndex.size()) return;
  const tsSpecialField field = m_Candidates[m_CheckIndex[item]];
  const int role = GetRole();
  // Refused, the ticks show the roles as they stay.
  if (!tSetSpecialField(m_pDoc, m_nSection, role, field, m_pFields->IsChecked(item), this) || role == SPECIAL_FREQ)
    RefreshFields();
}

const CControlIds& CSpecial::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
