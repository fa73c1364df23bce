/*
 * Looks up, tests and edits nodes of a document tree through free functions that keep no state of
 * their own. Calls with a missing node, element or attribute mostly end early with a neutral
 * result such as false, 0, -1 or null. Pulling out nodes, combining homonyms and setting
 * timestamps mark the document dirty once they succeed, while NodeAddReference and tCloneAttribute
 * do not call SetDirty themselves. Work that adds or redirects cross-references also raises the
 * section's m_bRebuildRefCache.
 */
#include "fendcore/model/NodeTools.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fendcore/app/ScriptContext.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/References.h"

bool tMayAddMoreChildren(const tcNode* node, uint32_t elementID) {
  const tcElement* e = node ? node->GetElement() : nullptr;
  if (!e) return false;
  const int i = e->FindChildByID(elementID);
  if (i < 0) return false;
  const tcChildRelation r = e->GetChildElement(i);
  if (r.IsMultiple()) return true;
  // A relation that is not multiple has room only while the node has no child of that type: with
  // none the answer is true, with one it is false.
  return node->GetNumChildrenOfElementType(elementID) == 0;
}

bool tHasListItem(const tcNode* node, const tcAttrList* list, uint32_t itemID, bool deep,
                  const std::function<bool(const tcNode*, const tcAttribute*)>& ignored) {
  if (!node || !list) return false;
  for (int i = 0; i < node->GetNumAttributes(); ++i) {
    const tcAttribute* a = node->GetAttrDesc(i);
    // The ignored callback is asked before the value is looked up, so a field it names cannot make
    // the result true, on this node or on a descendant.
    if (a && a->IsList() && a->GetList() == list && !(ignored && ignored(node, a)) &&
        node->HasAttributeListID(a, itemID))
      return true;
  }
  if (deep)
    for (const tcNode* c : node->GetChildren())
      if (tHasListItem(c, list, itemID, true, ignored)) return true;
  return false;
}

bool tIsNotesField(const tcLanguage* section, uint32_t elementID, uint32_t attributeID) {
  return section && tHasDesc(section->m_aNotesDesc, tcAttributeDesc(elementID, attributeID));
}

void tStoredAttributes(const tcNode& node, std::vector<const tcAttribute*>& out) {
  out.clear();
  const tcElement* e = node.GetElement();
  if (!e) return;
  // Walks the values rather than the element's attributes, which is what keeps the order in which
  // they were stored.
  for (const tsAttrValue& v : node.GetAttributeValues())
    if (const tcAttribute* a = e->FindAttributeByID(v.id)) out.push_back(a);
}

bool tElementIsEmpty(const tcNode* node) {
  return node && node->GetNumChildren() == 0 && node->GetAttributeValues().empty();
}

tcDictionary* tGetNodeDictionary(const tcNode* node) {
  // The search starts at the node itself, so a dictionary passed in is returned as its own
  // dictionary.
  for (const tcNode* n = node; n; n = n->GetParent())
    if (n->IsClass(NODE_DICTIONARY)) return const_cast<tcDictionary*>(static_cast<const tcDictionary*>(n));
  return nullptr;
}

tcNode* tCurrentElement() { return gCurrentNode; }

int NodeAddReference(tcNode* node, tcReferences* refs) {
  // A node that already has a parent is refused, since appending it here would leave it in two
  // places.
  if (!node || !refs || refs->GetParent() || refs == node || !node->IsElementNode()) return -1;
  node->AddChildLast(refs);
  if (tcLanguage* section = tGetNodeSection(node)) section->m_bRebuildRefCache = true;
  return node->FindIndex(refs);
}

int tPullRugAllOfElementType(tcDocument* doc, tcNode* node, const tcElement* element) {
  if (!element) return 0;
  if (!node) node = doc ? doc->GetDocumentRoot() : nullptr;
  if (!node) return 0;
  std::vector<tcNode*> nodes;
  node->FindDescendantsOfElementType(element->GetID(), nodes);
  // Deepest last in document order is not enough: nested nodes of the type
  // must go before their ancestors so every pointer stays valid.
  std::vector<std::pair<int, tcNode*>> parents;
  // The search went by ID, so the pointer comparison drops nodes whose element is another object
  // with the same ID. The start node itself stays even if it is of the type.
  for (tcNode* p : nodes)
    if (p != node && p->GetElement() == element && p->GetParent()) parents.emplace_back(p->GetDepth(), p->GetParent());
  // Each parent's list is built once (the children of one parent are all of
  // one depth): thousands of wrappers under one parent take time linear in
  // its children, not their square.
  std::stable_sort(parents.begin(), parents.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  int n = 0;
  // Three matching nodes under one parent give three pairs but one PullRugChildren call, whose
  // result counts them all.
  std::unordered_set<const tcNode*> done;
  for (const auto& dp : parents)
    if (done.insert(dp.second).second)
      n += dp.second->PullRugChildren([element](const tcNode* c) { return c->GetElement() == element; });
  if (n && doc) doc->SetDirty();
  return n;
}

void tCloneAttribute(const tcNode* from, const tcAttribute* fromAttr, tcNode* to, const tcAttribute* toAttr,
                     bool overwrite) {
  if (!from || !fromAttr || !to || !toAttr || (from == to && fromAttr == toAttr)) return;
  if (!to->GetElement() || to->GetElement()->FindAttributeByID(toAttr->GetID()) != toAttr) return;
  // This test comes before the source is read, so without overwrite an empty source can reach the
  // removal below only when the target has no value anyway.
  if (!overwrite && tAttributeHasValue(to, toAttr)) return;
  const std::wstring value = from->GetAttributeDisplayAsString(fromAttr);
  if (value.empty()) {
    to->RemoveAttribute(toAttr->GetID());
    return;
  }
  if (toAttr->IsList())
    to->SetAttributeDisplayByString(toAttr, value, true);
  else
    to->SetAttributeS(toAttr, value);
}

namespace {

// Points every cross-reference record at `from` to `to` (dropping it where
// the node already refers to `to`).
void RetargetReferences(tcEntry* from, tcEntry* to) {
  std::vector<tcReferences*> referrers;
  LemmaFindReferrers(from, referrers);
  for (tcReferences* refs : referrers) {
    std::vector<tcRef> records = refs->GetRefs();
    // Taken once, before any record changes. With from 7 and to 3, records 7, 9 become 3, 9, while
    // 3, 7, 9 lose the 7 and also end as 3, 9. Other records keep their order.
    const bool hasTarget = refs->HasRefEntry(to->GetID());
    std::vector<tcRef> out;
    for (tcRef r : records) {
      if (r.idEntry == from->GetID()) {
        if (hasTarget) continue;
        r.idEntry = to->GetID();
      }
      out.push_back(r);
    }
    refs->SetRefs(out);
  }
}

}  // namespace

bool tCombineHomonyms(tcLanguage* section, tcDocument* doc) {
  if (!section) return false;
  if (!doc) doc = tGetNodeDoc(section);
  bool combined = false;
  // The count is read again on each pass because the body deletes entries.
  for (int i = 0; i < section->GetNumEntries(); ++i) {
    tcEntry* first = section->GetEntry(i);
    std::vector<tcEntry*> group;
    // A headword the user at work may not see groups nothing: combining
    // by it would tell him which entries share it.
    if (!tFoundByHeadwordShownToUser(first)) continue;
    section->FindAllExactHomonyms(first, group);
    // A group is handled only from its front entry; an entry without homonyms, or one further back
    // in its group, is passed over.
    if (group.size() < 2 || group.front() != first) continue;
    for (size_t g = 1; g < group.size(); ++g) {
      tcEntry* other = group[g];
      // Headword, homonym number and the entry's own attributes stay the
      // first entry's; the content moves over.
      while (other->GetNumChildren() > 0) first->AddChildLast(other->RemoveChildByIndex(0));
      // Must come before the deletion, as the referrers are found through the entry and its ID.
      RetargetReferences(other, first);
      tDeleteEntry(doc, other);
      combined = true;
    }
  }
  if (!combined) return false;
  // Renumbering waits until all groups are merged, so it runs once per call and not at all when
  // nothing was combined.
  section->FixHomonymNumbers(false);
  section->m_bRebuildRefCache = true;
  if (doc) doc->SetDirty();
  return true;
}

namespace {

// Finds the field by its definition type, so its name in the structure does not matter.
tcAttribute* DateChangedAttribute(const tcEntry* e) {
  return e && e->GetElement() ? e->GetElement()->FindAttributeByDefType(ATTRDEF_DATECHANGED) : nullptr;
}

// Despite the name, this does not ask whether a value is set: it checks that the attribute is the
// very object the node's element defines under that ID, and no list.
bool HoldsAttribute(const tcNode* node, const tcAttribute* a) {
  return node && a && node->GetElement() && node->GetElement()->FindAttributeByID(a->GetID()) == a && !a->IsList();
}

// Times are kept as decimal text, so 86400 is stored as "86400"; 0 and negative numbers remove the
// value, leaving absence as the only form of "none".
void StoreSeconds(tcNode* node, const tcAttribute* a, int64_t seconds) {
  if (seconds > 0)
    node->SetStoredValue(a->GetID(), std::to_wstring(static_cast<long long>(seconds)));
  else
    node->RemoveAttribute(a->GetID());
}

}  // namespace

bool tSetChangedTimestamp(tcNode* node, int64_t seconds) {
  tcEntry* e = node ? tGetNodeEntry(node) : nullptr;
  tcAttribute* a = DateChangedAttribute(e);
  if (!a) return false;
  StoreSeconds(e, a, seconds);
  if (tcDocument* doc = tGetNodeDoc(e)) doc->SetDirty();
  return true;
}

int64_t tGetChangedTimestampAttr(const tcNode* node, const tcAttribute* attribute) {
  if (!HoldsAttribute(node, attribute)) return 0;
  const std::optional<std::wstring> v = node->GetStoredValue(attribute->GetID());
  if (!v || v->empty()) return 0;
  try {
    size_t used = 0;
    const long long t = std::stoll(*v, &used);
    // The whole text must be a number: "12x" stops after 2 of its 3 characters and gives 0, as do
    // zero and negative values.
    return used == v->size() && t > 0 ? t : 0;
  } catch (...) {
    // std::stoll throws on text that does not start with a number and on one too large for long
    // long; both read as no timestamp.
    return 0;
  }
}

bool tSetChangedTimestampAttr(tcNode* node, const tcAttribute* attribute, int64_t seconds) {
  // The same test as in the getter, so a field refused here also reads as 0 there.
  if (!HoldsAttribute(node, attribute)) return false;
  StoreSeconds(node, attribute, seconds);
  if (tcDocument* doc = tGetNodeDoc(node)) doc->SetDirty();
  return true;
}
