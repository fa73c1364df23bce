/*
 * Keeps a sorted list of tagged entry IDs, gathers a section's entries for batch actions, and
 * maintains a most-recent-first entry list that can be stored as text. Single tags go through a
 * binary search and bulk changes merge two sorted ID ranges, so both depend on the ID list staying
 * ascending and free of duplicates. The gathering functions append to the caller's vector without
 * clearing it. Tags hold IDs, but the recent list holds plain pointers it does not own, so an
 * entry has to be removed from it before it is destroyed.
 */
#include "common/EntrySets.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "common/RequestLoad.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"

long tcTagSet::Search(uint32_t id) const {
  long lo = 0, hi = static_cast<long>(m_aIDs.size()) - 1;
  while (lo <= hi) {
    const long mid = (lo + hi) / 2;
    if (m_aIDs[static_cast<size_t>(mid)] < id)
      lo = mid + 1;
    else if (m_aIDs[static_cast<size_t>(mid)] > id)
      hi = mid - 1;
    else
      return mid;
  }
  // In {3, 7, 9} a search for 8 ends with lo = 2 and returns -3; Tag turns that back into 2 and
  // inserts before the 9. The extra -1 keeps a miss at the front (-1) apart from a hit at index 0.
  return -lo - 1;
}

void tcTagSet::Tag(const tcEntry* entry) {
  if (!entry) return;
  const long i = Search(entry->GetID());
  if (i < 0) m_aIDs.insert(m_aIDs.begin() + (-i - 1), entry->GetID());
}

void tcTagSet::Untag(const tcEntry* entry) {
  if (!entry) return;
  const long i = Search(entry->GetID());
  if (i >= 0) m_aIDs.erase(m_aIDs.begin() + i);
}

bool tcTagSet::IsTagged(const tcEntry* entry) const { return entry && IsTaggedID(entry->GetID()); }
bool tcTagSet::IsTaggedID(uint32_t id) const { return Search(id) >= 0; }

namespace {
// The entries' IDs, ascending, each once.
std::vector<uint32_t> SortedIDs(const std::vector<tcEntry*>& entries) {
  std::vector<uint32_t> ids;
  ids.reserve(entries.size());
  for (const tcEntry* e : entries)
    if (e) ids.push_back(e->GetID());
  std::sort(ids.begin(), ids.end());
  // Duplicates must go: an untagged entry given twice would otherwise put its ID into the set
  // twice after a union or symmetric difference.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// The set merged with the entries' IDs by a sorted-range operation.
template <class Merge>
void MergeIDs(std::vector<uint32_t>& set, const std::vector<tcEntry*>& entries, Merge merge) {
  const std::vector<uint32_t> ids = SortedIDs(entries);
  // The standard set operations must not write over their own input, so the result is built apart
  // and swapped in.
  std::vector<uint32_t> out;
  out.reserve(set.size() + ids.size());
  merge(set.begin(), set.end(), ids.begin(), ids.end(), std::back_inserter(out));
  set.swap(out);
}
}  // namespace

void tcTagSet::Invert(const std::vector<tcEntry*>& entries) {
  // With {2, 5} tagged and entries 5 and 8 given, 5 lies in both ranges and drops out, 8 is added
  // and 2 stays, giving {2, 8}.
  MergeIDs(m_aIDs, entries, [](auto... a) { return std::set_symmetric_difference(a...); });
}

void tcTagSet::TagAll(const std::vector<tcEntry*>& entries) {
  MergeIDs(m_aIDs, entries, [](auto... a) { return std::set_union(a...); });
}

void tcTagSet::UntagAll(const std::vector<tcEntry*>& entries) {
  MergeIDs(m_aIDs, entries, [](auto... a) { return std::set_difference(a...); });
}

namespace {
const tcLanguage* AsSection(const tcNode* n) {
  return n && n->IsKindOfClass(NODE_SECTION) ? static_cast<const tcLanguage*>(n) : nullptr;
}
}  // namespace

void tGetEntriesAll(const tcNode* sectionNode, std::vector<tcEntry*>& out) {
  const tcLanguage* s = AsSection(sectionNode);
  if (!s) return;
  out.reserve(out.size() + static_cast<size_t>(s->GetNumEntries()));
  for (int i = 0; i < s->GetNumEntries(); ++i)
    if (tcEntry* e = s->GetEntry(i)) out.push_back(e);
}

void tGetEntriesFiltered(tcDocument* doc, const tcNode* sectionNode, std::vector<tcEntry*>& out) {
  const tcLanguage* s = AsSection(sectionNode);
  if (!s) return;
  int index = s->FindOurIndex();
  // A section without an index uses filter 0. Without a document or a filter, the loop below takes
  // every entry that loads.
  tcFilter* filter = doc ? doc->GetCurrentFilter(index < 0 ? 0 : index) : nullptr;
  for (int i = 0; i < s->GetNumEntries(); ++i) {
    tcEntry* e = s->GetEntry(i);
    if (!e || !tRequestLoadSafe(e)) continue;
    if (!filter || filter->Pass(e, nullptr)) out.push_back(e);
  }
}

void tGetEntriesSelected(const tcNode* sectionNode, tcEntry* selected, std::vector<tcEntry*>& out) {
  if (AsSection(sectionNode) && selected) out.push_back(selected);
}

void tGetEntriesTagged(const tcNode* sectionNode, const tcTagSet& tags, std::vector<tcEntry*>& out) {
  const tcLanguage* s = AsSection(sectionNode);
  if (!s || tags.GetNumTagged() == 0) return;
  // Walking the section instead of the IDs gives section order and passes over tagged IDs that
  // have no entry here.
  for (int i = 0; i < s->GetNumEntries(); ++i) {
    tcEntry* e = s->GetEntry(i);
    if (tags.IsTagged(e)) out.push_back(e);
  }
}

int tcRecentEntries::Find(const tcEntry* entry) const {
  auto it = std::find(m_aEntries.begin(), m_aEntries.end(), entry);
  return it == m_aEntries.end() ? -1 : static_cast<int>(it - m_aEntries.begin());
}

tcEntry* tcRecentEntries::Get(int i) const {
  return i >= 0 && i < GetNum() ? m_aEntries[static_cast<size_t>(i)] : nullptr;
}

int tcRecentEntries::Add(tcEntry* entry) {
  // Removing first prevents a second row for the same entry: adding C to [A, B, C] gives [C, A, B]
  // and returns 2.
  const int old = Remove(entry);
  m_aEntries.insert(m_aEntries.begin(), entry);
  if (GetNum() > kMaxRecent) m_aEntries.pop_back();
  return old;
}

int tcRecentEntries::Remove(const tcEntry* entry) {
  const int i = Find(entry);
  if (i >= 0) m_aEntries.erase(m_aEntries.begin() + i);
  return i;
}

std::wstring tcRecentEntries::ToConfigString() const {
  std::wstring s;
  for (tcEntry* e : m_aEntries) {
    if (!e) continue;
    if (!s.empty()) s += L",";
    s += std::to_wstring(e->GetID());
  }
  return s;
}

void tcRecentEntries::LoadFromConfigString(const std::wstring& text, const tcLanguage* section) {
  if (!section) return;
  size_t pos = 0;
  // Skipped items count toward the limit too. In "12,x,12" the first item is appended if the
  // section has entry 12, "x" parses as 0 and is skipped, and the repeat is already listed. After
  // the last item pos is size + 1, which ends the loop.
  for (int item = 0; item < kMaxRecent && pos <= text.size(); ++item) {
    size_t comma = text.find(L',', pos);
    if (comma == std::wstring::npos) comma = text.size();
    const std::wstring part = text.substr(pos, comma - pos);
    pos = comma + 1;
    const long id = std::wcstol(part.c_str(), nullptr, 10);
    if (id <= 0) continue;
    tcEntry* e = section->FindEntryByID(static_cast<uint32_t>(id));
    if (!e || Find(e) >= 0) continue;
    m_aEntries.push_back(e);
  }
}
