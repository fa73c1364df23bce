#include "fendcore/model/Language.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/References.h"
#include "fendcore/search/StrSearch.h"
#include "fendcore/sort/SortedEntry.h"

namespace {
int DefaultCmp(const tcLanguage*, const std::wstring& a, const std::wstring& b) { return a.compare(b); }
bool DefaultInexact(const tcLanguage*, const std::wstring& lemma, const std::wstring& text) {
  if (lemma.size() != text.size()) return false;
  for (size_t i = 0; i < lemma.size(); ++i)
    if (std::towlower(lemma[i]) != std::towlower(text[i])) return false;
  return true;
}
}  // namespace

// Sections compare headwords by their sort method or, without one, by the
// collation of their language from the start.
kwPROC_CMPLEMMASIGNS g_pfnCmpLemmaSigns = tCmpHeadwordsBySection;
kwPROC_INEXACTMATCH g_pfnInexactLemmaMatch = DefaultInexact;

int tcLanguage::CmpLemmaSignsSS(const std::wstring& a, const std::wstring& b) const {
  int r = (g_pfnCmpLemmaSigns ? g_pfnCmpLemmaSigns : DefaultCmp)(this, a, b);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int tcLanguage::CmpLemmaSigns(const tcEntry* a, const tcEntry* b) const {
  int r = CmpLemmaSignsSS(a->GetLemmaSignL(), b->GetLemmaSignL());
  if (r) return r;
  int ha = a->GetHomNum(), hb = b->GetHomNum();
  return ha < hb ? -1 : ha > hb ? 1 : 0;
}

int tcLanguage::GetIndex() const { return m_pDoc ? m_pDoc->GetSectionIndex(this) : -1; }

tcEntry* tcLanguage::GetEntry(int i) const {
  tcNode* n = GetChild(i);
  return n && n->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(n) : nullptr;
}

tcEntry* tcLanguage::FindEntryByID(uint32_t id) const {
  tcNode* n = m_pDoc ? m_pDoc->FindNodeByID(id) : nullptr;
  if (!n) {
    for (tcNode* c : m_Children)
      if (c->GetID() == id) n = c;
  }
  return n && n->GetParent() == this && n->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(n) : nullptr;
}

int tcLanguage::FindLemmaIndex(const tcEntry* e) const { return FindIndex(e); }

int tcLanguage::LowerBound(const std::wstring& text, int homNum) const {
  int lo = 0, hi = m_nBulk ? std::min(m_nSortedPrefix, (int)m_Children.size()) : (int)m_Children.size();
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    tcEntry* e = GetEntry(mid);
    int c = e ? CmpLemmaSignsSS(e->GetLemmaSignL(), text) : -1;
    if (c == 0 && e) c = e->GetHomNum() < homNum ? -1 : e->GetHomNum() > homNum ? 1 : 0;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

int tcLanguage::FindEntries(const std::wstring& text, std::vector<tcEntry*>& out) const {
  size_t before = out.size();
  int sorted = m_nBulk ? std::min(m_nSortedPrefix, (int)m_Children.size()) : (int)m_Children.size();
  for (int i = LowerBound(text, -1); i < sorted; ++i) {
    tcEntry* e = GetEntry(i);
    if (!e || CmpLemmaSignsSS(e->GetLemmaSignL(), text) != 0) break;
    out.push_back(e);
  }
  for (int i = sorted; i < (int)m_Children.size(); ++i) {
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
  kwPROC_INEXACTMATCH fn = g_pfnInexactLemmaMatch ? g_pfnInexactLemmaMatch : DefaultInexact;
  for (tcNode* c : m_Children)
    if (c->IsKindOfClass(NODE_ENTRY) && fn(this, static_cast<tcEntry*>(c)->GetLemmaSignL(), text))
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
  if (!e || e->GetParent()) return false;
  if (m_nBulk) {
    AddChildLast(e);
    return true;
  }
  int hom = e->GetHomNum() == 0 ? 0x7FFFFFFF : e->GetHomNum();
  tcEntry* last = GetEntry(GetNumChildren() - 1);
  if (!last || CmpLemmaSigns(last, e) <= 0) {
    // Sorted input (loaders, most imports) appends in O(1).
    int c = last ? CmpLemmaSignsSS(last->GetLemmaSignL(), e->GetLemmaSignL()) : -1;
    if (c < 0 || (c == 0 && last->GetHomNum() <= hom)) {
      AddChildLast(e);
      return true;
    }
  }
  InsertChild(e, LowerBound(e->GetLemmaSignL(), hom));
  return true;
}

void tcLanguage::BeginBulkInsert() {
  if (m_nBulk++ == 0) m_nSortedPrefix = GetNumChildren();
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

int tcLanguage::FixHomonymNumbers(bool notify) {
  // One pass over the section; each headword is read once.
  int changed = 0;
  const int n = (int)m_Children.size();
  std::vector<tcEntry*> group;
  std::wstring groupSign;
  auto number = [&] {
    for (size_t k = 0; k < group.size(); ++k) {
      const int want = group.size() == 1 ? 0 : (int)k + 1;
      if (group[k]->GetHomNum() == want) continue;
      group[k]->SetHomNum(want);
      ++changed;
      if (notify) Evt_LemmaHomNumChanged.Trigger(nullptr, group[k]);
    }
    group.clear();
  };
  for (int i = 0; i < n; ++i) {
    tcEntry* e = GetEntry(i);
    if (!e) {
      // Entries separated by another child are not one group.
      number();
      continue;
    }
    std::wstring sign = e->GetLemmaSignL();
    // Entries without a headword (termbase concepts) are never homonyms.
    if (!group.empty() && (sign.empty() || CmpLemmaSignsSS(groupSign, sign) != 0)) number();
    if (group.empty()) groupSign = std::move(sign);
    group.push_back(e);
    if (groupSign.empty()) number();
  }
  number();
  return changed;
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

void tcLanguage::ResortEntries(bool notify, bool fixHomonyms, bool markChanged) {
  // Headwords and homonym numbers are read once, in the children's order;
  // the sort then compares them in place. With the comparison every section
  // starts with and no sort method, headwords compare by collation sort
  // keys made once per entry and kept in one buffer: bytes first, then the
  // characters of collation-equal headwords, the order the comparison gives.
  const size_t n = m_Children.size();
  std::vector<std::wstring> signs(n);
  struct Slot {
    uint32_t index;  // into signs and the key ends
    int hom;
    bool entry;
    tcNode* node;
  };
  std::vector<Slot> slots(n);
  for (size_t i = 0; i < n; ++i) {
    tcNode* c = m_Children[i];
    const bool isEntry = c->IsKindOfClass(NODE_ENTRY);
    tcEntry* e = static_cast<tcEntry*>(c);
    if (isEntry) signs[i] = e->GetLemmaSignL();
    slots[i] = {static_cast<uint32_t>(i), isEntry ? e->GetHomNum() : 0, isEntry, c};
  }
  std::string keys;
  std::vector<size_t> ends;
  if (g_pfnCmpLemmaSigns == tCmpHeadwordsBySection && n > 1 && tHeadwordSortKeysBySection(this, signs, keys, ends)) {
    const char* base = keys.data();
    auto key = [&](uint32_t i, size_t& length) {
      const size_t from = i ? ends[i - 1] : 0;
      length = ends[i] - from;
      return base + from;
    };
    std::stable_sort(slots.begin(), slots.end(), [&](const Slot& a, const Slot& b) {
      if (!a.entry || !b.entry) return a.entry < b.entry;  // other children first
      size_t la, lb;
      const char* ka = key(a.index, la);
      const char* kb = key(b.index, lb);
      int c = std::memcmp(ka, kb, std::min(la, lb));
      if (c == 0) c = la < lb ? -1 : la > lb ? 1 : teStrcmp(signs[a.index], signs[b.index]);
      return c != 0 ? c < 0 : a.hom < b.hom;
    });
  } else {
    std::stable_sort(slots.begin(), slots.end(), [&](const Slot& a, const Slot& b) {
      if (!a.entry || !b.entry) return a.entry < b.entry;  // other children first
      int c = CmpLemmaSignsSS(signs[a.index], signs[b.index]);
      return c != 0 ? c < 0 : a.hom < b.hom;
    });
  }
  for (size_t i = 0; i < n; ++i) m_Children[i] = slots[i].node;
  m_nSortedPrefix = (int)m_Children.size();
  if (fixHomonyms) FixHomonymNumbers(notify);
  if (markChanged && m_pDoc) m_pDoc->SetDirty();
  if (notify) Evt_LemmasResorted.Trigger(this, nullptr);
}

void tcLanguage::RebuildRefCache(bool force) {
  uint64_t stamp = m_pDoc ? m_pDoc->GetReferencesStamp() : 0;
  if (!force && !m_bRebuildRefCache && stamp == m_nRefCacheStamp && m_pDoc) return;
  m_bRebuildRefCache = false;
  m_apRefCache.clear();
  std::vector<tcNode*> refs;
  FindDescendantsOfClassType(NODE_REFERENCES, refs);
  for (tcNode* n : refs) m_apRefCache.push_back(static_cast<tcReferences*>(n));
  m_nRefCacheStamp = stamp;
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
  for (tcNode* c : m_Children)
    if (c->IsClass(NODE_SECTION)) ++n;
  return n;
}

tcLanguage* tcDictionary::GetSection(int i) const {
  if (i < 0) return nullptr;
  for (tcNode* c : m_Children)
    if (c->IsClass(NODE_SECTION) && i-- == 0) return static_cast<tcLanguage*>(c);
  return nullptr;
}

tcLanguage* tcDictionary::AddLanguage(const std::wstring& name, int options) {
  tcLanguage* s = nullptr;
  if (m_pDoc) {
    tcElement* e = m_pDoc->GetDTD()->FindElementByClass(NODE_SECTION);
    if (e) s = static_cast<tcLanguage*>(m_pDoc->AllocateElement(e, true, false));
  }
  if (!s) s = new tcLanguage(m_pElement && m_pElement->GetNumChildElements() > 0
                                  ? m_pElement->GetChildElement(0).pElement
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
