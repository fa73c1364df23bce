/*
 * Changes a document's type definition and its node tree together. The operations that work by
 * name share one course: resolve the names and check the relations, gather the nodes concerned,
 * ask leave to modify their entries, and only then edit. That order matters because nothing here
 * undoes an edit. Nodes are gathered into pointer lists before the tree is touched, so the loops
 * can move them without upsetting a running search. A finished edit is followed by stamping the
 * entries and marking the document dirty.
 */
#include "common/Restructure.h"

#include <algorithm>
#include <set>

#include "common/DocumentHelpers.h"
#include "common/Modify.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/DTDNames.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"

namespace {

// A null document gives a null element, so the callers' test for an unknown name also covers a
// missing document.
tcElement* Element(tcDocument* doc, const std::wstring& name) {
  return doc ? doc->GetDTD()->FindElementByName(name) : nullptr;
}

std::vector<tcNode*> NodesOf(tcDocument* doc, const tcElement* e, tcNode* below = nullptr) {
  std::vector<tcNode*> out;
  tcNode* root = below ? below : doc->GetDocumentRoot();
  if (!root || !e) return out;
  root->FindDescendantsOfElementType(e->GetID(), out);
  out.erase(std::remove_if(out.begin(), out.end(), [e](const tcNode* n) { return n->GetElement() != e; }),
            out.end());
  return out;
}

// The children of the parents that are of one of the types.
std::vector<tcNode*> ChildrenOf(const std::vector<tcNode*>& parents, const std::set<const tcElement*>& types) {
  std::vector<tcNode*> out;
  for (tcNode* p : parents)
    for (tcNode* c : p->GetChildren())
      if (types.count(c->GetElement())) out.push_back(c);
  return out;
}

// Stamps each changed entry once and marks the structure changed.
void Changed(tcDocument* doc, const std::vector<tcNode*>& nodes) {
  // Several nodes can share an entry; the first one stamps it and the rest pass. Nodes without an
  // entry are skipped, yet the document is marked even for an empty list.
  std::set<tcEntry*> done;
  for (tcNode* n : nodes)
    if (tcEntry* e = tGetNodeEntry(n))
      if (done.insert(e).second) {
        tNodeModified(doc, e, true, true);
        e->SetChanged(true, false);
      }
  doc->m_cStructureChanged = 1;
  doc->SetDirty();
}

// The element for a new in-between type: an existing one, or a new one
// with no text content (null for an invalid name or one of the others).
tcElement* BetweenElement(tcDocument* doc, const std::wstring& name, const std::set<const tcElement*>& others) {
  if (!tIsValidXMLName(name)) return nullptr;
  tcElement* e = Element(doc, name);
  if (e) return others.count(e) ? nullptr : e;
  return doc->GetDTD()->GetElementByID(tCreateElementType(doc, name, false));
}

// Accepts a string only when stoll consumes all of it: "12" gives 12, while "12a" stops after two
// characters and is a text. A number too large for long long throws and counts as text too. Use v
// only when the result is true.
bool IsNumber(const std::wstring& s, long long& v) {
  if (s.empty()) return false;
  try {
    size_t used = 0;
    v = std::stoll(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

}  // namespace

tcAttribute* InsertElementAttribute(tcDocument* doc, int position, tcElement* element, const std::wstring& name,
                                    int type, int defType, const std::wstring& def, uint32_t id, int flags) {
  if (!doc || !element || !tIsValidXMLName(name) || element->FindAttributeByName(name)) return nullptr;
  tcAttribute* a = AddElementAttribute(doc, element, name, type, defType, def.empty() ? nullptr : def.c_str(), id,
                                       flags, true, true);
  if (!a) return nullptr;
  // The count now includes the new attribute, which the loop takes to be the last one. With A, B,
  // C and a new N at index 3, position 1 swaps 3 with 2 and then 2 with 1, giving A, N, B, C. A
  // negative position becomes 0.
  position = std::max(0, std::min(position, element->GetNumAttributes() - 1));
  for (int i = element->GetNumAttributes() - 1; i > position; --i) element->SwopAttributes(i, i - 1);
  doc->SetDirty();
  return a;
}

namespace {

// Puts nodes of type `between` between the parent type and the child types:
// one per child (each) or one per parent for all of them.
int Wrap(tcDocument* doc, const std::wstring& parentName, const std::wstring& betweenName,
         const std::vector<std::wstring>& childNames, bool each) {
  tcElement* parent = Element(doc, parentName);
  if (!parent || childNames.empty()) return -1;
  std::set<const tcElement*> types;
  std::vector<tcElement*> ordered;  // in the parent's relation order
  for (const std::wstring& name : childNames) {
    tcElement* c = Element(doc, name);
    if (!c || !parent->HasChild(c)) return -1;
    types.insert(c);
  }
  for (const tcChildRelation& r : parent->GetChildren())
    if (types.count(r.pElement) && std::find(ordered.begin(), ordered.end(), r.pElement) == ordered.end())
      ordered.push_back(r.pElement);
  std::set<const tcElement*> others = types;
  others.insert(parent);
  if (!tIsValidXMLName(betweenName)) return -1;
  // An existing type may serve as the between type, but not if the parent already has it as a
  // child, which would leave two relations to it.
  if (tcElement* existing = Element(doc, betweenName))
    if (others.count(existing) || parent->HasChild(existing)) return -1;
  const std::vector<tcNode*> parents = NodesOf(doc, parent);
  const std::vector<tcNode*> children = ChildrenOf(parents, types);
  if (!tRequestModifyEntriesOf(doc, children)) return -1;
  tcElement* between = BetweenElement(doc, betweenName, others);
  if (!between) return -1;

  // Structure: the first child relation's place goes to `between`.
  const int at = parent->FindChild(ordered.front());
  bool required = false;
  for (tcElement* c : ordered) {
    const int i = parent->FindChild(c);
    const tcChildRelation r = parent->GetChildElement(i);
    required = required || !r.IsOptional();
    // A relation that the between type already has to the child is left as it stands, constraint
    // included. Otherwise wrapping each child means exactly one per holder, and wrapping all
    // together keeps the parent's old constraint.
    if (!between->HasChild(c)) between->AddChildElement(c, each ? CHILD_ONE : r.nConstraint, r.nFlags);
  }
  // Copied by value, since the relation itself is removed just below while its constraint is still
  // needed.
  const tcChildRelation first = parent->GetChildElement(at);
  // The first relation in order has the lowest index, so removing them all leaves its place right
  // for the new one. For title, a, b, note with a and b wrapped, at is 1; the list shrinks to
  // title, note and ends as title, between, note.
  for (tcElement* c : ordered) parent->RemoveChildElement(c);
  parent->AddChildElementAt(at, between, each ? first.nConstraint : (required ? CHILD_ONE : CHILD_ZEROORONE));

  int made = 0;
  for (tcNode* p : parents) {
    tcNode* holder = nullptr;
    for (int i = 0; i < p->GetNumChildren(); ++i) {
      tcNode* c = p->GetChild(i);
      if (!types.count(c->GetElement())) continue;
      if (each || !holder) {
        holder = doc->AllocateElement(between, true, false);
        if (!holder) return made;
        p->InsertChild(holder, i);
        ++made;
        ++i;  // the child is now one place further
      }
      // The index steps back after a removal so that no child is skipped. For x, a, b with each
      // set: at i = 1 a holder goes in front of a, i becomes 2, a leaves, i drops to 1 and the
      // loop moves on to 2, where b now stands.
      p->RemoveChildByIndex(i);
      holder->AddChildLast(c);
      --i;
    }
  }
  // Done even when no node was wrapped, because the parent's relations have changed by now.
  Changed(doc, parents);
  return made;
}

}  // namespace

int tInsertParentBetweenEach(tcDocument* doc, const std::wstring& parent, const std::wstring& between,
                             const std::wstring& child) {
  return Wrap(doc, parent, between, {child}, true);
}

int tInsertParentBetweenAll(tcDocument* doc, const std::wstring& parent, const std::wstring& between,
                            const std::vector<std::wstring>& children) {
  return Wrap(doc, parent, between, children, false);
}

int tInsertParentBetweenAll(tcDocument* doc, const std::wstring& parent, const std::wstring& between,
                            const std::wstring& children) {
  std::vector<std::wstring> names;
  std::wstring cur;
  // The added comma flushes the last name, and runs of separators yield no empty names: "a, b"
  // gives a and b. A text with no names ends in an empty list, which Wrap refuses.
  for (wchar_t ch : children + L",") {
    if (ch == L',' || ch == L' ' || ch == L'\t') {
      if (!cur.empty()) names.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  return Wrap(doc, parent, between, names, false);
}

int tMoveAllToGrandparent(tcDocument* doc, const std::wstring& parentName, const std::wstring& childName) {
  tcElement* parent = Element(doc, parentName);
  tcElement* child = Element(doc, childName);
  if (!parent || !child || !parent->HasChild(child)) return -1;
  std::vector<tcNode*> parents = NodesOf(doc, parent);
  parents.erase(std::remove_if(parents.begin(), parents.end(),
                               [](const tcNode* p) { return !p->GetParent() || !p->GetParent()->GetElement(); }),
                parents.end());
  const std::vector<tcNode*> children = ChildrenOf(parents, {child});
  if (!tRequestModifyEntriesOf(doc, children)) return -1;
  int moved = 0;
  // Deepest parents first: a parent inside another parent of the type
  // hands its children up before its own parent is done.
  std::stable_sort(parents.begin(), parents.end(),
                   [](const tcNode* a, const tcNode* b) { return a->GetDepth() > b->GetDepth(); });
  for (tcNode* p : parents) {
    tcNode* grand = p->GetParent();
    if (!grand->GetElement()->HasChild(child)) grand->GetElement()->AddChildElement(child, CHILD_ZEROORMORE);
    // Insertion starts just behind the parent and moves on with each child, which keeps their
    // order. A grandparent holding P, Q where P has c1, x, c2 becomes P, c1, c2, Q, and P keeps x.
    int at = p->FindOurIndex() + 1;
    for (int i = 0; i < p->GetNumChildren(); ++i) {
      tcNode* c = p->GetChild(i);
      if (c->GetElement() != child) continue;
      p->RemoveChildByIndex(i--);
      grand->InsertChild(c, at++);
      // Counts moves: a child climbing out of two nested parents of the type is counted twice.
      ++moved;
    }
  }
  Changed(doc, parents);
  return moved;
}

int tSortElementsByAttribute(tcDocument* doc, const std::wstring& parentName, const std::wstring& childName,
                             const std::wstring& attributeName) {
  tcElement* parent = Element(doc, parentName);
  tcElement* child = Element(doc, childName);
  tcAttribute* a = child ? child->FindAttributeByName(attributeName) : nullptr;
  if (!parent || !a || !parent->HasChild(child)) return -1;
  const std::vector<tcNode*> parents = NodesOf(doc, parent);
  if (!tRequestModifyEntriesOf(doc, parents)) return -1;
  auto less = [a](const tcNode* x, const tcNode* y) {
    const std::wstring sx = x->GetAttributeDisplayAsString(a), sy = y->GetAttributeDisplayAsString(a);
    long long nx = 0, ny = 0;
    const bool ix = IsNumber(sx, nx), iy = IsNumber(sy, ny);
    // Numbers go before texts, so the order is 9, 10, abc, where a plain text comparison would put
    // 10 first. An empty value counts as text and comes before other texts.
    if (ix != iy) return ix;
    return ix ? nx < ny : sx < sy;
  };
  std::vector<tcNode*> changed;
  for (tcNode* p : parents) {
    std::vector<int> places;
    std::vector<tcNode*> kids;
    for (int i = 0; i < p->GetNumChildren(); ++i)
      if (p->GetChild(i)->GetElement() == child) {
        places.push_back(i);
        kids.push_back(p->GetChild(i));
      }
    std::vector<tcNode*> sorted = kids;
    std::stable_sort(sorted.begin(), sorted.end(), less);
    if (sorted == kids) continue;
    // Take them out from the back, put them back in sorted order.
    for (size_t k = places.size(); k-- > 0;) p->RemoveChildByIndex(places[k]);
    // Filling the places in ascending order means each index exists when its turn comes. For b3,
    // x, b1, b2 the places are 0, 2, 3; only x remains after the removal, and the result is b1, x,
    // b2, b3.
    for (size_t k = 0; k < places.size(); ++k) p->InsertChild(sorted[k], places[k]);
    changed.push_back(p);
  }
  if (!changed.empty()) Changed(doc, changed);
  return static_cast<int>(changed.size());
}

int tMergeAttributes(tcDocument* doc, const std::wstring& elementName, const std::wstring& fromName,
                     const std::wstring& toName) {
  tcElement* e = Element(doc, elementName);
  tcAttribute* from = e ? e->FindAttributeByName(fromName) : nullptr;
  tcAttribute* to = e ? e->FindAttributeByName(toName) : nullptr;
  if (!from || !to || from == to) return -1;
  const std::vector<tcNode*> nodes = NodesOf(doc, e);
  // Nodes with an empty source value are asked for too, because deleting the attribute concerns
  // them as well.
  if (!tRequestModifyEntriesOf(doc, nodes)) return -1;
  int moved = 0;
  for (tcNode* n : nodes) {
    const std::wstring v = n->GetAttributeDisplayAsString(from);
    if (v.empty()) continue;
    const std::wstring old = n->GetAttributeDisplayAsString(to);
    const std::wstring merged = old.empty() ? v : old + L", " + v;
    if (to->IsList())
      n->SetAttributeDisplayByString(to, merged, true);
    else
      n->SetAttributeS(to, merged);
    ++moved;
  }
  // The deletion must follow the loop, which reads the source values through this attribute.
  DeleteAttributeHelper(doc, e, from);
  Changed(doc, nodes);
  return moved;
}

int tReplaceElementInPlace(tcDocument* doc, const std::wstring& fromName, const std::wstring& toName,
                           tcNode* node) {
  tcElement* from = Element(doc, fromName);
  tcElement* to = Element(doc, toName);
  if (!from || !to) return -1;
  if (from == to) return 0;
  if (node && tGetNodeDoc(node) != doc) return -1;
  std::vector<tcNode*> nodes = NodesOf(doc, from, node);
  // Entries and the nodes above them are not replaced here: an entry is
  // only replaced by entry operations.
  nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                             [](const tcNode* n) { return !n->GetParent() || !tGetNodeEntry(n) || n->IsKindOfClass(NODE_ENTRY); }),
              nodes.end());
  if (!tRequestModifyEntriesOf(doc, nodes)) return -1;
  // Deepest first, so a replaced node never holds one still to be replaced.
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const tcNode* a, const tcNode* b) { return a->GetDepth() > b->GetDepth(); });
  std::vector<tcNode*> parents;
  int replaced = 0;
  for (tcNode* n : nodes) {
    tcNode* p = n->GetParent();
    if (tDoReplaceNode(doc, n, to)) {
      parents.push_back(p);
      ++replaced;
    }
  }
  if (replaced) Changed(doc, parents);
  return replaced;
}
