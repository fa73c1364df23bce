#pragma once
// The structure definition of a document: element types with their child
// relations and attributes, value lists with label sets, entities,
// cross-reference types, reference label sets and special types.
//
// Element-type IDs are unique in the structure. Attribute IDs are unique
// within their element type (several element types may use the same small
// IDs: 1 is the name or headword attribute by convention). List IDs and list
// item IDs come from one shared counter, so an item ID never equals a list ID.
// Counters never wrap: assigning past the last 32-bit value gives 0 (idNULL),
// which callers treat as failure.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fendcore/base/ObjectNumbers.h"

class tcDTD;
class tcElement;
class tcAttrList;
class tcLabelSet;

#ifndef idNULL
#define idNULL 0
#endif

// Element flags.
enum {
  ELEMENTFLAG_NOCHILD = 1,
  ELEMENTFLAG_NODELETE = 2,
  ELEMENTFLAG_LOCKCHILDREN = 4,
  ELEMENTFLAG_LOCKATTRIBUTES = 8,
  ELEMENTFLAG_PCDATA = 16,
  ELEMENTFLAG_DIRECTION_RTL = 32,
  ELEMENTFLAG_DIRECTION_LO = 32,
  ELEMENTFLAG_DIRECTION_LTR = 64,
  ELEMENTFLAG_DIRECTION_HI = 64,
  ELEMENTFLAG_DIRECTION_BITS = 96,
};

// Child-relation constraints and flags.
enum {
  CHILD_ONE = 0,
  CHILD_ZEROORMORE = 1,
  CHILD_ONEORMORE = 2,
  CHILD_ZEROORONE = 3,
  CHILD_MAXIMUM = 4,
};
enum { CHILDFLAG_READONLY = 1 };

// Attribute value types.
enum {
  ATTR_CDATA = 0,
  ATTR_NDATA = 1,
  ATTR_LIST = 2,    // one item of a list
  ATTR_LISTN = 3,   // several items of a list, in the order given
  ATTR_LISTNS = 4,  // several items of a list, kept in list order
  ATTR_LUASCRIPT = 5,
};

// Attribute default kinds.
enum {
  ATTRDEF_VALUE = 0,
  ATTRDEF_REQUIRED = 1,
  ATTRDEF_IMPLIED = 2,
  ATTRDEF_FIXED = 3,
  ATTRDEF_AUTONUMBER = 4,
  ATTRDEF_SOUNDFILE = 5,
  ATTRDEF_IMAGEFILE = 6,
  ATTRDEF_VIDEOFILE = 7,
  ATTRDEF_USERCREATED = 8,
  ATTRDEF_USERCHANGED = 9,
  ATTRDEF_DATECREATED = 10,
  ATTRDEF_DATECHANGED = 11,
  ATTRDEF_HYPERLINK = 12,
  ATTRDEF_MAXIMUM = 13,
};

// Whether a field of that default kind and default gives its default to
// every node of its type that has no value of it (a value or a fixed
// default that is not empty); any other kind leaves the nodes as they are.
inline bool tDefaultFillsNodes(int defType, const std::wstring& def) {
  return !def.empty() && (defType == ATTRDEF_VALUE || defType == ATTRDEF_FIXED);
}

// Attribute flags.
enum {
  ATTRFLAG_FIXED = 1,
  ATTRFLAG_READONLY = 2,
  ATTRFLAG_NOF1 = 4,
  ATTRFLAG_NOCOMPARE = 8,
  ATTRFLAG_NOCLONE = 16,
  ATTRFLAG_EXPANDTILDE_DEPRECATED = 32,
  ATTRFLAG_NEVERNULL_DEPRECATED = 64,
  ATTRFLAG_NOOUTPUT = 128,
  ATTRFLAG_RTL = 256,
};

// Special-type roles.
enum {
  SPECIAL_UNDEFINED = -1,
  SPECIAL_TE = 0,
  SPECIAL_FREQ = 1,
  SPECIAL_SENSE = 2,
  SPECIAL_OUTPUTLEMMASIGN = 3,
  SPECIAL_NOTES = 4,
  SPECIAL_REFTARGET = 5,
  SPECIAL_REFDISPLAY = 6,
  SPECIAL_TERM_LANGUAGE = 100,
  SPECIAL_TERM_TERM = 101,
  SPECIAL_LEX_LEMMASIGN = 200,
};

// Node classes (the class of an element type decides the node object made
// for it).
enum {
  NODE_NODE = 0,
  NODE_DICTIONARY = 1,
  NODE_SECTION = 2,
  NODE_ENTRY = 4,
  NODE_SENSE = 5,
  NODE_REFERENCES = 6,
  NODE_SUBENTRY = 7,
  NODE_TE = 8,
  NODE_EXAMPLE = 9,
  NODE_DEFINITION = 10,
  NODE_GASASE = 12,
  NODE_TEXTNODE = 13,
  NODE_ERROR = 14,
  NODE_CDATA = 15,
};

// Separator of list items in the raw text form of list attribute values.
#define LIST_SEPARATOR_RAW L"&___plovdar__list__separator___;"

// A child relation of an element type; passed by value.
struct tcChildRelation {
  tcElement* pElement = nullptr;
  int nConstraint = CHILD_ONE;
  int nFlags = 0;

  tcChildRelation() = default;
  tcChildRelation(tcElement* e, int constraint, int flags = 0)
      : pElement(e), nConstraint(constraint), nFlags(flags) {}
  tcElement* GetElement() const { return pElement; }
  int GetConstraint() const { return nConstraint; }
  int GetFlags() const { return nFlags; }
  bool IsOptional() const { return nConstraint == CHILD_ZEROORMORE || nConstraint == CHILD_ZEROORONE; }
  bool IsMultiple() const { return nConstraint == CHILD_ZEROORMORE || nConstraint == CHILD_ONEORMORE; }
};

// A pair (element-type ID, attribute ID); attribute 0 means the element itself.
struct tcAttributeDesc {
  uint32_t element_id = 0;
  uint32_t attr_id = 0;
  tcAttributeDesc() = default;
  tcAttributeDesc(uint32_t e, uint32_t a) : element_id(e), attr_id(a) {}
  bool operator==(const tcAttributeDesc& o) const { return element_id == o.element_id && attr_id == o.attr_id; }
  bool operator!=(const tcAttributeDesc& o) const { return !(*this == o); }
  bool operator<(const tcAttributeDesc& o) const {
    return element_id != o.element_id ? element_id < o.element_id : attr_id < o.attr_id;
  }
};

// One item of a value list.
struct tcListItem {
  uint32_t nID = 0;
  std::wstring sText;
};

// Labels of the items of one list (for example the texts of another
// interface language), keyed by item ID.
class tcLabelSet {
 public:
  tcLabelSet(uint32_t id, const std::wstring& name, tcAttrList* list) : m_nID(id), m_sName(name), m_pList(list) {}
  ~tcLabelSet();
  tcLabelSet(const tcLabelSet&) = default;
  uint32_t GetID() const { return m_nID; }
  void SetID(uint32_t id) { m_nID = id; }
  const std::wstring& GetName() const { return m_sName; }
  void SetName(const std::wstring& n) { m_sName = n; }
  tcAttrList* GetList() const { return m_pList; }
  // Empty when the item has no label.
  std::wstring GetLabel(uint32_t itemID) const;
  bool HasLabel(uint32_t itemID) const { return m_Labels.count(itemID) != 0; }
  void SetLabel(uint32_t itemID, const std::wstring& text);
  void RemoveLabel(uint32_t itemID) { m_Labels.erase(itemID); }
  void AddLabel(uint32_t itemID, const std::wstring& text) { SetLabel(itemID, text); }
  void RenameLabel(uint32_t itemID, const std::wstring& text) { SetLabel(itemID, text); }
  // Labels follow the list's item order, so the index only documents intent.
  void InsertLabel(int index, uint32_t itemID, const std::wstring& text) {
    (void)index;
    SetLabel(itemID, text);
  }
  void RenameLabelSet(const std::wstring& n) { m_sName = n; }
  // By index in the list's item order.
  int GetNumLabels() const;
  uint32_t GetLabelIDFromIndex(int i) const;
  std::wstring GetLabelByIndex(int i) const { return GetLabel(GetLabelIDFromIndex(i)); }
  const std::map<uint32_t, std::wstring>& GetLabels() const { return m_Labels; }
  void Clear() { m_Labels.clear(); }

 private:
  friend class tcAttrList;
  friend class tcDTD;
  uint32_t m_nID;
  std::wstring m_sName;
  tcAttrList* m_pList;
  std::map<uint32_t, std::wstring> m_Labels;
};

// A value list: items with IDs unique in the structure.
class tcAttrList {
 public:
  tcAttrList(tcDTD* dtd, uint32_t id, const std::wstring& name) : m_pDTD(dtd), m_nID(id), m_sName(name) {}
  // A list outside a structure owns its label sets; one in a structure
  // leaves them to the structure.
  ~tcAttrList();
  tcAttrList(const tcAttrList&) = delete;
  tcAttrList& operator=(const tcAttrList&) = delete;
  // Removes every item (the label sets stay).
  void Destroy() { m_Items.clear(); }
  // Takes a label set that belongs to nothing yet: into the structure when
  // the list is in one, else into the list. False (and nothing taken) for
  // null or a set that already belongs to a list.
  bool AdoptLabelSet(tcLabelSet* s);
  // Deletes the label set at i (through the structure when the list is in
  // one).
  bool DeleteLabelSet(int i);
  tcDTD* GetDTD() const { return m_pDTD; }
  uint32_t GetID() const { return m_nID; }
  void SetID(uint32_t id) { m_nID = id; }
  const std::wstring& GetName() const { return m_sName; }
  void SetName(const std::wstring& n) { m_sName = n; }
  void RenameList(const std::wstring& n) { m_sName = n; }

  int GetNumItems() const { return (int)m_Items.size(); }
  const tcListItem* GetItem(int i) const;
  uint32_t GetItemID(int i) const;
  std::wstring GetItemText(int i) const;
  // Text of the item with this ID; empty when there is none.
  std::wstring GetTextFromID(uint32_t id) const;
  int GetIndexFromID(uint32_t id) const;
  // Index of the first item with exactly this text, -1 when none.
  int FindByText(const std::wstring& text) const;
  uint32_t FindIDByText(const std::wstring& text) const;
  // Appends an item with a new ID from the structure's list counter (or the
  // given ID when not 0 and unused). Returns the item ID, 0 on failure.
  uint32_t AddListItem(const std::wstring& text, uint32_t id = 0);
  // Inserts at index (clamped). Triggers the list-changed notice.
  uint32_t InsertListItem(int index, const std::wstring& text);
  bool RenameListItem(uint32_t id, const std::wstring& text);
  bool RemoveListItem(uint32_t id);
  bool SwopListItems(int i, int j, bool quiet);
  void SortAlphabetically();

  // Label sets of this list (owned by the structure).
  int GetNumLabelSets() const { return (int)m_LabelSets.size(); }
  tcLabelSet* GetLabelSet(int i) const { return i >= 0 && i < (int)m_LabelSets.size() ? m_LabelSets[i] : nullptr; }
  tcLabelSet* FindLabelSet(const std::wstring& name) const;
  const std::vector<tcListItem>& GetItems() const { return m_Items; }

 private:
  friend class tcDTD;
  tcDTD* m_pDTD;
  uint32_t m_nID;
  std::wstring m_sName;
  std::vector<tcListItem> m_Items;
  std::vector<tcLabelSet*> m_LabelSets;  // not owned
};

// The first item of each ID and of each name among many (the attributes
// of an element type, the element types of a structure), by their places
// in the list in two open-addressing tables at most half full; nothing
// with fewer than 12 items, which are looked through. Names compare as
// written. The owner makes it again after every change of its list, an
// item's ID or its name (Added after one appended), never while it is only
// read: readers on several threads look items up.
template <class T>
class tcFirstByIDAndName {
 public:
  void Make(const std::vector<T*>& items);
  void Added(const std::vector<T*>& items);
  // Whether the items are indexed; the finds below only when they are.
  bool Indexed() const { return !m_ByID.empty(); }
  T* FindID(const std::vector<T*>& items, uint32_t id) const;
  T* FindName(const std::vector<T*>& items, const std::wstring& name) const;

 private:
  void Put(const std::vector<T*>& items, int i);
  std::vector<int> m_ByID, m_ByName;  // -1: an empty slot
};

class tcAttribute {
 public:
  // Made for an element type (or none): the type knows it from then on,
  // in it or not, and one made for it but outliving it (a script's) is
  // left with none.
  tcAttribute(tcElement* owner, uint32_t id, const std::wstring& name, int type = ATTR_CDATA,
              int defType = ATTRDEF_IMPLIED);
  ~tcAttribute();
  // A copy belongs to the owner's list only once the owner takes it.
  tcAttribute(const tcAttribute&);
  tcAttribute& operator=(const tcAttribute&) = delete;
  tcElement* GetElement() const { return m_pElement; }
  uint32_t GetID() const { return m_nID; }
  // The owning element's look-ups follow a new ID or name.
  void SetID(uint32_t id);
  const std::wstring& GetName() const { return m_sName; }
  std::string GetName8() const;
  void RenameAttribute(const std::wstring& n);
  int GetType() const { return m_nType; }
  void SetType(int t) { m_nType = t; }
  bool IsList() const { return m_nType == ATTR_LIST || m_nType == ATTR_LISTN || m_nType == ATTR_LISTNS; }
  bool IsMultiList() const { return m_nType == ATTR_LISTN || m_nType == ATTR_LISTNS; }
  int GetDefType() const { return m_nDefType; }
  int GetDefaultType() const { return m_nDefType; }
  void SetDefaultType(int t) { m_nDefType = t; }
  tcElement* GetOwnerElement() const { return m_pElement; }
  bool TestFlag(int f) const { return HasFlag(f); }
  // Position among the owning element's attributes.
  int GetAttributeIndex() const;
  void SetDefType(int t) { m_nDefType = t; }
  const std::wstring& GetDefault() const { return m_sDefault; }
  void SetDefault(const std::wstring& d) { m_sDefault = d; }
  tcAttrList* GetList() const { return m_pList; }
  void SetList(tcAttrList* l) { m_pList = l; }
  int GetFlags() const { return m_nFlags; }
  void SetFlags(int f) { m_nFlags = f; }
  bool HasFlag(int f) const { return (m_nFlags & f) != 0; }
  void EnableFlags(int f) { m_nFlags |= f; }
  void ClearFlags(int f) { m_nFlags &= ~f; }
  int GetDirection() const { return m_nDirection; }
  void SetDirection(int d) { m_nDirection = d; }
  int GetIndex() const { return m_nIndex; }
  void SetIndex(int i) { m_nIndex = i; }
  int GetRoleCode() const { return m_nRole; }
  void SetRoleCode(int r) { m_nRole = r; }

 private:
  friend class tcElement;
  friend class tcDTD;
  // Made for or taken into element (null: none), known to it.
  void SetOwner(tcElement* element);
  tcElement* m_pElement = nullptr;
  uint32_t m_nID;
  std::wstring m_sName;
  int m_nType;
  int m_nDefType;
  std::wstring m_sDefault;
  tcAttrList* m_pList = nullptr;
  int m_nFlags = 0;
  int m_nDirection = 0;
  int m_nIndex = 0;  // search/index slot, 0 when none
  int m_nRole = 0;
};

// The numbers of the live element types (see tcElement::GetNumber).
extern tcObjectNumbers g_ElementNumbers;

class tcElement {
 public:
  // Made for a structure (or none): the structure knows it from then on,
  // in it or not, and a type made for it but outliving it (a script's)
  // is left with none.
  tcElement(tcDTD* dtd, uint32_t id, const std::wstring& name, int classType = NODE_NODE);
  ~tcElement();
  tcElement(const tcElement&) = delete;
  tcElement& operator=(const tcElement&) = delete;

  tcDTD* GetDTD() const { return m_pDTD; }
  uint32_t GetID() const { return m_nID; }
  // The element type's number among all that live (g_ElementNumbers): what
  // a node holds of it.
  uint32_t GetNumber() const { return m_Number.Get(); }
  // The structure's look-ups follow a new ID (and a new name, SetName).
  void SetID(uint32_t id);
  const std::wstring& GetName() const { return m_sName; }
  std::string GetName8() const;
  // A rename moves the structure's change count (names find elements).
  void SetName(const std::wstring& n);
  int GetClass() const { return m_nClass; }
  int GetClassType() const { return m_nClass; }
  void SetClass(int c) { m_nClass = c; }

  int GetFlags() const { return m_nFlags; }
  void SetFlags(int f) { m_nFlags = f; }
  bool HasFlag(int f) const { return (m_nFlags & f) != 0; }
  void EnableFlags(int f) { m_nFlags |= f; }
  void ClearFlags(int f) { m_nFlags &= ~f; }
  bool AllowsPCDATA() const { return HasFlag(ELEMENTFLAG_PCDATA); }
  void SetAllowPCDATA(bool b) { b ? EnableFlags(ELEMENTFLAG_PCDATA) : ClearFlags(ELEMENTFLAG_PCDATA); }
  // A group element holds only other elements: no text and no attributes.
  bool IsGroup() const { return !AllowsPCDATA() && m_Attributes.empty() && !m_Children.empty(); }
  // 0 inherit, 1 right-to-left, 2 left-to-right.
  int GetDirection() const;
  void SetDirection(int d);

  // Attributes (owned).
  int GetNumAttributes() const { return (int)m_Attributes.size(); }
  tcAttribute* GetAttribute(int i) const { return i >= 0 && i < (int)m_Attributes.size() ? m_Attributes[i] : nullptr; }
  tcAttribute* FindAttributeByID(uint32_t id) const;
  tcAttribute* FindAttributeByName(const std::wstring& name) const;
  int FindAttributeIndex(const tcAttribute* a) const;
  // The first attribute of the kind given, null when none.
  tcAttribute* FindAttributeByDefType(int defType) const;
  // The text attribute standing for the element's own content, when any
  // (the element has no PCDATA but its attribute 1 is CDATA), else null.
  tcAttribute* FindAttributePCData() const;
  // Takes an attribute made outside the structure at index (the end when
  // out of range); an ID of 0 or one in use is replaced as AddAttribute
  // numbers. False (and nothing taken) for null or an attribute of this
  // element already.
  bool AdoptAttribute(tcAttribute* a, int index = -1);
  // Adds an attribute; id 0 takes the structure's next type ID. Fails (null)
  // when the ID is in use in this element.
  tcAttribute* AddAttribute(const std::wstring& name, int type = ATTR_CDATA, int defType = ATTRDEF_IMPLIED,
                            uint32_t id = 0);
  bool DeleteAttribute(tcAttribute* a);
  bool SwopAttributes(int i, int j);

  // Child relations.
  int GetNumChildElements() const { return (int)m_Children.size(); }
  tcChildRelation GetChildElement(int i) const;
  const std::vector<tcChildRelation>& GetChildren() const { return m_Children; }
  // Appends; fails when the child is already a child type of this element.
  bool AddChildElement(tcElement* child, int constraint = CHILD_ZEROORMORE, int flags = 0);
  bool AddChildElementAt(int index, tcElement* child, int constraint = CHILD_ZEROORMORE, int flags = 0);
  bool RemoveChildElement(tcElement* child);
  // A relation at the end even when the child type already has one (a
  // repeated relation, for mixed orders such as A,B,A). Fails without a
  // child or on a bad constraint.
  bool AddRepeatedChildElement(tcElement* child, int constraint = CHILD_ZEROORMORE, int flags = 0);
  // Removes relation i; the later ones move up by one.
  bool RemoveChildElementAt(int i);
  bool SwopChildElements(int i, int j);
  bool SetChildConstraint(tcElement* child, int constraint);
  // Index of the child relation of that element type, -1 when none.
  int FindChildByID(uint32_t id) const;
  int GetChildIndexByID(uint32_t id) const { return FindChildByID(id); }
  int GetChildFlags(int i) const { return GetChildElement(i).nFlags; }
  // Sets the constraint of relation i.
  bool SetChildRelationship(int i, int constraint) {
    if (i < 0 || i >= (int)m_Children.size() || constraint < 0 || constraint >= CHILD_MAXIMUM) return false;
    m_Children[i].nConstraint = constraint;
    return true;
  }
  int FindChild(const tcElement* e) const;
  // The relation of that element type; a relation without element when none.
  tcChildRelation GetChildByID(uint32_t id) const;
  bool HasChild(const tcElement* e) const { return FindChild(e) >= 0; }

  // How many leading items of seq fit the first numRelations child
  // relations of this element in order (the content model is the sequence
  // of relations, each repeated as its constraint allows). The sequence
  // fits when the result equals seq.size(); required children that are
  // missing do not count against the fit (tDTDValidate_MissingRequired).
  int FindChildElementInChildNodes(int numRelations, const std::vector<tcElement*>& seq) const;

  const std::wstring& GetDescription() const { return m_sDescription; }
  void SetDescription(const std::wstring& d) { m_sDescription = d; }

 private:
  // A free attribute ID from the structure's counter (or past the highest
  // of a detached element); 0 when none is left.
  uint32_t NewAttributeID();

  // Made again after every change of the child relations (never while
  // they are only read: readers on several threads look them up).
  void IndexChildren();
  // The relation just appended put into the index (or the index made again).
  void IndexAppendedChild();
  // The attributes' look-ups by ID and by name, made again after every
  // change of the attributes, their order, IDs or names (never while they
  // are only read).
  void IndexAttributes() { m_AttrIndex.Make(m_Attributes); }

  friend class tcDTD;
  friend class tcAttribute;
  tcDTD* m_pDTD;
  uint32_t m_nID;
  std::wstring m_sName;
  int m_nClass;
  tcObjectNumber m_Number;
  int m_nFlags = 0;
  std::vector<tcAttribute*> m_Attributes;
  // Every attribute made for or taken into this type and still alive,
  // whether it holds it or not: it goes without the type.
  std::set<tcAttribute*> m_AttributesMadeFor;
  // With many attributes (a table of a thousand columns kept in the
  // entry's), their look-ups by ID and by name.
  tcFirstByIDAndName<tcAttribute> m_AttrIndex;
  std::vector<tcChildRelation> m_Children;
  // With many child relations (a termbase's entry has one a language), the
  // first relation of each child type, hashed by the type's address, for
  // FindChild; empty with few, which are looked through.
  std::vector<std::pair<const tcElement*, int>> m_ChildIndex;
  int m_nNullChild = -1;  // the first relation without a type, where indexed
  // A type's first slot in an index of `slots` (a power of two).
  static size_t ChildSlot(const tcElement* e, size_t slots) {
    return (size_t)((((uintptr_t)e >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
  }
  std::wstring m_sDescription;
};

class tcEntity {
 public:
  explicit tcEntity(tcDTD* dtd) : m_pDTD(dtd) {}
  tcEntity(tcDTD* dtd, const std::wstring& name, const std::wstring& value)
      : m_pDTD(dtd), m_sName(name), m_sValue(value) {}
  ~tcEntity();
  tcEntity(const tcEntity&) = default;
  tcEntity& operator=(const tcEntity&) = default;
  // The structure it was made for (one that may have gone since: compare,
  // don't follow, unless it holds the entity).
  tcDTD* GetDTD() const { return m_pDTD; }
  const std::wstring& GetName() const { return m_sName; }
  void SetName(const std::wstring& n) { m_sName = n; }
  const std::wstring& GetValue() const { return m_sValue; }
  void SetValue(const std::wstring& v) { m_sValue = v; }

 private:
  tcDTD* m_pDTD;
  std::wstring m_sName;
  std::wstring m_sValue;
};

// A cross-reference type (for example "see", "compare").
class tcRefType {
 public:
  tcRefType(int id = 0, const std::wstring& name = std::wstring()) : m_nID(id), m_sName(name) {}
  virtual ~tcRefType();
  tcRefType(const tcRefType&) = default;
  int GetID() const { return m_nID; }
  void SetID(int id) { m_nID = id; }  // unchecked
  const std::wstring& GetName() const { return m_sName; }
  void SetName(const std::wstring& n) { m_sName = n; }

 private:
  int m_nID;
  std::wstring m_sName;
};

// Labels of the cross-reference types in one language: a singular label
// per type and, where one is known, its plural.
class tcRefLabelSet {
 public:
  explicit tcRefLabelSet(const std::wstring& name = std::wstring()) : m_sName(name) {}
  const std::wstring& GetName() const { return m_sName; }
  void SetName(const std::wstring& n) { m_sName = n; }
  std::wstring GetLabel(int refTypeID) const;
  void SetLabel(int refTypeID, const std::wstring& text) { m_Labels[refTypeID] = text; }
  const std::map<int, std::wstring>& GetLabels() const { return m_Labels; }
  // The plural label ("" when none is known).
  std::wstring GetPlural(int refTypeID) const;
  // An empty text forgets the plural.
  void SetPlural(int refTypeID, const std::wstring& text);
  const std::map<int, std::wstring>& GetPlurals() const { return m_Plurals; }

 private:
  std::wstring m_sName;
  std::map<int, std::wstring> m_Labels;
  std::map<int, std::wstring> m_Plurals;
};

// A special type: a role given to a list of (element, attribute) pairs.
class tcSpecialType {
 public:
  explicit tcSpecialType(int id = SPECIAL_UNDEFINED) : eID(id) {}
  int GetID() const { return eID; }
  bool IsSelected(const tcAttributeDesc& d) const;
  bool IsSelected(uint32_t elementID, uint32_t attrID) const { return IsSelected(tcAttributeDesc(elementID, attrID)); }
  void Select(const tcAttributeDesc& d);
  void Unselect(const tcAttributeDesc& d);
  // The first pair for that element; true when one exists.
  bool FindElement(const tcElement* e, tcAttributeDesc& out) const;
  int GetNum() const { return (int)aDesc.size(); }

  int eID;
  std::vector<tcAttributeDesc> aDesc;
};

class tcDTD {
 public:
  tcDTD();
  ~tcDTD();
  tcDTD(const tcDTD&) = delete;
  tcDTD& operator=(const tcDTD&) = delete;

  void Clear();
  // Replaces this structure's content by a deep copy of other.
  void CopyFrom(const tcDTD& other);

  // Elements.
  int GetNumElements() const { return (int)m_Elements.size(); }
  tcElement* GetElement(int i) const { return i >= 0 && i < (int)m_Elements.size() ? m_Elements[i] : nullptr; }
  tcElement* GetElementByID(uint32_t id) const;
  tcElement* FindElementByID(uint32_t id) const { return GetElementByID(id); }
  tcElement* FindElementByName(const std::wstring& name) const;
  tcElement* FindElementByClass(int classType) const;
  int GetElementIndex(const tcElement* e) const;
  // Adds an element type; id 0 takes the next type ID. Fails (null) on a
  // used ID or when the counter is exhausted.
  tcElement* AddElement(const std::wstring& name, int classType = NODE_NODE, uint32_t id = 0, int flags = 0);
  // Removes the element type, every child relation that names it and the
  // special-type pairs that name it; deletes it.
  bool DeleteElement(tcElement* e);
  // As DeleteElement, but hands the unlinked type to the caller, who
  // deletes it (after telling others it went). Null when e is not here.
  tcElement* DetachElement(tcElement* e);
  bool SwopElements(int i, int j);

  // Attributes over all element types (for enumeration).
  int GetNumAttributes() const;
  tcAttribute* FindAttribute(uint32_t elementID, uint32_t attrID) const;

  // Type-ID counter (elements and new attributes).
  uint32_t GetNextTypeID() const { return m_nNextTypeID; }
  void SetNextTypeID(uint32_t id) { m_nNextTypeID = id; }
  // Returns the counter and advances it; 0 when exhausted.
  uint32_t AssignTypeID();

  // Lists and their shared ID counter.
  int GetNumLists() const { return (int)m_Lists.size(); }
  tcAttrList* GetList(int i) const { return i >= 0 && i < (int)m_Lists.size() ? m_Lists[i] : nullptr; }
  tcAttrList* GetListByID(uint32_t id) const;
  tcAttrList* FindListByID(uint32_t id) const { return GetListByID(id); }
  tcAttrList* GetAttrList(int i) const { return GetList(i); }
  bool DeleteList(tcAttrList* l) { return DeleteAttrList(l); }
  tcAttrList* FindListByName(const std::wstring& name) const;
  int GetListIndex(const tcAttrList* l) const;
  // Finds the list holding an item ID.
  tcAttrList* FindListOfItem(uint32_t itemID) const;
  tcAttrList* AddAttrList(const std::wstring& name, uint32_t id = 0);
  // Deletes the list, its label sets, and unlinks the attributes using it.
  bool DeleteAttrList(tcAttrList* l);
  bool SwopLists(int i, int j);
  // Take objects made outside the structure: the structure holds them from
  // then on. An ID of 0 or one in use is replaced by the next free one from
  // the counter. False (and nothing taken) for null, an object already
  // here, or when no ID is left.
  bool AdoptElement(tcElement* e);
  bool AdoptAttrList(tcAttrList* l);
  bool AdoptLabelSet(tcAttrList* list, tcLabelSet* s);
  bool SwopCrossRefTypes(int i, int j);
  uint32_t GetNextListID() const { return m_nNextListID; }
  void SetNextListID(uint32_t id) { m_nNextListID = id; }
  uint32_t AssignListID();
  // Recomputes the list counter as one past the highest list or item ID.
  uint32_t CalculateNextListID();

  // Label sets.
  int GetNumLabelSets() const { return (int)m_LabelSets.size(); }
  tcLabelSet* GetLabelSet(int i) const { return i >= 0 && i < (int)m_LabelSets.size() ? m_LabelSets[i] : nullptr; }
  tcLabelSet* AddLabelSet(tcAttrList* list, const std::wstring& name, uint32_t id = 0);
  bool DeleteLabelSet(tcLabelSet* s);

  // Entities.
  int GetNumEntities() const { return (int)m_Entities.size(); }
  tcEntity* GetEntity(int i) const { return i >= 0 && i < (int)m_Entities.size() ? m_Entities[i] : nullptr; }
  tcEntity* FindEntity(const std::wstring& name) const;
  tcEntity* GetEntityByName(const std::wstring& name) const { return FindEntity(name); }
  // Adds or replaces the value of the entity of that name.
  tcEntity* AddEntity(const std::wstring& name, const std::wstring& value);
  bool DeleteEntity(tcEntity* e);
  // Replaces every "&name;" of the entities in text, recursively. The
  // result is capped (depth and length) so that nested entities cannot
  // grow without bound; false when the cap was hit (the text is then
  // expanded up to the cap).
  bool ExpandEntities(std::wstring& text) const;

  // Cross-reference types.
  int GetNumCrossRefTypes() const { return (int)m_RefTypes.size(); }
  tcRefType* GetCrossRefTypeByIndex(int i) const;
  tcRefType* GetCrossRefTypeByID(int id) const;
  tcRefType* FindCrossRefTypeByName(const std::wstring& name) const;
  // Adds a type with a fresh ID (one above the highest).
  tcRefType* AddNewRefType(const std::wstring& name);
  tcRefType* AddRefType(int id, const std::wstring& name);
  // Takes ownership; false (and r freed) when the ID is 0 or taken.
  bool AddCrossRefType(tcRefType* r);
  bool DeleteRefType(int id);
  int GetNumRefLabelSets() const { return (int)m_RefLabelSets.size(); }
  tcRefLabelSet* GetRefLabelSet(int i) const;
  tcRefLabelSet* AddRefLabelSet(const std::wstring& name);
  bool DeleteRefLabelSet(int i);

  // Special types (document-wide roles).
  int GetNumSpecials() const { return (int)m_Specials.size(); }
  tcSpecialType* GetSpecial(int i) const { return i >= 0 && i < (int)m_Specials.size() ? m_Specials[i] : nullptr; }
  tcSpecialType* FindSpecial(int kind, bool create);
  const tcSpecialType* FindSpecial(int kind) const;
  bool DeleteSpecial(int kind);

  // Marks bumped by structural edits; readers compare it to spot changes.
  uint32_t GetChangeCount() const { return m_nChangeCount; }
  void Touch() { ++m_nChangeCount; }

 private:
  friend class tcElement;
  std::vector<tcElement*> m_Elements;
  // Every element type made for or taken into this structure and still
  // alive, whether it holds it or not: it goes without the structure.
  std::set<tcElement*> m_MadeFor;
  std::vector<tcAttrList*> m_Lists;
  std::vector<tcLabelSet*> m_LabelSets;
  std::vector<tcEntity*> m_Entities;
  std::vector<tcRefType*> m_RefTypes;
  std::vector<tcRefLabelSet*> m_RefLabelSets;
  std::vector<tcSpecialType*> m_Specials;
  uint32_t m_nNextTypeID = 1;
  uint32_t m_nNextListID = 1;
  uint32_t m_nChangeCount = 0;
  // With many element types (a termbase of hundreds of languages), their
  // look-ups by ID and by name, made again after every change of the list,
  // a type's ID or its name.
  friend class tcElement;
  tcFirstByIDAndName<tcElement> m_ElementIndex;
  void IndexElements() { m_ElementIndex.Make(m_Elements); }
};

// The element types that frame the document (the root, the section and the
// reserved type 3): lists of element types leave them out.
inline bool tIsSpecialElementID(uint32_t id) { return id >= 1 && id <= 3; }
// Special elements and attributes.
bool tIsSpecialElement(const tcDTD* dtd, const tcElement* e, int kind);
// The (element, attribute) pairs of a special type, empty when none.
std::vector<tcAttributeDesc> tFindSpecialAttributes(const tcDTD* dtd, int kind);
// A termbase's language elements, each once: the elements selected as its
// term languages, then its term lines (the elements holding its terms) not
// among them: each one where none is selected (a termbase an earlier
// version read from TBX), else those with a fixed language code (such a
// termbase a language was added to; then all in the order they were made).
// Empty for a structure with neither.
std::vector<tcElement*> tTermLanguageElements(const tcDTD* dtd);

// XML names.
bool tIsValidXMLName(const std::wstring& name);
// A valid name made from text: invalid characters become '_' and a name
// that cannot start as it is gets a leading '_'. Empty text gives "_".
std::wstring tMakeValidXMLName(const std::wstring& text);
// True when the name is reserved (starts with "xml" in any case, other
// than the standard "xml:" attributes).
bool tCheckReservedXMLName(const std::wstring& name);

// Right-to-left scripts by language code ("ar", "he-IL", ...).
bool tIsRightToLeftLanguage(const std::wstring& code);

// Default content of a structure.
// The XML predefined entities (amp, lt, gt, quot, apos).
void CreateXMLPredefinedEntities(tcDTD* dtd);
// The predefined entities plus the common typographic ones.
void CreateDefaultEntities(tcDTD* dtd);
// One reference label set "English" naming every cross-reference type.
void CreateDefaultRefLabels(tcDTD* dtd);
// The dictionary skeleton: 1 dictionary, 2 section, 4 "Lemma" with
// "LemmaSign", 6 "References".
void CreateEmptyPlovDTD(tcDTD* dtd);
// The full default dictionary structure (senses, translations, examples,
// definitions, notes, cross-references) on top of the skeleton.
void CreateDefaultPlovDTD(tcDTD* dtd);
// Termbase skeleton: 1 database, 2 section ("Language"), 4 entry with the
// attribute ID 7 left free for notes.
void CreateEmptyTermDTD(tcDTD* dtd);
// Parts of speech list "POS" and noun-class list.
void CreateDefaultPOSs(tcDTD* dtd);
void CreateNounClassList(tcDTD* dtd);
// A label set per list, named "Default".
void CreateDefaultLabelSets(tcDTD* dtd);
// Autonumbering defaults for the sense element (attribute kind 4).
void SetupDefaultAutonumbering(tcDTD* dtd);
