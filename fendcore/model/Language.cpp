#include "fendcore/model/Language.h"

#include <algorithm>
#include <cstring>

#include "fendcore/base/PackedText.h"
#include "fendcore/base/Prefetch.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/Threads.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Headwords.h"
#include "fendcore/model/Query.h"
#include "fendcore/model/References.h"
#include "fendcore/words/StrSearch.h"

namespace {
// A new document's references stamp (tcDocument::GetReferencesStamp): it has
// not moved while no references node has joined the document.
constexpr uint64_t kFirstReferencesStamp = 1;

// Appends an entry's headword (as GetLemmaSignL gives it) to text, which the
// caller empties and reuses: no string is made per entry. Most headwords are
// stored text, unpacked straight from the node; a list value is shown by
// its item's text.
void AppendHeadword(const tcEntry* e, std::wstring& text) {
  const tcPackedValue* v = e->GetStoredPacked(1);
  if (!v) return;
  const tcElement* element = e->GetElement();
  const tcAttribute* a = element ? element->FindAttributeByID(1) : nullptr;
  if (a && a->IsList()) {
    text += e->GetLemmaSignL();
    return;
  }
  const std::string_view packed = v->view();
  tUnpackTextAppend(text, packed.data(), packed.size());
}
}  // namespace

int tcLanguage::CmpLemmaSignsSS(const std::wstring& a, const std::wstring& b) const {
  int r = tCmpHeadwordsBySection(this, a, b);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int tcLanguage::CmpLemmaSigns(const tcEntry* a, const tcEntry* b) const {
  int r = CmpLemmaSignsSS(a->GetLemmaSignL(), b->GetLemmaSignL());
  if (r) return r;
  int ha = a->GetHomNum(), hb = b->GetHomNum();
  return ha < hb ? -1 : ha > hb ? 1 : 0;
}

int tcLanguage::GetIndex() const { return GetDoc() ? GetDoc()->GetSectionIndex(this) : -1; }

tcEntry* tcLanguage::GetEntry(int i) const {
  tcNode* n = GetChild(i);
  return n && n->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(n) : nullptr;
}

tcEntry* tcLanguage::FindEntryByID(uint32_t id) const {
  tcNode* n = GetDoc() ? GetDoc()->FindNodeByID(id) : nullptr;
  if (!n) {
    for (tcNode* c : Kids())
      if (c->GetID() == id) n = c;
  }
  return n && n->GetParent() == this && n->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(n) : nullptr;
}

int tcLanguage::FindLemmaIndex(const tcEntry* e) const { return FindIndex(e); }

tcLanguage::~tcLanguage() {
  // The node destructor frees m_Children: the held entries go with them, in
  // no particular order.
  for (const tsHeld& held : m_Held) m_Children.push_back(held.entry);
  m_Held.clear();
  m_bHasHeld = false;
  m_bHeldChildren = 0;
}

int tcLanguage::PlaceCmp(const tcNode* child, uint64_t key, const tsPlace& place) const {
  if (place.keyed && key != place.key) return key < place.key ? -1 : 1;
  if (!child->IsKindOfClass(NODE_ENTRY)) return -1;  // other children come first
  const tcEntry* e = static_cast<const tcEntry*>(child);
  const int c = CmpLemmaSignsSS(e->GetLemmaSignL(), place.text);
  if (c) return c;
  const int hom = e->GetHomNum();
  return hom < place.hom ? -1 : hom > place.hom ? 1 : 0;
}

int tcLanguage::LowerBoundInList(const tsPlace& place, int end) const {
  // Children other than entries (error nodes a parse left, text) may stand
  // anywhere among the entries and have no place in their order: a probe that
  // lands on one compares the next entry instead, and the run it stepped over
  // leaves the range either way, so each child is stepped over once at most.
  // The bound is the index of the first entry not below `place` (after the
  // other children before it), or `end`. Entries before lo are below it; no
  // entry stands in [hi, best).
  int lo = 0, hi = end, best = end;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    int at = mid;
    while (at < hi && !m_Children[at]->IsKindOfClass(NODE_ENTRY)) ++at;
    if (at == hi) {
      hi = mid;
    } else if (PlaceCmp(m_Children[at], place.keyed ? m_SortKeys[at] : 0, place) < 0) {
      lo = at + 1;
    } else {
      best = at;
      hi = mid;
    }
  }
  return best;
}

int tcLanguage::LowerBound(const std::wstring& text, int homNum) const {
  const int n = (int)Kids().size();
  tcLanguage* self = const_cast<tcLanguage*>(this);
  const bool keyed = !m_nBulk && self->UseSortKeys(false);
  uint64_t key = 0;
  if (keyed) tHeadwordSortPrefixBySection(this, text, key);
  return LowerBoundInList({text, homNum, key, keyed}, m_nBulk ? std::min(m_nSortedPrefix, n) : n);
}

bool tcLanguage::UseSortKeys(bool build) {
  // Keys stand for the collation of the section's language; a sort method
  // has only its comparison.
  if (m_pSortMethod) {
    if (m_bKeyedChildren) DropSortKeys();
    return false;
  }
  const std::wstring language = tGetXMLLang(this);
  if (m_bKeyedChildren && language == m_sKeysLanguage) return true;
  if (m_bKeyedChildren) DropSortKeys();
  if (!build) return false;
  // Entries held back carry no keys: they join the list first.
  MergeHeldEntries();
  const size_t n = m_Children.size();
  if (!tHeadwordSortPrefixesBySection(
          this, n,
          [&](size_t i, std::wstring& text) {
            if (m_Children[i]->IsKindOfClass(NODE_ENTRY)) AppendHeadword(static_cast<tcEntry*>(m_Children[i]), text);
          },
          m_SortKeys))
    return false;
  for (size_t i = 0; i < n; ++i)
    if (!m_Children[i]->IsKindOfClass(NODE_ENTRY)) m_SortKeys[i] = 0;
  m_sKeysLanguage = language;
  m_bKeyedChildren = 1;
  return true;
}

uint64_t tcLanguage::SortKeyOf(const tcNode* child) const {
  uint64_t key = 0;
  if (child->IsKindOfClass(NODE_ENTRY))
    tHeadwordSortPrefixBySection(this, static_cast<const tcEntry*>(child)->GetLemmaSignL(), key);
  return key;
}

void tcLanguage::DropSortKeys() {
  m_bKeyedChildren = 0;
  std::vector<uint64_t>().swap(m_SortKeys);
  m_sKeysLanguage.clear();
}

void tcLanguage::KeyChildLinked(int index, const tcNode* child) {
  m_SortKeys.insert(m_SortKeys.begin() + index, SortKeyOf(child));
}

void tcLanguage::KeyChildUnlinked(int index) { m_SortKeys.erase(m_SortKeys.begin() + index); }

void tcLanguage::KeyChildrenUnlinked(int index, int count) {
  m_SortKeys.erase(m_SortKeys.begin() + index, m_SortKeys.begin() + index + count);
}

void tcLanguage::KeyChildrenRebuilt(const std::vector<tcNode*>& children, const std::vector<int>& from) {
  std::vector<uint64_t> keys;
  keys.reserve(children.size());
  for (size_t i = 0; i < children.size(); ++i)
    keys.push_back(from[i] >= 0 ? m_SortKeys[(size_t)from[i]] : SortKeyOf(children[i]));
  m_SortKeys.swap(keys);
}

void tcLanguage::KeyChildHeadwordChanged(const tcNode* child) {
  const int i = child->FindOurIndex();  // merges held entries
  if (i >= 0 && i < (int)m_SortKeys.size()) m_SortKeys[i] = SortKeyOf(child);
}

namespace {
// The section whose held entries this thread is merging: a look at its
// children from inside the merge sees the list as it stood.
thread_local const tcLanguage* t_pMerging = nullptr;
}  // namespace

void tcLanguage::MergeHeldEntries() {
  // Every look at the children merges first, readers' too, and a document
  // has readers on several threads at once (the document server's): one
  // merges, the others wait for it and find nothing left to merge.
  if (!m_bHasHeld.load(std::memory_order_acquire) || t_pMerging == this) return;
  std::lock_guard<std::mutex> lock(m_HeldMutex);
  if (!m_bHasHeld.load(std::memory_order_relaxed)) return;
  struct tsMerging {
    explicit tsMerging(const tcLanguage* s) { t_pMerging = s; }
    ~tsMerging() { t_pMerging = nullptr; }
  } merging(this);
  if (m_Held.size() > 1) {
    // Held entries come in the order they were inserted. Each goes where
    // inserting them one at a time puts it: by the child it goes before, then
    // by key prefix and headword, then by homonym number (none after every
    // number); of equal ones, an entry without a number after those inserted
    // before it, a numbered one before them (it went before the first entry
    // not before it).
    const size_t count = m_Held.size();
    std::vector<uint32_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = (uint32_t)i;
    auto homOf = [](const tcEntry* e) {
      const int hom = e->GetHomNum();
      return hom == 0 ? 0x7FFFFFFF : hom;
    };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      const tsHeld& x = m_Held[a];
      const tsHeld& y = m_Held[b];
      if (x.before != y.before) return x.before < y.before;
      if (x.key != y.key) return x.key < y.key;  // 0 for all without keys
      const int c = CmpLemmaSignsSS(x.entry->GetLemmaSignL(), y.entry->GetLemmaSignL());
      if (c != 0) return c < 0;
      const int hx = homOf(x.entry), hy = homOf(y.entry);
      if (hx != hy) return hx < hy;
      return hx == 0x7FFFFFFF ? a < b : a > b;
    });
    std::vector<tsHeld> sorted;
    sorted.reserve(count);
    for (uint32_t i : order) sorted.push_back(m_Held[i]);
    m_Held.swap(sorted);
  }
  // From the back: each child moves once, by the number of held entries
  // that go before it, a run of children between two held entries at a time.
  const size_t n = m_Children.size(), h = m_Held.size();
  const bool keyed = m_bKeyedChildren;
  // The list grows by half when it must: growing it to the exact size made
  // every merge copy the whole list into fresh memory.
  if (n + h > m_Children.capacity()) m_Children.reserve(std::max(n + h, n + n / 2));
  if (keyed && n + h > m_SortKeys.capacity()) m_SortKeys.reserve(std::max(n + h, n + n / 2));
  m_Children.resize(n + h);
  if (keyed) m_SortKeys.resize(n + h);
  tcNode** children = m_Children.data();
  uint64_t* keys = keyed ? m_SortKeys.data() : nullptr;
  size_t from = n, to = n + h;
  for (size_t j = h; j-- > 0;) {
    const tsHeld& held = m_Held[j];
    if (from > held.before) {
      const size_t run = from - held.before;
      from -= run;
      to -= run;
      std::memmove(children + to, children + from, run * sizeof *children);
      if (keyed) std::memmove(keys + to, keys + from, run * sizeof *keys);
    }
    --to;
    children[to] = held.entry;
    if (keyed) keys[to] = held.key;
    held.entry->SetIndexHint((uint32_t)to);
  }
  m_Held.clear();
  m_bHasHeld.store(false, std::memory_order_release);
}

int tcLanguage::FindEntries(const std::wstring& text, std::vector<tcEntry*>& out) const {
  size_t before = out.size();
  const tcChildList& kids = Kids();
  int sorted = m_nBulk ? std::min(m_nSortedPrefix, (int)kids.size()) : (int)kids.size();
  // Homonyms may have other children (error nodes) between them.
  for (int i = LowerBound(text, -1); i < sorted; ++i) {
    tcEntry* e = GetEntry(i);
    if (!e) continue;
    if (CmpLemmaSignsSS(e->GetLemmaSignL(), text) != 0) break;
    out.push_back(e);
  }
  for (int i = sorted; i < (int)kids.size(); ++i) {
    tcEntry* e = GetEntry(i);
    if (e && CmpLemmaSignsSS(e->GetLemmaSignL(), text) == 0) out.push_back(e);
  }
  return (int)(out.size() - before);
}

std::vector<tcEntry*> tcLanguage::FindEntries(const std::wstring& text) const {
  std::vector<tcEntry*> v;
  FindEntries(text, v);
  return v;
}

int tcLanguage::FindEntriesInexact(const std::wstring& text, std::vector<tcEntry*>& out) const {
  size_t before = out.size();
  for (tcNode* c : Kids())
    if (c->IsKindOfClass(NODE_ENTRY) && tHeadwordsMatchInexactly(static_cast<tcEntry*>(c)->GetLemmaSignL(), text))
      out.push_back(static_cast<tcEntry*>(c));
  return (int)(out.size() - before);
}

bool tcLanguage::EntryExists(const std::wstring& text) const {
  if (m_nBulk) return !FindEntries(text).empty();
  int i = LowerBound(text, -1);
  tcEntry* e = GetEntry(i);
  return e && CmpLemmaSignsSS(e->GetLemmaSignL(), text) == 0;
}

int tcLanguage::FindAllExactHomonyms(const tcEntry* e, std::vector<tcEntry*>& out) const {
  if (!e) return 0;
  const std::wstring sign = e->GetLemmaSignL();
  // An entry without a headword (a termbase concept is known by its terms)
  // is nobody's homonym.
  if (sign.empty()) {
    if (e->GetParent() != this) return 0;
    out.push_back(const_cast<tcEntry*>(e));
    return 1;
  }
  return FindEntries(sign, out);
}

bool tcLanguage::InsertEntry(tcEntry* e) {
  if (!e || e->GetParent() || IsDescendantOf(e)) return false;
  if (m_nBulk) {
    AddChildLast(e);
    return true;
  }
  // An entry without a number goes after the entries of the same headword.
  const int hom = e->GetHomNum() == 0 ? 0x7FFFFFFF : e->GetHomNum();
  const std::wstring text = e->GetLemmaSignL();
  const bool keyed = UseSortKeys(true);
  uint64_t key = 0;
  if (keyed) tHeadwordSortPrefixBySection(this, text, key);
  const tsPlace place{text, hom, key, keyed};
  const int n = (int)m_Children.size();
  // Sorted input appends in O(1) (after an equal last entry, too). Held
  // entries each go before a child of the list, so its last child is the
  // last entry of the section.
  // An entry goes after the other children that follow the last entry.
  int last = n - 1;
  while (last >= 0 && !m_Children[last]->IsKindOfClass(NODE_ENTRY)) --last;
  if (last < 0 || PlaceCmp(m_Children[last], keyed ? m_SortKeys[last] : 0, place) <= 0) {
    m_Children.push_back(e);
    if (keyed) m_SortKeys.push_back(key);
    AttachChild(e, n);
    return true;
  }
  // Any other is held back with the index of the child it goes before
  // (appending does not move the children before it); the merge puts the
  // entries held for one place in their order among themselves. Probes read
  // only the key array.
  m_Held.push_back({(uint32_t)LowerBoundInList(place, n), key, e});
  m_bHasHeld.store(true, std::memory_order_release);
  // Looks at the children ask the section from now on (the flag stays:
  // readers must not write the node's flags).
  m_bHeldChildren = 1;
  AttachChild(e, n);
  // A merge costs the length of the list and sorts the held entries: with
  // as many held as a third of the list, each insertion pays O(log n).
  const size_t held = m_Held.size();
  if (held > 32 && 3 * held > (size_t)n) MergeHeldEntries();
  return true;
}

void tcLanguage::BeginBulkInsert() {
  if (m_nBulk++ == 0) {
    m_nSortedPrefix = GetNumChildren();
    // Appending entries make no keys; the sort at the end does.
    if (m_bKeyedChildren) DropSortKeys();
  }
}

void tcLanguage::EndBulkInsert() {
  if (m_nBulk <= 0 || --m_nBulk > 0) return;
  if (m_nSortedPrefix < GetNumChildren()) ResortEntries(false, false, false);
}

bool tcLanguage::RemoveLemma(tcEntry* e) {
  if (!e || e->GetParent() != this) return false;
  e->RemoveNode();
  return true;
}

int tcLanguage::FixHomonymNumbers(const tcEntry* e, bool notify, std::vector<tcEntry*>* affected) {
  std::vector<tcEntry*> group;
  FindAllExactHomonyms(e, group);
  int changed = 0;
  for (size_t i = 0; i < group.size(); ++i) {
    int want = group.size() == 1 ? 0 : (int)i + 1;
    if (group[i]->GetHomNum() == want) continue;
    group[i]->SetHomNum(want);
    ++changed;
    if (affected) affected->push_back(group[i]);
    if (notify) Evt_LemmaHomNumChanged.Trigger(nullptr, group[i]);
  }
  return changed;
}

namespace {

// The number the entry at place k of a group of n takes: 1..n, 0 alone.
int HomonymNumberAt(size_t k, size_t n) { return n == 1 ? 0 : static_cast<int>(k) + 1; }

}  // namespace

void tcLanguage::ForEachHomonymGroup(const std::function<void(std::vector<tcEntry*>&)>& visit) const {
  // One pass over the section; each headword is read once.
  const int n = (int)Kids().size();
  std::vector<tcEntry*> group;
  std::wstring groupSign;
  auto close = [&] {
    if (!group.empty()) visit(group);
    group.clear();
  };
  for (int i = 0; i < n; ++i) {
    tcEntry* e = GetEntry(i);
    // Another child between homonyms (an error node) leaves them one group.
    if (!e) continue;
    std::wstring sign = e->GetLemmaSignL();
    // Entries without a headword (termbase concepts) are never homonyms.
    if (!group.empty() && (sign.empty() || CmpLemmaSignsSS(groupSign, sign) != 0)) close();
    if (group.empty()) groupSign = std::move(sign);
    group.push_back(e);
    if (groupSign.empty()) close();
  }
  close();
}

int tcLanguage::FixHomonymNumbers(bool notify) {
  int changed = 0;
  ForEachHomonymGroup([&](std::vector<tcEntry*>& group) {
    for (size_t k = 0; k < group.size(); ++k) {
      const int want = HomonymNumberAt(k, group.size());
      if (group[k]->GetHomNum() == want) continue;
      group[k]->SetHomNum(want);
      ++changed;
      if (notify) Evt_LemmaHomNumChanged.Trigger(nullptr, group[k]);
    }
  });
  return changed;
}

std::vector<std::vector<tcEntry*>> tcLanguage::MisnumberedHomonymGroups() const {
  std::vector<std::vector<tcEntry*>> groups;
  ForEachHomonymGroup([&](std::vector<tcEntry*>& group) {
    for (size_t k = 0; k < group.size(); ++k)
      if (group[k]->GetHomNum() != HomonymNumberAt(k, group.size())) {
        groups.push_back(group);
        return;
      }
  });
  return groups;
}

void tcLanguage::OnLemmaSignChanged(tcEntry* e, std::vector<tcEntry*>& affected, bool notify) {
  if (!e || e->GetParent() != this) return;
  int old = e->FindOurIndex();
  // The old headword's group (if any) lies next to the old place.
  tcEntry* before = GetEntry(old - 1);
  tcEntry* after = GetEntry(old + 1);
  RemoveChildByIndex(old);
  e->SetHomNum(0);
  int pos = LowerBound(e->GetLemmaSignL(), 0x7FFFFFFF);
  InsertChild(e, pos);
  if (pos != old) affected.push_back(e);
  FixHomonymNumbers(e, notify, &affected);
  for (tcEntry* o : {before, after})
    if (o && CmpLemmaSignsSS(o->GetLemmaSignL(), e->GetLemmaSignL()) != 0) FixHomonymNumbers(o, notify, &affected);
  std::sort(affected.begin(), affected.end());
  affected.erase(std::unique(affected.begin(), affected.end()), affected.end());
}

bool tcLanguage::AppendEntrySortKey(const tcEntry* e, std::string& key, bool* empty) const {
  if (m_pSortMethod) return false;
  return AppendEntrySortKey(e, tGetXMLLang(this), key, empty);
}

bool tcLanguage::AppendEntrySortText(const tcEntry* e, std::wstring& text) const {
  if (m_pSortMethod) return false;
  if (e) AppendHeadword(e, text);
  return true;
}

bool tcLanguage::AppendEntrySortKey(const tcEntry* e, const std::wstring& language, std::string& key,
                                    bool* empty, std::string* headword, bool* headwordKept) const {
  if (m_pSortMethod) return false;
  std::wstring text;
  if (e) AppendHeadword(e, text);
  if (empty) *empty = text.empty();
  if (!tHeadwordSortKeyBySection(this, language, text, key)) return false;
  if (headword) {
    const bool kept = tAppendScalarsAsUTF8(*headword, text.data(), text.size());
    if (headwordKept) *headwordKept = kept;
  }
  return true;
}

namespace {

// A walk over nodes i < end (nodeAt(i)) that reads or writes each one's
// values: the node is asked for two steps ahead, then, once it is at hand,
// its block of values one step ahead.
template <bool forWrite, class NodeAt>
void AskAheadForValues(size_t i, size_t end, NodeAt nodeAt) {
  if (i + 2 * kPrefetchAhead < end) tPrefetchObject(nodeAt(i + 2 * kPrefetchAhead));
  if (i + kPrefetchAhead < end) __builtin_prefetch(nodeAt(i + kPrefetchAhead)->GetAttributeValues().begin(), forWrite);
}

// The sort of a section's children by the collation of its language (no
// sort method): headwords order by their keys' bytes, then collation-equal
// ones by their characters, then by homonym number: the order
// CmpLemmaSigns gives. Other children go first, in their order. The
// headwords are not kept, nor the whole keys: a tie of prefixes reads the
// headwords of its run again, but for those the caller kept.
class tcKeyedResort {
 public:
  // Entries from which the sort reads, sorts and numbers in parts on
  // several threads.
  static constexpr size_t kEntriesPerPart = 20000;

  // The children as the sort leaves them, each entry with its key prefix.
  struct tsKeyed {
    uint64_t prefix;
    uint32_t index;  // into the children as before the sort
    int32_t hom;
  };

  tcKeyedResort(const tcLanguage* section, tcChildList& children, size_t n, std::vector<uint64_t>& prefixes,
                const tsKnownSortKeys* known, bool useKnown, bool fixHomonyms)
      : m_section(section), m_children(children), m_prefixes(prefixes), m_n(n), m_known(known),
        m_useKnown(useKnown), m_fixHomonyms(fixHomonyms) {}

  // Each headword is read once and made into its key, of which only the
  // first eight bytes are kept, as a number (they order as the bytes do, a
  // key's end as 0, and no key holds a 0 byte). The section's key array
  // holds them meanwhile (it gets the sorted ones at the end), so no other
  // array of the section's size is made. Keys made before (for this
  // collation) are taken as they are; only the other children's headwords
  // are read and made into keys here. False when the collation makes no
  // keys.
  bool MakePrefixes() {
    std::vector<uint32_t> unknown;  // with keys made before: the children without one
    if (m_useKnown) {
      m_prefixes.assign(m_n, 0);
      std::string_view key;
      bool empty = false;
      for (size_t i = 0; i < m_n; ++i) {
        if (KnownAt(i, key, empty))
          m_prefixes[i] = tSortKeyPrefix(key.data(), key.size());
        else
          unknown.push_back((uint32_t)i);
      }
    }
    std::vector<uint64_t> made;
    if (!tHeadwordSortPrefixesBySection(
            m_section, m_useKnown ? unknown.size() : m_n,
            [&](size_t i, std::wstring& text) {
              if (tcEntry* e = EntryAt(m_useKnown ? unknown[i] : i)) AppendHeadword(e, text);
            },
            m_useKnown ? made : m_prefixes))
      return false;
    for (size_t k = 0; k < unknown.size(); ++k) m_prefixes[unknown[k]] = made[k];
    return true;
  }

  // The entries sort as records of their prefix, homonym number and index,
  // first by prefix alone (then index). Many entries are read and sorted in
  // parts on several threads (the reads only read the entries), and the
  // parts merged: the order one sort gives.
  void OrderByPrefix() {
    const int parts = tPartsFor(m_n, kEntriesPerPart);
    std::vector<std::vector<tsKeyed>> partOrder(static_cast<size_t>(parts));
    std::vector<std::vector<tcNode*>> partOthers(static_cast<size_t>(parts));
    const bool homonyms = m_known && m_known->homonym;
    auto byPrefix = [](const tsKeyed& a, const tsKeyed& b) {
      return a.prefix != b.prefix ? a.prefix < b.prefix : a.index < b.index;
    };
    tRunParts(parts, [&](int part) {
      const size_t from = m_n * static_cast<size_t>(part) / static_cast<size_t>(parts);
      const size_t to = m_n * static_cast<size_t>(part + 1) / static_cast<size_t>(parts);
      std::vector<tsKeyed>& order = partOrder[static_cast<size_t>(part)];
      order.reserve(to - from);
      int hom = 0;
      for (size_t i = from; i < to; ++i) {
        // An entry whose number the caller read is not read again (nor
        // asked for ahead: the walk need not touch it at all).
        if (homonyms && m_known->homonym(i, m_children[i], hom)) {
          order.push_back({m_prefixes[i], (uint32_t)i, (int32_t)hom});
          continue;
        }
        // The homonym numbers read below: each node and then its values
        // asked for ahead.
        AskAheadForValues<false>(i, to, [&](size_t k) { return m_children[k]; });
        tcEntry* e = EntryAt(i);
        if (!e) {
          partOthers[static_cast<size_t>(part)].push_back(m_children[i]);
          continue;
        }
        order.push_back({m_prefixes[i], (uint32_t)i, (int32_t)e->GetHomNum()});
      }
      std::sort(order.begin(), order.end(), byPrefix);
    });
    m_order.reserve(m_n);
    m_sorted.reserve(m_n);
    for (size_t p = 0; p < partOrder.size(); ++p) {
      m_sorted.insert(m_sorted.end(), partOthers[p].begin(), partOthers[p].end());
      const size_t middle = m_order.size();
      m_order.insert(m_order.end(), partOrder[p].begin(), partOrder[p].end());
      std::vector<tsKeyed>().swap(partOrder[p]);
      if (middle > 0) std::inplace_merge(m_order.begin(), m_order.begin() + (long)middle, m_order.end(), byPrefix);
    }
  }

  // Each run of equal prefixes put in its order; a lone entry is numbered 0
  // (homonyms as FixHomonymNumbers numbers them). The runs of many entries
  // are sorted in parts on several threads, each part whole runs with room
  // of its own (they read the entries' headwords and the caller's keys,
  // and write only their own runs' records); the numbers to change are
  // put together in the runs' order, or with inMemory each part's in the
  // order its entries lie in memory (sorted on the part's thread).
  void SortRuns(bool inMemory) {
    const size_t m = m_order.size();
    const int parts = tPartsFor(m, kEntriesPerPart);
    std::vector<size_t> bounds(static_cast<size_t>(parts) + 1, m);
    bounds[0] = 0;
    for (size_t p = 1; p < static_cast<size_t>(parts); ++p) {
      size_t b = std::max(bounds[p - 1], m * p / static_cast<size_t>(parts));
      while (b > 0 && b < m && m_order[b].prefix == m_order[b - 1].prefix) ++b;
      bounds[p] = b;
    }
    std::vector<tsRunRoom> rooms(static_cast<size_t>(parts));
    tRunParts(parts, [&](int part) {
      tsRunRoom& room = rooms[static_cast<size_t>(part)];
      SortRunsIn(room, bounds[static_cast<size_t>(part)], bounds[static_cast<size_t>(part) + 1]);
      if (inMemory)
        std::sort(room.renumber.begin(), room.renumber.end(),
                  [](const std::pair<tcEntry*, int>& a, const std::pair<tcEntry*, int>& b) {
                    return std::less<const tcEntry*>()(a.first, b.first);
                  });
    });
    for (tsRunRoom& room : rooms) m_renumber.insert(m_renumber.end(), room.renumber.begin(), room.renumber.end());
  }

  // The children in their new order, the entries' prefixes beside them for
  // the insertions that follow (0 for the other children).
  void PutInOrder() {
    const size_t others = m_sorted.size();
    for (const tsKeyed& k : m_order) m_sorted.push_back(m_children[k.index]);
    for (size_t i = 0; i < m_n; ++i) m_children[i] = m_sorted[i];
    for (size_t i = 0; i < others; ++i) m_prefixes[i] = 0;
    for (size_t i = others; i < m_n; ++i) m_prefixes[i] = m_order[i - others].prefix;
  }

  // The entries whose homonym number is to change, with their new numbers.
  std::vector<std::pair<tcEntry*, int>>& Renumbered() { return m_renumber; }

 private:
  tcEntry* EntryAt(size_t i) const {
    tcNode* c = m_children[i];
    return c->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(c) : nullptr;
  }
  tcEntry* EntryOf(const tsKeyed& k) const { return static_cast<tcEntry*>(m_children[k.index]); }
  bool KnownAt(size_t i, std::string_view& key, bool& empty) const {
    return m_useKnown && m_known->key(i, m_children[i], key, empty);
  }

  // An entry of a run in its sort: the eight bytes of its key after the
  // run's prefix, as a number, and its place in the run.
  struct tsRunPlace {
    uint64_t next;
    uint32_t k;
  };

  // A part's room for sorting its runs: the run being sorted (a copy of its
  // records), each entry's whole key (the caller's where it kept one, else
  // made into keys and pointed into there) and whether it has no headword,
  // the IDs and headwords read so far (RunID, RunSign) and the headwords
  // the caller kept (tsKnownSortKeys::headword), the run's order; and the
  // part's entries whose homonym number is to change.
  struct tsRunRoom {
    std::string keys;
    std::wstring text;
    std::vector<size_t> ends;
    std::vector<std::string_view> key;
    std::vector<std::pair<uint32_t, size_t>> made;  // an entry of the run, the end of its key in keys
    std::vector<uint64_t> ids;  // each ID once read, with the bit above it set
    std::vector<uint8_t> noSign;
    std::vector<std::wstring> signs;
    std::vector<uint8_t> signRead;
    std::vector<std::string_view> keptSign;
    std::vector<uint8_t> signKept;
    std::vector<tsRunPlace> pos;
    std::vector<tsKeyed> run;
    std::vector<std::pair<tcEntry*, int>> renumber;
    // Which entries were made in the order they lie (tsKnownSortKeys::
    // idsAscend); for SortRunByKinds each entry's kind, a group's kinds (an
    // entry of each), their order and each one's rank.
    std::vector<uint8_t> inOrder;
    std::vector<uint32_t> kindOf;
    std::vector<uint32_t> kinds;
    std::vector<uint32_t> order;
    std::vector<uint32_t> rankOf;
  };

  // The runs of m_order[from, to), which holds whole runs.
  void SortRunsIn(tsRunRoom& room, size_t from, size_t to) {
    for (size_t i = from; i < to;) {
      size_t j = i + 1;
      while (j < to && m_order[j].prefix == m_order[i].prefix) ++j;
      if (j - i == 1) {
        if (m_fixHomonyms && m_order[i].hom != 0) room.renumber.push_back({EntryOf(m_order[i]), 0});
      } else {
        SortRun(room, i, j - i);
      }
      i = j;
    }
  }

  // The whole keys of the run's len entries (room.run), and which of them
  // have no headword. The keys the caller kept are pointed to where they
  // lie, not copied; the others are made into room.keys.
  void MakeRunKeys(tsRunRoom& room, size_t len) const {
    room.ids.assign(len, 0);
    room.inOrder.assign(len, 0);
    room.noSign.assign(len, 0);
    room.signs.assign(len, std::wstring());
    room.signRead.assign(len, 0);
    room.key.resize(len);
    room.keys.clear();
    if (!m_useKnown) {
      tHeadwordSortKeysBySection(
          m_section, len,
          [&](size_t k, std::wstring& text) {
            AppendHeadword(EntryOf(room.run[k]), text);
            room.noSign[k] = text.empty();
          },
          room.keys, room.ends);
      for (size_t k = 0; k < len; ++k) {
        const size_t from = k ? room.ends[k - 1] : 0;
        room.key[k] = std::string_view(room.keys.data() + from, room.ends[k] - from);
      }
      return;
    }
    room.made.clear();
    const bool headwords = static_cast<bool>(m_known->headword);
    room.keptSign.assign(headwords ? len : 0, std::string_view());
    room.signKept.assign(headwords ? len : 0, 0);
    bool knownEmpty = false;
    for (size_t k = 0; k < len; ++k) {
      const uint32_t index = room.run[k].index;
      if (KnownAt(index, room.key[k], knownEmpty)) {
        room.noSign[k] = knownEmpty;
        room.inOrder[k] = m_known->idsAscend ? 1 : 0;
        if (headwords && !knownEmpty) room.signKept[k] = m_known->headword(index, room.keptSign[k]) ? 1 : 0;
      } else {
        room.text.clear();
        AppendHeadword(EntryOf(room.run[k]), room.text);
        room.noSign[k] = room.text.empty();
        tHeadwordSortKeyBySection(m_section, room.text, room.keys);
        room.made.push_back({(uint32_t)k, room.keys.size()});
      }
    }
    // The keys made here, once keys grows no more.
    for (size_t m = 0; m < room.made.size(); ++m) {
      const size_t from = m ? room.made[m - 1].second : 0;
      room.key[room.made[m].first] = std::string_view(room.keys.data() + from, room.made[m].second - from);
    }
  }

  // Two entries of the run: whole keys first; equal keys by their
  // characters (0 when identical).
  int RunCmp(tsRunRoom& room, uint32_t a, uint32_t b) const {
    const std::string_view ka = room.key[a], kb = room.key[b];
    const int c = std::memcmp(ka.data(), kb.data(), std::min(ka.size(), kb.size()));
    if (c != 0 || ka.size() != kb.size()) return c != 0 ? c : ka.size() < kb.size() ? -1 : 1;
    if (room.noSign[a] && room.noSign[b]) return 0;
    // Kept headwords' UTF-8 bytes order as their code points, as teStrcmp
    // orders the headwords read from the entries.
    if (!room.signKept.empty() && room.signKept[a] && room.signKept[b]) {
      const std::string_view x = room.keptSign[a], y = room.keptSign[b];
      const int d = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
      return d != 0 ? (d < 0 ? -1 : 1) : x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
    }
    return teStrcmp(RunSign(room, a), RunSign(room, b));
  }

  // The ID of the run's entry k (the order it was made in), read from the
  // entry the first time two entries tie on all else: most never do.
  uint32_t RunID(tsRunRoom& room, uint32_t k) const {
    constexpr uint64_t kRead = uint64_t(1) << 32;
    if (!room.ids[k]) room.ids[k] = kRead | EntryOf(room.run[k])->GetID();
    return static_cast<uint32_t>(room.ids[k]);
  }

  // The headword of the run's entry k, read from the entry the first time
  // two equal keys meet (the sort compares one entry many times).
  const std::wstring& RunSign(tsRunRoom& room, uint32_t k) const {
    if (!room.signRead[k]) {
      room.signs[k] = EntryOf(room.run[k])->GetLemmaSignL();
      room.signRead[k] = 1;
    }
    return room.signs[k];
  }

  // A run of equal prefixes (rare but for shared stems, equal headwords and
  // entries without one) sorts by its whole keys, then equal keys by the
  // headwords' characters, then by homonym number and the order the entries
  // were made: the order of ResortByComparison. The pass that puts the run
  // in its order numbers its homonyms: entries whose headword compares
  // equal to the one before (the same key and the same characters) are
  // 1..n, a lone entry (and every entry without a headword) 0.
  void SortRun(tsRunRoom& room, size_t first, size_t len) {
    room.run.assign(m_order.begin() + (long)first, m_order.begin() + (long)(first + len));
    MakeRunKeys(room, len);
    // The run's entries share their keys' first eight bytes: they sort by
    // the next eight first (compared as numbers, lying together), and only
    // where those tie by the whole keys and what follows them.
    room.pos.resize(len);
    for (size_t k = 0; k < len; ++k) {
      const std::string_view key = room.key[k];
      room.pos[k] = {key.size() > 8 ? tSortKeyPrefix(key.data() + 8, key.size() - 8) : 0, (uint32_t)k};
    }
    const bool byKinds = HeadwordsAllKept(room, len);
    if (byKinds)
      SortRunByKinds(room, len);
    else
      std::sort(room.pos.begin(), room.pos.end(),
                [&](const tsRunPlace& p, const tsRunPlace& q) { return RunLess(room, p, q); });
    size_t group = 0;  // the first entry of the homonyms being put
    for (size_t k = 0; k < len; ++k) {
      const uint32_t at = room.pos[k].k;
      m_order[first + k] = room.run[at];
      if (!m_fixHomonyms) continue;
      if (k + 1 < len && !room.noSign[at]) {
        const uint32_t next = room.pos[k + 1].k;
        if (byKinds ? room.kindOf[next] == room.kindOf[at]
                    : room.pos[k + 1].next == room.pos[k].next && RunCmp(room, at, next) == 0)
          continue;
      }
      for (size_t h = group; h <= k; ++h) {
        const int want = h == group && h == k ? 0 : (int)(h - group) + 1;
        const tsKeyed& r = m_order[first + h];
        if (r.hom != want) room.renumber.push_back({EntryOf(r), want});
      }
      group = k + 1;
    }
  }

  // The run's full order between two of its entries.
  bool RunLess(tsRunRoom& room, const tsRunPlace& p, const tsRunPlace& q) const {
    if (p.next != q.next) return p.next < q.next;
    const uint32_t a = p.k, b = q.k;
    const int c = RunCmp(room, a, b);
    if (c != 0) return c < 0;
    const tsKeyed& x = room.run[a];
    const tsKeyed& y = room.run[b];
    if (x.hom != y.hom) return x.hom < y.hom;
    if (room.inOrder[a] && room.inOrder[b]) return a < b;
    const uint32_t ix = RunID(room, a), iy = RunID(room, b);
    return ix != iy ? ix < iy : x.index < y.index;
  }

  // Whether every entry of the run had its headword kept by the caller (or
  // has none), as an import's.
  static bool HeadwordsAllKept(const tsRunRoom& room, size_t len) {
    if (room.signKept.empty()) return false;
    for (size_t k = 0; k < len; ++k)
      if (!room.noSign[k] && !room.signKept[k]) return false;
    return true;
  }

  // Two entries of the run of one kind: the same whole key and either both
  // without a headword or the same kept headword (RunCmp 0 between them).
  static bool SameKind(const tsRunRoom& room, uint32_t a, uint32_t b) {
    return room.noSign[a] == room.noSign[b] && room.key[a] == room.key[b] &&
           (room.noSign[a] || room.keptSign[a] == room.keptSign[b]);
  }

  // The order of RunLess for a run whose headwords were all kept
  // (HeadwordsAllKept), each entry given its kind (room.kindOf, the same
  // number for entries of one kind): the run sorts by the next eight bytes
  // of its keys as numbers alone, and each group that ties on them (equal
  // headwords, or ones sharing a long stem) is told apart by the few kinds
  // it holds (each entry looked at beside each kind found so far), the
  // kinds sorted by their keys and headwords (one entry each), the entries
  // then by numbers: their kind's rank, homonym number, the order they were
  // made in (the order they lie in where the caller kept it, else their
  // IDs, read where two tie). A group of many kinds sorts by RunLess.
  void SortRunByKinds(tsRunRoom& room, size_t len) const {
    std::sort(room.pos.begin(), room.pos.end(), [](const tsRunPlace& p, const tsRunPlace& q) {
      return p.next != q.next ? p.next < q.next : p.k < q.k;
    });
    room.kindOf.resize(len);
    uint32_t kinds = 0;
    for (size_t g = 0; g < len;) {
      size_t e = g + 1;
      while (e < len && room.pos[e].next == room.pos[g].next) ++e;
      if (e - g == 1)
        room.kindOf[room.pos[g].k] = kinds++;
      else
        SortKindGroup(room, g, e, kinds);
      g = e;
    }
  }

  // The entries room.pos[g, e) of one value of the next eight bytes put in
  // their order, each given its kind (from kinds on, counted on).
  void SortKindGroup(tsRunRoom& room, size_t g, size_t e, uint32_t& kinds) const {
    constexpr size_t kFewKinds = 64;
    const auto from = room.pos.begin() + (long)g, to = room.pos.begin() + (long)e;
    room.kinds.clear();
    bool inOrder = true;
    for (size_t i = g; i < e; ++i) {
      const uint32_t k = room.pos[i].k;
      inOrder = inOrder && room.inOrder[k];
      size_t c = 0;
      while (c < room.kinds.size() && !SameKind(room, room.kinds[c], k)) ++c;
      if (c == room.kinds.size()) {
        if (c == kFewKinds) {
          // Many kinds: the group sorts whole, its kinds told by neighbours.
          std::sort(from, to, [&](const tsRunPlace& p, const tsRunPlace& q) { return RunLess(room, p, q); });
          room.kindOf[room.pos[g].k] = kinds;
          for (size_t j = g + 1; j < e; ++j)
            room.kindOf[room.pos[j].k] = RunCmp(room, room.pos[j - 1].k, room.pos[j].k) == 0 ? kinds : ++kinds;
          ++kinds;
          return;
        }
        room.kinds.push_back(k);
      }
      room.kindOf[k] = (uint32_t)c;  // the kind's number in the group, for now
    }
    // The kinds' ranks.
    const size_t n = room.kinds.size();
    room.order.resize(n);
    for (size_t c = 0; c < n; ++c) room.order[c] = (uint32_t)c;
    std::sort(room.order.begin(), room.order.end(),
              [&](uint32_t a, uint32_t b) { return RunCmp(room, room.kinds[a], room.kinds[b]) < 0; });
    room.rankOf.resize(n);
    for (size_t r = 0; r < n; ++r) room.rankOf[room.order[r]] = (uint32_t)r;
    for (auto p = from; p != to; ++p) {
      const uint32_t k = p->k;
      room.kindOf[k] = room.rankOf[room.kindOf[k]];
      p->next = ((uint64_t)room.kindOf[k] << 32) | ((uint32_t)room.run[k].hom ^ 0x80000000u);
    }
    if (inOrder) {
      // The group lies in the order the entries were made: a stable sort by
      // rank and number alone keeps it.
      if (!std::is_sorted(from, to, [](const tsRunPlace& p, const tsRunPlace& q) { return p.next < q.next; }))
        std::stable_sort(from, to, [](const tsRunPlace& p, const tsRunPlace& q) { return p.next < q.next; });
    } else {
      std::sort(from, to, [&](const tsRunPlace& p, const tsRunPlace& q) {
        if (p.next != q.next) return p.next < q.next;
        const uint32_t a = p.k, b = q.k;
        if (room.inOrder[a] && room.inOrder[b]) return a < b;
        const uint32_t ia = RunID(room, a), ib = RunID(room, b);
        return ia != ib ? ia < ib : room.run[a].index < room.run[b].index;
      });
    }
    for (auto p = from; p != to; ++p) room.kindOf[p->k] += kinds;
    kinds += (uint32_t)n;
  }

  const tcLanguage* m_section;
  tcChildList& m_children;
  std::vector<uint64_t>& m_prefixes;
  const size_t m_n;
  const tsKnownSortKeys* m_known;
  const bool m_useKnown;
  const bool m_fixHomonyms;
  std::vector<tsKeyed> m_order;
  std::vector<tcNode*> m_sorted;  // the other children first, then the entries in order
  std::vector<std::pair<tcEntry*, int>> m_renumber;  // numbered once the order is in place
};

}  // namespace

bool tcLanguage::ResortByKeys(size_t n, bool notify, bool fixHomonyms, const tsKnownSortKeys* known) {
  const bool useKnown = known && known->key && known->language == tGetXMLLang(this);
  tcKeyedResort sort(this, m_Children, n, m_SortKeys, known, useKnown, fixHomonyms);
  if (!sort.MakePrefixes()) {
    DropSortKeys();
    return false;
  }
  sort.OrderByPrefix();
  // Without listeners to tell, the entries are numbered in the order they
  // lie in memory, each part's: in the sorted order each one's first look
  // waited on it.
  sort.SortRuns(!notify);
  sort.PutInOrder();
  m_sKeysLanguage = tGetXMLLang(this);
  m_bKeyedChildren = 1;
  m_nSortedPrefix = (int)n;
  std::vector<std::pair<tcEntry*, int>>& renumber = sort.Renumbered();
  const size_t count = renumber.size();
  if (notify) {
    for (size_t i = 0; i < count; ++i) {
      tcEntry* e = renumber[i].first;
      e->SetHomNum(renumber[i].second);
      Evt_LemmaHomNumChanged.Trigger(nullptr, e);
    }
    return true;
  }
  // Without listeners many numbers are written in parts on the processors:
  // each entry is renumbered once, and a part writes only the values of its
  // own entries (the node store's blocks may be asked for on any thread).
  // Each entry and then its block of values are asked for ahead: after the
  // sort they lie cold, and the numbers of a file whose headwords repeat
  // touch most entries of the section.
  const int parts = tPartsFor(count, tcKeyedResort::kEntriesPerPart);
  tRunParts(parts, [&](int part) {
    const size_t from = count * static_cast<size_t>(part) / static_cast<size_t>(parts);
    const size_t to = count * static_cast<size_t>(part + 1) / static_cast<size_t>(parts);
    for (size_t i = from; i < to; ++i) {
      AskAheadForValues<true>(i, to, [&](size_t k) { return renumber[k].first; });
      renumber[i].first->SetHomNum(renumber[i].second);
    }
  });
  return true;
}

void tcLanguage::ResortByComparison(size_t n, bool notify, bool fixHomonyms) {
  // Headwords and homonym numbers are read once, in the children's order;
  // the sort then compares them in place.
  std::vector<std::wstring> signs(n);
  struct Slot {
    uint32_t index;  // into signs
    int hom;
    uint32_t id;  // the entry's: the order it was made in
    bool entry;
    tcNode* node;
  };
  std::vector<Slot> slots(n);
  for (size_t i = 0; i < n; ++i) {
    tcNode* c = m_Children[i];
    const bool isEntry = c->IsKindOfClass(NODE_ENTRY);
    tcEntry* e = static_cast<tcEntry*>(c);
    if (isEntry) signs[i] = e->GetLemmaSignL();
    slots[i] = {static_cast<uint32_t>(i), isEntry ? e->GetHomNum() : 0, isEntry ? c->GetID() : 0, isEntry, c};
  }
  // Entries of equal headwords and homonym numbers (a localisation file's
  // <file> elements, which have no headword) in the order they were made,
  // whatever order a loader appended them in (a database server hands its
  // rows over in an order of its own).
  std::stable_sort(slots.begin(), slots.end(), [&](const Slot& a, const Slot& b) {
    if (!a.entry || !b.entry) return a.entry < b.entry;  // other children first
    int c = CmpLemmaSignsSS(signs[a.index], signs[b.index]);
    return c != 0 ? c < 0 : a.hom != b.hom ? a.hom < b.hom : a.id < b.id;
  });
  for (size_t i = 0; i < n; ++i) m_Children[i] = slots[i].node;
  DropSortKeys();
  m_nSortedPrefix = (int)m_Children.size();
  if (!fixHomonyms) return;
  // Homonyms from the headwords and numbers read above, as
  // FixHomonymNumbers numbers them: a run of entries whose headword
  // compares equal to the run's first is 1..n, a lone entry (and every
  // entry without a headword) 0. Other children sort first.
  size_t i = 0;
  while (i < n && !slots[i].entry) ++i;
  while (i < n) {
    const std::wstring& sign = signs[slots[i].index];
    size_t j = i + 1;
    if (!sign.empty())
      while (j < n && !signs[slots[j].index].empty() && CmpLemmaSignsSS(sign, signs[slots[j].index]) == 0) ++j;
    for (size_t k = i; k < j; ++k) {
      const int want = j - i == 1 ? 0 : (int)(k - i) + 1;
      if (slots[k].hom == want) continue;
      tcEntry* e = static_cast<tcEntry*>(slots[k].node);
      e->SetHomNum(want);
      if (notify) Evt_LemmaHomNumChanged.Trigger(nullptr, e);
    }
    i = j;
  }
}

void tcLanguage::ResortEntries(bool notify, bool fixHomonyms, bool markChanged, const tsKnownSortKeys* known) {
  const size_t n = Kids().size();  // the entries held back merged in first
  if (m_pSortMethod || !ResortByKeys(n, notify, fixHomonyms, known)) ResortByComparison(n, notify, fixHomonyms);
  if (markChanged && GetDoc()) GetDoc()->SetDirty();
  if (notify) Evt_LemmasResorted.Trigger(this, nullptr);
}

void tcLanguage::RebuildRefCache(bool force) {
  uint64_t stamp = GetDoc() ? GetDoc()->GetReferencesStamp() : 0;
  if (!force && !m_bRebuildRefCache && stamp == m_nRefCacheStamp && GetDoc()) return;
  m_bRebuildRefCache = false;
  m_apRefCache.clear();
  m_nRefCacheStamp = stamp;
  // The document's references stamp moves with every references node it
  // indexes: at its first value it never held one, and a walk of the whole
  // section (every node of every entry) would find none.
  if (GetDoc() && stamp == kFirstReferencesStamp) return;
  std::vector<tcNode*> refs;
  FindDescendantsOfClassType(NODE_REFERENCES, refs);
  for (tcNode* n : refs) m_apRefCache.push_back(static_cast<tcReferences*>(n));
}

void tcLanguage::SetOptions(int o) {
  if (o == 0)
    RemoveAttribute(2);
  else
    SetStoredValue(2, std::to_wstring(o));
}

int tFixLangHomonymNumbers(tcLanguage* section) { return section ? section->FixHomonymNumbers(true) : 0; }

// ---------------------------------------------------------------- dictionary

int tcDictionary::GetNumSections() const {
  int n = 0;
  for (tcNode* c : Kids())
    if (c->IsClass(NODE_SECTION)) ++n;
  return n;
}

tcLanguage* tcDictionary::GetSection(int i) const {
  if (i < 0) return nullptr;
  for (tcNode* c : Kids())
    if (c->IsClass(NODE_SECTION) && i-- == 0) return static_cast<tcLanguage*>(c);
  return nullptr;
}

tcLanguage* tcDictionary::AddLanguage(const std::wstring& name, int options) {
  tcLanguage* s = nullptr;
  if (GetDoc()) {
    tcElement* e = GetDoc()->GetDTD()->FindElementByClass(NODE_SECTION);
    if (e) s = static_cast<tcLanguage*>(GetDoc()->AllocateElement(e, true, false));
  }
  if (!s) s = new tcLanguage(GetElement() && GetElement()->GetNumChildElements() > 0
                                  ? GetElement()->GetChildElement(0).pElement
                                  : nullptr);
  s->SetName(name);
  if (options) s->SetOptions(options);
  AddChildLast(s);
  return s;
}

void tcDictionary::Create(const std::wstring& name, const std::wstring& section1, int options1,
                          const std::wstring& section2, int options2, const std::wstring& description,
                          const std::wstring& creator) {
  SetName(name);
  SetDescription(description);
  SetCreator(creator);
  if (!section1.empty()) AddLanguage(section1, options1);
  if (!section2.empty()) AddLanguage(section2, options2);
}

void tcDictionary::CreateMonolingual(const std::wstring& name, const std::wstring& section) {
  SetName(name);
  AddLanguage(section.empty() ? name : section, 0);
}
