#include "common/EntryList.h"

#include "fendcore/base/Prefetch.h"
#include "fendcore/base/UserText.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <unordered_set>

#include <wx/stopwatch.h>

#include "common/DocumentHelpers.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Threads.h"
#include "fendcore/base/System.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Headwords.h"
#include "fendcore/words/StrSearch.h"
#include "fendcore/sort/SortedEntry.h"

std::wstring tEntryListProgressText(int done, int total, int ms) {
  return loc::TrFill("ENTRYLIST_PROGRESS", {std::to_wstring(done), std::to_wstring(total), std::to_wstring(ms)});
}

bool tcEntryListProgressPace::Due(int done, int total, int ms) {
  // Progress comes every 1000 entries, so a report with fewer than 1000 left is the last one and
  // is shown whatever the interval. Of 2500 entries, the report at 2000 leaves 500 and gets
  // through.
  const bool last = total - done < 1000;
  if (!last && m_nLastShown >= 0 && ms - m_nLastShown < m_nInterval) return false;
  m_nLastShown = ms;
  return true;
}

namespace {
// What the rows' walk asks for of an entry ahead of it: the entry and what
// was made after it, a concept's nodes, lists and texts (a termbase's
// concept of two or three languages takes 1-2 KiB; asked for so, the walk
// over the generated termbase's 100,000 took 0.45-0.55 of its time).
constexpr size_t kEntryBytesAhead = 2048;

int CountXLIFFUnits(const tcNode* n) {
  int count = 0;
  for (const tcNode* c : n->GetChildren()) {
    if (!c->GetElement()) continue;
    // A unit is counted and not entered. An XLIFF 2 unit with two segments therefore counts once
    // here, although the list shows a row for each segment.
    if (c->GetElementName() == L"trans-unit" || c->GetElementName() == L"unit")
      ++count;
    else if (c->GetElementName() != L"header" && c->GetElementName() != L"alt-trans")
      count += CountXLIFFUnits(c);
  }
  return count;
}
}  // namespace

std::wstring tEntryCountsText(const tcDocument* doc, const std::vector<long long>* shown) {
  if (!doc) return std::wstring();
  auto number = [](int n) { return tCommafyIntC((int64_t)n); };
  const bool tmx = doc->DocumentTypeIs(L"TMX"), xliff = doc->DocumentTypeIs(L"XLIFF");
  if (tmx || xliff) {
    int units = 0;
    if (const tcNode* root = doc->GetDocumentRoot()) {
      if (xliff) {
        units = CountXLIFFUnits(root);
      } else if (const tcElement* tu = doc->GetDTD()->FindElementByName(L"tu")) {
        std::vector<tcNode*> found;
        const_cast<tcNode*>(root)->FindDescendantsOfElementType(tu->GetID(), found);
        units = static_cast<int>(found.size());
      }
    }
    return loc::TrFill(units == 1 ? "ENTRYCOUNTS_TRANSLATION_UNITS_ONE" : "ENTRYCOUNTS_TRANSLATION_UNITS", {number(units)});
  }
  std::wstring out;
  for (int i = 0; i < doc->GetNumSections(); ++i) {
    const tcLanguage* s = doc->GetSection(i);
    std::wstring name = s->GetName();
    if (name.empty()) name = s->GetAttributeSByName(L"xml:lang");
    const int n = s->GetNumEntries();
    if (!out.empty()) out += L" \u00B7 ";
    if (!name.empty()) out += name + L": ";
    // One whole text for each case, so that a translation words the count
    // and what the filter shows together.
    const long long filtered = shown && i < static_cast<int>(shown->size()) ? (*shown)[static_cast<size_t>(i)] : -1;
    if (filtered >= 0)
      out += loc::TrFill(n == 1 ? "ENTRYCOUNTS_ENTRIES_ONE_FILTERED" : "ENTRYCOUNTS_ENTRIES_FILTERED",
                         {number(n), tCommafyIntC(static_cast<int64_t>(filtered))});
    else
      out += loc::TrFill(n == 1 ? "ENTRYCOUNTS_ENTRIES_ONE" : "ENTRYCOUNTS_ENTRIES", {number(n)});
  }
  return out;
}

namespace {

// Each document's TMX language choice. A deleted document's goes with it;
// only its address is used, its structure being gone when its deletion is
// announced. (The handler's owner: the address of the flag.)
std::map<const tcDocument*, std::wstring>& TMXLanguages() {
  static std::map<const tcDocument*, std::wstring> languages;
  return languages;
}
bool s_bTMXLanguagesFollowDeletion = false;
void OnDeleteDocForTMXLanguage(tcEvent*, void*, void*, void* p2) {
  if (p2) TMXLanguages().erase(static_cast<const tcDocument*>(p2));
}

}  // namespace

std::wstring tTMXLanguageOf(const tcDocument* doc) {
  const auto found = doc ? TMXLanguages().find(doc) : TMXLanguages().end();
  return found == TMXLanguages().end() ? std::wstring() : found->second;
}

void tSetTMXLanguageOf(const tcDocument* doc, const std::wstring& language) {
  if (!doc) return;
  if (!s_bTMXLanguagesFollowDeletion) Evt_DeleteDoc.AddHandler(&s_bTMXLanguagesFollowDeletion, &OnDeleteDocForTMXLanguage);
  s_bTMXLanguagesFollowDeletion = true;
  if (language.empty())
    TMXLanguages().erase(doc);
  else
    TMXLanguages()[doc] = language;
}

namespace {

const tcAttribute* TUVLanguageAttribute(const tcElement* tuv) {
  // "lang" wins over "xml:lang" when the type defines both.
  const tcAttribute* lang = tuv ? tuv->FindAttributeByName(L"lang") : nullptr;
  return lang ? lang : (tuv ? tuv->FindAttributeByName(L"xml:lang") : nullptr);
}

}  // namespace

std::wstring tTMXDefaultLanguage(const tcDocument* doc) {
  if (!doc || !doc->GetDocumentRoot()) return std::wstring();
  const tcElement* tu = doc->GetDTD()->FindElementByName(L"tu");
  const tcElement* tuv = doc->GetDTD()->FindElementByName(L"tuv");
  const tcAttribute* lang = TUVLanguageAttribute(tuv);
  // lang is also null when the type tuv is missing, so this test covers the use of tuv below.
  if (!tu || !lang) return std::wstring();
  std::vector<tcNode*> units;
  doc->GetDocumentRoot()->FindDescendantsOfElementType(tu->GetID(), units);
  for (tcNode* u : units) {
    std::vector<tcNode*> tuvs;
    u->FindDescendantsOfElementType(tuv->GetID(), tuvs);
    // The first unit that has a variant decides, even if the language given there is empty.
    if (!tuvs.empty()) return tuvs[0]->GetAttributeDisplayAsString(lang, L",");
  }
  return std::wstring();
}

namespace {

bool IsNumeric(const tcAttribute* a) {
  // An attribute whose definition was created or changed by the user is sorted as text in spite of
  // its numeric type. A null attribute, meaning a list without an index, is not numeric either.
  return a && a->GetType() == ATTR_NDATA && a->GetDefType() != ATTRDEF_USERCREATED &&
         a->GetDefType() != ATTRDEF_USERCHANGED;
}

// Reads the leading number only: "12a" gives 12, and "-", the text of a row without a value, gives
// 0 and so sorts among the zeros.
long ToNumber(const std::wstring& s) { return std::wcstol(s.c_str(), nullptr, 10); }

int SectionIndex(const tcNode* node) {
  int i = node ? node->FindOurIndex() : 0;
  return i < 0 ? 0 : i;
}

// The element's headword attribute (ID 1), looked up once per element type.
struct tcHeadwordAttrCache {
  const tcElement* element = nullptr;
  tcAttribute* attr = nullptr;
  tcAttribute* Get(const tcEntry* e) {
    // Entries of one type in a row cost a single lookup. Each thread or loop needs a cache of its
    // own, since Get changes it.
    if (e->GetElement() != element) {
      element = e->GetElement();
      attr = element ? element->FindAttributeByID(1) : nullptr;
    }
    return attr;
  }
};

tcSortedEntry* PlainRow(tcEntry* e, tcHeadwordAttrCache& cache, tcRowBlocks* blocks = nullptr) {
  tcSortedEntry* row = blocks ? blocks->Make(e) : new tcSortedEntry(e);
  row->SetValAttr(e, cache.Get(e));
  return row;
}

// A row of an indexed list: its value is the node's attribute, read from
// the node when asked for.
tcSortedEntry* IndexRow(tcEntry* e, tcNode* node, tcAttribute* attr) {
  tcSortedEntry* row = new tcSortedEntry(e);
  row->SetValAttr(node, attr);
  return row;
}

// A block's room: the rows still expected (Expect), else an eighth of the
// rows made so far (so that at most a ninth of the room stands empty), at
// least the first block's, up to the most a block holds. Blocks of that
// size are used again by a list's next rebuild; a block of all the rows of
// a long list would be pages new to the process at every one.
constexpr size_t kFirstRowBlock = 64;
constexpr size_t kMostRowBlock = 8192;

// Blocks of the most rows that no list holds any more, kept by the process
// for the next list made, up to a million rows' worth (80 MiB): a block is
// more than the heap hands out from its own pages, so one let go is pages
// the system takes back and the next list's rows are fresh pages again,
// cleared and faulted in (a new list of a million rows took half as long
// again as it did with a heap block a row, which the heap kept free).
constexpr size_t kMostKeptRowBlocks = 128;
struct tsKeptRowBlocks {
  std::mutex mutex;
  std::vector<tcSortedEntry*> blocks;
};
void LetGoOfKeptRowBlocks();
tsKeptRowBlocks& KeptRowBlocks() {
  // Blocks outlive every list; the main window's idle time gives them back
  // with the heap's free pages, so that a list ended holds nothing after.
  static tsKeptRowBlocks* kept = [] {
    tLetGoAtEveryHeapReturn(LetGoOfKeptRowBlocks);
    return new tsKeptRowBlocks;
  }();
  return *kept;
}
void LetGoOfKeptRowBlocks() {
  std::vector<tcSortedEntry*> blocks;
  {
    tsKeptRowBlocks& kept = KeptRowBlocks();
    std::lock_guard<std::mutex> guard(kept.mutex);
    blocks.swap(kept.blocks);
  }
  for (tcSortedEntry* rows : blocks) ::operator delete(rows);
}
tcSortedEntry* TakeKeptRowBlock() {
  tsKeptRowBlocks& kept = KeptRowBlocks();
  std::lock_guard<std::mutex> guard(kept.mutex);
  if (kept.blocks.empty()) return nullptr;
  tcSortedEntry* rows = kept.blocks.back();
  kept.blocks.pop_back();
  return rows;
}

}  // namespace

void tcRowBlocks::Expect(size_t n) { m_nExpected = m_nMade + n; }

tcSortedEntry* tcRowBlocks::Room() {
  if (m_Blocks.empty() || m_Blocks.back().made == m_Blocks.back().room) {
    const size_t expected = m_nExpected > m_nMade ? m_nExpected - m_nMade : 0;
    const size_t n = std::min(kMostRowBlock, expected ? expected : std::max(kFirstRowBlock, m_nMade / 8));
    tcSortedEntry* rows = nullptr;
    if (n == kMostRowBlock && !m_Spare.empty()) {
      rows = m_Spare.back();
      m_Spare.pop_back();
    } else if (n == kMostRowBlock) {
      rows = TakeKeptRowBlock();
    }
    if (!rows) rows = static_cast<tcSortedEntry*>(::operator new(n * sizeof(tcSortedEntry)));
    m_Blocks.push_back({rows, 0, n});
  }
  tsBlock& block = m_Blocks.back();
  ++m_nMade;
  return block.rows + block.made++;
}

tcSortedEntry* tcRowBlocks::Make(tcEntry* entry) {
  tcSortedEntry* row = new (Room()) tcSortedEntry(entry);
  row->m_bInBlock = true;
  return row;
}

tcSortedEntry* tcRowBlocks::Make(tcEntry* entry, const std::wstring& value) {
  tcSortedEntry* row = new (Room()) tcSortedEntry(entry, value);
  row->m_bInBlock = true;
  return row;
}

bool tcRowBlocks::MadeInBlock(const tcSortedEntry* row) { return row && row->m_bInBlock; }

void tcRowBlocks::Take(tcRowBlocks& other) {
  m_Blocks.insert(m_Blocks.end(), other.m_Blocks.begin(), other.m_Blocks.end());
  m_Spare.insert(m_Spare.end(), other.m_Spare.begin(), other.m_Spare.end());
  m_nMade += other.m_nMade;
  other.m_Blocks.clear();
  other.m_Spare.clear();
  other.m_nMade = other.m_nExpected = 0;
}

void tcRowBlocks::ShareSpare(tcRowBlocks& other, int parts) {
  const size_t n = parts > 0 ? m_Spare.size() / static_cast<size_t>(parts) : 0;
  other.m_Spare.insert(other.m_Spare.end(), m_Spare.end() - static_cast<long>(n), m_Spare.end());
  m_Spare.resize(m_Spare.size() - n);
}

void tcRowBlocks::Clear() {
  for (tsBlock& block : m_Blocks) {
    for (size_t i = 0; i < block.made; ++i) block.rows[i].~tcSortedEntry();
    if (block.room == kMostRowBlock)
      m_Spare.push_back(block.rows);
    else
      ::operator delete(block.rows);
  }
  m_Blocks.clear();
  m_nMade = m_nExpected = 0;
}

size_t tcRowBlocks::KeptByTheProcess() {
  tsKeptRowBlocks& kept = KeptRowBlocks();
  std::lock_guard<std::mutex> guard(kept.mutex);
  return kept.blocks.size();
}

void tcRowBlocks::LetGoOfSpare() {
  if (m_Spare.empty()) return;
  {
    tsKeptRowBlocks& kept = KeptRowBlocks();
    std::lock_guard<std::mutex> guard(kept.mutex);
    while (!m_Spare.empty() && kept.blocks.size() < kMostKeptRowBlocks) {
      kept.blocks.push_back(m_Spare.back());
      m_Spare.pop_back();
    }
  }
  for (tcSortedEntry* rows : m_Spare) ::operator delete(rows);
  m_Spare.clear();
}

tcEntryRows::~tcEntryRows() { Clear(); }

void tcEntryRows::DeleteRow(tcSortedEntry* row) {
  if (!tcRowBlocks::MadeInBlock(row)) delete row;
}

void tcEntryRows::Clear() {
  EndRows();
  m_RowBlocks.LetGoOfSpare();
}

void tcEntryRows::EndRows() {
  for (tcSortedEntry* r : m_apSorted) DeleteRow(r);
  m_apSorted.clear();
  m_RowBlocks.Clear();
  m_nEmptiedRows = 0;
  m_BulkRowIndex.clear();
  m_bBulkRowIndexBuilt = false;
}

void tcEntryRows::BeginBulkRemoval() { ++m_nBulkDepth; }

std::vector<int> tcEntryRows::EndBulkRemoval() {
  // Only the End that matches the outermost Begin closes the gaps; an inner one, or one without a
  // Begin, returns an empty list and moves nothing.
  if (m_nBulkDepth <= 0 || --m_nBulkDepth > 0) return {};
  return CloseUpRemovedRows();
}

std::vector<int> tcEntryRows::CloseUpRemovedRows() {
  // The index holds positions that closing up shifts, so it is dropped first.
  m_BulkRowIndex.clear();
  m_bBulkRowIndexBuilt = false;
  std::vector<int> removed;
  if (m_nEmptiedRows == 0) return removed;
  removed.reserve(m_nEmptiedRows);
  size_t out = 0;
  // Moves the remaining rows forward in their order. The rows A, null, C, null become A, C and the
  // result is 1, 3: positions from before the move, ascending, so a control that drops them has to
  // go from the last to the first.
  for (size_t i = 0; i < m_apSorted.size(); ++i) {
    if (m_apSorted[i])
      m_apSorted[out++] = m_apSorted[i];
    else
      removed.push_back(static_cast<int>(i));
  }
  m_apSorted.resize(out);
  m_nEmptiedRows = 0;
  return removed;
}

tcSortedEntry* tcEntryRows::GetRow(int i) const {
  // Null stands for an index out of range and also for a place emptied during a bulk removal, so
  // callers must test the result in both cases.
  return i >= 0 && i < GetNum() ? m_apSorted[static_cast<size_t>(i)] : nullptr;
}

tcNode* tcEntryRows::GetSortedEntry(int i) const {
  tcSortedEntry* r = GetRow(i);
  return r ? r->GetNode() : nullptr;
}

tcNode* tcEntryRows::GetRowUnit(int i) const {
  tcSortedEntry* r = GetRow(i);
  // Rows of entries are ruled out first; for the others the row's dynamic type tells where its
  // unit is kept.
  if (!r || r->GetEntry()) return nullptr;
  if (auto* tmx = dynamic_cast<tcExperimentalTMX*>(r)) return tmx->m_pTU;
  if (auto* xliff = dynamic_cast<tcExperimentalXLIFF*>(r)) return xliff->m_pUnit;
  if (dynamic_cast<tcExperimentalXML*>(r)) return r->GetValNode();
  return nullptr;
}

int tcEntryRows::FindUnitRow(uint32_t nodeID) const {
  // An ID of 0 means no ID and finds nothing, even if some unit has none.
  for (int i = 0; nodeID != 0 && i < GetNum(); ++i)
    if (const tcNode* unit = GetRowUnit(i))
      if (unit->GetID() == nodeID) return i;
  return -1;
}

int tcEntryRows::FindUnitRowHolding(const tcNode* node) const {
  for (const tcNode* n = node; n; n = n->GetParent()) {
    if (const int row = FindUnitRow(n->GetID()); row >= 0) return row;
    // An XLIFF 2 unit's rows are its segments: what it holds beside them
    // (its notes, its original data) is on its first segment's row.
    if (n->GetElement() && n->GetElementName() == L"unit" && tDocIsXLIFF(tGetNodeDoc(n)))
      for (const tcNode* c : n->GetChildren())
        if (c->GetElement() && c->GetElementName() == L"segment") return FindUnitRow(c->GetID());
  }
  return -1;
}

tcNode* tcEntryRows::GetRowFile(int i) const {
  tcSortedEntry* r = GetRow(i);
  return dynamic_cast<tcExperimentalXLIFFFile*>(r) ? r->GetValNode() : nullptr;
}

tcEntry* tcEntryRows::GetLemmaListEntry(int i) const {
  tcSortedEntry* r = GetRow(i);
  if (!r || !r->GetEntry()) return nullptr;
  return r->GetEntry()->IsKindOfClass(NODE_ENTRY) ? r->GetEntry() : nullptr;
}

void tcEntryRows::GetLBCurrentIndexes(const tcEntry* entry, std::vector<int>& out) const {
  if (!entry) return;
  // Positions are appended to out, which is not cleared. During a bulk removal they still count
  // the emptied places, matching a control that has not been updated yet.
  for (size_t i = 0; i < m_apSorted.size(); ++i)
    if (m_apSorted[i] && m_apSorted[i]->GetEntry() == entry) out.push_back(static_cast<int>(i));
}

int tcEntryRows::FindFirstRow(const tcEntry* entry) const {
  if (!entry) return -1;
  for (size_t i = 0; i < m_apSorted.size(); ++i)
    if (m_apSorted[i] && m_apSorted[i]->GetEntry() == entry) return static_cast<int>(i);
  return -1;
}

std::wstring tcEntryRows::GetRowValue(int i) const {
  std::wstring v;
  if (tcSortedEntry* r = GetRow(i)) r->GetVal(v);
  return v;
}

int tcEntryRows::CompareValues(const std::wstring& a, const std::wstring& b, const tcLanguage* section) const {
  if (IsNumeric(m_pSortBy)) {
    // Compared rather than subtracted, because the difference of two longs can overflow.
    const long x = ToNumber(a), y = ToNumber(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  return section ? section->CmpLemmaSignsSS(a, b) : teStrcmp(a, b);
}

void tcEntryRows::FindIndexNodes(tcEntry* entry, std::vector<tcNode*>& stack, std::vector<tcNode*>& found,
                                 std::vector<uint32_t>* ids, std::vector<std::wstring>* values) const {
  // Needs an index attribute to be set. stack is only a buffer lent by the caller to save
  // allocations, whereas found, ids and values are appended to, so a caller can collect several
  // entries in one list.
  const tcElement* element = m_pSortBy->GetOwnerElement();
  bool any = false;
  // Pre-order walk from the entry; the walk continues into matching nodes.
  stack.clear();
  stack.push_back(entry);
  while (!stack.empty()) {
    tcNode* n = stack.back();
    stack.pop_back();
    if (n->GetElement() && n->GetElement() == element) {
      found.push_back(n);
      if (ids) ids->push_back(n->GetID());
      if (values) values->push_back(n->GetAttributeDisplayAsString(m_pSortBy));
      any = true;
    }
    const auto& ch = n->GetChildren();
    // Children are pushed in reverse so that the first child is popped first, which gives document
    // order.
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
  }
  if (!any) {
    // An entry without a match still gets one row. The placeholders keep the three lists equally
    // long: an entry with two matches followed by one with none gives n1, n2, null and the values
    // x, y, "-".
    found.push_back(nullptr);
    if (ids) ids->push_back(0);
    if (values) values->push_back(L"-");
  }
}

tcSortedEntry* tcEntryRows::MakeIndexRow(tcRowBlocks& blocks, tcEntry* entry, tcNode* found) const {
  if (!found) return blocks.Make(entry, L"-");
  tcSortedEntry* row = blocks.Make(entry);
  row->SetValAttr(found, m_pSortBy);
  return row;
}

void tcEntryRows::ReadRowValues(const std::vector<tcSortedEntry*>& rows, std::vector<std::wstring>& values,
                                bool inParts) {
  const size_t n = rows.size();
  // Sized before the threads start; each then writes only the elements of its own range, so no
  // lock is needed.
  values.assign(n, std::wstring());
  const int parts = inParts ? tPartsFor(n, kRowsPerPart) : 1;
  tRunParts(parts, [&](int part) {
    // Neighbouring parts share a limit, so no row is left out or read twice: 10 rows in 3 parts
    // give 0 to 3, 3 to 6 and 6 to 10, the upper limit excluded.
    const size_t from = n * static_cast<size_t>(part) / static_cast<size_t>(parts);
    const size_t to = n * static_cast<size_t>(part + 1) / static_cast<size_t>(parts);
    for (size_t i = from; i < to; ++i) rows[i]->GetVal(values[i]);
  });
}

bool tcEntryRows::SortByCollationKeys(const tcLanguage* section, const std::vector<const std::wstring*>& values,
                                      std::vector<size_t>& order) {
  // The section's collation as sort keys, made once per row and compared
  // bytewise, equal keys by their characters: the order its comparison
  // gives, without collating a pair of texts per comparison. A section with
  // a sort method (or another comparison installed) has only the comparison.
  if (!section) return false;
  std::string bytes;
  // Keys lie end to end in bytes, and ends[r] is where key r stops; it starts at ends[r - 1], or
  // at 0 for the first.
  std::vector<size_t> ends;
  // Many keys are made in parts, each on a thread of its own (each with its
  // own collator), and put together in the rows' order.
  const size_t n = values.size();
  const int parts = tPartsFor(n, kRowsPerPart);
  std::vector<std::string> partBytes(static_cast<size_t>(parts));
  std::vector<std::vector<size_t>> partEnds(static_cast<size_t>(parts));
  // Chars rather than bools: vector<bool> packs its flags into shared bytes, which threads must
  // not write at the same time.
  std::vector<char> made(static_cast<size_t>(parts), 0);
  tRunParts(parts, [&](int part) {
    const size_t from = n * static_cast<size_t>(part) / static_cast<size_t>(parts);
    const size_t to = n * static_cast<size_t>(part + 1) / static_cast<size_t>(parts);
    // The callback's index counts from the start of the part, hence the from added to it.
    made[static_cast<size_t>(part)] = tHeadwordSortKeysBySection(
        section, to - from, [&](size_t i, std::wstring& text) { text = *values[from + i]; },
        partBytes[static_cast<size_t>(part)], partEnds[static_cast<size_t>(part)]);
  });
  // One part without keys is enough to give up, since keys and plain comparisons cannot be mixed
  // in one sort.
  if (std::find(made.begin(), made.end(), 0) != made.end()) return false;
  if (parts == 1) {
    bytes.swap(partBytes[0]);
    ends.swap(partEnds[0]);
  } else {
    size_t length = 0;
    for (const std::string& b : partBytes) length += b.size();
    bytes.reserve(length);
    ends.reserve(n);
    for (size_t p = 0; p < partBytes.size(); ++p) {
      // Taken before the part's bytes are appended, because its ends count from its own start. If
      // the first part ends at 8 and the second part's first key ends at 4, the joined end is 12.
      const size_t at = bytes.size();
      bytes += partBytes[p];
      for (size_t end : partEnds[p]) ends.push_back(at + end);
    }
  }
  // Rows sort as records of their key's first sixteen bytes (as two
  // numbers), their row and their place in order: most comparisons end at
  // the prefix without reading the keys' bytes, also among the many terms
  // that begin with the same word; the place last keeps equal rows in their
  // order, as a stable sort would.
  struct Keyed {
    uint64_t prefix;
    uint64_t next;  // the key's bytes 8 to 15
    uint32_t row;
    uint32_t place;
  };
  std::vector<Keyed> keyed(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    const size_t r = order[i];
    const size_t from = r ? ends[r - 1] : 0;
    const size_t length = ends[r] - from;
    const char* key = bytes.data() + from;
    // A key of eight bytes or fewer has no second half, and 0 stands for it; such ties are settled
    // below by the full bytes and lengths.
    keyed[i] = {tSortKeyPrefix(key, length), length > 8 ? tSortKeyPrefix(key + 8, length - 8) : 0,
                static_cast<uint32_t>(r), static_cast<uint32_t>(i)};
  }
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed& x, const Keyed& y) {
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    if (x.next != y.next) return x.next < y.next;
    const size_t a = x.row, b = y.row;
    const size_t fa = a ? ends[a - 1] : 0, fb = b ? ends[b - 1] : 0;
    const size_t la = ends[a] - fa, lb = ends[b] - fb;
    // Compares the common length; if that is equal, the shorter key comes first.
    const int c = std::memcmp(bytes.data() + fa, bytes.data() + fb, std::min(la, lb));
    if (c != 0) return c < 0;
    if (la != lb) return la < lb;
    const int t = teStrcmp(*values[a], *values[b]);
    return t != 0 ? t < 0 : x.place < y.place;
  });
  for (size_t i = 0; i < order.size(); ++i) order[i] = keyed[i].row;
  return true;
}

namespace {

// The order of the list's texts (not numbers) for many pairs, as
// CompareValues orders them: the section's headword comparison looked up
// once, not at every pair (its language read again and its collation found).
struct tsTextOrder {
  explicit tsTextOrder(const tcLanguage* s) : section(s), byHeadword(s) {}
  int operator()(const std::wstring& a, const std::wstring& b) const {
    return section ? byHeadword(a, b) : teStrcmp(a, b);
  }
  const tcLanguage* section;
  tcHeadwordComparison byHeadword;
};

}  // namespace

void tcEntryRows::SortAll(const tcLanguage* section, const std::vector<const std::wstring*>& values,
                          std::vector<size_t>& order) const {
  if (IsNumeric(m_pSortBy)) {
    std::vector<long> nums(values.size());
    for (size_t i : order) nums[i] = ToNumber(*values[i]);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return nums[a] < nums[b]; });
  } else if (!SortByCollationKeys(section, values, order)) {
    const tsTextOrder byText(section);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return byText(*values[a], *values[b]) < 0; });
  }
}

bool tcEntryRows::SortNearlyOrdered(const tcLanguage* section, const std::vector<const std::wstring*>& values,
                                    std::vector<size_t>& order) const {
  // The comparison is the one the sort orders by (a collation's keys
  // order as its comparison does). The rows set aside are sorted as the
  // whole list would be, and the two ordered lists are merged, equal rows
  // in their order as the stable sort keeps them. More than one row in
  // eight out of place, and the whole list is sorted instead.
  const size_t n = values.size();
  if (IsNumeric(m_pSortBy) || n < 2) return false;
  const size_t most = n / 8;
  const tsTextOrder byText(section);
  auto cmp = [&](size_t a, size_t b) { return byText(*values[a], *values[b]); };
  // First each row against the next, in parts on several threads for a
  // long list: rows all in order stay as they are; rows with more than one
  // in four out of order with their next (a row out of place is out of
  // order with the row before it, the row after it or both) are sorted
  // whole.
  {
    const int parts = tPartsFor(n - 1, kRowsPerPart);
    const size_t cap = 2 * most / static_cast<size_t>(parts) + 1;
    std::vector<size_t> inversions(static_cast<size_t>(parts), 0);
    tRunParts(parts, [&](int part) {
      const size_t from = (n - 1) * static_cast<size_t>(part) / static_cast<size_t>(parts);
      const size_t to = (n - 1) * static_cast<size_t>(part + 1) / static_cast<size_t>(parts);
      size_t& count = inversions[static_cast<size_t>(part)];
      for (size_t i = from; i < to && count < cap; ++i)
        if (cmp(i, i + 1) > 0) ++count;
    });
    size_t total = 0;
    for (size_t i = 0; i < inversions.size(); ++i) {
      if (inversions[i] >= cap) return false;
      total += inversions[i];
    }
    if (total == 0) return true;  // order stays as it is
  }
  // Then the rows in their order, each against the last row kept in
  // order: a row after it is kept; a row before it is either out of place
  // itself (set aside) or comes after a few rows kept just before (up to
  // kBack, as an entry's second term above the first terms that follow
  // it), which are then set aside instead.
  constexpr size_t kBack = 4;
  std::vector<size_t> kept, aside;
  kept.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (kept.empty() || cmp(kept.back(), i) <= 0) {
      kept.push_back(i);
      continue;
    }
    size_t back = 1;  // the last back rows kept are after row i
    while (back <= kBack && back < kept.size() && cmp(kept[kept.size() - 1 - back], i) > 0) ++back;
    if (back <= kBack) {
      aside.insert(aside.end(), kept.end() - static_cast<long>(back), kept.end());
      kept.resize(kept.size() - back);
      kept.push_back(i);
    } else {
      aside.push_back(i);
    }
    if (aside.size() > most) return false;
  }
  if (aside.empty()) return true;  // order stays as it is
  // Equal rows set aside keep their order: by their rows' order.
  std::sort(aside.begin(), aside.end());
  std::vector<const std::wstring*> asideValues(aside.size());
  for (size_t k = 0; k < aside.size(); ++k) asideValues[k] = values[aside[k]];
  std::vector<size_t> asideOrder(aside.size());
  std::iota(asideOrder.begin(), asideOrder.end(), 0);
  SortAll(section, asideValues, asideOrder);
  size_t k = 0, a = 0, out = 0;
  while (k < kept.size() && a < aside.size()) {
    const size_t x = kept[k], y = aside[asideOrder[a]];
    const int c = cmp(x, y);
    if (c < 0 || (c == 0 && x < y)) {
      order[out++] = x;
      ++k;
    } else {
      order[out++] = y;
      ++a;
    }
  }
  while (k < kept.size()) order[out++] = kept[k++];
  while (a < aside.size()) order[out++] = aside[asideOrder[a++]];
  return true;
}

void tcEntryRows::SortByValues(const tcLanguage* section, const std::vector<std::wstring>* made) {
  // Values are read once per row, never per comparison. Rows this rebuild
  // just made come with the values they were made with (as GetVal would
  // read them again), and are sorted by those without a copy.
  const size_t n = m_apSorted.size();
  std::vector<std::wstring> read(made ? 0 : n);
  std::vector<const std::wstring*> keys(n);
  for (size_t i = 0; i < n; ++i) {
    if (made) {
      keys[i] = &(*made)[i];
    } else {
      m_apSorted[i]->GetVal(read[i]);
      keys[i] = &read[i];
    }
  }
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  if (!SortNearlyOrdered(section, keys, order)) SortAll(section, keys, order);
  std::vector<tcSortedEntry*> sorted(n);
  for (size_t i = 0; i < n; ++i) sorted[i] = m_apSorted[order[i]];
  m_apSorted.swap(sorted);
}

void tcEntryRows::AddXMLRows(tcDocument* doc, tcNode* windowNode) {
  m_nRowsCounted = 0;
  // The filter belongs to a section's position; a window node without a usable index takes the
  // first one's.
  tcFilter* filter = doc->GetCurrentFilter(SectionIndex(windowNode));
  std::vector<tcNode*> nodes;
  if (doc->GetDocumentRoot()) doc->GetDocumentRoot()->GetAllDescendants(nodes);
  for (tcNode* n : nodes) {
    if (!n->GetElement()) continue;
    if (filter && !filter->Pass(n, nullptr)) continue;
    m_apSorted.push_back(new tcExperimentalXML(n));
    ++m_nRowsCounted;
  }
}

void tcEntryRows::AddTMXRows(tcDocument* doc) {
  const tcDTD* dtd = doc->GetDTD();
  tcElement* tu = dtd->FindElementByName(L"tu");
  tcElement* tuv = dtd->FindElementByName(L"tuv");
  tcElement* seg = dtd->FindElementByName(L"seg");
  if (!tu || !tuv || !seg || !doc->GetDocumentRoot()) return;
  const tcAttribute* lang = TUVLanguageAttribute(tuv);
  // The list shows, and is sorted by, the chosen language (before a
  // choice, the language the main toolbar's choice starts with).
  std::wstring wanted = tTMXLanguageOf(doc);
  if (wanted.empty()) wanted = tTMXDefaultLanguage(doc);
  std::vector<tcNode*> units;
  doc->GetDocumentRoot()->FindDescendantsOfElementType(tu->GetID(), units);
  for (tcNode* u : units) {
    tcExperimentalTMX* row = new tcExperimentalTMX(doc, u);
    if (!wanted.empty() && lang) {
      std::vector<tcNode*> tuvs;
      u->FindDescendantsOfElementType(tuv->GetID(), tuvs);
      tcNode* valueNode = nullptr;
      for (tcNode* v : tuvs)
        if (v->GetAttributeDisplayAsString(lang, L",") == wanted) {
          valueNode = v->GetNthChildOfElementType(seg->GetID(), 0);
          break;
        }
      row->SetValAttr(valueNode, nullptr);
      row->szCachedVal = tSegmentReadingText(valueNode);
      row->m_bHasVal = valueNode != nullptr;
    }
    m_apSorted.push_back(row);
  }
  if (!wanted.empty()) SortByValues(doc->GetSection(0), nullptr);
}

void tcEntryRows::AddXLIFFRows(tcDocument* doc) {
  tcElement* file = doc->GetDTD()->FindElementByName(L"file");
  tcNode* root = doc->GetDocumentRoot();
  if (root && file) {
    std::vector<tcNode*> files;
    root->FindDescendantsOfElementType(file->GetID(), files);
    for (tcNode* f : files) {
      // The file's own row goes in just before those of its units and so works as their heading.
      m_apSorted.push_back(new tcExperimentalXLIFFFile(f));
      AddXLIFFUnits(f);
    }
  } else if (root) {
    kwLogVisibleWarning(L"No file node in XLIFF document?");
    AddXLIFFUnits(root);
  }
}

void tcEntryRows::AddSectionRowsInParts(tcLanguage* section, int parts, std::vector<std::wstring>& values) {
  // The rows of many entries are made in parts, each part's entries on a
  // thread of its own, and put together in the entries' order. The walks
  // only read the document (a filter may run scripts, so a filtered list is
  // made on one thread; counting the entries above merged those the section
  // held back).
  const int total = section->GetNumEntries();
  std::vector<std::vector<tcSortedEntry*>> made(static_cast<size_t>(parts));
  std::vector<std::vector<std::wstring>> madeValues(static_cast<size_t>(parts));
  std::vector<int> counted(static_cast<size_t>(parts), 0);
  std::vector<tcRowBlocks> partBlocks(static_cast<size_t>(parts));
  for (int part = 0; part < parts; ++part) m_RowBlocks.ShareSpare(partBlocks[static_cast<size_t>(part)], parts - part);
  // The first part, on this thread, puts its rows and values straight into
  // the list's (the first in order): only the other parts' are moved there
  // once every part is done.
  const bool firstInPlace = m_apSorted.empty() && values.empty();
  tRunParts(parts, [&](int part) {
    const int from = static_cast<int>(static_cast<int64_t>(total) * part / parts);
    const int to = static_cast<int>(static_cast<int64_t>(total) * (part + 1) / parts);
    // The values are read as the walk meets their nodes, and the rows made
    // after them, so that the values lie together in the thread's heap and
    // not between the rows.
    std::vector<tcNode*> stack;
    std::vector<tcEntry*> entries;
    std::vector<tcNode*> found;
    std::vector<uint32_t> ids;
    std::vector<size_t> ends;
    // What another part makes stays in its own vectors and count until it
    // is done: the parts' slots of made, madeValues and counted lie side by
    // side, and writing them at every entry would have the processors take
    // their shared cache lines from one another.
    std::vector<std::wstring> ownValues;
    std::vector<std::wstring>& partValues = part == 0 && firstInPlace ? values : ownValues;
    int partCounted = 0;
    // About one row an entry: room for that, so that the values (strings
    // moved at every growth) and the nodes found grow seldom; the list's own
    // values room for every entry's (its rows have it already).
    entries.reserve(static_cast<size_t>(to - from));
    ends.reserve(static_cast<size_t>(to - from));
    found.reserve(static_cast<size_t>(to - from));
    ids.reserve(static_cast<size_t>(to - from));
    partValues.reserve(static_cast<size_t>(&partValues == &values ? total : to - from));
    for (int i = from; i < to; ++i) {
      // The entries lie far apart in memory: the one some steps ahead is
      // asked for now, so that it is at hand when the walk comes to it.
      if (i + kPrefetchAhead < to) tPrefetchSpan(section->GetChild(i + kPrefetchAhead), kEntryBytesAhead);
      tcEntry* e = section->GetEntry(i);
      if (!e) continue;
      ++partCounted;
      FindIndexNodes(e, stack, found, &ids, &partValues);
      entries.push_back(e);
      ends.push_back(found.size());
    }
    std::vector<tcSortedEntry*> ownRows;
    std::vector<tcSortedEntry*>& out = part == 0 && firstInPlace ? m_apSorted : ownRows;
    out.reserve(out.size() + found.size());
    // The part's rows in blocks of its own, taken into the list's once
    // every part is done.
    tcRowBlocks& rowBlocks = partBlocks[static_cast<size_t>(part)];
    rowBlocks.Expect(found.size());
    for (size_t k = 0, at = 0; k < entries.size(); at = ends[k++])
      for (size_t j = at; j < ends[k]; ++j) {
        if (!found[j]) {
          out.push_back(rowBlocks.Make(entries[k], L"-"));
          continue;
        }
        tcSortedEntry* row = rowBlocks.Make(entries[k]);
        row->SetValAttr(found[j], ids[j], m_pSortBy);
        out.push_back(row);
      }
    if (&out == &ownRows) made[static_cast<size_t>(part)] = std::move(ownRows);
    if (&partValues == &ownValues) madeValues[static_cast<size_t>(part)] = std::move(ownValues);
    counted[static_cast<size_t>(part)] = partCounted;
  });
  size_t rows = m_apSorted.size();
  for (const std::vector<tcSortedEntry*>& part : made) rows += part.size();
  m_apSorted.reserve(rows);
  values.reserve(rows);
  for (size_t p = 0; p < made.size(); ++p) {
    m_apSorted.insert(m_apSorted.end(), made[p].begin(), made[p].end());
    for (std::wstring& v : madeValues[p]) values.push_back(std::move(v));
    m_nRowsCounted += counted[p];
    m_RowBlocks.Take(partBlocks[p]);
  }
}

void tcEntryRows::AddSectionRowsOneByOne(tcLanguage* section, tcFilter* filter, const tProgress& progress,
                                         const wxStopWatch& watch) {
  tcHeadwordAttrCache headword;
  const int total = section->GetNumEntries();
  std::vector<tsHighlight> matches;
  std::vector<tcNode*> walk, walkFound;
  // Without a filter every entry has a row at least.
  if (!filter) m_RowBlocks.Expect(static_cast<size_t>(total));
  for (int i = 0; i < total; ++i) {
    if (i % 1000 == 999 && progress) progress(i + 1, total, static_cast<int>(watch.Time()));
    tcEntry* e = section->GetEntry(i);
    if (!e) continue;
    if (filter) {
      matches.clear();
      if (!filter->Pass(e, m_bCountMatches ? &matches : nullptr)) continue;
      if (m_bCountMatches) m_nFilterMatches += static_cast<int>(matches.size());
    }
    ++m_nRowsCounted;
    if (m_pSortBy) {
      walkFound.clear();
      FindIndexNodes(e, walk, walkFound, nullptr, nullptr);
      for (tcNode* n : walkFound) m_apSorted.push_back(MakeIndexRow(m_RowBlocks, e, n));
    } else {
      m_apSorted.push_back(PlainRow(e, headword, &m_RowBlocks));
    }
  }
}

void tcEntryRows::AddSectionRows(tcDocument* doc, tcLanguage* section, const tProgress& progress,
                                 const wxStopWatch& watch, std::vector<std::wstring>& values) {
  m_nRowsCounted = 0;
  m_nAddedUnderFilter = 0;
  m_nFilterMatches = 0;
  m_bCountMatches = !m_bCountMatches;
  tcFilter* filter = doc->GetCurrentFilter(SectionIndex(section));
  const int total = section->GetNumEntries();
  // Threads are used only for an indexed list without a filter; a plain list keeps its headword
  // cache on one thread.
  const int parts = m_pSortBy && !filter ? tPartsFor(static_cast<size_t>(total), kEntriesPerPart) : 1;
  if (parts == 1) {
    // values stays empty on this path, and SortSectionRows reads them from the rows instead.
    AddSectionRowsOneByOne(section, filter, progress, watch);
    return;
  }
  AddSectionRowsInParts(section, parts, values);
  // The progress is told once, at the end, as the last call of a rebuild
  // on one thread tells it.
  if (progress && total >= 1000) progress(total - total % 1000, total, static_cast<int>(watch.Time()));
}

void tcEntryRows::SortSectionRows(const tcLanguage* section, std::vector<std::wstring>& values) {
  if (values.size() != m_apSorted.size()) ReadRowValues(m_apSorted, values, true);
  SortByValues(section, &values);
  // The values and keys of a long list leave whole free pages behind in the
  // heaps of the threads that made them; a large document's window keeps
  // them otherwise until it closes. They go back at the window's next idle
  // time: the list shows first. So do a long list's values themselves:
  // freeing a million texts (and the heap's sweep of their blocks the next
  // large block sets off) takes tens of milliseconds.
  if (m_apSorted.size() < kRowsPerPart) {
    std::vector<std::wstring>().swap(values);
    return;
  }
  auto held = std::make_shared<std::vector<std::wstring>>();
  held->swap(values);
  tAskToReturnFreeHeapPages([held]() { std::vector<std::wstring>().swap(*held); });
}

namespace {

// Whether the user at work may not see the headword of some entry of the
// rows (the rights go by the entry's element).
bool AHeadwordIsHidden(const std::vector<tcSortedEntry*>& rows) {
  std::set<const tcElement*> asked;
  const tcDocument* doc = nullptr;
  for (const tcSortedEntry* r : rows) {
    const tcEntry* e = r ? r->GetEntry() : nullptr;
    if (e && !doc) doc = tGetNodeDoc(e);
    if (e && asked.insert(e->GetElement()).second && tEntryFieldHiddenFromUser(e, kHeadwordAttributeID)) return true;
  }
  // A termbase concept's headword kept as a term he may not see.
  if (!doc || !tIsTermDocument(doc) || tFieldsHiddenFromUser(doc).empty()) return false;
  for (const tcSortedEntry* r : rows)
    if (const tcEntry* e = r ? r->GetEntry() : nullptr; e && !r->GetValNode() && !tFoundByHeadwordShownToUser(e))
      return true;
  return false;
}

// A row's value as the user at work sees it: none where he may not see it.
std::wstring ShownValue(tcSortedEntry* row) {
  std::wstring v;
  if (row && !tSortedEntryValueHidden(row)) row->GetVal(v);
  return v;
}


uint32_t RowEntryID(const tcSortedEntry* row) { return row && row->GetEntry() ? row->GetEntry()->GetID() : 0; }

}  // namespace

bool tShownOrderBefore(const tcLanguage* section, const std::wstring& a, uint32_t idA, const std::wstring& b,
                       uint32_t idB) {
  const int c = section ? section->CmpLemmaSignsSS(a, b) : teStrcmp(a, b);
  return c != 0 ? c < 0 : idA < idB;
}

std::vector<tcEntry*> tSectionEntriesAsListed(const tcLanguage* section) {
  std::vector<tcEntry*> entries;
  if (!section) return entries;
  const int count = section->GetNumEntries();
  entries.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) entries.push_back(section->GetEntry(i));
  if (!tUserManagementApplies(tGetNodeDoc(section))) return entries;
  std::vector<std::pair<std::wstring, tcEntry*>> keyed;
  keyed.reserve(entries.size());
  bool withheld = false;
  for (tcEntry* e : entries) {
    keyed.emplace_back(tHeadwordShownToUser(e), e);
    withheld = withheld || (e && keyed.back().first != e->GetLemmaSignL());
  }
  if (!withheld) return entries;
  std::stable_sort(keyed.begin(), keyed.end(), [section](const auto& a, const auto& b) {
    return tShownOrderBefore(section, a.first, a.second ? a.second->GetID() : 0, b.first,
                             b.second ? b.second->GetID() : 0);
  });
  for (size_t i = 0; i < keyed.size(); ++i) entries[i] = keyed[i].second;
  return entries;
}

bool tcEntryRows::ShownOrderDue(const tcDocument* doc, const tcLanguage* section) const {
  return section && !m_pSortBy && tUserManagementApplies(doc) && AHeadwordIsHidden(m_apSorted);
}

void tcEntryRows::SortInShownOrder(const tcLanguage* section) {
  std::vector<std::pair<std::wstring, tcSortedEntry*>> keyed;
  keyed.reserve(m_apSorted.size());
  for (tcSortedEntry* r : m_apSorted) keyed.emplace_back(ShownValue(r), r);
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    return tShownOrderBefore(section, a.first, RowEntryID(a.second), b.first, RowEntryID(b.second));
  });
  for (size_t i = 0; i < keyed.size(); ++i) m_apSorted[i] = keyed[i].second;
}

int tcEntryRows::ShownOrderPosition(const tcLanguage* section, tcSortedEntry* row) {
  const std::wstring v = ShownValue(row);
  const uint32_t id = RowEntryID(row);
  const auto at = std::lower_bound(m_apSorted.begin(), m_apSorted.end(), row, [&](tcSortedEntry* r, tcSortedEntry*) {
    return tShownOrderBefore(section, ShownValue(r), RowEntryID(r), v, id);
  });
  const int pos = static_cast<int>(at - m_apSorted.begin());
  m_apSorted.insert(at, row);
  return pos;
}

int tcEntryRows::Rebuild(tcDocument* doc, tcNode* windowNode, const tProgress& progress) {
  tcDebugContext scope("CSection::RebuildLemmaList");
  wxStopWatch watch;
  // The blocks the rows lay in are used again for the new rows; those left
  // over go once the rows are made.
  EndRows();
  m_nBuildMs = m_nSortMs = 0;
  if (!doc || !windowNode) return 0;
  tcLanguage* section = windowNode->IsKindOfClass(NODE_SECTION) ? static_cast<tcLanguage*>(windowNode) : nullptr;
  // Neither the rows' texts nor their order may tell the user at work the
  // values of a field he may not see: the list goes by a field he sees
  // (tSortByTheUserSees). The chosen field stays chosen: a rebuild once he
  // may see it sorts by it again.
  tcAttribute* chosen = ChosenSortBy();
  m_pSortBy = tSortByTheUserSees(doc, chosen);
  m_pHiddenSortBy = m_pSortBy != chosen ? chosen : nullptr;
  if (section) m_apSorted.reserve(static_cast<size_t>(section->GetNumEntries()));
  // The values of an indexed list's rows, in the rows' order, for the sort
  // only: the rows hold no copy (they read them from their nodes). Each
  // thread reads them after making its rows, so that these passing texts
  // lie together behind the rows and go back to the system with the sort's
  // keys when the sort is done.
  std::vector<std::wstring> values;
  if (doc->DocumentTypeIs(L"XML"))
    AddXMLRows(doc, windowNode);
  else if (doc->DocumentTypeIs(L"TMX"))
    AddTMXRows(doc);
  else if (doc->DocumentTypeIs(L"XLIFF"))
    AddXLIFFRows(doc);
  else if (section)
    AddSectionRows(doc, section, progress, watch, values);
  m_RowBlocks.LetGoOfSpare();
  m_nBuildMs = static_cast<int>(watch.Time());
  tcLog::Log(L"TIMETAKEN:SORT_BUILDLIST_UNSORTED:Took %dms", m_nBuildMs);
  if (m_pSortBy && section) {
    wxStopWatch sortWatch;
    SortSectionRows(section, values);
    m_nSortMs = static_cast<int>(sortWatch.Time());
  }
  // The order of a plain list must not tell a headword the user may not see.
  m_bShownOrder = ShownOrderDue(doc, section);
  if (m_bShownOrder) SortInShownOrder(section);
  const int total = static_cast<int>(watch.Time());
  tcLog::Log(L"TIMETAKEN:SORT_BUILDLIST_stdSORT:Took %dms", m_nSortMs);
  tcLog::Log(L"TIMETAKEN:SORT_BUILDLIST:Took %dms", total);
  if (g_DebugSwitches.bShowBenchmarkInfo) kwLogVisibleWarning(L"TIMETAKEN:SORT_BUILDLIST:Took %dms", total);
  return total;
}

void tcEntryRows::AddXLIFFUnits(tcNode* node) {
  // Translation units in document order: XLIFF 1.2's "trans-unit", and the
  // "segment"s of XLIFF 2's units (each with its own source and target).
  // The file's header and alternative translations hold no units of the
  // file; nor do XLIFF 2's ignorable parts and match candidates, whose
  // sources are not under a "segment".
  for (tcNode* c : node->GetChildren()) {
    if (!c->GetElement()) continue;
    const std::wstring& name = c->GetElementName();
    // A "unit" is neither listed nor skipped: the walk goes on into it and lists its segments, so
    // a unit with two of them gives two rows.
    if (name == L"trans-unit" || name == L"segment")
      m_apSorted.push_back(new tcExperimentalXLIFF(c));
    else if (name != L"header" && name != L"alt-trans")
      AddXLIFFUnits(c);
  }
}

int tcEntryRows::InsertEntry(tcEntry* entry, const tcLanguage* section, bool filterActive) {
  if (!entry || !entry->IsKindOfClass(NODE_ENTRY)) return -1;
  CloseUpRemovedRows();
  int first = -1;
  auto place = [&](tcSortedEntry* row, const tcAttribute* attr) {
    const int pos = FindEntryInsertPosition(section, m_apSorted, row, attr);
    if (first < 0 || pos < first) first = pos;
  };
  if (m_pSortBy) {
    std::vector<tcNode*> nodes;
    if (const tcElement* el = m_pSortBy->GetOwnerElement()) {
      if (entry->GetElement() == el) nodes.push_back(entry);
      entry->FindDescendantsOfElementType(el->GetID(), nodes);
    }
    if (nodes.empty()) {
      place(new tcSortedEntry(entry, L"-"), m_pSortBy);
    } else {
      for (tcNode* n : nodes) place(IndexRow(entry, n, m_pSortBy), m_pSortBy);
    }
  } else {
    tcHeadwordAttrCache headword;
    tcSortedEntry* row = PlainRow(entry, headword);
    if (m_bShownOrder)
      first = ShownOrderPosition(section, row);
    else
      place(row, row->GetValAttr());
  }
  if (filterActive) ++m_nAddedUnderFilter;
  return first;
}

int tcEntryRows::RemoveEntry(const tcEntry* entry) {
  if (!entry) return -1;
  if (InBulkRemoval()) {
    if (!m_bBulkRowIndexBuilt) {
      for (size_t i = 0; i < m_apSorted.size(); ++i)
        if (m_apSorted[i] && m_apSorted[i]->GetEntry()) m_BulkRowIndex[m_apSorted[i]->GetEntry()].push_back(i);
      m_bBulkRowIndexBuilt = true;
    }
    auto it = m_BulkRowIndex.find(entry);
    if (it == m_BulkRowIndex.end()) return -1;
    const int first = it->second.empty() ? -1 : static_cast<int>(it->second.front());
    for (size_t i : it->second) {
      DeleteRow(m_apSorted[i]);
      m_apSorted[i] = nullptr;
      ++m_nEmptiedRows;
    }
    m_BulkRowIndex.erase(it);
    return first;
  }
  int first = -1;
  size_t out = 0;
  for (size_t i = 0; i < m_apSorted.size(); ++i) {
    tcSortedEntry* r = m_apSorted[i];
    if (r->GetEntry() == entry) {
      if (first < 0) first = static_cast<int>(i);
      DeleteRow(r);
    } else {
      m_apSorted[out++] = r;
    }
  }
  m_apSorted.resize(out);
  return first;
}

int tcEntryRows::RemoveNodeRows(const tcNode* node, const tcLanguage* section, std::vector<tcEntry*>* plain) {
  if (!node) return 0;
  CloseUpRemovedRows();
  int removed = 0;
  std::vector<tcEntry*> touched;
  std::map<const tcEntry*, int> kept;
  size_t out = 0;
  for (size_t i = 0; i < m_apSorted.size(); ++i) {
    tcSortedEntry* r = m_apSorted[i];
    tcEntry* e = r->GetEntry();
    if (e && (e == node || r->GetValNode() == node)) {
      if (e != node && std::find(touched.begin(), touched.end(), e) == touched.end()) touched.push_back(e);
      DeleteRow(r);
      ++removed;
      continue;
    }
    if (e) ++kept[e];
    m_apSorted[out++] = r;
  }
  m_apSorted.resize(out);
  for (tcEntry* e : touched)
    if (!kept.count(e)) {
      FindEntryInsertPosition(section, m_apSorted, new tcSortedEntry(e, L"-"), m_pSortBy);
      if (plain) plain->push_back(e);
    }
  return removed;
}

int tcEntryRows::ListAgain(const std::vector<tcEntry*>& entries, const tcLanguage* section) {
  if (entries.empty()) return -1;
  CloseUpRemovedRows();
  const std::unordered_set<const tcEntry*> wanted(entries.begin(), entries.end());
  std::unordered_set<const tcEntry*> listed;
  int first = -1;
  size_t out = 0;
  for (size_t i = 0; i < m_apSorted.size(); ++i) {
    tcSortedEntry* r = m_apSorted[i];
    tcEntry* e = r->GetEntry();
    if (e && wanted.count(e)) {
      if (first < 0) first = static_cast<int>(i);
      listed.insert(e);
      DeleteRow(r);
      continue;
    }
    m_apSorted[out++] = r;
  }
  m_apSorted.resize(out);
  for (tcEntry* e : entries)
    if (listed.erase(e)) {
      const int at = InsertEntry(e, section, false);
      if (at >= 0 && (first < 0 || at < first)) first = at;
    }
  return first;
}

bool tcEntryRows::Swap(const tcEntry* a, const tcEntry* b, int& rowA, int& rowB, bool& exactOne) {
  CloseUpRemovedRows();
  std::vector<int> ia, ib;
  GetLBCurrentIndexes(a, ia);
  GetLBCurrentIndexes(b, ib);
  // Set even when the result is false. It tells the caller whether exchanging the two rows covers
  // both entries completely, since only the first row of each is exchanged.
  exactOne = ia.size() == 1 && ib.size() == 1;
  if (ia.empty() || ib.empty()) return false;
  rowA = ia[0];
  rowB = ib[0];
  std::swap(m_apSorted[static_cast<size_t>(rowA)], m_apSorted[static_cast<size_t>(rowB)]);
  return true;
}

int tcEntryRows::ResortRow(const tcEntry* entry, const tcNode* node, int preferredRow, const tcLanguage* section) {
  CloseUpRemovedRows();
  auto holds = [&](int i) {
    tcSortedEntry* r = GetRow(i);
    return r && r->GetEntry() == entry && r->GetValNode() == node;
  };
  int row = holds(preferredRow) ? preferredRow : -1;
  for (int i = 0; row < 0 && i < GetNum(); ++i)
    if (holds(i)) row = i;
  if (row < 0) return -1;
  tcSortedEntry* r = m_apSorted[static_cast<size_t>(row)];
  m_apSorted.erase(m_apSorted.begin() + row);
  if (m_bShownOrder) return ShownOrderPosition(section, r);
  return FindEntryInsertPosition(section, m_apSorted, r, m_pSortBy);
}

int tcEntryRows::QuickSearch(const std::wstring& text, const tcLanguage* section) const {
  const int n = GetNum();
  if (n == 0) return -1;
  // A list in the order of what the user sees is searched by that.
  auto value = [this](int i) { return m_bShownOrder ? ShownValue(GetRow(i)) : GetRowValue(i); };
  int lo = 0, hi = n - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = CompareValues(value(mid), text, section);
    if (c == 0) {
      lo = mid;
      while (lo > 0 && CompareValues(value(lo - 1), text, section) == 0) --lo;
      break;
    }
    if (c > 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return std::min(lo, n - 1);
}

tcAttribute* tSortByTheUserSees(const tcDocument* doc, tcAttribute* sortBy) {
  if (!sortBy || !tFieldHiddenFromUser(doc, sortBy->GetOwnerElement(), sortBy)) return sortBy;
  const tcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  const tcSpecialType* terms = dtd ? dtd->FindSpecial(SPECIAL_TERM_TERM) : nullptr;
  if (!terms) return nullptr;
  for (const tcAttributeDesc& d : terms->aDesc) {
    tcElement* element = dtd->FindElementByID(d.element_id);
    tcAttribute* term = element ? element->FindAttributeByID(d.attr_id) : nullptr;
    if (term && !tFieldHiddenFromUser(doc, element, term)) return term;
  }
  return nullptr;
}

std::wstring tEntryDisplayText(const tcEntry* entry, const tcEntryRows& rows, const tcAttribute* indexBy,
                               bool withMark) {
  if (!entry) return L"(null)";
  indexBy = tSortByTheUserSees(entry->GetDoc(), const_cast<tcAttribute*>(indexBy));
  std::wstring text;
  if (indexBy) {
    text = L"-";
    if (rows.FindFirstRow(entry) >= 0 && indexBy->GetOwnerElement()) {
      tcNode* first = tGetFirstNodeOfTypeInTree(const_cast<tcEntry*>(entry), indexBy->GetOwnerElement()->GetID());
      if (first && !tFieldHiddenFromUser(tGetNodeDoc(first), first->GetElement(), indexBy)) {
        std::wstring v = first->GetAttributeDeprecatedAsString(indexBy);
        if (!v.empty()) text = v;
      }
    }
  } else {
    text = tHeadwordShownToUser(entry);
  }
  text = tMarkupToUserText(text, teUserText::Line);
  if (withMark && entry->HasChanged()) text += L" (*)";
  return text;
}

int tCurrentEntryListIndex(const tcEntryRows& rows, const tcEntry* selected, int controlSelected, bool nodeRows) {
  // Rows of units have no entry to compare, so the control's own selection counts.
  if (nodeRows) return controlSelected;
  if (!selected) return -1;
  if (tcSortedEntry* r = rows.GetRow(controlSelected))
    if (r->GetEntry() == selected) return controlSelected;
  return rows.FindFirstRow(selected);
}
