/*
 * Lists the element and attribute paths reachable from a root element type, searches such lists by
 * the IDs of their last step, and creates the nodes along one path in a document. Listing is a
 * depth-first walk that is bounded by depth, by a field count and by a check against types
 * repeating on the current path. Building follows a path from its second step on, since the start
 * node already stands for the first.
 */
#include "common/FieldList.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "common/ElementCreation.h"
#include "common/PreferenceStore.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"

int tFieldListMaxDepth() {
  const std::wstring v = tPreferenceStore()->GetStringS(L"/TreeView", L"MaxDepth", L"3");
  // Text that is not a number reads as 0, which tBuildFieldsList then clamps to a depth of 1.
  return static_cast<int>(std::wcstol(v.c_str(), nullptr, 10));
}

int tClampFieldDepth(int limit) { return std::max(1, std::min(100, limit)); }

namespace {

// State of one walk: stack holds the path from the root to the current type, and cap is the size
// of out at which no further type is entered.
struct tsProduce {
  std::vector<tcFieldsList>& out;
  bool elements, attributes;
  int limit;
  const std::set<const tcElement*>* excluded;
  std::vector<tcElement*> stack;

  size_t cap;

  // For a root A with attribute x and child type B this appends [A], [A, A.x] and [A, B], in that
  // order. The root has depth 0, so a limit of 3 allows four levels. Both early returns come
  // before the push, which keeps pushes and pops paired.
  void Run(tcElement* e, int depth) {
    if (limit > 0 && depth > limit) return;
    if (out.size() >= cap) return;
    stack.push_back(e);
    tcFieldsList field;
    for (tcElement* s : stack) field.aFields.push_back(tcField{s, nullptr, depth});
    if (elements) out.push_back(field);
    if (attributes) {
      for (int i = 0; i < e->GetNumAttributes(); ++i) {
        tcFieldsList af = field;
        af.aFields.push_back(tcField{e, e->GetAttribute(i), depth});
        out.push_back(std::move(af));
      }
    }
    const std::vector<tcChildRelation> relations = e->GetChildren();
    for (const tcChildRelation& r : relations) {
      tcElement* c = r.pElement;
      if (!c) continue;
      // Direct children of the root are exempt: they are listed even when they are in the excluded
      // set.
      if (depth > 0 && excluded && excluded->count(c)) continue;
      // A type already on the path is not entered again, which ends recursive structures. The root
      // is left out of this check, so it may appear once more below itself: A that contains A
      // gives [A] and [A, A].
      if (stack.size() == 1 || std::find(stack.begin() + 1, stack.end(), c) == stack.end()) Run(c, depth + 1);
    }
    stack.pop_back();
  }
};

void LastIDs(const tcFieldsList& f, uint32_t& element, uint32_t& attribute) {
  element = attribute = 0;
  if (f.aFields.empty()) return;
  const tcField& last = f.aFields.back();
  element = last.pElement ? last.pElement->GetID() : 0;
  attribute = last.pAttribute ? last.pAttribute->GetID() : 0;
}

}  // namespace

void tBuildFieldsList(std::vector<tcFieldsList>& out, tcElement* root, bool elements, bool attributes, int limit,
                      const std::set<const tcElement*>* excluded) {
  if (!root) return;
  // A wide structure gives a number of fields exponential in the depth.
  const size_t kMaxFields = 100000;
  // Fields already in out do not use up the allowance, because cap starts from its current size.
  tsProduce p{out, elements, attributes, tClampFieldDepth(limit), excluded, {}, out.size() + kMaxFields};
  p.Run(root, 0);
  if (out.size() >= p.cap) kwLog(L"Field list of %ls stopped at %d fields", root->GetName().c_str(), (int)kMaxFields);
}

void tBuildFieldsList(std::vector<tcFieldsList>& out, tcElement* root, bool elements, bool attributes) {
  tBuildFieldsList(out, root, elements, attributes, tFieldListMaxDepth(), nullptr);
}

int tFindField(const std::vector<tcFieldsList>& list, uint32_t elementID, uint32_t attributeID) {
  kwLog(L"FindField: %d,%d", (int)elementID, (int)attributeID);
  for (size_t i = 0; i < list.size(); ++i) {
    uint32_t e, a;
    LastIDs(list[i], e, a);
    // An attribute ID of 0 matches only the field of the element itself, whereas in tFindFields it
    // matches the element's attribute fields too.
    if (e == elementID && a == attributeID) return (int)i;
  }
  return -1;
}

std::vector<int> tFindFields(const std::vector<tcFieldsList>& list, uint32_t elementID, uint32_t attributeID) {
  std::vector<int> out;
  for (size_t i = 0; i < list.size(); ++i) {
    uint32_t e, a;
    LastIDs(list[i], e, a);
    if (e == elementID && (attributeID == 0 || a == attributeID)) out.push_back((int)i);
  }
  return out;
}

tcNode* tBuildTreeFromFieldList(tcNode* start, const std::vector<tcField>& field, int n, bool select, bool report,
                                bool append, int index) {
  if (!start || n <= 1) return nullptr;
  // The last step of an attribute field repeats its element, so for [A, B, B.x] the caller passes
  // n = 2; with 3 the loop would go on to a B inside B.
  n = std::min(n, (int)field.size());
  tcDocument* doc = tGetNodeDoc(start);
  tcNode* parent = start;
  tcNode* node = nullptr;
  bool created = false;
  for (int i = 1; i < n; ++i) {
    tcElement* type = field[i].pElement;
    kwLog(L"AddChildElement:%ls", type ? type->GetName().c_str() : L"(NULL)");
    // Nodes inserted by earlier steps stay in the tree, so a null result does not mean that
    // nothing changed.
    if (!type) return nullptr;
    const tcElement* pe = parent->GetElement();
    const int mode = pe && pe->FindChildByID(type->GetID()) >= 0 ? pe->GetChildByID(type->GetID()).nConstraint : -1;
    const int existing = parent->GetNumChildrenOfElementType(type->GetID());
    const bool full = (mode == CHILD_ONE || mode == CHILD_ZEROORONE) && existing > 0;
    // A child limited to one is reused because a second would break the limit. A one-or-more child
    // is reused only after this call has created a node: the parent then belongs to the new
    // branch, so the child came with it and is not older data. In other cases a new node is added
    // beside the existing ones.
    if (existing > 0 && ((mode == CHILD_ONEORMORE && created) || full)) {
      node = parent->GetNthChildOfElementType(type->GetID(), 0);
    } else {
      node = AllocateElementByIDHelper(type->GetID(), doc);
      if (!node) return nullptr;
      // An index takes precedence over append, and the same index is used at each level where a
      // node is created.
      if (index != -1)
        parent->InsertChild(node, index);
      else if (append)
        parent->AddChildLast(node);
      else
        parent->AddChildOrdered(node);
      created = true;
      if (report) tNodeModified(doc, node, true, true);
      if (select) Evt_EntryChanged.Trigger(nullptr, tGetNodeEntry(parent));
    }
    parent = node;
  }
  return node;
}
