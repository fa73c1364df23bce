#pragma once
// The document tree: element nodes (with attribute values), entries, text,
// CDATA and error nodes. Node IDs are unique within a document; the
// document indexes its nodes by ID.
//
// Attribute values are kept per node as a small list of (attribute ID,
// value). A list attribute stores its item IDs, one per character of the
// value string (wchar_t is 32 bits), so list values take no extra memory.
// Values and node texts are held packed (fendcore/base/PackedText.h: about a
// byte a character, short ones inside the holder, NodeCompact.h); the
// accessors give and take the wide form. Child and attribute lists are
// compact lists (tcNodeList, tcAttrValueList) with their room in the node
// store. Only element nodes carry the two lists (tcElementNode, and a bare
// tcNode made with new); a text, CDATA or error node has none and shows
// empty ones.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "fendcore/base/PackedText.h"
#include "fendcore/base/XMLEscape.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/NodeCompact.h"

class tcDocument;
class tcNode;

// The numbers of the live documents (tcDocument::GetNumber): what a node
// holds of its document.
extern tcObjectNumbers g_DocumentNumbers;
class tcElementNode;
class tcEntry;
class tcSubentry;
class tcText;
class tcCDATA;
class tcErrorNode;
class tcLanguage;
class tcDictionary;
class tcReferences;

// Visitor: return false to stop the walk.
typedef bool (*kwPROC_FORALLNODES)(tcNode* node, void* data);

struct tsAttrValue {
  uint32_t id;
  tcPackedValue packed;  // see tPackText
  std::wstring Value() const { return tUnpackText(packed.view()); }
};
static_assert(sizeof(tsAttrValue) == 16, "an attribute value takes 16 bytes");

typedef tcNodeList<tcNode*> tcChildList;

// A node's attribute values: a list like tcNodeList<tsAttrValue> in the
// same 16 bytes, but a list of one value (the commonest: a language
// section's language, an entry's ID) holds it inside itself instead of in a
// block of its own. The first four bytes tell the two apart: a value held
// inside starts with its attribute ID; a list with its values in a block
// starts with kMark and its room (the block's slots, under 2^24), then
// come its size and the block's address. A value whose ID has kMark's bits
// all set goes to a block. Values move with memcpy, as in tcNodeList.
// A block of room for many values (an entry keeping a thousand columns of
// a table) holds after them a hash of their IDs, so that Find costs the
// same at any size; an ID is never changed in place (the hash would not
// follow), a value of another ID takes its place or goes after the others.
class tcAttrValueList : public tcCompactList<tcAttrValueList, tsAttrValue> {
  friend class tcCompactList<tcAttrValueList, tsAttrValue>;
  typedef tcCompactList<tcAttrValueList, tsAttrValue> tcBase;

 public:
  using tcBase::erase;

  constexpr tcAttrValueList() noexcept : m_b{0, 0, 0, 0xFF} {}
  tcAttrValueList(const tcAttrValueList&) = delete;
  tcAttrValueList& operator=(const tcAttrValueList&) = delete;
  ~tcAttrValueList() {
    clear();
    FreeRoom();
  }

  size_t size() const noexcept { return Inside() ? 1 : Count(); }
  size_t capacity() const noexcept { return Inside() ? 1 : Room(); }
  // Bytes of the block held outside the list (0 when the value is inside).
  size_t BlockBytes() const noexcept { return Inside() ? 0 : BytesFor(Room()); }

  // The first value of the ID, null when none.
  const tsAttrValue* Find(uint32_t id) const noexcept {
    if (Inside()) {
      const tsAttrValue* v = reinterpret_cast<const tsAttrValue*>(m_b);
      return v->id == id ? v : nullptr;
    }
    const tsAttrValue* b = Block();
    const size_t slots = HashSlots(Room());
    if (!slots) {
      for (const tsAttrValue *p = b, *e = b + Count(); p != e; ++p)
        if (p->id == id) return p;
      return nullptr;
    }
    const uint32_t* hash = HashOf(b, Room());
    for (size_t at = HashSlot(id, slots);; at = (at + 1) & (slots - 1)) {
      const uint32_t k = hash[at];
      if (!k) return nullptr;
      if (b[k - 1].id == id) return b + k - 1;
    }
  }

  // Room for n values. Room for one in an empty list is left to the value
  // that comes: it goes inside.
  void reserve(size_t n) {
    if (n <= capacity() || (n == 1 && IsBare())) return;
    Relocate(n);
  }
  template <class... A>
  tsAttrValue& emplace_back(A&&... a) {
    // The argument may live in this list: make it before moving the list.
    tsAttrValue v(std::forward<A>(a)...);
    if (IsBare() && FitsInside(v)) return *new (m_b) tsAttrValue(std::move(v));
    const size_t n = size();
    if (n == capacity()) Grow(n + 1);
    new (Block() + n) tsAttrValue(std::move(v));
    SetCount(n + 1);
    if (HashSlots(Room())) HashAt(n);
    return Block()[n];
  }
  tsAttrValue* insert(const tsAttrValue* pos, tsAttrValue v) {
    const size_t at = (size_t)(pos - Data());
    const size_t n = size();
    if (at == n) return &emplace_back(std::move(v));
    if (n == capacity()) Grow(n + 1);
    tsAttrValue* p = Block() + at;
    std::memmove(static_cast<void*>(p + 1), static_cast<const void*>(p), (n - at) * sizeof(tsAttrValue));
    new (p) tsAttrValue(std::move(v));
    SetCount(n + 1);
    Rehash();
    return p;
  }
  template <class It>
  tsAttrValue* insert(const tsAttrValue* pos, It first, It last) {
    const size_t at = (size_t)(pos - Data());
    const size_t k = (size_t)std::distance(first, last);
    const size_t n = size();
    if (k == 0) return Data() + at;
    if (n + k > capacity() || Inside()) Relocate(std::max(n + k, capacity() + capacity() / 2));
    tsAttrValue* p = Block() + at;
    std::memmove(static_cast<void*>(p + k), static_cast<const void*>(p), (n - at) * sizeof(tsAttrValue));
    for (tsAttrValue* d = p; first != last; ++first, ++d) new (d) tsAttrValue(*first);
    SetCount(n + k);
    Rehash();
    return p;
  }
  tsAttrValue* erase(const tsAttrValue* first, const tsAttrValue* last) {
    tsAttrValue* f = Data() + (first - Data());
    const size_t k = (size_t)(last - first);
    if (k == 0) return f;
    if (Inside()) {
      // The one value: the list is bare again.
      clear();
      return Data();
    }
    for (tsAttrValue* p = f; p != f + k; ++p) p->~tsAttrValue();
    std::memmove(static_cast<void*>(f), static_cast<const void*>(f + k), (size_t)(end() - (f + k)) * sizeof(tsAttrValue));
    SetCount(Count() - k);
    Rehash();
    return f;
  }
  void clear() noexcept {
    if (Inside()) {
      reinterpret_cast<tsAttrValue*>(m_b)->~tsAttrValue();
      SetBlock(nullptr, 0, 0);
      return;
    }
    for (tsAttrValue *p = Block(), *e = p + Count(); p != e; ++p) p->~tsAttrValue();
    SetCount(0);
    Rehash();
  }
  // Gives the unused room back (a single value moves inside).
  void shrink_to_fit() {
    if (Inside()) return;
    if (Count() == 1 && FitsInside(Block()[0])) {
      tsAttrValue* old = Block();
      const size_t room = Room();
      SetBlock(nullptr, 0, 0);
      std::memcpy(static_cast<void*>(m_b), static_cast<const void*>(old), sizeof(tsAttrValue));
      tNodeStoreFree(old, BytesFor(room));
    } else if (Room() > Count()) {
      Relocate(Count());
    }
  }

 private:
  static constexpr uint32_t kMark = 0xFF000000u;
  static constexpr size_t kMaxRoom = 0x00FFFFFFu;
  // A block of this room or more holds the hash of its IDs: slots (a power
  // of two, at least twice the room, so never more than half full) of
  // 32 bits, each 0 or a value's place plus one, the first value of each ID.
  static constexpr size_t kHashedRoom = 32;
  static size_t HashSlots(size_t room) noexcept {
    if (room < kHashedRoom) return 0;
    size_t slots = 2 * kHashedRoom;
    while (slots < 2 * room) slots *= 2;
    return slots;
  }
  static size_t BytesFor(size_t room) noexcept { return room * sizeof(tsAttrValue) + HashSlots(room) * sizeof(uint32_t); }
  static size_t HashSlot(uint32_t id, size_t slots) noexcept {
    return (size_t)(((uint64_t)id * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
  }
  static uint32_t* HashOf(const tsAttrValue* block, size_t room) noexcept {
    return reinterpret_cast<uint32_t*>(const_cast<tsAttrValue*>(block) + room);
  }
  // Value i into the hash unless an earlier value holds its ID.
  void HashAt(size_t i) noexcept {
    const tsAttrValue* b = Block();
    const size_t slots = HashSlots(Room());
    uint32_t* hash = HashOf(b, Room());
    for (size_t at = HashSlot(b[i].id, slots);; at = (at + 1) & (slots - 1)) {
      if (!hash[at]) {
        hash[at] = (uint32_t)i + 1;
        return;
      }
      if (b[hash[at] - 1].id == b[i].id) return;
    }
  }
  // The hash made again from the values (a block's form only).
  void Rehash() noexcept {
    const size_t slots = HashSlots(Room());
    if (!slots) return;
    std::memset(HashOf(Block(), Room()), 0, slots * sizeof(uint32_t));
    for (size_t i = 0, n = Count(); i < n; ++i) HashAt(i);
  }
  uint32_t Head() const noexcept {
    uint32_t h;
    std::memcpy(&h, m_b, 4);
    return h;
  }
  bool Inside() const noexcept { return (Head() & kMark) != kMark; }
  static bool FitsInside(const tsAttrValue& v) noexcept { return (v.id & kMark) != kMark; }
  // Block form only.
  size_t Room() const noexcept { return Head() & kMaxRoom; }
  size_t Count() const noexcept {
    uint32_t n;
    std::memcpy(&n, m_b + 4, 4);
    return n;
  }
  tsAttrValue* Block() const noexcept {
    tsAttrValue* p;
    std::memcpy(&p, m_b + 8, sizeof p);
    return p;
  }
  void SetCount(size_t n) noexcept {
    const uint32_t c = (uint32_t)n;
    std::memcpy(m_b + 4, &c, 4);
  }
  void SetBlock(tsAttrValue* p, size_t n, size_t room) noexcept {
    const uint32_t h = kMark | (uint32_t)room;
    std::memcpy(m_b, &h, 4);
    SetCount(n);
    std::memcpy(m_b + 8, &p, sizeof p);
  }
  // Empty, without a block.
  bool IsBare() const noexcept { return Head() == kMark; }
  tsAttrValue* Data() noexcept { return Inside() ? reinterpret_cast<tsAttrValue*>(m_b) : Block(); }
  const tsAttrValue* Data() const noexcept {
    return Inside() ? reinterpret_cast<const tsAttrValue*>(m_b) : Block();
  }
  void Grow(size_t need) { Relocate(tcBase::GrownRoom(capacity(), need)); }
  // Into a block of room slots (at least the size; 0 only when empty).
  void Relocate(size_t room) {
    if (room > kMaxRoom) throw std::length_error("too many attribute values on one node");
    const size_t n = size();
    tsAttrValue* p = room ? static_cast<tsAttrValue*>(tNodeStoreAllocate(BytesFor(room))) : nullptr;
    if (n) std::memcpy(static_cast<void*>(p), static_cast<const void*>(Data()), n * sizeof(tsAttrValue));
    FreeRoom();
    SetBlock(p, n, room);
    Rehash();
  }
  void FreeRoom() noexcept {
    if (!Inside() && Block()) tNodeStoreFree(Block(), BytesFor(Room()));
  }
  alignas(8) unsigned char m_b[16];
};
static_assert(sizeof(tcAttrValueList) == 16, "an attribute list takes 16 bytes");

// Parse-error codes of error nodes.
enum {
  PARSEERROR_NONE = 0,
  PARSEERROR_UNEXPECTED_EOF = 1,
  PARSEERROR_BAD_TAG = 2,
  PARSEERROR_UNKNOWN_ELEMENT = 3,
  PARSEERROR_UNKNOWN_ATTRIBUTE = 4,
  PARSEERROR_BAD_ATTRIBUTE_SYNTAX = 5,
  PARSEERROR_MISSING_QUOTE = 6,
  PARSEERROR_DUPLICATE_ATTRIBUTE = 7,
  PARSEERROR_UNCLOSED_ELEMENT = 8,
  PARSEERROR_MISMATCHED_END_TAG = 9,
  PARSEERROR_UNEXPECTED_END_TAG = 10,
  PARSEERROR_UNKNOWN_ENTITY = 11,
  PARSEERROR_BAD_CHARACTER_REFERENCE = 12,
  PARSEERROR_TEXT_NOT_ALLOWED = 13,
  PARSEERROR_CHILD_NOT_ALLOWED = 14,
  PARSEERROR_BAD_LIST_VALUE = 15,
  PARSEERROR_BAD_COMMENT = 16,
  PARSEERROR_BAD_CDATA = 17,
  PARSEERROR_BAD_PROCESSING_INSTRUCTION = 18,
  PARSEERROR_DOCTYPE_NOT_ALLOWED = 19,
  PARSEERROR_BAD_ID = 20,
  PARSEERROR_TOO_DEEP = 21,
  PARSEERROR_INVALID_CHARACTER = 22,
  PARSEERROR_MAXIMUM = 23,
};

// The first thing a parse of node XML could not take: its kind
// (PARSEERROR_*), the raw text it left as an error node, and where that
// text stands in the parsed text (characters from its start).
struct tsXMLParseProblem {
  int code = PARSEERROR_NONE;
  std::wstring text;
  size_t at = 0;
};
// Node XML names a node's ID "id". A document attribute of that name (a
// TBX or XLIFF "id") is written "id-attribute", one named "id-attribute"
// "id-attribute-attribute", and so on: every name a document may use stays
// apart from the node ID, and reads back as itself.
std::wstring tNodeXMLAttributeName(const std::wstring& documentName);
// The document attribute's name of a node XML attribute name ("id" itself
// is the node ID and is given back unchanged).
std::wstring tDocumentAttributeName(const std::wstring& xmlName);
// The names of the start tags a markup text holds, read as the node XML
// parser reads a tag's name ("<Sense Note=\"x\">" names Sense), in their
// order; an end tag names none.
std::vector<std::wstring> tStartTagNames(const std::wstring& markup);
// What to do about a problem of that kind, in a sentence ("Add the missing
// end tag.") in the interface's language; empty for none.
std::wstring tParseErrorSuggestion(int code);
// The text of an error code ("Malformed tag") in the interface's language.
std::wstring tGetErrorText(int code);

// Clone settings (also used when merging documents).
class tcCloneContext {
 public:
  struct tcField {
    uint32_t idElement = 0;
    uint32_t idAttribute = 0;
  };
  tcDocument* pTargetDoc = nullptr;
  tcDocument* pSourceDoc = nullptr;
  bool bOverwriteAttributes = true;
  bool bMergeDTDs = false;        // add element types missing in the target
  bool bSkipDuplicates = false;   // skip children equal to an existing child
  std::vector<tcField> aIgnoreFields;
  bool bRefsAtEnd = false;        // collect cloned reference nodes for later fixing
  // A copy that is to hold what the source holds (the comparison's Add and
  // Replace, after which the pair reads the same): a node new to the target
  // takes no default where the source holds no value, as a copy of the
  // source's own element type does; the fields a copy leaves out still take
  // theirs.
  bool bAsTheSourceHolds = false;
  std::vector<tcNode*> apRefL;    // source reference nodes
  std::vector<tcNode*> apRefR;    // their clones
  // A copy into another structure places a value by its field's name, in a
  // field of the same kind (list items by their text); the values that had
  // no such field are named here ("Element/field", each once), for the
  // caller to tell the user they were not copied.
  std::vector<std::wstring> aNotCopied;
  // The namespace prefixes the two documents declare (tDocumentNamespaces,
  // NodeTools.h), read at the first prefixed name a copy between them meets.
  mutable bool bNamespacesRead = false;
  mutable std::map<std::wstring, std::wstring> sourceNamespaces, targetNamespaces;
  bool IsIgnored(uint32_t element, uint32_t attr) const;
  void NoteNotCopied(const std::wstring& field);
  // The warning that names aNotCopied; empty when every value found a place.
  std::wstring NotCopiedWarning() const;
};

// Differences found by CompareTree.
enum { DIFF_ONLYLEFT = 0, DIFF_ONLYRIGHT = 1, DIFF_ATTRIBUTE = 2, DIFF_UNDEFINED = 3 };
struct tcDiff {
  int nType = DIFF_UNDEFINED;
  tcNode* pNode = nullptr;
  tcAttribute* pAttr = nullptr;
  tcNode* pOther = nullptr;
  tcAttribute* pOtherAttr = nullptr;
};
// One pair of places to highlight when two trees are shown side by side:
// a node (and attribute, null for the node itself) and its counterpart.
struct tcCompareHighlight {
  tcNode* pNode = nullptr;
  tcAttribute* pAttr = nullptr;
  tcNode* pNodeOther = nullptr;
  tcAttribute* pAttrOther = nullptr;
};
struct tsCompareContext {
  bool bStrictAttrTypes = false;
  bool bAttrsByName = false;
  bool bElementTypeIDs = true;
  bool bElementTypesByName = false;
  bool bNodeIDs = false;
  bool bCountDifferences = true;
  // Fields compared as though neither side held a value (the fields the
  // user at work may not see, where a comparison would tell him theirs).
  std::vector<const tcAttribute*> aIgnoredAttributes;
  int nDiffering = 0;
  int nOnlyLeft = 0;
  int nOnlyRight = 0;
  std::vector<tcDiff> aLeft;
  std::vector<tcDiff> aRight;
};

// The node classes, as a node keeps its own in 4 bits (tcNode::m_nWord): a
// node has no virtual functions, so it carries no table pointer; what
// differs between the classes (the class type, the copy of its content, the
// destructor and the size freed) is chosen by this number in one place each.
enum teNodeKind : uint32_t {
  NODEKIND_BARE = 0,  // a bare tcNode, its lists in room behind it
  NODEKIND_ELEMENT,   // tcElementNode
  NODEKIND_ENTRY,     // tcEntry
  NODEKIND_SUBENTRY,  // tcSubentry
  NODEKIND_TEXT,      // tcText
  NODEKIND_CDATA,     // tcCDATA
  NODEKIND_ERROR,     // tcErrorNode
  NODEKIND_SECTION,   // tcLanguage
  NODEKIND_DICTIONARY,  // tcDictionary
  NODEKIND_REFERENCES,  // tcReferences
  NODEKIND_COUNT
};
static_assert(NODEKIND_COUNT <= 16, "a node's class fits its 4 bits");

// Destroys a node of any class (its children with it) and gives the node
// store back its real size. Every node goes this way: the node classes'
// destructors are not public, since one run through a pointer to a base
// class would destroy the wrong class and free the wrong size.
void tDeleteNode(tcNode* node) noexcept;
struct tsNodeDeleter {
  void operator()(tcNode* node) const noexcept { tDeleteNode(node); }
};
// A node owned outside a tree.
template <class T = tcNode>
using tNodePtr = std::unique_ptr<T, tsNodeDeleter>;

class tcNode {
 public:
  // A bare element node. It must be made with new: its lists lie in room the
  // node store gives it behind the object (one made otherwise has no lists,
  // like a text node, and asserts).
  explicit tcNode(tcElement* element = nullptr);
  tcNode(const tcNode&) = delete;
  tcNode& operator=(const tcNode&) = delete;
  // Nodes come from the node store (NodeStore.cpp), not one heap block each.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;

  // Class: the fixed class of the node's own C++ class, or for a bare or
  // plain element node that of its element type (NODE_NODE without one).
  int GetClassType() const {
    const int c = s_aKindClass[GetNodeKind()];
    return c >= 0 ? c : ElementClassType();
  }
  teNodeKind GetNodeKind() const { return teNodeKind((Word() >> kKindShift) & kKindMask); }
  // The class the node's own C++ class fixes, -1 for a bare or plain
  // element node (whose element type gives it).
  int GetKindClass() const { return s_aKindClass[GetNodeKind()]; }
  bool IsClass(int c) const { return GetClassType() == c; }
  // True for the class itself and the classes derived from it: every
  // element node is of kind NODE_NODE, and a subentry is of kind NODE_ENTRY.
  bool IsKindOfClass(int c) const;
  bool IsElementNode() const;
  tcElement* GetElement() const { return static_cast<tcElement*>(g_ElementNumbers.Get(m_nElement)); }
  void SetElement(tcElement* e) { m_nElement = e ? e->GetNumber() : 0; }
  // The element type's number (tcElement::GetNumber), 0 for none.
  uint32_t GetElementNumber() const { return m_nElement; }
  uint32_t GetElementTypeID() const {
    const tcElement* e = GetElement();
    return e ? e->GetID() : 0;
  }
  std::wstring GetElementName() const;
  std::string GetName8() const;
  uint32_t GetID() const { return m_nID; }
  // Changes the ID, keeping the document's index in step. Fails when
  // another live node of the document already has it.
  bool SetID(uint32_t id);
  tcDocument* GetDoc() const { return static_cast<tcDocument*>(g_DocumentNumbers.Get(DocNumber())); }

  // Navigation.
  tcNode* GetParent() const { return m_pParent; }
  int GetNumChildren() const { return (int)Kids().size(); }
  tcNode* GetChild(int i) const {
    const tcChildList& k = Kids();
    return i >= 0 && i < (int)k.size() ? k[i] : nullptr;
  }
  // The children (copy into a std::vector where the tree changes meanwhile).
  const tcChildList& GetChildren() const { return Kids(); }
  tcNode* GetFirstChild() const { return GetChild(0); }
  tcNode* GetLastChild() const { return GetChild(GetNumChildren() - 1); }
  tcNode* GetNext() const;      // next sibling
  tcNode* GetPrevious() const;  // previous sibling
  // Index among the parent's children, -1 without parent.
  int FindOurIndex() const;
  // Index of a child, -1 when it is not one.
  int FindIndex(const tcNode* child) const;
  bool IsDescendantOf(const tcNode* ancestor) const;  // false for the node itself
  tcNode* GetRoot();
  int GetDepth() const;

  // Search (all include the node itself unless stated).
  // The node when it lies in this subtree (this one included), else null.
  tcNode* FindDescendant(const tcNode* node) const;
  tcNode* FindDescendantByID(uint32_t id) const;
  tcNode* FindDescendantByMemoryAddress(const void* p) const { return FindDescendant(static_cast<const tcNode*>(p)); }
  void FindDescendantsOfElementType(uint32_t elementID, std::vector<tcNode*>& out) const;
  void FindDescendantsOfClassType(int c, std::vector<tcNode*>& out) const;
  void FindDescendantsOfClassKind(int c, std::vector<tcNode*>& out) const;
  // Every node below this one (not itself), in document order.
  void GetAllDescendants(std::vector<tcNode*>& out) const;
  int GetNumDescendantsOfElementType(uint32_t elementID) const;
  int GetNumDescendantsOfClassKind(int c) const;
  bool HasDescendantsOfClassKind(int c) const;
  // n-th (0-based, document order, the node itself excluded) or null.
  tcNode* GetNthDescendantOfElementType(uint32_t elementID, int n) const;
  tcNode* GetNthDescendantOfClassKind(int c, int n) const;
  int GetNumChildrenOfElementType(uint32_t elementID) const;
  tcNode* GetNthChildOfElementType(uint32_t elementID, int n) const;
  tcNode* GetFirstChildOfClass(int c) const;
  // The fit of the children's element sequence to the element's first
  // numRelations child relations (see tcElement).
  int FindChildElementInChildNodes(int numRelations) const;

  // Visitors, pre-order, the node itself first. Return false when stopped.
  bool ForAllNodes(kwPROC_FORALLNODES fn, void* data);
  bool ForAllNodesOfElementType(uint32_t elementID, kwPROC_FORALLNODES fn, void* data);
  bool ForAllNodesOfClassKind(int c, kwPROC_FORALLNODES fn, void* data);
  bool ForAllNodes(const std::function<bool(tcNode*)>& fn);

  // Mutation. Children are owned by their parent.
  void AddChildLast(tcNode* child);
  // Inserts where the element's child order puts it: after the last child
  // whose type comes at or before the child's type in the relation order.
  void AddChildOrdered(tcNode* child);
  // Inserts at index, clamped to [0, number of children].
  void InsertChild(tcNode* child, int index);
  // Unlinks the child (not freed) and reports it and its subtree deleted
  // from the document. False when it is not a child.
  bool RemoveChild(tcNode* child);
  // Unlink only (used for moves): no deletion notices.
  tcNode* RemoveChildByIndex(int index);
  // Unlinks this node from its parent (no deletion notices).
  void RemoveNode();
  // Takes out every child `pick` chooses, its children going in its place,
  // and deletes it, in time linear in the list and the children moved,
  // however many are taken out. Each one taken out is reported deleted
  // from the document, its children are moved. Returns how many were
  // taken out.
  int PullRugChildren(const std::function<bool(const tcNode*)>& pick);
  // The same for one child (tPullRug): false when it is not a child.
  bool PullRugChild(tcNode* child);
  // Puts newChild in oldChild's place; oldChild is unlinked, not freed.
  bool ReplaceChild(tcNode* oldChild, tcNode* newChild);
  // Deletes every child (reported as deleted from the document).
  void DeleteAllChildren();
  // Moves this node under newParent at index (-1: ordered place).
  bool MoveNode(tcNode* newParent, int index = -1);
  bool MoveChild(int from, int to);
  bool MoveNodeUp();
  bool MoveNodeDown();
  bool SwopChildren(int i, int j);
  // Stable sort of the children into the order of the element's relations.
  void ReorderChildren();

  // A deep copy. With a target document the copy's nodes get new IDs
  // there (and element types are looked up there by ID, or by name, or
  // added when merging structures).
  tcNode* CloneTree(tcCloneContext& ctx) const;
  tcNode* CloneTree() const;
  tcNode* Clone(tcCloneContext& ctx) const;
  // Copies the source's own content into this node, across structures as
  // Clone does: attribute values (an attribute this node has keeps its value
  // unless bOverwriteAttributes), text, references (put off to the context's
  // lists with bRefsAtEnd). The children are not touched.
  void CloneFrom(const tcNode* source, tcCloneContext& ctx);
  // CloneFrom, then a clone of each source child is appended, except
  // children whose element the context ignores and, with bSkipDuplicates,
  // children equal to one this node has already.
  void CloneTreeFrom(const tcNode* source, tcCloneContext& ctx);
  // Pairwise comparison; returns true when no difference was found.
  bool CompareTree(const tcNode* other, tsCompareContext& ctx) const;

  // Attributes (element nodes).
  const tcAttrValueList& GetAttributeValues() const { return Attrs(); }
  bool HasAttribute(uint32_t id) const { return FindValue(id) != nullptr; }
  bool HasAttribute(const tcAttribute* a) const { return a && HasAttribute(a->GetID()); }
  // Text of a value. List values give their item texts joined by ",".
  std::wstring GetAttributeS(const tcAttribute* a) const;
  std::wstring GetAttributeSByID(uint32_t id) const;
  std::wstring GetAttributeSByName(const std::wstring& name) const;
  std::wstring GetAttributeSByIndex(int i) const;
  // Integer of a value (0 when empty or not a number); a single-list value
  // gives its item ID.
  int GetAttributeI(const tcAttribute* a) const;
  int GetAttributeIByID(uint32_t id) const;
  int GetAttributeIByName(const std::wstring& name) const;
  // Set a value. For list attributes the text names items (separated by
  // ","). An empty text removes the value. False when the node's element
  // has no such attribute (or a list item is unknown).
  bool SetAttributeS(const tcAttribute* a, const std::wstring& text);
  // SetAttributeS with the text in its packed form (tPackText), for codecs.
  bool SetAttributePacked(const tcAttribute* a, std::string_view packed);
  bool SetAttributeSByID(uint32_t id, const std::wstring& text);
  bool SetAttributeSByName(const std::wstring& name, const std::wstring& text);
  bool SetAttributeI(const tcAttribute* a, int value);
  bool SetAttributeIByID(uint32_t id, int value);
  bool RemoveAttribute(uint32_t id);
  // Display text: list item texts joined by sep. A null attribute stands
  // for the node's own text.
  std::wstring GetAttributeDisplayAsString(const tcAttribute* a, const std::wstring& sep = L",") const;
  // Sets from display text. List texts are split at sep and trimmed; with
  // createItems, unknown items are added to the list, else they are
  // dropped and the call returns false.
  bool SetAttributeDisplayByString(const tcAttribute* a, const std::wstring& text, bool createItems = false,
                                   const std::wstring& sep = L",");
  // The older form: always adds missing items to the list.
  bool SetAttributeDeprecatedByString(const tcAttribute* a, const std::wstring& text, bool trim = true,
                                      const std::wstring& sep = L",");
  // Raw text: list item texts joined by LIST_SEPARATOR_RAW.
  std::wstring GetAttributeRaw(const tcAttribute* a) const;
  bool SetAttributeRaw(const tcAttribute* a, const std::wstring& raw);
  // List item IDs.
  std::vector<uint32_t> GetAttributeListIDs(const tcAttribute* a) const;
  bool SetAttributeListID(const tcAttribute* a, uint32_t itemID);       // replaces
  bool SetAttributeListIDs(const tcAttribute* a, const std::vector<uint32_t>& ids);
  bool AddAttributeListID(const tcAttribute* a, uint32_t itemID);       // appends (no duplicates)
  bool HasAttributeListID(const tcAttribute* a, uint32_t itemID) const;
  bool RemoveAttributeListID(const tcAttribute* a, uint32_t itemID);
  // Puts the item IDs of a multi-list value into list order.
  void ReorderAttributeListItems(const tcAttribute* a);
  // Attributes by index in the node's element.
  int GetNumAttributes() const {
    const tcElement* e = GetElement();
    return e ? e->GetNumAttributes() : 0;
  }
  tcAttribute* GetAttrDesc(int i) const {
    const tcElement* e = GetElement();
    return e ? e->GetAttribute(i) : nullptr;
  }
  tcAttribute* GetAttributeDescriptor(int i) const { return GetAttrDesc(i); }
  std::wstring GetAttributeDisplayAsStringByIndex(int i, const std::wstring& sep = L",") const {
    return GetAttributeDisplayAsString(GetAttrDesc(i), sep);
  }
  // Older names of the display and raw forms.
  std::wstring GetAttributeDeprecatedAsString(const tcAttribute* a, const std::wstring& sep = L",") const {
    return a ? GetAttributeDisplayAsString(a, sep) : std::wstring();
  }
  std::wstring GetAttributeDeprecatedAsStringByIndex(int i, const std::wstring& sep = L",") const {
    return GetAttributeDeprecatedAsString(GetAttrDesc(i), sep);
  }
  std::wstring GetAttributeRawAsString(const tcAttribute* a) const { return GetAttributeRaw(a); }
  bool SetAttributeRawByString(const tcAttribute* a, const std::wstring& raw) { return SetAttributeRaw(a, raw); }
  int GetAttributeIIntValue(const tcAttribute* a) const { return GetAttributeI(a); }
  // The stored text of a text attribute (none when the node has no value).
  std::optional<std::wstring> GetAttributePStrValue(const tcAttribute* a) const {
    return a ? GetStoredValue(a->GetID()) : std::nullopt;
  }
  // The first / all list item IDs of a list value.
  uint32_t GetAttributeListID(const tcAttribute* a) const {
    std::vector<uint32_t> v = GetAttributeListIDs(a);
    return v.empty() ? 0 : v[0];
  }
  std::vector<uint32_t> GetAttributeListN(const tcAttribute* a) const { return GetAttributeListIDs(a); }
  // Adds the item when absent, removes it when present.
  bool ToggleAttributeListID(const tcAttribute* a, uint32_t itemID) {
    return HasAttributeListID(a, itemID) ? RemoveAttributeListID(a, itemID) : AddAttributeListID(a, itemID);
  }
  // True when the node's (element, attribute 0) pair is in the list.
  bool IsSpecialType(const std::vector<tcAttributeDesc>& list) const;
  // The class as text ("Entry", "Text", ...).
  std::wstring GetClassName() const;
  tcNode* GetNthChildOfClassType(int c, int n) const;
  int GetNumDescendants() const;
  int GetNumDescendantsOfClassType(int c) const;

  // Structure bookkeeping for the node's own element.
  void AttributeAdded(const tcAttribute* a) { CreateDefaultAttrValue(a); }
  void AttributeDeleted(uint32_t id) { RemoveAttribute(id); }
  void AttributesSwopped() {}
  void ResetAttributeValue(const tcAttribute* a);
  // Gives the attribute its default value when it has none and the kind
  // asks for one (value, fixed).
  void CreateDefaultAttrValue(const tcAttribute* a);
  // Gives the fields of the node's element type that a copy leaves out (not
  // cloned, or ignored by the context) their default, as a new node has
  // them: what a copy made without defaults takes besides the source's
  // values.
  void CreateDefaultsOfFieldsLeftOut(const tcCloneContext& ctx);
  // Raw stored value (list values as item-ID characters); for codecs.
  std::optional<std::wstring> GetStoredValue(uint32_t id) const;
  void SetStoredValue(uint32_t id, const std::wstring& v);
  // The packed form (tPackText) of a stored value, null when none, and a
  // value set from its packed form: for codecs that read and write it
  // without the wide form.
  const tcPackedValue* GetStoredPacked(uint32_t id) const;
  void SetStoredPacked(uint32_t id, std::string_view packed);
  // Room for that many attribute values / children (loaders that know the
  // counts). Nothing on a text node.
  void ReserveAttributes(size_t n) {
    if (m_bLists) AttrListAt()->reserve(n);
  }
  void ReserveChildren(size_t n) {
    if (m_bLists) Kids().reserve(n);
  }
  // Gives back the unused room of a short child list (a loader, once an
  // element's children are all there): a list of up to kFitChildren
  // children lies in a block of the node store, where the room freed serves
  // the nodes still to come; a longer one is left as it is, since moving it
  // would hold both copies at once.
  static constexpr size_t kFitChildren = 30;
  void FitChildren() {
    if (!m_bLists || m_bHeldChildren) return;
    tcChildList& kids = *ChildListAt();
    if (kids.capacity() > kids.size() && kids.capacity() <= kFitChildren) kids.shrink_to_fit();
  }

  // Own text: the concatenated text and CDATA of the direct children.
  std::wstring GetText() const;
  // Sets the own text: the first text child gets it (created when needed),
  // the other text children are removed.
  void SetOwnText(const std::wstring& text);

  // XML of the node (see NodeXML.cpp for the parser). unfit: what becomes of
  // characters XML cannot hold; the node XML's own form (Keep) is what this
  // program reads back, a file for other programs takes Drop.
  std::wstring GenerateXML(bool withIDs = true, bool withChildren = true, bool pretty = false,
                           teXMLUnfit unfit = teXMLUnfit::Keep) const;
  std::wstring GenerateXMLChildren(bool withIDs = true, bool pretty = false, teXMLUnfit unfit = teXMLUnfit::Keep) const;
  // The node's XML with its children, the values of the fields in leaveOut
  // not written on any node (a text for a reader who may not see them).
  std::wstring GenerateXMLLeavingOut(const std::vector<const tcAttribute*>& leaveOut, bool withIDs = true,
                                     teXMLUnfit unfit = teXMLUnfit::Keep) const;
  // Parses node XML as this node's content, replacing the children from
  // index firstChild on. Bad markup becomes error nodes (never a failure);
  // an "id" that is free (or belonged to a replaced node) is kept, others
  // are renumbered; in a shared store only a replaced node's is kept
  // (tcIDAssigner::KeepsParsedEntryIDs). Entries parsed into a section, or
  // in sections parsed into the root, are new entries: marked new and
  // changed, in their section's order, homonyms numbered, told to the
  // windows as added (tEntriesHaveChanged); with joined given, one whose
  // headword an entry held before shares keeps its number and goes to
  // joined, for the caller to number as its user may. The replaced nodes
  // are reported deleted and freed. A node that keeps the ID of a replaced
  // one holds its values in that one's order (the node XML writes them in
  // the type's; an interchange file's code keeps its file's), the values it
  // adds after them.
  // On a text node the text takes the leading text of the markup and the
  // parsed nodes after it become its following siblings. New nodes (tree
  // roots) are appended to newNodes. Returns the number of error nodes.
  int ParseXML(const std::wstring& text, tcDocument* doc, int firstChild = 0,
               std::vector<tcNode*>* newNodes = nullptr, std::vector<tcEntry*>* joined = nullptr);
  // As ParseXML, replacing on an element node only the count children from
  // firstChild on (all from there where count is negative): the children
  // after them stay, the same nodes, after the parsed ones.
  int ParseXMLInPlaceOf(const std::wstring& text, tcDocument* doc, int firstChild, int count,
                        std::vector<tcNode*>* newNodes = nullptr, std::vector<tcEntry*>* joined = nullptr);
  // Parses node XML as ParseXML would, changing nothing: the number of
  // error nodes the parse would make; problem (may be null) receives the
  // first of them, or none.
  int CheckXML(const std::wstring& text, tcDocument* doc, tsXMLParseProblem* problem = nullptr) const;

 protected:
  friend class tcDocument;
  friend class tcLanguage;
  // Where a node's lists are: in the class that follows (tcElementNode), or
  // in room behind a bare tcNode, or nowhere (text, CDATA and error nodes).
  enum teLists { LISTS_IN_CLASS, LISTS_NONE };
  tcNode(tcElement* element, teLists lists, teNodeKind kind);
  ~tcNode();
  friend void tDeleteNode(tcNode* node) noexcept;
  // Copies the content of this node's class into to (a node of the same
  // class): the values, then what the class adds (text, edit flags, error
  // code, references).
  void CopyContentTo(tcNode* to, tcCloneContext& ctx) const;
  // The attribute values alone.
  void CopyValuesTo(tcNode* to, tcCloneContext& ctx) const;
  int ElementClassType() const;
  tsAttrValue* FindValue(uint32_t id);
  const tsAttrValue* FindValue(uint32_t id) const;
  const tcAttribute* AttrByID(uint32_t id) const;
  void LinkChild(tcNode* child, int index);
  // Takes out the children at these indexes (ascending), as
  // PullRugChildren does.
  int PullRugAt(const std::vector<size_t>& at);
  // The parent side of linking a child that is already in place (or held
  // back by a section): parent, hint, document, reference stamp.
  void AttachChild(tcNode* child, int indexHint);
  void SetDocRecursive(tcDocument* doc);
  // The children. A section may hold back entries inserted one by one
  // (tcLanguage::InsertEntry); every look at the children merges them in
  // first, so m_Children itself is read directly only where that is known
  // not to matter. A node without lists gives a shared empty list: only
  // nodes with lists (HasLists) may change theirs. Always inlined: every
  // child linked, counted or walked reads it, and the compiler's inlining
  // within a large unit otherwise turns on whatever else that unit holds.
  [[gnu::always_inline]] tcChildList& Kids() const {
    if (m_bHeldChildren) MergeHeldChildren();
    return m_bLists ? *ChildListAt() : s_NoChildren;
  }
  const tcAttrValueList& Attrs() const { return m_bLists ? *AttrListAt() : s_NoAttrs; }
  bool HasLists() const { return m_bLists; }
  // The lists of a node that has them (element nodes): right behind the
  // tcNode part, as tcElementNode's first members or in a bare node's room.
  inline tcChildList* ChildListAt() const;
  inline tcAttrValueList* AttrListAt() const;
  // Frees the children (element nodes, from the destructor).
  void FreeChildren();
  void MergeHeldChildren() const;
  // Attribute 1 (an entry's headword) changed: a section keeping sort keys
  // of its children updates this one's.
  void HeadwordMayHaveChanged() {
    if (m_pParent && m_pParent->m_bKeyedChildren) NotifyHeadwordChanged();
  }
  void NotifyHeadwordChanged();

  // The node part's word: the document's number, the node's class and an
  // entry's edit flags (see m_nWord).
  static constexpr uint32_t kDocMask = (uint32_t(1) << 20) - 1;
  static constexpr uint32_t kKindShift = 20, kKindMask = 0xF;
  static constexpr uint32_t kFlagsShift = 24, kFlagsMask = 0xFF;
  uint32_t Word() const { return m_nWord.load(std::memory_order_relaxed); }
  uint32_t DocNumber() const { return Word() & kDocMask; }
  // Of a node no other thread can reach yet (one just made or made apart
  // from its document, before it joins).
  void SetDocNumberOfNewNode(uint32_t doc) {
    m_nWord.store((Word() & ~kDocMask) | doc, std::memory_order_relaxed);
  }
  // The word's bits under mask made those of bits, the others left as they
  // are, though another thread may be writing them.
  void ReplaceWordBits(uint32_t mask, uint32_t bits) {
    uint32_t w = Word();
    while (!m_nWord.compare_exchange_weak(w, (w & ~mask) | (bits & mask), std::memory_order_relaxed)) {
    }
  }
  // Of a node in a tree, which other threads may be reading.
  void SetDocNumber(uint32_t doc) { ReplaceWordBits(kDocMask, doc); }
  uint32_t EditFlagBits() const { return Word() >> kFlagsShift; }
  void SetEditFlagBits(uint32_t f) { m_nWord.fetch_or((f & kFlagsMask) << kFlagsShift, std::memory_order_relaxed); }
  void ClearEditFlagBits(uint32_t f) {
    m_nWord.fetch_and(~((f & kFlagsMask) << kFlagsShift), std::memory_order_relaxed);
  }
  void ReplaceEditFlagBits(uint32_t f) { ReplaceWordBits(kFlagsMask << kFlagsShift, f << kFlagsShift); }

  tcNode* m_pParent = nullptr;
  // The document's number (g_DocumentNumbers, 0 for none; the low 20 bits,
  // as it is below tcObjectNumbers::kLimit), the node's class (teNodeKind,
  // the next 4) and an entry's edit flags (ENTRYFLAG_*, tcEntry, the top 8,
  // which makes an entry no larger than an element node) in one word. It is
  // atomic, with relaxed order (on x86 its loads are plain loads, and only
  // the writes to a node other threads may reach are locked instructions):
  // threads that only read a document (the document server's requests
  // under the read lock, the checks and sorts in parts) read the class and
  // document of nodes whose edit flags the window's thread sets meanwhile
  // (an edit, a save's marks under the read lock). A plain write of one
  // flag writes the whole word, a data race with each such read, and two
  // threads setting flags of one entry at once could lose one of them.
  std::atomic<uint32_t> m_nWord;
  // The element type's number (g_ElementNumbers, 0 for none; below
  // tcObjectNumbers::kLimit too): 20 bits instead of an address, and beside
  // it the node's own bits, which only a thread that changes the tree
  // writes.
  uint32_t m_nElement : 20;
  // A section holding back inserted entries (see Kids).
  mutable uint32_t m_bHeldChildren : 1;
  // A section keeping headword sort keys beside its children: a headword
  // change of a child is reported to it.
  uint32_t m_bKeyedChildren : 1;
  // The node has a child and an attribute list (ChildListAt) ...
  uint32_t m_bLists : 1;
  // ... in room behind a bare tcNode, made and freed by tcNode itself.
  uint32_t m_bOwnLists : 1;
  uint32_t m_nID = 0;
  // Where the node last was among its parent's children (checked before
  // use), kept by nodes with lists only: tcElementNode's first member, in
  // the last four bytes of the tcNode part (which its own members leave
  // free), or there in a bare node's room. A text node has none and is
  // looked for from its parent's first child: it is rarely one of many
  // siblings, and its text takes those four bytes instead (32 bytes a text
  // node, not 40). Readers write the hint too (FindOurIndex, the merge of a
  // section's held entries), on several threads at once, so it is a word of
  // its own, stored and loaded whole with relaxed order: a reader may keep
  // another reader's hint, never a torn one, and never writes the bits
  // beside the element type's number that other readers read (m_bLists on
  // every look at a node's lists).
  static constexpr size_t kHintOffset = 20;
  std::atomic<uint32_t>* HintAt() const {
    return reinterpret_cast<std::atomic<uint32_t>*>(reinterpret_cast<char*>(const_cast<tcNode*>(this)) +
                                                    kHintOffset);
  }
  uint32_t IndexHint() const { return m_bLists ? HintAt()->load(std::memory_order_relaxed) : 0; }
  void SetIndexHint(uint32_t at) const {
    if (m_bLists) HintAt()->store(at, std::memory_order_relaxed);
  }

 private:
  static tcChildList s_NoChildren;
  static const tcAttrValueList s_NoAttrs;
  // The class type of each kind, -1 where the element type gives it.
  static constexpr int s_aKindClass[16] = {-1,           -1,         NODE_ENTRY,  NODE_SUBENTRY,
                                           NODE_TEXTNODE, NODE_CDATA, NODE_ERROR,  NODE_SECTION,
                                           NODE_DICTIONARY, NODE_REFERENCES, -1, -1, -1, -1, -1, -1};
};
static_assert(tcObjectNumbers::kLimit <= (uint32_t(1) << 20),
              "a document's and an element type's number fit the node's 20 bits");
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the node part's word is a plain word");
static_assert(sizeof(tcNode) == 24, "the node part: parent, numbers, ID and bits, no table pointer");

// The node as a T when it is one (T itself or a class derived from it),
// else null: dynamic_cast by the node's own class number.
template <class T>
struct tsNodeKinds;
template <class T>
inline bool tNodeIs(const tcNode* n) {
  return n && ((tsNodeKinds<std::remove_const_t<T>>::kMask >> n->GetNodeKind()) & 1u);
}
template <class T>
inline T* tNodeCast(tcNode* n) {
  return tNodeIs<T>(n) ? static_cast<T*>(n) : nullptr;
}
template <class T>
inline const T* tNodeCast(const tcNode* n) {
  return tNodeIs<T>(n) ? static_cast<const T*>(n) : nullptr;
}
#define tDECLARE_NODE_KINDS(T, mask)              \
  template <>                                    \
  struct tsNodeKinds<T> {                        \
    static constexpr uint32_t kMask = (mask);    \
  }
#define tKIND_BIT(k) (uint32_t(1) << (k))
tDECLARE_NODE_KINDS(tcNode, 0xffffu);
tDECLARE_NODE_KINDS(tcElementNode, tKIND_BIT(NODEKIND_ELEMENT) | tKIND_BIT(NODEKIND_ENTRY) |
                                       tKIND_BIT(NODEKIND_SUBENTRY) | tKIND_BIT(NODEKIND_SECTION) |
                                       tKIND_BIT(NODEKIND_DICTIONARY) | tKIND_BIT(NODEKIND_REFERENCES));
tDECLARE_NODE_KINDS(tcEntry, tKIND_BIT(NODEKIND_ENTRY) | tKIND_BIT(NODEKIND_SUBENTRY));
tDECLARE_NODE_KINDS(tcSubentry, tKIND_BIT(NODEKIND_SUBENTRY));
tDECLARE_NODE_KINDS(tcText, tKIND_BIT(NODEKIND_TEXT) | tKIND_BIT(NODEKIND_CDATA) | tKIND_BIT(NODEKIND_ERROR));
tDECLARE_NODE_KINDS(tcCDATA, tKIND_BIT(NODEKIND_CDATA));
tDECLARE_NODE_KINDS(tcErrorNode, tKIND_BIT(NODEKIND_ERROR));
tDECLARE_NODE_KINDS(tcLanguage, tKIND_BIT(NODEKIND_SECTION));
tDECLARE_NODE_KINDS(tcDictionary, tKIND_BIT(NODEKIND_DICTIONARY));
tDECLARE_NODE_KINDS(tcReferences, tKIND_BIT(NODEKIND_REFERENCES));

// An element node: the node with its child and attribute lists. They are the
// first members, right behind the tcNode part, where tcNode finds them.
class tcElementNode : public tcNode {
 public:
  explicit tcElementNode(tcElement* element = nullptr) : tcElementNode(element, NODEKIND_ELEMENT) {}

 protected:
  friend void tDeleteNode(tcNode* node) noexcept;
  tcElementNode(tcElement* element, teNodeKind kind) : tcNode(element, LISTS_IN_CLASS, kind) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(tcElementNode, m_nIndexHint) == kHintOffset &&
                      kHintOffset + sizeof(uint32_t) == sizeof(tcNode),
                  "the index hint where tcNode finds it, in the node part's last word");
    static_assert(offsetof(tcElementNode, m_Children) == sizeof(tcNode) &&
                      offsetof(tcElementNode, m_Attrs) == sizeof(tcNode) + sizeof(tcChildList),
                  "the lists follow the tcNode part");
#pragma GCC diagnostic pop
  }
  ~tcElementNode() { FreeChildren(); }

  // See tcNode::IndexHint.
  mutable std::atomic<uint32_t> m_nIndexHint{0};
  tcChildList m_Children;
  tcAttrValueList m_Attrs;
};

// An element node that lives on the stack or inside another object (a
// scratch holder): nothing derives from it, so its destructor is public.
class tcLocalElementNode final : public tcElementNode {
 public:
  explicit tcLocalElementNode(tcElement* element = nullptr) : tcElementNode(element) {}
  ~tcLocalElementNode() = default;
};

inline tcChildList* tcNode::ChildListAt() const {
  return reinterpret_cast<tcChildList*>(reinterpret_cast<char*>(const_cast<tcNode*>(this)) + sizeof(tcNode));
}
inline tcAttrValueList* tcNode::AttrListAt() const {
  return reinterpret_cast<tcAttrValueList*>(reinterpret_cast<char*>(const_cast<tcNode*>(this)) + sizeof(tcNode) +
                                            sizeof(tcChildList));
}

// Edit-flag bits of an entry.
enum { ENTRYFLAG_CHANGED = 1, ENTRYFLAG_NEW = 2 };

class tcEntry : public tcElementNode {
 public:
  explicit tcEntry(tcElement* element = nullptr) : tcElementNode(element, NODEKIND_ENTRY) {}
  tcLanguage* GetSection() const;
  // Headword: attribute 1 of the entry element.
  std::string GetLemmaSign() const;
  std::wstring GetLemmaSignL() const;
  bool SetLemmaSign(const std::wstring& text);
  int GetHomNum() const { return GetAttributeIByID(6); }
  bool HasHomNumAttribute() const {
    const tcElement* e = GetElement();
    return e && e->FindAttributeByID(6);
  }
  void SetHomNum(int n);
  bool IsIncomplete() const { return GetAttributeIByID(8) != 0; }
  void SetIncomplete(bool b);
  // Marks the entry changed; with updateTimestamps also stamps it
  // (tNodeModified).
  void SetChanged(bool content, bool updateTimestamps);
  bool HasChanged() const { return (EditFlagBits() & ENTRYFLAG_CHANGED) != 0; }
  bool IsNew() const { return (EditFlagBits() & ENTRYFLAG_NEW) != 0; }
  void SetNew(bool b) {
    if (b)
      SetEditFlagBits(ENTRYFLAG_NEW);
    else
      ClearEditFlagBits(ENTRYFLAG_NEW);
  }
  uint32_t GetEditFlags() const { return EditFlagBits(); }
  void SetEditFlags(uint32_t f) { ReplaceEditFlagBits(f); }  // the flags' 8 bits
  void ClearEditedFlags() { ClearEditFlagBits(kFlagsMask); }

 protected:
  friend class tcNode;
  friend void tDeleteNode(tcNode* node) noexcept;
  tcEntry(tcElement* element, teNodeKind kind) : tcElementNode(element, kind) {}
  ~tcEntry() = default;
  void CopyOwnContentTo(tcNode* to, tcCloneContext& ctx) const;
};
static_assert(sizeof(tcEntry) == sizeof(tcElementNode), "an entry's edit flags lie in the node part's bits");

class tcSubentry : public tcEntry {
 public:
  explicit tcSubentry(tcElement* element = nullptr) : tcEntry(element, NODEKIND_SUBENTRY) {}

 protected:
  friend void tDeleteNode(tcNode* node) noexcept;
  ~tcSubentry() = default;
};

// A text node carries no child or attribute list.
class tcText : public tcNode {
 public:
  tcText() : tcNode(nullptr, LISTS_NONE, NODEKIND_TEXT) {}
  explicit tcText(const std::wstring& text) : tcNode(nullptr, LISTS_NONE, NODEKIND_TEXT), m_sText(tPackText(text)) {}
  // The first len code points of text (all of it when len < 0).
  tcText(const wchar_t* text, int len);
  std::wstring GetTextW() const { return tUnpackText(m_sText.view()); }
  std::wstring GetTextStr() const { return GetTextW(); }
  bool IsTextEmpty() const { return m_sText.empty(); }
  // The packed form (tPackText), for codecs.
  std::string_view GetPackedText() const { return m_sText.view(); }
  void SetPackedText(std::string_view packed) { m_sText.Assign(packed); }
  void SetText(const std::wstring& t) { m_sText.Assign(tPackText(t)); }
  // Adds to the end (text arriving in many runs costs linear time).
  void AppendText(const std::wstring& t) { m_sText.Append(tPackText(t)); }
  void AppendPackedText(std::string_view packed) { m_sText.Append(packed); }
  void SetTextWithLen(const wchar_t* text, int len);
  int GetLength() const { return (int)tPackedTextLength(m_sText.view()); }

 protected:
  friend class tcNode;
  friend void tDeleteNode(tcNode* node) noexcept;
  explicit tcText(teNodeKind kind) : tcNode(nullptr, LISTS_NONE, kind) {}
  tcText(teNodeKind kind, const std::wstring& text) : tcNode(nullptr, LISTS_NONE, kind), m_sText(tPackText(text)) {}
  ~tcText() = default;
  void CopyOwnContentTo(tcNode* to, tcCloneContext& ctx) const;
  tcPackedValue m_sText;  // packed (see tPackText)
};
static_assert(sizeof(tcText) == sizeof(tcNode) + 8, "a text node is the node part and its packed text, no hint");

class tcCDATA : public tcText {
 public:
  tcCDATA() : tcText(NODEKIND_CDATA) {}
  explicit tcCDATA(const std::wstring& text) : tcText(NODEKIND_CDATA, text) {}

 protected:
  friend void tDeleteNode(tcNode* node) noexcept;
  ~tcCDATA() = default;
};
typedef tcCDATA tCDATA;

class tcErrorNode : public tcText {
 public:
  tcErrorNode() : tcText(NODEKIND_ERROR) {}
  tcErrorNode(int code, const std::wstring& text) : tcText(NODEKIND_ERROR, text), m_nError(code) {}
  int GetErrorType() const { return m_nError; }
  void SetErrorType(int c) { m_nError = c; }

 protected:
  friend class tcNode;
  friend void tDeleteNode(tcNode* node) noexcept;
  ~tcErrorNode() = default;
  void CopyOwnContentTo(tcNode* to, tcCloneContext& ctx) const;
  int m_nError = PARSEERROR_NONE;
};
static_assert(sizeof(tcErrorNode) == sizeof(tcText) + 8, "an error node is a text node and its code");

// A node type: the class, the element type and (for attribute fields) the
// attribute. Ordered by (class, element ID, attribute ID).
class tcNodeTypeDescriptor {
 public:
  tcNodeTypeDescriptor() = default;
  tcNodeTypeDescriptor(int classType, tcElement* e, tcAttribute* a = nullptr)
      : m_nClass(classType), m_pElement(e), m_pAttr(a) {}
  explicit tcNodeTypeDescriptor(const tcNode* node);
  int GetClass() const { return m_nClass; }
  tcElement* GetElement() const { return m_pElement; }
  tcAttribute* GetAttribute() const { return m_pAttr; }
  bool IsEmpty() const { return m_nClass == 0 && !m_pElement; }
  bool operator<(const tcNodeTypeDescriptor& o) const;
  bool operator>(const tcNodeTypeDescriptor& o) const { return o < *this; }
  bool operator==(const tcNodeTypeDescriptor& o) const { return !(*this < o) && !(o < *this); }
  bool operator!=(const tcNodeTypeDescriptor& o) const { return !(*this == o); }
  // Element name ("name/@attr" for an attribute), or the class text
  // ("#text", "#cdata", "#error", ...) for other nodes; "(none)" for the
  // empty descriptor (no node).
  std::wstring GetDisplayText() const;

 private:
  int m_nClass = 0;
  tcElement* m_pElement = nullptr;
  tcAttribute* m_pAttr = nullptr;
};
std::wstring tNodeTypeDescriptorAsString(const tcNodeTypeDescriptor& d);

// Lookup helpers.
tcEntry* tGetNodeEntry(const tcNode* node);  // the nearest entry (not subentry) at or above
tcLanguage* tGetNodeSection(const tcNode* node);
tcDocument* tGetNodeDoc(const tcNode* node);
tcNode* tGetFirstNodeOfTypeInTree(tcNode* root, uint32_t elementID);
// The nearest entry or subentry at or above the node.
tcEntry* GetClosestLemmaParent(const tcNode* node);
// Removes the node; its children take its place. The node is freed.
bool tPullRug(tcNode* node);
// True when the node has no non-blank text, no attribute values and only
// empty children.
bool NodeIsEmpty(const tcNode* node);
// NodeIsEmpty, a value of a field ignored(node, field) names counting as
// none, in the node and below it (a field the reader may not see).
bool NodeIsEmpty(const tcNode* node, const std::function<bool(const tcNode*, const tcAttribute*)>& ignored);
bool IsSenseNode(const tcNode* node);
// 1-based number of a sense among the senses of its parent, 0 when not a sense.
int GetSenseNumber(const tcNode* node);
bool tAttributeHasValue(const tcNode* node, const tcAttribute* a);
bool tIsInlineNode(const tcNode* node);
// Whether the node's text is its content: its type takes text and it holds
// text of its own beside its children, not only the blanks between its
// parts (a definition with a highlight and a tool's codes, a segment; not
// a term group laid out on lines). Its element children are then inline
// elements of that text (tIsInlineNode), each where the text puts it.
bool tHoldsOwnText(const tcNode* node);
bool tMayNotDelete(const tcNode* node);
// "headword [homnum] (ID n)".
std::wstring tGetEntryFriendlyString(const tcEntry* e);
// Sets the element's PCDATA flag when it lacks it; true when changed.
bool tEnsureElementAllowsPCDATA(tcElement* e);
