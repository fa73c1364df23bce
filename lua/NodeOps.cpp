/*
 * Walks, edits and clones node trees through the node and document classes. Descendant lookups
 * share one file-wide cursor, which tlTreeChanged clears and a lookup checks before reusing.
 * Cloning works in two passes over the same rules: ClonedValues and CopyReasons first collect the
 * reasons a value would be lost, and tlCloneInto writes only when there are none. Moves run as
 * callbacks inside tMoveKeepingLanguageSets, and a comparison widens the caller's context only for
 * the length of the call.
 */
#include "lua/NodeOps.h"

#include <algorithm>

#include "common/LanguageSets.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/NodeTools.h"
#include "fendcore/registry/LiveObjects.h"

namespace {

bool Matches(const tcNode* x, teNodeMatch m, uint32_t v, const std::vector<tcAttributeDesc>* special) {
  switch (m) {
    case tNodeAny:
      return true;
    case tNodeClassKind:
      return x->IsKindOfClass(static_cast<int>(v));
    case tNodeClassType:
      return x->GetClassType() == static_cast<int>(v);
    case tNodeElementType:
      // A node without an element matches no element type, not even when v is 0.
      return x->GetElement() && x->GetElementTypeID() == v;
    case tNodeSpecial:
      return special && x->IsSpecialType(*special);
  }
  return false;
}

// The node after x in pre-order inside root's subtree, or null.
const tcNode* NextInSubtree(const tcNode* x, const tcNode* root) {
  // Children come before siblings. The climb below stops at root, so root's own siblings are never
  // reached and a childless root gives null at once.
  if (x->GetNumChildren() > 0) return x->GetChild(0);
  while (x && x != root) {
    const tcNode* parent = x->GetParent();
    if (!parent) return nullptr;
    int i = x->FindOurIndex();
    if (i + 1 < parent->GetNumChildren()) return parent->GetChild(i + 1);
    x = parent;
  }
  return nullptr;
}

// The last answer of tlNthDescendant, so that asking for the next index
// goes on from there.
struct tsCursor {
  const tcNode* root = nullptr;
  teNodeMatch match = tNodeAny;
  uint32_t value = 0;
  const std::vector<tcAttributeDesc>* special = nullptr;
  int index = -1;
  const tcNode* node = nullptr;
  uint64_t handle = 0;  // the node's live handle: a node that went ends the cursor
};
// One cursor serves all callers: lookups that alternate between two roots or two matches replace
// each other's answer and start from the root each time.
tsCursor s_cursor;

}  // namespace

void tlTreeChanged() { s_cursor = tsCursor(); }

int tlNumChildren(const tcNode* n, teNodeMatch m, uint32_t v) {
  int k = 0;
  for (const tcNode* c : n->GetChildren())
    if (Matches(c, m, v, nullptr)) ++k;
  return k;
}

tcNode* tlNthChild(const tcNode* n, teNodeMatch m, uint32_t v, int i) {
  if (i < 0) return nullptr;
  // The && lets i count down on matches only: with i = 2 the first two matches take it to 1 and 0,
  // and the third is returned.
  for (tcNode* c : n->GetChildren())
    if (Matches(c, m, v, nullptr) && i-- == 0) return c;
  return nullptr;
}

tcNode* tlNthDescendant(const tcNode* n, teNodeMatch m, uint32_t v, int i,
                        const std::vector<tcAttributeDesc>* special) {
  if (!n || i < 0) return nullptr;
  const tcNode* x = n;
  // k is the index of the last match passed. It starts at -1 because n itself is not counted, so
  // the first match below it becomes 0.
  int k = -1;
  tsCursor& c = s_cursor;
  // The cursor helps only forwards: after index 4 was answered, index 6 needs two more matches,
  // while index 2 walks from n again. The handle is compared before the node is dereferenced,
  // since the node may have been freed meanwhile, and IsDescendantOf turns down one that has left
  // n's subtree. The special list is compared by address.
  if (c.root == n && c.match == m && c.value == v && c.special == special && c.index >= 0 && c.index <= i &&
      c.node && tcLiveObjects::GetHandle(c.node, tLiveNode) == c.handle && c.node->IsDescendantOf(n)) {
    x = c.node;
    k = c.index;
  }
  while (k < i) {
    x = NextInSubtree(x, n);
    // Running out of nodes leaves the cursor at its earlier answer, which can still serve a later
    // call.
    if (!x) return nullptr;
    if (Matches(x, m, v, special)) ++k;
  }
  c.root = n;
  c.match = m;
  c.value = v;
  c.special = special;
  c.index = i;
  c.node = x;
  c.handle = tcLiveObjects::Register(x, tLiveNode);
  return const_cast<tcNode*>(x);
}

bool tlHasDescendant(const tcNode* n, teNodeMatch m, uint32_t v) {
  for (const tcNode* x = NextInSubtree(n, n); x; x = NextInSubtree(x, n))
    if (Matches(x, m, v, nullptr)) return true;
  return false;
}

int tlOurIndexOfSameType(const tcNode* n) {
  const tcNode* parent = n->GetParent();
  if (!parent) return -1;
  int k = 0;
  for (const tcNode* c : parent->GetChildren()) {
    if (c == n) return k;
    // The class type is compared too, because nodes without an element all share a null one. For
    // siblings A, B, A the second A gets index 1.
    if (c->GetElement() == n->GetElement() && c->GetClassType() == n->GetClassType()) ++k;
  }
  return -1;
}

void tlSetChildAt(tcNode* n, int i, tcNode* child) {
  // A child that already has a parent is left alone, so one node never hangs in two places.
  if (!child || child->GetParent()) return;
  tcNode* old = n->GetChild(i);
  if (!old) {
    n->InsertChild(child, i);
    return;
  }
  if (n->ReplaceChild(old, child)) {
    // After a successful replace old is out of the tree and has to be freed here, through its
    // document where there is one. If the replace fails, old stays in place and is not freed.
    if (tcDocument* doc = n->GetDoc())
      doc->DeleteTreeFromMem(old);
    else
      tDeleteNode(old);
  }
  tlTreeChanged();
}

bool tlToggleListItem(tcNode* n, const tcAttribute* a, const std::wstring& text) {
  if (!a || !a->GetList()) return false;
  uint32_t id = a->GetList()->FindIDByText(text);
  // ID 0 means that no item has this text.
  return id && n->ToggleAttributeListID(a, id);
}

namespace {

void NoteReason(std::vector<std::wstring>& reasons, std::wstring reason) {
  // The reasons keep the order in which they were first met.
  if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) reasons.push_back(std::move(reason));
}

// tlClonedValues onto a node of the type te (an entry with entries); the
// reasons a value has no place there go to reasons. With addItems a list
// item the target's list lacks is no reason: the copy adds it there.
void ClonedValues(const tcNode* n, const tcElement* te, bool entries, const tcCloneContext& ctx, bool addItems,
                  std::vector<tsClonedValue>& values, std::vector<std::wstring>& reasons) {
  const tcElement* se = n->GetElement();
  // The same element, or none on either side, means the IDs can be used as they are, with no
  // search by name.
  const bool sameType = se == te || !se || !te;
  for (const tsAttrValue& v : n->GetAttributeValues()) {
    if (ctx.IsIgnored(n->GetElementTypeID(), v.id)) continue;
    const tcAttribute* sa = se ? se->FindAttributeByID(v.id) : nullptr;
    // Between entries of different types, a value whose ID is no field of the source's element is
    // still copied under its own ID.
    if (sameType || (!sa && entries)) {
      values.push_back({v.id, false, v.packed.str(), {}});
      continue;
    }
    // These values are left out without a reason, so they never stop a clone.
    if (!sa || sa->HasFlag(ATTRFLAG_NOCLONE)) continue;
    const std::wstring from = se->GetName() + L"/" + sa->GetName();
    const tcAttribute* ta = te->FindAttributeByName(sa->GetName());
    if (!ta) {
      NoteReason(reasons, loc::TrFill("SCRIPT_CLONE_NO_FIELD", {te->GetName(), sa->GetName(), from}));
      continue;
    }
    const std::wstring to = te->GetName() + L"/" + ta->GetName();
    // Types are compared only between two fields that are not lists; two lists are matched item by
    // item further down.
    if (sa->IsList() != ta->IsList() || (!sa->IsList() && sa->GetType() != ta->GetType())) {
      NoteReason(reasons, loc::TrFill("SCRIPT_CLONE_OTHER_KIND", {to, from}));
      continue;
    }
    if (!sa->IsList()) {
      values.push_back({ta->GetID(), false, v.packed.str(), {}});
      continue;
    }
    const std::vector<uint32_t> ids = n->GetAttributeListIDs(sa);
    // Three items going to a field that takes one give a reason naming 3, rather than a copy of
    // the first alone.
    if (ids.size() > 1 && !ta->IsMultiList()) {
      NoteReason(reasons, loc::TrFill("SCRIPT_CLONE_ONE_ITEM", {to, from, std::to_wstring(ids.size())}));
      continue;
    }
    tsClonedValue value{ta->GetID(), true, std::string(), {}};
    for (uint32_t id : ids) {
      const std::wstring text = sa->GetList() ? sa->GetList()->GetTextFromID(id) : std::wstring();
      // Fields sharing one list object keep the item's ID. Otherwise the item is looked up by its
      // text, and 0 stands for not found.
      const uint32_t item = sa->GetList() == ta->GetList() ? id
                            : ta->GetList() && !text.empty() ? ta->GetList()->FindIDByText(text)
                                                             : 0;
      // An item without text is a reason even with addItems, as there is nothing to add it by.
      if (!item && !(addItems && ta->GetList() && !text.empty()))
        NoteReason(reasons, loc::TrFill("SCRIPT_CLONE_NO_LIST_ITEM", {to, text, from}));
      // A 0 can be stored here. It is not written to a node: tlCloneInto stops on the reason noted
      // with it, and CopyReasons, which passes addItems, drops its values.
      value.items.push_back(item);
    }
    values.push_back(std::move(value));
  }
}

// The reasons the copy CloneTree makes of the child c (tcNode::CloneTree
// with the context), and of the nodes below it, would lose a value: each
// copy takes the element type tCloneTargetElement gives (a type the
// target's structure lacks loses the node, unless the context merges
// structures) and keeps the values tlClonedValues would give a node of
// that type, list items added where the context merges structures.
void CopyReasons(const tcNode* c, const tcCloneContext& ctx, std::vector<std::wstring>& reasons) {
  tcElement* se = c->GetElement();
  const tcElement* te = tCloneTargetElement(se, ctx);
  if (se && !te) {
    if (!ctx.bMergeDTDs) {
      NoteReason(reasons, loc::TrFill("SCRIPT_CLONE_NO_ELEMENT_TYPE", {se->GetName()}));
      // The whole node would be lost, so the nodes below it are not examined.
      return;
    }
    te = se;  // the copy adds the type, with each of its fields
  }
  std::vector<tsClonedValue> values;
  // Only the reasons matter here; values is filled and thrown away.
  ClonedValues(c, te, c->IsKindOfClass(NODE_ENTRY), ctx, ctx.bMergeDTDs, values, reasons);
  for (const tcNode* below : c->GetChildren()) CopyReasons(below, ctx, reasons);
}

std::wstring Joined(const std::vector<std::wstring>& reasons) {
  std::wstring out;
  for (const std::wstring& r : reasons) out += (out.empty() ? L"" : L"; ") + r;
  return out;
}

// The document the copies below a clone of n onto target go into: target's
// own where that is another document than n's (they go into its tree, of
// its structure, whatever document the context names), else the
// context's.
tcDocument* CopiesDocument(const tcNode* n, const tcNode* target, const tcCloneContext& ctx) {
  tcDocument* doc = tGetNodeDoc(target);
  // Example: with n in document A and target in B the copies go to B, even if the context names C.
  // With both in A they go to C.
  return doc && doc != tGetNodeDoc(n) ? doc : ctx.pTargetDoc;
}

void OwnValues(const tcNode* n, const tcNode* target, const tcCloneContext& ctx, std::vector<tsClonedValue>& values,
               std::vector<std::wstring>& reasons) {
  const bool entries = n->IsKindOfClass(NODE_ENTRY) && target->IsKindOfClass(NODE_ENTRY);
  // addItems is false even where the context merges structures, because the target's own list
  // values are set by ID and nothing adds an item for them.
  ClonedValues(n, target->GetElement(), entries, ctx, false, values, reasons);
}

}  // namespace

std::wstring tlClonedValues(const tcNode* n, const tcNode* target, const tcCloneContext& ctx,
                            std::vector<tsClonedValue>& values) {
  values.clear();
  if (!n || !target) return std::wstring();
  std::vector<std::wstring> reasons;
  OwnValues(n, target, ctx, values, reasons);
  return Joined(reasons);
}

std::wstring tlCloneRefusal(const tcNode* n, const tcNode* target, const tcCloneContext& ctx, bool tree) {
  if (!n || !target || n == target) return std::wstring();
  std::vector<tsClonedValue> values;
  std::vector<std::wstring> reasons;
  OwnValues(n, target, ctx, values, reasons);
  if (!tree) return Joined(reasons);
  // A copy of the context is changed, so that the caller's keeps its pTargetDoc.
  tcCloneContext copies = ctx;
  copies.pTargetDoc = CopiesDocument(n, target, ctx);
  // When target lies below n, the child that is target or holds it is skipped; tlCloneInto skips
  // the same one, so both passes judge the same set of nodes.
  for (const tcNode* c : n->GetChildren())
    if (c != target && !target->IsDescendantOf(c)) CopyReasons(c, copies, reasons);
  return Joined(reasons);
}

void tlCloneInto(const tcNode* n, tcNode* target, tcCloneContext& ctx, bool tree) {
  if (!target || target == n) return;
  // Nothing changes where a value would be lost (tlCloneRefusal; the
  // caller raised). The node's own content: attribute values
  // (tlClonedValues), text, error code and entry marks.
  if (!tlCloneRefusal(n, target, ctx, tree).empty()) return;
  std::vector<tsClonedValue> values;
  tlClonedValues(n, target, ctx, values);
  const tcElement* te = target->GetElement();
  for (const tsClonedValue& v : values) {
    if (!v.list) {
      target->SetStoredPacked(v.id, v.packed);
    } else if (const tcAttribute* a = te ? te->FindAttributeByID(v.id) : nullptr) {
      target->SetAttributeListIDs(a, v.items);
    }
  }
  const tcText* text = tNodeCast<const tcText>(n);
  // Text, error type and edit flags are each copied only when both nodes are of the class that has
  // them.
  if (tcText* to = tNodeCast<tcText>(target); text && to) to->SetText(text->GetTextW());
  const tcErrorNode* error = tNodeCast<const tcErrorNode>(n);
  if (tcErrorNode* to = tNodeCast<tcErrorNode>(target); error && to) to->SetErrorType(error->GetErrorType());
  const tcEntry* entry = tNodeCast<const tcEntry>(n);
  if (tcEntry* to = tNodeCast<tcEntry>(target); entry && to) to->SetEditFlags(entry->GetEditFlags());
  if (!tree) return;
  // The context belongs to the caller. It names the copies' document only during the loop and is
  // set back afterwards.
  tcDocument* const named = ctx.pTargetDoc;
  ctx.pTargetDoc = CopiesDocument(n, target, ctx);
  for (const tcNode* c : n->GetChildren()) {
    if (c == target || target->IsDescendantOf(c)) continue;
    // Target is never n itself, so appending to it does not change the child list being walked.
    if (tcNode* copy = c->CloneTree(ctx)) target->AddChildLast(copy);
  }
  ctx.pTargetDoc = named;
  tlTreeChanged();
}

int tlMoveRel(tcNode* n, int delta) {
  tcNode* parent = n->GetParent();
  if (!parent) return -1;
  int from = n->FindOurIndex(), to = from + delta;
  // Of four children the last has index 3, so a delta of 1 gives 4 and is refused; nothing wraps
  // round.
  if (to < 0 || to >= parent->GetNumChildren()) return -1;
  bool moved = false;
  // The callback leaves its result in moved, captured by reference, so moved is read only after
  // the call.
  tMoveKeepingLanguageSets({n}, [&] { moved = parent->MoveChild(from, to); });
  if (!moved) return -1;
  tlTreeChanged();
  return to;
}

void tlMoveNode(tcNode* n, tcNode* parent) {
  tMoveKeepingLanguageSets({n}, [&] { n->MoveNode(parent); });
}

bool tlMoveChild(tcNode* parent, int from, int to) {
  bool moved = false;
  tMoveKeepingLanguageSets({parent->GetChild(from)}, [&] { moved = parent->MoveChild(from, to); });
  return moved;
}

bool tlMoveStep(tcNode* n, bool down) {
  bool moved = false;
  tMoveKeepingLanguageSets({n}, [&] { moved = down ? n->MoveNodeDown() : n->MoveNodeUp(); });
  return moved;
}

void tlSwopChildren(tcNode* parent, int a, int b) {
  // Both children change places, so both are handed over as moved nodes.
  tMoveKeepingLanguageSets({parent->GetChild(a), parent->GetChild(b)}, [&] { parent->SwopChildren(a, b); });
}

void tlJoinedSet(tcNode* child) {
  // The child must already be in the tree; without a parent nothing happens.
  if (child && child->GetParent()) tJoinLanguageSet(child, {});
}

void tlPreDeleteFromDoc(tcNode* n) {
  // The entry must sit directly under its section: one deeper down, or one with no section,
  // triggers no event.
  if (n && n->IsKindOfClass(NODE_ENTRY) && tGetNodeSection(n) && n->GetParent() == tGetNodeSection(n))
    Evt_EntryPreDelete.Trigger(nullptr, n);
}

bool tlCompareTree(const tcNode* n, const tcNode* other, tsCompareContext& ctx) {
  // The hidden fields are added behind the script's own and cut off again after the comparison:
  // with 2 own and 3 hidden the list grows to 5 and shrinks back to 2. This relies on additions
  // going to the end.
  const size_t own = ctx.aIgnoredAttributes.size();
  tIgnoreHiddenFields(ctx, tGetNodeDoc(n), other ? tGetNodeDoc(other) : nullptr);
  const bool same = n->CompareTree(other, ctx);
  ctx.aIgnoredAttributes.resize(own);
  return same;
}
