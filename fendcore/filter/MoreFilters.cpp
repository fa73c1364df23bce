/*
 * Implements filters on structure, users, list values, references, homographs and masking, and
 * makes them again from their labels. Node filters answer NodeMatch for a single node and leave
 * the subtree walk to the inherited Pass, while filters that judge a whole entry override Pass.
 * tCreateMoreFilterFromLabel compares the fixed labels first, then looks the prefix up in a table
 * and hands the argument to that row's maker. GetFilterString and the maker therefore share one
 * text format and must change together. Several tests treat a field hidden from the user at work
 * as empty, so that the result does not give its content away.
 */
#include "fendcore/filter/MoreFilters.h"

#include <algorithm>

#include <cwctype>
#include <map>

#include "fendcore/filter/FilterExpr.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "fendcore/model/Validate.h"
#include "fendcore/docstyles/StylesDoc.h"

namespace {

std::wstring Name(const tcElement* e) { return e ? e->GetName() : std::wstring(); }

// Text and CDATA children; error nodes are left out of child patterns.
bool IsTextChild(const tcNode* n) { return n->IsClass(NODE_TEXTNODE) || n->IsClass(NODE_CDATA); }

bool IsEntryNode(const tcNode* n) { return n && n->IsKindOfClass(NODE_ENTRY); }

// The entries of e's section whose headword is exactly e's, in section order.
// The section is sorted by headword, so a binary search finds them; should e
// not be among the found ones (a section not yet re-sorted after its sort
// method changed) the whole section is scanned instead.
// A headword the user at work may not see makes its entry its own lone
// homonym: which entries share it is none of his to learn.
std::vector<tcEntry*> SameHeadword(tcEntry* e) {
  tcLanguage* s = e->GetSection();
  if (!s || tEntryFieldHiddenFromUser(e, kHeadwordAttributeID)) return {e};
  const std::wstring hw = e->GetLemmaSignL();
  std::vector<tcEntry*> out;
  s->FindEntries(hw, out);
  // Whatever the search returns is narrowed to headwords that are equal character for character.
  out.erase(std::remove_if(out.begin(), out.end(), [&](tcEntry* x) { return x->GetLemmaSignL() != hw; }),
            out.end());
  if (std::find(out.begin(), out.end(), e) != out.end()) return out;
  out.clear();
  for (int i = 0; i < s->GetNumEntries(); ++i)
    if (tcEntry* x = s->GetEntry(i))
      if (x->GetLemmaSignL() == hw) out.push_back(x);
  return out;
}

tcEntry* AsTopEntry(tcNode* node) {
  return node && node->IsClass(NODE_ENTRY) ? static_cast<tcEntry*>(node) : nullptr;
}

// Items come out in the container's own order, so a set of pointers is written in pointer order
// and a vector in sequence order.
template <class C, class F>
std::wstring Join(const C& items, F name) {
  std::wstring s;
  bool first = true;
  for (const auto& x : items) {
    if (!first) s += L",";
    s += name(x);
    first = false;
  }
  return s;
}

std::wstring ElementOrText(const tcElement* e) { return e ? e->GetName() : std::wstring(L"#text"); }

}  // namespace

// ---------------------------------------------------------------------------

bool tcFilterDTDValidate::NodeMatch(tcNode* node) {
  if (!node) return false;
  if (m_nMask & VALIDATE_PARSE) {
    // Error nodes are tested before the element check below, which turns away nodes without an
    // element. An error type of 0 accepts every parse error.
    if (node->IsClass(NODE_ERROR) &&
        (m_nErrorType == 0 || static_cast<tcErrorNode*>(node)->GetErrorType() == m_nErrorType))
      return true;
  }
  if (!node->GetElement()) return false;
  // The records are only needed by the calls; the counts they return decide. Each part runs only
  // when its bit is in the mask, and the first one that finds something ends the test.
  std::vector<tsDTDValidateRecord> records;
  if ((m_nMask & VALIDATE_CONSTRAINT) && tDTDValidate_BrokenConstraint(node, records) > 0) return true;
  if ((m_nMask & VALIDATE_ORDER) && tDTDValidate_BrokenOrder(node, records) > 0) return true;
  if ((m_nMask & VALIDATE_REQUIRED) && tDTDValidate_MissingRequired(node, records) > 0) return true;
  return false;
}

std::wstring tcFilterDTDValidate::GetFilterString() {
  // MakeValidate refuses a bare 8, so the form for parse errors alone always carries the error
  // type: "[Validate:8:0]" stands for any of them.
  if (m_nMask == VALIDATE_PARSE) return L"[Validate:8:" + std::to_wstring(m_nErrorType) + L"]";
  return L"[Validate:" + std::to_wstring(m_nMask) + L"]";
}

// ---------------------------------------------------------------------------

const tcAttribute* tcFilterUser::UserAttribute(tcNode* node) {
  const tcElement* e = node ? node->GetElement() : nullptr;
  if (!e) return nullptr;
  for (int i = 0; i < e->GetNumAttributes(); ++i) {
    const tcAttribute* a = e->GetAttribute(i);
    // The attribute is picked by its definition type and not by its name, so this works for any
    // element that has an attribute of that type.
    if (a->GetDefType() != m_nKind || !node->HasAttribute(a)) continue;
    const int id = node->GetAttributeI(a);
    // User ID 0 in the filter means anyone, and then any non-zero ID will do; otherwise the IDs
    // must be equal. The first fitting attribute is returned, and it serves both the match and the
    // highlight.
    if (m_nUserID == 0 ? id != 0 : id == static_cast<int>(m_nUserID)) return a;
  }
  return nullptr;
}

bool tcFilterUser::NodeMatch(tcNode* node) { return UserAttribute(node) != nullptr; }

const tcAttribute* tcFilterUser::GetHighlightAttribute(tcNode* node) { return UserAttribute(node); }

std::wstring tcFilterUser::GetFilterString() {
  std::wstring who = L"*";
  if (m_nUserID) {
    const tcUser* u = m_pUsers ? m_pUsers->FindUserByID(m_nUserID) : nullptr;
    // A user that cannot be found is written as # and the ID, a form MakeUserFilter reads back
    // without looking the user up.
    who = u ? u->GetName() : L"#" + std::to_wstring(m_nUserID);
  }
  return (m_nKind == USER_CHANGED ? L"[Changed by:" : L"[Created by:") + who + L"]";
}

// ---------------------------------------------------------------------------

bool tcFilterNOfEach::Pass(tcNode* node, std::vector<tsHighlight>*) {
  tcEntry* e = AsTopEntry(node);
  if (!e || m_nN <= 0) return false;
  const std::vector<tcEntry*> same = SameHeadword(e);
  const auto it = std::find(same.begin(), same.end(), e);
  // With m_nN at 2 and three entries of one headword, positions 0 and 1 pass and position 2 fails.
  // An entry missing from its own group passes.
  return it == same.end() || it - same.begin() < m_nN;
}

std::wstring tcFilterNOfEach::GetFilterString() { return L"[N of each:" + std::to_wstring(m_nN) + L"]"; }

bool tcFilterHomographs::Pass(tcNode* node, std::vector<tsHighlight>*) {
  tcEntry* e = AsTopEntry(node);
  if (!e) return false;
  // The group includes the entry itself, so a headword used once gives 1 and fails.
  return SameHeadword(e).size() > 1;
}

bool tcFilterDoubles::NodeMatch(tcNode* node) {
  if (!node || !node->GetElement() || IsEntryNode(node) || !node->GetParent()) return false;
  // A field the user at work may not see counts as empty on both sides:
  // whether two nodes differ in it is none of his to learn.
  const std::vector<const tcAttribute*> hidden = tFieldsHiddenFromUser(tGetNodeDoc(node));
  // Only earlier siblings are compared, so of several equal nodes the first does not match and the
  // later ones do. Siblings with another element are skipped but do not end the search.
  for (tcNode* s = node->GetPrevious(); s; s = s->GetPrevious()) {
    if (s->GetElement() != node->GetElement()) continue;
    tsCompareContext ctx;
    ctx.aIgnoredAttributes = hidden;
    if (s->CompareTree(node, ctx)) return true;
  }
  return false;
}

bool tcFilterMarkup::NodeMatch(tcNode* node) {
  if (!node || !node->IsClass(NODE_TEXTNODE)) return false;
  const std::wstring& t = static_cast<tcText*>(node)->GetTextW();
  // A tag: "<" then a letter, "/" or "!" and later ">"; or brackets that
  // don't pair up.
  std::vector<wchar_t> open;
  // Brackets are paired within this one text node only. Both "1)" and "([)]" match, the second
  // because the round bracket closes while the square one is still open. "a < b" does not match,
  // as a space follows the sign.
  for (size_t i = 0; i < t.size(); ++i) {
    const wchar_t c = t[i];
    if (c == L'<' && i + 1 < t.size() && (std::iswalpha(t[i + 1]) || t[i + 1] == L'/' || t[i + 1] == L'!') &&
        t.find(L'>', i) != std::wstring::npos)
      return true;
    if (c == L'(' || c == L'[' || c == L'{') open.push_back(c);
    if (c == L')' || c == L']' || c == L'}') {
      const wchar_t want = c == L')' ? L'(' : c == L']' ? L'[' : L'{';
      if (open.empty() || open.back() != want) return true;
      open.pop_back();
    }
  }
  // Anything still on the stack was opened and never closed.
  return !open.empty();
}

// ---------------------------------------------------------------------------

bool tcFilterEntrySet::Pass(tcNode* node, std::vector<tsHighlight>*) {
  // Entries are compared as pointers, and the class is tested first because the cast is only valid
  // for entries.
  return IsEntryNode(node) && m_Entries.count(static_cast<tcEntry*>(node)) != 0;
}

void tcFilterEntrySet::CalcAllPasses(std::set<uint32_t>& ids) {
  // The members are known in advance, so their IDs can be given without testing a node. The
  // pointers are followed here, so the entries must still exist.
  for (tcEntry* e : m_Entries) ids.insert(e->GetID());
}

std::wstring tcFilterEntrySet::GetFilterString() {
  // The IDs are put in numeric order first. The order of the pointers can differ from run to run,
  // and the label of the same set should not.
  std::set<uint32_t> ids;
  for (tcEntry* e : m_Entries) ids.insert(e->GetID());
  return L"[Entry set:" + Join(ids, [](uint32_t id) { return std::to_wstring(id); }) + L"]";
}

// ---------------------------------------------------------------------------

bool tcFilterElementChild::NodeMatch(tcNode* node) {
  if (!node || !m_pParent || node->GetElement() != m_pParent) return false;
  int n = 0;
  for (tcNode* c : node->GetChildren()) {
    // A child element, when set, decides alone; otherwise the node class does, and class 0 counts
    // every child.
    if (m_pChild ? c->GetElement() == m_pChild : (m_nClass == 0 || c->IsClass(m_nClass))) ++n;
  }
  // A negative count asks only for one child or more. Otherwise comparison 1 means at least and
  // any other value means exactly: with three children and a count of 2, comparison 1 passes and 0
  // fails.
  if (m_nCount < 0) return n > 0;
  return m_nCompare == 1 ? n >= m_nCount : n == m_nCount;
}

std::wstring tcFilterElementChild::GetFilterString() {
  const std::wstring child = m_pChild ? m_pChild->GetName() : L"#" + std::to_wstring(m_nClass);
  return L"[Child count:" + Name(m_pParent) + L"/" + child + L"/" + std::to_wstring(m_nCount) + L"/" +
         std::to_wstring(m_nCompare) + L"]";
}

bool tcFilterChildPattern::NodeMatch(tcNode* node) {
  if (!node || !m_pElement || node->GetElement() != m_pElement) return false;
  // Text and CDATA enter the set as a null element, which the label writes as #text. As this is a
  // set, repeated children count once and their order is lost.
  std::set<tcElement*> have;
  for (tcNode* c : node->GetChildren())
    if (c->GetElement() || IsTextChild(c)) have.insert(c->GetElement());
  if (m_bSub) {
    // In this mode each kind of child present must be listed, but listed kinds may be absent. A
    // node without children therefore passes.
    for (tcElement* e : have)
      if (!m_Children.count(e)) return false;
    return true;
  }
  return have == m_Children;
}

std::wstring tcFilterChildPattern::GetFilterString() {
  return (m_bSub ? L"[Child pattern within:" : L"[Child pattern:") + Name(m_pElement) + L"=" +
         Join(m_Children, ElementOrText) + L"]";
}

bool tcFilterChildPatternMulti::NodeMatch(tcNode* node) {
  if (!node || !m_pElement || node->GetElement() != m_pElement) return false;
  std::vector<tcElement*> seq;
  for (tcNode* c : node->GetChildren()) {
    if (!c->GetElement() && !IsTextChild(c)) continue;
    tcElement* t = c->GetElement();
    // Equal neighbours collapse into one: a, a, b, text, b becomes a, b, #text, b. Nodes skipped
    // above do not break such a run.
    if (seq.empty() || seq.back() != t) seq.push_back(t);
  }
  return seq == m_Children;
}

std::wstring tcFilterChildPatternMulti::GetFilterString() {
  return L"[Child sequence:" + Name(m_pElement) + L"=" + Join(m_Children, ElementOrText) + L"]";
}

bool tcFilterAttrPattern::NodeMatch(tcNode* node) {
  if (!node || !m_pElement || node->GetElement() != m_pElement) return false;
  // All attributes of the element are compared and not just the listed ones, so one extra filled
  // attribute fails the node. An attribute that is present with an empty value counts as not
  // filled.
  for (int i = 0; i < m_pElement->GetNumAttributes(); ++i) {
    tcAttribute* a = m_pElement->GetAttribute(i);
    // A field the user at work may not see counts as holding no value.
    const bool has = node->HasAttribute(a) && !node->GetAttributeS(a).empty() &&
                     !tFieldHiddenFromUser(tGetNodeDoc(node), m_pElement, a);
    if (has != (m_Attrs.count(a) != 0)) return false;
  }
  return true;
}

std::wstring tcFilterAttrPattern::GetFilterString() {
  return L"[Attribute pattern:" + Name(m_pElement) + L"=" +
         Join(m_Attrs, [](const tcAttribute* a) { return a->GetName(); }) + L"]";
}

bool tcFilterSiblingPattern::NodeMatch(tcNode* node) {
  if (!node || m_Elements.empty()) return false;
  // The elements are looked for among the children of node, so the match falls on their parent.
  // Their order and what stands between them play no part, and repeats count once.
  std::set<tcElement*> have;
  for (tcNode* c : node->GetChildren())
    if (m_Elements.count(c->GetElement())) have.insert(c->GetElement());
  return have.size() == m_Elements.size();
}

std::wstring tcFilterSiblingPattern::GetFilterString() { return L"[Siblings:" + Join(m_Elements, Name) + L"]"; }

namespace {
// The pair holds a class type and an element. With an element set, class type 0 means any class
// type; without one, the class type alone must be equal.
bool IsOfType(const tcNode* node, const std::pair<int, tcElement*>& t) {
  if (!node) return false;
  if (t.second) return node->GetElement() == t.second && (t.first == 0 || node->GetClassType() == t.first);
  return node->GetClassType() == t.first;
}
std::wstring TypeName(const std::pair<int, tcElement*>& t) {
  return t.second ? t.second->GetName() : t.first == 0 ? std::wstring(L"-") : L"#" + std::to_wstring(t.first);
}
}  // namespace

bool tcFilterSiblingPatternAdjacent::NodeMatch(tcNode* node) {
  if (!m_Descriptors.empty()) {
    if (!node || m_Descriptors.size() != 2) return false;
    const auto& left = m_Descriptors[0];
    // A left descriptor of class type 0 without an element asks for nothing before the node: it
    // must be the first child of a parent and fit the right descriptor.
    if (left.first == 0 && !left.second) return !node->GetPrevious() && node->GetParent() && IsOfType(node, m_Descriptors[1]);
    return IsOfType(node, left) && IsOfType(node->GetNext(), m_Descriptors[1]);
  }
  if (!node || !m_p1 || !m_p2 || m_n1 <= 0 || m_n2 <= 0 || node->GetElement() != m_p1) return false;
  // Only the first node of a run may match. That way the run is counted in full, and it is
  // reported once and not for each of its nodes.
  tcNode* prev = node->GetPrevious();
  if (prev && prev->GetElement() == m_p1) return false;  // not the start of the run
  // n is taken by reference: the first call leaves it on the node behind the run, which is where
  // the second run must begin.
  auto run = [](tcNode*& n, tcElement* e) {
    int count = 0;
    while (n && n->GetElement() == e) {
      ++count;
      n = n->GetNext();
    }
    return count;
  };
  tcNode* n = node;
  // Both lengths are exact. For 2*a,1*b the siblings a, a, b match at the first a, while a, a, a,
  // b and a, a, b, b both fail.
  if (run(n, m_p1) != m_n1) return false;
  if (m_p1 == m_p2) return false;  // one run can't be two
  return run(n, m_p2) == m_n2;
}

std::wstring tcFilterSiblingPatternAdjacent::GetFilterString() {
  if (!m_Descriptors.empty()) {
    std::wstring s = L"[Adjacent siblings:";
    for (size_t i = 0; i < m_Descriptors.size(); ++i) s += (i ? L"," : L"") + TypeName(m_Descriptors[i]);
    return s + L"]";
  }
  return L"[Adjacent siblings:" + std::to_wstring(m_n1) + L"*" + Name(m_p1) + L"," + std::to_wstring(m_n2) + L"*" +
         Name(m_p2) + L"]";
}

bool tcFilterNItemsCount::NodeMatch(tcNode* node) {
  if (!node || !m_pElement || !m_pAttr || node->GetElement() != m_pElement) return false;
  // A field the user at work may not see counts as holding no item.
  const bool hidden = tFieldHiddenFromUser(tGetNodeDoc(node), m_pElement, m_pAttr);
  // The count must be exact, so a hidden field matches only a filter for 0 items.
  return static_cast<int>(hidden ? 0 : node->GetAttributeListIDs(m_pAttr).size()) == m_nCount;
}

std::wstring tcFilterNItemsCount::GetFilterString() {
  return L"[List items:" + Name(m_pElement) + L"@" + (m_pAttr ? m_pAttr->GetName() : std::wstring()) + L"=" +
         std::to_wstring(m_nCount) + L"]";
}

bool tcFilterNumRefsCount::Pass(tcNode* node, std::vector<tsHighlight>* highlights) {
  if (!node) return false;
  std::vector<tcNode*> refs;
  node->FindDescendantsOfClassType(NODE_REFERENCES, refs);
  // The node handed in may itself be a reference node, and it is put in front of its descendants
  // so that its entries are counted too.
  if (node->IsClass(NODE_REFERENCES)) refs.insert(refs.begin(), node);
  int n = 0;
  // The sum over all reference nodes is what counts: two nodes with 2 and 1 entries give 3, which
  // passes "at least 3" and fails "more than 3".
  for (tcNode* r : refs) n += static_cast<tcReferences*>(r)->GetNumRefEntries();
  bool pass = false;
  switch (m_nMode) {
    case -2: pass = n < m_nCount; break;
    case -1: pass = n <= m_nCount; break;
    case 0: pass = n == m_nCount; break;
    case 1: pass = n >= m_nCount; break;
    case 2: pass = n > m_nCount; break;
    // A mode outside -2 to 2 passes nothing.
    default: return false;
  }
  if (pass && highlights) {
    // No single node decides the sum, so all of the reference nodes are highlighted.
    for (tcNode* r : refs) {
      tsHighlight h;
      h.pNode = r;
      highlights->push_back(h);
    }
  }
  return pass;
}

std::wstring tcFilterNumRefsCount::GetFilterString() {
  return L"[References:" + std::to_wstring(m_nMode) + L":" + std::to_wstring(m_nCount) + L"]";
}

bool tcFilterNodeNestedDepth::NodeMatch(tcNode* node) {
  if (!node || !node->GetElement() || m_nDepth <= 0) return false;
  int n = 0;
  // Only ancestors are counted and not the node itself: depth 1 matches an element inside another
  // of the same kind, depth 2 one with two such ancestors. Other elements may lie in between.
  for (tcNode* p = node->GetParent(); p; p = p->GetParent())
    if (p->GetElement() == node->GetElement() && ++n >= m_nDepth) return true;
  return false;
}

std::wstring tcFilterNodeNestedDepth::GetFilterString() {
  return L"[Nested depth:" + std::to_wstring(m_nDepth) + L"]";
}

bool tcFilterAttrListItem::NodeMatch(tcNode* node) {
  // When m_fHidden is set it answers in place of the rights lookup for the document. The order
  // matters: the null checks come before the element and the attribute are used. Item ID 0 matches
  // nothing.
  return node && m_pElement && m_pAttr && m_nItemID && node->GetElement() == m_pElement &&
         !(m_fHidden ? m_fHidden(m_pElement, m_pAttr) : tFieldHiddenFromUser(tGetNodeDoc(node), m_pElement, m_pAttr)) &&
         node->HasAttributeListID(m_pAttr, m_nItemID);
}

std::wstring tcFilterAttrListItem::GetFilterString() {
  tcAttrList* list = m_pAttr ? m_pAttr->GetList() : nullptr;
  return L"[List item:" + Name(m_pElement) + L"@" + (m_pAttr ? m_pAttr->GetName() : std::wstring()) + L"=" +
         (list ? list->GetTextFromID(m_nItemID) : std::wstring()) + L"]";
}

bool tcFilterNonBidirectionalReferences::NodeMatch(tcNode* node) {
  if (!node || !node->IsClass(NODE_REFERENCES)) return false;
  const tcReferences* r = static_cast<const tcReferences*>(node);
  tcEntry* from = tGetNodeEntry(node);
  if (!from) return false;
  for (int i = 0; i < r->GetNumRefEntries(); ++i) {
    tcEntry* to = r->GetRefEntry(i);
    // A reference whose entry cannot be had counts as one-way.
    if (!to) return true;
    // A reference to its own entry needs no way back.
    if (to == from) continue;
    std::vector<tcNode*> back;
    // The way back may sit anywhere in the target entry, so all of its reference nodes are
    // collected.
    to->FindDescendantsOfClassType(NODE_REFERENCES, back);
    bool found = false;
    for (tcNode* b : back) {
      const tcReferences* br = static_cast<const tcReferences*>(b);
      // IDs are compared here, so the entry behind each back reference need not be fetched.
      for (int j = 0; j < br->GetNumRefEntries() && !found; ++j) found = br->GetRefEntryID(j) == from->GetID();
      if (found) break;
    }
    // One target without a way back is enough, even if the node's other targets do refer back.
    if (!found) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------

bool tcFilterMaskVisible::NodeMatch(tcNode* node) {
  const tcStyles* styles = m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr;
  // Without a document or current styles nothing is masked, and every node counts as visible.
  return node && (!styles || !tIsMaskedOrInMasked(node, styles));
}

bool tcFilterMaskVisible::Pass(tcNode* node, std::vector<tsHighlight>* highlights) {
  // The node handed in must be visible itself. Without highlights the inherited walk then ends on
  // that same node at once; with highlights it goes on to collect each visible node below.
  if (!NodeMatch(node)) return false;
  return tcFilterNode::Pass(node, highlights);
}

bool tcFilterMaskedReferences::NodeMatch(tcNode* node) {
  if (!node || !node->IsClass(NODE_REFERENCES)) return false;
  // Styles given to the filter take precedence over the current ones of the document. With
  // neither, no reference matches.
  const tcStyles* styles = m_pStyles ? m_pStyles : m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr;
  const tcReferences* r = static_cast<const tcReferences*>(node);
  for (int i = 0; i < r->GetNumRefEntries(); ++i) {
    tcEntry* to = r->GetRefEntry(i);
    if (!to || !styles) continue;
    if (tIsMaskedOrInMasked(to, styles)) return true;
    const uint32_t id = r->GetRefEntryID(i);
    // The senses are asked for by entry ID. An entry that is visible can still have a masked
    // sense, so they are tested after the entry.
    for (int j = 0; j < r->GetNumRefSenses(id); ++j) {
      tcNode* sense = r->GetRefSense(id, j);
      if (sense && tIsMaskedOrInMasked(sense, styles)) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------

namespace {

bool MoreFilterArg(const std::wstring& label, const std::wstring& prefix, std::wstring& arg) {
  return tFilterLabelArgument(label, prefix, arg);
}

// An empty string gives no items, but empty pieces between separators are kept: "a,,b" gives three
// items and "a," gives two. Makers that expect a fixed number of fields rely on this count.
std::vector<std::wstring> Split(const std::wstring& s, wchar_t sep) {
  std::vector<std::wstring> out;
  if (s.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::wstring::npos ? std::wstring::npos : p - start));
    if (p == std::wstring::npos) return out;
    start = p + 1;
  }
}

bool ToInt(const std::wstring& s, int& out) {
  size_t i = 0;
  bool neg = false;
  if (!s.empty() && s[0] == L'-') neg = true, i = 1;
  // At most nine digits are taken, so the value stays at or below 999999999 and cannot overflow a
  // 32-bit int. A lone minus sign fails here as well.
  if (i >= s.size() || s.size() - i > 9) return false;
  int v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < L'0' || s[i] > L'9') return false;
    v = v * 10 + (s[i] - L'0');
  }
  // The output is written only on success; on failure the caller's value stays as it was.
  out = neg ? -v : v;
  return true;
}

// "<element>=<item>,<item>" split into the element and its items.
bool SplitPattern(const std::wstring& arg, std::wstring& head, std::vector<std::wstring>& items) {
  // The first equals sign splits the argument. With nothing behind it the item list is empty,
  // which is valid and means a pattern without members.
  const size_t eq = arg.find(L'=');
  if (eq == std::wstring::npos) return false;
  head = arg.substr(0, eq);
  items = Split(arg.substr(eq + 1), L',');
  return true;
}

// "<element>@<attribute>=<value>"
bool SplitAttr(tcDTD* dtd, const std::wstring& arg, tcElement*& e, tcAttribute*& a, std::wstring& value) {
  const size_t at = arg.find(L'@');
  const size_t eq = arg.rfind(L'=');
  // An equals sign in front of the @ is refused, because the unsigned length computed below would
  // wrap round.
  if (!dtd || at == std::wstring::npos || eq == std::wstring::npos || eq < at) return false;
  e = dtd->FindElementByName(arg.substr(0, at));
  a = e ? e->FindAttributeByName(arg.substr(at + 1, eq - at - 1)) : nullptr;
  value = arg.substr(eq + 1);
  return a != nullptr;
}

// Element names, "#text" for text (when allowed); false on an unknown name.
bool Elements(tcDTD* dtd, const std::vector<std::wstring>& names, bool text, std::vector<tcElement*>& out) {
  for (const std::wstring& n : names) {
    if (text && n == L"#text") {
      // Null stands for text, the same form in which the child pattern filters collect text
      // children. When a later name is unknown, out keeps what was added so far, so callers drop
      // it.
      out.push_back(nullptr);
      continue;
    }
    tcElement* e = dtd->FindElementByName(n);
    if (!e) return false;
    out.push_back(e);
  }
  return true;
}

// The filters of a label with an argument, one maker each: null for an
// argument it cannot take. The document's structure is there for the kinds
// that need it.
using tfMoreFilterMaker = tcFilter* (*)(tcDocument* doc, tcDTD* dtd, const std::wstring& arg);

tcFilter* MakeNOfEach(tcDocument*, tcDTD*, const std::wstring& arg) {
  int n = 0;
  // Zero and negative numbers are refused because a filter made with them would pass nothing.
  return ToInt(arg, n) && n > 0 ? new tcFilterNOfEach(n) : nullptr;
}

tcFilter* MakeNestedDepth(tcDocument* doc, tcDTD*, const std::wstring& arg) {
  int n = 0;
  return ToInt(arg, n) && n > 0 ? new tcFilterNodeNestedDepth(doc, n) : nullptr;
}

// "8:<max>" (parse errors up to max) or one validation part 1..15 but 8.
tcFilter* MakeValidate(tcDocument*, tcDTD*, const std::wstring& arg) {
  const std::vector<std::wstring> items = Split(arg, L':');
  int n = 0, m = 0;
  // The error type is given only in this two-part form: "8:0" makes a filter for any parse error.
  if (items.size() == 2 && items[0] == L"8" && ToInt(items[1], m) && m >= 0)
    return new tcFilterDTDValidate(tcFilterDTDValidate::VALIDATE_PARSE, m);
  // A single number is taken as a mask, so "3" switches on the parts of bits 1 and 2 together.
  return items.size() == 1 && ToInt(items[0], n) && n > 0 && n < 16 && n != 8 ? new tcFilterDTDValidate(n) : nullptr;
}

// "<comparison -2..2>:<count>"
tcFilter* MakeReferences(tcDocument*, tcDTD*, const std::wstring& arg) {
  const std::vector<std::wstring> items = Split(arg, L':');
  int n = 0, m = 0;
  // For example "-1:5" makes a filter for at most five references in all, and "0:0" one for none.
  if (items.size() != 2 || !ToInt(items[0], n) || n < -2 || n > 2 || !ToInt(items[1], m) || m < 0) return nullptr;
  return new tcFilterNumRefsCount(n, m);
}

// "#<id>", "*" (anyone) or a user's name.
tcFilter* MakeUserFilter(tcDocument* doc, const std::wstring& arg, int kind) {
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  uint32_t id = 0;
  int n = 0;
  // An ID is accepted without a check that the user exists, so a label written for an unknown user
  // can still be read. "#0" and "#x" fail this test and are tried as user names.
  if (arg.size() > 1 && arg[0] == L'#' && ToInt(arg.substr(1), n) && n > 0) {
    id = static_cast<uint32_t>(n);
  } else if (arg != L"*") {
    tcUser* u = users ? users->FindUserByName(arg) : nullptr;
    if (!u) return nullptr;
    id = u->GetID();
  }
  return new tcFilterUser(users, kind, id);
}
tcFilter* MakeCreatedBy(tcDocument* doc, tcDTD*, const std::wstring& arg) {
  return MakeUserFilter(doc, arg, tcFilterUser::USER_CREATED);
}
tcFilter* MakeChangedBy(tcDocument* doc, tcDTD*, const std::wstring& arg) {
  return MakeUserFilter(doc, arg, tcFilterUser::USER_CHANGED);
}

// Entry IDs, comma-separated: every one must name an entry.
tcFilter* MakeEntrySet(tcDocument* doc, tcDTD*, const std::wstring& arg) {
  std::set<tcEntry*> entries;
  // One number that names no entry refuses the whole label, so the set is not silently narrowed.
  // An empty argument gives an empty set, which passes nothing, and repeated IDs count once.
  for (const std::wstring& s : Split(arg, L',')) {
    int n = 0;
    tcNode* x = ToInt(s, n) && n > 0 && doc ? doc->FindNodeByID(static_cast<uint32_t>(n)) : nullptr;
    if (!IsEntryNode(x)) return nullptr;
    entries.insert(static_cast<tcEntry*>(x));
  }
  return new tcFilterEntrySet(entries);
}

// "<element>/<child element or #class>/<count>/<comparison>"
tcFilter* MakeChildCount(tcDocument*, tcDTD* dtd, const std::wstring& arg) {
  const std::vector<std::wstring> items = Split(arg, L'/');
  tcElement* e = nullptr;
  int n = 0, m = 0;
  // The checks run from left to right and stop at the first failure. "a/b/2/1" asks for at least
  // two b children in an a; the count may be negative, which NodeMatch takes as one or more.
  if (items.size() != 4 || !(e = dtd->FindElementByName(items[0])) || !ToInt(items[2], n) || !ToInt(items[3], m))
    return nullptr;
  // This is the form GetFilterString writes when no child element is set. "#0" counts every child.
  if (items[1].size() > 1 && items[1][0] == L'#') {
    int cls = 0;
    return ToInt(items[1].substr(1), cls) ? new tcFilterElementChild(e, nullptr, n, m, cls) : nullptr;
  }
  tcElement* c = dtd->FindElementByName(items[1]);
  return c ? new tcFilterElementChild(e, c, n, m) : nullptr;
}

// "<element>=<child>,..." ("#text" for text) as a pattern or a sequence.
bool PatternElements(tcDTD* dtd, const std::wstring& arg, tcElement*& e, std::vector<tcElement*>& elems) {
  std::wstring head;
  std::vector<std::wstring> items;
  // The chain stops at the first failure, so the child names are looked up only once the parent
  // element is known.
  return SplitPattern(arg, head, items) && (e = dtd->FindElementByName(head)) && Elements(dtd, items, true, elems);
}
tcFilter* MakeChildPattern(tcDTD* dtd, const std::wstring& arg, bool within) {
  tcElement* e = nullptr;
  std::vector<tcElement*> elems;
  if (!PatternElements(dtd, arg, e, elems)) return nullptr;
  // Turning the list into a set drops order and repeats, which is what sets this apart from the
  // child sequence.
  return new tcFilterChildPattern(e, std::set<tcElement*>(elems.begin(), elems.end()), within);
}
tcFilter* MakeChildPatternWithin(tcDocument*, tcDTD* dtd, const std::wstring& arg) {
  return MakeChildPattern(dtd, arg, true);
}
tcFilter* MakeChildPatternExact(tcDocument*, tcDTD* dtd, const std::wstring& arg) {
  return MakeChildPattern(dtd, arg, false);
}
tcFilter* MakeChildSequence(tcDocument*, tcDTD* dtd, const std::wstring& arg) {
  tcElement* e = nullptr;
  std::vector<tcElement*> elems;
  return PatternElements(dtd, arg, e, elems) ? new tcFilterChildPatternMulti(e, elems) : nullptr;
}

// "<element>=<attribute>,..."
tcFilter* MakeAttributePattern(tcDocument*, tcDTD* dtd, const std::wstring& arg) {
  std::wstring head;
  std::vector<std::wstring> items;
  tcElement* e = nullptr;
  if (!SplitPattern(arg, head, items) || !(e = dtd->FindElementByName(head))) return nullptr;
  std::set<tcAttribute*> attrs;
  // Attributes are looked up on this element, and one unknown name refuses the label. An empty
  // list is accepted and matches elements on which no attribute is filled.
  for (const std::wstring& s : items) {
    tcAttribute* a = e->FindAttributeByName(s);
    if (!a) return nullptr;
    attrs.insert(a);
  }
  return new tcFilterAttrPattern(e, attrs);
}

tcFilter* MakeSiblings(tcDocument*, tcDTD* dtd, const std::wstring& arg) {
  std::vector<tcElement*> elems;
  // An empty list is refused, as the filter would then match no node. Text is not allowed as a
  // sibling here, so "#text" is looked up like any other name.
  if (!Elements(dtd, Split(arg, L','), false, elems) || elems.empty()) return nullptr;
  return new tcFilterSiblingPattern(std::set<tcElement*>(elems.begin(), elems.end()));
}

// "<n>*<element>,<m>*<element>"
tcFilter* MakeAdjacentSiblings(tcDocument*, tcDTD* dtd, const std::wstring& arg) {
  const std::vector<std::wstring> items = Split(arg, L',');
  if (items.size() != 2) return nullptr;
  const size_t s1 = items[0].find(L'*'), s2 = items[1].find(L'*');
  int n = 0, m = 0;
  // The count stands before the first star and the element name behind it: "2*a,1*b" is read as
  // two a followed by one b. Both stars must be there before substr is given their positions.
  if (s1 == std::wstring::npos || s2 == std::wstring::npos || !ToInt(items[0].substr(0, s1), n) ||
      !ToInt(items[1].substr(0, s2), m))
    return nullptr;
  tcElement* e1 = dtd->FindElementByName(items[0].substr(s1 + 1));
  tcElement* e2 = dtd->FindElementByName(items[1].substr(s2 + 1));
  return e1 && e2 ? new tcFilterSiblingPatternAdjacent(n, e1, m, e2) : nullptr;
}

// "<element>@<list attribute>=<count>"
tcFilter* MakeListItems(tcDocument*, tcDTD* dtd, const std::wstring& arg) {
  tcElement* e = nullptr;
  tcAttribute* a = nullptr;
  std::wstring value;
  int n = 0;
  // Only an attribute with a list can have items to count. A count of 0 is accepted and finds
  // elements without an item.
  if (!SplitAttr(dtd, arg, e, a, value) || !a->GetList() || !ToInt(value, n) || n < 0) return nullptr;
  return new tcFilterNItemsCount(e, a, a->GetList(), n);
}

// "<element>@<list attribute>=<item text>"
tcFilter* MakeListItem(tcDocument*, tcDTD* dtd, const std::wstring& arg) {
  tcElement* e = nullptr;
  tcAttribute* a = nullptr;
  std::wstring value;
  if (!SplitAttr(dtd, arg, e, a, value) || !a->GetList()) return nullptr;
  // The label holds the item's text and the filter keeps its ID. An ID of 0 is taken as no such
  // item, and the label is refused.
  const uint32_t item = a->GetList()->FindIDByText(value);
  return item ? new tcFilterAttrListItem(e, a, item) : nullptr;
}

// Makers use the structure without a null check where needsStructure is true. A new maker that
// reads dtd must set it, since the structure may be null otherwise.
struct tsMoreFilterKind {
  const wchar_t* prefix;
  bool needsStructure;
  tfMoreFilterMaker make;
};
// The prefixes include the colon, so none is the beginning of another: "Child pattern:" does not
// fit a label with "Child pattern within:", nor "List item:" one with "List items:". The rows can
// therefore stand in any order.
const tsMoreFilterKind kMoreFilterKinds[] = {
    {L"N of each:", false, MakeNOfEach},
    {L"Nested depth:", false, MakeNestedDepth},
    {L"Validate:", false, MakeValidate},
    {L"References:", false, MakeReferences},
    {L"Created by:", false, MakeCreatedBy},
    {L"Changed by:", false, MakeChangedBy},
    {L"Entry set:", false, MakeEntrySet},
    {L"Child count:", true, MakeChildCount},
    {L"Child pattern within:", true, MakeChildPatternWithin},
    {L"Child pattern:", true, MakeChildPatternExact},
    {L"Child sequence:", true, MakeChildSequence},
    {L"Attribute pattern:", true, MakeAttributePattern},
    {L"Siblings:", true, MakeSiblings},
    {L"Adjacent siblings:", true, MakeAdjacentSiblings},
    {L"List items:", true, MakeListItems},
    {L"List item:", true, MakeListItem},
};

}  // namespace

tcFilter* tCreateMoreFilterFromLabel(tcDocument* doc, const std::wstring& label) {
  // These labels take no argument and must be equal as a whole.
  if (label == L"[Homographs]") return new tcFilterHomographs();
  if (label == L"[Doubles]") return new tcFilterDoubles();
  if (label == L"[Markup]") return new tcFilterMarkup();
  if (label == L"[One-way references]") return new tcFilterNonBidirectionalReferences();
  if (label == L"[Mask visible]") return new tcFilterMaskVisible(doc);
  // No styles are given, so the filter follows the current styles of the document at the time of
  // each test.
  if (label == L"[Masked references]") return new tcFilterMaskedReferences(doc, nullptr);
  tcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  std::wstring arg;
  for (const tsMoreFilterKind& kind : kMoreFilterKinds) {
    if (!MoreFilterArg(label, kind.prefix, arg)) continue;
    if (kind.needsStructure && !dtd) return nullptr;
    // The first prefix that fits decides. When its maker refuses the argument the result is null,
    // and no further row is tried.
    return kind.make(doc, dtd, arg);
  }
  return nullptr;
}
