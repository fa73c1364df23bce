#include "docconfig/ui/Structure.h"

#include <algorithm>

#include <wx/busyinfo.h>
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

#include "common/DocumentHelpers.h"
#include "common/ElementCreation.h"
#include "common/ErrorReport.h"
#include "common/PreferenceStore.h"
#include "common/StructureClipboard.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/TextCtrl.h"
#include "docconfig/ui/Choosers.h"
#include "docconfig/ui/DlgDTD.h"
#include "docconfig/ui/StructureUI.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/props/Variant.h"

namespace {

using loc::Tr;

// The structure events the page follows.
tcEvent* const kStructureEvents[] = {&Evt_ElementAttributesChanged, &Evt_ElementAttributeDeleted,
                            &Evt_ElementAttributeRenamed,  &Evt_ElementAdded,
                            &Evt_ElementRenamed,           &Evt_ElementDeleted,
                            &Evt_ElementsReordered};

const wchar_t* const kDirections[] = {L"Inherit", L"Left-to-right", L"Right-to-left"};

void Select(wxListCtrl* list, int row) {
  if (row < 0 || row >= list->GetItemCount()) return;
  list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  list->EnsureVisible(row);
}

wxChoice* DirectionChoice(wxWindow* parent, int id) {
  wxChoice* choice = new wxChoice(parent, id);
  for (const wchar_t* d : kDirections) choice->Append(d);
  choice->SetSelection(0);
  return choice;
}

}  // namespace

CStructure::CStructure(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_DefaultTimer(this) {
  for (tcEvent* e : kStructureEvents) e->AddHandler(this, &CStructure::OnDTDEvent);
}

CStructure::~CStructure() {
  FlushDefaultValueNotice();
  for (int i = (int)(sizeof(kStructureEvents) / sizeof(kStructureEvents[0])) - 1; i >= 0; --i) kStructureEvents[i]->RemoveHandler(this);
}

tsStructureEdit CStructure::Edit() { return tsStructureEdit{m_pDoc, this, this}; }

tListChooser CStructure::ListChooser() {
  tcDocument* doc = m_pDoc;
  return [doc](uint32_t& id) { return tChooseListInDialog(doc, id); };
}

void CStructure::Init(tcDocument* doc) {
  m_pDoc = doc;
  m_pDTD = doc ? doc->GetDTD() : nullptr;
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);

  // Allowed children.
  m_pChildrenBox = new wxStaticBox(this, wxID_ANY, Tr("DTD_CHILD_ALL_ELEMENTS"));
  wxStaticBoxSizer* box1 = new wxStaticBoxSizer(m_pChildrenBox, wxVERTICAL);
  wxBoxSizer* lists = new wxBoxSizer(wxHORIZONTAL);
  m_pChildren = new wxListCtrl(this, Id(ID_CHILDREN), wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  m_pChildren->AppendColumn(Tr("DTD_CHILD_HEADING_ELEMENT"), wxLIST_FORMAT_LEFT, 140);
  m_pChildren->AppendColumn(Tr("DTD_CHILD_HEADING_CONSTRAINT"), wxLIST_FORMAT_LEFT, 140);
  lists->Add(m_pChildren, 1, wxEXPAND | wxALL, 2);
  wxBoxSizer* addRemove = new wxBoxSizer(wxVERTICAL);
  addRemove->AddStretchSpacer();
  addRemove->Add(new wxButton(this, Id(ID_CHILD_ADD), Tr("DTD_CHILD_ADD")), 0, wxEXPAND | wxALL, 2);
  addRemove->Add(new wxButton(this, Id(ID_CHILD_REMOVE), Tr("DTD_CHILD_REMOVE")), 0, wxEXPAND | wxALL, 2);
  addRemove->AddStretchSpacer();
  lists->Add(addRemove, 0, wxEXPAND);
  m_pTypes = new wxListCtrl(this, Id(ID_TYPES), wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  m_pTypes->AppendColumn(Tr("DTD_CHILD_HEADING_ELEMENTS"), wxLIST_FORMAT_LEFT, 180);
  lists->Add(m_pTypes, 1, wxEXPAND | wxALL, 2);
  box1->Add(lists, 1, wxEXPAND);
  wxWrapSizer* row = new wxWrapSizer(wxHORIZONTAL);
  wxButton* childUp = new wxButton(this, Id(ID_CHILD_MOVEUP), Tr("DTD_CHILD_MOVE_UP"));
  wxButton* childDown = new wxButton(this, Id(ID_CHILD_MOVEDOWN), Tr("DTD_CHILD_MOVE_DOWN"));
  wxCheckBox* inDocument = new wxCheckBox(this, Id(ID_MOVE_IN_DOCUMENT), L"Move in document");
  inDocument->SetValue(m_bMoveInDocument);
  row->Add(childUp, 0, wxALL, 2);
  row->Add(childDown, 0, wxALL, 2);
  row->Add(inDocument, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  row->Add(new wxStaticText(this, wxID_ANY, Tr("DTD_CHILD_CONSTRAINT")), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT,
           8);
  m_pConstraint = new wxChoice(this, Id(ID_CONSTRAINT));
  for (int c = 0; c < 4; ++c) m_pConstraint->Append(wxString(tGetDTDChildModeName(c)));
  row->Add(m_pConstraint, 0, wxALL, 2);
  m_pPCDATA = new wxCheckBox(this, Id(ID_PCDATA), L"Allow text (PCDATA)");
  row->Add(m_pPCDATA, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  m_pElemDirection = DirectionChoice(this, Id(ID_ELEM_DIRECTION));
  row->Add(m_pElemDirection, 0, wxALL, 2);
  box1->Add(row, 0, wxEXPAND);
  sizer->Add(box1, 2, wxEXPAND | wxALL, 1);
  m_ControlMap.AddControl(L"staticbox_children", m_pChildrenBox, wxID_ANY);
  m_ControlMap.AddControl(L"child_moveup", childUp, Id(ID_CHILD_MOVEUP));
  m_ControlMap.AddControl(L"child_movedn", childDown, Id(ID_CHILD_MOVEDOWN));
  m_ControlMap.AddControl(L"child_moveindocument", inDocument, Id(ID_MOVE_IN_DOCUMENT));
  for (int id : {Id(ID_CHILD_MOVEUP), Id(ID_CHILD_MOVEDOWN), Id(ID_CONSTRAINT), Id(ID_CHILD_ADD), Id(ID_CHILD_REMOVE)})
    FindWindow(id)->Disable();

  // Attributes.
  m_pAttributesBox = new wxStaticBox(this, wxID_ANY, Tr("DTD_ATTRIBUTES"));
  wxStaticBoxSizer* box2 = new wxStaticBoxSizer(m_pAttributesBox, wxVERTICAL);
  m_ControlMap.AddControl(L"staticbox_attributes", m_pAttributesBox, wxID_ANY);
  wxBoxSizer* attrRow = new wxBoxSizer(wxHORIZONTAL);
  m_pAttributes = new wxListCtrl(this, Id(ID_ATTRIBUTES), wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
  m_pAttributes->AppendColumn(Tr("DTD_ATTRIBUTE_HEADING_ATTRIBUTE"), wxLIST_FORMAT_LEFT, 120);
  m_pAttributes->AppendColumn(Tr("DTD_ATTRIBUTE_HEADING_DATATYPE"), wxLIST_FORMAT_LEFT, 160);
  m_pAttributes->AppendColumn(Tr("DTD_ATTRIBUTE_HEADING_TYPE"));
  m_pAttributes->AppendColumn(Tr("DTD_ATTRIBUTE_HEADING_DEFAULT"));
  m_pAttributes->AppendColumn(L"List");
  m_pAttributes->AppendColumn(Tr("DTD_ATTRIBUTE_HEADING_INTERNAL_ID"));
  m_pAttributes->AppendColumn(Tr("Flags"));
  attrRow->Add(m_pAttributes, 1, wxEXPAND | wxALL, 2);
  wxBoxSizer* attrButtons = new wxBoxSizer(wxVERTICAL);
  const std::pair<int, wxString> buttons[] = {{Id(ID_ATTR_ADD), Tr("DTD_ATTRIBUTE_ADD")},
                                              {Id(ID_ATTR_DELETE), Tr("DTD_ATTRIBUTE_DELETE")},
                                              {Id(ID_ATTR_RENAME), Tr("DTD_ATTRIBUTE_RENAME")},
                                              {Id(ID_ATTR_MOVEUP), Tr("DTD_ATTRIBUTE_MOVE_UP")},
                                              {Id(ID_ATTR_MOVEDOWN), Tr("DTD_ATTRIBUTE_MOVE_DOWN")},
                                              {Id(ID_ATTR_LIST), L"List ..."},
                                              {Id(ID_ATTR_UNLIST), L"Unattach list"}};
  for (const auto& b : buttons) attrButtons->Add(new wxButton(this, b.first, b.second), 0, wxEXPAND | wxALL, 1);
  attrButtons->Add(new wxStaticText(this, wxID_ANY, L"Attr. Direction:"), 0, wxTOP | wxLEFT, 4);
  m_pAttrDirection = DirectionChoice(this, Id(ID_ATTR_DIRECTION));
  attrButtons->Add(m_pAttrDirection, 0, wxEXPAND | wxALL, 1);
  attrRow->Add(attrButtons, 0, wxEXPAND);
  box2->Add(attrRow, 1, wxEXPAND);
  for (int id = Id(ID_ATTR_ADD); id <= Id(ID_ATTR_UNLIST); ++id) FindWindow(id)->Disable();
  m_pPCDATA->Disable();
  m_pAttrDirection->Disable();

  wxBoxSizer* values = new wxBoxSizer(wxHORIZONTAL);
  values->Add(new wxStaticText(this, wxID_ANY, Tr("DTD_ATTRIBUTE_DATATYPE")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  m_pDataType = new wxChoice(this, Id(ID_ATTR_DATATYPE));
  for (int t = 0; t < 6; ++t) m_pDataType->Append(wxString(tGetAttributeDataTypeName(t)));
  values->Add(m_pDataType, 0, wxALL, 2);
  values->Add(new wxStaticText(this, wxID_ANY, Tr("DTD_ATTRIBUTE_TYPE")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  m_pDefaultType = new wxChoice(this, Id(ID_ATTR_DEFTYPE));
  for (int d : tDefaultTypeOrder()) m_pDefaultType->Append(wxString(tGetAttrDefaultTypeString(d)));
  values->Add(m_pDefaultType, 0, wxALL, 2);
  values->Add(new wxStaticText(this, wxID_ANY, Tr("DTD_ATTRIBUTE_DEFAULT")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  m_pDefault = new CTextCtrl(this, Id(ID_ATTR_DEFAULT), false, wxEmptyString, tGUID(), wxDefaultPosition, wxDefaultSize,
                             false, false, nullptr, 0);
  // The choices' longest entries would leave the default field no room.
  m_pDataType->SetMinSize(wxSize(130, -1));
  m_pDefaultType->SetMinSize(wxSize(130, -1));
  m_pDefault->SetMinSize(wxSize(120, -1));
  values->Add(m_pDefault, 1, wxALL, 2);
  box2->Add(values, 0, wxEXPAND);
  for (wxWindow* w : {(wxWindow*)m_pDataType, (wxWindow*)m_pDefaultType, (wxWindow*)m_pDefault}) w->Disable();
  sizer->Add(box2, 3, wxEXPAND | wxALL, 1);
  SetSizer(sizer);

  const wxFont font = tStructureListFont();
  for (wxListCtrl* list : {m_pTypes, m_pChildren, m_pAttributes}) list->SetFont(font);

  const wchar_t* moveTip =
      L"Use these to specify desired relative order of child elements (under the selected element) for their order in "
      L"the actual document data (and Tree View). Untick 'Move in document' to change DTD only and prevent changing "
      L"existing cases. Note for 'Allow PCDATA' elements, this order is ignored and free ordering allowed in Tree "
      L"View. Note also that output ordering can be changed independently in the styles (except for PCDATA parents, "
      L"in which case the freely defined data order is used in the output too).";
  m_ToolTips[L"child_moveup"] = moveTip;
  m_ToolTips[L"child_movedn"] = moveTip;
  m_ToolTips[L"child_moveindocument"] =
      L"If unticked, 'Move up' and 'Move down' will affect the DTD only and not existing cases within the document "
      L"data (though this could result in order validation errors in existing data). If you have mixed child ordering "
      L"in the data (e.g. A,B,A) then leaving it ticked may break mixed ordering cases (e.g. make it A,A,B), but is "
      L"usually otherwise safe. If unsure, make a backup of your document first, and use Compare/Merge to see what "
      L"this changes.";
  tApplyControlTooltipsByName(m_ControlMap, m_ToolTips);

  Bind(wxEVT_BUTTON, &CStructure::OnAddChild, this, Id(ID_CHILD_ADD));
  Bind(wxEVT_BUTTON, &CStructure::OnRemChild, this, Id(ID_CHILD_REMOVE));
  Bind(wxEVT_BUTTON, &CStructure::OnElementMoveUp, this, Id(ID_CHILD_MOVEUP));
  Bind(wxEVT_BUTTON, &CStructure::OnElementMoveDn, this, Id(ID_CHILD_MOVEDOWN));
  Bind(wxEVT_CHECKBOX, &CStructure::OnMoveInDocument, this, Id(ID_MOVE_IN_DOCUMENT));
  Bind(wxEVT_CHOICE, &CStructure::OnConstraint, this, Id(ID_CONSTRAINT));
  Bind(wxEVT_CHECKBOX, &CStructure::OnCheckPCDATA, this, Id(ID_PCDATA));
  Bind(wxEVT_CHOICE, &CStructure::OnElemDirection, this, Id(ID_ELEM_DIRECTION));
  Bind(wxEVT_CHOICE, &CStructure::OnAttrDirection, this, Id(ID_ATTR_DIRECTION));
  Bind(wxEVT_LIST_ITEM_SELECTED, &CStructure::OnListChildRelations, this, Id(ID_CHILDREN));
  Bind(wxEVT_LIST_ITEM_SELECTED, &CStructure::OnListElements, this, Id(ID_TYPES));
  Bind(wxEVT_LIST_ITEM_SELECTED, &CStructure::OnListAttr, this, Id(ID_ATTRIBUTES));
  Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CStructure::OnListRightClickChildRelations, this, Id(ID_CHILDREN));
  Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CStructure::OnListAttrRightClick, this, Id(ID_ATTRIBUTES));
  Bind(wxEVT_MENU, &CStructure::OnAttrCommand, this, Id(ID_MENU_COPY_CHILDREN), Id(ID_MENU_NEW_ATTR_ID));
  Bind(wxEVT_MENU, &CStructure::OnAttrCommand, this, Id(ID_MENU_TOGGLE_READONLY));
  Bind(wxEVT_MENU, &CStructure::OnAttrCommand, this, Id(ID_MENU_CLEAR_FLAGS), Id(ID_MENU_TOGGLE_NOF1));
  Bind(wxEVT_BUTTON, &CStructure::OnAttrAdd, this, Id(ID_ATTR_ADD));
  Bind(wxEVT_BUTTON, &CStructure::OnAttrDel, this, Id(ID_ATTR_DELETE));
  Bind(wxEVT_BUTTON, &CStructure::OnAttrRename, this, Id(ID_ATTR_RENAME));
  Bind(wxEVT_BUTTON, &CStructure::OnAttrMoveUp, this, Id(ID_ATTR_MOVEUP));
  Bind(wxEVT_BUTTON, &CStructure::OnAttrMoveDn, this, Id(ID_ATTR_MOVEDOWN));
  Bind(wxEVT_BUTTON, &CStructure::OnAttrAttachList, this, Id(ID_ATTR_LIST));
  Bind(wxEVT_BUTTON, &CStructure::OnAttrDetachList, this, Id(ID_ATTR_UNLIST));
  Bind(wxEVT_CHOICE, &CStructure::OnAttrType, this, Id(ID_ATTR_DATATYPE));
  Bind(wxEVT_CHOICE, &CStructure::OnAttrDefaultType, this, Id(ID_ATTR_DEFTYPE));
  Bind(wxEVT_TEXT, &CStructure::OnAttrDefault, this, Id(ID_ATTR_DEFAULT));
  Bind(wxEVT_TIMER, &CStructure::OnDefaultTimer, this);
  m_pDefault->Bind(wxEVT_KILL_FOCUS, &CStructure::OnDefaultKillFocus, this);
}

// ----------------------------------------------------------------- selection

void CStructure::ShowElement(int row, tcElement* e) {
  FlushDefaultValueNotice();
  m_pElement = e;
  m_nElement = e ? row : -1;
  m_pPCDATA->Enable(e != nullptr);
  RefreshChildList();
  m_pPCDATA->SetValue(e && e->AllowsPCDATA());
  m_pElemDirection->Enable(e != nullptr);
  m_pElemDirection->SetSelection(tElementDirectionChoice(e));
  ShowElementAttributes();
  if (e && m_pChildren->GetItemCount() > 0) SelectChildRow(0);
  if (e && m_pAttributes->GetItemCount() > 0) SelectAttrRow(0);
}

void CStructure::InsertElementListRow(int row, tcElement* e) {
  const tcDocDTDInfo* names = m_pDlg ? m_pDlg->GetNames() : nullptr;
  m_pTypes->InsertItem(row, wxString(tGetElementListName(e, names)));
  m_pTypes->SetItemData(row, (long)e->GetID());
  if (e->HasFlag(ELEMENTFLAG_NOCHILD)) m_pTypes->SetItemTextColour(row, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
}

void CStructure::RefreshChildList() {
  m_nChild = -1;
  m_pChildren->DeleteAllItems();
  m_pConstraint->SetSelection(wxNOT_FOUND);
  for (int id : {Id(ID_CHILD_MOVEUP), Id(ID_CHILD_MOVEDOWN), Id(ID_CONSTRAINT), Id(ID_CHILD_ADD), Id(ID_CHILD_REMOVE)})
    FindWindow(id)->Disable();
  if (m_nElement >= 0 && m_pElement)
    for (int i = 0; i < m_pElement->GetNumChildElements(); ++i) InsertChildRow(i, m_pElement->GetChildElement(i));
  UpdateChildControls();
}

void CStructure::InsertChildRow(int row, const tcChildRelation& relation) {
  const tcDocDTDInfo* names = m_pDlg ? m_pDlg->GetNames() : nullptr;
  m_pChildren->InsertItem(row, wxString(tGetElementListName(relation.pElement, names)));
  m_pChildren->SetItem(row, 1, wxString(tGetDTDChildModeName(relation.nConstraint)));
  const bool readOnly = m_pElement && (m_pElement->GetChildFlags(row) & CHILDFLAG_READONLY);
  m_pChildren->SetItemTextColour(
      row, wxSystemSettings::GetColour(readOnly ? wxSYS_COLOUR_GRAYTEXT : wxSYS_COLOUR_WINDOWTEXT));
}

void CStructure::UpdateChildControls() {
  const tsChildControls c = tGetChildControls(m_pDTD, m_pElement, m_nChild, m_nType);
  FindWindow(Id(ID_CHILD_MOVEUP))->Enable(c.moveUp);
  FindWindow(Id(ID_CHILD_MOVEDOWN))->Enable(c.moveDown);
  m_pConstraint->Enable(c.constraint);
  FindWindow(Id(ID_CHILD_REMOVE))->Enable(c.remove);
  FindWindow(Id(ID_CHILD_ADD))->Enable(c.add);
  UpdateAttributeEnabling();
}

void CStructure::ShowElementAttributes() {
  m_bUpdating = true;
  m_nAttr = -1;
  m_pAttributes->DeleteAllItems();
  const wxString suffix = m_pElement ? L" [" + wxString(m_pElement->GetName()) + L"]" : wxString();
  m_pAttributesBox->SetLabel(Tr("DTD_ATTRIBUTES") + suffix);
  m_pChildrenBox->SetLabel(Tr("DTD_CHILD_ALL_ELEMENTS") + suffix);
  m_pDefault->ChangeValue(wxEmptyString);
  m_pDataType->SetSelection(wxNOT_FOUND);
  m_pDefaultType->SetSelection(wxNOT_FOUND);
  m_pAttrDirection->SetSelection(0);
  m_bUpdating = false;
  if (m_nElement >= 0 && m_pElement)
    for (int i = 0; i < m_pElement->GetNumAttributes(); ++i) InsertAttributeRow(i, m_pElement->GetAttribute(i));
  FitAttributeColumns();
  UpdateAttributeEnabling();
}

void CStructure::FitAttributeColumns() {
  // No text cut: each column at least as wide as its header and its texts.
  for (int c = 0; c < m_pAttributes->GetColumnCount(); ++c) {
    const int minimum = c == 0 ? 120 : c == 1 ? 160 : 0;
    m_pAttributes->SetColumnWidth(c, wxLIST_AUTOSIZE_USEHEADER);
    int width = m_pAttributes->GetColumnWidth(c);
    if (m_pAttributes->GetItemCount() > 0) {
      m_pAttributes->SetColumnWidth(c, wxLIST_AUTOSIZE);
      width = std::max(width, m_pAttributes->GetColumnWidth(c));
    }
    m_pAttributes->SetColumnWidth(c, std::max(minimum, width + 8));
  }
}

void CStructure::InsertAttributeRow(int row, tcAttribute* a) {
  m_pAttributes->InsertItem(row, wxString(a->GetName()));
  SetAttributeRowColumns(row, a);
  if (a->TestFlag(ATTRFLAG_READONLY) || (m_pElement && m_pElement->HasFlag(ELEMENTFLAG_LOCKATTRIBUTES)))
    m_pAttributes->SetItemTextColour(row, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
}

void CStructure::SetAttributeRowColumns(int row, tcAttribute* a) {
  if (!a || row < 0 || row >= m_pAttributes->GetItemCount()) return;
  m_pAttributes->SetItem(row, 1, wxString(tGetAttributeDataTypeName(a->GetType())));
  m_pAttributes->SetItem(row, 2, wxString(tGetAttrDefaultTypeString(a->GetDefaultType())));
  m_pAttributes->SetItem(row, 3, wxString(a->GetDefault()));
  m_pAttributes->SetItem(row, 4, a->GetList() ? wxString(a->GetList()->GetName()) : wxString());
  m_pAttributes->SetItem(row, 5, wxString(GetAttributeIDText(a)));
  m_pAttributes->SetItem(row, 6, wxString(GetAttributeFlagsAsString(a)));
}

tcAttribute* CStructure::SelectedAttribute() const {
  return m_pElement && m_nElement >= 0 && m_nAttr >= 0 ? m_pElement->GetAttribute(m_nAttr) : nullptr;
}

void CStructure::UpdateAttributeControls() {
  m_bUpdating = true;
  tcAttribute* a = SelectedAttribute();
  m_pDefault->ChangeValue(a ? wxString(a->GetDefault()) : wxString());
  m_pDataType->SetSelection(a && a->GetType() >= 0 && a->GetType() < 6 ? a->GetType() : wxNOT_FOUND);
  m_pDefaultType->SetSelection(a ? tFindDefaultTypeIndex(a->GetDefaultType()) : wxNOT_FOUND);
  m_pAttrDirection->SetSelection(tAttributeDirectionChoice(a));
  m_bUpdating = false;
  UpdateAttributeEnabling();
}

void CStructure::ReloadAttributeControls(bool keepDataType) {
  tcAttribute* a = SelectedAttribute();
  if (!a) return;
  m_bUpdating = true;
  SetAttributeRowColumns(m_nAttr, a);
  FitAttributeColumns();
  m_pDefaultType->SetSelection(tFindDefaultTypeIndex(a->GetDefaultType()));
  m_pDefault->ChangeValue(wxString(a->GetDefault()));
  if (!keepDataType) m_pDataType->SetSelection(a->GetType() >= 0 && a->GetType() < 6 ? a->GetType() : wxNOT_FOUND);
  m_bUpdating = false;
}

void CStructure::UpdateAttributeEnabling() {
  const bool updating = m_bUpdating;
  m_bUpdating = true;
  const tsAttributeControls c = tGetAttributeControls(m_nElement >= 0 ? m_pElement : nullptr, m_nAttr);
  m_pDefaultType->Enable(c.defaultType);
  m_pDefault->Enable(c.defaultValue);
  m_pDataType->Enable(c.dataType);
  FindWindow(Id(ID_ATTR_ADD))->Enable(c.add);
  FindWindow(Id(ID_ATTR_DELETE))->Enable(c.remove);
  FindWindow(Id(ID_ATTR_RENAME))->Enable(c.rename);
  FindWindow(Id(ID_ATTR_MOVEUP))->Enable(c.moveUp);
  FindWindow(Id(ID_ATTR_MOVEDOWN))->Enable(c.moveDown);
  FindWindow(Id(ID_ATTR_LIST))->Enable(c.attachList);
  FindWindow(Id(ID_ATTR_UNLIST))->Enable(c.detachList);
  m_pAttrDirection->Enable(c.direction);
  m_bUpdating = updating;
}

void CStructure::SelectListRow(wxListCtrl* list, int id, int current, int row,
                               void (CStructure::*handler)(wxListEvent&)) {
  Select(list, row);
  // The list reports no selection the program makes: its handler runs here.
  if (row >= 0 && row < list->GetItemCount() && current != row) {
    wxListEvent event(wxEVT_LIST_ITEM_SELECTED, id);
    event.m_itemIndex = row;
    (this->*handler)(event);
  }
}

void CStructure::SelectChildRow(int row) {
  SelectListRow(m_pChildren, Id(ID_CHILDREN), m_nChild, row, &CStructure::OnListChildRelations);
}

void CStructure::SelectTypeRow(int row) { SelectListRow(m_pTypes, Id(ID_TYPES), m_nType, row, &CStructure::OnListElements); }

void CStructure::SelectAttrRow(int row) {
  SelectListRow(m_pAttributes, Id(ID_ATTRIBUTES), m_nAttr, row, &CStructure::OnListAttr);
}

void CStructure::OnListChildRelations(wxListEvent& event) {
  m_nChild = (int)event.GetIndex();
  if (m_pElement && m_nChild < m_pElement->GetNumChildElements())
    m_pConstraint->SetSelection(m_pElement->GetChildElement(m_nChild).nConstraint);
  else
    m_pConstraint->SetSelection(wxNOT_FOUND);
  UpdateChildControls();
}

void CStructure::OnListElements(wxListEvent& event) {
  m_nType = (int)event.GetIndex();
  FindWindow(Id(ID_CHILD_ADD))->Enable(tGetChildControls(m_pDTD, m_pElement, m_nChild, m_nType).add);
}

void CStructure::OnListAttr(wxListEvent& event) {
  FlushDefaultValueNotice();
  m_nAttr = (int)event.GetIndex();
  kwLog(L"OnListAttr(%d)", m_nAttr);
  UpdateAttributeControls();
}

void CStructure::OnDTDEvent(tcEvent* evt, void* owner, void* p1, void* p2) {
  CStructure* page = static_cast<CStructure*>(owner);
  if (evt == &Evt_ElementAttributeDeleted) {
    if (p1 && p1 != page->m_pElement) return;
    const long row = (long)reinterpret_cast<intptr_t>(p2);
    if (row >= 0 && row < page->m_pAttributes->GetItemCount()) page->m_pAttributes->DeleteItem(row);
    page->m_nAttr = -1;
    page->UpdateAttributeControls();
  } else if (evt == &Evt_ElementAttributeRenamed) {
    tcAttribute* a = static_cast<tcAttribute*>(p2);
    if (!a || !page->m_pElement || a->GetElement() != page->m_pElement) return;
    const int row = page->m_pElement->FindAttributeIndex(a);
    if (row >= 0 && row < page->m_pAttributes->GetItemCount()) page->m_pAttributes->SetItem(row, 0, wxString(a->GetName()));
  }
}

// ----------------------------------------------------------------- element types

void CStructure::DoElementAdd() {
  tcElement* e = tStructAddElementType(Edit());
  if (!e || !m_pDlg) return;
  const int row = m_pDTD->GetNumElements() - 1;
  m_pDlg->List_InsertElement(row, e);
  m_pDlg->FitElementListColumns();
  m_pDlg->SelectElementRow(row);
}

void CStructure::DoElementRename() {
  if (m_nElement < 0 || !m_pElement) return;
  if (!tStructRenameElementType(Edit(), m_pElement)) return;
  const wxString name(m_pElement->GetName());
  m_pDlgElementList->SetItemText(m_nElement, name);
  m_pTypes->SetItemText(m_nElement, name);
  const int self = m_pElement->FindChild(m_pElement);
  if (self >= 0) m_pChildren->SetItemText(self, name);
  m_pDlg->FitElementListColumns();
}

void CStructure::DoElementRemove() {
  const int row = m_nElement;
  tcElement* e = m_pElement;
  if (row < 0 || !e) return;
  const int self = e->FindChild(e);
  bool removed;
  {
    wxBusyCursor busy;
    removed = tStructRemoveElementType(Edit(), e);
  }
  if (!removed) return;
  // The type is gone: nothing may read it any more.
  m_pElement = nullptr;
  m_nElement = -1;
  if (self >= 0 && self < m_pChildren->GetItemCount()) m_pChildren->DeleteItem(self);
  m_pTypes->DeleteItem(row);
  if (m_nType >= m_pTypes->GetItemCount()) m_nType = -1;
  m_pDlgElementList->DeleteItem(row);
  const int count = m_pDlgElementList->GetItemCount();
  m_pDlg->SelectElementRow(row < count ? row : count - 1);
}

void CStructure::DoElemMoveU() {
  const int r = m_nElement;
  if (!m_pElement || r < 3) return;
  const int to = tStructMoveElementType(Edit(), r, true);
  if (to < 0) return;
  m_nElement = to;
  m_pDlgElementList->DeleteItem(to);
  m_pTypes->DeleteItem(to);
  m_pDlg->List_InsertElement(r, m_pDTD->GetElement(r));
  m_pDlgElementList->EnsureVisible(to);
  if (to > 0) m_pDlgElementList->EnsureVisible(to - 1);
  m_pDlg->ElementMoved(to);
}

void CStructure::DoElemMoveD() {
  const int r = m_nElement;
  if (!m_pElement) return;
  const int to = tStructMoveElementType(Edit(), r, false);
  if (to < 0) return;
  m_nElement = to;
  m_pDlgElementList->DeleteItem(to);
  m_pTypes->DeleteItem(to);
  m_pDlg->List_InsertElement(r, m_pDTD->GetElement(r));
  m_pDlgElementList->EnsureVisible(to);
  m_pDlg->ElementMoved(to);
}

void CStructure::DoSortElements() {
  CDlgSelectSortMethod chooser(m_pDoc, this, CDlgSelectSortMethod::MODE_METHODS, -1,
                               g_LocEngine.FindTranslation("DTD_LISTS_LISTITEMS_SORT_SELECT_HELP").c_str());
  if (chooser.ShowModal() == wxID_CANCEL) return;
  tcSort* sort = tStructSortForMethod(m_pDoc, chooser.GetChosen());
  if (!sort) return;
  wxBusyCursor busy;
  tcElement* current = m_pElement;
  if (!tStructSortElementTypes(Edit(), sort)) return;
  m_pDlgElementList->DeleteAllItems();
  m_pElement = nullptr;
  m_nElement = -1;
  m_pTypes->DeleteAllItems();
  m_nType = -1;
  int found = -1;
  for (int i = 0; i < m_pDTD->GetNumElements(); ++i) {
    m_pDlg->List_InsertElement(i, m_pDTD->GetElement(i));
    if (m_pDTD->GetElement(i) == current) found = i;
  }
  m_pDlg->FitElementListColumns();
  m_pDlg->SelectElementRow(found);
}

// ----------------------------------------------------------------- allowed children

void CStructure::OnAddChild(wxCommandEvent&) {
  if (!m_pElement || m_nType < 0) return;
  const int index = tStructAddChild(Edit(), m_pElement, m_pDTD->GetElement(m_nType));
  if (index < 0) return;
  InsertChildRow(index, m_pElement->GetChildElement(index));
  SelectChildRow(index);
  m_pDlg->OnElementSelectionChanged();  // the containment colours
}

void CStructure::OnRemChild(wxCommandEvent&) {
  if (!m_pElement || m_nChild < 0) return;
  if (!tStructRemoveChild(Edit(), m_pElement, m_nChild)) return;
  m_pChildren->DeleteItem(m_nChild);
  const int n = m_pElement->GetNumChildElements();
  if (m_nChild >= n) m_nChild = n - 1;
  if (m_nChild >= 0) {
    const int row = m_nChild;
    m_nChild = -1;
    SelectChildRow(row);
  }
  UpdateChildControls();
  m_pDlg->OnElementSelectionChanged();
}

void CStructure::OnConstraint(wxCommandEvent&) {
  if (m_nElement < 0 || m_nChild < 0 || !m_pElement) return;
  const int constraint = m_pConstraint->GetSelection();
  if (tStructSetChildConstraint(Edit(), m_pElement, m_nChild, constraint))
    m_pChildren->SetItem(m_nChild, 1, wxString(tGetDTDChildModeName(constraint)));
}

void CStructure::OnCheckPCDATA(wxCommandEvent&) {
  if (m_pElement) tStructSetAllowText(Edit(), m_pElement, m_pPCDATA->GetValue());
}

void CStructure::OnElemDirection(wxCommandEvent&) {
  if (m_pElement) tStructSetElementDirection(Edit(), m_pElement, m_pElemDirection->GetSelection());
}

void CStructure::OnMoveInDocument(wxCommandEvent&) {
  m_bMoveInDocument = static_cast<wxCheckBox*>(FindWindow(Id(ID_MOVE_IN_DOCUMENT)))->GetValue();
}

void CStructure::OnElementMoveUp(wxCommandEvent&) {
  if (!m_pElement || m_nChild <= 0) return;
  const int r = m_nChild;
  wxBusyCursor busy;
  if (tStructMoveChild(Edit(), m_pElement, r, true, m_bMoveInDocument) < 0) return;
  m_nChild = r - 1;
  m_pChildren->DeleteItem(r - 1);
  InsertChildRow(r, m_pElement->GetChildElement(r));
  m_pChildren->EnsureVisible(r - 1);
  if (r - 1 > 0) m_pChildren->EnsureVisible(r - 2);
  UpdateChildControls();
}

void CStructure::OnElementMoveDn(wxCommandEvent&) {
  if (!m_pElement || m_nChild < 0) return;
  const int r = m_nChild;
  wxBusyCursor busy;
  if (tStructMoveChild(Edit(), m_pElement, r, false, m_bMoveInDocument) < 0) return;
  m_nChild = r + 1;
  m_pChildren->DeleteItem(r + 1);
  InsertChildRow(r, m_pElement->GetChildElement(r));
  m_pChildren->EnsureVisible(r + 1);
  UpdateChildControls();
}

void CStructure::OnListRightClickChildRelations(wxListEvent&) {
  if (!m_pElement) return;
  wxMenu menu;
  menu.Append(Id(ID_MENU_SYNC_ORDER), L"Synchronize output order in styles",
              L"Set styles ordering to be the same as the order in this list of allowed child elements");
  menu.Enable(Id(ID_MENU_SYNC_ORDER), m_pElement->GetNumChildElements() > 1);
  menu.Append(Id(ID_MENU_SYNC_ORDER_ALL), L"Synchronize output order in styles for ALL elements",
              L"Set styles ordering to be the same as the order in this list of allowed child elements for ALL "
              L"elements in the DTD");
  menu.Append(Id(ID_MENU_COPY_CHILDREN), L"Copy child element list", L"Copy list of allowed child elements to system clipboard");
  menu.Append(Id(ID_MENU_REMOVE_DUPLICATES), L"[beta] Remove duplicate allowed child elements",
              L"[beta] Remove duplicate allowed child elements");
  menu.AppendSeparator();
  menu.Append(wxID_CANCEL, L"Cancel");
  PopupMenu(&menu);
}

// ----------------------------------------------------------------- attributes

void CStructure::OnAttrAdd(wxCommandEvent&) {
  tcAttribute* a = m_nElement >= 0 ? tStructAddAttribute(Edit(), m_pElement) : nullptr;
  if (!a) return;
  const int row = m_pElement->GetNumAttributes() - 1;
  InsertAttributeRow(row, a);
  FitAttributeColumns();
  SelectAttrRow(row);
}

void CStructure::OnAttrDel(wxCommandEvent&) {
  const int r = m_nAttr;
  tcAttribute* a = SelectedAttribute();
  if (!a || !tStructDeleteAttribute(Edit(), m_pElement, a)) return;
  const int count = m_pAttributes->GetItemCount();
  const int row = r < count ? r : count - 1;
  if (row >= 0) SelectAttrRow(row);
}

void CStructure::OnAttrRename(wxCommandEvent&) {
  if (tcAttribute* a = SelectedAttribute()) tStructRenameAttribute(Edit(), m_pElement, a);
}

void CStructure::OnAttrMoveUp(wxCommandEvent&) {
  const int r = m_nAttr;
  if (!SelectedAttribute() || r <= 0) return;
  {
    wxBusyCursor busy;
    if (tStructMoveAttribute(Edit(), m_pElement, r, true) < 0) return;
  }
  m_nAttr = r - 1;
  m_pAttributes->DeleteItem(r - 1);
  InsertAttributeRow(r, m_pElement->GetAttribute(r));
  UpdateAttributeEnabling();
}

void CStructure::OnAttrMoveDn(wxCommandEvent&) {
  const int r = m_nAttr;
  if (!SelectedAttribute()) return;
  {
    wxBusyCursor busy;
    if (tStructMoveAttribute(Edit(), m_pElement, r, false) < 0) return;
  }
  m_nAttr = r + 1;
  m_pAttributes->DeleteItem(r + 1);
  InsertAttributeRow(r, m_pElement->GetAttribute(r));
  UpdateAttributeEnabling();
}

void CStructure::OnAttrType(wxCommandEvent&) {
  tcAttribute* a = SelectedAttribute();
  const int type = m_pDataType->GetSelection();
  if (!a || type == a->GetType()) return;
  if (tStructChangeAttributeType(Edit(), m_pElement, a, type, ListChooser())) {
    ReloadAttributeControls(true);
    UpdateAttributeEnabling();
  } else {
    m_pDataType->SetSelection(a->GetType());
  }
}

void CStructure::OnAttrDefaultType(wxCommandEvent&) {
  tcAttribute* a = SelectedAttribute();
  const int position = m_pDefaultType->GetSelection();
  if (!a || position < 0 || position >= (int)tDefaultTypeOrder().size()) return;
  if (tStructSetDefaultType(Edit(), m_pElement, a, tDefaultTypeOrder()[position], ListChooser())) {
    ReloadAttributeControls(false);
    UpdateAttributeEnabling();
  } else {
    m_pDefaultType->SetSelection(tFindDefaultTypeIndex(a->GetDefaultType()));
  }
}

void CStructure::OnAttrDefault(wxCommandEvent&) {
  if (m_bUpdating) return;
  tcAttribute* a = SelectedAttribute();
  if (!a) return;
  tStructSetDefaultValue(Edit(), m_pElement, a, m_pDefault->GetValue().ToStdWstring());
  m_pAttributes->SetItem(m_nAttr, 3, wxString(a->GetDefault()));
  // One structure notice when typing pauses, the field is left or the page goes.
  m_bDefaultPending = true;
  m_DefaultTimer.StartOnce(600);
}

void CStructure::FlushDefaultValueNotice() {
  m_DefaultTimer.Stop();
  if (!m_bDefaultPending) return;
  m_bDefaultPending = false;
  tDTDStructureHasChanged(m_pDoc, true, nullptr);
}

void CStructure::OnDefaultTimer(wxTimerEvent&) { FlushDefaultValueNotice(); }

void CStructure::OnDefaultKillFocus(wxFocusEvent& event) {
  FlushDefaultValueNotice();
  event.Skip();
}

void CStructure::OnAttrAttachList(wxCommandEvent&) {
  tcAttribute* a = SelectedAttribute();
  if (!a || !tStructAttachList(Edit(), m_pElement, a, ListChooser())) return;
  SetAttributeRowColumns(m_nAttr, a);
  FitAttributeColumns();
  UpdateAttributeEnabling();
}

void CStructure::OnAttrDetachList(wxCommandEvent&) {
  tcAttribute* a = SelectedAttribute();
  if (!a || !tStructDetachList(Edit(), m_pElement, a)) return;
  SetAttributeRowColumns(m_nAttr, a);
  FitAttributeColumns();
  UpdateAttributeEnabling();
}

void CStructure::OnAttrDirection(wxCommandEvent&) {
  if (tcAttribute* a = SelectedAttribute()) tStructSetAttributeDirection(Edit(), a, m_pAttrDirection->GetSelection());
}

void CStructure::OnListAttrRightClick(wxListEvent&) {
  if (!m_pElement) return;
  tcAttribute* a = SelectedAttribute();
  wxMenu menu;
  bool items = false;
  if (m_pElement->GetNumAttributes() > 0) {
    menu.Append(Id(ID_MENU_COPY_ATTRIBUTES), L"Copy attribute list", L"Copy attribute list to system clipboard");
    menu.AppendSeparator();
    items = true;
  }
  if (a) {
    menu.Append(Id(ID_MENU_TOGGLE_READONLY),
                L"[Experimental][Advanced] Toggle attribute read-only flag that prevents DTD changes [Make backups "
                L"first if you try changing this]");
    menu.AppendSeparator();
    menu.Append(Id(ID_MENU_CLEAR_FLAGS), L"[Advanced] Clear attribute flags");
    menu.Append(Id(ID_MENU_TOGGLE_NOF1),
                L"[Experimental][Advanced] Toggle attribute NOF1 flag that causes attribute to not appear under "
                L"Attributes F1/F2 by default");
    menu.AppendSeparator();
  }
  const uint32_t type = m_pElement->GetID();
  if (!tIsSpecialElementID(type) && a && !a->HasFlag(ATTRFLAG_READONLY)) {
    if (type == 9) {
      menu.Append(Id(ID_MENU_SET_ATTR_ID_FIRST) + 1, L"[Advanced] Change ID to special type attribute ID 'Example' [AttrID 1]");
      menu.Append(Id(ID_MENU_SET_ATTR_ID_FIRST) + 2,
                  L"[Advanced] Change ID to special type attribute ID 'Translation' [AttrID 2]");
      menu.Append(Id(ID_MENU_SET_ATTR_ID_FIRST) + 3, L"[Advanced] Change ID to special type attribute ID 'Source' [AttrID 3]");
      menu.Append(Id(ID_MENU_NEW_ATTR_ID), L"[Advanced] Generate new attribute ID");
      items = true;
    } else if (type == 10) {
      menu.Append(Id(ID_MENU_SET_ATTR_ID_FIRST) + 1,
                  L"[Advanced] Change ID to special type attribute ID 'Definition' [AttrID 1]");
      menu.Append(Id(ID_MENU_NEW_ATTR_ID), L"[Advanced] Generate new attribute ID");
      items = true;
    } else if (type == 4) {
      if (a->GetDefaultType() == ATTRDEF_AUTONUMBER) {
        menu.Append(Id(ID_MENU_SET_ATTR_ID_FIRST) + 6,
                    L"[Advanced] Change ID to special type attribute ID for 'Auto Homonym Number' [AttrID 6]");
        items = true;
      }
    } else {
      tcProperties* options = tPreferenceStore();
      const bool developer = tIsDevBuild() || (options && options->GetBool(L"/App", L"DeveloperTools", false));
      if (developer) {
        menu.Append(Id(ID_MENU_NEW_ATTR_ID), L"[Advanced] Generate new attribute ID");
        items = true;
      }
    }
  }
  if (!items) return;
  menu.AppendSeparator();
  menu.Append(wxID_CANCEL, L"Cancel");
  PopupMenu(&menu);
}

void CStructure::OnAttrCommand(wxCommandEvent& event) {
  tcDebugInfo scope("CStructure::OnAttrCommand");
  tcLog::LogStr("CStructure::OnAttrCommand");
  if (!m_pElement) return;
  const int id = event.GetId();
  const tsStructureEdit edit = Edit();
  switch (Ids().Index(id)) {
    case ID_MENU_COPY_CHILDREN: tCopyAllowedChildElementsListToClipboard(m_pElement); return;
    case ID_MENU_COPY_ATTRIBUTES: tCopyAttributeListToClipboard(m_pElement); return;
    case ID_MENU_SYNC_ORDER:
    case ID_MENU_SYNC_ORDER_ALL:
      tStructSyncOutputOrder(edit, id == Id(ID_MENU_SYNC_ORDER) ? m_pElement : nullptr);
      return;
    case ID_MENU_REMOVE_DUPLICATES:
      if (tStructRemoveDuplicateChildren(edit, m_pElement)) RefreshChildList();
      return;
    default: break;
  }
  tcAttribute* a = m_pElement->GetAttribute(m_nAttr);
  if (!a) return;
  if (id == Id(ID_MENU_CLEAR_FLAGS) || id == Id(ID_MENU_TOGGLE_NOF1)) {
    if (tcInterface* controller = FindNamedInterface("controller"))
      controller->ICallMethodNew(id == Id(ID_MENU_CLEAR_FLAGS) ? "AttributeSetFlags" : "AttributeToggleFlag",
                                 {tcVariant(a), tcVariant(id == Id(ID_MENU_CLEAR_FLAGS) ? 0 : (int)ATTRFLAG_NOF1),
                                  tcVariant(m_pDoc)});
    return;
  }
  bool changed = false;
  if (id == Id(ID_MENU_TOGGLE_READONLY)) {
    changed = tStructToggleAttributeReadOnly(edit, a);
    if (changed) UpdateAttributeEnabling();
    return;
  }
  if (id == Id(ID_MENU_NEW_ATTR_ID))
    changed = tStructGenerateAttributeID(edit, m_pElement, a);
  else if (id >= Id(ID_MENU_SET_ATTR_ID_FIRST) && id <= Id(ID_MENU_SET_ATTR_ID_LAST))
    changed = tStructSetAttributeID(edit, m_pElement, a, (uint32_t)(id - Id(ID_MENU_SET_ATTR_ID_FIRST)));
  if (changed)
    for (int i = 0; i < m_pElement->GetNumAttributes() && i < m_pAttributes->GetItemCount(); ++i)
      m_pAttributes->SetItem(i, 5, wxString(GetAttributeIDText(m_pElement->GetAttribute(i))));
}

const CControlIds& CStructure::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
