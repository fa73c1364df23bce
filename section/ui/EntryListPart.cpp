// The entry-list part of a section window.
#include "section/ui/EntryListPart.h"

#include <algorithm>
#include <cwchar>

#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

#include "app/DocController.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "common/DatasourceSettings.h"
#include "common/DocHelpers.h"
#include "common/StyleLookups.h"
#include "common/UsageLog.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/UserText.h"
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
#include "section/ui/LemmaTree.h"
#include "section/ui/TreePointer.h"
#include "section/ui/Section.h"
#include "section/ui/ZVListCtrl.h"

namespace {

const wchar_t* kEntryListOptionGroup = L"/UserInterface/Section";

}  // namespace

CEntryListPart::~CEntryListPart() {
  m_SelectBySearchStringTimer.Stop();
  // The window outlives its parts a little: its handlers go first.
  CSection& host = Host();
  if (m_pEntryList) {
    host.Unbind(wxEVT_LIST_ITEM_SELECTED, &CEntryListPart::OnListEntry, this, SectionId(ID_ENTRYLIST));
    host.Unbind(wxEVT_LIST_ITEM_ACTIVATED, &CEntryListPart::OnEntryListActivate, this, SectionId(ID_ENTRYLIST));
    host.Unbind(wxEVT_LIST_COL_END_DRAG, &CEntryListPart::OnEntryListColumnUserResized, this, SectionId(ID_ENTRYLIST));
    host.Unbind(wxEVT_TEXT, &CEntryListPart::OnQuickSearchChange, this, SectionId(ID_QUICKSEARCH));
    host.Unbind(wxEVT_MENU, &CEntryListPart::OnGotoQuickSearch, this, SectionId(ID_GOTO_QUICKSEARCH));
    host.Unbind(wxEVT_MENU, &CEntryListPart::OnGotoLemmaList, this, SectionId(ID_GOTO_ENTRYLIST));
  }
  if (m_pMRU) {
    host.Unbind(wxEVT_LIST_ITEM_SELECTED, &CEntryListPart::OnMRU, this, SectionId(ID_MRULIST));
    host.Unbind(wxEVT_LIST_ITEM_ACTIVATED, &CEntryListPart::OnMRU, this, SectionId(ID_MRULIST));
  }
}

void CEntryListPart::CreateControls(wxWindow* sidePanel) {
  m_pQuickSearch = new wxTextCtrl(sidePanel, SectionId(ID_QUICKSEARCH), wxEmptyString);
  m_nListSelectionSuppress = 0;

  m_pEntryList = new CZVListCtrl(&Host(), sidePanel, SectionId(ID_ENTRYLIST));
  // A right-to-left section's headwords align right.
  tcNode* section = Host().GetSectionNode();
  const wxListColumnFormat align =
      section && (section->GetAttributeIByID(2) & LANG_RTL) ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT;
  const int sidePanelWidth = Host().GetSidePanelWidth();
  if (m_pEntryList->IsTermbase()) {
    tcOptions* opt = tOptions();
    m_pEntryList->AppendColumn(wxT("Terms"), align,
                               tEntryListColumnWidth(0, opt->GetInt(kEntryListOptionGroup, L"EntryListWidthCol0", 0),
                                                     sidePanelWidth));
    m_pEntryList->AppendColumn(wxT("Other languages"), wxLIST_FORMAT_LEFT,
                               tEntryListColumnWidth(1, opt->GetInt(kEntryListOptionGroup, L"EntryListWidthCol1", 320),
                                                     sidePanelWidth));
  } else {
    m_pEntryList->AppendColumn(wxT("Entries"), align, std::max(320, sidePanelWidth));
  }

  // The events reach the window by the controls' ids, as a test or a
  // script that sends them to the window expects.
  CSection& host = Host();
  host.Bind(wxEVT_LIST_ITEM_SELECTED, &CEntryListPart::OnListEntry, this, SectionId(ID_ENTRYLIST));
  host.Bind(wxEVT_LIST_ITEM_ACTIVATED, &CEntryListPart::OnEntryListActivate, this, SectionId(ID_ENTRYLIST));
  host.Bind(wxEVT_LIST_COL_END_DRAG, &CEntryListPart::OnEntryListColumnUserResized, this, SectionId(ID_ENTRYLIST));
  host.Bind(wxEVT_TEXT, &CEntryListPart::OnQuickSearchChange, this, SectionId(ID_QUICKSEARCH));
  host.Bind(wxEVT_MENU, &CEntryListPart::OnGotoQuickSearch, this, SectionId(ID_GOTO_QUICKSEARCH));
  host.Bind(wxEVT_MENU, &CEntryListPart::OnGotoLemmaList, this, SectionId(ID_GOTO_ENTRYLIST));
  m_SelectBySearchStringTimer.Bind(wxEVT_TIMER, &CEntryListPart::OnSelectBySearchStringTimer, this);
}

void CEntryListPart::CreateRecentList(wxWindow* sidePanel) {
  m_pMRU = new wxListCtrl(sidePanel, SectionId(ID_MRULIST), wxDefaultPosition, wxSize(-1, 100),
                          wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL, wxDefaultValidator, wxT("List"));
  m_pMRU->AppendColumn(wxT("MRU:"), wxLIST_FORMAT_LEFT, 320);
  m_bSelectingFromMRU = false;
  Host().Bind(wxEVT_LIST_ITEM_SELECTED, &CEntryListPart::OnMRU, this, SectionId(ID_MRULIST));
  Host().Bind(wxEVT_LIST_ITEM_ACTIVATED, &CEntryListPart::OnMRU, this, SectionId(ID_MRULIST));
}

void CEntryListPart::RedrawAllRows() {
  if (m_Rows.GetNum() > 0) m_pEntryList->RefreshItems(0, m_Rows.GetNum() - 1);
}

void CEntryListPart::DoIdleWork() {
  if (!m_bRefreshList) return;
  m_bRefreshList = false;
  RedrawAllRows();
}

void CEntryListPart::SetBulkRemovedSelectedRow(int row) { m_nBulkRemovedSelectedRow = row; }

int CEntryListPart::RemoveRecent(tcEntry* entry) { return m_Recent.Remove(entry); }

void CEntryListPart::RebuildLemmaList() {
  wxStopWatch watch;
  CFrameWindowBase* frame = dynamic_cast<CFrameWindowBase*>(Host().GetParent());
  wxFrame* wxframe = dynamic_cast<wxFrame*>(Host().GetParent());
  // The status bar shows the progress no more often than the eye follows:
  // setting its text costs the toolkit far more than a thousand rows.
  tcEntryListProgressPace pace;
  m_Rows.Rebuild(Host().GetDocument(), Host().GetSectionNode(), [&](int done, int total, int ms) {
    if (!pace.Due(done, total, ms)) return;
    if (wxframe && wxframe->GetStatusBar()) wxframe->SetStatusText(wxString(tEntryListProgressText(done, total, ms)), 0);
  });
  (void)frame;
  Host().Selection().DropSelectedEntry();
  m_pEntryList->SetItemCount(m_Rows.GetNum());
  if (m_Rows.GetNum() > 0) m_pEntryList->RefreshItems(0, m_Rows.GetNum() - 1);
  {
    tcDebugContext scope("CSection::RefreshControls");
    Host().Tree().RecreateLemmaTree();
    Host().Refreshes().RefreshPreview();
    m_bRefreshList = true;
  }
  tcLog::Log(L"SECTION: RebuildEntryList(): %d ms [Load time]", static_cast<int>(watch.Time()));
}

void CEntryListPart::RefreshListFrom(int row) {
  wxStopWatch w;
  m_pEntryList->SetItemCount(m_Rows.GetNum());
  if (row >= 0 && row < m_Rows.GetNum()) m_pEntryList->RefreshItems(row, m_Rows.GetNum() - 1);
  tcLog::Log(L"REFRESHITEMS: %d ms", static_cast<int>(w.Time()));
}

int CEntryListPart::InsertEntryIntoList(tcEntry* entry) {
  tcLanguage* section = Host().IsSectionNode() ? static_cast<tcLanguage*>(Host().GetSectionNode()) : nullptr;
  const bool filtered = Host().GetDocument() && Host().GetDocument()->GetCurrentFilter(Host().SectionIndex()) != nullptr;
  const int pos = m_Rows.InsertEntry(entry, section, filtered);
  RefreshListFrom(pos);
  return pos;
}

void CEntryListPart::UpdateLemmaListOnEntryChange(tcEntry* entry) {
  if (!entry) return;
  if (tGetIndexBy() || m_Rows.m_pSortBy) {
    // The rows hold the entry's index values, whose nodes an edit may have
    // made anew: the entry is listed again, and the selection stays on the
    // selected entry wherever its row moved.
    const int selected = SelectedListRow();
    RefreshListFrom(std::max(0, m_Rows.RemoveEntry(entry)));
    InsertEntryIntoList(entry);
    KeepListSelectionOnSelectedEntry(selected);
  } else {
    std::vector<int> rows;
    m_Rows.GetLBCurrentIndexes(entry, rows);
    for (int r : rows) m_pEntryList->RefreshItem(r);
  }
  const int i = m_Recent.Find(entry);
  if (i >= 0) m_pMRU->SetItemText(i, wxString(tEntryDisplayText(entry, m_Rows, tGetIndexBy(), true)));
}

void CEntryListPart::KeepListSelectionOnSelectedEntry(int previousRow) {
  if (!Host().Selection().GetSelectedEntry() || tDocIsGenericXML(Host().GetDocument())) return;
  if (previousRow >= 0 && previousRow < m_Rows.GetNum() && m_Rows.GetLemmaListEntry(previousRow) == Host().Selection().GetSelectedEntry())
    return;
  const int row = m_Rows.FindFirstRow(Host().Selection().GetSelectedEntry());
  if (row < 0) return;
  if (previousRow >= 0 && previousRow < m_pEntryList->GetItemCount())
    m_pEntryList->SetItemState(previousRow, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  SetListSelection(row);
}

void CEntryListPart::EnsureEntryInLemmaList(tcEntry* entry) {
  if (entry && Host().GetDocument() && Host().GetDocument()->GetCurrentFilter(Host().SectionIndex()) && m_Rows.FindFirstRow(entry) < 0)
    InsertEntryIntoList(entry);
}

void CEntryListPart::SwapLemmasInList(tcEntry* a, tcEntry* b) {
  tcDebugContext scope("CSection::SwapLemmasInList");
  int ra = -1, rb = -1;
  bool exact = false;
  const bool swapped = m_Rows.Swap(a, b, ra, rb, exact);
  if (!exact) tAssert(__FILE__, __LINE__, "anIndexes1.size()==1 && anIndexes2.size()==1");
  if (!swapped) return;
  m_pEntryList->RefreshItem(ra);
  m_pEntryList->RefreshItem(rb);
  for (tcEntry* e : {a, b}) {
    const int i = m_Recent.Find(e);
    if (i >= 0) m_pMRU->SetItemText(i, wxString(tEntryDisplayText(e, m_Rows, tGetIndexBy(), true)));
  }
}

void CEntryListPart::CheckIfEntryListSortByAttrChanged(tcEntry* entry, tcNode* node, tcAttribute* attr) {
  if (!m_Rows.m_pSortBy || attr != m_Rows.m_pSortBy) return;
  if (tSoftAssert(entry != nullptr, __FILE__, __LINE__, "pEntry!=NULL")) return;
  tcLog::Log(L"CheckIfEntryListSortByAttrChanged: Re-insert");
  const int selected = static_cast<int>(SelectedListRow());
  const int row = m_Rows.ResortRow(entry, node, selected, Host().IsSectionNode() ? static_cast<tcLanguage*>(Host().GetSectionNode()) : nullptr);
  if (row < 0) {
    kwLogVisibleWarning(L"Sort-by attribute edited, but it's not in the Entry List");
    tSoftAssert(false, __FILE__, __LINE__, "nListSel>=0");
    return;
  }
  RefreshListFrom(0);
  SetListSelection(row);
}

const tsEntryListCellContext& CEntryListPart::GetCellContext() const {
  tsEntryListCellContext& c = m_CellContext;
  c.doc = Host().GetDocument();
  c.windowNode = Host().GetSectionNode();
  c.rows = &m_Rows;
  c.tags = &Host().Tags().Set();
  c.checkouts = &Host().CoreEvents().GetCheckoutChanges();
  c.snapshots = Host().Snapshots().GetSnapshots();
  c.io = tApp()->GetCurrentIO();
  c.indexBy = tGetIndexBy();
  if (c.markers.tagged.empty()) c.markers = tEntryListMarkersFor(tGetOSVersion());
  c.termbase = tIsTermDocument(Host().GetDocument());
  return c;
}

int CEntryListPart::GetCurrentEntryListIndex() const {
  tcDebugContext scope("CSection::GetCurrentEntryListIndex");
  const long sel = SelectedListRow();
  return tCurrentEntryListIndex(m_Rows, Host().Selection().GetSelectedEntry(), static_cast<int>(sel),
                                Host().GetDocument() && tDocIsGenericXML(Host().GetDocument()));
}

int CEntryListPart::SelectedListRow() const {
  // The row last selected, checked against the control (asking the control
  // to search for it costs a walk over the whole list).
  if (m_nListRow >= 0 && m_nListRow < m_pEntryList->GetItemCount() &&
      m_pEntryList->GetItemState(m_nListRow, wxLIST_STATE_SELECTED))
    return m_nListRow;
  return -1;
}

void CEntryListPart::SetListSelection(int row) {
  m_nListRow = row;
  ++m_nListSelectionSuppress;
  m_pEntryList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_pEntryList->EnsureVisible(row);
  --m_nListSelectionSuppress;
}

void CEntryListPart::OnListEntry(wxListEvent& event) {
  m_nListRow = static_cast<int>(event.GetIndex());
  if (m_nListSelectionSuppress > 0) return;
  tLogUiUsage("EntryList");
  Host().Selection().UpdateSelectedEntry(static_cast<int>(event.GetIndex()), false);
}

void CEntryListPart::OnEntryListActivate(wxListEvent& event) {
  m_nListRow = static_cast<int>(event.GetIndex());
  tLogUiUsage("EntryListActivate");
  Host().Selection().UpdateSelectedEntry(static_cast<int>(event.GetIndex()), true);
}

void CEntryListPart::OnEntryListColumnUserResized(wxListEvent& event) {
  tcDebugContext scope("CSection::OnEntryListColumnUserResized");
  tcLog::Log(L"CSection::OnEntryListColumnUserResized");
  const int col = event.GetColumn();
  if (col >= 0) {
    wchar_t key[32];
    std::swprintf(key, 32, L"EntryListWidthCol%d", col);
    tOptions()->SetInt(kEntryListOptionGroup, key, static_cast<uint32_t>(m_pEntryList->GetColumnWidth(col)));
  }
  event.Skip();
}

void CEntryListPart::RefreshMRUList() {
  wxWindowUpdateLocker freeze(m_pMRU);
  m_pMRU->DeleteAllItems();
  for (int i = 0; i < m_Recent.GetNum(); ++i)
    m_pMRU->InsertItem(i, wxString(tEntryDisplayText(m_Recent.Get(i), m_Rows, tGetIndexBy(), true)));
}

void CEntryListPart::AddEntryToMRU(tcEntry* entry) {
  tcDebugContext scope("CSection::AddEntryToMRU");
  if (m_bSelectingFromMRU || !entry) return;
  const int old = m_Recent.Add(entry);
  if (old >= 0) m_pMRU->DeleteItem(old);
  m_pMRU->InsertItem(0, wxString(tEntryDisplayText(entry, m_Rows, tGetIndexBy(), true)));
  while (m_pMRU->GetItemCount() > m_Recent.GetNum()) m_pMRU->DeleteItem(m_pMRU->GetItemCount() - 1);
}

void CEntryListPart::OnMRU(wxListEvent& event) {
  tcDebugContext scope("CSection::OnMRU");
  tLogUiUsage("CSection::OnMRU");
  tcEntry* e = m_Recent.Get(static_cast<int>(event.GetIndex()));
  if (!e) return;
  m_bSelectingFromMRU = true;
  Host().Selection().SetSelectedEntry(e->GetID(), true);
  m_bSelectingFromMRU = false;
}

void CEntryListPart::RefreshMRUStrings() {
  tcDebugContext scope("CSection::RefreshMRUStrings");
  tcLog::Log(L"RefreshMRUStrings");
  for (int i = 0; i < m_Recent.GetNum() && i < m_pMRU->GetItemCount(); ++i) {
    const wxString t(tEntryDisplayText(m_Recent.Get(i), m_Rows, tGetIndexBy(), true));
    if (m_pMRU->GetItemText(i) != t) m_pMRU->SetItemText(i, t);
  }
}

void CEntryListPart::SaveSelection() {
  tcDebugContext scope("CSection::SaveSelection");
  tcConfig* cfg = tApp()->Settings();
  tcLog::Log(L"CSection::SaveSelection");
  std::wstring path;
  if (!cfg || !GetPerDatasourceSettingsPath(path, Host().GetSectionNode())) return;
  cfg->SetPath(wxString(path));
  cfg->Write(wxT("Selected"), Host().Selection().GetSelectedEntry() ? wxString::Format(wxT("%u"), Host().Selection().GetSelectedEntry()->GetID())
                                                     : wxString());
  cfg->Write(wxT("MRU"), wxString(m_Recent.ToConfigString()));
  cfg->Flush();
}

void CEntryListPart::LoadSelection() {
  tcDebugContext scope("CSection::LoadSelection");
  tcConfig* cfg = tApp()->Settings();
  tcLog::Log(L"CSection::LoadSelection");
  wxStopWatch w;
  std::wstring path;
  if (!cfg || !GetPerDatasourceSettingsPath(path, Host().GetSectionNode())) return;
  cfg->SetPath(wxString(path));
  wxString selected, mru;
  cfg->Read(wxT("Selected"), &selected);
  cfg->Read(wxT("MRU"), &mru);
  if (!Host().IsSectionNode()) return;
  tcLanguage* section = static_cast<tcLanguage*>(Host().GetSectionNode());
  m_Recent.Clear();
  m_Recent.LoadFromConfigString(mru.ToStdWstring(), section);
  RefreshMRUList();
  unsigned long id = 0;
  if (selected.ToULong(&id) && id && section->FindEntryByID(static_cast<uint32_t>(id)))
    Host().Selection().SetSelectedEntry(static_cast<uint32_t>(id), false);
  tcLog::Log(L"LoadSelection: %d ms [Load time]", static_cast<int>(w.Time()));
}

void CEntryListPart::OnQuickSearchChange(wxCommandEvent&) {
  tcDebugContext scope("CSection::OnQuickSearchChange");
  if (!Host().IsSectionNode()) {
    SelectBySearchString(m_pQuickSearch->GetValue());
    return;
  }
  tcLanguage* section = static_cast<tcLanguage*>(Host().GetSectionNode());
  std::wstring script = section->GetSearchScript();
  if (!script.empty()) {
    // The section's own search script: a document script, run only for a
    // trusted document and then sandboxed.
    size_t p = 0;
    while ((p = script.find(L"%n", p)) != std::wstring::npos) script.replace(p, 2, L"\n");
    std::wstring result;
    tLuaExecuteDocumentScript(tDocumentScriptSource(Host().GetDocument()), script, result, "main", 0);
    return;
  }
  SelectBySearchString(m_pQuickSearch->GetValue());
}

int CEntryListPart::FindRowByShownText(const std::wstring& typed) const {
  const std::wstring wanted = tStrToLower(typed);
  if (wanted.empty()) return -1;
  const tsEntryListCellContext& cells = GetCellContext();
  const int columns = std::max(1, m_pEntryList->GetColumnCount());
  int containing = -1;
  for (int row = 0; row < m_Rows.GetNum(); ++row) {
    for (int column = 0; column < columns; ++column) {
      const std::wstring shown = tStrToLower(tEntryListCellText(cells, row, column));
      if (column == 0 && shown.compare(0, wanted.size(), wanted) == 0) return row;
      if (containing < 0 && shown.find(wanted) != std::wstring::npos) containing = row;
    }
    if (containing >= 0) continue;
    // The row's whole text: every variant of a translation unit, also the
    // languages the list does not show.
    if (tcNode* node = m_Rows.GetRowUnit(row)) {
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
  const bool documentOrder = Host().GetDocument() && tDocIsGenericXML(Host().GetDocument());
  if (!Host().IsSectionNode() && !documentOrder) return;
  // The sorted rows hold the model's markup: "100%" typed is "100%%" there.
  const int row = documentOrder ? FindRowByShownText(text.ToStdWstring())
                                : m_Rows.QuickSearch(tUserTextToMarkup(text.ToStdWstring()),
                                                     static_cast<tcLanguage*>(Host().GetSectionNode()));
  SelectRowFromSearch(row);
}

void CEntryListPart::SelectRowFromSearch(int row) {
  if (row < 0 || row >= m_Rows.GetNum()) return;
  {
    wxEventBlocker block(&Host());
    SetListSelection(row);
  }
  if (GetIOFlags(tApp()->GetCurrentIO()) & IOFLAG_NETWORK) {
    m_SelectBySearchStringTimer.Stop();
    m_SelectBySearchStringTimer.StartOnce(500);
  } else {
    Host().Selection().UpdateSelectedEntry(row, false);
  }
}

void CEntryListPart::OnSelectBySearchStringTimer(wxTimerEvent&) {
  tcDebugContext scope("CSection::OnSelectBySearchStringTimer");
  Host().Selection().UpdateSelectedEntry(static_cast<int>(SelectedListRow()), false);
}

void CEntryListPart::ClearQuickSearch() {
  tcDebugContext scope("CSection::ClearQuickSearch");
  m_pQuickSearch->Clear();
}

void CEntryListPart::SetFocusToQuickSearch() { m_pQuickSearch->SetFocus(); }

void CEntryListPart::OnGotoQuickSearch(wxCommandEvent&) {
  tLogUiUsage("CSection::OnGotoQuickSearch");
  {
    tcDebugContext scope("CSection::SetFocusToQuickSearch");
    m_pQuickSearch->SetFocus();
  }
  m_pQuickSearch->SelectAll();
}

void CEntryListPart::OnGotoLemmaList(wxCommandEvent&) {
  tLogUiUsage("CSection::OnGotoLemmaList");
  m_pEntryList->SetFocus();
}

bool CEntryListPart::HandleEscapeKey(wxKeyEvent& event) {
  if (event.GetKeyCode() != WXK_ESCAPE) return false;
  if (Host().Tree().GetTree()) Host().Tree().GetTree()->Pointer().CancelDrag();
  wxCommandEvent dummy;
  if (event.ShiftDown())
    OnGotoLemmaList(dummy);
  else
    OnGotoQuickSearch(dummy);
  return true;
}

std::wstring CEntryListPart::GetQuickSearchText() const {
  return m_pQuickSearch ? m_pQuickSearch->GetValue().ToStdWstring() : std::wstring();
}

void CEntryListPart::LC_EntryPreDelete(tcEntry* entry, std::vector<int>* removed) {
  if (m_Rows.InBulkRemoval()) {
    // Emptied now, closed up at the end of the bulk removal.
    const int first = m_Rows.RemoveEntry(entry);
    if (removed && first >= 0) removed->push_back(first);
    if (entry == Host().Selection().GetSelectedEntry() && m_nBulkRemovedSelectedRow < 0) m_nBulkRemovedSelectedRow = std::max(first, 0);
    return;
  }
  std::vector<int> rows;
  m_Rows.GetLBCurrentIndexes(entry, rows);
  if (removed) *removed = rows;
  if (rows.empty()) return;
  int selected = SelectedListRow();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (*it < selected) --selected;
  m_Rows.RemoveEntry(entry);
  m_pEntryList->SetItemCount(m_Rows.GetNum());
  selected = std::min(selected, m_Rows.GetNum() - 1);
  if (selected >= 0) {
    SetListSelection(selected);
  } else {
    m_nListRow = -1;
  }
  if (m_Rows.GetNum() > 0) m_pEntryList->RefreshItems(0, m_Rows.GetNum() - 1);
}

void CEntryListPart::BeginBulkRemoval() {
  if (!m_Rows.InBulkRemoval()) {
    m_nBulkRemovedSelectedRow = -1;
    m_pEntryList->Freeze();
  }
  m_Rows.BeginBulkRemoval();
}

void CEntryListPart::EndBulkRemoval() {
  if (!m_Rows.InBulkRemoval()) return;
  const std::vector<int> removed = m_Rows.EndBulkRemoval();
  if (m_Rows.InBulkRemoval()) return;
  m_pEntryList->SetItemCount(m_Rows.GetNum());
  if (m_Rows.GetNum() > 0) m_pEntryList->RefreshItems(0, m_Rows.GetNum() - 1);
  m_pEntryList->Thaw();
  if (m_nBulkRemovedSelectedRow >= 0) {
    // The selected entry went: the row that took its place is selected.
    const int row = tRowAfterDelete(m_nBulkRemovedSelectedRow, removed, m_Rows.GetNum());
    m_nBulkRemovedSelectedRow = -1;
    tcEntry* next = m_Rows.GetLemmaListEntry(row);
    Host().Selection().SetSelectedEntry(next ? next->GetID() : 0, true);
  } else {
    // Rows above the selected one may have gone.
    const int selected = Host().Selection().GetSelectedEntry() ? m_Rows.FindFirstRow(Host().Selection().GetSelectedEntry()) : -1;
    if (selected >= 0)
      SetListSelection(selected);
    else
      m_nListRow = -1;
  }
  RequestListRedraw();
}
