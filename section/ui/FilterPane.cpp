#include "section/ui/FilterPane.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/dcclient.h>
#include <wx/choice.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>


#include <functional>

#include "common/MenuStrings.h"
#include "common/Reporters.h"
#include "app/AppProperties.h"
#include "app/Privileges.h"
#include "common/Services.h"
#include "common/UsageLog.h"
#include "common/ui/ControlHelpers.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/filter/TreeItem.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "common/CommandRegistry.h"
#include "search/FilterConditions.h"
#include "search/SavedFilters.h"
#include "search/SectionSearch.h"
#include "section/ui/Section.h"
#include "section/ui/SectionPart.h"

namespace {

using loc::Tr;

// The buttons that are the window's commands.
struct tsButtonCommand {
  const char* name;
  int button;
};
const tsButtonCommand kButtonCommands[] = {{"section.filter.apply", ID_FILTER_APPLY},
                                           {"section.filter.unapply", ID_FILTER_UNAPPLY},
                                           {"section.filter.reset", ID_FILTER_RESET},
                                           {"section.filter.goto_next", ID_FILTER_GOTO},
                                           {"section.filter.tag_matches", ID_FILTER_TAG},
                                           {"section.filter.untag_matches", ID_FILTER_UNTAG}};

// The window's commands the pane's menus show: the Advanced menu's element
// actions and special filters, the search quick-sets (blocks, an id a row),
// the quick filters.
const char* const kElementActions = "section.filter.element_action";
const char* const kSpecialFilters = "section.filter.special";
const char* const kSearchQuicksets = "section.quick_filter.search_quickset";
const char* const kSaveSelection = "section.filter.save_selection";
const char* const kLoadSaved = "section.filter.load_saved";
const char* const kInstallLua = "section.filter.install_lua";
const char* const kInstallElementQuery = "section.filter.install_element_query";

// The quick filters of the pane's quick-filter menu, in its order: each row
// is the window's command, greyed as its rule says (no current entry to
// filter on). The 'Incomplete' and 'Completed' rows show only where the
// document marks entries incomplete.
struct tsQuickFilterRow {
  const char* name;
  const char* labelKey;
  bool needsIncompleteMark;
};
const tsQuickFilterRow kQuickFilterRows[] = {{"section.filter_graph", "FILTER_PANE_QF_GRAPH", false},
                                             {nullptr, nullptr, false},
                                             {"section.quick_filter.incomplete", "FILTER_PANE_QF_INCOMPLETE", true},
                                             {"section.quick_filter.complete", "FILTER_PANE_QF_COMPLETE", true},
                                             {"section.quick_filter.current_entry", "FILTER_PANE_QF_CURRENT_ENTRY", false},
                                             {"section.quick_filter.nothing", "FILTER_PANE_QF_NOTHING", false}};

// The two tick-box pictures (13 by 13): empty, ticked.
wxBitmap TickBox(bool ticked) {
  wxBitmap bmp(13, 13);
  wxMemoryDC dc(bmp);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(wxPen(wxColour(90, 90, 90)));
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(0, 0, 13, 13);
  if (ticked) {
    dc.SetPen(wxPen(wxColour(20, 20, 20), 2));
    dc.DrawLine(3, 6, 5, 9);
    dc.DrawLine(5, 9, 10, 3);
  }
  // The bitmap must be released from the drawing context before it is used elsewhere, such as in
  // an image list.
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

// Gets the model item behind a tree row. A row without data, such as a root that was just added,
// gives null, and FilterOf accepts that null, so the two calls can be nested.
tcTreeItem* ItemOf(wxTreeCtrl* tree, const wxTreeItemId& id) {
  if (!tree || !id.IsOk()) return nullptr;
  auto* data = dynamic_cast<tcTreeItemData*>(tree->GetItemData(id));
  return data ? data->m_pItem : nullptr;
}

// The node type is what makes the static cast valid. Categories give null, which callers use to
// tell rows with a tick box from headings.
tcFilter* FilterOf(tcTreeItem* item) {
  if (!item || item->GetNodeType() != tcTreeItem::NODE_CONDITION) return nullptr;
  return static_cast<tcTreeItem_FilterCondition*>(item)->m_pFilter;
}

// Compares pointers, so two filters with the same text still count as different conditions.
bool OnList(const std::vector<tcFilter*>& list, const tcFilter* f) {
  return std::find(list.begin(), list.end(), f) != list.end();
}

// Limits the text of a tree row: 2500 characters become the first 2000, while 2000 or fewer stay
// as they are.
std::wstring Cut(const std::wstring& text) { return text.size() > 2000 ? text.substr(0, 2000) : text; }

// The width a tree control needs to show the text of a row and of every
// row below it whole, expanded or not (the root: every row): the row's
// indent (the hidden root's children are on level 1), its tick box, its
// text in its own font (categories are bold), the frame and room for the
// vertical scroll bar. The geometry is the generic tree control's: a
// row's text begins level * indent + spacing from the left, after the
// tick box and a gap of 4 px, and ends 2 px before the row does.
int TreeRowsWidth(wxTreeCtrl* tree, const wxTreeItemId& from) {
  wxClientDC dc(tree);
  const wxFont normal = tree->GetFont(), bold = normal.Bold();
  int box = 0;
  if (wxImageList* images = tree->GetStateImageList(); images && images->GetImageCount() > 0) {
    int w = 0, h = 0;
    images->GetSize(0, w, h);
    box = w + 4;
  }
  const int indent = static_cast<int>(tree->GetIndent()), spacing = static_cast<int>(tree->GetSpacing());
  int widest = 0;
  auto measure = [&](const wxTreeItemId& row, int level) {
    dc.SetFont(tree->IsBold(row) ? bold : normal);
    const int text = dc.GetTextExtent(tree->GetItemText(row)).x;
    const int ticks = tree->GetItemState(row) != wxTREE_ITEMSTATE_NONE ? box : 0;
    widest = std::max(widest, level * indent + spacing + ticks + text + 2);
  };
  std::function<void(const wxTreeItemId&, int)> walk = [&](const wxTreeItemId& parent, int level) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk(); c = tree->GetNextChild(parent, cookie)) {
      measure(c, level);
      walk(c, level + 1);
    }
  };
  const wxTreeItemId root = tree->GetRootItem();
  if (!from.IsOk() || !root.IsOk()) return 0;
  int level = 0;
  for (wxTreeItemId p = from; p != root && p.IsOk(); p = tree->GetItemParent(p)) ++level;
  if (from != root) measure(from, level);
  walk(from, level + 1);
  return widest + 2 * tree->GetWindowBorderSize().x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, tree) + 4;
}

// The width a condition list needs for its widest row (of a tree: of the
// rows from the item on, every row when the item is not given).
int ConditionRowsWidth(wxWindow* list, const wxTreeItemId& from) {
  if (wxTreeCtrl* tree = dynamic_cast<wxTreeCtrl*>(list))
    return TreeRowsWidth(tree, from.IsOk() ? from : tree->GetRootItem());
  list->InvalidateBestSize();
  return list->GetBestSize().x;
}

// The height of a condition list's row (of its first row; an estimate
// while it has none).
int ConditionRowHeight(wxWindow* list) {
  if (wxTreeCtrl* tree = dynamic_cast<wxTreeCtrl*>(list)) {
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = tree->GetFirstChild(tree->GetRootItem(), cookie);
    wxRect row;
    if (first.IsOk() && tree->GetBoundingRect(first, row) && row.height > 0) return row.height;
  }
  return list->GetCharHeight() + 6;
}

// The height, at most `room`, at which a condition list's last row in sight
// shows only about half (see tHeightCuttingLastRow).
int HeightCuttingLastRow(wxWindow* list, int room) {
  return tHeightCuttingLastRow(ConditionRowHeight(list), std::max(0, list->GetSize().y - list->GetClientSize().y), room);
}

// The modes' tips, in the order of the modes.
const char* const kModeTipsI[] = {"FILTER_PANE_MODE_TIP_I0", "FILTER_PANE_MODE_TIP_I1", "FILTER_PANE_MODE_TIP_I2",
                                  "FILTER_PANE_MODE_TIP_I3"};
const char* const kModeTipsE[] = {"FILTER_PANE_MODE_TIP_E0", "FILTER_PANE_MODE_TIP_E1", "FILTER_PANE_MODE_TIP_E2",
                                  "FILTER_PANE_MODE_TIP_E3"};

}  // namespace

CFilter::CFilter(CSection* section, tcFilterTool* model, wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_pFilterToolModel(model),
      m_pSection(section) {
  // The constructor only stores its pointers and creates no controls. A missing model is reported
  // but does not stop it, which is why later methods test the model again.
  tSOFTASSERT(m_pFilterToolModel != nullptr, nullptr);
}

void CFilter::Init() {
  tcDebugContext scope("CFilter::Init");
  const wxString modesI[] = {Tr("FILTER_ALL_ENTRIES"), Tr("FILTER_ANY_OF"), Tr("FILTER_ALL_OF"), Tr("FILTER_PANE_ALL_ON_SAME_NODE")};
  const wxString modesE[] = {Tr("FILTER_NO_ENTRIES"), Tr("FILTER_ANY_OF"), Tr("FILTER_ALL_OF"), Tr("FILTER_PANE_ALL_ON_SAME_NODE")};
  // The two columns of modes and conditions, left of the buttons (see
  // ArrangeColumns); they scroll only where the pane is too small even for
  // the one above the other.
  m_pColumns = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxSize(400, 300),
                                    wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL);
  m_pColumns->SetScrollRate(10, 10);
  // Its bars in sight where it scrolls (GTK draws them over the lists only
  // under the pointer).
  tKeepScrollBarsInSight(m_pColumns);
  // Each mode a choice on one row with its label: four rows of radio
  // buttons took the lists' room on a small screen.
  m_pModeLabelI = new wxStaticText(m_pColumns, wxID_ANY, Tr("FILTER_INCLUDE"));
  m_pModeLabelE = new wxStaticText(m_pColumns, wxID_ANY, Tr("FILTER_SUBTRACT"));
  m_pModeI = new wxChoice(m_pColumns, FilterPaneId(ID_FILTER_MODE_I), wxDefaultPosition, wxDefaultSize, 4, modesI);
  m_pModeE = new wxChoice(m_pColumns, FilterPaneId(ID_FILTER_MODE_E), wxDefaultPosition, wxDefaultSize, 4, modesE);
  for (wxChoice* mode : {m_pModeI, m_pModeE}) mode->SetSelection(0);
  TellModeTip(true);
  TellModeTip(false);
  m_pModeI->Bind(wxEVT_CHOICE, &CFilter::OnModeI, this);
  m_pModeE->Bind(wxEVT_CHOICE, &CFilter::OnModeE, this);

  const bool tree = !m_pFilterToolModel || m_pFilterToolModel->m_bUseFilterSelectTree;
  if (tree) {
    const long style = wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_LINES_AT_ROOT | wxTR_ROW_LINES | wxTR_HIDE_ROOT |
                       wxTR_FULL_ROW_HIGHLIGHT | wxTR_SINGLE;
    // Room for the scroll bars until the first layout.
    const wxSize start(200, 200);
    m_pFilterTreeI = new wxTreeCtrl(m_pColumns, FilterPaneId(ID_FILTER_TREE_I), wxDefaultPosition, start, style);
    m_pFilterTreeE = new wxTreeCtrl(m_pColumns, FilterPaneId(ID_FILTER_TREE_E), wxDefaultPosition, start, style);
    for (wxTreeCtrl* t : {m_pFilterTreeI, m_pFilterTreeE}) {
      t->Bind(wxEVT_KEY_DOWN, &CFilter::TreeOnChar, this);
      t->Bind(wxEVT_LEFT_DCLICK, &CFilter::TreeOnMouseDoubleClick, this);
      t->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CFilter::OnItemStateClick, this);
    }
  } else {
    const wxSize start(200, 200);  // room for the scroll bars until the first layout
    m_pFilterFieldsI = new wxCheckListBox(m_pColumns, FilterPaneId(ID_FILTER_LIST_I), wxPoint(0, 0), start, 0, nullptr, 0);
    m_pFilterFieldsE = new wxCheckListBox(m_pColumns, FilterPaneId(ID_FILTER_LIST_E), wxPoint(0, 0), start, 0, nullptr, 0);
    m_pFilterFieldsI->Bind(wxEVT_CHECKLISTBOX, &CFilter::OnFieldsI, this);
    m_pFilterFieldsE->Bind(wxEVT_CHECKLISTBOX, &CFilter::OnFieldsE, this);
  }

  // Each column: its mode and its conditions; the columns share what room
  // the pane has beyond their needs, side by side or one above the other
  // (ArrangeColumns turns the sizers).
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  m_pColumnsSizer = columns;
  const struct {
    wxStaticText* label;
    wxChoice* mode;
    wxWindow* list;
  } stacked[] = {
      {m_pModeLabelI, m_pModeI, m_pFilterFieldsI ? static_cast<wxWindow*>(m_pFilterFieldsI) : m_pFilterTreeI},
      {m_pModeLabelE, m_pModeE, m_pFilterFieldsE ? static_cast<wxWindow*>(m_pFilterFieldsE) : m_pFilterTreeE}};
  for (const auto& c : stacked) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* mode = new wxBoxSizer(wxHORIZONTAL);
    mode->Add(c.label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    mode->Add(c.mode, 1, wxALIGN_CENTER_VERTICAL);
    column->Add(mode, 0, wxEXPAND | wxBOTTOM, 2);
    column->Add(c.list, 0, wxEXPAND);
    columns->Add(column, 1, wxEXPAND | wxRIGHT, 4);
  }
  m_pColumns->SetSizer(columns);

  // The buttons right of the columns (see PlaceControls).
  m_pButtons = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxSize(100, 300),
                                    wxVSCROLL | wxHSCROLL | wxTAB_TRAVERSAL);
  m_pButtons->SetScrollRate(0, 10);
  tKeepScrollBarsInSight(m_pButtons);
  wxWindow* buttons = m_pButtons;
  m_pButtonApply = new wxButton(buttons, FilterPaneId(ID_FILTER_APPLY), Tr("FILTER_APPLY"));
  m_pButtonUnapply = new wxButton(buttons, FilterPaneId(ID_FILTER_UNAPPLY), Tr("FILTER_UNAPPLY"));
  m_pButtonReset = new wxButton(buttons, FilterPaneId(ID_FILTER_RESET), Tr("FILTER_RESET"));
  auto* advanced = new wxButton(buttons, FilterPaneId(ID_FILTER_ADVANCED), Tr("FILTER_PANE_ADVANCED"));
  auto* autocheck = new wxCheckBox(buttons, FilterPaneId(ID_FILTER_AUTOCHECK), Tr("FILTER_PANE_AUTOCHECK"));
  autocheck->SetValue(m_pSection && m_pSection->Filters().GetRealTimeFilter());
  auto* quick = new wxButton(buttons, FilterPaneId(ID_FILTER_QUICK), Tr("FILTER_PANE_QUICK"));
  m_pButtonGoto = new wxButton(buttons, FilterPaneId(ID_FILTER_GOTO), Tr("FILTER_PANE_GOTO"));
  m_pButtonTag = new wxButton(buttons, FilterPaneId(ID_FILTER_TAG), Tr("FILTER_PANE_TAG"));
  m_pButtonUntag = new wxButton(buttons, FilterPaneId(ID_FILTER_UNTAG), Tr("FILTER_PANE_UNTAG"));
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pButtonApply, m_pButtonUnapply, m_pButtonReset, advanced,
                                                      autocheck, quick, m_pButtonGoto, m_pButtonTag, m_pButtonUntag})
    m_ControlsByID[w->GetId()] = w;
  // Apply, Unapply, Reset, Go to next, Tag and Untag matches are the
  // window's commands, run through the registry on it.
  for (const tsButtonCommand& c : kButtonCommands) {
    const char* name = c.name;
    m_ControlsByID[FilterPaneId(c.button)]->Bind(wxEVT_BUTTON, [this, name](wxCommandEvent&) { RunButtonCommand(name); });
  }
  for (wxWindow* w : std::initializer_list<wxWindow*>{advanced, quick}) w->Bind(wxEVT_BUTTON, &CFilter::OnCommand, this);
  autocheck->Bind(wxEVT_CHECKBOX, &CFilter::OnCommand, this);
  Bind(wxEVT_MENU, &CFilter::OnCommand, this);

  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pButtonApply, m_pButtonUnapply, advanced, m_pButtonGoto,
                                                      m_pButtonTag, m_pButtonUntag})
    w->Disable();

  tApplyButtonImages(tPathCombineW(g_AppFolders.sDataPath, L"/Images/Menu/"),
                     std::map<int, std::wstring>{{FilterPaneId(ID_FILTER_APPLY), L"Filter.png"},
                                                 {FilterPaneId(ID_FILTER_UNAPPLY), L"Unapply.png"},
                                                 {FilterPaneId(ID_FILTER_RESET), L"Reset.png"},
                                                 {FilterPaneId(ID_FILTER_ADVANCED), L"Caution.png"},
                                                 {FilterPaneId(ID_FILTER_TAG), L"Tag.png"},
                                                 {FilterPaneId(ID_FILTER_UNTAG), L"ClearTags.png"},
                                                 {FilterPaneId(ID_FILTER_GOTO), L"FindNext.png"}},
                     m_ControlsByID);

  const struct {
    const wchar_t* name;
    int id;
    const char* tip;
  } named[] = {{L"autocheck", FilterPaneId(ID_FILTER_AUTOCHECK), "FILTER_PANE_AUTOCHECK2"},
               {L"apply", FilterPaneId(ID_FILTER_APPLY), "FILTER_APPLY2"},
               {L"unapply", FilterPaneId(ID_FILTER_UNAPPLY), "FILTER_UNAPPLY2"},
               {L"reset", FilterPaneId(ID_FILTER_RESET), "FILTER_RESET2"},
               {L"goto", FilterPaneId(ID_FILTER_GOTO), "FILTER_PANE_GOTO2"},
               {L"tag", FilterPaneId(ID_FILTER_TAG), "FILTER_PANE_TAG2"},
               {L"untag", FilterPaneId(ID_FILTER_UNTAG), "FILTER_PANE_UNTAG2"},
               {L"advanced", FilterPaneId(ID_FILTER_ADVANCED), "FILTER_PANE_ADVANCED2"},
               {L"quickfilter", FilterPaneId(ID_FILTER_QUICK), "FILTER_PANE_QUICK2"}};
  for (const auto& n : named) {
    m_ControlMap.AddControl(n.name, m_ControlsByID[n.id], n.id);
    m_ControlTooltips[n.name] = Tr(n.tip);
  }

  if (tree) {
    for (wxTreeCtrl* t : {m_pFilterTreeI, m_pFilterTreeE}) {
      t->AddRoot("Root");
      const wxBitmap empty = TickBox(false);
      auto* images = new wxImageList(empty.GetWidth(), empty.GetHeight(), true, 2);
      images->Add(empty);
      images->Add(TickBox(true));
      t->AssignStateImageList(images);
    }
  }
  tApplyControlTooltipsByName(m_ControlMap, m_ControlTooltips);
  // The saved filters' rows are known before the menu first shows them (a
  // script may load one).
  RefreshSavedFiltersList();
  Bind(wxEVT_SIZE, &CFilter::OnSize, this);
  // A page brought to the front shows at the size it had: the bars wait
  // for the pane to be on the screen.
  Bind(wxEVT_IDLE, &CFilter::OnIdleBars, this);
  // The pane places its controls itself: the notebook must not take their
  // extent as its minimum.
  SetMinSize(wxSize(20, 20));
}

wxWindow* CFilter::GetControl(int id) const {
  // Uses find and not the index operator, so asking for an unknown ID returns null without adding
  // an entry to the map.
  const auto it = m_ControlsByID.find(id);
  return it == m_ControlsByID.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- layout

void CFilter::OnSize(wxSizeEvent& event) {
  PlaceControls();
  KeepBarsInSight();
  event.Skip();
}

void CFilter::OnIdleBars(wxIdleEvent& event) {
  event.Skip();
  KeepBarsInSight();
  if (m_bBarsInSight) Unbind(wxEVT_IDLE, &CFilter::OnIdleBars, this);
}

void CFilter::KeepBarsInSight() {
  // A condition wider than its list (the lists one above the other beside
  // the buttons, on a 1024 px screen) is cut at the list's edge, and GTK's
  // overlay bars show only under the pointer: classic bars tell that the
  // list scrolls sideways. They are put in once the pane is on the screen
  // with its lists at their size: given to the lists from the start, GTK
  // laid them out at the pane's first layout, before the window showed, in
  // less room than the bars need, and printed a critical warning for each.
  if (m_bBarsInSight || !IsShownOnScreen()) return;
  wxWindow* lists[] = {m_pFilterFieldsI ? static_cast<wxWindow*>(m_pFilterFieldsI) : m_pFilterTreeI,
                       m_pFilterFieldsE ? static_cast<wxWindow*>(m_pFilterFieldsE) : m_pFilterTreeE};
  const int least = 4 * wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
  for (wxWindow* list : lists)
    if (!list || list->GetSize().x < least || list->GetSize().y < least) return;
  m_bBarsInSight = true;
  for (wxWindow* list : lists) tKeepScrollBarsInSight(list);
  // The bars take their room: the lists' heights cut their last rows anew.
  CallAfter([this] { ArrangeColumns(); });
}

void CFilter::PlaceControls() {
  if (!m_pButtonApply) return;
  const wxSize size = GetClientSize();
  const int w = size.x, h = size.y;
  // The toolkit wants sizes above 0 (and room for a scrolled control's
  // scroll bars), also while the pane has no room yet.
  auto place = [](wxWindow* c, int x, int y, int width, int height, int least = 1) {
    if (c) c->SetSize(x, y, std::max(width, least), std::max(height, least), wxSIZE_AUTO);
  };
  int b = 0, a = 0;
  for (int id : {FilterPaneId(ID_FILTER_APPLY), FilterPaneId(ID_FILTER_UNAPPLY), FilterPaneId(ID_FILTER_RESET), FilterPaneId(ID_FILTER_ADVANCED), FilterPaneId(ID_FILTER_QUICK),
                 FilterPaneId(ID_FILTER_GOTO), FilterPaneId(ID_FILTER_TAG), FilterPaneId(ID_FILTER_UNTAG)}) {
    const wxSize best = GetControl(id)->GetBestSize();
    b = std::max(b, best.x);
    a = std::max(a, best.y);
  }
  const int order[] = {FilterPaneId(ID_FILTER_APPLY), FilterPaneId(ID_FILTER_UNAPPLY), FilterPaneId(ID_FILTER_RESET),
                       FilterPaneId(ID_FILTER_ADVANCED), FilterPaneId(ID_FILTER_AUTOCHECK), FilterPaneId(ID_FILTER_QUICK),
                       FilterPaneId(ID_FILTER_GOTO), FilterPaneId(ID_FILTER_TAG), FilterPaneId(ID_FILTER_UNTAG)};
  // A pane too narrow for the buttons' column and conditions as wide as it
  // (a small screen: the conditions kept a strip narrower than their
  // check boxes and first words) has the buttons in a row at its foot that
  // scrolls sideways, its bar in sight, and the conditions its whole width.
  const int vbar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_pButtons);
  if (w - b - vbar < b) {
    const int hbar = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, m_pButtons);
    // The row's height whatever the pane's: lower, GTK would give the
    // buttons less than nothing beside the bar.
    const int row = a + hbar;
    m_pButtons->SetScrollRate(10, 0);
    place(m_pButtons, 0, h - row, w, row);
    m_pButtons->SetVirtualSize(9 * b, a);
    int left = 0;
    for (int id : order) {
      const wxPoint at = m_pButtons->CalcScrolledPosition(wxPoint(left, 0));
      place(GetControl(id), at.x, at.y, b, a);
      left += b;
    }
    place(m_pColumns, 0, 0, w, h - row, 64);
    ArrangeColumns();
    return;
  }
  m_pButtons->SetScrollRate(0, 10);
  // The first three at the top, the last five at the foot, the advanced
  // actions between them; a pane lower than the nine buttons have them one
  // under the other in a column that scrolls, its bar in sight beside them
  // (placed by the pane's height, they lay over each other).
  const bool scrolls = h < 9 * a;
  const int bar = scrolls ? vbar : 0;
  const int x = w - b - bar;
  const int high = scrolls ? 9 * a : h;
  const std::pair<int, int> column[] = {{FilterPaneId(ID_FILTER_APPLY), 0},
                                        {FilterPaneId(ID_FILTER_UNAPPLY), a},
                                        {FilterPaneId(ID_FILTER_RESET), 2 * a},
                                        {FilterPaneId(ID_FILTER_ADVANCED), scrolls ? 3 * a : (3 * high) / 8 - a / 2},
                                        {FilterPaneId(ID_FILTER_AUTOCHECK), high - 5 * a},
                                        {FilterPaneId(ID_FILTER_QUICK), high - 4 * a},
                                        {FilterPaneId(ID_FILTER_GOTO), high - 3 * a},
                                        {FilterPaneId(ID_FILTER_TAG), high - 2 * a},
                                        {FilterPaneId(ID_FILTER_UNTAG), high - a}};
  place(m_pButtons, x, 0, b + bar, h);
  m_pButtons->SetVirtualSize(b, high);
  for (const auto& c : column) {
    const wxPoint at = m_pButtons->CalcScrolledPosition(wxPoint(0, c.second));
    place(GetControl(c.first), at.x, at.y, b, a);
  }
  // Left of the buttons, the columns (their sizer places them inside).
  place(m_pColumns, 0, 0, x, h, 64);
  ArrangeColumns();
}

void CFilter::ArrangeColumns() {
  if (!m_pColumns || !m_pColumnsSizer || !m_pModeI || !m_pModeE) return;
  wxWindow* lists[] = {m_pFilterFieldsI ? static_cast<wxWindow*>(m_pFilterFieldsI) : m_pFilterTreeI,
                       m_pFilterFieldsE ? static_cast<wxWindow*>(m_pFilterFieldsE) : m_pFilterTreeE};
  int sideBySide = 0, modeHigh[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    auto* column = static_cast<wxBoxSizer*>(m_pColumnsSizer->GetItem(static_cast<size_t>(i))->GetSizer());
    const wxSize mode = column->GetItem(static_cast<size_t>(0))->CalcMin();
    sideBySide += std::max(m_RowsWidth[i], mode.x) + 4;
    modeHigh[i] = mode.y + 2;
  }
  // Each column its mode row over its list: side by side where both columns
  // fit whole, each list as high as the room below its mode; otherwise the
  // include column above the exclude column, each list as high as half the
  // pane leaves it below its mode, four rows at least (the pane's columns
  // scroll down to the exclude list only where the pane is lower than
  // that). Rows too long for a list scroll sideways inside it.
  const int wide = m_pColumns->GetSize().x, high = m_pColumns->GetClientSize().y;
  const bool side = sideBySide <= wide;
  m_pColumnsSizer->SetOrientation(side ? wxHORIZONTAL : wxVERTICAL);
  // Side by side, a gap parts the columns and the buttons; one above the
  // other, each column is as wide as the columns' area: the gap right of it
  // made the area scroll sideways by its few pixels, a second bar below the
  // exclude list's own.
  for (size_t i = 0; i < 2; ++i) m_pColumnsSizer->GetItem(i)->SetBorder(side ? 4 : 0);
  for (int i = 0; i < 2; ++i) {
    if (!lists[i]) continue;
    const int frame = std::max(0, lists[i]->GetSize().y - lists[i]->GetClientSize().y);
    const int least = 4 * ConditionRowHeight(lists[i]) + frame;
    const int room = side ? high - modeHigh[i] : high / 2 - modeHigh[i];
    // The list's height is set here (cutting its last row), its width is
    // the column's.
    lists[i]->SetMinSize(wxSize(side ? m_RowsWidth[i] : 64, HeightCuttingLastRow(lists[i], std::max(least, room))));
  }
  // A scroll bar that the columns show or hide takes or gives back room:
  // then they are laid out again in the room they have.
  const wxSize before = m_pColumns->GetClientSize();
  m_pColumns->FitInside();
  m_pColumns->Layout();
  if (m_pColumns->GetClientSize() != before) {
    m_pColumns->FitInside();
    m_pColumns->Layout();
  }
}

void CFilter::FitConditionColumns(const wxTreeItemId& addedI, const wxTreeItemId& addedE) {
  if (!m_pColumns) return;
  // A row of a very long user filter gets no more than half the screen;
  // its list scrolls for the rest of it.
  const int most = std::max(200, wxGetDisplaySize().x / 2);
  const std::pair<wxWindow*, wxTreeItemId> lists[] = {
      {m_pFilterFieldsI ? static_cast<wxWindow*>(m_pFilterFieldsI) : m_pFilterTreeI, addedI},
      {m_pFilterFieldsE ? static_cast<wxWindow*>(m_pFilterFieldsE) : m_pFilterTreeE, addedE}};
  for (int i = 0; i < 2; ++i) {
    if (!lists[i].first) continue;
    const int need = std::min(ConditionRowsWidth(lists[i].first, lists[i].second), most);
    // Rows added widen a column, never narrow it.
    m_RowsWidth[i] = lists[i].second.IsOk() ? std::max(m_RowsWidth[i], need) : need;
  }
  ArrangeColumns();
}

// ---------------------------------------------------------------- condition controls

void CFilter::RebuildFilterConditionsListUI() {
  {
    tcDebugContext scope("CFilter::FiltersCleared");
    if (m_pFilterFieldsI) m_pFilterFieldsI->Clear();
    if (m_pFilterFieldsE) m_pFilterFieldsE->Clear();
    for (wxTreeCtrl* t : {m_pFilterTreeI, m_pFilterTreeE}) {
      if (!t) continue;
      tcWindowPaintFreezer hold(t);
      t->DeleteAllItems();
      t->AddRoot("Root");
    }
    m_TreeParentI = wxTreeItemId();
    m_TreeParentE = wxTreeItemId();
    m_UserFiltersI = wxTreeItemId();
    m_UserFiltersE = wxTreeItemId();
  }
  {
    tcDebugContext scope("CFilter::RebuildFilterListBegin");
    tcWindowPaintFreezer i1(m_pFilterTreeI), i2(m_pFilterTreeE), i3(m_pFilterFieldsI), i4(m_pFilterFieldsE);
    if (m_pFilterTreeI) {
      if (m_pFilterToolModel && m_pFilterToolModel->m_pRoot) BuildFilterSelectionTreeView(m_pFilterToolModel->m_pRoot);
    } else if (m_pSection) {
      const CFilterPart& list = m_pSection->Filters();
      wxArrayString rows;
      for (size_t i = 0; i < list.ConditionCount(); ++i)
        rows.Add(wxString(std::wstring(4 * static_cast<size_t>(list.ConditionIndent(i)), L' ') +
                          list.ConditionFilter(i)->GetFilterString()));
      if (m_pFilterFieldsI) m_pFilterFieldsI->Append(rows);
      if (m_pFilterFieldsE) m_pFilterFieldsE->Append(rows);
    }
    tcDebugContext end("CFilter::RebuildFilterListEnd");
    for (wxTreeCtrl* t : {m_pFilterTreeI, m_pFilterTreeE})
      if (t) ExpandFilterTreeItems(t, t->GetRootItem());
  }
  FitConditionColumns();
}

// Adds a model item and everything below it to both trees in one walk, so the include and exclude
// trees keep the same shape. The parents to attach to are passed in members and not as arguments.
void CFilter::BuildFilterSelectionTreeView(tcTreeItem* item) {
  tcDebugContext scope("CFilter::BuildFilterSelectionTreeView");
  if (!m_pFilterTreeI || !m_pFilterTreeE) return;
  if (tSOFTASSERT(item != nullptr, nullptr)) return;
  wxTreeItemId itemI, itemE;
  // With no parent set, this is the top call of a rebuild: the model's root is tied to the
  // existing hidden root and no row is added.
  if (!m_TreeParentI.IsOk() || !m_TreeParentE.IsOk()) {
    itemI = m_pFilterTreeI->GetRootItem();
    itemE = m_pFilterTreeE->GetRootItem();
  } else if (item->GetNodeType() != tcTreeItem::NODE_CATEGORY) {
    tcFilter* filter = FilterOf(item);
    // A node that is not a category must carry a filter. This is tested before the rows are added,
    // so a bad node leaves neither tree with a half-made row.
    if (tSOFTASSERT(filter != nullptr, nullptr)) return;
    const wxString text = Cut(filter->GetFilterString());
    itemI = m_pFilterTreeI->AppendItem(m_TreeParentI, text);
    itemE = m_pFilterTreeE->AppendItem(m_TreeParentE, text);
    // State 0 gives a condition its empty tick box. Category rows get no state, and
    // DoItemStateToggle leaves rows without a state as they are.
    m_pFilterTreeI->SetItemState(itemI, 0);
    m_pFilterTreeE->SetItemState(itemE, 0);
  } else {
    const wxString text = Cut(item->GetLabel());
    itemI = m_pFilterTreeI->AppendItem(m_TreeParentI, text);
    itemE = m_pFilterTreeE->AppendItem(m_TreeParentE, text);
    m_pFilterTreeI->SetItemBold(itemI);
    m_pFilterTreeE->SetItemBold(itemE);
  }
  // A tree deletes its item data together with the item, so each tree needs its own object, though
  // both point to the same model item.
  m_pFilterTreeI->SetItemData(itemI, new tcTreeItemData(item));
  m_pFilterTreeE->SetItemData(itemE, new tcTreeItemData(item));
  if (item->GetNumChildren() > 0) {
    // The parents are saved and restored around the children, so the siblings that follow a
    // subtree attach at the right level. After the top call this brings the parents back to
    // invalid.
    const wxTreeItemId oldI = m_TreeParentI, oldE = m_TreeParentE;
    m_TreeParentI = itemI;
    m_TreeParentE = itemE;
    for (int i = 0; i < item->GetNumChildren(); ++i) BuildFilterSelectionTreeView(item->GetChild(i));
    m_TreeParentI = oldI;
    m_TreeParentE = oldE;
  }
}

// Opens the items below the given one, apart from categories that the model marks as collapsed.
void CFilter::ExpandFilterTreeItems(wxTreeCtrl* tree, const wxTreeItemId& item) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie)) {
    if (tree->ItemHasChildren(c)) {
      tcTreeItem* t = ItemOf(tree, c);
      const bool collapsed = t && t->GetNodeType() == tcTreeItem::NODE_CATEGORY &&
                             static_cast<tcTreeItem_Category*>(t)->m_bCollapsed;
      if (!collapsed) tree->Expand(c);
    }
    // Goes down even into a category that stays closed, so its inner levels are already open when
    // the user expands it.
    ExpandFilterTreeItems(tree, c);
  }
}

// Searches depth first from the root and returns the first row whose data points to the given
// model item, or an invalid ID if there is none.
wxTreeItemId CFilter::FindTreeItem(wxTreeCtrl* tree, const tcTreeItem* item) const {
  if (!tree) return wxTreeItemId();
  // The search is a std::function so that the lambda can call itself by name.
  std::function<wxTreeItemId(const wxTreeItemId&)> find = [&](const wxTreeItemId& start) -> wxTreeItemId {
    if (!start.IsOk()) return wxTreeItemId();
    if (ItemOf(tree, start) == item) return start;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(start, cookie); c.IsOk(); c = tree->GetNextChild(start, cookie)) {
      const wxTreeItemId hit = find(c);
      if (hit.IsOk()) return hit;
    }
    return wxTreeItemId();
  };
  return find(tree->GetRootItem());
}

void CFilter::AddConditionToCheckLists(const std::wstring& text) {
  // Both lists get the row, since a row number must mean the same condition on either side.
  if (m_pFilterFieldsI) m_pFilterFieldsI->Append(wxString(text));
  if (m_pFilterFieldsE) m_pFilterFieldsE->Append(wxString(text));
}

void CFilter::AddUserFilter(tcTreeItem* item) {
  tcFilter* filter = FilterOf(item);
  if (!filter || !m_pFilterToolModel) return;
  if (!m_pFilterToolModel->m_bUseFilterSelectTree) {
    AddConditionToCheckLists(L"*  " + filter->GetFilterString());
    FitConditionColumns();
    return;
  }
  tcDebugContext scope("CFilter::AddUserFilterToSelectionTree");
  if (!m_pFilterTreeI || !m_pFilterTreeE || !m_pFilterToolModel->m_pUserFiltersCategory) return;
  if (!m_UserFiltersI.IsOk()) m_UserFiltersI = FindTreeItem(m_pFilterTreeI, m_pFilterToolModel->m_pUserFiltersCategory);
  if (!m_UserFiltersE.IsOk()) m_UserFiltersE = FindTreeItem(m_pFilterTreeE, m_pFilterToolModel->m_pUserFiltersCategory);
  const wxTreeItemId parentI = m_UserFiltersI, parentE = m_UserFiltersE;
  if (!parentI.IsOk() || !parentE.IsOk()) return;
  m_TreeParentI = parentI;
  m_TreeParentE = parentE;
  BuildFilterSelectionTreeView(item);
  m_TreeParentI = wxTreeItemId();
  m_TreeParentE = wxTreeItemId();
  m_pFilterTreeI->Expand(parentI);
  m_pFilterTreeE->Expand(parentE);
  FitConditionColumns(m_pFilterTreeI->GetLastChild(parentI), m_pFilterTreeE->GetLastChild(parentE));
}

// ---------------------------------------------------------------- ticking

void CFilter::SetMode(bool include, int mode) {
  (include ? m_pFilterToolModel->m_nModeI : m_pFilterToolModel->m_nModeE) = mode;
  wxChoice* box = include ? m_pModeI : m_pModeE;
  if (box) box->SetSelection(mode);
  TellModeTip(include);
}

void CFilter::TellModeTip(bool include) {
  wxChoice* box = include ? m_pModeI : m_pModeE;
  if (!box) return;
  const int mode = std::clamp(box->GetSelection(), 0, 3);
  box->SetToolTip(Tr((include ? kModeTipsI : kModeTipsE)[mode]));
}

wxString CFilter::ModeLabel(bool include) const {
  const wxStaticText* label = include ? m_pModeLabelI : m_pModeLabelE;
  return label ? label->GetLabel() : wxString();
}

// The single way by which a tick reaches the model, for trees and check lists alike. The model
// must exist; the callers test it.
void CFilter::SelectCondition(bool include, tcFilter* filter, bool ticked) {
  if (include) {
    m_pFilterToolModel->SelectFilterConditionI(filter, ticked);
  } else {
    m_pFilterToolModel->SelectFilterConditionE(filter, ticked);
  }
  // The first tick in "all entries" / "no entries" mode switches to "any of".
  const auto& list = include ? m_pFilterToolModel->m_FilterConditionsI : m_pFilterToolModel->m_FilterConditionsE;
  const int mode = include ? m_pFilterToolModel->m_nModeI : m_pFilterToolModel->m_nModeE;
  // Ticking a first condition in mode 0 leaves one entry in the list and moves the mode to 1;
  // modes 2 and 3 are kept. Unticking the last condition does not bring mode 0 back.
  if (!list.empty() && mode == 0) SetMode(include, 1);
}

// Flips one row's tick box, passes the new state to the model and refreshes the counts shown in
// the pane.
void CFilter::DoItemStateToggle(wxTreeCtrl* tree, const wxTreeItemId& item) {
  tcDebugContext scope("CFilter::DoItemStateToggle");
  if (tSOFTASSERT(tree != nullptr, nullptr)) return;
  if (!item.IsOk() || !m_pFilterToolModel) return;
  int state = tree->GetItemState(item);
  // Category rows have no state and are not flipped. They also have no filter, so nothing is
  // selected for them below.
  if (state != wxTREE_ITEMSTATE_NONE) {
    state = state == 0 ? 1 : 0;
    tree->SetItemState(item, state);
  }
  const bool ticked = state > 0;
  if (tcFilter* filter = FilterOf(ItemOf(tree, item))) {
    // The tree that was clicked decides the side: the include tree feeds the include list, any
    // other the exclude list.
    SelectCondition(tree == m_pFilterTreeI, filter, ticked);
  }
  UpdateSelectedFilterInfo();
}

void CFilter::OnItemStateClick(wxTreeEvent& event) {
  if (tSOFTASSERT(m_pFilterToolModel && m_pFilterToolModel->m_bUseFilterSelectTree, nullptr)) return;
  // The event names its tree by control ID. An ID that fits neither tree gives null, and the click
  // is dropped.
  wxTreeCtrl* tree = event.GetId() == FilterPaneId(ID_FILTER_TREE_I)   ? m_pFilterTreeI
                     : event.GetId() == FilterPaneId(ID_FILTER_TREE_E) ? m_pFilterTreeE
                                                         : nullptr;
  if (tree) DoItemStateToggle(tree, event.GetItem());
}

void CFilter::TreeOnChar(wxKeyEvent& event) {
  wxTreeCtrl* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
  if (event.GetKeyCode() == WXK_SPACE && !event.AltDown() && !event.ControlDown() && !event.ShiftDown() && tree &&
      (tree == m_pFilterTreeI || tree == m_pFilterTreeE)) {
    wxArrayTreeItemIds selected;
    tree->GetSelections(selected);
    for (const wxTreeItemId id : selected) DoItemStateToggle(tree, id);
  }
  event.Skip();
}

void CFilter::TreeOnMouseDoubleClick(wxMouseEvent& event) {
  wxTreeCtrl* tree = dynamic_cast<wxTreeCtrl*>(event.GetEventObject());
  if (tree && (tree == m_pFilterTreeI || tree == m_pFilterTreeE)) {
    // Takes the focused row and not the one under the pointer. The event is not skipped, so the
    // tree's default double-click handling does not follow.
    const wxTreeItemId focused = tree->GetFocusedItem();
    if (focused.IsOk()) DoItemStateToggle(tree, focused);
  }
}

void CFilter::OnFields(bool include, int row) {
  // While UpdateFilterControls sets the ticks from the model, the counter is above 0 and events
  // are ignored; they would otherwise write the same ticks back.
  if (m_nUpdatingControls > 0 || !m_pSection || !m_pFilterToolModel) return;
  tcFilter* filter = m_pSection->Filters().ConditionFilter(static_cast<size_t>(row));
  if (tSOFTASSERT(filter != nullptr, nullptr)) return;
  wxCheckListBox* box = include ? m_pFilterFieldsI : m_pFilterFieldsE;
  // The control has changed its tick before it sends the event, so this reads the new state.
  const bool ticked = box && box->IsChecked(static_cast<unsigned>(row));
  SelectCondition(include, filter, ticked);
}

void CFilter::OnFieldsI(wxCommandEvent& event) { OnFields(true, event.GetInt()); }
void CFilter::OnFieldsE(wxCommandEvent& event) { OnFields(false, event.GetInt()); }

void CFilter::OnModeI(wxCommandEvent& event) {
  if (m_pFilterToolModel) m_pFilterToolModel->m_nModeI = event.GetInt();
  TellModeTip(true);
}
void CFilter::OnModeE(wxCommandEvent& event) {
  if (m_pFilterToolModel) m_pFilterToolModel->m_nModeE = event.GetInt();
  TellModeTip(false);
}

// ---------------------------------------------------------------- model to controls

void CFilter::UpdateFilterControls(bool tellStatus) {
  tcDebugContext scope("CFilter::UpdateFilterControls");
  UpdateSelectedFilterInfo(tellStatus);
  if (!m_pFilterToolModel) return;
  if (m_pFilterFieldsI && m_pFilterFieldsE && m_pSection) {
    ++m_nUpdatingControls;
    if (m_pFilterFieldsI->GetCount() != m_pFilterFieldsE->GetCount())
      tAssert(__FILE__, __LINE__, "m_pFilterFieldsI->GetCount() == m_pFilterFieldsE->GetCount()");
    const CFilterPart& list = m_pSection->Filters();
    for (unsigned i = 0; i < m_pFilterFieldsI->GetCount() && i < m_pFilterFieldsE->GetCount(); ++i) {
      tcFilter* f = list.ConditionFilter(i);
      m_pFilterFieldsI->Check(i, f && OnList(m_pFilterToolModel->m_FilterConditionsI, f));
      m_pFilterFieldsE->Check(i, f && OnList(m_pFilterToolModel->m_FilterConditionsE, f));
    }
    --m_nUpdatingControls;
  }
  if (m_pModeI) m_pModeI->SetSelection(std::clamp(m_pFilterToolModel->m_nModeI, 0, 3));
  if (m_pModeE) m_pModeE->SetSelection(std::clamp(m_pFilterToolModel->m_nModeE, 0, 3));
  TellModeTip(true);
  TellModeTip(false);
  if (m_pFilterTreeI && m_pFilterTreeE) {
    tcWindowPaintFreezer h1(m_pFilterTreeI), h2(m_pFilterTreeE);
    UpdateTreeItemStates(m_pFilterTreeI, m_pFilterTreeI->GetRootItem(), m_pFilterToolModel->m_FilterConditionsI);
    UpdateTreeItemStates(m_pFilterTreeE, m_pFilterTreeE->GetRootItem(), m_pFilterToolModel->m_FilterConditionsE);
  }
  if (wxWindow* w = GetControl(FilterPaneId(ID_FILTER_ADVANCED))) w->Enable();
  UpdateButtonStates();
}

void CFilter::UpdateButtonStates() {
  // Each button is enabled as its command's rule says on this window.
  tcCommandRegistry& registry = tCommands();
  tcSectionChoosingScope on(m_pSection);
  for (const tsButtonCommand& c : kButtonCommands) {
    const tsCommand* command = registry.Find(c.name);
    if (wxWindow* w = GetControl(FilterPaneId(c.button))) w->Enable(m_pSection && command && registry.Enabled(*command));
  }
}

void CFilter::RunButtonCommand(const char* name) {
  tcCommandRegistry& registry = tCommands();
  const tsCommand* command = registry.Find(name);
  if (!command || !m_pSection) return;
  tcSectionChoosingScope on(m_pSection);
  registry.Run(command->id, true);
}

void CFilter::UpdateTreeItemStates(wxTreeCtrl* tree, const wxTreeItemId& item, const std::vector<tcFilter*>& list) {
  if (tSOFTASSERT(tree != nullptr, nullptr)) return;
  if (!item.IsOk()) return;
  // Rows without a filter are left alone, so categories don't gain a tick box, but their children
  // are still visited below.
  if (tcFilter* f = FilterOf(ItemOf(tree, item))) tree->SetItemState(item, OnList(list, f) ? 1 : 0);
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie))
    UpdateTreeItemStates(tree, c, list);
}

std::wstring tSelectedConditionsText(int include, int exclude) {
  return tFormatCatalogText(Tr("FILTER_CONDITIONS_SELECTED"), {Tr("FILTER_INCLUDE"), std::to_wstring(include),
                                                               Tr("FILTER_SUBTRACT"), std::to_wstring(exclude)});
}

void CFilter::UpdateSelectedFilterInfo(bool tellStatus) {
  tcDebugContext scope("CFilter::UpdateSelectedFilterInfo");
  if (!m_pFilterToolModel) return;
  const int ni = static_cast<int>(m_pFilterToolModel->m_FilterConditionsI.size());
  const int ne = static_cast<int>(m_pFilterToolModel->m_FilterConditionsE.size());
  const std::wstring include = Tr("FILTER_INCLUDE"), exclude = Tr("FILTER_SUBTRACT");
  if (m_pModeLabelI) m_pModeLabelI->SetLabel((ni > 0 ? tStrFormat(L"[%d] ", ni) : std::wstring()) + include);
  if (m_pModeLabelE) m_pModeLabelE->SetLabel((ne > 0 ? tStrFormat(L"[%d] ", ne) : std::wstring()) + exclude);
  // A longer label may widen its column.
  for (wxStaticText* label : {m_pModeLabelI, m_pModeLabelE})
    if (label) label->InvalidateBestSize();
  if (m_pColumns) ArrangeColumns();
  m_sStatus = tSelectedConditionsText(ni, ne);
  if (tellStatus) tCommands().RunAsProgram("view.status_text", tsCommandArguments({m_sStatus}));
}

// ---------------------------------------------------------------- buttons

void CFilter::OnCommand(wxCommandEvent& event) {
  if (event.GetId() == FilterPaneId(ID_FILTER_AUTOCHECK)) {
    // Handled here and not in DoCommand, because the new tick comes with the event and DoCommand
    // receives just an ID.
    if (m_pSection) m_pSection->Filters().SetRealtimeFilterCheck(event.IsChecked(), true);
    return;
  }
  DoCommand(event.GetId());
}

void CFilter::DoCommand(int id) {
  tcDebugContext scope("CFilter::OnCommand");
  if (!m_pSection) return;
  // A menu row that is the window's command: run through the registry.
  if (const tsCommand* command = tCommands().Find(id))
    for (const char* name : MenuCommands())
      if (command->name == name) {
        kwLog(L"FILTER:");
        kwLog(L"OnFilterCommand:%d", id - command->id);
        tcSectionChoosingScope on(m_pSection);
        tCommands().Run(id, true);
        return;
      }
  for (const tsButtonCommand& c : kButtonCommands)
    if (id == FilterPaneId(c.button)) {
      RunButtonCommand(c.name);
      return;
    }
  switch (FilterPaneControlIds().Index(id)) {
    case ID_FILTER_ADVANCED: ShowAdvancedMenu(); break;
    case ID_FILTER_QUICK: ShowQuickFiltersMenu(); break;
    default: break;
  }
}

// ---------------------------------------------------------------- menus

std::vector<const char*> CFilter::MenuCommands() {
  std::vector<const char*> names = {kElementActions, kSpecialFilters, kSearchQuicksets,   kSaveSelection,
                                    kLoadSaved,      kInstallLua,     kInstallElementQuery};
  for (const tsQuickFilterRow& q : kQuickFilterRows)
    if (q.name) names.push_back(q.name);
  return names;
}

std::vector<CFilter::tsMenuRow> CFilter::AdvancedMenuRows() {
  std::vector<tsMenuRow> rows;
  // The rows of the window's commands' blocks, each greyed as its rule
  // says (an action without its privilege).
  tcCommandRegistry& registry = tCommands();
  tcSectionChoosingScope on(m_pSection);
  auto blockRows = [&](const char* name, const std::vector<std::wstring>& labels) {
    const tsCommand* command = registry.Find(name);
    for (size_t i = 0; command && i < labels.size() && i < static_cast<size_t>(command->count); ++i) {
      const int id = command->id + static_cast<int>(i);
      // A text too long for a row shows its start; its help holds it whole.
      const std::wstring row = tMenuRowText(labels[i]);
      rows.push_back({id, row, m_pSection && registry.Enabled(*command, id), row == labels[i] ? L"" : labels[i]});
    }
  };
  rows.push_back({-1, Tr("FILTER_PANE_ELEMENT_ACTIONS"), true});
  std::vector<std::wstring> labels;
  for (const auto& a : tFilterElementActions()) labels.push_back(a.Label());
  blockRows(kElementActions, labels);
  rows.push_back({-2, L"", true});
  rows.push_back({-1, Tr("FILTER_PANE_MORE_FILTERS"), true});
  labels.clear();
  for (const auto& f : tSpecialFilters()) labels.push_back(f.Label());
  blockRows(kSpecialFilters, labels);
  rows.push_back({-2, L"", true});
  rows.push_back({0, L"", true});
  for (const char* name : {kInstallLua, kInstallElementQuery})
    if (const tsCommand* command = registry.Find(name))
      rows.push_back({command->id, tCommandLabel(*command), m_pSection && registry.Enabled(*command)});
  rows.push_back({0, L"", true});
  rows.push_back({wxID_CANCEL, Tr("DIALOG_CANCEL"), true});
  return rows;
}

std::vector<CFilter::tsMenuRow> CFilter::QuickFiltersMenuRows() {
  std::vector<tsMenuRow> rows;
  // Saving the selection and the saved filters' rows are the window's
  // commands, greyed as their rules say.
  {
    tcCommandRegistry& registry = tCommands();
    tcSectionChoosingScope on(m_pSection);
    if (const tsCommand* save = registry.Find(kSaveSelection))
      rows.push_back({save->id, tCommandLabel(*save), m_pSection && registry.Enabled(*save)});
    RefreshSavedFiltersList();
    const tsCommand* load = registry.Find(kLoadSaved);
    rows.push_back({-1, Tr("FILTER_PANE_LOAD_SAVED"), load && !m_SavedFilterFiles.empty()});
    for (size_t i = 0; load && i < m_SavedFilterFiles.size() && i < static_cast<size_t>(load->count); ++i) {
      const int id = load->id + static_cast<int>(i);
      rows.push_back({id, tSavedFilterMenuLabel(m_SavedFilterFiles[i]), m_pSection && registry.Enabled(*load, id)});
    }
    rows.push_back({-2, L"", true});
  }
  rows.push_back({0, L"", true});
  {
    tcCommandRegistry& registry = tCommands();
    tcSectionChoosingScope on(m_pSection);
    const bool incompleteMark = m_pSection && FindIncompleteAttributeHelper(m_pSection->GetDocument());
    for (const tsQuickFilterRow& q : kQuickFilterRows) {
      if (!q.name) {
        rows.push_back({0, L"", true});
        continue;
      }
      const tsCommand* command = registry.Find(q.name);
      if (!command || (q.needsIncompleteMark && !incompleteMark)) continue;
      rows.push_back({command->id, Tr(q.labelKey), m_pSection && registry.Enabled(*command)});
    }
  }
  rows.push_back({0, L"", true});
  rows.push_back({-1, Tr("FILTER_PANE_SEARCH_QUICKSETS"), true});
  {
    tcCommandRegistry& registry = tCommands();
    tcSectionChoosingScope on(m_pSection);
    const tsCommand* quicksets = registry.Find(kSearchQuicksets);
    for (const tsQuicksetRow& q : tSearchQuicksetRows()) {
      if (q.index < 0) {
        rows.push_back({0, L"", true});
      } else if (quicksets && q.index < quicksets->count) {
        const int id = quicksets->id + q.index;
        rows.push_back({id, q.label, m_pSection && registry.Enabled(*quicksets, id)});
      }
    }
  }
  rows.push_back({-2, L"", true});
  rows.push_back({0, L"", true});
  rows.push_back({wxID_CANCEL, Tr("DIALOG_CANCEL"), true});
  return rows;
}

void CFilter::PopupRows(const std::vector<tsMenuRow>& rows) {
  wxMenu menu;
  wxMenu* sub = nullptr;
  wxString subLabel;
  bool subEnabled = true;
  for (const tsMenuRow& r : rows) {
    wxMenu* target = sub ? sub : &menu;
    if (r.id == -1) {
      sub = new wxMenu;
      subLabel = r.label;
      subEnabled = r.enabled;
    } else if (r.id == -2) {
      wxMenuItem* item = menu.AppendSubMenu(sub, subLabel);
      item->Enable(subEnabled);
      sub = nullptr;
    } else if (r.id == 0) {
      target->AppendSeparator();
    } else {
      target->Append(r.id, wxString(r.label), wxString(r.help))->Enable(r.enabled);
    }
  }
  // A row cut short shows its whole text in the status bar.
  tShowMenuHelpInStatusBar(menu, *this);
  PopupMenu(&menu);
}

void CFilter::ShowAdvancedMenu() {
  tcDebugContext scope("CFilter::ShowAdvancedMenu");
  tcLog::LogStr("CFilter::ShowAdvancedMenu");
  PopupRows(AdvancedMenuRows());
}

void CFilter::ShowQuickFiltersMenu() {
  tcDebugContext scope("CFilter::ShowQuickFiltersMenu");
  tcLog::LogStr("CFilter::ShowQuickFiltersMenu");
  // A popup waits for a person to choose or dismiss it, which would hold up an unattended run.
  if (tAppUnattended()) return;
  PopupRows(QuickFiltersMenuRows());
}

void CFilter::InstallLuaFilter(bool elementQuery) {
  tcDebugContext scope("CFilter::OnFilterCommand");
  kwLog(L"FILTER:");
  kwLog(L"OnFilterCommand:%d", elementQuery ? 1 : 0);
  const std::wstring subfolder = elementQuery ? L"ElementQueries" : L"Filters";
  const std::wstring file =
      tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(), L"Lua files (*.lua)|*.lua", this);
  if (file.empty()) return;
  const std::wstring docs = tGetUserDocumentsFolder();
  if (docs.empty() || !tFolderExists(docs)) return;
  const std::wstring folder = tPathCombine(tPathCombine(tPathCombine(docs, tcAppContext::GetAppName()), L"Plugins"),
                                           subfolder);
  if (!tEnsureFolderTreeExists(folder)) return;
  const std::wstring target = tPathCombine(folder, file.substr(file.find_last_of(L'/') + 1));
  const bool there = tFileExists(target);
  if (there && !tAskYesNo(loc::TrFill("FILTER_INSTALLED_ALREADY_REPLACE", {target}),
                          Tr("MESSAGETITLE_CONFIRM"), this))
    return;
  // Not asked about: a filter installed there meanwhile is kept.
  tcNewFileOnly fresh(there ? std::wstring() : target);
  if (!tCopyFile(file, target)) {
    tTellWarning(tFormatCatalogText(Tr("FILTER_PANE_INSTALL_FAILED"), {file, folder}),
                 this);
    return;
  }
  m_pSection->Filters().RecreateFilter();
}

// ---------------------------------------------------------------- saved filters

std::wstring CFilter::SavedFiltersFolder() { return tPathCombine(tGetDefaultAppDocumentsFolder(), L"SavedFilters"); }

void CFilter::RefreshSavedFiltersList() {
  tcDebugContext scope("CFilter::RefreshSavedFiltersList");
  // Cleared before the folder is tested, so a missing folder gives an empty list and not the
  // previous one.
  m_SavedFilterFiles.clear();
  const std::wstring folder = SavedFiltersFolder();
  if (tFolderExists(folder)) tFindAllFilesW(m_SavedFilterFiles, folder, L"*.txt", false);
}

void CFilter::Filter_Save() {
  tcDebugContext scope("CFilter::Filter_Save");
  tcLog::LogStr("CFilter::Filter_Save");
  GetImprovementProgram().LogUsageEvent("cmd,Filter_Save");
  if (tSOFTASSERT(m_pFilterToolModel != nullptr, nullptr)) return;
  std::vector<std::wstring> unsaved;
  const std::wstring text = tSavedFilterText(*m_pFilterToolModel, &unsaved);
  {
    // The conditions left out are told in one message before the name is
    // asked.
    tcLostWorkWarnings lost(nullptr);
    const tcLostWorkWarnings::tcHold hold(lost);
    for (const std::wstring& label : unsaved)
      lost.Warn(tFormatCatalogText(Tr("FILTER_PANE_CONDITION_NOT_SAVED"), {label}));
  }
  std::wstring name = tSavedFilterDefaultName(*m_pFilterToolModel);
  kwLog(L"FILTER:");
  kwLog(L"SaveFilter:DefaultFilterFilename=%ls", name.c_str());
  const std::wstring prompt = Tr("FILTER_PANE_SAVE_NAME");
  if (!tMessages().AskText(prompt, prompt, name, this)) return;
  if (tMakeValidFilenameW(name).empty()) return;
  // A long name is cut, by whole characters, so that it fits the file
  // system's 255 bytes with its ".txt"; the list shows the name kept.
  const std::wstring file = tFitFileName(name, L".txt");
  name = file.substr(0, file.size() - 4);
  kwLog(L"SaveFilter:%ls", name.c_str());
  tcDebugContext save("SaveFilter");
  const std::wstring folder = SavedFiltersFolder();
  kwLog(L"SaveFilter:Folder=%ls", folder.c_str());
  tEnsureFolderTreeExists(folder);
  const std::wstring path = tPathCombine(folder, file);
  kwLog(L"SaveFilter:CreateFile=%ls", path.c_str());
  const bool there = tFileExists(path);
  if (there && !tAskYesNo(tFormatCatalogText(Tr("FILTER_PANE_SAVED_EXISTS"), {name}),
                          Tr("MESSAGETITLE_CONFIRM"), this))
    return;
  // Not asked about: a filter saved there meanwhile is kept.
  tcNewFileOnly fresh(there ? std::wstring() : path);
  // The user's saved filters belong to no document: the pane tells.
  tcMessagesReporter here(this);
  std::wstring error;
  if (!tWriteFileTelling(path, tToUTF8(text), error, here)) {
    here.Message(teReportSeverity::Error, tFormatCatalogText(Tr("FILTER_PANE_NOT_SAVED"), {path, error}),
                 Tr("MESSAGETITLE_ERROR"));
    return;
  }
  tcLog::LogStr("SaveFilter:Saved");
}

void CFilter::LoadSavedFilterRow(int row) {
  if (row < 0 || static_cast<size_t>(row) >= m_SavedFilterFiles.size() || m_SavedFilterFiles[row].empty()) return;
  const std::wstring path = m_SavedFilterFiles[static_cast<size_t>(row)];
  kwLog(L"FILTER:");
  kwLog(L"SelectSavedFilter:%ls", path.c_str());
  LoadSavedFilter(path);
}

void CFilter::LoadSavedFilter(const std::wstring& path) {
  tcDebugContext scope("CFilter::LoadSavedFilter");
  tcLog::LogStr("CFilter::LoadSavedFilter");
  kwLog(L"FILTER:");
  kwLog(L"LoadSavedFilter:%ls", path.c_str());
  if (!m_pFilterToolModel || !m_pSection) return;
  tsSavedFilter file;
  // What could not be loaded is told, in one message.
  tcLostWorkWarnings lost(nullptr);
  if (!tReadSavedFilter(path, file)) {
    lost.Warn(tFormatCatalogText(Tr("FILTER_PANE_OPEN_FAILED"), {path}));
    return;
  }
  tcDebugContext apply("ApplyLoadedFilter");
  const teSavedFilterCheck check = tCheckSavedFilter(file);
  if (check != SAVEDFILTER_OK) {
    lost.Warn(tSavedFilterCheckMessage(check));
    return;
  }
  m_pSection->Filters().UnapplyFilterIfAny();
  m_pSection->Filters().DoResetFilter();
  std::vector<std::wstring> unmatched;
  tLoadSavedFilterInto(file, *m_pFilterToolModel, unmatched);
  UpdateFilterControls();
  const tcLostWorkWarnings::tcHold hold(lost);
  for (const std::wstring& p : unmatched)
    lost.Warn(Tr("FILTER_PANE_UNMATCHED_CONDITION") + p);
}

const CControlIds& FilterPaneControlIds() {
  // Created on the first call and shared from then on, so every caller works with the same set of
  // IDs for the life of the program.
  static const CControlIds ids(ID_FILTER_COUNT);
  return ids;
}
