/*
 * Edits the structure's lists in four linked list controls: lists, their items, their label sets
 * and the labels of the selected set. A selection runs downwards: OnLists refills items and label
 * sets through OnListSelected, and OnLabelSets refills the labels. Buttons go through the command
 * registry to RunButton, which offers the offset to three handlers in turn; these call the edit
 * functions with Edit(). Rows are updated partly there and partly in OnEvent, which hears the core
 * events. m_nList, m_nItem, m_nLabelSet and m_nLabel hold the selected rows, -1 for none.
 */
#include "docconfig/ui/Lists.h"

#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "common/FileTargets.h"
#include "common/Reporters.h"
#include "common/Clipboard.h"
#include "common/DialogCommands.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "docconfig/ListEdit.h"
#include "docconfig/StructureEdit.h"
#include "docconfig/StructureEditSupport.h"
#include "docconfig/ui/Choosers.h"
#include "docconfig/ui/StructureUI.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/events/Event.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/collate/Sort.h"

using docconfig::LogCommand;
using docconfig::Tr;

namespace {

// The events that OnEvent tells apart by address. An event added here without a branch there does
// no more than refresh the buttons.
tcEvent* const kListEvents[] = {&Evt_ListChanged,     &Evt_ListAdded,       &Evt_ListRemoved,     &Evt_LabelSetAdded,
                            &Evt_LabelSetRemoved, &Evt_LabelRemoved,    &Evt_ListItemRemoved, &Evt_ListItemRenamed};

// The least width of a list: on a page too narrow for its columns it
// scrolls them.
const int kListLeastWidth = 100;

// Makes a report list with one column, or two if col1 is not null. The minimum width set here is a
// starting value; ShareWidthByNeed raises it where the page has room.
wxListCtrl* MakeList(wxWindow* parent, int id, const char* col0, const char* col1) {
  wxListCtrl* list = new wxListCtrl(parent, id, wxDefaultPosition, wxSize(220, -1), wxLC_REPORT | wxLC_SINGLE_SEL);
  tFrameAsTheToolkitsLists(list);
  list->AppendColumn(Tr(col0), wxLIST_FORMAT_LEFT, 120);
  // As wide as the page leaves it; the list scrolls its columns itself,
  // its scroll bars in sight.
  list->SetMinSize(wxSize(kListLeastWidth, -1));
  tKeepScrollBarsInSight(list);
  list->SetFont(tStructureListFont());
  // Compared as std::string because comparing two char pointers would compare addresses, not
  // texts. The labels list, whose second column shows item texts, gets 120 pixels there; columns
  // of ids get 80.
  if (col1) list->AppendColumn(Tr(col1), wxLIST_FORMAT_LEFT, col1 == std::string("DTD_LISTS_LISTITEMS_ITEM") ? 120 : 80);
  // Its columns fill its width: an empty list shows no sideways bar. (Its
  // names are as wide as their texts need, 80 pixels at least: beside the
  // element list of a 1024 pixel screen its columns of 100 ran past it.)
  tFitColumnsToClientWidth(list, {80, 60});
  return list;
}

// The search starts before the first row, and the result is -1 if no row is selected.
int SelectedRow(wxListCtrl* list) { return (int)list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

// The buttons: each runs its command on the page that holds it (its
// button, a script's or the stress tester's run in its scope).
struct tsListButton {
  int offset;
  const char* command;
  const char* labelKey;  // the button's text in the catalogue
};
// Looked up by offset, so the order is free except for the first row, which ListButton falls back
// on. Init binds clicks for the id range from ID_LIST_ADD to ID_LABEL_COPY; the offset of a new
// button has to lie within it.
const tsListButton kListButtons[] = {
    {CLists::ID_LIST_ADD, "lists.add", "DTD_LISTS_LISTS_ADD"},
    {CLists::ID_LIST_RENAME, "lists.rename", "DTD_LISTS_LISTS_RENAME"},
    {CLists::ID_LIST_REMOVE, "lists.remove", "DTD_LISTS_LISTS_REMOVE"},
    {CLists::ID_LIST_UP, "lists.move_up", "DTD_LISTS_LISTITEMS_MOVE_UP"},
    {CLists::ID_LIST_DOWN, "lists.move_down", "DTD_LISTS_LISTITEMS_MOVE_DOWN"},
    {CLists::ID_ITEM_ADD, "lists.add_item", "DTD_LISTS_LISTITEMS_ADD"},
    {CLists::ID_ITEM_RENAME, "lists.rename_item", "DTD_LISTS_LISTITEMS_RENAME"},
    {CLists::ID_ITEM_REMOVE, "lists.remove_item", "DTD_LISTS_LISTITEMS_REMOVE"},
    {CLists::ID_ITEM_UP, "lists.move_item_up", "DTD_LISTS_LISTITEMS_MOVE_UP"},
    {CLists::ID_ITEM_DOWN, "lists.move_item_down", "DTD_LISTS_LISTITEMS_MOVE_DOWN"},
    {CLists::ID_ITEM_LOAD, "lists.load_items", "DTD_LISTS_LISTITEMS_LOAD"},
    {CLists::ID_ITEM_SAVE, "lists.save_items", "DTD_LISTS_LISTITEMS_SAVE"},
    {CLists::ID_ITEM_COPY, "lists.copy_items", "GENERIC_COPY"},
    {CLists::ID_ITEM_COPY_IDS, "lists.copy_items_with_ids", "DTD_LISTS_LISTITEMS_COPY_IDS"},
    {CLists::ID_ITEM_SORT, "lists.sort_items", "DTD_LISTS_LISTITEMS_SORT"},
    {CLists::ID_LABELSET_ADD, "lists.add_label_set", "DTD_LISTS_LABELSETS_ADD"},
    {CLists::ID_LABELSET_RENAME, "lists.rename_label_set", "DTD_LISTS_LABELSETS_RENAME"},
    {CLists::ID_LABELSET_REMOVE, "lists.remove_label_set", "DTD_LISTS_LABELSETS_REMOVE"},
    {CLists::ID_LABEL_RENAME, "lists.rename_label", "DTD_LISTS_LABELS_RENAME"},
    {CLists::ID_LABEL_LOAD, "lists.load_labels", "GENERIC_LOAD"},
    {CLists::ID_LABEL_SAVE, "lists.save_labels", "GENERIC_SAVE"},
    {CLists::ID_LABEL_COPY, "lists.copy_labels", "GENERIC_COPY"},
};

// An unknown offset gives the first row instead of null, so callers can use the result without a
// test.
const tsListButton& ListButton(int offset) {
  for (const tsListButton& b : kListButtons)
    if (b.offset == offset) return b;
  return kListButtons[0];
}

std::wstring ListButtonLabel(int offset) {
  return Tr(ListButton(offset).labelKey);
}

// The saves and copies write a file or the clipboard: nothing stored.
bool ChangesNothingStored(int offset) {
  // Both ButtonEnabled and ButtonRefusal ask this, so the buttons named here work without the
  // right to edit. A new button that stores nothing belongs in this list.
  return offset == CLists::ID_ITEM_SAVE || offset == CLists::ID_ITEM_COPY || offset == CLists::ID_ITEM_COPY_IDS ||
         offset == CLists::ID_LABEL_SAVE || offset == CLists::ID_LABEL_COPY;
}

void DeclareListCommands(tcCommandDeclarations& d) {
  for (const tsListButton& b : kListButtons) {
    tDeclareButtonCommand<CLists>(d, b.command, b.labelKey, b.offset);
  }
}

// Creates the buttons in the order given and keeps no pointers to them: the parent window owns
// them, and later code reaches them by id.
wxBoxSizer* Buttons(wxWindow* parent, std::initializer_list<int> offsets) {
  wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
  for (int offset : offsets)
    column->Add(new wxButton(parent, CLists::Id(offset), ListButtonLabel(offset)), 0, wxEXPAND | wxALL, 1);
  return column;
}

// The commands come with the first lists page and go with the last.
tcDialogCommands& ListCommands() {
  static tcDialogCommands commands(&DeclareListCommands);
  return commands;
}

}  // namespace

// The handlers are registered before Init has made any controls, which is why OnEvent and
// UpdateButtons test m_pLists first.
CLists::CLists(wxWindow* parent) : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL) {
  ListCommands().Made();
  for (tcEvent* e : kListEvents) e->AddHandler(this, &CLists::OnEvent);
  g_EvtGroupRights.AddHandlerAll(this, &CLists::OnRightsEvent);
}

// Takes off what the constructor registered, since the events hold raw pointers to this page. The
// list events go in reverse order, counted from the size of the table.
CLists::~CLists() {
  g_EvtGroupRights.RemoveHandlerAll(this);
  for (int i = (int)(sizeof(kListEvents) / sizeof(kListEvents[0])) - 1; i >= 0; --i) kListEvents[i]->RemoveHandler(this);
  ListCommands().Destroyed();
}

void CLists::OnRightsEvent(tcEvent*, void* owner, void*, void*) { static_cast<CLists*>(owner)->UpdateButtons(); }

void CLists::UpdateButtons() {
  if (!m_pLists) return;  // before Init
  tEnableButtonsAsTheirRulesSay(this, kListButtons, &CLists::Id);
}

// Rights are tested first, then the selection. With three items and row 2 selected, up is allowed
// as 2 >= 1, while down is not, as 2 + 1 < 3 fails.
bool CLists::ButtonEnabled(int offset) const {
  if (!m_pDTD) return false;
  if (!ChangesNothingStored(offset) && !tCanEditDTD(m_pDoc)) return false;
  const tcAttrList* list = GetSelectedList();
  // Counts as 0 without a list, which turns sorting off as well.
  const int items = list ? list->GetNumItems() : 0;
  // Checks the upper end too, as m_nItem may be larger than the item count after items have gone.
  const bool item = list && m_nItem >= 0 && m_nItem < items;
  const tcLabelSet* set = GetSelectedLabelSet();
  switch (offset) {
    case ID_LIST_ADD: return true;
    case ID_LIST_UP: return list && m_nList >= 1;
    case ID_LIST_DOWN: return list && m_nList + 1 < m_pDTD->GetNumLists();
    case ID_ITEM_RENAME:
    case ID_ITEM_REMOVE: return item;
    case ID_ITEM_UP: return item && m_nItem >= 1;
    case ID_ITEM_DOWN: return item && m_nItem + 1 < items;
    case ID_ITEM_SORT: return items > 0;
    case ID_LABELSET_RENAME:
    case ID_LABELSET_REMOVE:
    case ID_LABEL_LOAD:
    case ID_LABEL_SAVE:
    case ID_LABEL_COPY: return set != nullptr;
    case ID_LABEL_RENAME: return set && m_nLabel >= 0 && m_nLabel < set->GetNumLabels();
    default: return list != nullptr;  // the list's own, its items' add, load, save and copies, a new label set
  }
}

// Empty for the saves and copies, and wherever the user has the right, so a button that is off for
// want of a selection gives no reason.
std::wstring CLists::ButtonRefusal(int offset) const {
  if (ChangesNothingStored(offset) || !m_pDoc || tCanEditDTD(m_pDoc)) return std::wstring();
  return tPrivilegeRefusalText(PRIV_STRUCTURE);
}

// The three handlers are tried in turn, and one returns true if the offset is its own, even when
// the user cancelled or the edit failed. Otherwise the next handler would be tried for nothing.
// The buttons are refreshed afterwards because not every edit brings a selection event.
void CLists::RunButton(int offset) {
  tcAttrList* list = GetSelectedList();
  if (!OnListButton(offset, list) && !OnItemButton(offset, list)) OnLabelButton(offset, list);
  UpdateButtons();
}

tsStructureEdit CLists::Edit() { return tsStructureEdit{m_pDoc, this, this}; }

// Measures the columns of the grid: least is the narrowest useful width, need the width that shows
// the list columns in full, and now the present minimum. The vectors stay empty when there is no
// flex grid yet, and callers test for that.
CLists::tsGridColumns CLists::GridColumns() const {
  tsGridColumns g;
  wxFlexGridSizer* grid = dynamic_cast<wxFlexGridSizer*>(GetSizer());
  if (!grid || grid->GetCols() <= 0) return g;
  const int columns = grid->GetCols();
  g.least.assign(columns, 0);
  g.need.assign(columns, 0);
  g.now.assign(columns, 0);
  g.lists.resize(columns);
  int i = 0;
  for (wxSizerItem* item : grid->GetChildren()) {
    // The grid's children come row by row, so the remainder gives the column: with five columns,
    // child 5 is column 0 of the second row.
    const int c = i++ % columns;
    const int width = item->CalcMin().x;
    g.now[c] = std::max(g.now[c], width);
    if (wxListCtrl* list = dynamic_cast<wxListCtrl*>(item->GetWindow())) {
      // The border counts once for each side it is set on: a border of 1 with wxLEFT and wxRIGHT
      // adds 2.
      const int border = item->GetBorder() * ((item->GetFlag() & wxLEFT ? 1 : 0) + (item->GetFlag() & wxRIGHT ? 1 : 0));
      g.least[c] = std::max(g.least[c], kListLeastWidth + border);
      g.need[c] = std::max(g.need[c], tColumnsNeedWidth(list) + border);
      g.lists[c].push_back({list, border});
    } else {
      // A heading, line or button column cannot shrink below its own width, so least and need are
      // the same for it.
      g.least[c] = std::max(g.least[c], width);
      g.need[c] = std::max(g.need[c], width);
    }
  }
  return g;
}

// Asks for enough width to show the lists without sideways scrolling. A column that now takes 102
// and needs 202 adds 100; one that needs less than it has adds nothing.
wxSize CLists::DoGetBestSize() const {
  wxSize best = tBestSizeBesideScrollBar(this, wxScrolledWindow::DoGetBestSize());
  const tsGridColumns g = GridColumns();
  if (g.now.empty()) return best;
  // Each column as wide as its lists' columns need.
  int more = 0;
  for (size_t c = 0; c < g.now.size(); ++c) more += std::max(g.now[c], g.need[c]) - g.now[c];
  // The width of a vertical scroll bar is added so that the bar does not take its room from the
  // lists.
  best.x = std::max(best.x, GetSizer()->GetMinSize().x + more + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
  return best;
}

// Runs at size and idle events, so it has to be cheap when nothing has changed: the client width
// and the four row counts are compared with those of the last run.
void CLists::ShareWidthByNeed() {
  if (!m_pLists) return;
  // Measured again only as the width or the rows change: each row's text.
  const int width = GetClientSize().x;
  std::vector<int> sharedFor = {width, m_pLists->GetItemCount(), m_pItems->GetItemCount(),
                                m_pLabelSets->GetItemCount(), m_pLabels->GetItemCount()};
  if (sharedFor == m_SharedFor) return;
  // Stored before the layout below, so a call that arrives during it with the same width and rows
  // returns at once.
  m_SharedFor = sharedFor;
  const tsGridColumns g = GridColumns();
  if (g.now.empty()) return;
  // The room of the columns of lists: what the page leaves beside the
  // others. Each gets its least, and of the rest first what its lists
  // need more, in the shares of their needs where it is short: shared out
  // evenly beyond each column's least, the lists and items, whose
  // headings are shorter than the labels', got less than they needed and
  // ran past their width by a few pixels.
  int fixed = GetSizer()->GetMinSize().x, least = 0, wanted = 0;
  // fixed starts as the minimum width of the whole grid, gaps included. Taking off the present
  // width of the list columns leaves what the buttons, lines and gaps use.
  for (size_t c = 0; c < g.now.size(); ++c) {
    if (g.lists[c].empty()) continue;
    fixed -= g.now[c];
    least += g.least[c];
    wanted += g.need[c] - g.least[c];
  }
  // What is left once the list columns have their least widths; negative on a page too narrow even
  // for these.
  const int room = width - fixed - least;
  bool changed = false;
  for (size_t c = 0; c < g.now.size(); ++c) {
    if (g.lists[c].empty()) continue;
    // Say two columns have a least of 102 each, needs of 202 and 302, and room is 200. Then wanted
    // is 300, and they get 102 + 100 * 200 / 300 = 168 and 102 + 200 * 200 / 300 = 235. With room
    // for 300 or more they get their full needs; with none, their least. The product is taken as
    // long long so that it cannot overflow an int.
    int give = g.least[c];
    if (room >= wanted)
      give = g.need[c];
    else if (room > 0 && wanted > 0)
      give += static_cast<int>(static_cast<long long>(g.need[c] - g.least[c]) * room / wanted);
    for (const auto& [list, border] : g.lists[c]) {
      // The border lies outside the window, so it comes off the column's share: a share of 168
      // with a border of 2 makes a minimum of 166.
      const int min = std::max(kListLeastWidth, give - border);
      // Without this test Layout would run even when the widths come out as before.
      if (list->GetMinSize().x != min) {
        list->SetMinSize(wxSize(min, -1));
        changed = true;
      }
    }
  }
  if (changed) Layout();
}

// Builds the page; call it once, after construction. With a null document m_pDTD is null, and the
// lists stay empty.
void CLists::Init(tcDocument* doc) {
  m_pDoc = doc;
  m_pDTD = doc ? doc->GetDTD() : nullptr;
  // Four rows of five columns: lists, their buttons, a line, label sets or labels, and their
  // buttons. Headings stand in rows 0 and 2, the controls in rows 1 and 3. Only the columns and
  // rows that hold lists grow.
  wxFlexGridSizer* grid = new wxFlexGridSizer(4, 5, 2, 2);
  grid->AddGrowableCol(0, 1);
  grid->AddGrowableCol(3, 1);
  grid->AddGrowableRow(1, 1);
  grid->AddGrowableRow(3, 1);
  m_pLists = MakeList(this, Id(ID_LISTS), "DTD_LISTS_LISTS_LIST", "DTD_LISTS_LISTS_INTERNAL_ID");
  m_pItems = MakeList(this, Id(ID_ITEMS), "DTD_LISTS_LISTITEMS_ITEM", "DTD_LISTS_LISTITEMS_INTERNAL_ID");
  m_pLabelSets = MakeList(this, Id(ID_LABELSETS), "DTD_LISTS_LABELSETS_LABELSET", nullptr);
  m_pLabels = MakeList(this, Id(ID_LABELS), "DTD_LISTS_LABELS_LABEL", "DTD_LISTS_LISTITEMS_ITEM");
  m_pItemsHeading = new wxStaticText(this, wxID_ANY, Tr("DTD_LISTS_LISTITEMS"));
  m_pLabelSetsHeading = new wxStaticText(this, wxID_ANY, Tr("DTD_LISTS_LABELSETS"));
  m_pLabelsHeading = new wxStaticText(this, wxID_ANY, Tr("DTD_LISTS_LABELS"));
  wxBoxSizer* listButtons = Buttons(this, {ID_LIST_ADD, ID_LIST_RENAME, ID_LIST_REMOVE, ID_LIST_UP, ID_LIST_DOWN});
  wxBoxSizer* itemButtons = Buttons(this, {ID_ITEM_ADD, ID_ITEM_RENAME, ID_ITEM_REMOVE, ID_ITEM_UP, ID_ITEM_DOWN,
                                           ID_ITEM_LOAD, ID_ITEM_SAVE, ID_ITEM_COPY, ID_ITEM_COPY_IDS, ID_ITEM_SORT});
  wxBoxSizer* setButtons = Buttons(this, {ID_LABELSET_ADD, ID_LABELSET_RENAME, ID_LABELSET_REMOVE});
  wxBoxSizer* labelButtons = Buttons(this, {ID_LABEL_RENAME, ID_LABEL_LOAD, ID_LABEL_SAVE, ID_LABEL_COPY});
  // Makes a new line at each call, since a window can stand in one cell only.
  auto line = [this] { return new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL); };
  const int cell = wxEXPAND | wxLEFT | wxRIGHT;
  grid->Add(new wxStaticText(this, wxID_ANY, Tr("DTD_LISTS_LISTS")), 1, cell, 1);
  // Fills the cell above the buttons. The grid places its children by their order, so leaving one
  // out would shift all that follow by a column.
  grid->AddSpacer(0);
  grid->Add(line(), 1, wxEXPAND | wxALL, 4);
  grid->Add(m_pLabelSetsHeading, 1, cell, 1);
  grid->AddSpacer(0);
  grid->Add(m_pLists, 1, cell, 1);
  grid->Add(listButtons, 1, cell, 1);
  grid->Add(line(), 1, wxEXPAND | wxALL, 4);
  grid->Add(m_pLabelSets, 1, cell, 1);
  grid->Add(setButtons, 1, cell, 1);
  grid->Add(m_pItemsHeading, 1, cell, 1);
  grid->AddSpacer(0);
  grid->Add(line(), 1, wxEXPAND | wxALL, 4);
  grid->Add(m_pLabelsHeading, 1, cell, 1);
  grid->AddSpacer(0);
  grid->Add(m_pItems, 1, cell, 1);
  grid->Add(itemButtons, 1, cell, 1);
  grid->Add(line(), 1, wxEXPAND | wxALL, 4);
  grid->Add(m_pLabels, 1, cell, 1);
  grid->Add(labelButtons, 1, cell, 1);
  SetSizer(grid);
  // On a small screen the lists and their buttons scroll down, rather than
  // the buttons being squeezed to nothing; the lists narrow to the page's
  // width, so that it never scrolls sideways too.
  tScrollWhereSmaller(this, false);
  // Skip() lets the scrolled window handle the size event too, for its scroll bars.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    ShareWidthByNeed();
  });
  // Rows added or taken away change what the lists need.
  Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    e.Skip();
    ShareWidthByNeed();
  });

  m_pLists->Bind(wxEVT_LIST_ITEM_SELECTED, &CLists::OnLists, this);
  m_pItems->Bind(wxEVT_LIST_ITEM_SELECTED, &CLists::OnItems, this);
  m_pLabelSets->Bind(wxEVT_LIST_ITEM_SELECTED, &CLists::OnLabelSets, this);
  m_pLabels->Bind(wxEVT_LIST_ITEM_SELECTED, &CLists::OnLabels, this);
  m_pItems->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CLists::OnActivateI, this);
  m_pLabels->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CLists::OnActivateB, this);
  // Binds the whole range of button ids on the page, where the clicks arrive from the buttons.
  Bind(wxEVT_BUTTON, &CLists::OnButton, this, Id(ID_LIST_ADD), Id(ID_LABEL_COPY));
  // Comes last because it clears and fills all four lists and sets the headings, so these must
  // exist.
  RefreshListList();
}

// Looked up by row at each call, so nothing here holds a list across its removal.
tcAttrList* CLists::GetSelectedList() const { return m_pDTD && m_nList >= 0 ? m_pDTD->GetAttrList(m_nList) : nullptr; }

// Null if either the list or the label set is missing; callers need not test the list separately.
tcLabelSet* CLists::GetSelectedLabelSet() const {
  tcAttrList* list = GetSelectedList();
  return list && m_nLabelSet >= 0 ? list->GetLabelSet(m_nLabelSet) : nullptr;
}

// Does nothing for a row outside the list, so row 0 of an empty list or -1 may be passed. The
// selection event that follows is what fills the dependent lists.
void CLists::SelectRow(wxListCtrl* list, int row) {
  if (row < 0 || row >= list->GetItemCount()) return;
  list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  list->EnsureVisible(row);
}

// ----------------------------------------------------------------- refreshing

void CLists::RefreshListList() {
  // Resets the index before OnListSelected, which then merely empties the other three lists.
  // Selecting row 0 at the end fills them for the first list, so a caller that wants another row
  // selects it afterwards.
  m_pLists->DeleteAllItems();
  m_nList = -1;
  OnListSelected();
  for (int i = 0; m_pDTD && i < m_pDTD->GetNumLists(); ++i) {
    const tcAttrList* l = m_pDTD->GetAttrList(i);
    m_pLists->InsertItem(i, wxString(l->GetName()));
    m_pLists->SetItem(i, 1, wxString::Format("%u", (unsigned)l->GetID()));
  }
  SelectRow(m_pLists, 0);
}

// Empties the dependent lists and sets their indices to -1 before anything is filled, so no index
// points into the rows of the list selected before.
void CLists::OnListSelected() {
  m_pItems->DeleteAllItems();
  m_nItem = -1;
  m_pLabelSets->DeleteAllItems();
  m_nLabelSet = -1;
  m_pLabels->DeleteAllItems();
  m_nLabel = -1;
  UpdateHeadings();
  UpdateButtons();
  if (m_nList == -1) return;
  tcAttrList* list = GetSelectedList();
  if (!list) {
    // A selected row without a list behind it means that the control and the structure have come
    // apart: reported, and the lists stay empty.
    tAssert(__FILE__, __LINE__, "pList!=NULL");
    return;
  }
  for (int i = 0; i < list->GetNumItems(); ++i) {
    m_pItems->InsertItem(i, wxString(list->GetItemText(i)));
    m_pItems->SetItem(i, 1, wxString::Format("%u", (unsigned)list->GetItemID(i)));
    // The item's ID is kept with the row, so OnEvent can find the row when an item is removed.
    m_pItems->SetItemData(i, (long)list->GetItemID(i));
  }
  // Selected before the label sets are filled: m_nLabelSet is still -1, so OnItems leaves the
  // labels alone. Selecting the first label set then fills the labels and picks the one in the
  // item's row.
  SelectRow(m_pItems, 0);
  for (int i = 0; i < list->GetNumLabelSets(); ++i) m_pLabelSets->InsertItem(i, wxString(list->GetLabelSet(i)->GetName()));
  SelectRow(m_pLabelSets, 0);
  UpdateButtons();
}

// Label i belongs to item i, so the second column shows the item's text beside its label. Without
// a selected set it returns and leaves the rows as they are.
void CLists::RefreshLabelList() {
  tcLabelSet* set = GetSelectedLabelSet();
  if (!set) return;
  tcAttrList* list = GetSelectedList();
  m_pLabels->DeleteAllItems();
  for (int i = 0; i < set->GetNumLabels(); ++i) {
    m_pLabels->InsertItem(i, wxString(set->GetLabelByIndex(i)));
    m_pLabels->SetItem(i, 1, wxString(list ? list->GetItemText(i) : std::wstring()));
    m_pLabels->SetItemData(i, (long)set->GetLabelIDFromIndex(i));
  }
  // Keeps the labels level with the items: the label of the selected item is chosen, or the first
  // if no item is selected.
  SelectRow(m_pLabels, m_nItem >= 0 ? m_nItem : 0);
}

// Adds the selected list's name in brackets to the headings, or nothing without a list.
void CLists::UpdateHeadings() {
  const tcAttrList* list = GetSelectedList();
  const std::wstring suffix = list ? L" (" + list->GetName() + L")" : std::wstring();
  m_pItemsHeading->SetLabel(wxString(Tr("DTD_LISTS_LISTITEMS") + suffix));
  m_pLabelSetsHeading->SetLabel(wxString(Tr("DTD_LISTS_LABELSETS") + suffix));
  UpdateHeadingLabels();
}

// Kept apart from UpdateHeadings because a change of label set alters this heading alone. A list
// Colours with the set French adds \" (Colours : French)\".
void CLists::UpdateHeadingLabels() {
  const tcAttrList* list = GetSelectedList();
  std::wstring text = Tr("DTD_LISTS_LABELS");
  if (list) {
    text += L" (" + list->GetName();
    if (const tcLabelSet* set = GetSelectedLabelSet()) text += L" : " + set->GetName();
    text += L")";
  }
  m_pLabelsHeading->SetLabel(wxString(text));
}

// ----------------------------------------------------------------- selection

void CLists::OnLists(wxListEvent& e) {
  // The index must be set first, as OnListSelected reads the list through it.
  m_nList = (int)e.GetIndex();
  OnListSelected();
}

// Moves the selection in the labels to the same row, if there is one and it is not selected
// already. OnLabels does not select an item in return, so the two cannot set each other off in a
// loop.
void CLists::OnItems(wxListEvent& e) {
  m_nItem = (int)e.GetIndex();
  if (m_nItem != -1 && m_nLabelSet >= 0 && m_nItem < m_pLabels->GetItemCount() && SelectedRow(m_pLabels) != m_nItem)
    SelectRow(m_pLabels, m_nItem);
  UpdateButtons();
}

// The labels are emptied and m_nLabel reset before the new set is read, so no index of the former
// set remains.
void CLists::OnLabelSets(wxListEvent& e) {
  m_nLabelSet = (int)e.GetIndex();
  m_pLabels->DeleteAllItems();
  m_nLabel = -1;
  UpdateHeadingLabels();
  if (m_nLabelSet != -1) RefreshLabelList();
  UpdateButtons();
}

void CLists::OnLabels(wxListEvent& e) {
  m_nLabel = (int)e.GetIndex();
  UpdateButtons();
}

// A double-click renames the row: its Rename button's command, run on this
// page for the row clicked.
void CLists::OnActivateI(wxListEvent& e) {
  // Set before the command runs, because the command takes its item from m_nItem.
  m_nItem = (int)e.GetIndex();
  tcDialogCommands::RunOn(this, "lists.rename_item");
}

void CLists::OnActivateB(wxListEvent& e) {
  // As for items: RenameLabel reads its row from m_nLabel.
  m_nLabel = (int)e.GetIndex();
  tcDialogCommands::RunOn(this, "lists.rename_label");
}

// The text is read back from the set after the rename, so the row shows what was stored.
void CLists::RenameLabel() {
  if (m_nLabel >= 0 && tLabelRename(Edit(), GetSelectedLabelSet(), m_nLabel)) {
    tcLabelSet* set = GetSelectedLabelSet();
    m_pLabels->SetItemText(m_nLabel, wxString(set->GetLabelByIndex(m_nLabel)));
  }
}

// ----------------------------------------------------------------- core events

void CLists::OnEvent(tcEvent* evt, void* owner, void* p1, void* p2) {
  CLists* page = static_cast<CLists*>(owner);
  // Events can arrive between the constructor and Init, when there are no controls to update.
  if (!page->m_pLists) return;
  if (evt == &Evt_ListAdded) {
    const tcAttrList* l = static_cast<const tcAttrList*>(p2);
    // The row goes in at the list's own index, so rows and structure keep the same order. An index
    // of -1 means the list is not in this page's structure, and the event is ignored.
    const int at = page->m_pDTD ? page->m_pDTD->GetListIndex(l) : -1;
    if (!l || at < 0) return;
    page->m_pLists->InsertItem(at, wxString(l->GetName()));
    page->m_pLists->SetItem(at, 1, wxString::Format("%u", (unsigned)l->GetID()));
  } else if (evt == &Evt_ListChanged || evt == &Evt_LabelSetAdded || evt == &Evt_LabelSetRemoved) {
    // Builds items, label sets and labels anew, which moves their selections back to the first
    // rows; commands that want another row select it after their edit returns.
    page->OnListSelected();
  } else if (evt == &Evt_ListRemoved) {
    // The rows after the removed list move up by one, so the whole page is filled again.
    page->RefreshListList();
  } else if (evt == &Evt_LabelRemoved) {
    // p1 is the set the label belonged to. Other sets are not on show, so their events change
    // nothing here.
    if (p1 != page->GetSelectedLabelSet()) return;
    // p2 carries an ID, not a pointer. It is matched against the data stored with the rows by
    // RefreshLabelList.
    const long row = page->m_pLabels->FindItem(-1, (wxUIntPtr)p2);
    if (row >= 0) page->m_pLabels->DeleteItem(row);
    // Taken from the control after the deletion: the selected row may have moved up, or be gone,
    // which gives -1.
    page->m_nLabel = SelectedRow(page->m_pLabels);
  } else if (evt == &Evt_ListItemRemoved) {
    if (p1 != page->GetSelectedList()) return;
    // Finds the row by the ID that OnListSelected stored with it.
    const long row = page->m_pItems->FindItem(-1, (wxUIntPtr)p2);
    if (row >= 0) page->m_pItems->DeleteItem(row);
    page->m_nItem = SelectedRow(page->m_pItems);
  } else if (evt == &Evt_ListItemRenamed) {
    tcAttrList* list = page->GetSelectedList();
    if (p1 != list) return;
    // p2 holds the item's ID in the pointer itself, so it is cast back to a number and never
    // followed.
    const int row = list->GetIndexFromID((uint32_t)(uintptr_t)p2);
    if (row >= 0 && row < page->m_pItems->GetItemCount()) page->m_pItems->SetItemText(row, wxString(list->GetItemText(row)));
  }
  page->UpdateButtons();
}

// ----------------------------------------------------------------- commands

bool CLists::OnListButton(int offset, tcAttrList* list) {
  switch (offset) {
    case ID_LIST_ADD:
      // No row is inserted here: that happens in OnEvent, on Evt_ListAdded. The new list is the
      // last one, so the count less one is its row.
      if (tListAdd(Edit()) && m_pDTD) SelectRow(m_pLists, m_pDTD->GetNumLists() - 1);
      return true;
    case ID_LIST_RENAME:
      if (tListRename(Edit(), list)) {
        m_pLists->SetItemText(m_nList, wxString(list->GetName()));
        UpdateHeadings();
      }
      return true;
    case ID_LIST_REMOVE: {
      // Remembered because RefreshListList, run on the removal event, resets m_nList.
      const int at = m_nList;
      if (!tListRemove(Edit(), list)) return true;
      UpdateHeadings();
      // The list that moved up into the gap is selected, or the new last one. Removing row 3 of 4
      // gives min(3, 2) = 2; removing the sole list gives -1, which SelectRow ignores.
      SelectRow(m_pLists, std::min(at, m_pLists->GetItemCount() - 1));
      return true;
    }
    case ID_LIST_UP:
    case ID_LIST_DOWN: {
      // Returns the new row, or a negative number if nothing moved.
      const int to = tListMove(Edit(), m_nList, offset == ID_LIST_UP);
      if (to < 0) return true;
      // The refill selects row 0, so the moved list has to be selected after it.
      RefreshListList();
      SelectRow(m_pLists, to);
      return true;
    }
    default:
      return false;
  }
}

bool CLists::OnItemButton(int offset, tcAttrList* list) {
  switch (offset) {
    case ID_ITEM_ADD: {
      // The current row is passed as the place for the new items; the result is the row to select,
      // negative if none was added.
      const int at = tListAddItems(Edit(), list, m_nItem);
      if (at >= 0) SelectRow(m_pItems, at);
      return true;
    }
    case ID_ITEM_RENAME:
      // The row's text is changed in OnEvent, on Evt_ListItemRenamed, so nothing is left to do
      // here.
      tListRenameItem(Edit(), list, m_nItem);
      return true;
    case ID_ITEM_REMOVE: {
      // Remembered because the removal event sets m_nItem to whatever row is still selected.
      const int at = m_nItem;
      bool removed;
      {
        wxBusyCursor busy;
        removed = tListRemoveItem(Edit(), list, m_nItem);
      }
      if (removed) SelectRow(m_pItems, std::min(at, m_pItems->GetItemCount() - 1));
      return true;
    }
    case ID_ITEM_UP:
    case ID_ITEM_DOWN: {
      wxBusyCursor busy;
      // A negative result means the item did not move, and the selection stays.
      const int to = tListMoveItem(Edit(), list, m_nItem, offset == ID_ITEM_UP);
      if (to >= 0) SelectRow(m_pItems, to);
      return true;
    }
    case ID_ITEM_LOAD:
      DoLoadI();
      return true;
    case ID_ITEM_SAVE:
      DoSaveI();
      return true;
    case ID_ITEM_COPY:
    case ID_ITEM_COPY_IDS:
      tcLog::LogStr("CLists::OnCommand");
      LogCommand("CLists::DoCopyI", true);
      // The one flag decides whether the copied text includes the IDs.
      if (list) tCopyTextToClipboard(tListItemsClipboardText(list, offset == ID_ITEM_COPY_IDS));
      return true;
    case ID_ITEM_SORT:
      DoSortI();
      return true;
    default:
      return false;
  }
}

bool CLists::OnLabelButton(int offset, tcAttrList* list) {
  switch (offset) {
    case ID_LABELSET_ADD:
      // Selects the new set, which is the last; the refill on Evt_LabelSetAdded has gone back to
      // the first.
      if (tLabelSetAdd(Edit(), list)) SelectRow(m_pLabelSets, list->GetNumLabelSets() - 1);
      return true;
    case ID_LABELSET_RENAME:
      if (tLabelSetRename(Edit(), GetSelectedLabelSet())) {
        m_pLabelSets->SetItemText(m_nLabelSet, wxString(GetSelectedLabelSet()->GetName()));
        UpdateHeadingLabels();
      }
      return true;
    case ID_LABELSET_REMOVE: {
      // Remembered because the removal event refills the label sets and changes m_nLabelSet.
      const int at = m_nLabelSet;
      if (tLabelSetRemove(Edit(), GetSelectedLabelSet()))
        SelectRow(m_pLabelSets, std::min(at, m_pLabelSets->GetItemCount() - 1));
      return true;
    }
    case ID_LABEL_RENAME: {
      LogCommand("CLists::OnRenB", true);
      RenameLabel();
      return true;
    }
    case ID_LABEL_LOAD:
      DoLoadB();
      return true;
    case ID_LABEL_SAVE:
      DoSaveB();
      return true;
    case ID_LABEL_COPY:
      tcLog::LogStr("CLists::OnCommand");
      LogCommand("CLists::DoCopyB", true);
      // Fetched from the selection, as the list passed in does not say which set is meant.
      if (tcLabelSet* set = GetSelectedLabelSet()) tCopyTextToClipboard(tLabelsClipboardText(set));
      return true;
    default:
      return false;
  }
}

void CLists::OnButton(wxCommandEvent& event) {
  // The button's command, run through the registry on this page.
  tRunClickedButtonsCommand(this, kListButtons, &CLists::Id, event.GetId());
}

// Lets the user choose a sort method, then sorts the items with it. Cancelling, or a method that
// yields no tcSort, changes nothing.
void CLists::DoSortI() {
  tcAttrList* list = GetSelectedList();
  if (!list || list->GetNumItems() < 1 || !m_pDoc) return;
  CDlgSelectSortMethod chooser(m_pDoc, this, CDlgSelectSortMethod::MODE_METHODS, -1,
                               Tr("DTD_LISTS_LISTITEMS_SORT_SELECT_HELP").c_str());
  if (chooser.ShowModal() == wxID_CANCEL) return;
  tcSort* sort = tStructSortForMethod(m_pDoc, chooser.GetChosen());
  if (!sort) return;
  // Keeps the refilling of the rows from being painted step by step. Thaw has to follow on every
  // path, so there must be no return in between.
  Freeze();
  {
    wxBusyCursor busy;
    if (tListSortItems(Edit(), list, sort)) SelectRow(m_pItems, 0);
  }
  Thaw();
}

namespace {
void CouldNot(const char* key, wxWindow* parent) {
  tMessages().Message(Tr(key), Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, parent);
}
}  // namespace

// Offers the list's name with .csv as the file name. An empty path means the user cancelled; the
// save is then skipped and linksLeft stays empty.
void CLists::DoSaveI() {
  tcAttrList* list = GetSelectedList();
  if (!list) return;
  LogCommand("CLists::OnSaveI", true);
  const std::wstring path = tFileChoosers().SaveFile(Tr("DLG_FILE_SELECTOUTPUTFILE"), std::wstring(),
                                                     list->GetName() + L".csv", tListFileFilter(true), this);
  std::wstring linksLeft, error;
  if (!path.empty() && !tSaveListItemsFile(list, path, &linksLeft, &error))
    tMessages().Message(tCouldNotSaveText(path, error), Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, this);
  // Called whatever the save returned, so links are reported after a failed save too.
  tTellHardLinksLeft(tReporterOf(tDocumentIO(m_pDoc)), linksLeft);
}

// A negative result from the load brings the error message, 0 changes nothing, and above 0 the
// lists are filled again.
void CLists::DoLoadI() {
  tcAttrList* list = GetSelectedList();
  if (!list) return;
  LogCommand("CLists::OnLoadI", true);
  const std::wstring path =
      tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(), tListFileFilter(false), this);
  if (path.empty()) return;
  int row = -1;
  int loaded;
  {
    // The inner block ends the busy cursor before a message can open.
    wxBusyCursor busy;
    loaded = tLoadListItemsFile(Edit(), list, path, &row);
  }
  if (loaded < 0) CouldNot("FILE_COULD_NOT_OPEN", this);
  if (loaded > 0) {
    OnListSelected();
    // After the refill, which selects the first item, the selection goes to the row the load
    // reported. If that is still -1, SelectRow ignores it.
    SelectRow(m_pItems, row);
  }
}

void CLists::DoSaveB() {
  LogCommand("CLists::DoSaveB", true);
  tcLabelSet* set = GetSelectedLabelSet();
  if (!set) return;
  // A set without a name is offered as Labels.txt, since the name would otherwise be nothing but
  // the extension.
  const std::wstring name = (set->GetName().empty() ? std::wstring(L"Labels") : set->GetName()) + L".txt";
  const std::wstring path =
      tFileChoosers().SaveFile(Tr("DLG_FILE_SELECTOUTPUTFILE"), std::wstring(), name, tListFileFilter(false), this);
  std::wstring linksLeft, error;
  if (!path.empty() && !tSaveLabelsFile(set, path, &linksLeft, &error))
    tMessages().Message(tCouldNotSaveText(path, error), Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, this);
  tTellHardLinksLeft(tReporterOf(tDocumentIO(m_pDoc)), linksLeft);
}

void CLists::DoLoadB() {
  LogCommand("CLists::DoLoadB", true);
  tcLabelSet* set = GetSelectedLabelSet();
  if (!set) return;
  const std::wstring path =
      tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(), tListFileFilter(false), this);
  if (path.empty()) return;
  // Negative if the file could not be opened, 0 if no label changed. Labels follow the items, so a
  // change needs just the label rows filled again, not the items.
  const int changed = tLoadLabelsFile(Edit(), set, path);
  if (changed < 0) CouldNot("FILE_COULD_NOT_OPEN", this);
  if (changed > 0) RefreshLabelList();
}

// One block of ids, reserved at first use and shared by all pages of this class.
const CControlIds& CLists::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
