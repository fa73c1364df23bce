// The model of one section window: its rows, the shown row, the selection,
// the marks, the filter and the settings, and the document's events that
// change them.
#include "section/SectionModel.h"

#include <algorithm>

#include "app/Controller.h"
#include "common/DocumentHelpers.h"
#include "common/ParserMatches.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/UserText.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/sort/SortedEntry.h"
#include "section/SectionCommands.h"

namespace {

// The document's events the model follows.
const tcEvent* const kModelFollowedEvents[] = {&Evt_NodeInserted,     &Evt_NodeRemoved,      &Evt_AttributeModified,
                                    &Evt_NodeDeleteFromDoc, &Evt_EntryChanged,     &Evt_EntryPreDelete,
                                    &Evt_SelectEntry,       &Evt_LemmaInserted,    &Evt_LemmaHomNumChanged,
                                    &Evt_LemmasInserted,    &Evt_LemmasResorted,   &Evt_ElementDeleted};

}  // namespace

tcSectionModel::tcSectionModel(tcDocument* doc, tcNode* windowNode)
    : m_pDoc(doc), m_pNode(windowNode), m_Settings(doc, windowNode), m_Filtering(*this) {
  m_bSection = windowNode && windowNode->IsKindOfClass(NODE_SECTION);
  m_bTermbase = tIsTermDocument(doc);
}

tcSectionModel::~tcSectionModel() { StopFollowing(); }

tcLanguage* tcSectionModel::Section() const { return m_bSection ? static_cast<tcLanguage*>(m_pNode) : nullptr; }

int tcSectionModel::SectionIndex() const {
  const int i = (m_bSection && m_pNode) ? m_pNode->FindOurIndex() : 0;
  return i < 0 ? 0 : i;
}

bool tcSectionModel::NodeRows() const { return m_pDoc && tDocIsGenericXML(m_pDoc); }

bool tcSectionModel::InThisSection(const tcNode* node) const {
  return node && m_bSection && tGetNodeSection(node) == m_pNode;
}

bool tcSectionModel::SelectedEntryHolds(const tcNode* node) const {
  return node && m_pSelectedEntry && m_pSelectedEntry->FindDescendant(node);
}

bool tcSectionModel::Locked() const { return m_pDoc && m_pDoc->LockedForWriting(); }

// ---------------------------------------------------------------- rows

void tcSectionModel::RebuildRows() {
  const int ms = m_Rows.Rebuild(m_pDoc, m_pNode, m_RebuildProgress ? m_RebuildProgress() : tcEntryRows::tProgress());
  tcLog::Log(L"SECTION: RebuildEntryList(): %d ms [Load time]", ms);
  // The rows that held the selection are gone: no entry is selected (the
  // selected node stays until the next selection).
  m_pSelectedEntry = nullptr;
  Publish();
  if (m_nShownRow >= m_Rows.GetNum()) m_nShownRow = -1;
  // Rows of entries whose content is not read yet wait for it.
  m_AwaitingContent.Clear();
  if (m_Rows.m_pSortBy)
    for (int i = 0; i < m_Rows.GetNum(); ++i) {
      tcSortedEntry* r = m_Rows.GetRow(i);
      if (r && r->GetEntry() && !r->GetValNode() && !ContentRead(r->GetEntry())) ListAgainWhenLoaded(r->GetEntry());
    }
  RowsRebuilt.Emit();
}

void tcSectionModel::Relist() {
  tcDebugContext scope("CSection::RefreshEverything");
  tcLog::Log(L"CSection::RefreshEverything");
  // The rebuilt list has no selection; the idle pass selects the entry again.
  if (m_pSelectedEntry) m_nDeferredReselect = m_pSelectedEntry->GetID();
  SelectRow(-1, false);
  {
    tcDebugContext inner("RefreshEverythingRebuildLemmaList");
    RebuildRows();
  }
  if (tcLanguage* section = Section()) section->RebuildRefCache(true);
  // The views follow the selected node.
  NodeSelected.Emit(m_pSelectedNode, true);
}

int tcSectionModel::ListEntry(tcEntry* entry, bool relisted) {
  // An entry listed again after an edit was in the list already: it is no
  // entry shown although the filter did not pick it.
  const int pos = m_Rows.InsertEntry(entry, Section(), m_Filtering.IsFiltered() && !relisted);
  RowsMoved.Emit(pos);
  // Listed before its content was read (someone else's new entry): its
  // index rows come once it is loaded.
  if (m_Rows.m_pSortBy && entry && !ContentRead(entry)) ListAgainWhenLoaded(entry);
  return pos;
}

bool tcSectionModel::ContentRead(const tcEntry* entry) const {
  tcIO* io = tDocumentIO(m_pDoc);
  return !io || entry->IsNew() || io->IsNodeLoaded(entry);
}

void tcSectionModel::ListAgainWhenLoaded(tcEntry* entry) {
  if (entry && m_Rows.m_pSortBy) m_AwaitingContent.AddNode(entry);
}

void tcSectionModel::ListLoadedEntriesAgain() {
  if (m_AwaitingContent.IsEmpty() || Locked()) return;
  std::vector<tcEntry*> loaded;
  tcNodeSet waiting;
  for (int i = 0; i < m_AwaitingContent.GetNumNodes(); ++i) {
    tcNode* n = m_AwaitingContent.GetNode(i);
    if (!n || !n->IsKindOfClass(NODE_ENTRY) || n->GetParent() != m_pNode) continue;
    if (ContentRead(static_cast<tcEntry*>(n)))
      loaded.push_back(static_cast<tcEntry*>(n));
    else
      waiting.AddNode(n);
  }
  m_AwaitingContent = waiting;
  if (loaded.empty() || !m_Rows.m_pSortBy) return;
  const int shown = m_nShownRow;
  const int first = m_Rows.ListAgain(loaded, Section());
  if (first < 0) return;
  RowsMoved.Emit(first);
  KeepShownRowOnSelected(shown);
  for (tcEntry* e : loaded) EntryTextChanged.Emit(e);
}

void tcSectionModel::RelistEntry(tcEntry* entry) {
  if (!entry) return;
  if (tGetIndexBy() || m_Rows.m_pSortBy) {
    // The rows hold the entry's index values, whose nodes an edit may have
    // made anew: the entry is listed again, and the shown row stays on the
    // selected entry wherever its row moved.
    const int shown = m_nShownRow;
    const int first = m_Rows.RemoveEntry(entry);
    RowsMoved.Emit(std::max(0, first));
    ListEntry(entry, first >= 0);
    KeepShownRowOnSelected(shown);
  } else {
    std::vector<int> rows;
    m_Rows.GetLBCurrentIndexes(entry, rows);
    for (int r : rows) RowChanged.Emit(r);
  }
  EntryTextChanged.Emit(entry);
}

void tcSectionModel::KeepShownRowOnSelected(int previousRow) {
  if (!m_pSelectedEntry || NodeRows()) return;
  if (previousRow >= 0 && previousRow < m_Rows.GetNum() && m_Rows.GetLemmaListEntry(previousRow) == m_pSelectedEntry)
    return;
  const int row = m_Rows.FindFirstRow(m_pSelectedEntry);
  if (row >= 0) ShowRow(row);
}

void tcSectionModel::EnsureListed(tcEntry* entry) {
  if (entry && m_Filtering.IsFiltered() && m_Rows.FindFirstRow(entry) < 0) ListEntry(entry);
}

void tcSectionModel::UnlistEntry(const tcEntry* entry, std::vector<int>* removed) {
  if (m_Rows.InBulkRemoval()) {
    // Emptied now, closed up at the end of the bulk removal.
    const int first = m_Rows.RemoveEntry(entry);
    if (removed && first >= 0) removed->push_back(first);
    if (entry == m_pSelectedEntry && m_nBulkRemovedSelectedRow < 0) m_nBulkRemovedSelectedRow = std::max(first, 0);
    return;
  }
  std::vector<int> rows;
  m_Rows.GetLBCurrentIndexes(entry, rows);
  if (removed) *removed = rows;
  if (rows.empty()) return;
  int shown = m_nShownRow;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (*it < shown) --shown;
  m_Rows.RemoveEntry(entry);
  shown = std::min(shown, m_Rows.GetNum() - 1);
  RowsMoved.Emit(0);
  if (shown >= 0)
    ShowRow(shown);
  else
    m_nShownRow = -1;
}

void tcSectionModel::BeginBulkRemoval() {
  if (!m_Rows.InBulkRemoval()) {
    m_nBulkRemovedSelectedRow = -1;
    BulkRemoval.Emit(true);
  }
  m_Rows.BeginBulkRemoval();
}

void tcSectionModel::EndBulkRemoval() {
  if (!m_Rows.InBulkRemoval()) return;
  const std::vector<int> removed = m_Rows.EndBulkRemoval();
  if (m_Rows.InBulkRemoval()) return;
  RowsMoved.Emit(0);
  BulkRemoval.Emit(false);
  if (m_nBulkRemovedSelectedRow >= 0) {
    // The selected entry went: the row that took its place is selected.
    const int row = tRowAfterDelete(m_nBulkRemovedSelectedRow, removed, m_Rows.GetNum());
    m_nBulkRemovedSelectedRow = -1;
    tcEntry* next = m_Rows.GetLemmaListEntry(row);
    SelectEntry(next ? next->GetID() : 0, true);
  } else {
    // Rows above the selected one may have gone.
    const int selected = m_pSelectedEntry ? m_Rows.FindFirstRow(m_pSelectedEntry) : -1;
    if (selected >= 0)
      ShowRow(selected);
    else
      m_nShownRow = -1;
  }
  RowsStale.Emit();
}

void tcSectionModel::SwapRows(tcEntry* a, tcEntry* b) {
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

void tcSectionModel::ResortRow(tcEntry* entry, tcNode* node, tcAttribute* attribute) {
  if (!m_Rows.m_pSortBy || attribute != m_Rows.m_pSortBy) return;
  if (tSoftAssert(entry != nullptr, __FILE__, __LINE__, "pEntry!=NULL")) return;
  tcLog::Log(L"CheckIfEntryListSortByAttrChanged: Re-insert");
  const int row = m_Rows.ResortRow(entry, node, m_nShownRow, Section());
  if (row < 0) {
    kwLogVisibleWarning(L"Sort-by attribute edited, but it's not in the Entry List");
    tSoftAssert(false, __FILE__, __LINE__, "nListSel>=0");
    return;
  }
  RowsMoved.Emit(0);
  ShowRow(row);
}

void tcSectionModel::RelistAfterHeadwordChange(tcEntry* entry, const std::vector<tcEntry*>& affected,
                                               bool resortAll) {
  if (!entry) return;
  if (entry == m_pSelectedEntry) {
    tcLog::Log(L"OnLemmaSignHasChanged: Re-insert selected");
    const int row = CurrentRow();
    if (tSoftAssert(row >= 0 && row < m_Rows.GetNum(), __FILE__, __LINE__,
                    "nEntryListIndex>=0 && nEntryListIndex<m_apSorted.size()")) {
      // Not in the list: nothing to move.
    } else {
      m_Rows.RemoveEntry(entry);
      const int at = ListEntry(entry);
      if (at >= 0) ShowRow(at);
    }
  }
  if (!resortAll) return;
  for (tcEntry* e : affected) {
    if (e == entry || m_Rows.FindFirstRow(e) < 0) continue;
    m_Rows.RemoveEntry(e);
    ListEntry(e);
  }
  if (m_pSelectedEntry) {
    const int selected = m_Rows.FindFirstRow(m_pSelectedEntry);
    if (selected >= 0) ShowRow(selected);
  }
}

// ---------------------------------------------------------------- index-by

void tcSectionModel::SetSortBy(tcAttribute* attribute) { m_Rows.m_pSortBy = attribute; }

void tcSectionModel::FollowIndexBy() {
  if (!m_pDoc) return;
  if (tDocIsTMX(m_pDoc)) {
    if (!tGetTMXLanguage().empty()) {
      RebuildRows();
      SortByChanged.Emit();
    }
    return;
  }
  tcLog::Log(L"CIndexByPart::OnIndexBy(%d)", SectionIndex());
  const uint32_t selected = m_pSelectedEntry ? m_pSelectedEntry->GetID() : 0;
  SetSortBy(tGetIndexBy());
  if (tcLanguage* section = Section()) tRequestLoadAll(m_pDoc, section, false);
  Relist();
  SortByChanged.Emit();
  if (selected) SelectEntry(selected, false);
}

// ---------------------------------------------------------------- the shown row

void tcSectionModel::ShowRow(int row) {
  m_nShownRow = row;
  RowShown.Emit(row);
}

int tcSectionModel::CurrentRow() const {
  return tCurrentEntryListIndex(m_Rows, m_pSelectedEntry, m_nShownRow, NodeRows());
}

// ---------------------------------------------------------------- selection

void tcSectionModel::Publish() {
  const size_t i = static_cast<size_t>(SectionIndex());
  if (tApp()->aSections.size() <= i) tApp()->aSections.resize(i + 1);
  tcSection& slot = tApp()->aSections[i];
  if (m_bSection) slot.pLanguage = static_cast<tcLanguage*>(m_pNode);
  slot.pSelectedEntry = m_pSelectedEntry;
  slot.pSelectedNode = m_pSelectedNode;
}

void tcSectionModel::Clear() {
  m_pSelectedEntry = nullptr;
  m_pSelectedNode = nullptr;
  m_pLockedReselect = nullptr;
  m_eLoad = teEntryLoad::None;
  Publish();
}

tcNode* tcSectionModel::NodeForCommands() const { return NodeRows() ? m_pSelectedNode : m_pSelectedEntry; }

std::wstring tcSectionModel::SelectedEntryTerm() const {
  if (!m_pSelectedEntry) return std::wstring();
  if (m_bTermbase) {
    tcAttribute* a = tGetIndexBy();
    if (!a || !a->GetOwnerElement()) return std::wstring();
    tcNode* n = tGetFirstNodeOfTypeInTree(m_pSelectedEntry, a->GetOwnerElement()->GetID());
    return n ? tMarkupToUserText(n->GetAttributeDisplayAsString(a), teUserText::Line) : std::wstring();
  }
  return tMarkupToUserText(m_pSelectedEntry->GetLemmaSignL(), teUserText::Line);
}

void tcSectionModel::SelectRow(int row, bool force) {
  tcDebugContext scope("CSection::UpdateSelectedEntry");
  if (row >= m_Rows.GetNum()) row = m_Rows.GetNum() - 1;
  tcSortedEntry* r = m_Rows.GetRow(row);
  if (r && !r->GetEntry() && r->GetValNode()) {
    // A row of a TMX, XLIFF or generic XML document: its node is the
    // selection (published nowhere).
    ++m_nSelectionSerial;
    m_pSelectedNode = r->GetValNode();
    m_pSelectedEntry = nullptr;
    m_eLoad = teEntryLoad::None;
    NodeSelected.Emit(m_pSelectedNode, true);
    EntrySelected.Emit(nullptr);
    return;
  }
  tcEntry* e = r ? r->GetEntry() : nullptr;
  tcLanguage* section = Section();
  if (e && section && section->FindLemmaIndex(e) < 0) {
    kwLogVisibleWarning(L"Something went wrong - entry to select no longer present");
    tSoftAssert(false, "Section", __LINE__, "m_pLanguage->FindLemmaIndex(pEntryToSelect)>=0");
    e = nullptr;
    row = -1;
  } else if (r && !e) {
    tMessageBox(L"Could not find entry. The entry may have been deleted, or the database may need to be "
                L"checked with the database adminstration tool.",
                L"Error");
    force = true;
    row = -1;
  }
  const bool work = m_bReselectPending || force || e != m_pSelectedEntry || e != m_pSelectedNode ||
                    m_pSelectedEntry != m_pSelectedNode;
  if (!work) return;
  ++m_nSelectionSerial;
  if (row < 0 || !e || !tRequestLoad(e)) {
    tcDebugContext deselect("Deselect");
    m_eLoad = (row >= 0 && e) ? teEntryLoad::Failed : teEntryLoad::None;
    m_pSelectedEntry = nullptr;
    Publish();
    SelectNode(nullptr, true);
  } else {
    const bool changed = e != m_pSelectedEntry;
    m_bReselectPending = false;
    m_eLoad = teEntryLoad::Loaded;
    m_pSelectedEntry = e;
    if (tcFilterParser* analyzer = tControllerParserAnalyzer()) tComputeParserAnalyzerMatches(analyzer, e);
    Publish();
    if ((force || changed) && m_pSelectedNode == e) m_pSelectedNode = nullptr;
    SelectNode(e, true);
  }
  tcDebugContext refresh("CSection::RefreshControls");
  EntrySelected.Emit(m_pSelectedEntry);
}

void tcSectionModel::SelectEntryAgain(uint32_t id) {
  m_nDeferredReselect = 0;
  SelectEntry(id, false);
}

void tcSectionModel::KeepReselectIfListed() {
  if (!m_nDeferredReselect) return;
  tcLanguage* section = Section();
  const tcEntry* before = section ? section->FindEntryByID(m_nDeferredReselect) : nullptr;
  if (!before || FirstRowOf(before) < 0) m_nDeferredReselect = 0;
}

void tcSectionModel::SelectEntry(uint32_t id, bool force) {
  tcLog::Log(L"CSelectionPart::SetSelectedEntry(%d)", static_cast<int>(id));
  if (id == 0) {
    SelectRow(-1, force);
    return;
  }
  tcLanguage* section = Section();
  if (!section) return;
  int row = -1;
  for (int i = 0; i < m_Rows.GetNum() && row < 0; ++i) {
    const tcSortedEntry* r = m_Rows.GetRow(i);
    const tcEntry* e = r ? r->GetEntry() : nullptr;
    if (e && e->GetID() == id) row = i;
  }
  if (row < 0) {
    tcEntry* e = section->FindEntryByID(id);
    if (!e || !m_Filtering.IsFiltered()) return;
    row = ListEntry(e);
    force = true;
  }
  ShowRow(row);
  SelectRow(row, force);
}

void tcSectionModel::SelectNode(tcNode* node, bool follow) {
  tcDebugContext scope("CSection::SetSelectedNode");
  if (node == m_pSelectedNode) return;
  if (m_pDoc && !m_pDoc->DocumentTypeIs(L"TMX") && node && tGetNodeEntry(node) != m_pSelectedEntry) {
    m_pSelectedNode = nullptr;
    return;
  }
  m_pSelectedNode = node;
  Publish();
  if (follow || !node) Evt_CLang_SelectedNodeChanged.Trigger(const_cast<void*>(m_pWindow), node);
  NodeSelected.Emit(node, follow);
}

bool tcSectionModel::SelectEntryNode(tcEntry* entry, tcNode* node) {
  tcDebugContext scope("CSection::SetNodeSelection");
  if (entry && entry != m_pSelectedEntry) {
    // Entries can vanish while one is selected (a remote delete).
    tcNodeSet watch;
    watch.AddNode(entry);
    if (node) watch.AddNode(node);
    SelectEntry(entry->GetID(), false);
    if (watch.NodeNotInSet(entry)) {
      tcLog::Log(L"Warning: SetNodeSelection:Entry dangling after SetSelectedEntry() - probably remotely deleted?");
      SelectRow(-1, true);
      return false;
    }
    if (node && node != entry && watch.NodeNotInSet(node)) {
      tcLog::Log(L"Warning: SetNodeSelection:Node dangling after SetSelectedEntry() - probably remotely deleted?");
      return false;
    }
  }
  if (node) SelectNode(node, true);
  return true;
}

void tcSectionModel::SelectedEntryHasChanged(bool content) {
  tcDebugContext scope("CSection::SelectedEntryHasChanged");
  if (!m_pSelectedEntry) return;
  m_pSelectedEntry->SetChanged(true, content);
  RelistEntry(m_pSelectedEntry);
  Stale.Emit(kViewPreview);
  if (m_pDoc) m_pDoc->SetDirty();
}

void tcSectionModel::SelectedNodeDeleted() {
  tcDebugContext scope("CSection::SelectedNodeHasBeenDeleted");
  SelectNode(nullptr, true);
  SelectedEntryHasChanged(true);
}

void tcSectionModel::ForgetSelectedNode() {
  m_pSelectedNode = nullptr;
  Publish();
  NodeSelected.Emit(nullptr, true);
}

void tcSectionModel::AfterRefusedEdit(tcEntry* entry, int status) {
  if (status != 2) return;
  tcDebugContext scope("CSection::UpdateSectionUIIfEntryChanged");
  if (entry && entry == m_pSelectedEntry) {
    SelectNode(entry, true);
    Refresh(kViewAll);
  }
  if (entry) RelistEntry(entry);
}

void tcSectionModel::EntryChangedHere(tcEntry* entry, bool content) {
  if (tSoftAssert(entry != nullptr, __FILE__, __LINE__, "pEntry!=NULL")) return;
  entry->SetChanged(true, content);
  RelistEntry(entry);
  Stale.Emit(kViewAll);
  if (m_pDoc) m_pDoc->SetDirty();
}

bool tcSectionModel::ForgetEntry(const tcEntry* entry) {
  if (!entry || entry != m_pSelectedEntry) return false;
  m_pSelectedEntry = nullptr;
  m_eLoad = teEntryLoad::None;
  Publish();
  SelectNode(nullptr, true);
  return true;
}

void tcSectionModel::EntriesSelected(std::vector<tcEntry*>& out) const {
  tGetEntriesSelected(m_pNode, m_pSelectedEntry, out);
}

void tcSectionModel::ForgetMovedEntry(tcEntry* entry) {
  if (!entry || !m_bSection || tGetNodeSection(entry) != m_pNode) return;
  m_Marks.ForgetEntry(entry);
  EntryLeaving.Emit(entry);
  UnlistEntry(entry);
  ForgetEntry(entry);
}

// ---------------------------------------------------------------- following the document

void tcSectionModel::FollowDocument() {
  if (m_bFollowing) return;
  m_bFollowing = true;
  for (const tcEvent* evt : kModelFollowedEvents) const_cast<tcEvent*>(evt)->AddHandler(this, &tcSectionModel::EventHandler);
  if (tcCheckoutController* checkout = tFindCheckoutController(m_pDoc))
    checkout->AddStatusChangeHandler(this, &tcSectionModel::CheckoutStatusChange);
}

void tcSectionModel::StopFollowing() {
  if (!m_bFollowing) return;
  m_bFollowing = false;
  if (tcCheckoutController* checkout = tFindCheckoutController(m_pDoc)) checkout->RemoveStatusChangeHandler(this);
  for (const tcEvent* evt : kModelFollowedEvents) const_cast<tcEvent*>(evt)->RemoveHandler(this);
}

void tcSectionModel::EventHandler(tcEvent* evt, void* owner, void* p1, void* p2) {
  if (owner) static_cast<tcSectionModel*>(owner)->OnEvent(evt, p1, p2);
}

void tcSectionModel::CheckoutStatusChange(tcEntry* entry, void* owner) {
  if (owner && entry) static_cast<tcSectionModel*>(owner)->OnCheckoutStatus(entry);
}

void tcSectionModel::OnCheckoutStatus(tcEntry* entry) { m_Marks.CheckedOutHere(entry); }

void tcSectionModel::OnEvent(tcEvent* evt, void* p1, void* p2) {
  if (evt == &Evt_NodeInserted) {
    OnNodeInserted(static_cast<tcNode*>(p2));
  } else if (evt == &Evt_AttributeModified) {
    tcNode* node = static_cast<tcNode*>(p1);
    if (node && m_pSelectedEntry && tGetNodeEntry(node) == m_pSelectedEntry && Locked()) ReselectWhenUnlocked();
  } else if (evt == &Evt_NodeRemoved) {
    OnNodeRemoved(static_cast<tcNode*>(p1), static_cast<tcNode*>(p2));
  } else if (evt == &Evt_NodeDeleteFromDoc) {
    OnNodeDeleteFromDoc(static_cast<tcNode*>(p2));
  } else if (evt == &Evt_EntryChanged) {
    OnEntryChangedEvent(p1, static_cast<tcEntry*>(p2));
  } else if (evt == &Evt_EntryPreDelete) {
    OnEntryPreDelete(p1, static_cast<tcEntry*>(p2));
  } else if (evt == &Evt_SelectEntry) {
    tcNode* node = static_cast<tcNode*>(p2);
    tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
    if (entry && InThisSection(node)) SelectEntry(entry->GetID(), false);
  } else if (evt == &Evt_LemmaInserted) {
    OnLemmaInserted(static_cast<tcEntry*>(p2));
  } else if (evt == &Evt_LemmaHomNumChanged) {
    tcEntry* entry = static_cast<tcEntry*>(p2);
    if (InThisSection(entry)) RelistEntry(entry);
  } else if (evt == &Evt_LemmasInserted) {
    if (p2 && p2 != m_pNode) return;
    if (m_Filtering.IsFiltered())
      m_Filtering.RemoveFilter();
    else
      Relist();
  } else if (evt == &Evt_ElementDeleted) {
    // An element type went: no node is selected (the parts have read the
    // structure again first).
    ForgetSelectedNode();
  } else if (evt == &Evt_LemmasResorted) {
    if (p1 != m_pNode) return;
    tcLog::Log(L"LANG: LEMMAS RESORTED");
    Relist();
  }
}

void tcSectionModel::OnNodeInserted(tcNode* node) {
  if (!node) return;
  if (node->IsKindOfClass(NODE_REFERENCES) && m_bSection) static_cast<tcLanguage*>(m_pNode)->m_bRebuildRefCache = true;
  // A node that the list is sorted by (a synonym's term line) gets its row.
  tcAttribute* sortBy = m_Rows.m_pSortBy;
  if (sortBy && node->GetElement() && sortBy->GetOwnerElement() == node->GetElement() && InThisSection(node) &&
      !Locked())
    if (tcEntry* entry = tGetNodeEntry(node)) RelistEntry(entry);
  if (!m_pSelectedEntry || !m_pSelectedEntry->FindDescendant(node)) {
    if (node->GetParent() == m_pNode) RowsStale.Emit();
    return;
  }
  if (Locked()) ReselectWhenUnlocked();
}

void tcSectionModel::OnNodeRemoved(tcNode* parent, tcNode* removed) {
  if (!removed || !m_pSelectedNode) return;
  if (removed != m_pSelectedNode && !removed->FindDescendant(m_pSelectedNode)) return;
  tcNode* next = nullptr;
  if (m_pSelectedNode != m_pSelectedEntry) {
    // The removed node's parent, or none for a section; a node deeper
    // inside the removed subtree goes the same way.
    tcNode* up = removed->GetParent() ? removed->GetParent() : parent;
    next = (up && !up->IsKindOfClass(NODE_SECTION)) ? up : nullptr;
  }
  // The panes are rebuilt at the idle pass, once the node has left the entry.
  SelectNode(next, false);
}

void tcSectionModel::OnNodeDeleteFromDoc(tcNode* node) {
  if (!node) return;
  // A node that indexes rows of the list takes its rows along, in this
  // section as in others (an entry's own rows go before its deletion).
  tcAttribute* sortBy = m_Rows.m_pSortBy;
  if (!sortBy || node->IsClass(NODE_ENTRY) || !node->GetElement() || sortBy->GetOwnerElement() != node->GetElement())
    return;
  std::vector<tcEntry*> plain;
  if (m_Rows.RemoveNodeRows(node, Section(), &plain) > 0) {
    if (m_nShownRow >= m_Rows.GetNum()) m_nShownRow = -1;
    RowsMoved.Emit(0);
  }
  // Taken away while the document is written: the entry is being read
  // again (or was cleared by someone else's change), and the load makes its
  // new nodes without telling the list.
  if (Locked())
    for (tcEntry* e : plain) ListAgainWhenLoaded(e);
}

void tcSectionModel::OnEntryChangedEvent(const void* sender, tcEntry* entry) {
  // The document's IO tells of an entry read again as stored (someone else
  // saved it): no change of this document's.
  const bool readAgain = sender && m_pDoc && sender == static_cast<const void*>(tDocumentIO(m_pDoc));
  if (m_pDoc && !readAgain) m_pDoc->SetDirty();
  if (!entry) return;
  if (sender && m_OwnEditor && m_OwnEditor(sender)) {
    RelistEntry(entry);
    return;
  }
  if (sender && sender == m_pWindow) return;
  if (entry->GetParent() != m_pNode) return;
  RelistEntry(entry);
  EntryChanged.Emit(entry);
  RowsStale.Emit();
}

void tcSectionModel::OnEntryPreDelete(const void* sender, tcEntry* entry) {
  if (!entry) return;
  if (entry == m_pLockedReselect) m_pLockedReselect = nullptr;
  if (!InThisSection(entry)) return;
  m_Marks.ForgetEntry(entry);
  EntryLeaving.Emit(entry);
  if (sender && sender == m_pWindow) return;  // its own deletion updates the list itself
  UnlistEntry(entry);
  if (ForgetEntry(entry)) Stale.Emit(kViewTree | kViewReferences | kViewPreview | kViewList);
}

void tcSectionModel::OnLemmaInserted(tcEntry* entry) {
  if (!entry || !entry->IsKindOfClass(NODE_ENTRY) || !InThisSection(entry)) return;
  const int shown = m_nShownRow;
  const int row = ListEntry(entry);
  if (shown >= 0 && row >= 0 && row <= shown && shown + 1 < m_Rows.GetNum()) ShowRow(shown + 1);
}

void tcSectionModel::DoIdleWork() {
  ListLoadedEntriesAgain();
  // The list was rebuilt: its selected entry is selected again.
  if (m_nDeferredReselect) {
    const uint32_t id = m_nDeferredReselect;
    m_nDeferredReselect = 0;
    SelectEntry(id, false);
  }
  // An entry changed while the document was locked for writing: it is
  // selected again, unless the user selected another one meanwhile.
  if (m_pLockedReselect) {
    tcEntry* e = m_pLockedReselect;
    m_pLockedReselect = nullptr;
    if (e == m_pSelectedEntry) SelectEntry(e->GetID(), true);
  }
  if (tcLanguage* section = Section()) section->RebuildRefCache(false);
}
