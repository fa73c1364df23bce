/*
 * Shows a document's style sets, the masks of the selected set and, as check boxes, the items of
 * the value list the selected mask refers to. Selection runs downwards: choosing a style set
 * refills the masks, choosing a mask refills the items, and a tick is written to the mask through
 * the edit functions of MaskEdit.h. The page keeps row numbers rather than pointers and looks the
 * set and mask up again when it needs them. Document events rebuild the rows, and rights events
 * re-evaluate what is enabled.
 */
#include "docconfig/ui/Masks.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/DialogCommands.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "docconfig/MaskEdit.h"
#include "docconfig/StructureEditSupport.h"
#include "docconfig/ui/Choosers.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/styles/Styles.h"

using docconfig::Tr;

namespace {
// The constructor and destructor both walk this table, so registration and removal stay matched.
// An event added here refills just the masks unless OnDocumentEvent also names it among the style
// set events.
tcEvent* const kMaskEvents[] = {&Evt_StyleSetRenamed, &Evt_StyleSetDeleted, &Evt_StyleSetAdded,   &Evt_ListAdded,
                            &Evt_ListChanged,     &Evt_ListRemoved,     &Evt_ListItemRemoved, &Evt_ListItemRenamed};
const long kMaskSelected = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;

// The buttons: each runs its command on the page that holds it (its
// button, a script's or the stress tester's run in its scope).
struct tsMaskButton {
  int offset;
  const char* command;
  const char* labelKey;  // the button's text in the catalogue
};
// The constructor takes the button texts by position, entry 0 for Add and entry 1 for Delete, so
// the order here matters.
const tsMaskButton kMaskButtons[] = {{CMasks::ID_ADD, "masks.add", "MASKS_ADD"},
                                     {CMasks::ID_DELETE, "masks.delete", "MASKS_DELETE"}};

void DeclareMaskCommands(tcCommandDeclarations& d) {
  for (const tsMaskButton& b : kMaskButtons) {
    tDeclareButtonCommand<CMasks>(d, b.command, b.labelKey, b.offset);
  }
}

// The commands come with the first masks page and go with the last.
tcDialogCommands& MaskCommands() {
  static tcDialogCommands commands(&DeclareMaskCommands);
  return commands;
}
}  // namespace

// Handlers are bound before the lists are filled, because the first fill relies on the selection
// events to carry the choice down to the masks and items.
CMasks::CMasks(wxWindow* parent, tcDocument* doc)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_pDoc(doc) {
  MaskCommands().Made();
  m_pStyleSets = new wxListCtrl(this, Id(ID_STYLESETS), wxDefaultPosition, wxSize(240, 140), wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pStyleSets);
  m_pStyleSets->AppendColumn(Tr("STYLESETS_LIST_HEADER"), wxLIST_FORMAT_LEFT, 230);
  // Headed, so that a style set without masks shows an empty list, not a
  // blank box below the style sets.
  m_pMasks = new wxListCtrl(this, Id(ID_MASKS), wxDefaultPosition, wxSize(240, -1), wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(m_pMasks);
  m_pMasks->AppendColumn(Tr("MASKS_LIST_HEADER"), wxLIST_FORMAT_LEFT, 230);
  for (wxListCtrl* list : {m_pStyleSets, m_pMasks}) tFitColumnsToClientWidth(list, {100});
  m_pAdd = new wxButton(this, Id(ID_ADD), Tr(kMaskButtons[0].labelKey));
  m_pDelete = new wxButton(this, Id(ID_DELETE), Tr(kMaskButtons[1].labelKey));
  m_pItems = new wxCheckListBox(this, Id(ID_ITEMS));
  m_pItems->Disable();
  // An empty box beside the masks says nothing: this line says why no
  // value is listed.
  m_pItemsNote = new wxStaticText(this, wxID_ANY, wxString());
  wxBoxSizer* left = new wxBoxSizer(wxVERTICAL);
  left->Add(m_pStyleSets, 0, wxEXPAND | wxALL, 1);
  left->Add(m_pMasks, 1, wxEXPAND | wxALL, 1);
  left->Add(m_pAdd, 0, wxEXPAND | wxALL, 1);
  left->Add(m_pDelete, 0, wxEXPAND | wxALL, 1);
  wxBoxSizer* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(left, 0, wxEXPAND | wxTOP | wxBOTTOM, 1);
  wxBoxSizer* items = new wxBoxSizer(wxVERTICAL);
  items->Add(m_pItemsNote, 0, wxEXPAND | wxALL, 4);
  items->Add(m_pItems, 1, wxEXPAND | wxALL, 1);
  top->Add(items, 1, wxEXPAND);
  SetSizer(top);

  m_pStyleSets->Bind(wxEVT_LIST_ITEM_SELECTED, &CMasks::OnListStyleSets, this);
  m_pMasks->Bind(wxEVT_LIST_ITEM_SELECTED, &CMasks::OnListMasks, this);
  // Button clicks travel up to the parent window, so binding on the page by id is enough.
  for (const tsMaskButton& b : kMaskButtons) Bind(wxEVT_BUTTON, &CMasks::OnButton, this, Id(b.offset));
  g_EvtGroupRights.AddHandlerAll(this, &CMasks::OnRightsEvent);
  m_pItems->Bind(wxEVT_CHECKLISTBOX, &CMasks::OnCheckItem, this);
  m_pItems->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    WrapItemsNote();
  });
  for (tcEvent* e : kMaskEvents) e->AddHandler(this, &CMasks::OnDocumentEvent);
  AddAllStyleSets();
}

// The events outlive the page and hold its plain pointer as owner; a handler left behind would be
// called on a destroyed page.
CMasks::~CMasks() {
  for (tcEvent* e : kMaskEvents) e->RemoveHandler(this);
  g_EvtGroupRights.RemoveHandlerAll(this);
  MaskCommands().Destroyed();
}

void CMasks::OnRightsEvent(tcEvent*, void* owner, void*, void*) { static_cast<CMasks*>(owner)->UpdateButtons(); }

void CMasks::UpdateButtons() {
  tEnableButtonsAsTheirRulesSay(this, kMaskButtons, &CMasks::Id);
  // A tick changes the mask at once: only with the right.
  m_pItems->Enable(CurrentMask() && tCanEditDTD(m_pDoc));
}

// Both buttons need a style set and the right to change the structure; Delete needs a selected
// mask too. Another offset gives false.
bool CMasks::ButtonEnabled(int offset) const {
  if (!CurrentSet() || !tCanEditDTD(m_pDoc)) return false;
  return offset == ID_ADD || (offset == ID_DELETE && CurrentMask());
}

// Empty when the right is held or there is no document, so a button disabled merely for lack of a
// selection gives no reason.
std::wstring CMasks::ButtonRefusal(int) const {
  if (!m_pDoc || tCanEditDTD(m_pDoc)) return std::wstring();
  return tPrivilegeRefusalText(PRIV_STRUCTURE);
}

void CMasks::OnButton(wxCommandEvent& e) {
  // The button's command, run through the registry on this page.
  tRunClickedButtonsCommand(this, kMaskButtons, &CMasks::Id, e.GetId());
}

void CMasks::RunButton(int offset) {
  if (offset == ID_ADD)
    AddMask();
  else if (offset == ID_DELETE)
    DeleteMask();
  UpdateButtons();
}

tcStyles* CMasks::CurrentSet() const { return m_pDoc ? m_pDoc->GetStyleSet(m_nStyleSet) : nullptr; }

// The row must be -1 or a valid index into the current set's masks, so code that changes the set
// or removes a mask has to reset m_nMask first.
tcMask* CMasks::CurrentMask() const {
  tcStyles* set = CurrentSet();
  return set && m_nMask >= 0 ? set->GetMasks().at(static_cast<size_t>(m_nMask)) : nullptr;
}

void CMasks::AddAllStyleSets() {
  m_pStyleSets->DeleteAllItems();
  const int count = m_pDoc ? m_pDoc->GetNumStyleSets() : 0;
  m_nStyleSet = m_pDoc ? m_pDoc->GetCurrentStyleSet() : -1;
  // The unsigned cast catches negative and too large rows in one test: -1 becomes 4294967295. With
  // three sets, -1 or 3 falls back to row 0; with none, the result is -1.
  if (static_cast<unsigned>(m_nStyleSet) >= static_cast<unsigned>(count)) m_nStyleSet = count > 0 ? 0 : -1;
  for (int i = 0; i < count; ++i) m_pStyleSets->InsertItem(i, wxString(m_pDoc->GetStyleSet(i)->GetName()));
  // Selecting the row can run OnListStyleSets, which writes m_nStyleSet, so the wanted row is held
  // aside and put back. The closing FillMasks also covers a document without style sets, where no
  // selection event comes.
  const int keep = m_nStyleSet;
  if (keep >= 0) m_pStyleSets->SetItemState(keep, kMaskSelected, kMaskSelected);
  m_nStyleSet = keep;
  FillMasks();
}

void CMasks::InsertMaskRow(int row, const tcMask* mask) {
  m_pMasks->InsertItem(row, wxString(tMaskListName(m_pDoc, mask)));
}

// Ends with the first mask selected, whose event fills the items through OnListMasks. An empty
// list sends no such event, so the items are then cleared directly.
void CMasks::FillMasks() {
  m_pMasks->DeleteAllItems();
  m_nMask = -1;
  m_pItems->Disable();
  tcStyles* set = CurrentSet();
  if (set)
    for (size_t i = 0; i < set->GetMasks().size(); ++i) InsertMaskRow(static_cast<int>(i), set->GetMasks()[i]);
  if (m_pMasks->GetItemCount() == 0)
    FillItems();
  else
    m_pMasks->SetItemState(0, kMaskSelected, kMaskSelected);
  UpdateButtons();
}

// Line i of the box is item i of the value list; OnCheckItem depends on this to find the item from
// the ticked line.
void CMasks::FillItems() {
  m_pItems->Clear();
  tcMask* mask = CurrentMask();
  if (!mask || !m_pDoc->GetDTD()) {
    ShowItemsNote(!CurrentSet()                     ? "MASKS_ITEMS_NO_STYLE_SET"
                  : CurrentSet()->GetMasks().empty() ? "MASKS_ITEMS_NO_MASKS"
                                                     : "MASKS_ITEMS_NO_SELECTION");
    return;
  }
  // A negative id means no list. It is tested before the cast, which would turn -1 into
  // 4294967295.
  const tcAttrList* list = mask->GetListID() >= 0
                               ? m_pDoc->GetDTD()->FindListByID(static_cast<uint32_t>(mask->GetListID()))
                               : nullptr;
  for (int i = 0; list && i < list->GetNumItems(); ++i) {
    m_pItems->Append(wxString(list->GetItemText(i)));
    // Check called from code sends no check event, so filling the box does not write back to the
    // mask.
    if (mask->HasItem(list->GetItemID(i))) m_pItems->Check(static_cast<unsigned>(i));
  }
  ShowItemsNote(!list ? "MASKS_ITEMS_LIST_GONE" : list->GetNumItems() == 0 ? "MASKS_ITEMS_EMPTY_LIST" : nullptr);
}

void CMasks::ShowItemsNote(const char* key) {
  const wxString text = key ? wxString(Tr(key)) : wxString();
  if (m_sItemsNote == text && m_pItemsNote->IsShown() == (key != nullptr)) return;
  m_sItemsNote = text;
  // Zero matches no usable width, which forces WrapItemsNote to wrap the new text even if the box
  // has kept its size.
  m_nItemsNoteWidth = 0;
  m_pItemsNote->Show(key != nullptr);
  WrapItemsNote();
}

void CMasks::WrapItemsNote() {
  // On as many lines as the width beside the masks needs (a narrow
  // screen's page cut it at the right).
  const int width = m_pItems->GetSize().x - 8;
  // Layout below can resize the box and so call this again; an unchanged width ends that
  // recursion.
  if (!m_pItemsNote->IsShown() || width <= 0 || width == m_nItemsNoteWidth) return;
  m_nItemsNoteWidth = width;
  // Wrap puts line breaks into the label itself, so the unbroken text is restored first. Otherwise
  // a widened page would keep the breaks of the narrow one.
  m_pItemsNote->SetLabel(m_sItemsNote);
  m_pItemsNote->Wrap(width);
  Layout();
}

void CMasks::OnListStyleSets(wxListEvent& e) {
  m_nStyleSet = static_cast<int>(e.GetIndex());
  kwLog(L"CMasks::OnListStyleSets(%d)", m_nStyleSet);
  FillMasks();
}

void CMasks::OnListMasks(wxListEvent& e) {
  m_nMask = static_cast<int>(e.GetIndex());
  kwLog(L"CMasks::OnListMasks(%d)", m_nMask);
  UpdateButtons();
  FillItems();
}

// The box has already toggled when this event arrives, so IsChecked gives the state the user
// wants.
void CMasks::OnCheckItem(wxCommandEvent& e) {
  tcMask* mask = CurrentMask();
  if (!mask) return;
  const tcAttrList* list = m_pDoc->GetDTD()->FindListByID(static_cast<uint32_t>(mask->GetListID()));
  const int line = e.GetInt();
  if (!list || line < 0 || line >= list->GetNumItems()) return;
  const uint32_t item = list->GetItemID(line);
  // Refused, the tick shows the mask as it stays.
  if (!tMaskSetItem(m_pDoc, CurrentSet(), m_nMask, item, m_pItems->IsChecked(static_cast<unsigned>(line))))
    m_pItems->Check(static_cast<unsigned>(line), mask->HasItem(item));
}

// The two callbacks ask for the value list and the name; returning false from the first reports a
// cancelled dialog. A negative result means there is no new row to show.
void CMasks::AddMask() {
  tcStyles* set = CurrentSet();
  if (!set) return;
  tcDocument* doc = m_pDoc;
  wxWindow* parent = this;
  const int mask = tMaskAdd(
      doc, set,
      [doc, parent](uint32_t& id) {
        CDlgSelectList dialog(doc, parent);
        if (dialog.ShowModal() == wxID_CANCEL) return false;
        id = dialog.GetListID();
        return true;
      },
      [](std::wstring& name) {
        name.clear();
        return tMessages().AskText(Tr("DTD_LISTS_LISTS_NAME"), Tr("DTD_LISTS_LISTS_NAME_TITLE"), name, nullptr);
      });
  if (mask < 0) return;
  // A new list refilled the masks through its event; otherwise the new row goes last.
  if (m_pMasks->GetItemCount() <= mask) InsertMaskRow(mask, set->GetMasks()[static_cast<size_t>(mask)]);
  m_pMasks->SetItemState(mask, kMaskSelected, kMaskSelected);
}

void CMasks::DeleteMask() {
  tcStyles* set = CurrentSet();
  if (!set || !CurrentMask()) return;
  if (!docconfig::AskYes(Tr("DTD_MASK_DELETE_ARE_YOU_SURE"), Tr("MESSAGETITLE_CONFIRM"), tMB_ICON_WARNING, this))
    return;
  // The row is saved and m_nMask cleared before the row goes, so a handler run by the removal
  // finds no current mask. FillItems comes after the mask itself is deleted, so its note can tell
  // an emptied style set from a missing selection.
  const int row = m_nMask;
  m_nMask = -1;
  m_pMasks->DeleteItem(row);
  tMaskDelete(m_pDoc, set, row);
  FillItems();
  m_pItems->Disable();
}

// A style set event returns the page to the document's current set, not the one selected here; the
// other events keep the set but select its first mask again.
void CMasks::OnDocumentEvent(tcEvent* evt, void* owner, void*, void*) {
  CMasks* page = static_cast<CMasks*>(owner);
  if (evt == &Evt_StyleSetRenamed || evt == &Evt_StyleSetDeleted || evt == &Evt_StyleSetAdded)
    page->AddAllStyleSets();
  else
    page->FillMasks();
}

// One id block, reserved on first use, serves all pages of this class.
const CControlIds& CMasks::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
