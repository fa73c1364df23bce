/*
 * Gathers counts from a document's node tree: the characters or values of a field, the relatives
 * of an element type, child and parent pairs, and entity names. The gatherers that traverse a
 * subtree share Walk, giving it a lambda that fills the caller's result and may stop the walk by
 * returning false. For element details, tcDetailsTally collects in fast containers first and
 * MoveInto adds them to the result at the end. The functions that receive a document hold its read
 * lock while they count; tCountChildParent and tFindEntities receive just a node and take no lock
 * themselves.
 */
#include "statistics/Details.h"
#include "fendcore/dtd/Bookkeeping.h"

#include "common/Privileges.h"

#include <algorithm>

#include "fendcore/app/Progress.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/work/Locks.h"
#include "statistics/Statistics.h"

namespace {

// The UTF-16 units of a text one by one (code points above FFFF as pairs).
class tcUTF16Units {
 public:
  // Keeps a reference, so the string must outlive this object.
  explicit tcUTF16Units(const std::wstring& s) : m_s(s) {}
  bool Next(uint32_t& unit) {
    // The low half left over from the previous call goes out before the next character is read.
    if (m_bLow) {
      m_bLow = false;
      unit = m_nLow;
      return true;
    }
    if (m_i >= m_s.size()) return false;
    const uint32_t c = static_cast<uint32_t>(m_s[m_i++]);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      // U+1F600 less 0x10000 is 0xF600; its upper bits, 0x3D, give D83D and its low ten bits,
      // 0x200, give DE00.
      unit = 0xD800 + ((c - 0x10000) >> 10);
      m_nLow = 0xDC00 + ((c - 0x10000) & 0x3FF);
      m_bLow = true;
    } else {
      unit = c;
    }
    return true;
  }

 private:
  const std::wstring& m_s;
  size_t m_i = 0;
  bool m_bLow = false;
  uint32_t m_nLow = 0;
};

// Gives the same order whether wchar_t has 16 or 32 bits. U+10000 sorts before U+FFFD here, since
// its first unit is D800, though its code point is larger. A text that is the beginning of another
// comes first.
int CompareUTF16(const std::wstring& a, const std::wstring& b) {
  tcUTF16Units ua(a), ub(b);
  for (;;) {
    uint32_t x = 0, y = 0;
    const bool hx = ua.Next(x), hy = ub.Next(y);
    if (!hx || !hy) return hx == hy ? 0 : (hx ? 1 : -1);
    if (x != y) return x < y ? -1 : 1;
  }
}

void TallyCharacters(const std::wstring& text, tcValueTally& tally) {
  for (size_t i = 0; i < text.size(); ++i) {
    // With a 16-bit wchar_t a character above FFFF takes two places; both are joined into one
    // tally key and the second is skipped. A high half at the very end of the text is counted by
    // itself.
    if (tIsSurrogateHi(text[i]) && i + 1 < text.size()) {
      tStatsTallyAdd(tally, tUTF32CharToString(tSurrogatePairToChar(text[i], text[i + 1])));
      ++i;
    } else {
      tStatsTallyAdd(tally, std::wstring(1, text[i]));
    }
  }
}

std::wstring Label(const tcElement* e, const tcAttribute* a) {
  if (e && a) return tStrFormat(L"%ls::%ls", e->GetName().c_str(), a->GetName().c_str());
  return L"text";
}

// Walks the subtree (the node included) in document order; false from fn
// stops the walk and is returned.
template <class Fn>
bool Walk(const tcNode* node, Fn&& fn) {
  // A node comes before its children, and the same fn object serves the whole walk, so what its
  // lambda captured carries over from node to node. The recursion goes as deep as the tree.
  if (!fn(node)) return false;
  for (const tcNode* c : node->GetChildren())
    if (!Walk(c, fn)) return false;
  return true;
}

// The lock lasts as long as the returned pointer, so callers keep it in a local variable until
// they are done. No document gives a null pointer and no lock.
std::unique_ptr<tcReadLocker> ReadLock(const tcDocument* doc) {
  return doc ? std::unique_ptr<tcReadLocker>(new tcReadLocker(doc->GetLock())) : nullptr;
}

}  // namespace

// The larger count comes first. Equal counts are ordered by value, so the result does not depend
// on std::sort, which keeps no order among equals.
bool tStatsValueCountLess(const tsValueCount& a, const tsValueCount& b) {
  if (a.nCount != b.nCount) return a.nCount > b.nCount;
  return CompareUTF16(a.sValue, b.sValue) < 0;
}

std::vector<tsValueCount> tStatsSortedTally(const tcValueTally& tally) {
  std::vector<tsValueCount> out;
  out.reserve(tally.size());
  for (const auto& kv : tally) out.push_back({kv.first, kv.second});
  std::sort(out.begin(), out.end(), tStatsValueCountLess);
  return out;
}

// Returns false only when the progress dialog stopped the walk, and the tally then holds a part of
// the counts. A null element means the text nodes are counted in place of an attribute. The tally
// is added to, not cleared.
bool statsGAC(tcDocument* doc, int pass, unsigned passes, unsigned expected, const tcElement* element,
              const tcAttribute* attr, tcValueTally& tally, tcProgressDialog* progress) {
  tcDebugContext scope("statsGAC");
  if (!doc || !doc->GetDocumentRoot()) return true;
  // A field the user at work may not see has no characters to show him.
  if (element && (tFieldHiddenFromUser(doc, element, attr) || tIsKeptFileAttribute(attr))) return true;
  auto lock = ReadLock(doc);
  const std::wstring label = Label(element, attr);
  unsigned visited = 0;
  // In 64 bits, because nodes times passes can exceed 32. With 200 nodes expected, 4 passes, pass
  // 1 (the second) and 100 nodes visited, 300 of 800 are done, shown as 37 percent.
  const uint64_t whole = static_cast<uint64_t>(expected) * passes;
  return Walk(doc->GetDocumentRoot(), [&](const tcNode* n) {
    ++visited;
    if (progress && progress->ShouldUpdate()) {
      const uint64_t done = static_cast<uint64_t>(expected) * static_cast<uint64_t>(pass) + visited;
      const int percent = whole == 0 ? 0 : static_cast<int>(static_cast<double>(done) / static_cast<double>(whole) * 100);
      if (!progress->Update(percent, tStrFormat(L"%d/%d %ls [%d / %d]", pass + 1, static_cast<int>(passes), label.c_str(),
                                                static_cast<int>(visited), static_cast<int>(expected))))
        return false;
    }
    if (element) {
      if (n->GetElement() == element) TallyCharacters(n->GetAttributeDisplayAsString(attr, L","), tally);
    } else if (n->IsClass(NODE_TEXTNODE)) {
      TallyCharacters(static_cast<const tcText*>(n)->GetTextW(), tally);
    }
    return true;
  });
}

// Tallies each whole value where statsGAC splits it into characters, and needs both element and
// attribute. Here expected is the number of instances of the element, since it is set against
// found and not against the nodes visited.
bool statsGAV(tcDocument* doc, int pass, unsigned passes, unsigned expected, const tcElement* element,
              const tcAttribute* attr, tcValueTally& tally, tcProgressDialog* progress) {
  tcDebugContext scope("statsGAV");
  if (!doc || !doc->GetDocumentRoot() || !element || !attr) return true;
  // Nor values.
  if (tFieldHiddenFromUser(doc, element, attr) || tIsKeptFileAttribute(attr)) return true;
  auto lock = ReadLock(doc);
  const std::wstring label = Label(element, attr);
  unsigned found = 0;
  return Walk(doc->GetDocumentRoot(), [&](const tcNode* n) {
    if (progress && progress->ShouldUpdate()) {
      std::wstring text;
      int percent = 0;
      if (pass != 0 || passes != 1) {
        text = tStrFormat(L"%d/%d %ls [%d / %d]", pass + 1, static_cast<int>(passes), label.c_str(),
                          static_cast<int>(found), static_cast<int>(expected));
        // With several passes the bar moves by whole passes: pass 1 of 4 shows 25 percent however
        // far its walk has come. A single pass goes by the instances found.
        percent = passes == 0 ? 0 : static_cast<int>(static_cast<double>(pass) / passes * 100);
      } else {
        text = tStrFormat(L"%ls [%d / %d]", label.c_str(), static_cast<int>(found), static_cast<int>(expected));
        percent = tStatsPercent(found, expected);
      }
      if (!progress->Update(percent, text)) return false;
    }
    if (n->GetElement() == element) {
      tStatsTallyAdd(tally, n->GetAttributeDisplayAsString(attr, L","));
      ++found;
    }
    return true;
  });
}

// Ordering by ID keeps results alike from run to run, which addresses would not. The address
// decides between different elements with equal IDs, so a map does not merge them; null counts as
// ID 0.
bool tsElementIDLess::operator()(const tcElement* a, const tcElement* b) const {
  const uint32_t x = a ? a->GetID() : 0, y = b ? b->GetID() : 0;
  if (x != y) return x < y;
  return std::less<const tcElement*>()(a, b);
}

bool tsElementSetLess::operator()(const tcElementSet& a, const tcElementSet& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), tsElementIDLess());
}

namespace {

// The counts of one element type's details while they are gathered: hash
// maps and sorted vectors, moved into the ordered maps of tsElementDetails
// once at the end (the ordered maps with their ID comparisons and a set per
// instance cost many times the walk itself).
class tcDetailsTally {
 public:
  explicit tcDetailsTally(const tcElement* element) : m_pElement(element) {}

  // Counts one instance: its parent's type, each child's type, and the set of child types it
  // holds. A null key stands for a missing parent or a node without an element.
  void Instance(const tcNode* n) {
    ++m_Parents[n->GetParent() ? n->GetParent()->GetElement() : nullptr];
    m_Set.clear();
    for (const tcNode* c : n->GetChildren()) {
      tcElement* e = c->GetElement();
      ++m_Children[e];
      m_Set.push_back(e);
    }
    // Sorting and removing repeats leaves which types occur, not how often: children a, b, a and
    // children b, a both give the pattern of a and b.
    std::sort(m_Set.begin(), m_Set.end(), tsElementIDLess());
    m_Set.erase(std::unique(m_Set.begin(), m_Set.end()), m_Set.end());
    // Neighbouring instances often share a pattern, so the last one is tried before the map is
    // searched. The iterator stays valid because inserting into a std::map moves no entries; the
    // test for end must come first, as end cannot be dereferenced.
    if (m_LastPattern == m_Patterns.end() || m_Set != m_LastPattern->first)
      m_LastPattern = m_Patterns.emplace(m_Set, 0).first;
    ++m_LastPattern->second;
  }

  // The siblings of the element type among the children of a node that holds it.
  void Parent(const tcNode* n) {
    const tcChildList& children = n->GetChildren();
    const size_t count = children.size();
    bool holds = false;
    for (size_t i = 0; i < count; ++i) {
      if (children[i]->GetElement() != m_pElement) continue;
      holds = true;
      // For type X among the children A, X, B, X, the first X has A on its left, B on its right
      // and X second to the right; the second has B on its left and nothing after. A missing left
      // neighbour is counted under the empty key, a missing right one not at all.
      ++m_Left[i == 0 ? tsKey() : tsKey(children[i - 1])];
      if (i + 1 < count) ++m_Right[tsKey(children[i + 1])];
      if (i + 2 < count) ++m_Right2[tsKey(children[i + 2])];
    }
    // Other types are counted once for each child of such a parent, however many instances it
    // holds, so this must run once per parent.
    if (holds)
      for (const tcNode* c : children)
        if (c->GetElement() != m_pElement) ++m_Siblings[c->GetElement()];
  }

  // Adds to the counts already in the details and leaves the tally unchanged, so calling it twice
  // would count double.
  void MoveInto(tsElementDetails& d) const {
    for (const auto& [e, n] : m_Parents) d.mapParents[e] += n;
    for (const auto& [e, n] : m_Children) d.mapChildren[e] += n;
    for (const auto& [set, n] : m_Patterns) d.mapChildPatterns[tcElementSet(set.begin(), set.end())] += n;
    for (const auto& [e, n] : m_Siblings) d.mapSiblings[e] += n;
    for (const auto& [k, n] : m_Left) d.mapLeftSiblings[k.Descriptor()] += n;
    for (const auto& [k, n] : m_Right) d.mapRightSiblings[k.Descriptor()] += n;
    for (const auto& [k, n] : m_Right2) d.mapRightSiblings2[k.Descriptor()] += n;
  }

 private:
  // A node's type as tcNodeTypeDescriptor(node) gives it, hashable; no node
  // is the empty key.
  struct tsKey {
    tsKey() = default;
    explicit tsKey(const tcNode* n) : descriptor(n->GetClassType(), n->GetElement()) {}
    tcNodeTypeDescriptor descriptor;
    tcNodeTypeDescriptor Descriptor() const { return descriptor; }
    bool operator==(const tsKey& o) const {
      return descriptor.GetClass() == o.descriptor.GetClass() && descriptor.GetElement() == o.descriptor.GetElement() &&
             descriptor.GetAttribute() == o.descriptor.GetAttribute();
    }
  };
  struct tsKeyHash {
    // Built from the same three fields that the equality compares, as equal keys must have equal
    // hashes; a field added to one belongs in the other.
    size_t operator()(const tsKey& k) const {
      return std::hash<const void*>()(k.descriptor.GetElement()) ^
             (std::hash<const void*>()(k.descriptor.GetAttribute()) << 1) ^
             (static_cast<size_t>(k.descriptor.GetClass()) * 0x9E3779B97F4A7C15ull);
    }
  };
  struct tsSetLess {
    bool operator()(const std::vector<tcElement*>& a, const std::vector<tcElement*>& b) const {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), tsElementIDLess());
    }
  };
  typedef std::map<std::vector<tcElement*>, int, tsSetLess> tcPatterns;

  const tcElement* m_pElement;
  std::unordered_map<tcElement*, int> m_Parents, m_Children, m_Siblings;
  std::unordered_map<tsKey, int, tsKeyHash> m_Left, m_Right, m_Right2;
  tcPatterns m_Patterns;
  // Must stay declared after m_Patterns, because members are initialised in the order of
  // declaration.
  tcPatterns::iterator m_LastPattern = m_Patterns.end();
  std::vector<tcElement*> m_Set;
};

void AdmittedParents(const tcDocument* doc, const tcElement* element, tsElementDetails& d) {
  if (!doc) return;
  const tcDTD* dtd = doc->GetDTD();
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    tcElement* p = dtd->GetElement(i);
    // emplace leaves an existing entry alone: a parent met in the document keeps its count, and
    // one that the DTD merely allows appears with 0.
    if (p->GetChildByID(element->GetID()).pElement) d.mapParents.emplace(p, 0);
  }
}

}  // namespace

// Without a start node nothing is walked and the details receive just the parents the DTD allows.
void statsCED(tcDocument* doc, tcElement* element, tcNode* start, tsElementDetails& d) {
  tcDebugContext scope("statsCED");
  if (!element) {
    tAssert("Statistics", 798, "pElem!=NULL");
    return;
  }
  auto lock = ReadLock(doc);
  if (start) {
    tcDetailsTally tally(element);
    Walk(start, [&](const tcNode* n) {
      if (n->GetElement() == element) tally.Instance(n);
      // Called for every node, since Parent itself finds out whether the node holds the element
      // type.
      tally.Parent(n);
      return true;
    });
    tally.MoveInto(d);
  }
  AdmittedParents(doc, element, d);
}

// Gathers the details from a ready list of instances without walking the tree. Each entry must be
// a non-null node of the given element type, since Instance does not check this.
void statsCEDOf(tcDocument* doc, tcElement* element, const std::vector<tcNode*>& instances, tsElementDetails& d) {
  tcDebugContext scope("statsCED");
  if (!element) {
    tAssert("Statistics", 798, "pElem!=NULL");
    return;
  }
  auto lock = ReadLock(doc);
  tcDetailsTally tally(element);
  std::vector<const tcNode*> parents;
  for (const tcNode* n : instances) {
    tally.Instance(n);
    const tcNode* p = n->GetParent();
    // Leaves out a parent equal to the one just added, which keeps the list short; the sort below
    // removes the remaining repeats, or siblings would be counted twice.
    if (p && (parents.empty() || parents.back() != p)) parents.push_back(p);
  }
  // Instances come in document order, so the children of one parent are
  // next to each other, except where an instance nests inside another.
  std::sort(parents.begin(), parents.end());
  parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
  for (const tcNode* p : parents) tally.Parent(p);
  tally.MoveInto(d);
  AdmittedParents(doc, element, d);
}

// Adds one per node at child type, parent type and the given column. The start node counts too,
// under its own parent, even though that lies outside the subtree.
void tCountChildParent(int index, tcNode* node, ChildParentCountMap& map) {
  if (!node) return;
  Walk(node, [&](const tcNode* n) {
    ++map[tcNodeTypeDescriptor(n)][tcNodeTypeDescriptor(n->GetParent())][index];
    return true;
  });
}

void tDoStatsCountChildParent(tcDocument* doc, ChildParentCountMap& map) {
  tcDebugContext scope("tDoStatsCountChildParent");
  tcLog::Log(L"tDoStatsCountChildParent");
  if (!doc) return;
  auto lock = ReadLock(doc);
  const tcDTD* dtd = doc->GetDTD();
  const int sections = doc->GetNumSections();
  // Enters a pair the DTD allows with zeros, so that it shows up even when unused. It assigns
  // rather than adds, so it must run before the counting.
  auto zero = [&](const tcNodeTypeDescriptor& child, const tcNodeTypeDescriptor& parent) {
    std::map<int, int>& counts = map[child][parent];
    if (sections > 1)
      for (int i = 0; i < sections; ++i) counts[i] = 0;
    // The column after the last section is for the whole document: three sections use 0 to 2 and
    // the total 3. A single section gets just the total, in column 1.
    counts[sections] = 0;
  };
  for (int i = 0; i < dtd->GetNumElements(); ++i) {
    tcElement* p = dtd->GetElement(i);
    const tcNodeTypeDescriptor parent(p->GetClass(), p);
    for (const tcChildRelation& r : p->GetChildren())
      if (r.pElement) zero(tcNodeTypeDescriptor(r.pElement->GetClass(), r.pElement), parent);
    if (p->AllowsPCDATA()) zero(tcNodeTypeDescriptor(NODE_TEXTNODE, nullptr), parent);
  }
  tcDebugContext count("tCountChildParent");
  if (sections > 1)
    for (int i = 0; i < sections; ++i) tCountChildParent(i, doc->GetSection(i), map);
  // The total comes from a walk of its own and not from adding up the sections, so nodes outside
  // them are included. A pair the DTD does not list has entries only in the columns where it was
  // met.
  tCountChildParent(sections, doc->GetDocumentRoot(), map);
}

namespace {
// Every "&name;" whose name holds no "&", ";" or blank.
void FindEntityNames(const std::wstring& text, std::map<std::wstring, int>& names) {
  size_t i = text.find(L'&');
  while (i != std::wstring::npos) {
    size_t j = i + 1;
    while (j < text.size() && text[j] != L'&' && text[j] != L';' && text[j] != L' ') ++j;
    // The last condition refuses "&;", whose name is empty.
    if (j < text.size() && text[j] == L';' && j > i + 1) {
      ++names[text.substr(i + 1, j - i - 1)];
      i = text.find(L'&', j + 1);
    } else {
      // In "a &b &lt;" the first name breaks off at a blank, so the search goes on and finds lt.
      // In "&x&amp;" the second ampersand ends the first name and is itself the next start, so amp
      // is counted.
      i = text.find(L'&', j < text.size() && text[j] == L'&' ? j : i + 1);
    }
  }
}
}  // namespace

void tFindEntities(const tcNode* node, std::map<std::wstring, int>& names) {
  tcDebugContext scope("tFindEntities");
  if (!node) return;
  Walk(node, [&](const tcNode* n) {
    if (n->IsKindOfClass(NODE_TEXTNODE)) {
      const std::wstring& text = static_cast<const tcText*>(n)->GetTextW();
      if (!text.empty()) FindEntityNames(text, names);
      return true;
    }
    // A node without an element has no attributes to look through, but the walk goes on to its
    // children.
    if (!n->GetElement()) return true;
    for (int i = 0; i < n->GetNumAttributes(); ++i) {
      const tcAttribute* a = n->GetAttrDesc(i);
      if (tIsKeptFileAttribute(a)) continue;
      const std::wstring v = a->GetType() == ATTR_CDATA ? n->GetAttributeSByIndex(i)
                                                       : n->GetAttributeDeprecatedAsStringByIndex(i, L",");
      if (!v.empty()) FindEntityNames(v, names);
    }
    return true;
  });
}
