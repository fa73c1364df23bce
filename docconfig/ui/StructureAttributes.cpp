/*
 * Runs the attribute part of the structure page: the list of the shown element type's attributes,
 * the buttons beside it and the fields with the selected attribute's values. Edits go through the
 * tStruct functions with the host's Edit(), after which the methods here refresh the row and
 * fields; rows of deleted and renamed attributes are instead changed by structure events. A list
 * row, the attribute's index in its element type and m_nAttr are kept the same number. Typing a
 * default value stores it at once but holds back the structure notice, so FlushDefaultValueNotice
 * has to run before the selection moves on.
 */
#include "docconfig/ui/StructureAttributes.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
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
#include "common/Privileges.h"
#include "common/StructureClipboard.h"
#include "common/ui/TextCtrl.h"
#include "docconfig/ui/Choosers.h"
#include "docconfig/ui/Structure.h"
#include "docconfig/ui/StructureUI.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "common/ui/ControlHelpers.h"

namespace {

using loc::Tr;

// The structure events the part follows.
tcEvent* const kAttributeListEvents[] = {&Evt_ElementAttributeDeleted, &Evt_ElementAttributeRenamed};

int AttrId(int offset) { return CStructure::Id(offset); }

}  // namespace

// The timer has this object as its owner, so its event arrives here and is bound here, unlike the
// controls' events, which are bound on the page. The controls don't exist until Build has run.
CStructureAttributes::CStructureAttributes(CStructure& host) : m_Host(host), m_DefaultTimer(this) {
  for (tcEvent* e : kAttributeListEvents) e->AddHandler(this, &CStructureAttributes::OnDTDEvent);
  Bind(wxEVT_TIMER, &CStructureAttributes::OnDefaultTimer, this);
}

// A notice still held back is sent first, while the host and its document can be reached. The
// events then forget this object, or they would call into it after its end.
CStructureAttributes::~CStructureAttributes() {
  FlushDefaultValueNotice();
  for (tcEvent* e : kAttributeListEvents) e->RemoveHandler(this);
}

// Makes the controls as children of the page, not of this part, which is no window itself. The
// caller puts the returned sizer into the page's layout.
wxSizer* CStructureAttributes::Build(tcUIControlMap& controls) {
  wxWindow* page = &m_Host;
  m_pBox = new wxStaticBox(page, wxID_ANY, Tr("DTD_ATTRIBUTES"));
  wxStaticBoxSizer* box = new wxStaticBoxSizer(m_pBox, wxVERTICAL);
  controls.AddControl(L"staticbox_attributes", m_pBox, wxID_ANY);
  wxBoxSizer* attrRow = new wxBoxSizer(wxHORIZONTAL);
  m_pAttributes = new wxListCtrl(page, AttrId(CStructure::ID_ATTRIBUTES), wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pAttributes);
  // The order of these columns is a contract: the code that fills rows addresses them by number,
  // from 0 for the name through 3 for the default value and 5 for the ID to 6 for the flags.
  m_pAttributes->AppendColumn(Tr("DTD_ATTRIBUTE_HEADING_ATTRIBUTE"), wxLIST_FORMAT_LEFT, 120);
  m_pAttributes->AppendColumn(Tr("DTD_ATTRIBUTE_HEADING_DATATYPE"), wxLIST_FORMAT_LEFT, 160);
  m_pAttributes->AppendColumn(Tr("DTD_ATTRIBUTE_HEADING_TYPE"));
  m_pAttributes->AppendColumn(Tr("DTD_ATTRIBUTE_HEADING_DEFAULT"));
  m_pAttributes->AppendColumn(Tr("DTD_ATTRIBUTE_HEADING_LIST"));
  m_pAttributes->AppendColumn(Tr("DTD_ATTRIBUTE_HEADING_INTERNAL_ID"));
  m_pAttributes->AppendColumn(Tr("DTD_ATTRIBUTE_HEADING_FLAGS"));
  m_pAttributes->SetFont(tStructureListFont());
  m_pAttributes->SetMinSize(wxSize(100, -1));  // it scrolls its columns itself
  tKeepScrollBarsInSight(m_pAttributes);  // its bar in sight tells it does
  attrRow->Add(m_pAttributes, 1, wxEXPAND | wxALL, 2);

  // The buttons beside the list: the page's commands (the page binds them).
  const std::pair<int, wxString> buttons[] = {{CStructure::ID_ATTR_ADD, Tr("DTD_ATTRIBUTE_ADD")},
                                              {CStructure::ID_ATTR_DELETE, Tr("DTD_ATTRIBUTE_DELETE")},
                                              {CStructure::ID_ATTR_RENAME, Tr("DTD_ATTRIBUTE_RENAME")},
                                              {CStructure::ID_ATTR_MOVEUP, Tr("DTD_ATTRIBUTE_MOVE_UP")},
                                              {CStructure::ID_ATTR_MOVEDOWN, Tr("DTD_ATTRIBUTE_MOVE_DOWN")},
                                              {CStructure::ID_ATTR_LIST, Tr("DTD_ATTRIBUTE_ATTACH_LIST")},
                                              {CStructure::ID_ATTR_UNLIST, Tr("DTD_ATTRIBUTE_DETACH_LIST")}};
  wxBoxSizer* attrButtons = new wxBoxSizer(wxVERTICAL);
  for (const auto& b : buttons) {
    wxButton* button = new wxButton(page, AttrId(b.first), b.second);
    // Nothing is selected yet; UpdateAttributeEnabling switches the buttons on once an element
    // type is shown.
    button->Disable();
    attrButtons->Add(button, 0, wxEXPAND | wxALL, 1);
  }
  attrButtons->Add(new wxStaticText(page, wxID_ANY, loc::Tr("DTD_ATTRIBUTE_DIRECTION")), 0, wxTOP | wxLEFT, 4);
  m_pAttrDirection = tStructureDirectionChoice(page, AttrId(CStructure::ID_ATTR_DIRECTION));
  m_pAttrDirection->Disable();
  attrButtons->Add(m_pAttrDirection, 0, wxEXPAND | wxALL, 1);
  attrRow->Add(attrButtons, 0, wxEXPAND);
  box->Add(attrRow, 1, wxEXPAND);

  // The selected attribute's values: on one row, or, on a small screen,
  // where the page is too narrow for it, on two (a row that wraps asks for
  // the height of its every item on a row of its own, and the page of a
  // larger screen scrolled for it).
  const int display = wxDisplay::GetFromWindow(page);
  // The page may lie on no display yet, and then the first one is measured. A usable width of 800
  // gives the wrapping sizer, one of 1024 the single row.
  const bool small =
      wxDisplay(static_cast<unsigned>(display == wxNOT_FOUND ? 0 : display)).GetClientArea().width < 1000;
  wxBoxSizer* values = small ? new wxWrapSizer(wxHORIZONTAL) : new wxBoxSizer(wxHORIZONTAL);
  values->Add(new wxStaticText(page, wxID_ANY, Tr("DTD_ATTRIBUTE_DATATYPE")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  m_pDataType = new wxChoice(page, AttrId(CStructure::ID_ATTR_DATATYPE));
  // The six types go in by number, so a position in this choice is the type itself.
  // UpdateAttributeControls and OnAttrType both count on that.
  for (int t = 0; t < 6; ++t) m_pDataType->Append(wxString(tGetAttributeDataTypeName(t)));
  values->Add(m_pDataType, 0, wxALL, 2);
  values->Add(new wxStaticText(page, wxID_ANY, Tr("DTD_ATTRIBUTE_TYPE")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  m_pDefaultType = new wxChoice(page, AttrId(CStructure::ID_ATTR_DEFTYPE));
  // Here a position is not the type's number: the entries follow tDefaultTypeOrder. Reading the
  // choice goes through that order, and setting it through tFindDefaultTypeIndex.
  for (int d : tDefaultTypeOrder()) m_pDefaultType->Append(wxString(tGetAttrDefaultTypeString(d)));
  values->Add(m_pDefaultType, 0, wxALL, 2);
  values->Add(new wxStaticText(page, wxID_ANY, Tr("DTD_ATTRIBUTE_DEFAULT")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  m_pDefault = new CTextCtrl(page, AttrId(CStructure::ID_ATTR_DEFAULT), false, wxEmptyString, tGUID(),
                             wxDefaultPosition, wxDefaultSize, false, false, nullptr, 0);
  // The choices' longest entries would leave the default field no room.
  m_pDataType->SetMinSize(wxSize(130, -1));
  m_pDefaultType->SetMinSize(wxSize(130, -1));
  m_pDefault->SetMinSize(wxSize(120, -1));
  values->Add(m_pDefault, 1, wxALL, 2);
  box->Add(values, 0, wxEXPAND);
  for (wxWindow* w : {(wxWindow*)m_pDataType, (wxWindow*)m_pDefaultType, (wxWindow*)m_pDefault}) w->Disable();

  page->Bind(wxEVT_CHOICE, &CStructureAttributes::OnAttrDirection, this, AttrId(CStructure::ID_ATTR_DIRECTION));
  page->Bind(wxEVT_CHOICE, &CStructureAttributes::OnAttrType, this, AttrId(CStructure::ID_ATTR_DATATYPE));
  page->Bind(wxEVT_CHOICE, &CStructureAttributes::OnAttrDefaultType, this, AttrId(CStructure::ID_ATTR_DEFTYPE));
  page->Bind(wxEVT_TEXT, &CStructureAttributes::OnAttrDefault, this, AttrId(CStructure::ID_ATTR_DEFAULT));
  page->Bind(wxEVT_LIST_ITEM_SELECTED, &CStructureAttributes::OnListAttr, this, AttrId(CStructure::ID_ATTRIBUTES));
  page->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CStructureAttributes::OnListAttrRightClick, this,
             AttrId(CStructure::ID_ATTRIBUTES));
  // Focus events don't travel up to the parent window, so this one is bound on the field and not
  // on the page.
  m_pDefault->Bind(wxEVT_KILL_FOCUS, &CStructureAttributes::OnDefaultKillFocus, this);
  return box;
}

// ----------------------------------------------------------------- showing

void CStructureAttributes::ShowElement() {
  // Empties the list and fields first, then fills them from the host's element type, which may be
  // null. The host has to set the shown type before calling this.
  tcElement* e = m_Host.GetElement();
  m_bUpdating = true;
  // Reset before the rows go, so that an old row number can't be read as an attribute of the newly
  // shown type.
  m_nAttr = -1;
  m_pAttributes->DeleteAllItems();
  // A type named Entry turns the box's title into the plain title followed by " [Entry]".
  const wxString suffix = e ? L" [" + wxString(e->GetName()) + L"]" : wxString();
  m_pBox->SetLabel(Tr("DTD_ATTRIBUTES") + suffix);
  m_pDefault->ChangeValue(wxEmptyString);
  m_pDataType->SetSelection(wxNOT_FOUND);
  m_pDefaultType->SetSelection(wxNOT_FOUND);
  m_pAttrDirection->SetSelection(0);
  m_bUpdating = false;
  if (m_Host.GetElementRow() >= 0 && e)
    for (int i = 0; i < e->GetNumAttributes(); ++i) InsertAttributeRow(i, e->GetAttribute(i));
  FitAttributeColumns();
  UpdateAttributeEnabling();
  // Selecting the first row also fills the value fields. For a type without attributes they stay
  // as cleared above.
  if (e && m_pAttributes->GetItemCount() > 0) SelectAttrRow(0);
}

void CStructureAttributes::FitAttributeColumns() {
  // No text cut: each column at least as wide as its header and its texts.
  for (int c = 0; c < m_pAttributes->GetColumnCount(); ++c) {
    // Least widths for the name and data type columns; the others follow their contents alone. In
    // column 0, contents 140 wide give 148 with the margin of 8, while 90 gives 98 and is raised
    // to 120.
    const int minimum = c == 0 ? 120 : c == 1 ? 160 : 0;
    m_pAttributes->SetColumnWidth(c, wxLIST_AUTOSIZE_USEHEADER);
    int width = m_pAttributes->GetColumnWidth(c);
    // The header is measured first, then the texts, and the wider one counts. An empty list has no
    // texts to measure.
    if (m_pAttributes->GetItemCount() > 0) {
      m_pAttributes->SetColumnWidth(c, wxLIST_AUTOSIZE);
      width = std::max(width, m_pAttributes->GetColumnWidth(c));
    }
    m_pAttributes->SetColumnWidth(c, std::max(minimum, width + 8));
  }
}

// Inserting makes the row with its name; the other columns can be set only once the row exists.
// Grey text marks an attribute that is read-only itself or whose element type locks its
// attributes.
void CStructureAttributes::InsertAttributeRow(int row, tcAttribute* a) {
  m_pAttributes->InsertItem(row, wxString(a->GetName()));
  SetAttributeRowColumns(row, a);
  tcElement* e = m_Host.GetElement();
  if (a->TestFlag(ATTRFLAG_READONLY) || (e && e->HasFlag(ELEMENTFLAG_LOCKATTRIBUTES)))
    m_pAttributes->SetItemTextColour(row, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
}

// Fills columns 1 to 6. The name in column 0 is left out, since a rename reaches it through
// OnDTDEvent. A null attribute or a row outside the list is ignored, and an attribute without a
// list gets an empty cell.
void CStructureAttributes::SetAttributeRowColumns(int row, tcAttribute* a) {
  if (!a || row < 0 || row >= m_pAttributes->GetItemCount()) return;
  m_pAttributes->SetItem(row, 1, wxString(tGetAttributeDataTypeName(a->GetType())));
  m_pAttributes->SetItem(row, 2, wxString(tGetAttrDefaultTypeString(a->GetDefaultType())));
  m_pAttributes->SetItem(row, 3, wxString(a->GetDefault()));
  m_pAttributes->SetItem(row, 4, a->GetList() ? wxString(a->GetList()->GetName()) : wxString());
  m_pAttributes->SetItem(row, 5, wxString(GetAttributeIDText(a)));
  m_pAttributes->SetItem(row, 6, wxString(GetAttributeFlagsAsString(a)));
}

// Looks the attribute up on each call and keeps no pointer, so a change of selection or of the
// shown type can't leave a stale one. Null means that nothing is selected, and callers have to
// test for it.
tcAttribute* CStructureAttributes::SelectedAttribute() const {
  tcElement* e = m_Host.GetElement();
  return e && m_Host.GetElementRow() >= 0 && m_nAttr >= 0 ? e->GetAttribute(m_nAttr) : nullptr;
}

// Gives the edit functions a way to ask for a list without knowing about the dialog. The document
// pointer is copied into the function, which therefore doesn't depend on this object.
tListChooser CStructureAttributes::ListChooser() {
  tcDocument* doc = m_Host.GetDocument();
  return [doc](uint32_t& id) { return tChooseListInDialog(doc, id); };
}

// Copies the selected attribute's values into the fields, or clears them when there is none.
// m_bUpdating is set meanwhile so that OnAttrDefault can't take the change for the user's typing.
void CStructureAttributes::UpdateAttributeControls() {
  m_bUpdating = true;
  tcAttribute* a = SelectedAttribute();
  m_pDefault->ChangeValue(a ? wxString(a->GetDefault()) : wxString());
  // The choice has entries 0 to 5; a type outside that range shows as no selection.
  m_pDataType->SetSelection(a && a->GetType() >= 0 && a->GetType() < 6 ? a->GetType() : wxNOT_FOUND);
  m_pDefaultType->SetSelection(a ? tFindDefaultTypeIndex(a->GetDefaultType()) : wxNOT_FOUND);
  m_pAttrDirection->SetSelection(tAttributeDirectionChoice(a));
  m_bUpdating = false;
  UpdateAttributeEnabling();
}

// Refreshes the whole row and the fields after an edit, since changing one value may have changed
// others with it. OnAttrType passes true because its choice already shows the new type.
void CStructureAttributes::ReloadAttributeControls(bool keepDataType) {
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

void CStructureAttributes::UpdateAttributeEnabling() {
  // Restores the earlier value at the end instead of clearing it, so a caller that is in the
  // middle of its own update stays protected.
  const bool updating = m_bUpdating;
  m_bUpdating = true;
  // With no row shown the rule gets a null element type, so an old pointer can't enable anything.
  const tsAttributeControls c =
      tGetAttributeControls(m_Host.GetElementRow() >= 0 ? m_Host.GetElement() : nullptr, m_nAttr);
  // The values change the structure: not without the right.
  const bool may = tCanEditDTD(m_Host.GetDocument());
  m_pDefaultType->Enable(c.defaultType && may);
  m_pDefault->Enable(c.defaultValue && may);
  m_pDataType->Enable(c.dataType && may);
  // The buttons as their commands' rules say.
  for (int offset : {CStructure::ID_ATTR_ADD, CStructure::ID_ATTR_DELETE, CStructure::ID_ATTR_RENAME,
                     CStructure::ID_ATTR_MOVEUP, CStructure::ID_ATTR_MOVEDOWN, CStructure::ID_ATTR_LIST,
                     CStructure::ID_ATTR_UNLIST})
    m_Host.FindWindow(AttrId(offset))->Enable(m_Host.CommandEnabled(offset));
  // The direction is a plain choice and no command of the page, so the user's right is tested
  // here; for the buttons CommandEnabled covers it.
  m_pAttrDirection->Enable(c.direction && may);
  m_bUpdating = updating;
}

// ----------------------------------------------------------------- selection and events

void CStructureAttributes::SelectAttrRow(int row) {
  // OnListAttr goes along as a callback, so a selection made by code can take the same path as one
  // made by the user.
  tSelectStructureListRow(m_pAttributes, row, m_nAttr, [this](wxListEvent& e) { OnListAttr(e); });
}

void CStructureAttributes::OnListAttr(wxListEvent& event) {
  // Comes before m_nAttr changes, so the notice for the value just typed goes out while its
  // attribute is still the selected one.
  FlushDefaultValueNotice();
  m_nAttr = (int)event.GetIndex();
  kwLog(L"OnListAttr(%d)", m_nAttr);
  UpdateAttributeControls();
}

// Static, with the part handed back as owner. The meaning of p2 depends on the event: for a
// deletion it is the row number, for a rename the attribute.
void CStructureAttributes::OnDTDEvent(tcEvent* evt, void* owner, void* p1, void* p2) {
  CStructureAttributes* part = static_cast<CStructureAttributes*>(owner);
  tcElement* shown = part->m_Host.GetElement();
  if (evt == &Evt_ElementAttributeDeleted) {
    // A deletion in another element type doesn't concern this list. A null p1 is let through and
    // taken to mean the shown type.
    if (p1 && p1 != shown) return;
    // The number itself is stored in the pointer, so it is converted and never dereferenced.
    const long row = (long)reinterpret_cast<intptr_t>(p2);
    if (row >= 0 && row < part->m_pAttributes->GetItemCount()) part->m_pAttributes->DeleteItem(row);
    // The deleted row may have been the selected one, so the fields are cleared; DeleteAttribute
    // chooses a new row once its edit has returned.
    part->m_nAttr = -1;
    part->UpdateAttributeControls();
  } else if (evt == &Evt_ElementAttributeRenamed) {
    tcAttribute* a = static_cast<tcAttribute*>(p2);
    if (!a || !shown || a->GetElement() != shown) return;
    const int row = shown->FindAttributeIndex(a);
    if (row >= 0 && row < part->m_pAttributes->GetItemCount())
      part->m_pAttributes->SetItem(row, 0, wxString(a->GetName()));
  }
}

// ----------------------------------------------------------------- edits

void CStructureAttributes::AddAttribute() {
  // A null result means that nothing was added, and the list stays as it is. A new attribute is
  // taken to be the last one: if the type now has four, its row is 3.
  tcElement* e = m_Host.GetElement();
  tcAttribute* a = m_Host.GetElementRow() >= 0 ? tStructAddAttribute(m_Host.Edit(), e) : nullptr;
  if (!a) return;
  const int row = e->GetNumAttributes() - 1;
  InsertAttributeRow(row, a);
  FitAttributeColumns();
  SelectAttrRow(row);
}

void CStructureAttributes::DeleteAttribute() {
  // Saved first, because the deletion event sets m_nAttr to -1 while the edit is running.
  const int r = m_nAttr;
  tcAttribute* a = SelectedAttribute();
  if (!a || !tStructDeleteAttribute(m_Host.Edit(), m_Host.GetElement(), a)) return;
  const int count = m_pAttributes->GetItemCount();
  // The event has already removed the row. Of five rows, deleting row 1 selects the one that moved
  // into its place; deleting row 4 leaves four, so row 3 is taken. An emptied list gives -1 and no
  // selection.
  const int row = r < count ? r : count - 1;
  if (row >= 0) SelectAttrRow(row);
}

void CStructureAttributes::RenameAttribute() {
  // Nothing is redrawn here: the rename event writes the new name into its row.
  if (tcAttribute* a = SelectedAttribute()) tStructRenameAttribute(m_Host.Edit(), m_Host.GetElement(), a);
}

void CStructureAttributes::MoveAttributeUp() {
  const int r = m_nAttr;
  if (!SelectedAttribute() || r <= 0) return;
  {
    wxBusyCursor busy;
    if (tStructMoveAttribute(m_Host.Edit(), m_Host.GetElement(), r, true) < 0) return;
  }
  // Moves the neighbour rather than the selected row, which so keeps its selection. With r at 3,
  // row 2 is deleted and the selected row slides up to 2; the attribute now at index 3 is then
  // inserted beneath it.
  m_nAttr = r - 1;
  m_pAttributes->DeleteItem(r - 1);
  InsertAttributeRow(r, m_Host.GetElement()->GetAttribute(r));
  UpdateAttributeEnabling();
}

void CStructureAttributes::MoveAttributeDown() {
  const int r = m_nAttr;
  if (!SelectedAttribute()) return;
  {
    wxBusyCursor busy;
    // The last row isn't tested for here; a negative result means that nothing moved, and the list
    // is left alone.
    if (tStructMoveAttribute(m_Host.Edit(), m_Host.GetElement(), r, false) < 0) return;
  }
  // The mirror of moving up. With r at 1, row 2 is deleted and its attribute, now at index 1, is
  // inserted above the selected row, which is thereby pushed down to 2.
  m_nAttr = r + 1;
  m_pAttributes->DeleteItem(r + 1);
  InsertAttributeRow(r, m_Host.GetElement()->GetAttribute(r));
  UpdateAttributeEnabling();
}

void CStructureAttributes::OnAttrType(wxCommandEvent&) {
  tcAttribute* a = SelectedAttribute();
  const int type = m_pDataType->GetSelection();
  // Choosing the type the attribute already has ends here, before any edit or question about a
  // list.
  if (!a || type == a->GetType()) return;
  if (tStructChangeAttributeType(m_Host.Edit(), m_Host.GetElement(), a, type, ListChooser())) {
    ReloadAttributeControls(true);
    UpdateAttributeEnabling();
  } else {
    // The edit was refused or given up, so the choice goes back to the type still stored.
    m_pDataType->SetSelection(a->GetType());
  }
}

void CStructureAttributes::OnAttrDefaultType(wxCommandEvent&) {
  tcAttribute* a = SelectedAttribute();
  const int position = m_pDefaultType->GetSelection();
  // The lower bound also catches wxNOT_FOUND, which is -1; the position is used as an index just
  // below.
  if (!a || position < 0 || position >= (int)tDefaultTypeOrder().size()) return;
  if (tStructSetDefaultType(m_Host.Edit(), m_Host.GetElement(), a, tDefaultTypeOrder()[position], ListChooser())) {
    // The data type is reloaded too, in case the new default type brought another one with it.
    ReloadAttributeControls(false);
    UpdateAttributeEnabling();
  } else {
    m_pDefaultType->SetSelection(tFindDefaultTypeIndex(a->GetDefaultType()));
  }
}

void CStructureAttributes::OnAttrDefault(wxCommandEvent&) {
  // Changes made by the code while it fills the fields are not the user's and must not be stored.
  if (m_bUpdating) return;
  tcAttribute* a = SelectedAttribute();
  if (!a) return;
  tStructSetDefaultValue(m_Host.Edit(), m_Host.GetElement(), a, m_pDefault->GetValue().ToStdWstring());
  // Reads the value back from the attribute, so the row shows what was stored and not merely what
  // was typed.
  m_pAttributes->SetItem(m_nAttr, 3, wxString(a->GetDefault()));
  // One structure notice when typing pauses, the field is left or the page goes.
  m_bDefaultPending = true;
  // Each change starts the wait anew: keys at 0, 300 and 500 milliseconds lead to one notice, at
  // about 1100.
  m_DefaultTimer.StartOnce(600);
}

// Harmless to call at any time, as it sends something only when a typed value is waiting.
void CStructureAttributes::FlushDefaultValueNotice() {
  m_DefaultTimer.Stop();
  if (!m_bDefaultPending) return;
  // Cleared before the notice goes out, so a flush set off by the notice itself finds nothing
  // pending and sends no second one.
  m_bDefaultPending = false;
  tDTDStructureHasChanged(m_Host.GetDocument(), true, nullptr);
}

void CStructureAttributes::OnDefaultTimer(wxTimerEvent&) { FlushDefaultValueNotice(); }

void CStructureAttributes::OnDefaultKillFocus(wxFocusEvent& event) {
  FlushDefaultValueNotice();
  // Lets the text control do its own work on losing the focus, which it could not if the event
  // ended here.
  event.Skip();
}

// A null attribute or a refused edit leaves the row alone. After success the columns are fitted
// again, since the list's name may be wider than the texts before it.
void CStructureAttributes::AttachList() {
  tcAttribute* a = SelectedAttribute();
  if (!a || !tStructAttachList(m_Host.Edit(), m_Host.GetElement(), a, ListChooser())) return;
  SetAttributeRowColumns(m_nAttr, a);
  FitAttributeColumns();
  UpdateAttributeEnabling();
}

void CStructureAttributes::DetachList() {
  tcAttribute* a = SelectedAttribute();
  if (!a || !tStructDetachList(m_Host.Edit(), m_Host.GetElement(), a)) return;
  SetAttributeRowColumns(m_nAttr, a);
  FitAttributeColumns();
  UpdateAttributeEnabling();
}

// The position in the choice is handed over as it is; UpdateAttributeControls sets the same choice
// through tAttributeDirectionChoice.
void CStructureAttributes::OnAttrDirection(wxCommandEvent&) {
  if (tcAttribute* a = SelectedAttribute()) tStructSetAttributeDirection(m_Host.Edit(), a, m_pAttrDirection->GetSelection());
}

// ----------------------------------------------------------------- the list's menu

namespace {
// The special attribute IDs of the element types that have them: the
// usage example's, the definition's, the headword's homonym number.
struct tsSpecialAttributeID {
  // Compared with the element type's ID, so a row applies to one type.
  uint32_t type;
  // The attribute ID to set, and also the menu item's distance from ID_MENU_SET_ATTR_ID_FIRST. The
  // header reserves distances up to 20, so a larger ID would run into the next commands.
  uint32_t id;
  const wchar_t* label;
};
const tsSpecialAttributeID kSpecialAttributeIDs[] = {
    {9, 1, L"[Advanced] Change ID to special type attribute ID 'Example' [AttrID 1]"},
    {9, 2, L"[Advanced] Change ID to special type attribute ID 'Translation' [AttrID 2]"},
    {9, 3, L"[Advanced] Change ID to special type attribute ID 'Source' [AttrID 3]"},
    {10, 1, L"[Advanced] Change ID to special type attribute ID 'Definition' [AttrID 1]"},
    {4, 6, L"[Advanced] Change ID to special type attribute ID for 'Auto Homonym Number' [AttrID 6]"}};
}  // namespace

// Lists the table's IDs for the shown type: 1, 2 and 3 for type 9, 1 for type 10, and 6 for type 4
// if the attribute is an automatic number. It is empty for other types, for a read-only attribute
// and when nothing is selected.
std::vector<uint32_t> CStructureAttributes::OfferedAttributeIDs() const {
  std::vector<uint32_t> ids;
  tcElement* e = m_Host.GetElement();
  tcAttribute* a = SelectedAttribute();
  if (!e || !a || tIsSpecialElementID(e->GetID()) || a->HasFlag(ATTRFLAG_READONLY)) return ids;
  // The homonym number is an automatic number's.
  if (e->GetID() == 4 && a->GetDefaultType() != ATTRDEF_AUTONUMBER) return ids;
  for (const tsSpecialAttributeID& s : kSpecialAttributeIDs)
    if (s.type == e->GetID()) ids.push_back(s.id);
  return ids;
}

// Decides whether a fresh ID may be generated. Types 9 and 10 allow it, type 4 does not, and the
// rest need a developer build or the preference; without a preference store that counts as off.
bool CStructureAttributes::OffersNewAttributeID() const {
  tcElement* e = m_Host.GetElement();
  tcAttribute* a = SelectedAttribute();
  if (!e || !a || tIsSpecialElementID(e->GetID()) || a->HasFlag(ATTRFLAG_READONLY)) return false;
  if (e->GetID() == 9 || e->GetID() == 10) return true;
  if (e->GetID() == 4) return false;
  tcProperties* options = tPreferenceStore();
  return tIsDevBuild() || (options && options->GetBool(L"/App", L"DeveloperTools", false));
}

// Takes the labels from the table but the permission from OfferedAttributeIDs, so the rule stands
// in one place. The result tells the caller whether any item was added.
bool CStructureAttributes::AppendAttributeIdItems(wxMenu& menu) {
  tcElement* e = m_Host.GetElement();
  const std::vector<uint32_t> ids = OfferedAttributeIDs();
  for (const tsSpecialAttributeID& s : kSpecialAttributeIDs)
    if (e && s.type == e->GetID() && std::find(ids.begin(), ids.end(), s.id) != ids.end())
      m_Host.AppendCommand(menu, CStructure::ID_MENU_SET_ATTR_ID_FIRST, (int)s.id, s.label);
  const bool fresh = OffersNewAttributeID();
  if (fresh) m_Host.AppendCommand(menu, CStructure::ID_MENU_NEW_ATTR_ID);
  return fresh || !ids.empty();
}

void CStructureAttributes::OnListAttrRightClick(wxListEvent&) {
  tcElement* e = m_Host.GetElement();
  if (!e) return;
  // The page's commands, each greyed as its rule says.
  wxMenu menu;
  bool items = false;
  if (e->GetNumAttributes() > 0) {
    m_Host.AppendCommand(menu, CStructure::ID_MENU_COPY_ATTRIBUTES);
    menu.AppendSeparator();
    items = true;
  }
  // There is no need to set items here: a selected attribute means that the type has at least one,
  // so the branch above has already done it.
  if (SelectedAttribute()) {
    m_Host.AppendCommand(menu, CStructure::ID_MENU_TOGGLE_READONLY);
    menu.AppendSeparator();
    m_Host.AppendCommand(menu, CStructure::ID_MENU_CLEAR_FLAGS);
    m_Host.AppendCommand(menu, CStructure::ID_MENU_TOGGLE_NOF1);
    menu.AppendSeparator();
  }
  if (AppendAttributeIdItems(menu)) items = true;
  // Without this test, a type with no attributes could bring up a menu holding nothing but Cancel.
  if (!items) return;
  menu.AppendSeparator();
  menu.Append(wxID_CANCEL, Tr("DIALOG_CANCEL"));
  // The call returns when the menu has closed, so a menu on the stack lives long enough. The page
  // shows it and thus receives the chosen command.
  m_Host.PopupMenu(&menu);
}

void CStructureAttributes::RunMenuCommand(int offset) {
  tcDebugInfo scope("CStructure::OnAttrCommand");
  tcLog::LogStr("CStructure::OnAttrCommand");
  tcElement* e = m_Host.GetElement();
  if (!e) return;
  // Copying needs just the element type, so it is handled before the test for a selected attribute
  // that the other commands need.
  if (offset == CStructure::ID_MENU_COPY_ATTRIBUTES) {
    tCopyAttributeListToClipboard(e);
    return;
  }
  tcAttribute* a = SelectedAttribute();
  if (!a) return;
  const tsStructureEdit edit = m_Host.Edit();
  switch (offset) {
    case CStructure::ID_MENU_CLEAR_FLAGS:
      if (tStructClearAttributeFlags(edit, a)) UpdateAttributeEnabling();
      return;
    case CStructure::ID_MENU_TOGGLE_NOF1: tStructToggleAttributeHiddenInForms(edit, a); return;
    case CStructure::ID_MENU_TOGGLE_READONLY:
      // The buttons and fields depend on the read-only flag, so they are judged anew after it
      // changes.
      if (tStructToggleAttributeReadOnly(edit, a)) UpdateAttributeEnabling();
      return;
    case CStructure::ID_MENU_NEW_ATTR_ID:
      if (tStructGenerateAttributeID(edit, e, a)) ShowAttributeIDs();
      return;
    default: return;
  }
}

// Stands apart from RunMenuCommand because it needs the ID as well as the command. The column is
// redrawn only if the edit succeeds.
void CStructureAttributes::SetAttributeID(uint32_t id) {
  tcElement* e = m_Host.GetElement();
  tcAttribute* a = SelectedAttribute();
  if (e && a && tStructSetAttributeID(m_Host.Edit(), e, a, id)) ShowAttributeIDs();
}

// Rewrites the ID column for the whole list and not just the selected row, so a change to another
// attribute's ID shows as well. It stops at the shorter of the list and the element type's
// attributes.
void CStructureAttributes::ShowAttributeIDs() {
  tcElement* e = m_Host.GetElement();
  for (int i = 0; e && i < e->GetNumAttributes() && i < m_pAttributes->GetItemCount(); ++i)
    m_pAttributes->SetItem(i, 5, wxString(GetAttributeIDText(e->GetAttribute(i))));
}
