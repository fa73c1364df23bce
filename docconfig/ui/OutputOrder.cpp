#include "docconfig/ui/OutputOrder.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include "common/DialogCommands.h"
#include "common/Privileges.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "docconfig/MaskEdit.h"
#include "docconfig/StructureEditSupport.h"
#include "docconfig/StyleEdit.h"
#include "docconfig/ui/DlgStyleSets.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/styles/Styles.h"

using docconfig::Tr;

namespace {
// The structure page's changes of children and attributes refresh the items
// through their events.
tcEvent* const kOrderEvents[] = {&Evt_StyleSetRenamed,         &Evt_StyleSetDeleted,
                            &Evt_StyleSetAdded,           &Evt_ElementAttributeDeleted,
                            &Evt_ElementChildRelationsChanged, &Evt_ElementAttributesChanged,
                            &Evt_ElementAttributeRenamed};
const long kOrderSelected = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;

// The buttons: each runs its command on the page that holds it (its
// button, a script's or the stress tester's run in its scope).
struct tsOrderButton {
  int offset;
  const char* command;
  const char* labelKey;
};
const tsOrderButton kOrderButtons[] = {
    {COutputOrder::ID_EDIT, "output_order.edit_style_sets", "STYLESETS_EDIT"},
    {COutputOrder::ID_MOVE_UP, "output_order.move_up", "OUTPUTORDER_MOVE_UP"},
    {COutputOrder::ID_MOVE_DOWN, "output_order.move_down", "OUTPUTORDER_MOVE_DOWN"},
};

void DeclareOrderCommands(tcCommandDeclarations& d) {
  for (const tsOrderButton& b : kOrderButtons) {
    tDeclareButtonCommand<COutputOrder>(d, b.command, b.labelKey, b.offset);
  }
}

// The commands come with the first output order page and go with the last.
tcDialogCommands& OrderCommands() {
  static tcDialogCommands commands(&DeclareOrderCommands);
  return commands;
}
}  // namespace

COutputOrder::COutputOrder(wxWindow* parent, tcDocument* doc)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_pDoc(doc) {
  OrderCommands().Made();
  m_nStyleSet = doc ? doc->GetCurrentStyleSet() : -1;
  if (doc && m_nStyleSet >= 0 && m_nStyleSet < doc->GetNumOrders()) m_pOrder = &doc->GetStyleSet(m_nStyleSet)->GetOrder();
  m_pStyleSets = new wxListCtrl(this, Id(ID_STYLESETS), wxDefaultPosition, wxSize(300, 140), wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pStyleSets);
  m_pStyleSets->AppendColumn(Tr("STYLESETS_LIST_HEADER"), wxLIST_FORMAT_LEFT, 280);
  m_pEdit = new wxButton(this, Id(ID_EDIT), Tr("STYLESETS_EDIT"));
  m_pItems = new wxListCtrl(this, Id(ID_ITEMS), wxDefaultPosition, wxSize(300, -1), wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pItems);
  m_pItems->AppendColumn(Tr("OUTPUTORDER_CHILD"), wxLIST_FORMAT_LEFT, 140);
  m_pItems->AppendColumn(L"  ", wxLIST_FORMAT_LEFT, 20);
  m_pItems->AppendColumn(Tr("OUTPUTORDER_TYPE"), wxLIST_FORMAT_LEFT, 140);
  // Its names take the width of the widest (RefreshItems); the types past
  // the list's edge are reached by its scroll bars, in sight.
  tKeepScrollBarsInSight(m_pItems);
  m_pMoveUp = new wxButton(this, Id(ID_MOVE_UP), Tr("OUTPUTORDER_MOVE_UP"));
  m_pMoveDown = new wxButton(this, Id(ID_MOVE_DOWN), Tr("OUTPUTORDER_MOVE_DOWN"));
  m_pVisible = new wxCheckBox(this, Id(ID_VISIBLE), Tr("OUTPUTORDER_VISIBLE"));
  m_pVisible->Disable();
  wxBoxSizer* left = new wxBoxSizer(wxVERTICAL);
  left->Add(m_pStyleSets, 0, wxEXPAND | wxALL, 1);
  left->Add(m_pEdit, 0, wxEXPAND | wxALL, 1);
  left->Add(m_pItems, 1, wxEXPAND | wxALL, 1);
  wxBoxSizer* right = new wxBoxSizer(wxVERTICAL);
  right->Add(m_pMoveUp, 0, wxEXPAND | wxALL, 1);
  right->Add(m_pMoveDown, 0, wxEXPAND | wxALL, 1);
  // The two notes share the column's height beyond the buttons; on a small
  // screen a note longer than its room scrolls, its bar in sight.
  wxTextCtrl* help = new wxTextCtrl(this, wxID_ANY, Tr("OUTPUTORDER_HELP"), wxDefaultPosition, wxSize(-1, 120),
                                    wxTE_MULTILINE | wxTE_READONLY | wxSTATIC_BORDER);
  wxTextCtrl* helpVisible = new wxTextCtrl(this, wxID_ANY, Tr("OUTPUTORDER_HELP_VISIBLE"), wxDefaultPosition,
                                           wxSize(-1, 100), wxTE_MULTILINE | wxTE_READONLY | wxSTATIC_BORDER);
  for (wxTextCtrl* note : {help, helpVisible}) {
    tKeepScrollBarsInSight(note);
    note->SetMinSize(wxSize(-1, tScrollingTextMinHeight(note)));
  }
  right->Add(help, 3, wxEXPAND | wxALL, 1);
  right->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxTOP | wxBOTTOM, 4);
  right->Add(m_pVisible, 0, wxALL, 1);
  right->Add(helpVisible, 2, wxEXPAND | wxALL, 1);
  wxBoxSizer* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(left, 0, wxEXPAND | wxTOP | wxBOTTOM, 1);
  top->Add(right, 1, wxEXPAND | wxALL, 2);
  SetSizer(top);

  m_pStyleSets->Bind(wxEVT_LIST_ITEM_SELECTED, &COutputOrder::OnListStyleSets, this);
  m_pItems->Bind(wxEVT_LIST_ITEM_SELECTED, &COutputOrder::OnListItems, this);
  for (const tsOrderButton& b : kOrderButtons) Bind(wxEVT_BUTTON, &COutputOrder::OnButton, this, Id(b.offset));
  g_EvtGroupRights.AddHandlerAll(this, &COutputOrder::OnRightsEvent);
  Bind(wxEVT_CHECKBOX, &COutputOrder::OnCheckVisible, this, Id(ID_VISIBLE));
  for (tcEvent* e : kOrderEvents) e->AddHandler(this, &COutputOrder::OnDocumentEvent);
  AddAllStyleSets();
  UpdateButtons();
}

COutputOrder::~COutputOrder() {
  for (tcEvent* e : kOrderEvents) e->RemoveHandler(this);
  g_EvtGroupRights.RemoveHandlerAll(this);
  OrderCommands().Destroyed();
}

void COutputOrder::OnRightsEvent(tcEvent*, void* owner, void*, void*) {
  static_cast<COutputOrder*>(owner)->UpdateButtons();
}

void COutputOrder::UpdateButtons() {
  tEnableButtonsAsTheirRulesSay(this, kOrderButtons, &COutputOrder::Id);
  UpdateVisibleEnabled();
}

void COutputOrder::UpdateVisibleEnabled() {
  // The box changes the order at once: only for an item of the set shown,
  // with the right.
  const tcElementOrderItems* items = ShownSet() ? Items() : nullptr;
  m_pVisible->Enable(items && items->GetOrderItem(m_nItem) && tCanEditDTD(m_pDoc));
}

tcStyles* COutputOrder::ShownSet() const {
  tcStyles* set = m_pDoc ? m_pDoc->GetStyleSet(m_nStyleSet) : nullptr;
  return set && &set->GetOrder() == m_pOrder ? set : nullptr;
}

bool COutputOrder::ButtonEnabled(int offset) const {
  if (!m_pDoc) return false;
  if (offset == ID_EDIT) return true;  // the style sets dialog greys what the user may not do
  const tcElementOrderItems* items = ShownSet() ? Items() : nullptr;
  if (!items || !tCanEditDTD(m_pDoc)) return false;
  const int count = items->GetNumOrderItems();
  if (offset == ID_MOVE_UP) return m_nItem >= 1 && m_nItem < count;
  if (offset == ID_MOVE_DOWN) return m_nItem >= 0 && m_nItem + 1 < count;
  return false;
}

std::wstring COutputOrder::ButtonRefusal(int offset) const {
  if (offset == ID_EDIT || !m_pDoc || tCanEditDTD(m_pDoc)) return std::wstring();
  return tPrivilegeRefusalText(PRIV_STRUCTURE);
}

void COutputOrder::OnButton(wxCommandEvent& e) {
  // The button's command, run through the registry on this page.
  tRunClickedButtonsCommand(this, kOrderButtons, &COutputOrder::Id, e.GetId());
}

void COutputOrder::RunButton(int offset) {
  if (offset == ID_EDIT)
    EditStyleSets();
  else if (offset == ID_MOVE_UP || offset == ID_MOVE_DOWN)
    MoveItem(offset == ID_MOVE_UP);
}

tcElementOrderItems* COutputOrder::Items() const {
  return m_pOrder && m_pElement ? m_pOrder->GetOrderElement(static_cast<int32_t>(m_pElement->GetID())) : nullptr;
}

void COutputOrder::AddAllStyleSets() {
  const int count = m_pDoc ? m_pDoc->GetNumStyleSets() : 0;
  // The row to select is worked out from the old index before that index is reset, so a rebuild
  // can keep the user's style set.
  const int remembered = tStyleSetIndexToSelect(m_nStyleSet, count);
  m_nStyleSet = -1;
  m_pStyleSets->DeleteAllItems();
  for (int i = 0; i < count; ++i) m_pStyleSets->InsertItem(i, wxString(m_pDoc->GetStyleSet(i)->GetName()));
  if (remembered >= 0) {
    // The selection event runs OnListStyleSets, which takes the order from the set and refreshes
    // the items.
    m_pStyleSets->SetItemState(remembered, kOrderSelected, kOrderSelected);
    m_nStyleSet = remembered;
  }
}

// Passing the element already shown changes nothing, so the selected item survives. What is stored
// is the result of tOrderPageElement, which the next call is compared with.
void COutputOrder::SetElement(tcElement* element) {
  if (element == m_pElement) return;
  m_pElement = tOrderPageElement(element);
  RefreshItems();
}

// Row i shows order item i, and the move handlers depend on that match. A missing item adds no
// row.
void COutputOrder::InsertItemRow(int i, const tcElementOrderItems* items) {
  const tcOrderItem* item = items ? items->GetOrderItem(i) : nullptr;
  if (!item) return;
  const tsOrderRow row = tOrderRow(m_pElement, item);
  m_pItems->InsertItem(i, wxString(row.sName));
  m_pItems->SetItem(i, 1, wxString(row.sVisible));
  m_pItems->SetItem(i, 2, wxString(row.sKind));
  const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  if (row.nType == ORDER_ELEMENT) {
    // The shade is derived from the system's window colour, so rows for child elements stand out
    // under light and dark themes alike. tDarkenColour changes the channels in place.
    unsigned char r = window.Red(), g = window.Green(), b = window.Blue(), a = window.Alpha();
    tDarkenColour(r, g, b, a, 16);
    m_pItems->SetItemBackgroundColour(i, wxColour(r, g, b, a));
    if (m_pElement && m_pElement->AllowsPCDATA())
      m_pItems->SetItemTextColour(i, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  } else if (row.nType == ORDER_PCDATA) {
    m_pItems->SetItemBackgroundColour(i, window);
  }
}

// Selecting sends the event that sets m_nItem and updates the check box through OnListItems. Rows
// out of range are ignored, so callers may pass a remembered index.
void COutputOrder::SelectItem(int row) {
  if (row < 0 || row >= m_pItems->GetItemCount()) return;
  m_pItems->SetItemState(row, kOrderSelected, kOrderSelected);
}

void COutputOrder::RefreshItems() {
  m_pItems->DeleteAllItems();
  m_nItem = -1;
  tcElementOrderItems* items = Items();
  for (int i = 0; items && i < items->GetNumOrderItems(); ++i) InsertItemRow(i, items);
  // Every name whole (the text's item, "[ Child Elements and text 'as is'
  // in actual in-document order ]", was cut in a column of 140 px).
  tFitColumnToTexts(m_pItems, 0, 140 - 8);
  if (m_pItems->GetItemCount() > 0) {
    SelectItem(0);
  } else {
    m_pVisible->SetValue(false);
  }
  UpdateButtons();
}

void COutputOrder::OnListStyleSets(wxListEvent& e) {
  m_nStyleSet = static_cast<int>(e.GetIndex());
  kwLog(L"COutputOrder::OnListStyleSets(%d)", m_nStyleSet);
  // RefreshItems resets m_nItem and selects row 0, so the row is remembered first. If row 4 was
  // selected, a set with six items selects row 4 again, while one with three stays on row 0.
  const int keep = m_nItem;
  tcStyles* set = m_pDoc ? m_pDoc->GetStyleSet(m_nStyleSet) : nullptr;
  m_pOrder = set ? &set->GetOrder() : nullptr;
  RefreshItems();
  if (keep >= 0 && keep < m_pItems->GetItemCount()) SelectItem(keep);
}

void COutputOrder::EditStyleSets() {
  CDlgStyleSets dialog(m_pDoc, this);
  dialog.ShowModal();
}

void COutputOrder::OnListItems(wxListEvent& e) {
  m_nItem = static_cast<int>(e.GetIndex());
  UpdateVisibleCheck();
  UpdateButtons();
}

void COutputOrder::UpdateVisibleCheck() {
  tcElementOrderItems* items = Items();
  const tcOrderItem* item = items ? items->GetOrderItem(m_nItem) : nullptr;
  m_pVisible->SetValue(item && item->IsVisible());
  UpdateVisibleEnabled();
}

void COutputOrder::MoveItem(bool up) {
  tcStyles* set = ShownSet();
  if (!set) return;
  const int i = m_nItem;
  const int moved = tOrderMove(m_pDoc, set, m_pElement, i, up, this);
  if (moved == i) return;
  m_nItem = moved;
  m_pItems->DeleteItem(moved);
  InsertItemRow(i, Items());
  m_pItems->EnsureVisible(moved);
  if (up && moved > 0) m_pItems->EnsureVisible(moved - 1);
  UpdateButtons();
}

void COutputOrder::OnCheckVisible(wxCommandEvent&) {
  tcStyles* set = ShownSet();
  if (!set || m_nItem < 0 || !Items()) return;
  const bool visible = tOrderToggleVisible(m_pDoc, set, m_pElement, m_nItem, this);
  m_pItems->SetItem(m_nItem, 1, visible ? L"y" : L"");
  m_pVisible->SetValue(visible);
}

void COutputOrder::OnDocumentEvent(tcEvent* evt, void* owner, void*, void*) {
  COutputOrder* page = static_cast<COutputOrder*>(owner);
  // Changes to the element's children or attributes leave the style set selected and refill only
  // the items, which puts the selection back on the first row.
  if (evt == &Evt_ElementChildRelationsChanged || evt == &Evt_ElementAttributesChanged ||
      evt == &Evt_ElementAttributeRenamed) {
    page->RefreshItems();
    return;
  }
  page->AddAllStyleSets();
}

const CControlIds& COutputOrder::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
