/*
 * Builds, searches, changes and frees the document tree, and answers the questions other code asks
 * about a node. Children stand in their parent's list, while a child holds a back pointer and a
 * hint of its index there; whatever changes a list must keep both usable. Single insertions go
 * through LinkChild and AttachChild, which also bring the child into the parent's document. Where
 * children carry sort keys the parent is a tcLanguage and is told of the change. Taking a node out
 * does not free it: RemoveChild reports and detaches, tDeleteNode is a separate last step.
 */
#include "fendcore/model/Node.h"

#include <algorithm>
#include <cwctype>

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/References.h"
#include "fendcore/registry/LiveObjects.h"

// ---------------------------------------------------------------- basics

tcChildList tcNode::s_NoChildren;
const tcAttrValueList tcNode::s_NoAttrs;

namespace {
// The bare node whose room the node store has just given on this thread
// (operator new, then the constructor).
thread_local void* tl_pBareNodeRoom = nullptr;
constexpr size_t kListRoom = sizeof(tcChildList) + sizeof(tcAttrValueList);
}  // namespace

// Nodes come from the node store (NodeStore.cpp). A bare tcNode is the only
// node of exactly sizeof(tcNode) bytes: it gets the room for its lists
// behind it.
void* tcNode::operator new(size_t size) {
  // The size is the only thing that tells a bare node from a derived one here, so a derived class
  // that added no bytes would be given list room as well. The room's address is left in
  // tl_pBareNodeRoom for the constructor, which has no other way to learn that it was made with
  // new.
  if (size != sizeof(tcNode)) return tNodeStoreAllocate(size);
  void* p = tNodeStoreAllocate(size + kListRoom);
  tl_pBareNodeRoom = p;
  return p;
}

// The size given back must be the one asked for in operator new, list room included. It comes from
// the static type of the delete expression, so deleting a derived node through a plain tcNode
// pointer would hand the store a wrong size; tDeleteNode casts first for this reason.
void tcNode::operator delete(void* p, size_t size) noexcept {
  tNodeStoreFree(p, size == sizeof(tcNode) ? size + kListRoom : size);
}

tcNode::tcNode(tcElement* element, teLists lists, teNodeKind kind)
    : m_nWord(uint32_t(kind) << kKindShift),
      m_nElement(element ? element->GetNumber() : 0),
      m_bHeldChildren(0),
      m_bKeyedChildren(0),
      m_bLists(lists == LISTS_IN_CLASS),
      m_bOwnLists(0) {}

// Builds the lists in the room behind the node, and only when operator new has just announced this
// very address. The pointer is cleared at once, so a later node at the same address on the stack
// cannot be taken for one with room. m_bOwnLists then tells the destructor that the lists are its
// to destroy.
tcNode::tcNode(tcElement* element) : tcNode(element, LISTS_NONE, NODEKIND_BARE) {
  if (tl_pBareNodeRoom == this) {
    tl_pBareNodeRoom = nullptr;
    new (HintAt()) std::atomic<uint32_t>(0);
    new (ChildListAt()) tcChildList();
    new (AttrListAt()) tcAttrValueList();
    m_bLists = m_bOwnLists = 1;
  } else {
    // Not made with new (on the stack, inside another object): no room.
    tASSERT(!"a bare tcNode is made with new");
  }
}

void tcNode::FreeChildren() {
  tcChildList& kids = *ChildListAt();
  // Many children (a section's entries) go in the order they were made, not
  // in sort order: freeing in address order keeps the allocator's merging of
  // free blocks and the cache from turning a large teardown superlinear.
  // (A section has merged the entries it held back before this runs.)
  if (kids.size() > 256) std::sort(kids.begin(), kids.end(), std::less<tcNode*>());
  // The parent pointer is cleared before the delete, so a child's destructor does not see a parent
  // that is itself half gone. The list may be in address order by now, which does no harm because
  // it is emptied right after.
  for (tcNode* c : kids) {
    c->m_pParent = nullptr;
    tDeleteNode(c);
  }
  kids.clear();
}

tcNode::~tcNode() {
  // An element node's children went in ~tcElementNode.
  if (m_bOwnLists) {
    FreeChildren();
    ChildListAt()->~tcChildList();
    AttrListAt()->~tcAttrValueList();
    // With both flags down, nothing later in the destructor takes the destroyed lists for live
    // ones.
    m_bLists = m_bOwnLists = 0;
  }
  // Node sets, the live object registry and the document's index hold plain pointers to nodes, so
  // each is told before the memory goes back to the store.
  tcNodeSet::NodeGone(this);
  tcLiveObjects::NodeGone(this);
  if (GetDoc()) GetDoc()->UnindexNode(this);
}

// Picks the class from the stored kind and deletes through that type. A new node class needs its
// own kind and its own case here; a kind without a case is asserted on and the node is not freed.
// Null is allowed.
void tDeleteNode(tcNode* n) noexcept {
  if (!n) return;
  // Each class's own destructor and size (operator delete is told it).
  switch (n->GetNodeKind()) {
    case NODEKIND_BARE: delete n; return;
    case NODEKIND_ELEMENT: delete static_cast<tcElementNode*>(n); return;
    case NODEKIND_ENTRY: delete static_cast<tcEntry*>(n); return;
    case NODEKIND_SUBENTRY: delete static_cast<tcSubentry*>(n); return;
    case NODEKIND_TEXT: delete static_cast<tcText*>(n); return;
    case NODEKIND_CDATA: delete static_cast<tcCDATA*>(n); return;
    case NODEKIND_ERROR: delete static_cast<tcErrorNode*>(n); return;
    case NODEKIND_SECTION: delete static_cast<tcLanguage*>(n); return;
    case NODEKIND_DICTIONARY: delete static_cast<tcDictionary*>(n); return;
    case NODEKIND_REFERENCES: delete static_cast<tcReferences*>(n); return;
    case NODEKIND_COUNT: break;
  }
  tASSERT(!"a node of no known class");
}

int tcNode::ElementClassType() const { return GetElement() ? GetElement()->GetClass() : NODE_NODE; }

// Whatever is not text, CDATA or a parse error counts as an element node, including a node that
// has no element set.
bool tcNode::IsElementNode() const {
  int c = GetClassType();
  return c != NODE_TEXTNODE && c != NODE_ERROR && c != NODE_CDATA;
}

// Looser than an exact class match, and one-sided: a subentry is a kind of entry, but an entry is
// no kind of subentry. CDATA and error nodes are kinds of text node, and NODE_NODE matches any
// element node.
bool tcNode::IsKindOfClass(int c) const {
  int own = GetClassType();
  if (own == c) return true;
  if (c == NODE_NODE) return IsElementNode();
  if (c == NODE_ENTRY) return own == NODE_SUBENTRY;
  if (c == NODE_TEXTNODE) return own == NODE_CDATA || own == NODE_ERROR;
  return false;
}

std::wstring tcNode::GetElementName() const { return GetElement() ? GetElement()->GetName() : std::wstring(); }
std::string tcNode::GetName8() const { return tToUTF8(GetElementName()); }

// Within a document an ID is unique: one already used by another node is refused and nothing
// changes. ID 0 stands for no ID and is never looked up, so many nodes may have it. The node
// leaves the index while it still has its old ID and returns under the new one. Outside a document
// no check is made.
bool tcNode::SetID(uint32_t id) {
  if (id == m_nID) return true;
  if (GetDoc()) {
    tcNode* other = id ? GetDoc()->FindNodeByID(id) : nullptr;
    if (other && other != this) return false;
    GetDoc()->UnindexNode(this);
    m_nID = id;
    GetDoc()->IndexNode(this);
  } else {
    m_nID = id;
  }
  return true;
}

// ---------------------------------------------------------------- navigation

tcNode* tcNode::GetNext() const {
  // For the last child this asks GetChild for the index one past the end, and relies on it to
  // answer with null.
  if (!m_pParent) return nullptr;
  return m_pParent->GetChild(FindOurIndex() + 1);
}

tcNode* tcNode::GetPrevious() const {
  if (!m_pParent) return nullptr;
  int i = FindOurIndex();
  return i > 0 ? m_pParent->GetChild(i - 1) : nullptr;
}

// Returns -1 for a node without a parent. The hint is tried first, and a hit costs no search; a
// hit elsewhere is written back, even though the method is const, so that the next call is quick.
// This is why changes to the list may leave the siblings' hints stale.
int tcNode::FindOurIndex() const {
  if (!m_pParent) return -1;
  const auto& v = m_pParent->Kids();
  int n = (int)v.size();
  if (n == 0) return -1;
  int h = (int)IndexHint();
  if (h < n && v[h] == this) return h;
  // A hint from when the parent had more children starts at the end.
  if (h >= n) h = n - 1;
  if (v[h] == this) {
    SetIndexHint(h);
    return h;
  }
  // Search outwards from the hint: after an insertion or removal nearby
  // the node has moved only a little.
  // A hint past the end (the parent lost children since) still reaches index 0.
  for (int d = 1; d <= std::max(n, h + 1); ++d) {
    // Looks at one index on either side per round. With a hint of 5 and two siblings inserted in
    // front, the node is now at 7: the rounds try 4 and 6, then 3 and 7. Once both sides are
    // outside the list the search ends.
    int a = h - d, b = h + d;
    if (a < 0 && b >= n) break;
    if (a >= 0 && a < n && v[a] == this) {
      SetIndexHint(a);
      return a;
    }
    if (b >= 0 && b < n && v[b] == this) {
      SetIndexHint(b);
      return b;
    }
  }
  return -1;
}

int tcNode::FindIndex(const tcNode* child) const {
  // The parent test comes first, so a node from another list is turned away without a search.
  if (!child || child->m_pParent != this) return -1;
  return child->FindOurIndex();
}

bool tcNode::IsDescendantOf(const tcNode* ancestor) const {
  if (!ancestor) return false;
  for (const tcNode* p = m_pParent; p; p = p->m_pParent)
    if (p == ancestor) return true;
  return false;
}

tcNode* tcNode::GetRoot() {
  tcNode* n = this;
  while (n->m_pParent) n = n->m_pParent;
  return n;
}

int tcNode::GetDepth() const {
  int d = 0;
  for (const tcNode* p = m_pParent; p; p = p->m_pParent) ++d;
  return d;
}

// ---------------------------------------------------------------- search

tcNode* tcNode::FindDescendant(const tcNode* node) const {
  if (!node) return nullptr;
  // A node counts as its own descendant here, unlike in IsDescendantOf, which starts at the
  // parent.
  if (node == this || node->IsDescendantOf(this)) return const_cast<tcNode*>(node);
  return nullptr;
}

tcNode* tcNode::FindDescendantByID(uint32_t id) const {
  // ID 0 means no ID, so it finds nothing, not even a node that still has 0. In a document the
  // index gives the one candidate and only its ancestors are walked; without a document there is
  // no index and the whole subtree is searched.
  if (id == 0) return nullptr;
  if (id == m_nID) return const_cast<tcNode*>(this);
  if (GetDoc()) {
    // Indexed: look the ID up and check the ancestry.
    tcNode* n = GetDoc()->FindNodeByID(id);
    return n && n->IsDescendantOf(this) ? n : nullptr;
  }
  for (tcNode* c : Kids())
    if (tcNode* r = c->FindDescendantByID(id)) return r;
  return nullptr;
}

namespace {
template <class Pred>
void Collect(const tcNode* n, bool self, Pred pred, std::vector<tcNode*>& out) {
  // A node comes before its children, so results are in document order. The self flag concerns the
  // starting node only; the recursion passes true for everything below it.
  if (self && pred(n)) out.push_back(const_cast<tcNode*>(n));
  for (tcNode* c : n->GetChildren()) Collect(c, true, pred, out);
}
template <class Pred>
int Count(const tcNode* n, bool self, Pred pred) {
  int k = self && pred(n) ? 1 : 0;
  for (tcNode* c : n->GetChildren()) k += Count(c, true, pred);
  return k;
}
template <class Pred>
tcNode* Nth(const tcNode* n, Pred pred, int& k) {
  for (tcNode* c : n->GetChildren()) {
    // The counter is shared by reference through the whole recursion and goes down only on a
    // match, as && skips k-- otherwise. For k = 1 and matches a, a1 inside a, then b: a lowers k
    // to 0, and a1, visited before b, is returned.
    if (pred(c) && k-- == 0) return c;
    if (tcNode* r = Nth(c, pred, k)) return r;
  }
  return nullptr;
}
}  // namespace

// The three FindDescendants methods test this node too and append to out without clearing it. The
// counting and nth-descendant methods below leave this node out, so the two groups can differ by
// one for the same type.
void tcNode::FindDescendantsOfElementType(uint32_t id, std::vector<tcNode*>& out) const {
  Collect(this, true, [id](const tcNode* n) { return n->GetElement() && n->GetElementTypeID() == id; }, out);
}
void tcNode::FindDescendantsOfClassType(int c, std::vector<tcNode*>& out) const {
  Collect(this, true, [c](const tcNode* n) { return n->IsClass(c); }, out);
}
void tcNode::FindDescendantsOfClassKind(int c, std::vector<tcNode*>& out) const {
  Collect(this, true, [c](const tcNode* n) { return n->IsKindOfClass(c); }, out);
}
void tcNode::GetAllDescendants(std::vector<tcNode*>& out) const {
  Collect(this, false, [](const tcNode*) { return true; }, out);
}
int tcNode::GetNumDescendantsOfElementType(uint32_t id) const {
  return Count(this, false, [id](const tcNode* n) { return n->GetElement() && n->GetElementTypeID() == id; });
}
int tcNode::GetNumDescendantsOfClassKind(int c) const {
  return Count(this, false, [c](const tcNode* n) { return n->IsKindOfClass(c); });
}
bool tcNode::HasDescendantsOfClassKind(int c) const { return GetNthDescendantOfClassKind(c, 0) != nullptr; }
tcNode* tcNode::GetNthDescendantOfElementType(uint32_t id, int n) const {
  // A negative n would never meet zero on its way down and would cost a walk of the whole tree.
  if (n < 0) return nullptr;
  return Nth(this, [id](const tcNode* x) { return x->GetElement() && x->GetElementTypeID() == id; }, n);
}
tcNode* tcNode::GetNthDescendantOfClassKind(int c, int n) const {
  if (n < 0) return nullptr;
  return Nth(this, [c](const tcNode* x) { return x->IsKindOfClass(c); }, n);
}
int tcNode::GetNumChildrenOfElementType(uint32_t id) const {
  int k = 0;
  for (tcNode* c : Kids())
    if (c->GetElement() && c->GetElementTypeID() == id) ++k;
  return k;
}
tcNode* tcNode::GetNthChildOfElementType(uint32_t id, int n) const {
  for (tcNode* c : Kids())
    if (c->GetElement() && c->GetElementTypeID() == id && n-- == 0) return c;
  return nullptr;
}
tcNode* tcNode::GetFirstChildOfClass(int cl) const {
  for (tcNode* c : Kids())
    if (c->IsClass(cl)) return c;
  return nullptr;
}

int tcNode::FindChildElementInChildNodes(int numRelations) const {
  if (!GetElement()) return 0;
  std::vector<tcElement*> seq;
  // Text and other children without an element are left out, so positions in seq are not child
  // indices.
  for (tcNode* c : Kids())
    if (c->GetElement()) seq.push_back(c->GetElement());
  return GetElement()->FindChildElementInChildNodes(numRelations, seq);
}

// Visits a node before its children. A false from the callback stops the whole walk, not just the
// branch, and is passed up as the result.
bool tcNode::ForAllNodes(kwPROC_FORALLNODES fn, void* data) {
  if (!fn(this, data)) return false;
  // Index loop: the callback may append children.
  for (size_t i = 0; i < Kids().size(); ++i)
    if (!Kids()[i]->ForAllNodes(fn, data)) return false;
  return true;
}

bool tcNode::ForAllNodesOfElementType(uint32_t id, kwPROC_FORALLNODES fn, void* data) {
  // A node of another type answers true, so the walk goes on through it and still reaches matching
  // nodes below. The lambda selects the std::function overload of ForAllNodes.
  return ForAllNodes([&](tcNode* n) { return !(n->GetElement() && n->GetElementTypeID() == id) || fn(n, data); });
}

bool tcNode::ForAllNodesOfClassKind(int c, kwPROC_FORALLNODES fn, void* data) {
  return ForAllNodes([&](tcNode* n) { return !n->IsKindOfClass(c) || fn(n, data); });
}

bool tcNode::ForAllNodes(const std::function<bool(tcNode*)>& fn) {
  if (!fn(this)) return false;
  for (size_t i = 0; i < Kids().size(); ++i)
    if (!Kids()[i]->ForAllNodes(fn)) return false;
  return true;
}

// ---------------------------------------------------------------- mutation

void tcNode::SetDocRecursive(tcDocument* doc) {
  // A node already in doc keeps its index entry and ID, but its children are still visited, since
  // they may differ. The old document must forget the node before its number and perhaps its ID
  // change. With a null doc the number becomes 0 and the ID is kept.
  if (GetDoc() != doc) {
    if (GetDoc()) GetDoc()->UnindexNode(this);
    SetDocNumber(doc ? doc->GetNumber() : 0);
    if (doc) {
      // A node coming from elsewhere keeps its ID only when it is free here.
      tcNode* other = m_nID ? doc->FindNodeByID(m_nID) : nullptr;
      if (m_nID == 0 || (other && other != this)) m_nID = doc->AssignID();
      doc->IndexNode(this);
    }
  }
  for (tcNode* c : Kids()) c->SetDocRecursive(doc);
}

void tcNode::LinkChild(tcNode* child, int index) {
  // The one way in for a single child. On each early return the child is not linked and still
  // belongs to the caller.
  if (!child || child == this) return;
  // Would make a cycle. An ancestor has children, so a node without any
  // (a new one) needs no walk up the tree.
  const bool mayBeAncestor = child->m_bHeldChildren || (child->m_bLists && child->ChildListAt()->size() != 0);
  if (mayBeAncestor && IsDescendantOf(child)) return;
  if (!m_bLists) {
    // A text node has no children; the child stays with the caller.
    tASSERT(!"a child added to a text node");
    return;
  }
  // The child leaves its old parent before the index is clamped, so index refers to the list
  // without it. With children a, b, c, linking a at 2 first gives b, c and then b, c, a.
  if (child->m_pParent) child->RemoveNode();
  tcChildList& kids = Kids();
  index = std::max(0, std::min(index, (int)kids.size()));
  // Most nodes have a few children: the list grows by one slot up to four,
  // then by half (tcNodeList), and carries little unused room.
  kids.insert(kids.begin() + index, child);
  // The keys are updated between the insertion and AttachChild, so they already match the list
  // when the document is told of the child.
  if (m_bKeyedChildren) static_cast<tcLanguage*>(this)->KeyChildLinked(index, child);
  AttachChild(child, index);
}

// Everything a child needs besides its place in the list; PullRugAt calls it directly because it
// fills the list itself. The index may be approximate, as it is only a hint. A parent outside any
// document leaves the child's own document number as it is.
void tcNode::AttachChild(tcNode* child, int indexHint) {
  child->m_pParent = this;
  child->SetIndexHint((uint32_t)indexHint);
  const uint32_t doc = DocNumber();
  if (doc && child->DocNumber() != doc) child->SetDocRecursive(GetDoc());
  if (GetDoc()) GetDoc()->NodeAttachedOrDetached(child);
}

// The casts are unchecked: the parent must exist and be a section.
void tcNode::NotifyHeadwordChanged() { static_cast<tcLanguage*>(m_pParent)->KeyChildHeadwordChanged(this); }

void tcNode::MergeHeldChildren() const {
  // Only sections hold entries back.
  static_cast<tcLanguage*>(const_cast<tcNode*>(this))->MergeHeldEntries();
}

void tcNode::AddChildLast(tcNode* child) { LinkChild(child, (int)Kids().size()); }

void tcNode::InsertChild(tcNode* child, int index) { LinkChild(child, index); }

// Places the child by the position of its element in the parent's content model. A child the model
// does not know, or one without an element, goes last.
void tcNode::AddChildOrdered(tcNode* child) {
  if (!child) return;
  int r = (GetElement() && child->GetElement()) ? GetElement()->FindChild(child->GetElement()) : -1;
  if (r < 0) {
    AddChildLast(child);
    return;
  }
  // After the last child whose relation comes at or before r, before the
  // trailing children that come after it.
  int pos = (int)Kids().size();
  // Walks back from the end and stops at the first child that does not come after r; children of
  // unknown relation are passed over. With relations 0, 1, 3 and r = 1, the 3 moves pos to 2 and
  // the 1 ends the loop, so the child goes in at 2.
  for (int i = (int)Kids().size() - 1; i >= 0; --i) {
    tcNode* c = Kids()[i];
    if (c == child) continue;
    int ri = c->GetElement() ? GetElement()->FindChild(c->GetElement()) : -1;
    if (ri < 0) continue;
    if (ri > r)
      pos = i;
    else
      break;
  }
  // LinkChild takes the child out of this list first, which moves everything behind it down by
  // one.
  if (child->m_pParent == this && child->FindOurIndex() < pos) --pos;
  LinkChild(child, pos);
}

// Detaches without deleting and without firing the removal events; the node returned belongs to
// the caller. An index out of range gives null. The keys are told after the erase, while the
// document hears of it only once the parent pointer is null.
tcNode* tcNode::RemoveChildByIndex(int index) {
  if (index < 0 || index >= (int)Kids().size()) return nullptr;
  tcNode* c = Kids()[index];
  Kids().erase(Kids().begin() + index);
  if (m_bKeyedChildren) static_cast<tcLanguage*>(this)->KeyChildUnlinked(index);
  c->m_pParent = nullptr;
  if (GetDoc()) GetDoc()->NodeAttachedOrDetached(c);
  return c;
}

void tcNode::RemoveNode() {
  if (m_pParent) m_pParent->RemoveChildByIndex(FindOurIndex());
}

namespace {
void ReportGone(tcNode* n, bool fireEvents) {
  // Goes through the whole subtree, parents first, while the nodes are still linked, so a handler
  // can still see where each one stood. Node sets are told even when no events are fired.
  if (fireEvents) Evt_NodeDeleteFromDoc.Trigger(nullptr, n);
  tcNodeSet::NodeGone(n);
  for (tcNode* c : n->GetChildren()) ReportGone(c, fireEvents);
}
}  // namespace

// Reports the whole subtree as gone, then detaches the child but does not free it: the caller
// still has to delete it. The two later events run when the child is already out of the list, so
// they are given the parent. False means child was not a child of this node.
bool tcNode::RemoveChild(tcNode* child) {
  int i = FindIndex(child);
  if (i < 0) return false;
  bool inDoc = GetDoc() != nullptr;
  ReportGone(child, inDoc);
  RemoveChildByIndex(i);
  if (inDoc) {
    Evt_NodeRemoved.Trigger(this, child);
    Evt_NodePostRemove.Trigger(this, child);
  }
  return true;
}

int tcNode::PullRugChildren(const std::function<bool(const tcNode*)>& pick) {
  if (!m_bLists) return 0;
  const tcChildList& kids = Kids();
  // The picks are gathered before anything moves, so pick sees an unchanged list. This also gives
  // PullRugAt its indices in the ascending order, without repeats, that it depends on.
  std::vector<size_t> at;
  for (size_t i = 0; i < kids.size(); ++i)
    if (pick(kids[i])) at.push_back(i);
  return PullRugAt(at);
}

bool tcNode::PullRugChild(tcNode* child) {
  const int i = FindIndex(child);
  return i >= 0 && PullRugAt({(size_t)i}) == 1;
}

// Replaces each wrapper at the given indices by its children and deletes the wrapper. For A, W, B
// with x and y in W, the list grows to five places and becomes A, x, y, W, B; with W squeezed out
// it is A, x, y, B. The wrapper's children change parent and are not reported gone.
int tcNode::PullRugAt(const std::vector<size_t>& at) {
  if (at.empty() || !m_bLists) return 0;
  tcChildList& kids = Kids();
  const size_t n = kids.size(), first = at[0];
  std::vector<tcNode*> gone;
  gone.reserve(at.size());
  size_t inners = 0;
  for (size_t i : at) {
    gone.push_back(kids[i]);
    if (kids[i]->m_bLists) inners += kids[i]->Kids().size();
  }
  // One wrapper at a time by insertion and removal shifted the whole list
  // twice for each: every <tu> of a memory's body took minutes. Here the
  // list grows once and is filled from the back, each wrapper's children
  // before it and the wrapper left empty in place, as a wrapper is reported
  // gone; then the wrappers are squeezed out. Only the list's own memory is
  // moved: the siblings after them are not touched (their index hints
  // lead a look-up to them), so taking one wrapper out of thousands of
  // siblings costs what shifting the list does. A section's sort keys
  // follow by each child's old index (-1: one that was not its child).
  const bool keyed = m_bKeyedChildren;
  // Old index for each new place. In the example A, x, y, W, B this is 0, -1, -1, 1, 2.
  std::vector<int> from;
  if (keyed) {
    from.resize(n + inners);
    for (size_t i = 0; i < first; ++i) from[i] = (int)i;
  }
  // Grown as an insertion grows it: taken out one by one, thousands of
  // wrappers would each copy the list into room just big enough.
  if (n + inners > kids.capacity()) kids.reserve(std::max(n + inners, n + n / 2));
  kids.resize(n + inners);
  // Each run of siblings between wrappers moves up at once, by the number
  // of children still to come in front of it.
  std::vector<size_t> pos(at.size());  // each wrapper's index, its children in
  size_t shift = inners, end = n;
  for (size_t j = at.size(); j-- > 0;) {
    const size_t a = at[j];
    tcNode** d = kids.begin();
    // Source and target overlap and the run moves up, so it has to be copied from its end
    // backwards.
    std::copy_backward(d + a, d + end, d + end + shift);
    if (keyed)
      for (size_t i = a; i < end; ++i) from[i + shift] = (int)i;
    pos[j] = a + shift;
    tcNode* c = gone[j];
    c->SetIndexHint((uint32_t)pos[j]);
    end = a;
    if (!c->m_bLists) continue;
    tcChildList& inner = c->Kids();
    // From here shift counts only the children of the wrappers further left, which is also how far
    // this wrapper's own children start beyond a.
    shift -= inner.size();
    if (c->m_bKeyedChildren) static_cast<tcLanguage*>(c)->KeyChildrenUnlinked(0, (int)inner.size());
    for (size_t k = 0; k < inner.size(); ++k) {
      tcNode* g = inner[k];
      kids[a + shift + k] = g;
      if (keyed) from[a + shift + k] = -1;
      // The hint leaves out the j wrappers in front, which are still in the list now. For W1 with
      // x and W2 with y the list is x, W1, y, W2; y stands at 2 and gets the hint 1, its final
      // index.
      AttachChild(g, (int)(a + shift + k - j));  // its index once the wrappers are out
    }
    // Emptied before ReportGone runs, which would otherwise report the children, now living in
    // this node, as deleted, and before tDeleteNode, which would free them.
    inner.erase(inner.begin(), inner.end());
  }
  // The keys are brought into line with the widened list before any event handler can look at it.
  if (keyed) static_cast<tcLanguage*>(this)->KeyChildrenRebuilt(kids.ToVector(), from);
  const bool inDoc = GetDoc() != nullptr;
  for (tcNode* g : gone) ReportGone(g, inDoc);
  // The wrappers out: each run after one moves down by the wrappers so far.
  const size_t total = kids.size();
  if (keyed) {
    // The second rebuild starts from the widened list, so from now names places in that one. With
    // the only wrapper at 3 of five places it becomes 0, 1, 2, 4.
    std::vector<int> kept(total - gone.size());
    size_t k = 0;
    for (size_t i = 0, j = 0; i < total; ++i)
      if (j < pos.size() && pos[j] == i)
        ++j;
      else
        kept[k++] = (int)i;
    from.swap(kept);
  }
  for (size_t j = 0; j < pos.size(); ++j) {
    tcNode** d = kids.begin();
    const size_t runEnd = j + 1 < pos.size() ? pos[j + 1] : total;
    // The run moves down by j + 1 places, so a forward copy is right. Each round overwrites only
    // places whose contents are a wrapper or were moved already.
    std::copy(d + pos[j] + 1, d + runEnd, d + pos[j] - j);
  }
  kids.erase(kids.begin() + (total - gone.size()), kids.end());
  if (keyed) static_cast<tcLanguage*>(this)->KeyChildrenRebuilt(kids.ToVector(), from);
  // All wrappers are detached before the first removal event fires, so no handler meets one that
  // still claims this parent. Each is deleted only after its own two events.
  for (tcNode* g : gone) {
    g->m_pParent = nullptr;
    if (GetDoc()) GetDoc()->NodeAttachedOrDetached(g);
  }
  for (tcNode* g : gone) {
    if (inDoc) {
      Evt_NodeRemoved.Trigger(this, g);
      Evt_NodePostRemove.Trigger(this, g);
    }
    tDeleteNode(g);
  }
  return (int)gone.size();
}

bool tcNode::ReplaceChild(tcNode* oldChild, tcNode* newChild) {
  int i = FindIndex(oldChild);
  if (i < 0 || !newChild || newChild == oldChild || IsDescendantOf(newChild) || newChild == this) return false;
  if (newChild->m_pParent) newChild->RemoveNode();
  // Looked up again because newChild may have been an earlier sibling. Replacing O by N in N, A, O
  // finds O at 2, but at 1 once N is out. The old child is detached, not deleted, and no removal
  // events fire.
  i = FindIndex(oldChild);
  RemoveChildByIndex(i);
  LinkChild(newChild, i);
  return true;
}

void tcNode::DeleteAllChildren() {
  while (!Kids().empty()) {
    // Taking the last child each time means no siblings have to shift, and the list is read afresh
    // each round in case a handler has changed it.
    tcNode* c = Kids().back();
    RemoveChild(c);
    tDeleteNode(c);
  }
}

bool tcNode::MoveNode(tcNode* newParent, int index) {
  // A node cannot go below itself. A negative index asks for the place the content model gives;
  // any other index is counted after the node has left its old place, which matters when both
  // parents are the same.
  if (!newParent || newParent == this || newParent->IsDescendantOf(this)) return false;
  tcEventSuppressor s1(Evt_NodeRemoved);
  RemoveNode();
  if (index < 0)
    newParent->AddChildOrdered(this);
  else
    newParent->InsertChild(this, index);
  return true;
}

bool tcNode::MoveChild(int from, int to) {
  if (from < 0 || from >= (int)Kids().size()) return false;
  // Here to is the index the child ends up with: moving 0 to 2 in a, b, c gives b, c, a. It is
  // clamped to the last index. Sort keys are dropped, as the new order need not follow them.
  to = std::max(0, std::min(to, (int)Kids().size() - 1));
  tcNode* c = Kids()[from];
  Kids().erase(Kids().begin() + from);
  Kids().insert(Kids().begin() + to, c);
  c->SetIndexHint((uint32_t)to);
  if (m_bKeyedChildren) static_cast<tcLanguage*>(this)->DropSortKeys();
  return true;
}

bool tcNode::MoveNodeUp() {
  int i = FindOurIndex();
  // A node without a parent has index -1, so the test on i also guards m_pParent. At the far end
  // of the list, SwopChildren refuses the index past it and MoveNodeDown returns false.
  return i > 0 && m_pParent->SwopChildren(i, i - 1);
}

bool tcNode::MoveNodeDown() {
  int i = FindOurIndex();
  return i >= 0 && m_pParent->SwopChildren(i, i + 1);
}

bool tcNode::SwopChildren(int i, int j) {
  int n = (int)Kids().size();
  if (i < 0 || j < 0 || i >= n || j >= n) return false;
  std::swap(Kids()[i], Kids()[j]);
  if (m_bKeyedChildren) static_cast<tcLanguage*>(this)->DropSortKeys();
  return true;
}

void tcNode::ReorderChildren() {
  if (!GetElement()) return;
  // Children of unknown type keep their place relative to the one before.
  std::vector<std::pair<int, tcNode*>> keyed;
  int last = -1;
  for (tcNode* c : Kids()) {
    int r = c->GetElement() ? GetElement()->FindChild(c->GetElement()) : -1;
    if (r >= 0) last = r;
    // An unknown child takes the key of the last known one before it, or 0 if there is none.
    // Relations 2, unknown, 0 become keys 2, 2, 0, and the order afterwards is the third, first,
    // second child. Only a stable sort keeps the unknown one behind its neighbour.
    keyed.push_back({r >= 0 ? r : std::max(last, 0), c});
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const std::pair<int, tcNode*>& a, const std::pair<int, tcNode*>& b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) Kids()[i] = keyed[i].second;
  if (m_bKeyedChildren) static_cast<tcLanguage*>(this)->DropSortKeys();
}

// ---------------------------------------------------------------- leaves

tcText::tcText(const wchar_t* text, int len) : tcNode(nullptr, LISTS_NONE, NODEKIND_TEXT) { SetTextWithLen(text, len); }

// A negative len means the whole text. A longer len than the text is cut down, so 10 for "abc"
// stores three characters; the text must end in a null character even when len is given. A null
// pointer clears the text.
void tcText::SetTextWithLen(const wchar_t* text, int len) {
  if (!text) {
    m_sText.clear();
    return;
  }
  m_sText = tPackText(text, len < 0 ? std::wcslen(text) : std::min<size_t>(len, std::wcslen(text)));
}

std::wstring tcNode::GetText() const {
  std::wstring s;
  // Only direct children count. Text inside child elements and the text of error nodes are left
  // out.
  for (tcNode* c : Kids())
    if (c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA)) s += static_cast<tcText*>(c)->GetTextW();
  return s;
}

void tcNode::SetOwnText(const std::wstring& text) {
  if (!m_bLists) {
    tASSERT(!"own text set on a text node (SetText sets its text)");
    return;
  }
  // All the text ends up in the first text or CDATA child and the others are removed and deleted,
  // so t1, element, t2 set to "x" becomes x, element. An empty string empties that child but
  // leaves it in place; without such a child, none is made for an empty string.
  tcText* first = nullptr;
  for (size_t i = 0; i < Kids().size();) {
    tcNode* c = Kids()[i];
    if (c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA)) {
      if (!first) {
        first = static_cast<tcText*>(c);
        ++i;
        continue;
      }
      RemoveChild(c);
      tDeleteNode(c);
      continue;
    }
    ++i;
  }
  if (first) {
    first->SetText(text);
  } else if (!text.empty()) {
    tcText* t = GetDoc() ? GetDoc()->AllocateTextNodeWithValue(text) : new tcText(text);
    InsertChild(t, 0);
  }
}

namespace {
// The catalogue's keys of each parse error: what went wrong, and how to
// mend it (none for PARSEERROR_NONE).
struct tsParseErrorKeys {
  const char* text;
  const char* suggestion;
};
// Indexed directly by the error code, so the rows have to stay in the order of the PARSEERROR
// values and a new code needs its row at the same position.
constexpr tsParseErrorKeys kParseErrorKeys[PARSEERROR_MAXIMUM] = {
    {"XML_ERROR_NONE", nullptr},
    {"XML_ERROR_UNEXPECTED_EOF", "XML_ERROR_UNEXPECTED_EOF_FIX"},
    {"XML_ERROR_BAD_TAG", "XML_ERROR_BAD_TAG_FIX"},
    {"XML_ERROR_UNKNOWN_ELEMENT", "XML_ERROR_UNKNOWN_ELEMENT_FIX"},
    {"XML_ERROR_UNKNOWN_ATTRIBUTE", "XML_ERROR_UNKNOWN_ATTRIBUTE_FIX"},
    {"XML_ERROR_BAD_ATTRIBUTE_SYNTAX", "XML_ERROR_BAD_ATTRIBUTE_SYNTAX_FIX"},
    {"XML_ERROR_MISSING_QUOTE", "XML_ERROR_MISSING_QUOTE_FIX"},
    {"XML_ERROR_DUPLICATE_ATTRIBUTE", "XML_ERROR_DUPLICATE_ATTRIBUTE_FIX"},
    {"XML_ERROR_UNCLOSED_ELEMENT", "XML_ERROR_UNCLOSED_ELEMENT_FIX"},
    {"XML_ERROR_MISMATCHED_END_TAG", "XML_ERROR_MISMATCHED_END_TAG_FIX"},
    {"XML_ERROR_UNEXPECTED_END_TAG", "XML_ERROR_UNEXPECTED_END_TAG_FIX"},
    {"XML_ERROR_UNKNOWN_ENTITY", "XML_ERROR_UNKNOWN_ENTITY_FIX"},
    {"XML_ERROR_BAD_CHARACTER_REFERENCE", "XML_ERROR_BAD_CHARACTER_REFERENCE_FIX"},
    {"XML_ERROR_TEXT_NOT_ALLOWED", "XML_ERROR_TEXT_NOT_ALLOWED_FIX"},
    {"XML_ERROR_CHILD_NOT_ALLOWED", "XML_ERROR_CHILD_NOT_ALLOWED_FIX"},
    {"XML_ERROR_BAD_LIST_VALUE", "XML_ERROR_BAD_LIST_VALUE_FIX"},
    {"XML_ERROR_BAD_COMMENT", "XML_ERROR_BAD_COMMENT_FIX"},
    {"XML_ERROR_BAD_CDATA", "XML_ERROR_BAD_CDATA_FIX"},
    {"XML_ERROR_BAD_PROCESSING_INSTRUCTION", "XML_ERROR_BAD_PROCESSING_INSTRUCTION_FIX"},
    {"XML_ERROR_DOCTYPE_NOT_ALLOWED", "XML_ERROR_DOCTYPE_NOT_ALLOWED_FIX"},
    {"XML_ERROR_BAD_ID", "XML_ERROR_BAD_ID_FIX"},
    {"XML_ERROR_TOO_DEEP", "XML_ERROR_TOO_DEEP_FIX"},
    {"XML_ERROR_INVALID_CHARACTER", "XML_ERROR_INVALID_CHARACTER_FIX"},
};
}  // namespace

std::wstring tGetErrorText(int code) {
  return loc::Tr(code >= 0 && code < PARSEERROR_MAXIMUM ? kParseErrorKeys[code].text : "XML_ERROR_UNKNOWN");
}

// Gives an empty string both for a code out of range and for one without a suggestion, while
// tGetErrorText has a general message for unknown codes.
std::wstring tParseErrorSuggestion(int code) {
  if (code < 0 || code >= PARSEERROR_MAXIMUM || !kParseErrorKeys[code].suggestion) return std::wstring();
  return loc::Tr(kParseErrorKeys[code].suggestion);
}

// ---------------------------------------------------------------- entries

tcLanguage* tcEntry::GetSection() const { return tGetNodeSection(this); }

// The lemma sign is stored as attribute 1. If the structure declares it as a list, the display
// form is returned instead of the stored value; without a declaration the stored value is used as
// it is.
std::wstring tcEntry::GetLemmaSignL() const {
  if (const tsAttrValue* v = FindValue(1)) {
    const tcAttribute* a = AttrByID(1);
    return a && a->IsList() ? GetAttributeDisplayAsString(a) : v->Value();
  }
  return std::wstring();
}

std::string tcEntry::GetLemmaSign() const { return tToUTF8(GetLemmaSignL()); }

// A declared attribute goes through SetAttributeS, whose answer is passed on; an undeclared one is
// stored directly and always succeeds.
bool tcEntry::SetLemmaSign(const std::wstring& text) {
  const tcAttribute* a = AttrByID(1);
  if (a) return SetAttributeS(a, text);
  SetStoredValue(1, text);
  return true;
}

// Attribute 6 is there only for a positive number; 0 or less removes it.
void tcEntry::SetHomNum(int n) {
  if (n <= 0)
    RemoveAttribute(6);
  else
    SetStoredValue(6, tIntToString(n));
}

// The flag is the presence of attribute 8: clearing it removes the attribute and does not store a
// "0".
void tcEntry::SetIncomplete(bool b) {
  if (b)
    SetStoredValue(8, L"1");
  else
    RemoveAttribute(8);
}

// The two parts are independent: the changed flag can be set without touching the timestamps, and
// the timestamps need a document.
void tcEntry::SetChanged(bool content, bool updateTimestamps) {
  if (content) SetEditFlagBits(ENTRYFLAG_CHANGED);
  if (updateTimestamps && GetDoc()) tNodeModified(GetDoc(), this, true, true);
}

void tcEntry::CopyOwnContentTo(tcNode* to, tcCloneContext& ctx) const {
  CopyValuesTo(to, ctx);
  // The cast is unchecked, here and in the overrides below: to must be a node of the same class as
  // the source.
  static_cast<tcEntry*>(to)->ReplaceEditFlagBits(EditFlagBits());
}

void tcText::CopyOwnContentTo(tcNode* to, tcCloneContext& ctx) const {
  CopyValuesTo(to, ctx);
  static_cast<tcText*>(to)->m_sText = m_sText;
}

void tcErrorNode::CopyOwnContentTo(tcNode* to, tcCloneContext& ctx) const {
  tcText::CopyOwnContentTo(to, ctx);
  static_cast<tcErrorNode*>(to)->m_nError = m_nError;
}

// ---------------------------------------------------------------- descriptor

tcNodeTypeDescriptor::tcNodeTypeDescriptor(const tcNode* node) {
  // A null node leaves the members at their defaults, which describe no type at all.
  if (node) {
    m_nClass = node->GetClassType();
    m_pElement = node->GetElement();
  }
}

// Compares class, element ID, element address, attribute ID and attribute address in turn. Every
// level returns as soon as it differs, which keeps the order strict enough for sorted containers.
bool tcNodeTypeDescriptor::operator<(const tcNodeTypeDescriptor& o) const {
  if (m_nClass != o.m_nClass) return m_nClass < o.m_nClass;
  uint32_t e1 = m_pElement ? m_pElement->GetID() : 0, e2 = o.m_pElement ? o.m_pElement->GetID() : 0;
  if (e1 != e2) return e1 < e2;
  // Same ID from different structures: order by address to stay strict.
  if (m_pElement != o.m_pElement) return std::less<const tcElement*>()(m_pElement, o.m_pElement);
  uint32_t a1 = m_pAttr ? m_pAttr->GetID() : 0, a2 = o.m_pAttr ? o.m_pAttr->GetID() : 0;
  if (a1 != a2) return a1 < a2;
  return std::less<const tcAttribute*>()(m_pAttr, o.m_pAttr);
}

std::wstring tcNodeTypeDescriptor::GetDisplayText() const {
  // The element's name wins over the class; with an attribute it reads like "a/@b".
  if (m_pElement) return m_pAttr ? m_pElement->GetName() + L"/@" + m_pAttr->GetName() : m_pElement->GetName();
  if (IsEmpty()) return L"(none)";  // e.g. the left sibling of a first child
  switch (m_nClass) {
    case NODE_TEXTNODE: return L"#text";
    case NODE_CDATA: return L"#cdata";
    case NODE_ERROR: return L"#error";
    default: return L"#node" + std::to_wstring(m_nClass);
  }
}

std::wstring tNodeTypeDescriptorAsString(const tcNodeTypeDescriptor& d) { return d.GetDisplayText(); }

// ---------------------------------------------------------------- helpers

tcEntry* tGetNodeEntry(const tcNode* node) {
  // Starts at the node itself and matches the exact class, so it passes over subentries to the
  // entry around them. GetClosestLemmaParent stops at the subentry, being a kind of entry.
  for (const tcNode* n = node; n; n = n->GetParent())
    if (n->IsClass(NODE_ENTRY)) return const_cast<tcEntry*>(static_cast<const tcEntry*>(n));
  return nullptr;
}

tcEntry* GetClosestLemmaParent(const tcNode* node) {
  for (const tcNode* n = node; n; n = n->GetParent())
    if (n->IsKindOfClass(NODE_ENTRY)) return const_cast<tcEntry*>(static_cast<const tcEntry*>(n));
  return nullptr;
}

tcLanguage* tGetNodeSection(const tcNode* node) {
  for (const tcNode* n = node; n; n = n->GetParent())
    if (n->IsClass(NODE_SECTION)) return const_cast<tcLanguage*>(static_cast<const tcLanguage*>(n));
  return nullptr;
}

tcDocument* tGetNodeDoc(const tcNode* node) { return node ? node->GetDoc() : nullptr; }

tcNode* tGetFirstNodeOfTypeInTree(tcNode* root, uint32_t elementID) {
  if (!root) return nullptr;
  if (root->GetElement() && root->GetElementTypeID() == elementID) return root;
  return root->GetNthDescendantOfElementType(elementID, 0);
}

// On success node has been deleted and its children stand in its place, so the caller must not use
// the pointer again. A node without a parent is left alone.
bool tPullRug(tcNode* node) {
  tcNode* parent = node ? node->GetParent() : nullptr;
  if (!parent) return false;
  return parent->PullRugChild(node);
}

bool NodeIsEmpty(const tcNode* node) { return NodeIsEmpty(node, nullptr); }

// Empty means nothing but blanks, numbering and stamps in the whole subtree; null counts as empty.
// The ignored callback can excuse further attributes, at every level below as well.
bool NodeIsEmpty(const tcNode* node, const std::function<bool(const tcNode*, const tcAttribute*)>& ignored) {
  if (!node) return true;
  if (node->IsKindOfClass(NODE_TEXTNODE)) {
    for (wchar_t c : static_cast<const tcText*>(node)->GetTextW())
      if (!std::iswspace(c)) return false;
    return true;
  }
  if (node->IsClass(NODE_REFERENCES) && static_cast<const tcReferences*>(node)->GetNumRefEntries() > 0) return false;
  for (const tsAttrValue& v : node->GetAttributeValues()) {
    if (v.packed.empty()) continue;
    // Stamps and numbering do not make a node non-empty.
    const tcAttribute* a = node->GetElement() ? node->GetElement()->FindAttributeByID(v.id) : nullptr;
    if (a && (a->GetDefType() == ATTRDEF_AUTONUMBER || a->GetDefType() >= ATTRDEF_USERCREATED) &&
        a->GetDefType() <= ATTRDEF_DATECHANGED)
      continue;
    if (a && ignored && ignored(node, a)) continue;
    return false;
  }
  for (tcNode* c : node->GetChildren())
    if (!NodeIsEmpty(c, ignored)) return false;
  return true;
}

// Either the class says so, or the document's structure names the element as its sense element;
// the second needs the node to be in a document.
bool IsSenseNode(const tcNode* node) {
  if (!node || !node->GetElement()) return false;
  if (node->IsClass(NODE_SENSE)) return true;
  const tcDocument* doc = node->GetDoc();
  return doc && tIsSpecialElement(doc->GetDTD(), node->GetElement(), SPECIAL_SENSE);
}

int GetSenseNumber(const tcNode* node) {
  if (!IsSenseNode(node) || !node->GetParent()) return 0;
  // Counts from 1 among siblings of the same element only: for sense, note, sense the second sense
  // is 2. The result 0 means no sense or no parent.
  int k = 0;
  for (tcNode* c : node->GetParent()->GetChildren()) {
    if (c->GetElement() == node->GetElement()) ++k;
    if (c == node) return k;
  }
  return 0;
}

bool tAttributeHasValue(const tcNode* node, const tcAttribute* a) {
  if (!node) return false;
  // A null attribute asks about the node's own text.
  if (!a) return !node->GetText().empty();
  const tcPackedValue* v = node->GetStoredPacked(a->GetID());
  return v && !v->empty();
}

bool tIsInlineNode(const tcNode* node) {
  return node && node->GetParent() && node->GetParent()->GetElement() &&
         node->GetParent()->GetElement()->AllowsPCDATA() && node->IsElementNode();
}

namespace {

// A text node's text is more than blanks: read in its packed form, the
// percent markup (a line break's %n, a bold mark's %b) unpacked only where
// the text has a "%".
bool TextBeyondBlanks(const tcText* text) {
  for (const char c : text->GetPackedText()) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c != '%') return true;
    // The first "%" settles the matter for the whole text, since what stands before it was blank.
    // A text of spaces and one line break mark unpacks to blanks and gives false.
    return tPercentMarkupToText(text->GetTextW()).find_first_not_of(L" \t\r\n") != std::wstring::npos;
  }
  return false;
}

}  // namespace

bool tHoldsOwnText(const tcNode* node) {
  // Blank text counts for nothing, and neither does any text where the element does not allow it.
  if (!node || !node->GetElement() || !node->GetElement()->AllowsPCDATA()) return false;
  for (const tcNode* c : node->GetChildren())
    if ((c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA)) && TextBeyondBlanks(static_cast<const tcText*>(c)))
      return true;
  return false;
}

bool tMayNotDelete(const tcNode* node) {
  // Null answers true, so a caller needs no check of its own. Entries and subentries can be
  // deleted even if their element carries the flag.
  if (!node) return true;
  if (node->IsClass(NODE_DICTIONARY) || node->IsClass(NODE_SECTION)) return true;
  return node->GetElement() && node->GetElement()->HasFlag(ELEMENTFLAG_NODELETE) && !node->IsKindOfClass(NODE_ENTRY);
}

std::wstring tGetEntryFriendlyString(const tcEntry* e) {
  if (!e) return std::wstring();
  // Reads like "abc [2] (ID 17)"; the bracket is left out when the homonym number is 0.
  std::wstring s = e->GetLemmaSignL();
  if (e->GetHomNum() != 0) s += L" [" + std::to_wstring(e->GetHomNum()) + L"]";
  s += L" (ID " + std::to_wstring(e->GetID()) + L")";
  return s;
}

bool tEnsureElementAllowsPCDATA(tcElement* e) {
  // True only if the element was changed by this call; an element that already allowed text gives
  // false, as null does.
  if (!e || e->AllowsPCDATA()) return false;
  e->SetAllowPCDATA(true);
  return true;
}

bool tcNode::IsSpecialType(const std::vector<tcAttributeDesc>& list) const {
  if (!GetElement()) return false;
  for (const tcAttributeDesc& d : list)
    if (d.element_id == GetElement()->GetID()) return true;
  return false;
}

std::wstring tcNode::GetClassName() const {
  switch (GetClassType()) {
    case NODE_DICTIONARY: return L"Dictionary";
    case NODE_SECTION: return L"Section";
    case NODE_ENTRY: return L"Entry";
    case NODE_SENSE: return L"Sense";
    case NODE_REFERENCES: return L"References";
    case NODE_SUBENTRY: return L"Subentry";
    case NODE_TE: return L"TE";
    case NODE_EXAMPLE: return L"Example";
    case NODE_DEFINITION: return L"Definition";
    case NODE_GASASE: return L"Gasase";
    case NODE_TEXTNODE: return L"Text";
    case NODE_ERROR: return L"Error";
    case NODE_CDATA: return L"CDATA";
    default: return L"Node";
  }
}

tcNode* tcNode::GetNthChildOfClassType(int c, int n) const {
  // As in the other nth look-ups, n goes down only on a match, so it counts children of class c
  // and not all children.
  for (tcNode* x : Kids())
    if (x->IsClass(c) && n-- == 0) return x;
  return nullptr;
}

int tcNode::GetNumDescendants() const { return Count(this, false, [](const tcNode*) { return true; }); }

int tcNode::GetNumDescendantsOfClassType(int c) const {
  return Count(this, false, [c](const tcNode* n) { return n->IsClass(c); });
}
