#pragma once
// Ready filter classes of the core. Each label (GetFilterString) is read
// back by tCreateCoreFilterFromLabel for the same document.
#include <set>
#include <string>

#include "fendcore/filter/Filter.h"
#include "fendcore/search/Search.h"

class tcDocument;
class tcElement;
class tcAttribute;
class tcAttrList;

// Entries whose text or attribute values contain the text (case folded).
// "[Text:<text>]"
class tcFilterText : public tcFilter {
 public:
  explicit tcFilterText(const std::wstring& text = std::wstring()) : m_sText(text) {}
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
  std::wstring m_sText;
};

// Nodes of an element type. "[Element:<name>]"
class tcFilterElement : public tcFilterNode {
 public:
  explicit tcFilterElement(tcElement* e) : m_pElement(e) {}
  tGUID GetGUID() override;
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override;
  tcElement* m_pElement;
};

// Entries without any node of an element type. "[No element:<name>]"
class tcFilterNotElement : public tcFilter {
 public:
  explicit tcFilterNotElement(tcElement* e) : m_pElement(e) {}
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
  tcElement* m_pElement;
};

// Nodes of the element that have a value for the attribute, or, with the
// empty flag, nodes of the element without one.
// "[Attribute:<element>@<attribute>]", "[Attribute:<element>@<attribute> empty]"
class tcFilterAttribute : public tcFilterNode {
 public:
  tcFilterAttribute(tcElement* e, tcAttribute* a, bool empty) : m_pElement(e), m_pAttr(a), m_bEmpty(empty) {}
  tGUID GetGUID() override;
  bool NodeMatch(tcNode* node) override;
  const tcAttribute* GetHighlightAttribute(tcNode*) override { return m_pAttr; }
  std::wstring GetFilterString() override;
  tcElement* m_pElement;
  tcAttribute* m_pAttr;
  bool m_bEmpty;
};

// Nodes with a value of a list attribute of the list that holds the item
// (any item when itemID is 0). "[List:<list>]", "[List:<list>=<item>]"
class tcFilterList : public tcFilterNode {
 public:
  tcFilterList(tcAttrList* list, uint32_t itemID) : m_pList(list), m_nItemID(itemID) {}
  tGUID GetGUID() override;
  bool NodeMatch(tcNode* node) override;
  const tcAttribute* GetHighlightAttribute(tcNode* node) override;
  std::wstring GetFilterString() override;
  tcAttrList* m_pList;
  uint32_t m_nItemID;
};

// Cross-reference nodes with a reference of a type. "[Reference type:<label>]"
class tcFilterRefType : public tcFilterNode {
 public:
  tcFilterRefType(int typeID, const std::wstring& label) : m_nTypeID(typeID), m_sLabel(label) {}
  tGUID GetGUID() override;
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[Reference type:" + m_sLabel + L"]"; }
  int m_nTypeID;
  std::wstring m_sLabel;
};

// Element nodes whose parent is of an element type. "[Has parent:<name>]"
class tcFilterHasParent : public tcFilterNode {
 public:
  explicit tcFilterHasParent(tcElement* e) : m_pElement(e) {}
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override;
  tcElement* m_pElement;
};

// Element nodes that are the first ("[First child]") or last ("[Last
// child]") child of their parent, below the entry.
class tcFilterFirstChild : public tcFilterNode {
 public:
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[First child]"; }
};
class tcFilterLastChild : public tcFilterNode {
 public:
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[Last child]"; }
};

// The node with an ID. "[Node ID:<id>]"
class tcFilterNodeID : public tcFilterNode {
 public:
  explicit tcFilterNodeID(uint32_t id) : m_nID(id) {}
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override;
  uint32_t m_nID;
};

// Element nodes at least n levels below the node the filter is given
// (1: its children). "[Node depth:<n>]"
class tcFilterNodeDepth : public tcFilter {
 public:
  explicit tcFilterNodeDepth(int n) : m_nDepth(n) {}
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
  int m_nDepth;
};

// Entries whose IDs are in a set; passes without looking at the entry.
// "[Entry IDs:<id>,<id>,...]"
class tcFilterEntrySetID : public tcFilter {
 public:
  tcFilterEntrySetID() = default;
  explicit tcFilterEntrySetID(const std::set<uint32_t>& ids) : m_IDs(ids) {}
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
  bool RequiresLoadedEntries() override { return false; }
  void CalcAllPasses(std::set<uint32_t>& ids) override { ids.insert(m_IDs.begin(), m_IDs.end()); }
  std::set<uint32_t> m_IDs;
};

// Nodes with a sound, image or video file attribute whose file does not
// exist (relative names are taken from the document's sound folder).
// "[Missing file]"
class tcFilterMissingFile : public tcFilterNode {
 public:
  explicit tcFilterMissingFile(tcDocument* doc = nullptr) : m_pDoc(doc) {}
  bool NodeMatch(tcNode* node) override;
  const tcAttribute* GetHighlightAttribute(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[Missing file]"; }
  tcDocument* m_pDoc;

 private:
  const tcAttribute* MissingFileAttribute(tcNode* node);
};

// Entries that tSearch finds the text in (or, with hide matches, those it
// does not find it in). Highlights are the hits. "[Search:<options>:<text>]"
// with the options c (case), w (whole word), r (expression), l (lists),
// h (hide matches).
class tcFilterSearchSection : public tcFilter {
 public:
  tcFilterSearchSection();
  ~tcFilterSearchSection() override;
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
  // Compiles the expression after the text or options changed.
  void ApplySearchSettings();

  std::wstring m_sText;
  bool m_bHideMatches = false;
  tsSearchContext m_Context;

 private:
  tcRegEx* m_pOwnRegEx = nullptr;
};

// The leaf filter that a label names, or null. Element and attribute names
// are looked up in the document's structure.
tcFilter* tCreateCoreFilterFromLabel(tcDocument* doc, const std::wstring& label);
