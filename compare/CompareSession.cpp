#include "compare/CompareSession.h"

#include <functional>

#include <algorithm>
#include <set>
#include <typeinfo>
#include <unordered_map>

#include <wx/filename.h>
#include <wx/string.h>

#include "common/DocumentHelpers.h"
#include "common/KeptLayout.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/Reporters.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "compare/ChildMerge.h"
#include "compare/CompareUnits.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/UserText.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/NodeTools.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "fendcore/script/Lua.h"
#include "fendcore/settings/Config.h"

namespace {

using loc::Tr;

// The owner is the session that registered itself in its constructor, and p2 carries the entry.
// The sender in p1 is handed on because OnEntryChanged ignores events the session itself raised.
void OnEntryChangedEvent(tcEvent*, void* owner, void* p1, void* p2) {
  static_cast<tcCompareSession*>(owner)->OnEntryChanged(p1, static_cast<tcEntry*>(p2));
}
void OnEntryPreDeleteEvent(tcEvent*, void* owner, void*, void* p2) {
  static_cast<tcCompareSession*>(owner)->OnEntryPreDelete(static_cast<tcEntry*>(p2));
}

// A negative count gives an empty string; cast to size_t unclamped it would become an enormous
// length.
std::wstring Stars(int n, wchar_t c) { return std::wstring((size_t)std::max(0, n), c); }

}  // namespace

// ---------------------------------------------------------------- helpers

void tSetBatchPairRule(tsBatchMergeOptions& o, int rule, bool on) {
  // All three flags are cleared first, so at most one pair rule is set afterwards. With on false,
  // or a rule outside 0 to 2, none is set.
  o.bReplaceAlways = o.bReplaceNewer = o.bMergeAll = false;
  if (rule == 0) o.bReplaceAlways = on;
  if (rule == 1) o.bReplaceNewer = on;
  if (rule == 2) o.bMergeAll = on;
}

std::wstring tBatchSummaryText(const tsBatchMergeResult& r) {
  return wxString::Format(L"%s:                       \n%s: %d\n%s: %d\n%s: %d", Tr("MERGE_BATCH_SUMMARY"),
                          Tr("MERGE_BATCH_ADDED"), r.nAdded, Tr("MERGE_BATCH_REPLACED"), r.nReplaced,
                          Tr("MERGE_BATCH_MERGED"), r.nMerged)
      .ToStdWstring();
}

// A longer path keeps its last 47 characters behind three dots, 50 in all. A path of 60 characters
// loses its first 13, so the file name at the end stays readable.
std::wstring tCompareHeaderText(const std::wstring& path) {
  return path.size() > 50 ? L"..." + path.substr(path.size() - 47) : path;
}

// ---------------------------------------------------------------- host

tiCompareHost::~tiCompareHost() = default;
tiCompareView::~tiCompareView() = default;

void tiCompareHost::OnInsertNewLemma(tcLanguage* section, tcEntry* entry) {
  if (!section || !entry) return;
  // The homonyms it joins are renumbered as the window renumbers them: a
  // stored one checked out and marked changed, with the right on the
  // number's field; refused, the numbers stay and the document's reporter
  // says which and why.
  tRenumberEntryHomonyms(entry, tReporterOf(tDocumentIO(entry->GetDoc())));
  if (entry->GetDoc()) entry->GetDoc()->SetDirty(true);
}

void tiCompareHost::RefreshControls(tcLanguage*, tcEntry* entry, bool flag) {
  if (tSoftAssert(entry != nullptr, __FILE__, __LINE__, "pEntry!=NULL")) return;
  entry->SetChanged(true, flag);
  if (entry->GetDoc()) entry->GetDoc()->SetDirty(true);
}

bool tiCompareHost::EntryDelete(tcLanguage*, tcEntry* entry, bool) {
  if (!entry) return false;
  tcDocument* doc = entry->GetDoc();
  kwLog(L"CSection::EntryDelete(%u:%ls)", entry->GetID(), entry->GetLemmaSignL().c_str());
  if (!tCanDeleteEntries(doc)) return false;
  tcLanguage* section = tGetNodeSection(entry);
  if (section) return tDeleteSectionEntry(section, entry, true, tReporterOf(tDocumentIO(doc)));
  Evt_EntryPreDelete.Trigger(nullptr, entry);
  tDeleteEntry(doc, entry);
  if (doc) doc->SetDirty(true);
  return true;
}

bool tiCompareHost::Tag(tcLanguage*, tcEntry*) { return false; }
void tiCompareHost::RefreshPreviewAndList(tcLanguage*) {}
void tiCompareHost::SelectEntry(tcLanguage*, uint32_t) {}
const tcAttribute* tiCompareHost::GetIndexBy(const tcDocument* doc) { return tIndexByOf(doc); }

// ---------------------------------------------------------------- sense references

void tGetSensePath(const tcNode* sense, tsSavedSenseRef& record) {
  // The parent is recorded before the sense itself, so both lists run from the outermost sense
  // inwards: the third subsense of sense 2 gives the numbers 2, 3. The climb ends at the first
  // parent that is not a sense. A sense without a positive number is stored as -1, which makes
  // TryRecreateSenseRefs give the record up.
  if (!sense) return;
  if (sense->GetParent() && IsSenseNode(sense->GetParent())) tGetSensePath(sense->GetParent(), record);
  record.anSenseIDs.push_back(sense->GetID());
  record.anSenseNumbers.push_back(GetSenseNumber(sense) > 0 ? GetSenseNumber(sense) : -1);
}

// Empties the node, but first notes and takes off each reference that points at a sense below it.
// The caller fills the node again and passes the saved records to TryRecreateSenseRefs, which
// finds the senses by their position.
void tRemoveChildrenKeepingSenseRefs(tcDocument* doc, tcEntry* entry, tcNode* node,
                                     std::vector<tsSavedSenseRef>& saved) {
  if (!doc || !entry || !node || node->GetNumChildren() == 0) return;
  // The references are saved while every sense still has its place, so
  // that the sense numbers are the ones the user sees.
  std::vector<tcReferences*> referrers;
  LemmaFindReferrers(entry, referrers);
  for (tcReferences* refs : referrers) {
    const int n = refs->GetNumRefSenses(entry->GetID());
    // The IDs are copied before the loop below, since RemoveRefSense shortens the very list that
    // the index j runs over.
    std::vector<uint32_t> senses;
    for (int j = 0; j < n; ++j) senses.push_back(refs->GetRefSenseID(entry->GetID(), j));
    for (uint32_t senseID : senses) {
      const tcNode* sense = nullptr;
      // Only senses under this node are about to go. A reference to a sense elsewhere in the entry
      // is not found here and stays as it is.
      for (const tcNode* c : node->GetChildren())
        if ((sense = c->FindDescendantByID(senseID))) break;
      if (!sense) continue;
      tsSavedSenseRef record;
      record.pRefs = refs;
      record.nRefType = refs->GetRefTypeBySense(senseID);
      tGetSensePath(sense, record);
      saved.push_back(record);
      refs->RemoveRefSense(senseID);
    }
  }
  // The first child is taken until none is left, because each removal moves the others up. A
  // subtree is unhooked from the document before its memory is freed, so the document keeps no
  // pointer to it.
  while (node->GetNumChildren() > 0) {
    tcNode* first = node->GetChild(0);
    doc->DeleteTreeFromDoc(first);
    doc->DeleteTreeFromMem(first);
  }
}

// Follows each saved path down the new content by sense numbers. The path 2, 1 leads to the second
// sense of the entry and then to the first subsense in it. The reference is added with its old
// type but with the ID of the sense now found there.
void TryRecreateSenseRefs(tcEntry* entry, const std::vector<tsSavedSenseRef>& saved) {
  kwLogN(L"CMP:");
  kwLog(L"TryRecreateSenseRefs (%d refs)", (int)saved.size());
  if (!entry) return;
  for (const tsSavedSenseRef& record : saved) {
    std::wstring path = L"SENSEREF: ";
    for (int32_t n : record.anSenseNumbers) path += L"[" + std::to_wstring(n) + L"]";
    kwLog(L"%ls", path.c_str());
    tcNode* node = entry;
    bool dropped = false;
    for (int32_t n : record.anSenseNumbers) {
      // One level without a number makes the whole path useless, so the reference is dropped
      // rather than pointed at a guess.
      if (n < 0) {
        dropped = true;
        break;
      }
      // When the new content has fewer senses than the path asks for, the walk stops at the
      // deepest one reached: for the path 2, 3 and a second sense with two subsenses, the
      // reference goes to sense 2.
      if (n == 0 || node->GetNumChildrenOfElementType(NODE_SENSE) < n) break;
      node = node->GetNthChildOfElementType(NODE_SENSE, n - 1);
    }
    // If even the first level was missing, the node is still the entry itself, which is no sense,
    // and nothing is added.
    if (!dropped && node && record.pRefs && IsSenseNode(node))
      record.pRefs->AddRefSense(entry->GetID(), node->GetID(), record.nRefType);
  }
}

// ---------------------------------------------------------------- session

tcCompareSession::tcCompareSession(tcDocument* left, const std::wstring& otherPath, bool outputText,
                                   tiCompareHost* host)
    : m_pDocLeft(left), m_sOtherDatasource(otherPath), m_bOutputText(outputText),
      m_pHost(host ? host : &m_DefaultHost) {
  // The registration uses this object as its key, so both the destructor and Detach have to take
  // it back. A null host was replaced by the session's own default host above.
  m_CompareMerge.m_pDocLeft = left;
  Evt_EntryChanged.AddHandler(this, OnEntryChangedEvent);
  Evt_EntryPreDelete.AddHandler(this, OnEntryPreDeleteEvent);
}

// The handlers go first, so that no entry event reaches a session that is being taken down. Rows
// and selection are emptied before the items they point at, and the items before the right
// document whose entries they hold.
tcCompareSession::~tcCompareSession() {
  Evt_EntryPreDelete.RemoveHandler(this);
  Evt_EntryChanged.RemoveHandler(this);
  m_apRows.clear();
  m_apSelected.clear();
  m_apItems.clear();
  if (m_pDocRight) m_pDocRight->DeleteDoc();
}

// Ends the work with the view while the session object lives on. The old view is still told that
// the rows are gone; only then does the null view take its place, so later notifications have
// somewhere to go.
void tcCompareSession::Detach() {
  Evt_EntryPreDelete.RemoveHandler(this);
  Evt_EntryChanged.RemoveHandler(this);
  CleanExistingCompare();
  m_pView = &m_NullView;
}

void tcCompareSession::ReadSettings(wxConfigBase* config, tcProperties* store) {
  tReadCompareViewFlags(m_Settings, config);
  tReadComparePreferences(m_Settings, store, true);
  m_CompareMerge.ReadSettings(store);
}

tcLanguage* tcCompareSession::LeftSection() const {
  return m_pDocLeft ? m_pDocLeft->GetSection(m_nSectionLeft) : nullptr;
}
tcLanguage* tcCompareSession::RightSection() const {
  return m_pDocRight ? m_pDocRight->GetSection(m_nSectionRight) : nullptr;
}

tiReporter& tcCompareSession::Reporter() const { return tReporterOf(tDocumentIO(m_pDocLeft)); }

bool tcCompareSession::Logon(tcDocument* right) { return tLogOnBeside(right, m_pDocLeft, Reporter()); }

bool tcCompareSession::LoadAndDoCompare() {
  tcDebugInfo scope("CDlgCompare::LoadAndDoCompare");
  // What the window shows stays until the other document is there to
  // compare with (AdoptRightDocument clears it then).
  auto doc = std::make_unique<tcDocument>();
  doc->CreateDoc(L"");
  tGUID guid;
  std::unique_ptr<tcIO> io;
  if (g_pIORegistry && g_pIORegistry->GetIOTypeFromTag(L"zvdict", guid)) io.reset(g_pIORegistry->AllocateIO(guid));
  bool ok = io != nullptr;
  if (ok) {
    io->AttachDoc(doc.get());
    ok = io->OpenDatasource(m_sOtherDatasource) > 0;
    if (ok) {
      int counter = 0;
      int r;
      while ((r = io->LoadDictionary(counter)) > 0) {
      }
      ok = r == 0;
    }
  }
  if (!ok) {
    // A file of another kind (a TMX, a TBX) is compared once it is saved
    // as a Nomyra document: the message says so rather than that it failed.
    std::wstring why;
    const bool otherKind = wxFileName::FileExists(m_sOtherDatasource) && !tLooksLikeHalvorFile(m_sOtherDatasource, why);
    Reporter().Message(teReportSeverity::Error,
                       otherKind ? loc::TrFill("COMPARE_OTHER_NOT_A_DOCUMENT", {m_sOtherDatasource})
                                 : Tr("MERGE_LOAD_ERROR"),
                       Tr("MESSAGETITLE_ERROR"));
    if (io) io->DetachDoc();
    doc->DeleteDoc();
    return false;
  }
  if (!Logon(doc.get())) {
    io->DetachDoc();
    doc->DeleteDoc();
    Reporter().Message(teReportSeverity::Info, loc::TrFill("COMPARE_CANCELLED_NO_LOGON", {m_sOtherDatasource}),
                       Tr("MESSAGETITLE_INFO"));
    return false;
  }
  doc->OnLoaded();
  io->DetachDoc();
  io.reset();
  AdoptRightDocument(std::move(doc));
  return true;
}

// Takes ownership of the right document and compares. The items are cleared before the old
// document is deleted, since they point at its entries, and the comparer receives the new pointer
// before CompareDatabases uses it.
void tcCompareSession::AdoptRightDocument(std::unique_ptr<tcDocument> right) {
  CleanExistingCompare();
  if (m_pDocRight) m_pDocRight->DeleteDoc();
  m_pDocRight = std::move(right);
  m_CompareMerge.m_pDocRight = m_pDocRight.get();
  m_pView->StateChanged();
  CompareDatabases();
}

// Drops every result but keeps both documents and the chosen sections. The item list goes last
// because it owns what the others point at, and the view is told once all is empty. The count of
// added entries is not reset, so the title keeps it across comparisons.
void tcCompareSession::CleanExistingCompare() {
  m_apRows.clear();
  m_RowOf.clear();
  m_apSelected.clear();
  m_apItems.clear();
  m_CompareMerge.ClearTermFields();
  m_nSame = m_nDifferent = m_nOnlyLeft = m_nOnlyRight = 0;
  m_bCompared = false;
  m_pView->RowsRebuilt();
  m_pView->StateChanged();
}

// Each item is allocated on its own, so the returned pointer stays valid when the list grows or an
// item is inserted in its middle. Rows, row map and selection depend on that.
tsCompareItem* tcCompareSession::NewItem(int32_t result, tcEntry* left, tcEntry* right) {
  auto item = std::make_unique<tsCompareItem>();
  item->nResult = result;
  item->pLeft = left;
  item->pRight = right;
  m_apItems.push_back(std::move(item));
  return m_apItems.back().get();
}

void tcCompareSession::CompareDatabases() {
  tcDebugInfo scope("CDlgCompare::CompareDatabases");
  tcLanguage* ls = LeftSection();
  tcLanguage* rs = RightSection();
  const std::wstring title = Tr("MERGE_COMPARE_PROGRESS");
  std::unique_ptr<tcProgress> progress =
      Reporter().StartProgress(title, title + std::wstring(29, L' '), 100, 7);
  m_CompareMerge.InitCompare(m_pHost->GetIndexBy(ls ? tGetNodeDoc(ls) : nullptr));
  std::vector<tcEntry*> left, right;
  if (ls)
    for (int i = 0; i < ls->GetNumEntries(); ++i) left.push_back(ls->GetEntry(i));
  if (rs)
    for (int i = 0; i < rs->GetNumEntries(); ++i) right.push_back(rs->GetEntry(i));
  const size_t total = left.size() + right.size();
  const auto step = [&](size_t i, size_t j) {
    if (progress->ShouldUpdate() && total > 0) progress->Update((int)((float)(i + j) / (float)total * 100), title);
    if (m_apItems.size() % 50 == 0) tcLua::CollectGarbage();
  };
  m_CompareMerge.m_bTermbaseIDs = false;
  m_CompareMerge.m_bTermbaseIDs = !m_CompareMerge.m_bByNodeID && !m_CompareMerge.PairsByNodeID() &&
                                  m_CompareMerge.ShouldPairByNodeID(left, right);
  // Pairs through an ID map: the left order is kept, the unpaired right
  // entries follow in their own order. Two versions of a termbase pair what
  // has no partner of its ID by key afterwards (concepts new on either
  // side). Pairs by key: term lists are put in key order first (stably by
  // the walk key, then the full key, each built once per entry), then
  // walked. Two TMX or XLIFF files pair their units instead; concepts the
  // keys left apart pair by a term they share.
  m_bUnits = tComparesUnits(m_pDocLeft, m_pDocRight.get());
  m_Units.Clear();
  if (m_bUnits)
    m_Units.Pair(left, right);
  else if (m_CompareMerge.PairsByNodeID())
    m_Pairing.ByNodeID(left, right, step);
  else
    m_Pairing.ByKey(left, right, step);
  if (!m_bUnits && m_CompareMerge.PairsBySharedTerms()) m_Pairing.BySharedTerms();
  m_bCompared = true;
  UpdateList();
  progress->Update(100, std::wstring(18, L' '));
  progress.reset();
  // The user learns that the entries do not pair by the key he may not
  // see, once for the key (a comparison again with the same note is
  // quiet).
  const std::wstring& note = m_CompareMerge.KeyNote();
  if (!note.empty() && note != m_sToldKeyNote)
    Reporter().Message(teReportSeverity::Warning, note, Tr("MERGE_TITLE"));
  m_sToldKeyNote = note;
}

void tcCompareSession::Recompare(tsCompareItem* item, tcEntry* left, tcEntry* right) {
  if (!item) return;
  item->pLeft = left;
  item->pRight = right;
  if (m_bUnits) {
    // A unit deleted from its entry is gone from the item.
    if (!left || !m_Units.LiveLeft(item)) {
      item->pLeft = nullptr;
      item->pLeftUnit = nullptr;
    }
    if (!right) item->pRightUnit = nullptr;
    if (!item->pRightUnit) item->pRight = nullptr;
    if (item->pLeftUnit && item->pRightUnit) {
      tJudgePair(*item, m_CompareMerge, m_Settings, m_bOutputText);
    } else {
      item->nResult = item->pLeftUnit ? -1 : 1;
      item->nChanged = item->nOnlyLeft = item->nOnlyRight = 0;
    }
    RowChanged(item);
    return;
  }
  if (!left && right) {
    item->nResult = 1;
  } else if (left && !right) {
    item->nResult = -1;
  } else if (!left && !right) {
    tSoftAssert(false, __FILE__, __LINE__, "0");
    return;
  } else {
    item->nResult = m_CompareMerge.CompareEntries(tGetNodeSection(left), left, right);
    if (item->nResult == 0) tJudgePair(*item, m_CompareMerge, m_Settings, m_bOutputText);
  }
  RowChanged(item);
}

// An item without a row is hidden and needs no update. The row stays even if the item's new class
// is one the settings hide; only UpdateList filters again.
void tcCompareSession::RowChanged(tsCompareItem* item) {
  const int row = FindRow(item);
  if (row < 0) return;
  if (std::find(m_apSelected.begin(), m_apSelected.end(), item) != m_apSelected.end()) m_bPreviewStale = true;
  m_pView->RowChanged(row);
  m_pView->StateChanged();
}

bool tcCompareSession::IsItemShown(const tsCompareItem* item) const {
  return item && tIsCompareClassShown(tGetCompareClass(*item), m_Settings);
}

uint32_t tcCompareSession::GetItemColour(const tsCompareItem* item) const {
  return item ? tGetCompareClassColour(tGetCompareClass(*item)) : 0;
}

// m_RowOf is the reverse of m_apRows and has to follow each change to it, since FindRow looks
// nowhere else.
void tcCompareSession::RowsFromScratch() {
  m_RowOf.clear();
  for (size_t r = 0; r < m_apRows.size(); ++r) m_RowOf[m_apRows[r]] = (int)r;
}

// Applies the view settings again to the existing items, without comparing anything. No item is
// freed here, so the copied selection pointers stay valid throughout.
void tcCompareSession::UpdateList() {
  std::vector<tsCompareItem*> selected = m_apSelected;
  m_apSelected.clear();
  m_apRows.clear();
  m_bPreviewStale = true;
  for (const auto& item : m_apItems)
    if (IsItemShown(item.get())) m_apRows.push_back(item.get());
  RowsFromScratch();
  // The selection keeps its order; items no longer shown leave it.
  for (tsCompareItem* item : selected)
    if (m_RowOf.count(item)) m_apSelected.push_back(item);
  m_pView->RowsRebuilt();
  m_pView->StateChanged();
}

tsCompareItem* tcCompareSession::GetRowItem(int row) const {
  return row >= 0 && row < (int)m_apRows.size() ? m_apRows[row] : nullptr;
}

int tcCompareSession::FindRow(const tsCompareItem* item) const {
  auto it = m_RowOf.find(item);
  return it == m_RowOf.end() ? -1 : it->second;
}

// The position is clamped to the list, and all rows from there on get their new numbers: an
// insertion at 2 into five rows renumbers 2 to 5.
void tcCompareSession::InsertRow(int row, tsCompareItem* item) {
  row = std::max(0, std::min(row, (int)m_apRows.size()));
  m_apRows.insert(m_apRows.begin() + row, item);
  for (size_t r = row; r < m_apRows.size(); ++r) m_RowOf[m_apRows[r]] = (int)r;
  m_pView->RowInserted(row);
}

// The map entry is erased while the row still names its item. The -1 that FindRow gives for a
// hidden item is ignored, so callers need not test for it.
void tcCompareSession::DeleteRow(int row) {
  if (row < 0 || row >= (int)m_apRows.size()) return;
  m_RowOf.erase(m_apRows[row]);
  m_apRows.erase(m_apRows.begin() + row);
  for (size_t r = row; r < m_apRows.size(); ++r) m_RowOf[m_apRows[r]] = (int)r;
  m_pView->RowDeleted(row);
}

std::wstring tcCompareSession::GetLemmaSignF(const tcDocument* doc, const tcEntry* entry, int changed, int extra,
                                             bool addOnly) const {
  if (!entry || !doc) return std::wstring();
  std::wstring text;
  if (tIsTermDocument(doc)) {
    const bool left = doc == m_pDocLeft;
    BuildTermCompareString(text, doc, entry, left ? m_CompareMerge.m_pTermAttrLeft : m_CompareMerge.m_pTermAttrRight,
                           left ? m_CompareMerge.m_pTermSpecialLeft : m_CompareMerge.m_pTermSpecialRight,
                           &m_CompareMerge.HiddenFields());
    text = tMarkupToUserText(text, teUserText::Line);
  } else {
    text = tMarkupToUserText(m_CompareMerge.Headword(entry), teUserText::Line);
    if (const int homonym = m_CompareMerge.HomonymNumber(entry)) text += L" [" + std::to_wstring(homonym) + L"]";
    if (text.empty()) text = L"-";
  }
  return text + DiffMarks(changed, extra, addOnly);
}

std::wstring tcCompareSession::DiffMarks(int changed, int extra, bool addOnly) const {
  std::wstring text;
  if (m_Settings.bDiffCounts) {
    text += L"   ";
    if (changed > 0) text += L"  " + Stars(changed, L'*');
    if (extra > 0) text += L"  " + Stars(extra, L'+');
    if (addOnly) text += L"  [ADD. ONLY]";
  }
  return text;
}

std::wstring tcCompareSession::GetCellText(const tsCompareItem* item, int column) const {
  if (!item) return std::wstring();
  if (m_bUnits) {
    const tcNode* unit = column == 0 ? m_Units.LiveLeft(item) : item->pRightUnit;
    if (!unit) return std::wstring();
    const int extra = column == 0 ? item->nOnlyLeft : item->nOnlyRight;
    const int other = column == 0 ? item->nOnlyRight : item->nOnlyLeft;
    return tMarkupToUserText(tUnitLabel(unit), teUserText::Line) +
           DiffMarks(item->nChanged, extra, item->nChanged == 0 && extra > 0 && other == 0);
  }
  if (column == 0)
    return GetLemmaSignF(m_pDocLeft, item->pLeft, item->nChanged, item->nOnlyLeft,
                         item->nChanged == 0 && item->nOnlyLeft > 0 && item->nOnlyRight == 0);
  return GetLemmaSignF(m_pDocRight.get(), item->pRight, item->nChanged, item->nOnlyRight,
                       item->nChanged == 0 && item->nOnlyRight > 0 && item->nOnlyLeft == 0);
}

std::wstring tcCompareSession::GetTitle() const {
  std::wstring title = Tr("MERGE_TITLE");
  if (m_nSame || m_nDifferent || m_nOnlyLeft || m_nOnlyRight)
    title += L" - " + loc::TrFill("MERGE_STATS", {std::to_wstring(m_nSame), std::to_wstring(m_nDifferent),
                                                  std::to_wstring(m_nOnlyLeft), std::to_wstring(m_nOnlyRight),
                                                  std::to_wstring(m_nSame + m_nDifferent + m_nOnlyLeft + m_nOnlyRight)});
  if (m_pDocLeft && m_pDocRight && m_pDocLeft->GetDictionary() && m_pDocRight->GetDictionary()) {
    const tcLanguage* ls = LeftSection();
    const tcLanguage* rs = RightSection();
    // An entry announced for deletion is still in its section: it is not
    // counted.
    int left = ls ? ls->GetNumEntries() : 0;
    if (m_pLeaving && ls && m_pLeaving->GetParent() == ls) --left;
    title += L" | Left: " + std::to_wstring(left) +
             L", Right: " + std::to_wstring(rs ? rs->GetNumEntries() : 0);
  }
  if (m_nAdded > 0) title += L" | Added: " + std::to_wstring(m_nAdded);
  if (!m_apSelected.empty()) title += L" | Selected: " + std::to_wstring(m_apSelected.size());
  return title;
}

// ---------------------------------------------------------------- selection

void tcCompareSession::Select(tsCompareItem* item) {
  // An item is selected once at most and the order of selection is kept. The preview is marked
  // stale only when something really changed.
  if (!item || std::find(m_apSelected.begin(), m_apSelected.end(), item) != m_apSelected.end()) return;
  m_apSelected.push_back(item);
  m_bPreviewStale = true;
}

void tcCompareSession::Deselect(tsCompareItem* item) {
  auto it = std::find(m_apSelected.begin(), m_apSelected.end(), item);
  if (it == m_apSelected.end()) return;
  m_apSelected.erase(it);
  m_bPreviewStale = true;
}

void tcCompareSession::ClearSelection() {
  m_apSelected.clear();
  m_bPreviewStale = true;
}

void tcCompareSession::JumpToLeftEntry(const tsCompareItem* item) {
  if (item && item->pLeft && m_Settings.bAutoSelect)
    m_pHost->SelectEntry(tGetNodeSection(item->pLeft), item->pLeft->GetID());
}

void tcCompareSession::RemoveFromSelection(tsCompareItem* item) {
  m_apSelected.erase(std::remove(m_apSelected.begin(), m_apSelected.end(), item), m_apSelected.end());
}

// Only items without a right entry qualify, so the deletion of a selection never takes the left
// half of a pair.
std::vector<tsCompareItem*> tcCompareSession::DeletableSelection() const {
  std::vector<tsCompareItem*> out;
  for (tsCompareItem* item : m_apSelected)
    if (item->pLeft && !item->pRight) out.push_back(item);
  return out;
}

// Counts the selected pairs. For each of these, AddSelected with twinsToo would put a second entry
// beside the one already on the left.
int tcCompareSession::SelectedTwins() const {
  return (int)std::count_if(m_apSelected.begin(), m_apSelected.end(),
                            [](const tsCompareItem* item) { return item->pLeft && item->pRight; });
}

tsCompareButtons tcCompareSession::GetButtonStates() const {
  tsCompareButtons b;
  // Delete removes the left entries of the selected rows that are only in
  // the current document, one or several.
  b.bDelete = !DeletableSelection().empty() && (m_bUnits ? MayChangeEntries() : tCanDeleteEntries(m_pDocLeft));
  // Comparing units every action edits the file's entries: none is offered
  // to a user who may not (each is judged again, as stored, when run).
  if (m_bUnits && !MayChangeEntries()) return b;
  if (m_apSelected.size() == 1) {
    const tsCompareItem* item = m_apSelected[0];
    if (item->pRight) {
      b.bAdd = true;
      b.bMerge = b.bReplace = item->pLeft && item->nResult != 0;
    }
  } else {
    b.bAdd = !m_apSelected.empty();
  }
  return b;
}

bool tcCompareSession::AreSectionControlsEnabled() const {
  return m_pDocLeft && m_pDocRight && (m_pDocLeft->GetNumSections() > 1 || m_pDocRight->GetNumSections() > 1);
}

bool tcCompareSession::IsApplyEnabled() const {
  return m_nPendingSectionLeft != m_nSectionLeft || m_nPendingSectionRight != m_nSectionRight;
}

// The choice is held apart from the sections in use until ApplySections takes it over, so the
// items shown keep matching the sections they were built from. A negative index, such as -1 for no
// choice, becomes 0.
void tcCompareSession::SetPendingSections(int left, int right) {
  m_nPendingSectionLeft = std::max(0, left);
  m_nPendingSectionRight = std::max(0, right);
  m_pView->StateChanged();
}

bool tcCompareSession::ApplySections() {
  if (!IsApplyEnabled()) return false;
  m_nSectionLeft = m_nPendingSectionLeft;
  m_nSectionRight = m_nPendingSectionRight;
  CleanExistingCompare();
  CompareDatabases();
  return true;
}

// ---------------------------------------------------------------- actions

void tcCompareSession::KeepSourceID(tcEntry* added, const tcEntry* source) {
  // An added entry takes its source's ID when that is free, however the
  // comparison pairs its entries: it then pairs with its source by ID in a
  // later comparison, and the two documents name the entry alike. Only
  // where the document hands out its IDs itself (a shared document's IDs
  // come from its database or server, ranges claimed there).
  tcIDAssigner* ids = OwnIDs();
  // SetID can refuse, and then the entry keeps the ID it was allocated with. After a success the
  // assigner is told, so that it does not hand the same ID out again.
  if (!ids || !source->GetID()) return;
  if (added->SetID(source->GetID())) ids->NoteUsed(source->GetID());
}

tcIDAssigner* tcCompareSession::OwnIDs() const {
  // The type has to match exactly: for an assigner of a derived class the result is null, and
  // KeepSourceID and DoBatchMerge then leave the IDs alone.
  tcIDAssigner* ids = m_pDocLeft ? m_pDocLeft->GetIDAssigner() : nullptr;
  return ids && typeid(*ids) == typeid(tcIDAssigner) ? ids : nullptr;
}

tcCompareSession::tsMergeScope::tsMergeScope(tcCompareSession& s) : session(s) {
  if (session.m_nMergeScopes++ == 0) session.m_Units.ForgetTakenIDs();
}

tcCompareSession::tsMergeScope::~tsMergeScope() {
  if (--session.m_nMergeScopes > 0) return;
  session.m_Units.ForgetTakenIDs();
  const std::wstring warning = session.m_NotCopied.NotCopiedWarning();
  session.m_NotCopied.aNotCopied.clear();
  if (!warning.empty()) session.Reporter().Message(teReportSeverity::Warning, warning, Tr("MERGE_TITLE"));
  const std::vector<int> refused = std::move(session.m_aRightsRefused);
  session.m_aRightsRefused.clear();
  for (int privilege : refused)
    session.Reporter().Message(teReportSeverity::Warning, tPrivilegeRefusalText(privilege), Tr("MERGE_TITLE"));
  if (session.m_bWholeFileRefused) {
    session.m_bWholeFileRefused = false;
    session.Reporter().Message(teReportSeverity::Warning, Tr("MERGE_WHOLE_FILE_REFUSED"), Tr("MERGE_TITLE"));
  }
}

bool tcCompareSession::EntriesAreWholeFiles() const {
  return !m_bUnits && m_pDocLeft && (m_pDocLeft->DocumentTypeIs(L"TMX") || m_pDocLeft->DocumentTypeIs(L"XLIFF"));
}

bool tcCompareSession::MayChangeEntries() const {
  // A TMX or XLIFF file's texts are not edited in the document windows;
  // the comparison brings units across whole where the user may edit.
  if (m_bUnits) return tMayChangeUnits(m_pDocLeft);
  return tCanEditEntries(m_pDocLeft) && tCanAddEntries(m_pDocLeft);
}

bool tcCompareSession::MayNow(int privilege) {
  const bool may = tAsStored(m_pDocLeft, [&] {
    switch (privilege) {
      case PRIV_ADDENTRIES: return tCanAddEntries(m_pDocLeft);
      case PRIV_EDITENTRIES: return m_bUnits ? tMayChangeUnits(m_pDocLeft) : tCanEditEntries(m_pDocLeft);
      case PRIV_DELETEENTRIES: return tCanDeleteEntries(m_pDocLeft);
      default: return tUserHasPrivilege(privilege, m_pDocLeft);
    }
  });
  if (!may && std::find(m_aRightsRefused.begin(), m_aRightsRefused.end(), privilege) == m_aRightsRefused.end())
    m_aRightsRefused.push_back(privilege);
  return may;
}

bool tcCompareSession::TakeForChange(tcEntry* entry) {
  if (!MayNow(PRIV_EDITENTRIES)) return false;
  // An entry added in this session is no one else's yet.
  if (entry->IsNew()) return true;
  // The user chose the action on the entry: it is checked out without a
  // question, as a deletion checks out.
  if (m_bUnits) return tRequestUnitsChangeByUser(entry);
  teChangedStatus changed = CHANGED_NONE;
  return tRequestModifyByUser(entry, changed, nullptr, nullptr, 1);
}

bool tcCompareSession::RefuseBatchRules(tsBatchMergeOptions& o) {
  if (EntriesAreWholeFiles() && (o.bAddAll || o.bMergeAll || o.bReplaceAlways || o.bReplaceNewer)) {
    o.bAddAll = o.bMergeAll = o.bReplaceAlways = o.bReplaceNewer = false;
    Reporter().Message(teReportSeverity::Warning, Tr("MERGE_WHOLE_FILE_REFUSED"), Tr("MERGE_TITLE"));
  }
  return o.bAddAll || o.bReplaceAlways || o.bReplaceNewer || o.bMergeAll;
}

bool tcCompareSession::RefuseWholeFile() {
  if (!EntriesAreWholeFiles()) return false;
  m_bWholeFileRefused = true;
  return true;
}

void tcCompareSession::NoteNotCopied(const tcCloneContext& ctx) {
  for (const std::wstring& field : ctx.aNotCopied) m_NotCopied.NoteNotCopied(field);
}

bool tcCompareSession::DoAdd(tsCompareItem* item) {
  tsMergeScope scope(*this);
  kwLogN(L"CMP:");
  kwLog(L"%ls,%d", L"DoAdd", FindRow(item));
  if (tSoftAssert(item != nullptr, __FILE__, __LINE__, "pItem")) return false;
  tcLanguage* section = LeftSection();
  if (!item->pRight || !section || !m_pDocLeft) return false;
  if (m_bUnits) return m_Units.Add(item);
  if (RefuseWholeFile() || !MayNow(PRIV_ADDENTRIES)) return false;
  // The entry holds what the other one holds, without the defaults a new
  // entry takes where that one holds no value: the pair reads the same.
  tcEntry* entry = tNodeCast<tcEntry>(m_pDocLeft->AllocateElementByID(NODE_ENTRY, true, /*without defaults*/ true));
  if (tSoftAssert(entry != nullptr, __FILE__, __LINE__, "pNewEntry!=NULL")) return false;
  KeepSourceID(entry, item->pRight);
  entry->SetLemmaSign(item->pRight->GetLemmaSignL());
  section->InsertEntry(entry);
  ++m_nAdded;
  tcCloneContext ctx;
  ctx.pTargetDoc = m_pDocLeft;
  ctx.pSourceDoc = m_pDocRight.get();
  ctx.bOverwriteAttributes = true;
  ctx.bSkipDuplicates = false;
  ctx.bAsTheSourceHolds = true;
  entry->CloneTreeFrom(item->pRight, ctx);
  entry->CreateDefaultsOfFieldsLeftOut(ctx);
  NoteNotCopied(ctx);
  entry->SetChanged(true, false);
  entry->SetNew(true);
  section->RebuildRefCache(false);
  m_pHost->OnInsertNewLemma(section, entry);
  m_bPreviewStale = true;
  if (!item->pLeft) {
    Recompare(item, entry, item->pRight);
    --m_nOnlyRight;
    ++(item->nResult == 0 ? m_nSame : m_nDifferent);
    m_pView->StateChanged();
    return true;
  }
  // A pair: the new entry becomes an item of its own right after it.
  auto pos = std::find_if(m_apItems.begin(), m_apItems.end(), [item](const auto& p) { return p.get() == item; });
  auto fresh = std::make_unique<tsCompareItem>();
  fresh->nResult = -1;
  fresh->pLeft = entry;
  tsCompareItem* added = fresh.get();
  m_apItems.insert(pos == m_apItems.end() ? pos : pos + 1, std::move(fresh));
  ++m_nOnlyLeft;
  const int row = FindRow(item);
  if (row >= 0 && IsItemShown(added)) {
    const std::wstring headword = entry->GetLemmaSignL();
    int at = row + 1;
    while (at < GetNumRows()) {
      const tsCompareItem* other = m_apRows[at];
      if (!other->pLeft || other->pLeft->GetLemmaSignL() != headword) break;
      ++at;
    }
    InsertRow(at, added);
  }
  m_pView->StateChanged();
  return true;
}

bool tcCompareSession::DoReplace(tsCompareItem* item) {
  tsMergeScope scope(*this);
  kwLog(L"CDlgCompare::DoReplace");
  if (tSoftAssert(item != nullptr, __FILE__, __LINE__, "pItem")) return false;
  tcEntry* left = item->pLeft;
  if (!left || !item->pRight) return false;
  if (m_bUnits) return m_Units.ReplaceOrMerge(item, false);
  // A whole TMX or XLIFF file's entry takes no other kind of document's
  // content: its header and body would be lost.
  if (RefuseWholeFile() || !TakeForChange(left)) return false;
  const int homonym = left->GetHomNum();
  const std::wstring headword = left->GetLemmaSignL();
  // The entry keeps its place in this file's layout and the comments its
  // file (a TBX file) has before it and in it, as a replaced unit does; the
  // other file's, which its entry keeps, are not this file's.
  const tsKeptLayout kept = tKeptMarkupOf(*left);
  std::vector<tsSavedSenseRef> saved;
  tRemoveChildrenKeepingSenseRefs(m_pDocLeft, left, left, saved);
  // The entry holds what the other one holds, as an added one does.
  if (const tcElement* e = left->GetElement())
    for (int i = 0; i < e->GetNumAttributes(); ++i) left->RemoveAttribute(e->GetAttribute(i)->GetID());
  tcCloneContext ctx;
  ctx.pTargetDoc = m_pDocLeft;
  ctx.pSourceDoc = m_pDocRight.get();
  ctx.bOverwriteAttributes = true;
  ctx.bSkipDuplicates = false;
  ctx.bRefsAtEnd = true;
  ctx.bAsTheSourceHolds = true;
  left->CloneTreeFrom(item->pRight, ctx);
  left->CreateDefaultsOfFieldsLeftOut(ctx);
  tPutKeptMarkup(m_pDocLeft, *left, kept);
  TryRecreateSenseRefs(left, saved);
  // References are copied once every other node of the new content exists.
  for (size_t i = 0; i < ctx.apRefL.size() && i < ctx.apRefR.size(); ++i) {
    tcCloneContext fresh;
    fresh.pTargetDoc = m_pDocLeft;
    fresh.pSourceDoc = m_pDocRight.get();
    ctx.apRefR[i]->CloneFrom(ctx.apRefL[i], fresh);
    NoteNotCopied(fresh);
  }
  NoteNotCopied(ctx);
  left->SetHomNum(homonym);
  // A new headword: the entry moves to its place and the homonyms of both
  // headwords are numbered again; the same headword keeps its number.
  if (left->GetLemmaSignL() != headword) tLemmaSignHasChanged(left, false);
  // The replaced entry keeps the change date it was given with the content.
  tcKeepTimestamps keep;
  left->SetChanged(true, false);
  if (tcLanguage* s = tGetNodeSection(left)) s->RebuildRefCache(false);
  Recompare(item, left, item->pRight);
  if (item->nResult == 0) {
    ++m_nSame;
    --m_nDifferent;
  }
  m_pHost->RefreshControls(tGetNodeSection(left), left, false);
  m_pView->StateChanged();
  return true;
}

bool tcCompareSession::DoMerge(tsCompareItem* item) {
  tsMergeScope scope(*this);
  kwLog(L"CDlgCompare::DoMerge");
  if (tSoftAssert(item != nullptr, __FILE__, __LINE__, "pItem")) return false;
  tcEntry* L = item->pLeft;
  const tcEntry* R = item->pRight;
  if (!L || !R || !m_pDocLeft) return false;
  if (m_bUnits) return m_Units.ReplaceOrMerge(item, true);
  if (RefuseWholeFile() || !TakeForChange(L)) return false;
  const std::wstring headword = L->GetLemmaSignL();
  tcCloneContext main;
  main.pTargetDoc = m_pDocLeft;
  main.pSourceDoc = m_pDocRight.get();
  main.bSkipDuplicates = m_Settings.bSkipDuplicateSubtrees;
  main.aIgnoreFields = m_aIgnoreFields;
  // The entry's own values; the comments its file has before it and at its
  // end stay this file's, as a merged unit's do.
  const tsKeptLayout own = tKeptMarkupOf(*L);
  L->CloneFrom(R, main);
  tPutOwnKeptMarkup(m_pDocLeft, *L, own);
  tcChildMerge children(m_pDocLeft, m_Settings, m_CompareMerge, m_aConditions);
  if (m_Settings.bSameID)
    children.ByID(L, R, main);
  else
    children.ByContent(L, std::vector<const tcNode*>(R->GetChildren().begin(), R->GetChildren().end()), main);
  NoteNotCopied(main);
  if (L->GetLemmaSignL() != headword) tLemmaSignHasChanged(L, false);
  {
    // The merged entry is marked changed; its change date stays the one the
    // merge gave it (the other version's when that was copied).
    tcKeepTimestamps keep;
    L->SetChanged(true, true);
    tNodeModified(m_pDocLeft, L, true, true);
    if (tcLanguage* s = tGetNodeSection(L)) s->RebuildRefCache(false);
    Recompare(item, L, item->pRight);
    m_pHost->RefreshControls(tGetNodeSection(L), L, true);
  }
  m_pView->StateChanged();
  return true;
}

void tcCompareSession::DoDeleteLeft(tsCompareItem* item) {
  if (!item || !item->pLeft) return;
  if (m_bUnits) {
    m_Units.Delete({item});
    return;
  }
  kwLog(L"DoDeleteLeft: Deleting entry");
  tsMergeScope scope(*this);
  if (!item->pLeft->IsNew() && !MayNow(PRIV_DELETEENTRIES)) return;
  m_pHost->EntryDelete(tGetNodeSection(item->pLeft), item->pLeft, false);
  m_pView->StateChanged();
}

int tcCompareSession::DeleteLeftEntries(const std::vector<tsCompareItem*>& items, bool silent) {
  if (m_bUnits) return m_Units.Delete(items);
  // Deleting an entry frees its item: the entries are taken first, and
  // each is looked for again before it goes.
  std::vector<tcEntry*> entries;
  tcNodeSet alive;
  for (const tsCompareItem* item : items)
    if (item && item->pLeft) {
      entries.push_back(item->pLeft);
      alive.AddNode(item->pLeft);
    }
  kwLog(L"DeleteLeftEntries: %d", (int)entries.size());
  int deleted = 0;
  // The stored right is read once for them all.
  tsMergeScope scope(*this);
  int may = -1;
  const auto mayDelete = [&] {
    if (may < 0) may = MayNow(PRIV_DELETEENTRIES) ? 1 : 0;
    return may == 1;
  };
  for (tcEntry* entry : entries)
    if (alive.NodeInSet(entry) && (entry->IsNew() || mayDelete()) && m_pHost->EntryDelete(tGetNodeSection(entry), entry, silent)) ++deleted;
  m_pView->StateChanged();
  return deleted;
}

void tcCompareSession::AddSelected(bool twinsToo) {
  if (m_apSelected.empty()) return;
  tsMergeScope scope(*this);
  const std::vector<tsCompareItem*> items = m_apSelected;
  const bool autoSelect = m_Settings.bAutoSelect;
  if (items.size() >= 2) m_Settings.bAutoSelect = false;
  for (tsCompareItem* item : items)
    if (item->pRight && (twinsToo || !item->pLeft)) DoAdd(item);
  m_Settings.bAutoSelect = autoSelect;
  m_pView->StateChanged();
}

bool tcCompareSession::TagShown() {
  tcLanguage* section = LeftSection();
  bool any = false;
  for (tsCompareItem* item : m_apRows)
    if (item->pLeft) any = m_pHost->Tag(section, item->pLeft) || any;
  m_pHost->RefreshPreviewAndList(section);
  return any;
}

bool tcCompareSession::HasShownLeftEntry() const {
  return std::any_of(m_apRows.begin(), m_apRows.end(), [](const tsCompareItem* item) { return item->pLeft != nullptr; });
}

tsBatchMergeResult tcCompareSession::DoBatchMerge(const tsBatchMergeOptions& o, tcProgress& progress) {
  kwLog(L"CDlgCompare::DoBatchMerge");
  tsMergeScope scope(*this);
  tsBatchMergeResult result;
  std::vector<tsCompareItem*> work;
  if (o.bSelectionOnly)
    work = m_apSelected;
  else
    for (const auto& item : m_apItems) work.push_back(item.get());
  // The entries to be added keep their source's IDs: those IDs are
  // reserved before anything else of the batch makes nodes, so that the
  // content a replace or merge brings in does not take them.
  if (o.bAddAll)
    if (tcIDAssigner* ids = OwnIDs())
      for (const tsCompareItem* item : work)
        if (!item->pLeft && item->pRight && item->pRight->GetID() && !m_pDocLeft->FindNodeByID(item->pRight->GetID()))
          ids->NoteUsed(item->pRight->GetID());
  const std::wstring title = Tr("MERGE_BATCH_MERGING");
  progress.Init(title, title + std::wstring(11, L' '), 100, 7);
  const size_t n = work.size();
  for (size_t i = 0; i < n; ++i) {
    if ((progress.ShouldUpdate() || progress.IsCancelled()) &&
        !progress.Update((int)((float)i / (float)n * 100), title)) {
      result.bCancelled = true;
      break;
    }
    tsCompareItem* item = work[i];
    const bool differentPair = item->pLeft && item->pRight && item->nResult != 0;
    if (o.bReplaceAlways && differentPair) {
      if (RefuseWholeFile()) continue;
      if (DoReplace(item)) ++result.nReplaced;
    } else if (o.bReplaceNewer && differentPair) {
      if (tIsOtherNewer(*item)) {
        if (RefuseWholeFile()) continue;
        if (DoReplace(item)) ++result.nReplaced;
      }
    } else if (o.bMergeAll && differentPair) {
      if (RefuseWholeFile()) continue;
      if (DoMerge(item)) ++result.nMerged;
    }
    if (o.bAddAll && !item->pLeft && item->pRight) {
      if (RefuseWholeFile()) continue;
      if (DoAdd(item)) ++result.nAdded;
    }
  }
  m_pView->StateChanged();
  return result;
}

void tcCompareSession::RunCompareScript(const std::wstring& path) {
  kwLog(L"CDlgCompare::OnCustomScript");
  if (!m_pDocLeft || !m_pDocRight || path.empty()) return;
  kwLogN(L"LuaExec:%ls{", path.c_str());
  std::wstring result;
  const int r = tLuaExecuteScriptFromFile(path, result, "Compare", 2, "tcDocument", m_pDocLeft, "tcDocument",
                                          m_pDocRight.get());
  kwLog(L"}");
  if (r != 0 && !result.empty())
    Reporter().Message(teReportSeverity::Error, result, path);
  CleanExistingCompare();
  CompareDatabases();
}

void tcCompareSession::SetAttrTypesStrict(bool strict, tcProperties* store) {
  // The setting affects how pairs are judged, so the stored results no longer hold and everything
  // is compared anew.
  tStoreAttrTypesStrict(m_Settings, store, strict);
  CleanExistingCompare();
  CompareDatabases();
}

void tcCompareSession::OnPropertyEdited(tcProperties* store) {
  tReadComparePreferences(m_Settings, store, false);
  m_CompareMerge.ReadSettings(store);
  CleanExistingCompare();
  CompareDatabases();
}

// ---------------------------------------------------------------- events

void tcCompareSession::OnEntryChanged(void* sender, tcEntry* entry) {
  if (sender == this || !entry) return;
  if (m_bUnits) {
    // The units of a file edited elsewhere may have gone or come: the
    // comparison is made again (the actions here bring their items up to
    // date themselves).
    if (m_nMergeScopes == 0 && m_pDocRight && entry->GetDoc() == m_pDocLeft) {
      CleanExistingCompare();
      CompareDatabases();
    }
    return;
  }
  for (const auto& item : m_apItems)
    if (item->pLeft == entry) {
      Recompare(item.get(), item->pLeft, item->pRight);
      return;
    }
}

void tcCompareSession::OnEntryPreDelete(tcEntry* entry) {
  if (!entry) return;
  kwLogN(L"CMP:");
  kwLog(L"OnEntryPreDelete(%u : %ls)", entry->GetID(), GetLemmaSignF(entry->GetDoc(), entry, 0, 0, false).c_str());
  // An entry holds one item, or a unit item per unit of it.
  std::vector<tsCompareItem*> gone;
  for (const auto& p : m_apItems)
    if (p->pLeft == entry) {
      gone.push_back(p.get());
      if (!m_bUnits) break;
    }
  if (gone.empty()) return;
  for (tsCompareItem* item : gone) LeftSideGone(item);
  m_bPreviewStale = true;
  m_pLeaving = entry;
  m_pView->StateChanged();
  m_pLeaving = nullptr;
}

void tcCompareSession::LeftSideGone(tsCompareItem* item) {
  if (item->pRight) {
    ++m_nOnlyRight;
    --(item->nResult != 0 ? m_nDifferent : m_nSame);
    Recompare(item, nullptr, item->pRight);
    return;
  }
  --m_nOnlyLeft;
  RemoveFromSelection(item);
  DeleteRow(FindRow(item));
  auto it = std::find_if(m_apItems.begin(), m_apItems.end(), [item](const auto& p) { return p.get() == item; });
  if (it != m_apItems.end()) m_apItems.erase(it);
}

// ---------------------------------------------------------------- restrictions

std::vector<const tcAttribute*> tcCompareSession::GetOfferedListAttributes() const {
  // Offers the list attributes of the elements directly below the entry in the right document's
  // DTD; deeper levels are not searched. The merge conditions test children of right entries,
  // hence the right side.
  std::vector<const tcAttribute*> out;
  if (!m_pDocRight) return out;
  const tcElement* entry = m_pDocRight->GetDTD()->GetElementByID(NODE_ENTRY);
  if (!entry) return out;
  for (int i = 0; i < entry->GetNumChildElements(); ++i) {
    const tcElement* child = entry->GetChildElement(i).GetElement();
    if (!child) continue;
    for (int k = 0; k < child->GetNumAttributes(); ++k)
      if (const tcAttribute* a = child->GetAttribute(k); a->GetList()) out.push_back(a);
  }
  return out;
}

void tcCompareSession::SetCondition(const tcAttribute* attr, uint32_t itemID, bool on) {
  // A condition is the pair of attribute and list item and is stored once, so setting it twice or
  // clearing a missing one changes nothing. Two items of one attribute are two conditions, and
  // PassesMergeConditions accepts either.
  auto cond = std::make_pair(attr, itemID);
  auto it = std::find(m_aConditions.begin(), m_aConditions.end(), cond);
  if (on && it == m_aConditions.end()) m_aConditions.push_back(cond);
  if (!on && it != m_aConditions.end()) m_aConditions.erase(it);
}
