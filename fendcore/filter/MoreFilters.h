#pragma once
// Further ready filters: structure checks, child and attribute patterns,
// counts, users, entry sets and headword checks. Each label
// (GetFilterString) is read back by tCreateMoreFilterFromLabel for the same
// document; element, attribute and list items are written by name.
#include <set>
#include <string>
#include <vector>

#include "fendcore/filter/Filter.h"
#include "fendcore/model/FieldRights.h"

class tcDocument;
class tcElement;
class tcAttribute;
class tcAttrList;
class tcEntry;
class tcUserManager;
class tcStyles;

// Structure checks, by mask: 1 broken constraint, 2 broken order,
// 4 missing required child or attribute, 8 parse errors (error nodes of
// an error type; 0 any). "[Validate:<mask>]", "[Validate:8:<error type>]"
class tcFilterDTDValidate : public tcFilterNode {
 public:
  enum { VALIDATE_CONSTRAINT = 1, VALIDATE_ORDER = 2, VALIDATE_REQUIRED = 4, VALIDATE_PARSE = 8 };
  explicit tcFilterDTDValidate(int mask, int errorType = 0) : m_nMask(mask), m_nErrorType(errorType) {}
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override;
  int m_nMask;
  int m_nErrorType;
};

// Nodes whose created-by (kind 8) or changed-by (kind 9) attribute names
// the user (any user for 0). "[Created by:<name>]", "[Changed by:<name>]",
// with "*" for any user.
class tcFilterUser : public tcFilterNode {
 public:
  enum { USER_CREATED = 8, USER_CHANGED = 9 };
  tcFilterUser(tcUserManager* users, int kind, uint32_t userID) : m_pUsers(users), m_nKind(kind), m_nUserID(userID) {}
  bool NodeMatch(tcNode* node) override;
  const tcAttribute* GetHighlightAttribute(tcNode* node) override;
  std::wstring GetFilterString() override;
  tcUserManager* m_pUsers;
  int m_nKind;
  uint32_t m_nUserID;

 private:
  const tcAttribute* UserAttribute(tcNode* node);
};

// The first N entries (in section order) of each headword: later entries
// with the same headword fail. "[N of each:<N>]"
class tcFilterNOfEach : public tcFilter {
 public:
  explicit tcFilterNOfEach(int n) : m_nN(n) {}
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
  int m_nN;
};

// Entries whose headword (and homograph number) another entry of the
// section shares. "[Homographs]"
class tcFilterHomographs : public tcFilter {
 public:
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override { return L"[Homographs]"; }
};

// Element nodes with a sibling before them of the same element type whose
// subtree is the same (attributes and content; a field the user at work
// may not see counts as empty). "[Doubles]"
class tcFilterDoubles : public tcFilterNode {
 public:
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[Doubles]"; }
};

// Text nodes with markup left in them: a "<" or ">" of a tag, or unpaired
// brackets. "[Markup]"
class tcFilterMarkup : public tcFilterNode {
 public:
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[Markup]"; }
};

// The entries of a set (not owned); passes without looking at the entry.
// "[Entry set:<id>,<id>,...]"
class tcFilterEntrySet : public tcFilter {
 public:
  tcFilterEntrySet() = default;
  explicit tcFilterEntrySet(const std::set<tcEntry*>& entries) : m_Entries(entries) {}
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
  bool RequiresLoadedEntries() override { return false; }
  void CalcAllPasses(std::set<uint32_t>& ids) override;
  std::set<tcEntry*> m_Entries;
};

// Nodes of the parent type by the number of their children of the child
// type (or, without a child type, of the node class; class 0 any child).
// count -1: at least one; otherwise compare 0 exactly, 1 at least.
// "[Child count:<parent>/<child>/<count>/<compare>]", the child written
// "#<class>" when there is no child type.
class tcFilterElementChild : public tcFilterNode {
 public:
  tcFilterElementChild(tcElement* parent, tcElement* child, int count = -1, int compare = 0, int nodeClass = 0)
      : m_pParent(parent), m_pChild(child), m_nCount(count), m_nCompare(compare), m_nClass(nodeClass) {}
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override;
  tcElement* m_pParent;
  tcElement* m_pChild;
  int m_nCount;
  int m_nCompare;
  int m_nClass;
};

// Nodes of an element type whose child element types are exactly the set
// (with the sub flag: all within the set). A null in the set stands for
// text. "[Child pattern:<e>=<c>,<c>]", "[Child pattern within:<e>=...]"
class tcFilterChildPattern : public tcFilterNode {
 public:
  tcFilterChildPattern(tcElement* e, const std::set<tcElement*>& children, bool sub)
      : m_pElement(e), m_Children(children), m_bSub(sub) {}
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override;
  tcElement* m_pElement;
  std::set<tcElement*> m_Children;
  bool m_bSub;
};

// Nodes of an element type whose children, in order, are of the listed
// element types (a null stands for text; runs of one type count once).
// "[Child sequence:<e>=<c>,<c>]"
class tcFilterChildPatternMulti : public tcFilterNode {
 public:
  tcFilterChildPatternMulti(tcElement* e, const std::vector<tcElement*>& children) : m_pElement(e), m_Children(children) {}
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override;
  tcElement* m_pElement;
  std::vector<tcElement*> m_Children;
};

// Nodes of an element type whose attributes with values are exactly the
// set. "[Attribute pattern:<e>=<a>,<a>]"
class tcFilterAttrPattern : public tcFilterNode {
 public:
  tcFilterAttrPattern(tcElement* e, const std::set<tcAttribute*>& attrs) : m_pElement(e), m_Attrs(attrs) {}
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override;
  tcElement* m_pElement;
  std::set<tcAttribute*> m_Attrs;
};

// Nodes with children of every element type of the set: the nodes of
// those types appear together as siblings. "[Siblings:<e>,<e>]"
class tcFilterSiblingPattern : public tcFilterNode {
 public:
  explicit tcFilterSiblingPattern(const std::set<tcElement*>& elements) : m_Elements(elements) {}
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override;
  std::set<tcElement*> m_Elements;
};

// A run of exactly n1 siblings of e1 followed directly by a run of exactly
// n2 siblings of e2; the first node of the first run matches.
// "[Adjacent siblings:<n1>*<e1>,<n2>*<e2>]"
//
// Built empty, it takes node types instead (m_Descriptors, the left one
// first): a node of the first type directly followed by a node of the
// second; the node matches. Class 0 with an element type is any node of
// that type; another class with no element type is any node of that class
// (13: text); class 0 with no element type on the left stands for no node
// (the right node is the first child). "[Adjacent siblings:<t1>,<t2>]"
class tcFilterSiblingPatternAdjacent : public tcFilterNode {
 public:
  tcFilterSiblingPatternAdjacent() : m_n1(0), m_p1(nullptr), m_n2(0), m_p2(nullptr) {}
  tcFilterSiblingPatternAdjacent(int n1, tcElement* e1, int n2, tcElement* e2) : m_n1(n1), m_p1(e1), m_n2(n2), m_p2(e2) {}
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override;
  int m_n1;
  tcElement* m_p1;
  int m_n2;
  tcElement* m_p2;
  std::vector<std::pair<int, tcElement*>> m_Descriptors;
};

// Nodes of an element type whose list attribute holds exactly n items.
// "[List items:<e>@<a>=<n>]"
class tcFilterNItemsCount : public tcFilterNode {
 public:
  tcFilterNItemsCount(tcElement* e, tcAttribute* a, tcAttrList* list, int n) : m_pElement(e), m_pAttr(a), m_pList(list), m_nCount(n) {}
  bool NodeMatch(tcNode* node) override;
  const tcAttribute* GetHighlightAttribute(tcNode*) override { return m_pAttr; }
  std::wstring GetFilterString() override;
  tcElement* m_pElement;
  tcAttribute* m_pAttr;
  tcAttrList* m_pList;
  int m_nCount;
};

// Entries by the number of references they hold: mode -2 fewer, -1 at
// most, 0 exactly, 1 at least, 2 more than n. "[References:<mode>:<n>]"
class tcFilterNumRefsCount : public tcFilter {
 public:
  tcFilterNumRefsCount(int mode, int n) : m_nMode(mode), m_nCount(n) {}
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
  int m_nMode;
  int m_nCount;
};

// Element nodes nested inside at least n ancestors of their own element
// type. "[Nested depth:<n>]"
class tcFilterNodeNestedDepth : public tcFilterNode {
 public:
  tcFilterNodeNestedDepth(tcDocument* doc, int n) : m_pDoc(doc), m_nDepth(n) {}
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override;
  tcDocument* m_pDoc;
  int m_nDepth;
};

// Nodes of an element type whose list attribute holds the item.
// "[List item:<e>@<a>=<item>]"
class tcFilterAttrListItem : public tcFilterNode {
 public:
  tcFilterAttrListItem(tcElement* e, tcAttribute* a, uint32_t itemID) : m_pElement(e), m_pAttr(a), m_nItemID(itemID) {}
  bool NodeMatch(tcNode* node) override;
  const tcAttribute* GetHighlightAttribute(tcNode*) override { return m_pAttr; }
  std::wstring GetFilterString() override;
  tcElement* m_pElement;
  tcAttribute* m_pAttr;
  uint32_t m_nItemID;
  // Whether the field is hidden from whom the filter works for: the user at
  // work when not set (tFieldHiddenFromUser); a server's caller is judged
  // by his session's limits.
  tFieldHiddenTest m_fHidden;
};

// Reference nodes with a reference to an entry that has no reference back
// to the referring entry (references to missing entries included).
// "[One-way references]"
class tcFilterNonBidirectionalReferences : public tcFilterNode {
 public:
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[One-way references]"; }
};

// The nodes that the document's current style set shows: an entry passes
// unless a mask hides it, and every node it shows is highlighted.
// "[Mask visible]"
class tcFilterMaskVisible : public tcFilterNode {
 public:
  explicit tcFilterMaskVisible(tcDocument* doc) : m_pDoc(doc) {}
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[Mask visible]"; }
  tcDocument* m_pDoc;
};

// Reference nodes with a reference to an entry or sense that the style set
// (the document's current one when null) masks.
// "[Masked references]"
class tcFilterMaskedReferences : public tcFilterNode {
 public:
  tcFilterMaskedReferences(tcDocument* doc, tcStyles* styles) : m_pDoc(doc), m_pStyles(styles) {}
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[Masked references]"; }
  tcDocument* m_pDoc;
  tcStyles* m_pStyles;
};

// The filter that one of the labels above names, or null.
tcFilter* tCreateMoreFilterFromLabel(tcDocument* doc, const std::wstring& label);
