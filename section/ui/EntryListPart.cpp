// The entry-list part of a section window.
#include "section/ui/EntryListPart.h"
#include "app/ZVWindowList.h"
#include "fendcore/loc/Localisation.h"
#include "section/ui/SectionIds.h"

#include <algorithm>
#include <cwchar>

#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

#include "app/DocController.h"
#include "app/InterfaceFonts.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/SectionWindowOps.h"
#include "common/Clipboard.h"
#include "common/DatasourceSettings.h"
#include "common/DocumentHelpers.h"
#include "common/StyleLookups.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "common/UsageLog.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/System.h"
#include "fendcore/base/UserText.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "fendcore/settings/Config.h"
#include "fendcore/sort/SortedEntry.h"
#include "section/SectionLayout.h"
#include "section/SectionModel.h"
#include "section/ui/SectionAttributes.h"
#include "section/ui/SectionTree.h"
#include "section/ui/ZVListCtrl.h"

namespace {

// The column widths are read under this group in CreateControls and written under it by
// OnEntryListColumnUserResized, both with the keys "EntryListWidthCol0", "EntryListWidthCol1".
// Change the group or a key on one side only and a width the user dragged is not found again.
const wchar_t* kEntryListOptionGroup = L"/UserInterface/Section";

}  // namespace

// The part subscribes to the model before it has a control: CreateControls and CreateRecentList
// make the lists later. The handlers that touch a list therefore test its pointer first, and a new
// handler has to do the same.
CEntryListPart::CEntryListPart(CSection& host, CAttributesPart& attributes, CTreePart& tree, std::function<int()> sidePanelWidth,
                               std::function<void()> idleWork)
    : CSectionPart(host),
      m_Attributes(attributes),
      m_Tree(tree),
      m_SidePanelWidth(std::move(sidePanelWidth)),
      m_IdleWork(std::move(idleWork)) {
  tAddSectionCommands(this, "entry links", &DeclareLinks);
  tcSectionModel& model = Model();
  // The status bar shows a rebuild's progress no more often than the eye
  // follows: setting its text costs the toolkit far more than a thousand
  // rows.
  model.List().SetRebuildProgress([this]() -> tcEntryRows::tProgress {
    // The parent is looked up when a rebuild asks for its progress function, not once here. A
    // parent that is no wxFrame gives an empty function, so nothing is reported.
    wxFrame* frame = dynamic_cast<wxFrame*>(Window()->GetParent());
    if (!frame) return tcEntryRows::tProgress();
    // One pace per rebuild. It is held by shared pointer because the returned function may be
    // copied, and its copies have to share what Due() remembers.
    auto pace = std::make_shared<tcEntryListProgressPace>();
    return [frame, pace](int done, int total, int ms) {
      if (pace->Due(done, total, ms) && frame->GetStatusBar())
        frame->SetStatusText(wxString(tEntryListProgressText(done, total, ms)), 0);
    };
  });
  // The row count is set at once, so that the control does not ask for rows which are gone. The
  // full redraw waits for the idle pass, where several requests become one.
  Follow(model.List().RowsRebuilt, [this] {
    OnRowsMoved(0);
    m_bRefreshList = true;
  });
  Follow(model.List().RowsMoved, [this](int from) { OnRowsMoved(from); });
  // The row is checked against the control's own count, which changes only when OnRowsMoved sets
  // it and so need not match the model's at this moment.
  Follow(model.List().RowChanged, [this](int row) {
    if (m_pEntryList && row >= 0 && row < m_pEntryList->GetItemCount()) m_pEntryList->RefreshItem(row);
  });
  Follow(model.List().RowsStale, [this] { m_bRefreshList = true; });
  Follow(model.Selection().RowShown, [this](int row) { OnRowShown(row); });
  // Freeze and Thaw count in pairs, so the model has to report an end for each beginning, or the
  // list stays frozen.
  Follow(model.List().BulkRemoval, [this](bool begins) {
    if (!m_pEntryList) return;
    if (begins)
      m_pEntryList->Freeze();
    else
      m_pEntryList->Thaw();
  });
  // The position in m_Recent is also the row in m_pMRU; the two are kept in the same order
  // throughout.
  Follow(model.List().EntryTextChanged, [this](tcEntry* entry) {
    const int i = m_Recent.Find(entry);
    if (i >= 0 && m_pMRU && i < m_pMRU->GetItemCount())
      m_pMRU->SetItemText(i, wxString(tEntryDisplayText(entry, Model().List().Rows(), tIndexByOf(Model().Document()), true)));
  });
  Follow(model.EntryLeaving, [this](tcEntry* entry) { ForgetRecent(entry); });
  Follow(model.Selection().EntrySelected, [this](tcEntry* entry) {
    if (entry) AddEntryToMRU(entry);
  });
  // A save redraws the rows and the recent texts at once. Other marks only set the flag, so
  // tagging a thousand entries in a row costs one redraw at the next idle pass.
  Follow(model.Marks().MarksChanged, [this](const tcEntry*, teSectionMark mark) {
    if (mark == teSectionMark::Saved) {
      RedrawAllRows();
      RefreshMRUStrings();
      return;
    }
    m_bRefreshList = true;
  });
  Follow(model.EntryChanged, [this](tcEntry*) { m_bRefreshList = true; });
  Follow(model.List().SortByChanged, [this] { RefreshMRUStrings(); });
  // The argument is a set of bits: one of the three views named in it is enough to ask for a
  // redraw.
  Follow(model.Stale, [this](int views) {
    if (views & (kViewList | kViewTree | kViewPreview)) m_bRefreshList = true;
  });
  FollowEvents({&Evt_DeleteIO, &Evt_OptionsFontsChanged});
  AtIdle([this] { DoIdleWork(); });
}

// wxWidgets removes a handler only when event, method, object and id all match the Bind call. Each
// Bind on the window in CreateControls and CreateRecentList thus needs its twin here, or the
// window would call into a destroyed part.
CEntryListPart::~CEntryListPart() {
  tRemoveSectionCommands(this, "entry links");
  m_SelectBySearchStringTimer.Stop();
  // The window outlives its parts a little: its handlers go first.
  wxWindow& host = *Window();
  // The events were bound only if the control was made, so each group goes by its own control's
  // pointer.
  if (m_pEntryList) {
    host.Unbind(wxEVT_LIST_ITEM_SELECTED, &CEntryListPart::OnListEntry, this, SectionId(ID_ENTRYLIST));
    host.Unbind(wxEVT_LIST_ITEM_DESELECTED, &CEntryListPart::OnListEntryDeselected, this, SectionId(ID_ENTRYLIST));
    host.Unbind(wxEVT_LIST_ITEM_ACTIVATED, &CEntryListPart::OnEntryListActivate, this, SectionId(ID_ENTRYLIST));
    host.Unbind(wxEVT_LIST_COL_END_DRAG, &CEntryListPart::OnEntryListColumnUserResized, this, SectionId(ID_ENTRYLIST));
    host.Unbind(wxEVT_TEXT, &CEntryListPart::OnQuickSearchChange, this, SectionId(ID_QUICKSEARCH));
  }
  if (m_pMRU) {
    host.Unbind(wxEVT_LIST_ITEM_SELECTED, &CEntryListPart::OnMRU, this, SectionId(ID_MRULIST));
    host.Unbind(wxEVT_LIST_ITEM_ACTIVATED, &CEntryListPart::OnMRU, this, SectionId(ID_MRULIST));
  }
}

// Works once: a second call finds the list and returns. Without a sizer the controls are still
// made and bound, and only their labels and layout are left out.
void CEntryListPart::CreateControls(wxWindow* sidePanel, wxSizer* sizer) {
  if (m_pEntryList) return;
  m_pQuickSearch = new wxTextCtrl(sidePanel, SectionId(ID_QUICKSEARCH), wxEmptyString);
  m_nListSelectionSuppress = 0;

  // The list is given a function, not a context, so that it gets the document, rows and marks as
  // they are when it draws a cell.
  m_pEntryList = new CZVListCtrl(Model().Document(), [this]() -> const tsEntryListCellContext& { return CellContext(); },
                                 sidePanel, SectionId(ID_ENTRYLIST));
  // A right-to-left section's headwords align right.
  tcNode* section = Model().WindowNode();
  const wxListColumnFormat align =
      section && (section->GetAttributeIByID(2) & LANG_RTL) ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT;
  const int sidePanelWidth = m_SidePanelWidth();
  // A termbase has two columns, with the widths the user left in the options. Another document has
  // one, at least 320 wide: a side panel of 250 gives 320, one of 500 gives 500.
  if (m_pEntryList->IsTermbase()) {
    tcOptions* opt = tOptions();
    m_pEntryList->AppendColumn(wxString(loc::Tr("ENTRYLIST_COLUMN_TERMS")), align,
                               tEntryListColumnWidth(0, opt->GetInt(kEntryListOptionGroup, L"EntryListWidthCol0", 0),
                                                     sidePanelWidth));
    m_pEntryList->AppendColumn(wxString(loc::Tr("ENTRYLIST_COLUMN_OTHER_LANGUAGES")), wxLIST_FORMAT_LEFT,
                               tEntryListColumnWidth(1, opt->GetInt(kEntryListOptionGroup, L"EntryListWidthCol1", 320),
                                                     sidePanelWidth));
  } else {
    m_pEntryList->AppendColumn(wxString(loc::Tr("ENTRYLIST_COLUMN_ENTRIES")), align, std::max(320, sidePanelWidth));
  }
  // GTK's list frame, as the recent entries below have: the list stands
  // among the panel's labels and its search field.
  tFrameAsTheToolkitsLists(m_pEntryList);
  // The columns keep the widths the user gave them, or their texts', and
  // run past a narrow side panel: the scroll bars in sight tell that the
  // list goes on to the right.
  tKeepScrollBarsInSight(m_pEntryList);
  FitRows();
  if (sizer) {
    const int lr = wxEXPAND | wxLEFT | wxRIGHT;
    sizer->Add(new wxStaticText(sidePanel, wxID_ANY, wxString(loc::Tr("SECTION_QUICK_SEARCH_HEADING"))), 0, lr, 1);
    sizer->Add(m_pQuickSearch, 0, lr, 1);
    sizer->Add(new wxStaticText(sidePanel, wxID_ANY, wxString(loc::Tr("SECTION_ENTRY_LIST_HEADING"))), 0, wxLEFT | wxRIGHT, 1);
    // The labels and the search field have proportion 0 and keep their height, so the height to
    // spare goes to the list.
    sizer->Add(m_pEntryList, 8, wxEXPAND | wxALL, 1);
  }

  // The events reach the window by the controls' ids, as a test or a
  // script that sends them to the window expects.
  wxWindow& host = *Window();
  host.Bind(wxEVT_LIST_ITEM_SELECTED, &CEntryListPart::OnListEntry, this, SectionId(ID_ENTRYLIST));
  host.Bind(wxEVT_LIST_ITEM_DESELECTED, &CEntryListPart::OnListEntryDeselected, this, SectionId(ID_ENTRYLIST));
  host.Bind(wxEVT_LIST_ITEM_ACTIVATED, &CEntryListPart::OnEntryListActivate, this, SectionId(ID_ENTRYLIST));
  host.Bind(wxEVT_LIST_COL_END_DRAG, &CEntryListPart::OnEntryListColumnUserResized, this, SectionId(ID_ENTRYLIST));
  host.Bind(wxEVT_TEXT, &CEntryListPart::OnQuickSearchChange, this, SectionId(ID_QUICKSEARCH));
  // This event is bound on the timer itself, not on the window, which is why the destructor stops
  // the timer and has no Unbind for it.
  m_SelectBySearchStringTimer.Bind(wxEVT_TIMER, &CEntryListPart::OnSelectBySearchStringTimer, this);
}

// Separate from CreateControls, so a section can do without recent entries: m_pMRU then stays null
// and AddEntryToMRU records nothing.
void CEntryListPart::CreateRecentList(wxWindow* sidePanel, wxSizer* sizer) {
  if (m_pMRU) return;
  m_pMRU = new wxListCtrl(sidePanel, SectionId(ID_MRULIST), wxDefaultPosition, wxSize(-1, 100),
                          wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL, wxDefaultValidator, wxT("List"));
  tFrameAsTheToolkitsLists(m_pMRU);
  m_pMRU->AppendColumn(wxT("MRU:"), wxLIST_FORMAT_LEFT, 320);
  // Its one column as wide as the list: a headword longer ends in an
  // ellipsis.
  tKeepColumnsInSight(m_pMRU);
  m_bSelectingFromMRU = false;
  if (sizer) {
    sizer->Add(new wxStaticText(sidePanel, wxID_ANY, wxString(loc::Tr("SECTION_RECENT_ENTRIES_HEADING"))), 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
    sizer->Add(m_pMRU, 0, wxEXPAND | wxALL, 1);
  }
  Window()->Bind(wxEVT_LIST_ITEM_SELECTED, &CEntryListPart::OnMRU, this, SectionId(ID_MRULIST));
  // Clicking a row that is already marked sends no selection event. Activation goes to the same
  // handler, so such an entry can still be chosen again.
  Window()->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CEntryListPart::OnMRU, this, SectionId(ID_MRULIST));
}

// ---------------------------------------------------------------- what the list shows

int CEntryListPart::ShownRowCount() const { return m_pEntryList ? m_pEntryList->GetItemCount() : 0; }

std::wstring CEntryListPart::ShownText(int row, int column) const {
  return m_pEntryList ? m_pEntryList->CellText(row, column).ToStdWstring() : std::wstring();
}

// The row marked in the control, which may differ for a moment from the one the model shows. It is
// -1 with no mark or no list.
int CEntryListPart::ShownSelectedRow() const {
  return m_pEntryList ? static_cast<int>(m_pEntryList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) : -1;
}

int CEntryListPart::ColumnCount() const { return m_pEntryList ? m_pEntryList->GetColumnCount() : 0; }

std::vector<std::wstring> CEntryListPart::RecentTexts() const {
  std::vector<std::wstring> out;
  for (int i = 0; m_pMRU && i < m_pMRU->GetItemCount(); ++i) out.push_back(m_pMRU->GetItemText(i).ToStdWstring());
  return out;
}

tsEntryListMarkers CEntryListPart::Markers() const { return CellContext().markers; }

bool CEntryListPart::ShownRowChanged(int row) const { return tEntryListRowChanged(CellContext(), row); }

// Refills the one shared m_CellContext on each call and returns a reference to it. A caller gets
// current pointers into the model, but should ask again rather than keep the reference, since the
// next call writes over the same object.
const tsEntryListCellContext& CEntryListPart::CellContext() const {
  const tcSectionModel& model = Model();
  tsEntryListCellContext& c = m_CellContext;
  c.doc = model.Document();
  c.windowNode = model.WindowNode();
  c.rows = &model.List().Rows();
  c.tags = &model.Marks().TagSet();
  c.checkouts = &model.Marks().CheckedOut();
  c.snapshots = &model.Marks().Snapshots();
  c.io = tDocumentIO(model.Document());
  c.indexBy = tSortByTheUserSees(c.doc, tIndexByOf(Model().Document()));  // as the rows go
  // The markers depend only on the system version, so they are worked out on the first call and
  // kept, not looked up again for each cell.
  if (c.markers.tagged.empty()) c.markers = tEntryListMarkersFor(tGetOSVersion());
  c.termbase = model.IsTermbase();
  return c;
}

// The test for an empty list keeps RefreshItems from being given the range 0 to -1.
void CEntryListPart::RedrawAllRows() {
  if (m_pEntryList && m_pEntryList->GetItemCount() > 0) m_pEntryList->RefreshItems(0, m_pEntryList->GetItemCount() - 1);
}

// A width of -1 is wxLIST_AUTOSIZE: as wide as the longest item. A termbase is left out, since its
// columns keep the widths stored for them.
void CEntryListPart::FitFirstColumn() {
  if (m_pEntryList && !Model().IsTermbase() && m_pEntryList->GetColumnCount() > 0) m_pEntryList->SetColumnWidth(0, -1);
}

void CEntryListPart::CopyShownRows() const {
  tcDebugContext scope("CSection::DoCommand1");
  std::wstring text;
  // The break goes before each row but the first, so three rows give "a\r\nb\r\nc" with none at
  // the end. Only the first column is copied.
  for (int i = 0; i < Model().List().NumRows(); ++i) {
    if (i) text += L"\r\n";
    text += ShownText(i, 0);
  }
  tCopyTextToClipboard(text);
}

void CEntryListPart::FitRows() {
  if (m_pEntryList) m_pEntryList->FitRows();
}

// Both ways out end in FitRows, because the height of a row depends on the font. With no interface
// fonts configured the lists keep the font they have.
void CEntryListPart::ApplyFonts() {
  if (tInterfaceOptions().m_aUIConfig.empty() || !m_pEntryList) return FitRows();  // no interface fonts set up
  const UIConfigItem item = tInterfaceOptions().GetUIConfig(UI_ID_ENTRYLIST);
  const wxFont font(static_cast<int>(item.fSize), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                    false, wxString(item.sFace), kwGetEncoding(kwDEFAULT_ENCODING));
  m_pEntryList->SetFont(font);
  if (m_pMRU) m_pMRU->SetFont(font);
  FitRows();
}

// ---------------------------------------------------------------- following the model

void CEntryListPart::OnRowsMoved(int from) {
  if (!m_pEntryList) return;
  const int n = Model().List().NumRows();
  // The count comes first: the refresh below names rows up to n - 1, which the control must
  // already know.
  m_pEntryList->SetRowCount(n);
  // A remembered row past the new end is forgotten. With 10 rows left, 9 stays and 10 becomes -1.
  if (m_nControlRow >= n) m_nControlRow = -1;
  // When rows were cut off the end, from equals n and there is nothing to redraw.
  if (from >= 0 && from < n) m_pEntryList->RefreshItems(from, n - 1);
}

// Runs on each idle pass and returns at once while the mark is in place. Unlike OnRowShown it does
// not scroll to the row, or the user could not scroll away from the selected entry.
void CEntryListPart::KeepShownRowMarked() {
  // The toolkit may let go of the marked row while rows move (another
  // session's save listing entries at new places): the row the model shows
  // keeps its mark, as the user left it.
  const int shown = Model().Selection().ShownRow();
  if (!m_pEntryList || shown < 0 || shown >= m_pEntryList->GetItemCount() ||
      m_pEntryList->GetItemState(shown, wxLIST_STATE_SELECTED) != 0)
    return;
  // Setting the state makes the toolkit send a selection event. The raised counter tells
  // OnListEntry that the program moved the mark, so it does not select the row again. It is a
  // counter, not a flag, so that such moves can nest.
  ++m_nListSelectionSuppress;
  m_pEntryList->SetItemState(shown, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_nControlRow = shown;
  --m_nListSelectionSuppress;
}

// Carries the model's shown row into the control. A row of -1 only takes the old mark away.
void CEntryListPart::OnRowShown(int row) {
  if (!m_pEntryList) return;
  ++m_nListSelectionSuppress;
  // The row shown before lets go of its mark (not every row the program
  // selects is the control's current one).
  if (m_nControlRow >= 0 && m_nControlRow != row && m_nControlRow < m_pEntryList->GetItemCount())
    m_pEntryList->SetItemState(m_nControlRow, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  if (row >= 0 && row < m_pEntryList->GetItemCount()) {
    m_pEntryList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pEntryList->EnsureVisible(row);
  }
  // Set after the marks have moved, because their events change m_nControlRow too: the deselection
  // handler may set it to -1. This assignment settles it whether or not the toolkit sent them.
  m_nControlRow = row;
  --m_nListSelectionSuppress;
}

void CEntryListPart::OnDocumentEvent(tcEvent* evt, void*, void* p2) {
  if (evt == &Evt_DeleteIO) {
    tcIO* io = static_cast<tcIO*>(p2);
    // The event comes for other documents' IO as well. SaveSelection finds its settings path
    // through the document's IO, so it runs on this event.
    if (io && io->GetDoc() == Model().Document()) {
      tcLog::Log(L"CSection::OnIODelete");
      SaveSelection();
    }
  } else if (evt == &Evt_OptionsFontsChanged) {
    ApplyFonts();
  }
}

void CEntryListPart::DoIdleWork() {
  // The passes its own main window counts for the windows it made.
  CFrameWindowBase* frame = dynamic_cast<CFrameWindowBase*>(Window()->GetParent());
  // Stands in for the frame's counter when the parent is another kind of window. It is 0, so the
  // startup block is skipped, and inside that block frame is never null.
  int unowned = 0;
  int& countdown = frame ? frame->SectionStartupCountdown() : unowned;
  tcDocument* doc = Model().Document();
  // Not while a modal dialog runs (a message the open brought up): the
  // focus would bring the main window up over it. The next pass after it
  // takes it.
  if (countdown > 0 && Model().WindowNode() && !tModalDialogRunning()) {
    // The first idle pass after the windows were made puts the focus in the
    // section the main window selected (a hidden tab's window must not take it).
    if (doc && countdown == doc->GetNumSections()) {
      CZVWindowBase* selected = frame->GetSelectedSectionWindowBase();
      if (!selected) selected = frame->GetSectionWindowByIndex(0);
      // A section window (of type 0) takes it.
      if (selected && selected->GetWindowType() == 0)
        if (wxWindow* w = dynamic_cast<wxWindow*>(selected)) w->SetFocus();
    }
    RedrawAllRows();
    // The counter belongs to the frame and is shared by its section windows. With 3 sections and a
    // count of 3, the first pass sets the focus and redraws, the next two only redraw, and then
    // the block is done.
    --countdown;
  }
  KeepShownRowMarked();
  if (!m_bRefreshList) return;
  // Cleared before the redraw, so a request that arrives during it is kept for the next pass.
  m_bRefreshList = false;
  RedrawAllRows();
}

// ---------------------------------------------------------------- the list's events

void CEntryListPart::OnListEntry(wxListEvent& event) {
  const int row = static_cast<int>(event.GetIndex());
  m_nControlRow = row;
  // The model hears of the marked row even when the program moved the mark. Only the selecting
  // below is held back by the counter.
  Model().Selection().ListReportsRow(row);
  // The counter is tested first, so a move by the program never brings up the check for unfinished
  // XML in MayLeaveFor.
  if (m_nListSelectionSuppress > 0 || !MayLeaveFor(row)) return;
  tLogUiUsage("EntryList");
  Model().Selection().SelectRow(row, false);
}

// Answers whether the selection may go to this row, and if not, puts the list back on the selected
// one. Callers ask before SelectRow and stop on false.
bool CEntryListPart::MayLeaveFor(int row) {
  tcSectionModel& model = Model();
  const bool nodes = model.NodeRows();
  // Rows that are nodes are compared by node, the others by entry. Choosing the selected row again
  // is no move, so it is allowed without asking the attributes part.
  const bool moves = nodes ? model.List().RowNode(row) != model.Selection().SelectedNode() : model.List().RowEntry(row) != model.Selection().SelectedEntry();
  // Typed XML that does not parse is fixed or discarded first; fixing it
  // keeps the list on the selected row.
  if (!moves || m_Attributes.MayLeaveNode()) return true;
  // Finds the selected item's row by walking the rows; it stays -1 when the item is not listed,
  // for instance after a filter.
  int back = -1;
  for (int i = 0; i < model.List().NumRows() && back < 0; ++i)
    if (nodes ? model.List().RowNode(i) == model.Selection().SelectedNode() : model.List().RowEntry(i) == model.Selection().SelectedEntry()) back = i;
  model.Selection().ShowRow(back);
  return false;
}

void CEntryListPart::OnListEntryDeselected(wxListEvent& event) {
  // The user took the mark off the shown row (the program's own moves of
  // the mark report the new row first).
  const int row = static_cast<int>(event.GetIndex());
  if (row == m_nControlRow) m_nControlRow = -1;
  // Without the counter test, a mark moved by the program would be reported to the model as the
  // user clearing the selection.
  if (row == Model().Selection().ShownRow() && m_nListSelectionSuppress == 0) Model().Selection().ListReportsRow(-1);
}

void CEntryListPart::OnEntryListActivate(wxListEvent& event) {
  const int row = static_cast<int>(event.GetIndex());
  m_nControlRow = row;
  Model().Selection().ListReportsRow(row);
  if (!MayLeaveFor(row)) return;
  tLogUiUsage("EntryListActivate");
  Model().Selection().SelectRow(row, true);
}

void CEntryListPart::OnEntryListColumnUserResized(wxListEvent& event) {
  tcDebugContext scope("CSection::OnEntryListColumnUserResized");
  tcLog::Log(L"CSection::OnEntryListColumnUserResized");
  const int col = event.GetColumn();
  if (col >= 0) {
    // Room enough for any column: the name has 17 characters, a non-negative int up to 10 digits,
    // and the end mark makes 28.
    wchar_t key[32];
    std::swprintf(key, 32, L"EntryListWidthCol%d", col);
    tOptions()->SetInt(kEntryListOptionGroup, key, static_cast<uint32_t>(m_pEntryList->GetColumnWidth(col)));
  }
  // Skip lets the toolkit and other handlers see the resize too.
  event.Skip();
}

// ---------------------------------------------------------------- recent entries

void CEntryListPart::RefreshMRUList() {
  if (!m_pMRU) return;
  wxWindowUpdateLocker freeze(m_pMRU);
  m_pMRU->DeleteAllItems();
  // Row i shows m_Recent.Get(i). ChooseRecent relies on this when it turns a clicked row into an
  // entry.
  for (int i = 0; i < m_Recent.GetNum(); ++i)
    m_pMRU->InsertItem(i, wxString(tEntryDisplayText(m_Recent.Get(i), Model().List().Rows(), tIndexByOf(Model().Document()), true)));
}

// Moves the entry to the top. With rows A, B, C and C selected, Add returns 2, row 2 is deleted
// and C is inserted at 0, giving C, A, B. The loop at the end drops rows that m_Recent no longer
// holds.
void CEntryListPart::AddEntryToMRU(tcEntry* entry) {
  tcDebugContext scope("CSection::AddEntryToMRU");
  if (m_bSelectingFromMRU || !entry || !m_pMRU) return;
  const int old = m_Recent.Add(entry);
  if (old >= 0) m_pMRU->DeleteItem(old);
  m_pMRU->InsertItem(0, wxString(tEntryDisplayText(entry, Model().List().Rows(), tIndexByOf(Model().Document()), true)));
  while (m_pMRU->GetItemCount() > m_Recent.GetNum()) m_pMRU->DeleteItem(m_pMRU->GetItemCount() - 1);
}

// The list is rebuilt only if the entry was in it; Remove returns a negative number otherwise.
void CEntryListPart::ForgetRecent(tcEntry* entry) {
  if (m_Recent.Remove(entry) >= 0) RefreshMRUList();
}

void CEntryListPart::OnMRU(wxListEvent& event) { ChooseRecent(static_cast<int>(event.GetIndex())); }

void CEntryListPart::ChooseRecent(int row) {
  tcDebugContext scope("CSection::OnMRU");
  tLogUiUsage("CSection::OnMRU");
  tcEntry* e = m_Recent.Get(row);
  if (!e) return;
  // Selecting the entry comes back through EntrySelected to AddEntryToMRU. The flag makes that
  // return early, so the clicked row does not jump to the top under the mouse.
  m_bSelectingFromMRU = true;
  Model().Selection().SelectEntry(e->GetID(), true);
  m_bSelectingFromMRU = false;
}

// Rewrites the texts in place and leaves the order alone. Only a text that differs is set, which
// spares the control needless repainting.
void CEntryListPart::RefreshMRUStrings() {
  tcDebugContext scope("CSection::RefreshMRUStrings");
  tcLog::Log(L"RefreshMRUStrings");
  for (int i = 0; m_pMRU && i < m_Recent.GetNum() && i < m_pMRU->GetItemCount(); ++i) {
    const wxString t(tEntryDisplayText(m_Recent.Get(i), Model().List().Rows(), tIndexByOf(Model().Document()), true));
    if (m_pMRU->GetItemText(i) != t) m_pMRU->SetItemText(i, t);
  }
}

void CEntryListPart::SaveSelection() {
  tcDebugContext scope("CSection::SaveSelection");
  tcConfig* cfg = tApp()->Settings();
  tcLog::Log(L"CSection::SaveSelection");
  std::wstring path;
  if (!cfg || !GetPerDatasourceSettingsPath(tDocumentIO(Model().Document()), path, Model().WindowNode())) return;
  cfg->SetPath(wxString(path));
  tcEntry* selected = Model().Selection().SelectedEntry();
  // With nothing selected an empty string is written over the former id; LoadSelection cannot read
  // a number from it and selects nothing.
  cfg->Write(wxT("Selected"), selected ? wxString::Format(wxT("%u"), selected->GetID()) : wxString());
  cfg->Write(wxT("MRU"), wxString(m_Recent.ToConfigString()));
  cfg->Flush();
}

void CEntryListPart::LoadSelection() {
  tcDebugContext scope("CSection::LoadSelection");
  tcConfig* cfg = tApp()->Settings();
  tcLog::Log(L"CSection::LoadSelection");
  wxStopWatch w;
  std::wstring path;
  if (!cfg || !GetPerDatasourceSettingsPath(tDocumentIO(Model().Document()), path, Model().WindowNode())) return;
  cfg->SetPath(wxString(path));
  wxString selected, mru;
  cfg->Read(wxT("Selected"), &selected);
  cfg->Read(wxT("MRU"), &mru);
  tcLanguage* section = Model().Section();
  if (!section) return;
  m_Recent.Clear();
  m_Recent.LoadFromConfigString(mru.ToStdWstring(), section);
  // The recent entries are restored before the selection. Selecting an entry puts it on top of the
  // recent list, and loading afterwards would clear that again.
  RefreshMRUList();
  unsigned long id = 0;
  // An id that is 0, unreadable or no longer found in the section is passed over, and the
  // selection stays as it is.
  if (selected.ToULong(&id) && id && section->FindEntryByID(static_cast<uint32_t>(id)))
    Model().Selection().SelectEntry(static_cast<uint32_t>(id), false);
  tcLog::Log(L"LoadSelection: %d ms [Load time]", static_cast<int>(w.Time()));
}

// ---------------------------------------------------------------- quick search

void CEntryListPart::OnQuickSearchChange(wxCommandEvent&) {
  tcDebugContext scope("CSection::OnQuickSearchChange");
  tcLanguage* section = Model().Section();
  // Without a section there is no script to ask for; SelectBySearchString still searches rows that
  // are nodes.
  if (!section) {
    SelectBySearchString(m_pQuickSearch->GetValue());
    return;
  }
  std::wstring script = section->GetSearchScript();
  // A script takes the place of the built-in search, hence the return at the end. It is stored on
  // one line, with "%n" for a line break, and is unfolded here before it runs.
  if (!script.empty()) {
    // The section's own search script: a document script, run only for a
    // trusted document and then sandboxed.
    size_t p = 0;
    while ((p = script.find(L"%n", p)) != std::wstring::npos) script.replace(p, 2, L"\n");
    std::wstring result;
    // A named object, so that it lives until the script has returned.
    const tcSectionScriptScope window(Host());
    tLuaExecuteDocumentScript(tDocumentTrustSubject(Model().Document()), script, result, "main", 0);
    return;
  }
  SelectBySearchString(m_pQuickSearch->GetValue());
}

// A first column that starts with the text wins over an earlier row that merely holds it. With
// rows "Blue car" and "Car", typing "car" remembers row 0, then returns row 1. Case is ignored,
// and empty text finds nothing.
int CEntryListPart::FindRowByShownText(const std::wstring& typed) const {
  const std::wstring wanted = tStrToLower(typed);
  if (wanted.empty()) return -1;
  const tsEntryListCellContext& cells = CellContext();
  const tcEntryRows& rows = Model().List().Rows();
  // Before the control exists ColumnCount is 0; the first column is searched all the same, since
  // the texts come from the cell context.
  const int columns = std::max(1, ColumnCount());
  int containing = -1;
  for (int row = 0; row < rows.GetNum(); ++row) {
    for (int column = 0; column < columns; ++column) {
      const std::wstring shown = tStrToLower(tEntryListCellText(cells, row, column));
      if (column == 0 && shown.compare(0, wanted.size(), wanted) == 0) return row;
      if (containing < 0 && shown.find(wanted) != std::wstring::npos) containing = row;
    }
    // Once a containing row is known, only a row starting with the text can beat it, so the costly
    // walk through the unit's nodes is skipped.
    if (containing >= 0) continue;
    // The row's whole text: every variant of a translation unit, also the
    // languages the list does not show.
    if (tcNode* node = rows.GetRowUnit(row)) {
      std::vector<tcNode*> all{node};
      node->GetAllDescendants(all);
      for (const tcNode* n : all)
        if (n->IsElementNode() && tStrToLower(tMarkupToUserText(n->GetText(), teUserText::Show)).find(wanted) != std::wstring::npos) {
          containing = row;
          break;
        }
    }
  }
  return containing;
}

void CEntryListPart::SelectBySearchString(const wxString& text) {
  tcDebugContext scope("CSection::SelectBySearchString");
  // Rows in document order (a translation memory, an XML document): the
  // first row that starts with the text, else the first that holds it.
  const bool documentOrder = Model().NodeRows();
  tcLanguage* section = Model().Section();
  if (!section && !documentOrder) return;
  // The sorted rows hold the model's markup: "100%" typed is "100%%" there.
  const int row = documentOrder ? FindRowByShownText(text.ToStdWstring())
                                : Model().List().Rows().QuickSearch(tUserTextToMarkup(text.ToStdWstring()), section);
  SelectRowFromSearch(row, documentOrder ? SegmentHoldingShownText(row, text.ToStdWstring()) : nullptr);
}

// The test tSegmentHolding(n) == n passes over elements that lie inside a segment, so the result
// is the segment itself and not its inline markup.
tcNode* CEntryListPart::SegmentHoldingShownText(int row, const std::wstring& typed) const {
  // The first segment of the row's unit, in document order, whose text
  // holds the typed text (a memory's German seg for a German word).
  tcNode* unit = Model().List().Rows().GetRowUnit(row);
  const std::wstring wanted = tStrToLower(typed);
  if (!unit || wanted.empty()) return nullptr;
  std::vector<tcNode*> all;
  unit->GetAllDescendants(all);
  for (tcNode* n : all)
    if (n->IsElementNode() && tSegmentHolding(n) == n &&
        tStrToLower(tMarkupToUserText(tSegmentText(n), teUserText::Show)).find(wanted) != std::wstring::npos)
      return n;
  return nullptr;
}

// A row of -1, when nothing was found, leaves the selection where it was.
void CEntryListPart::SelectRowFromSearch(int row, tcNode* hit) {
  if (row < 0 || row >= Model().List().NumRows()) return;
  {
    // Blocks the window's events while the mark moves, so OnListEntry does not select the row
    // early. The block has to end before SelectRow.
    wxEventBlocker block(Window());
    Model().Selection().ShowRow(row);
  }
  // On a network source the row is only shown at first, and selecting it waits for 500 ms without
  // a new search. Three letters typed 200 ms apart restart the timer twice and select one row.
  if (GetIOFlags(tDocumentIO(Model().Document())) & IOFLAG_NETWORK) {
    m_SelectBySearchStringTimer.Stop();
    m_SelectBySearchStringTimer.StartOnce(500);
  } else {
    Model().Selection().SelectRow(row, false);
    if (hit) m_Tree.ShowSegmentHolding(hit);
  }
}

void CEntryListPart::OnSelectBySearchStringTimer(wxTimerEvent&) {
  tcDebugContext scope("CSection::OnSelectBySearchStringTimer");
  // Takes the row shown when the timer fires, not the one found when it started, so a row shown
  // since then counts.
  Model().Selection().SelectRow(Model().Selection().ShownRow(), false);
}

void CEntryListPart::TypeQuickSearch(const wxString& text) {
  // SetValue sends a text event, so the search runs as if the user had typed. ChangeValue would
  // fill the field without searching.
  if (m_pQuickSearch) m_pQuickSearch->SetValue(text);
}

void CEntryListPart::ClearQuickSearch() {
  tcDebugContext scope("CSection::ClearQuickSearch");
  // Clear sends a text event as well, so OnQuickSearchChange runs with an empty text.
  if (m_pQuickSearch) m_pQuickSearch->Clear();
}

void CEntryListPart::SetFocusToQuickSearch() {
  if (m_pQuickSearch) m_pQuickSearch->SetFocus();
}

void CEntryListPart::FocusList() {
  if (m_pEntryList) m_pEntryList->SetFocus();
}

// Needs CreateControls to have run, as GotoEntryList does. The old text is selected so that the
// next key replaces it.
void CEntryListPart::GotoQuickSearch() {
  tLogUiUsage("CSection::OnGotoQuickSearch");
  {
    tcDebugContext scope("CSection::SetFocusToQuickSearch");
    m_pQuickSearch->SetFocus();
  }
  m_pQuickSearch->SelectAll();
}

void CEntryListPart::GotoEntryList() {
  tLogUiUsage("CSection::OnGotoLemmaList");
  m_pEntryList->SetFocus();
}

bool CEntryListPart::HandleEscapeKey(wxKeyEvent& event) {
  if (event.GetKeyCode() != WXK_ESCAPE) return false;
  // Escape ends a drag in the tree whichever way the focus goes. With Shift it goes to the list,
  // without it to the search field, and true tells the caller that the key is used up.
  m_Tree.CancelDrag();
  if (event.ShiftDown())
    GotoEntryList();
  else
    GotoQuickSearch();
  return true;
}

std::wstring CEntryListPart::GetQuickSearchText() const {
  return m_pQuickSearch ? m_pQuickSearch->GetValue().ToStdWstring() : std::wstring();
}
