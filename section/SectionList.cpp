// The rows of a section window's entry list and their order.
#include "section/SectionList.h"

#include <algorithm>

#include "common/DocumentHelpers.h"
#include "common/Modify.h"
#include "common/Reporters.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/sort/SortedEntry.h"
#include "section/SectionCommands.h"
#include "section/SectionModel.h"

tcSectionList::tcSectionList(tcSectionModel& model) : m_Model(model) {}

namespace {

// The entry's content is all here: new, or loaded by the document's IO.
bool ContentRead(const tcDocument* doc, const tcEntry* entry) {
  tcIO* io = tDocumentIO(doc);
  return !io || entry->IsNew() || io->IsNodeLoaded(entry);
}

// A translation memory or an XLIFF document lists the units inside its
// entries (the whole <tmx>, each <file>), not the entries: where the
// document is kept in a database, the entries not read yet are read before
// its list is made, as opening its file reads them (not while another load
// runs: the list is then made of what is read).
void ReadInterchangeEntries(tcDocument* doc) {
  if (!doc || !(tDocIsTMX(doc) || tDocIsXLIFF(doc)) || !tDocumentIO(doc)) return;
  if (tApp()->IsInRequestLoad()) return;
  std::vector<tcEntry*> unread;
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    tcLanguage* section = doc->GetSection(s);
    for (int i = 0; section && i < section->GetNumChildren(); ++i) {
      tcNode* n = section->GetChild(i);
      if (n && n->IsKindOfClass(NODE_ENTRY) && !ContentRead(doc, static_cast<tcEntry*>(n)))
        unread.push_back(static_cast<tcEntry*>(n));
    }
  }
  for (tcEntry* e : unread) {
    const uint32_t id = e->GetID();
    if (!tRequestLoad(e)) kwLog(L"SECTION: the entry %u holding units of the list could not be read", id);
  }
  // Those still unread (the store failed, another session deleted them
  // meanwhile; an entry a load replaced is read in its new form): their
  // units are not listed, and the user hears which, through the reporter
  // the document's IO was handed, so that the list does not look whole.
  std::vector<std::wstring> names;
  size_t unnamed = 0;
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    tcLanguage* section = doc->GetSection(s);
    for (int i = 0; section && i < section->GetNumChildren(); ++i) {
      tcNode* n = section->GetChild(i);
      if (!n || !n->IsKindOfClass(NODE_ENTRY) || ContentRead(doc, static_cast<tcEntry*>(n))) continue;
      const std::wstring name = tEntryNameForUser(static_cast<tcEntry*>(n));
      if (name.empty())
        ++unnamed;
      else
        names.push_back(name);
    }
  }
  if (names.empty() && unnamed == 0) return;
  const std::wstring text =
      loc::TrFill("SECTION_UNITS_NOT_READ", {std::to_wstring(names.size() + unnamed), tEntryNamesListed(names, unnamed)});
  kwLogWarning(L"%ls", text.c_str());
  tReporterOf(tDocumentIO(doc)).Message(teReportSeverity::Warning, text, loc::Tr("MESSAGETITLE_WARNING"));
}

// The rows moved: the shown row stays on the selected entry (it was on
// previousRow before).
void KeepShownRowOnSelected(const tcEntryRows& rows, tcSectionSelection& selection, bool nodeRows, int previousRow) {
  tcEntry* selected = selection.SelectedEntry();
  if (!selected || nodeRows) return;
  if (previousRow >= 0 && previousRow < rows.GetNum() && rows.GetLemmaListEntry(previousRow) == selected) return;
  const int row = rows.FindFirstRow(selected);
  if (row >= 0) selection.ShowRow(row);
}

}  // namespace

// ---------------------------------------------------------------- listing

void tcSectionList::RebuildRows() {
  tcSectionSelection& selection = m_Model.Selection();
  ReadInterchangeEntries(m_Model.Document());
  const int ms = m_Rows.Rebuild(m_Model.Document(), m_Model.WindowNode(),
                                m_RebuildProgress ? m_RebuildProgress() : tcEntryRows::tProgress());
  tcLog::Log(L"SECTION: RebuildEntryList(): %d ms [Load time]", ms);
  // The rows that held the selection are gone: no entry is selected (the
  // selected node stays until the next selection).
  selection.RowsWentAway();
  if (selection.ShownRow() >= m_Rows.GetNum()) selection.ForgetShownRow();
  // Rows of entries whose content is not read yet wait for it.
  m_AwaitingContent.Clear();
  if (m_Rows.m_pSortBy)
    for (int i = 0; i < m_Rows.GetNum(); ++i) {
      tcSortedEntry* r = m_Rows.GetRow(i);
      if (r && r->GetEntry() && !r->GetValNode() && !ContentRead(m_Model.Document(), r->GetEntry())) ListAgainWhenLoaded(r->GetEntry());
    }
  RowsRebuilt.Emit();
}

void tcSectionList::Relist() {
  tcDebugContext scope("CSection::RefreshEverything");
  tcLog::Log(L"CSection::RefreshEverything");
  tcSectionSelection& selection = m_Model.Selection();
  // The rebuilt list has no selection; the idle pass selects the entry again.
  selection.ReselectAtIdle();
  selection.SelectRow(-1, false);
  {
    tcDebugContext inner("RefreshEverythingRebuildLemmaList");
    RebuildRows();
  }
  if (tcLanguage* section = m_Model.Section()) section->RebuildRefCache(true);
  // The views follow the selected node.
  selection.TellSelectedNode();
}

int tcSectionList::ListEntry(tcEntry* entry, bool relisted) {
  // An entry listed again after an edit was in the list already: it is no
  // entry shown although the filter did not pick it.
  const int pos = m_Rows.InsertEntry(entry, m_Model.Section(), m_Model.Filtering().IsFiltered() && !relisted);
  RowsMoved.Emit(pos);
  // Listed before its content was read (someone else's new entry): its
  // index rows come once it is loaded.
  if (m_Rows.m_pSortBy && entry && !ContentRead(m_Model.Document(), entry)) ListAgainWhenLoaded(entry);
  return pos;
}

void tcSectionList::ListAgainWhenLoaded(tcEntry* entry) {
  if (entry && m_Rows.m_pSortBy) m_AwaitingContent.AddNode(entry);
}

void tcSectionList::ListLoadedEntriesAgain() {
  if (m_AwaitingContent.IsEmpty() || m_Model.Locked()) return;
  std::vector<tcEntry*> loaded;
  tcNodeSet waiting;
  for (int i = 0; i < m_AwaitingContent.GetNumNodes(); ++i) {
    tcNode* n = m_AwaitingContent.GetNode(i);
    if (!n || !n->IsKindOfClass(NODE_ENTRY) || n->GetParent() != m_Model.WindowNode()) continue;
    if (ContentRead(m_Model.Document(), static_cast<tcEntry*>(n)))
      loaded.push_back(static_cast<tcEntry*>(n));
    else
      waiting.AddNode(n);
  }
  m_AwaitingContent = waiting;
  if (loaded.empty() || !m_Rows.m_pSortBy) return;
  const int shown = m_Model.Selection().ShownRow();
  const int first = m_Rows.ListAgain(loaded, m_Model.Section());
  if (first < 0) return;
  RowsMoved.Emit(first);
  KeepShownRowOnSelected(m_Rows, m_Model.Selection(), m_Model.NodeRows(), shown);
  for (tcEntry* e : loaded) EntryTextChanged.Emit(e);
}

void tcSectionList::RelistEntry(const std::vector<tcEntry*>& batch) {
  if (!tIndexByOf(m_Model.Document()) && !m_Rows.m_pSortBy) return;
  std::vector<tcEntry*> here;
  for (tcEntry* e : batch)
    if (m_Model.InThisSection(e)) here.push_back(e);
  const int first = m_Rows.ListAgain(here, m_Model.Section());
  if (first >= 0) RowsMoved.Emit(first);
}

void tcSectionList::RelistEntry(tcEntry* entry) {
  if (!entry) return;
  if (tIndexByOf(m_Model.Document()) || m_Rows.m_pSortBy) {
    // The rows hold the entry's index values, whose nodes an edit may have
    // made anew: the entry is listed again, and the shown row stays on the
    // selected entry wherever its row moved.
    const int shown = m_Model.Selection().ShownRow();
    const int first = m_Rows.RemoveEntry(entry);
    RowsMoved.Emit(std::max(0, first));
    ListEntry(entry, first >= 0);
    KeepShownRowOnSelected(m_Rows, m_Model.Selection(), m_Model.NodeRows(), shown);
  } else {
    std::vector<int> rows;
    m_Rows.GetLBCurrentIndexes(entry, rows);
    for (int r : rows) RowChanged.Emit(r);
  }
  EntryTextChanged.Emit(entry);
}

void tcSectionList::EnsureListed(tcEntry* entry) {
  if (entry && m_Model.Filtering().IsFiltered() && m_Rows.FindFirstRow(entry) < 0) ListEntry(entry);
}

void tcSectionList::EntryInserted(tcEntry* entry) {
  tcSectionSelection& selection = m_Model.Selection();
  const int shown = selection.ShownRow();
  const int row = ListEntry(entry);
  if (shown >= 0 && row >= 0 && row <= shown && shown + 1 < m_Rows.GetNum()) selection.ShowRow(shown + 1);
}

void tcSectionList::UnlistEntry(const tcEntry* entry, std::vector<int>* removed) {
  tcSectionSelection& selection = m_Model.Selection();
  if (m_Rows.InBulkRemoval()) {
    // Emptied now, closed up at the end of the bulk removal.
    const int first = m_Rows.RemoveEntry(entry);
    if (removed && first >= 0) removed->push_back(first);
    if (entry == selection.SelectedEntry() && m_nBulkRemovedSelectedRow < 0)
      m_nBulkRemovedSelectedRow = std::max(first, 0);
    return;
  }
  std::vector<int> rows;
  m_Rows.GetLBCurrentIndexes(entry, rows);
  if (removed) *removed = rows;
  if (rows.empty()) return;
  int shown = selection.ShownRow();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (*it < shown) --shown;
  m_Rows.RemoveEntry(entry);
  shown = std::min(shown, m_Rows.GetNum() - 1);
  RowsMoved.Emit(0);
  if (shown >= 0)
    selection.ShowRow(shown);
  else
    selection.ForgetShownRow();
}

void tcSectionList::BeginBulkRemoval() {
  if (!m_Rows.InBulkRemoval()) {
    m_nBulkRemovedSelectedRow = -1;
    BulkRemoval.Emit(true);
  }
  m_Rows.BeginBulkRemoval();
}

void tcSectionList::EndBulkRemoval() {
  if (!m_Rows.InBulkRemoval()) return;
  const std::vector<int> removed = m_Rows.EndBulkRemoval();
  if (m_Rows.InBulkRemoval()) return;
  tcSectionSelection& selection = m_Model.Selection();
  RowsMoved.Emit(0);
  BulkRemoval.Emit(false);
  if (m_nBulkRemovedSelectedRow >= 0) {
    // The selected entry went: the row that took its place is selected.
    const int row = tRowAfterDelete(m_nBulkRemovedSelectedRow, removed, m_Rows.GetNum());
    m_nBulkRemovedSelectedRow = -1;
    tcEntry* next = m_Rows.GetLemmaListEntry(row);
    selection.SelectEntry(next ? next->GetID() : 0, true);
  } else {
    // Rows above the selected one may have gone.
    tcEntry* selected = selection.SelectedEntry();
    const int row = selected ? m_Rows.FindFirstRow(selected) : -1;
    if (row >= 0)
      selection.ShowRow(row);
    else
      selection.ForgetShownRow();
  }
  RowsStale.Emit();
}

void tcSectionList::ClearRows() {
  m_Rows.Clear();
  m_Model.Selection().ForgetShownRow();
}

// ---------------------------------------------------------------- order

void tcSectionList::FollowIndexBy() {
  tcDocument* doc = m_Model.Document();
  if (!doc) return;
  if (tDocIsTMX(doc)) {
    if (!tTMXLanguageOf(doc).empty()) {
      RebuildRows();
      SortByChanged.Emit();
    }
    return;
  }
  tcLog::Log(L"CIndexByPart::OnIndexBy(%d)", m_Model.SectionIndex());
  const tcEntry* selectedEntry = m_Model.Selection().SelectedEntry();
  const uint32_t selected = selectedEntry ? selectedEntry->GetID() : 0;
  SetSortBy(tIndexByOf(m_Model.Document()));
  if (tcLanguage* section = m_Model.Section()) tRequestLoadAll(doc, section, false);
  Relist();
  SortByChanged.Emit();
  if (selected) m_Model.Selection().SelectEntry(selected, false);
}

void tcSectionList::FollowFieldRights() {
  tcAttribute* chosen = m_Rows.ChosenSortBy();
  tcDocument* doc = m_Model.Document();
  if (!doc || NumRows() == 0) return;
  // A list sorted by a field goes by the one he sees; a plain list takes
  // up or leaves the order of what he sees of the headwords.
  const bool reorder = chosen ? tSortByTheUserSees(doc, chosen) != m_Rows.m_pSortBy
                              : m_Rows.ShownOrderDue(doc, m_Model.Section()) != m_Rows.m_bShownOrder;
  if (!reorder) {
    // The order stands; the rows' texts show what he may see now.
    RedrawRows();
    return;
  }
  const tcEntry* selectedEntry = m_Model.Selection().SelectedEntry();
  const uint32_t selected = selectedEntry ? selectedEntry->GetID() : 0;
  Relist();
  SortByChanged.Emit();
  if (selected) m_Model.Selection().SelectEntry(selected, false);
}

void tcSectionList::SwapRows(tcEntry* a, tcEntry* b) {
  tcDebugContext scope("CSection::SwapLemmasInList");
  int ra = -1, rb = -1;
  bool exact = false;
  const bool swapped = m_Rows.Swap(a, b, ra, rb, exact);
  if (!exact) tAssert(__FILE__, __LINE__, "anIndexes1.size()==1 && anIndexes2.size()==1");
  if (!swapped) return;
  RowChanged.Emit(ra);
  RowChanged.Emit(rb);
  EntryTextChanged.Emit(a);
  EntryTextChanged.Emit(b);
}

void tcSectionList::ResortRow(tcEntry* entry, tcNode* node, tcAttribute* attribute) {
  if (!m_Rows.m_pSortBy || attribute != m_Rows.m_pSortBy) return;
  if (tSoftAssert(entry != nullptr, __FILE__, __LINE__, "pEntry!=NULL")) return;
  tcLog::Log(L"CheckIfEntryListSortByAttrChanged: Re-insert");
  tcSectionSelection& selection = m_Model.Selection();
  const int row = m_Rows.ResortRow(entry, node, selection.ShownRow(), m_Model.Section());
  if (row < 0) {
    kwLogVisibleWarning(L"Sort-by attribute edited, but it's not in the Entry List");
    tSoftAssert(false, __FILE__, __LINE__, "nListSel>=0");
    return;
  }
  RowsMoved.Emit(0);
  selection.ShowRow(row);
}

void tcSectionList::RelistAfterHeadwordChange(tcEntry* entry, const std::vector<tcEntry*>& affected,
                                              bool resortAll) {
  if (!entry) return;
  tcSectionSelection& selection = m_Model.Selection();
  if (entry == selection.SelectedEntry()) {
    tcLog::Log(L"OnLemmaSignHasChanged: Re-insert selected");
    const int row = selection.CurrentRow();
    if (tSoftAssert(row >= 0 && row < m_Rows.GetNum(), __FILE__, __LINE__,
                    "nEntryListIndex>=0 && nEntryListIndex<m_apSorted.size()")) {
      // Not in the list: nothing to move.
    } else {
      m_Rows.RemoveEntry(entry);
      const int at = ListEntry(entry);
      if (at >= 0) selection.ShowRow(at);
    }
  }
  if (!resortAll) return;
  for (tcEntry* e : affected) {
    if (e == entry || m_Rows.FindFirstRow(e) < 0) continue;
    m_Rows.RemoveEntry(e);
    ListEntry(e);
  }
  if (tcEntry* selected = selection.SelectedEntry()) {
    const int row = m_Rows.FindFirstRow(selected);
    if (row >= 0) selection.ShowRow(row);
  }
}

void tcSectionList::NodeLeavesDocument(tcNode* node) {
  if (!node) return;
  tcAttribute* sortBy = m_Rows.m_pSortBy;
  if (!sortBy || node->IsClass(NODE_ENTRY) || !node->GetElement() || sortBy->GetOwnerElement() != node->GetElement())
    return;
  std::vector<tcEntry*> plain;
  if (m_Rows.RemoveNodeRows(node, m_Model.Section(), &plain) > 0) {
    if (m_Model.Selection().ShownRow() >= m_Rows.GetNum()) m_Model.Selection().ForgetShownRow();
    RowsMoved.Emit(0);
  }
  // Taken away while the document is written: the entry is being read
  // again (or was cleared by someone else's change), and the load makes its
  // new nodes without telling the list.
  if (m_Model.Locked())
    for (tcEntry* e : plain) ListAgainWhenLoaded(e);
}
