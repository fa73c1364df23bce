#pragma once
// Style sets: the styles of element types and attributes, the output order
// and the masks that decide how entries are rendered.
//
// A style set refers to element types and attributes by their integer IDs
// only; it never holds pointers into the structure definition. Name lookups
// go through the structure definition the owning document attaches with
// tcStyles::SetDTD.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class tcDTD;
class tcOrder;
class tcStyles;

// Kinds of style (tcStyle::GetType).
enum { STYLE_ELEMENT = 0, STYLE_ATTRIBUTE = 1 };

// Values of the seven character switches.
enum { STYLE_INHERIT = -1, STYLE_OFF = 0, STYLE_ON = 1, STYLE_INVERT = 2 };

enum teAlignment : int32_t { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2, ALIGN_JUSTIFY = 3 };

// Units of the table and cell widths.
enum { tUNIT_PT = 0, tUNIT_CM = 1, tUNIT_PERCENT = 2, tUNIT_PIXELS = 3 };

// Whether an output item opens and/or closes a table cell.
struct tcTableCell {
  bool m_bStart = false;
  bool m_bEnd = false;
};

// Border line styles.
enum {
  BORDER_NONE = 0, BORDER_HIDDEN = 1, BORDER_DOTTED = 2, BORDER_DASHED = 3, BORDER_SOLID = 4,
  BORDER_DOUBLE = 5, BORDER_GROOVE = 6, BORDER_RIDGE = 7, BORDER_INSET = 8, BORDER_OUTSET = 9,
  BORDER_MAX = 10
};

// Numbering schemes of one numbering level.
enum teAutoNumberStyle : int32_t {
  AUTONUMBER_HIDE = 0,
  AUTONUMBER_NUMBERS = 1,
  AUTONUMBER_ALPHABETL = 2,
  AUTONUMBER_ALPHABETU = 3,
  AUTONUMBER_ROMANL = 4,
  AUTONUMBER_ROMANU = 5,
  AUTONUMBER_CIRCLEDDIGIT = 6,
  AUTONUMBER_PARENTHESIZEDDIGIT = 7,
  AUTONUMBER_DIGITFULLSTOP = 8,
  AUTONUMBER_PARENTHESIZEDLATIN = 9,
  AUTONUMBER_CIRCLEDLATINL = 10,
  AUTONUMBER_CIRCLEDLATINU = 11,
  AUTONUMBER_DOUBLECIRCLEDDIGIT = 12,
  AUTONUMBER_NEGCIRCLEDDIGIT = 13,
  AUTONUMBER_CIRCLEDSANSSERIFDIGIT = 14,
  AUTONUMBER_NEGCIRCLEDSANSSERIFDIGIT = 15,
  AUTONUMBER_GREEKALPHABETL = 16,
  AUTONUMBER_MAX = 17
};

// One numbering level: the scheme and when the number is shown
// (always; only when there are two or more siblings; only when some
// level of the nesting has two or more).
struct tcAutoNumber {
  teAutoNumberStyle eStyle = AUTONUMBER_NUMBERS;
  bool bAlways = false;
  bool bBreadth = true;
  bool bDepth = false;
  bool operator==(const tcAutoNumber& o) const {
    return eStyle == o.eStyle && bAlways == o.bAlways && bBreadth == o.bBreadth && bDepth == o.bDepth;
  }
};
static_assert(sizeof(tcAutoNumber) == 8, "a numbering level is copied as 8 bytes");

// One side of a style's border (also the table border).
class tcBorder {
 public:
  float fWidth = 0.0f;
  std::wstring sColour;
  int32_t nStyle = BORDER_NONE;
  float fPadding = 0.0f;

  float GetWidth() const { return fWidth; }
  void SetWidth(float f) { fWidth = f; }
  const std::wstring& GetColour() const { return sColour; }
  void SetColour(const std::wstring& s) { sColour = s; }
  int32_t GetBorderStyle() const { return nStyle; }
  void SetBorderStyle(int32_t n) { nStyle = n; }
  float GetPadding() const { return fPadding; }
  void SetPadding(float f) { fPadding = f; }
  // True when the border draws a line (a style other than none/hidden and a width above 0).
  bool IsVisible() const { return nStyle > BORDER_HIDDEN && nStyle < BORDER_MAX && fWidth > 0.0f; }
  bool operator==(const tcBorder& o) const {
    return fWidth == o.fWidth && sColour == o.sColour && nStyle == o.nStyle && fPadding == o.fPadding;
  }
  bool operator!=(const tcBorder& o) const { return !(*this == o); }
};

// The style of one element type or attribute. A plain tcStyle (GetType −1)
// is used for highlights and other ad-hoc formatting.
class tcStyle {
 public:
  tcStyle() = default;
  // A copy belongs to no style set until one takes it; an assignment takes
  // the other's formatting and leaves the style in its set.
  tcStyle(const tcStyle&) = default;
  tcStyle& operator=(const tcStyle&) = default;
  virtual ~tcStyle();

  // STYLE_ELEMENT, STYLE_ATTRIBUTE, or −1 for a free-standing style.
  virtual int GetType() const { return -1; }
  // A copy of the same kind (the copy has no owner).
  virtual tcStyle* Clone() const { return new tcStyle(*this); }

  tcStyles* GetOwner() const { return m_Owner.p; }
  void SetOwner(tcStyles* p) { m_Owner.p = p; }

  // Character format; −1 / empty means inherit.
  std::wstring sFont;
  float fSize = -1.0f;
  int32_t nB = STYLE_INHERIT;
  int32_t nI = STYLE_INHERIT;
  int32_t nU = STYLE_INHERIT;
  int32_t nSup = STYLE_INHERIT;
  int32_t nSub = STYLE_INHERIT;
  int32_t nSC = STYLE_INHERIT;
  int32_t nC = STYLE_INHERIT;
  std::wstring sColourF;  // six hex digits RRGGBB, empty = inherit
  std::wstring sColourB;

  // Texts around the value: inner pair, outer pair, and the texts around
  // and between several occurrences shown together.
  std::wstring sBeforeI, sAfterI, sBeforeO, sAfterO, sBeforeG, sAfterG, sBetween;

  // Paragraph layout (measures in points).
  bool bParagraph = false;
  teAlignment eAlignment = ALIGN_LEFT;
  float fIndentNested = 0.0f;
  float fIndent = 0.0f;
  float fIndentL = 0.0f;
  float fIndentR = 0.0f;
  float fSpaceA = 0.0f;
  float fSpaceB = 0.0f;

  tcBorder BorderT, BorderB, BorderL, BorderR;

  std::wstring sHTMLStyle;          // extra CSS declarations
  std::wstring m_sContentOverride;  // replaces the rendered value when not empty
  std::wstring m_sLuaModifier;      // script run while rendering (trusted documents only)
  std::vector<std::wstring> m_asFutureStyles;  // CSV fields of later versions, kept for round trips
  std::wstring m_sCompiledHandle;   // cache key of the compiled modifier

  // Table roles: table / row / cell, each with begin (B) and end (E) marks;
  // bTableG groups a table over several occurrences.
  bool bTable = false, bTableB = false, bTableE = false, bTableG = false;
  bool bRow = false, bRowB = false, bRowE = false;
  bool bCol = false, bColB = false, bColE = false;
  std::wstring sTableHeadings;
  float fTableWidth = 0.0f;
  int32_t nTableWidthUnit = tUNIT_PERCENT;
  float fCellWidth = 0.0f;
  int32_t nCellWidthUnit = tUNIT_PERCENT;
  tcBorder TableBorder;

  bool bHidden = false;

  // Accessors.
  const std::wstring& GetFont() const { return sFont; }
  void SetFont(const std::wstring& s) { sFont = s; }
  float GetFontSize() const { return fSize; }
  void SetFontSize(float f) { fSize = f; }
  int32_t GetBold() const { return nB; }
  void SetBold(int32_t n) { nB = n; }
  int32_t GetItalics() const { return nI; }
  void SetItalics(int32_t n) { nI = n; }
  int32_t GetUnderline() const { return nU; }
  void SetUnderline(int32_t n) { nU = n; }
  int32_t GetSuperscript() const { return nSup; }
  void SetSuperscript(int32_t n) { nSup = n; }
  int32_t GetSubscript() const { return nSub; }
  void SetSubscript(int32_t n) { nSub = n; }
  int32_t GetSmallCaps() const { return nSC; }
  void SetSmallCaps(int32_t n) { nSC = n; }
  int32_t GetCaps() const { return nC; }
  void SetCaps(int32_t n) { nC = n; }
  const std::wstring& GetColourF() const { return sColourF; }
  void SetColourF(const std::wstring& s) { sColourF = s; }
  const std::wstring& GetColourB() const { return sColourB; }
  void SetColourB(const std::wstring& s) { sColourB = s; }

  const std::wstring& GetBeforeI() const { return sBeforeI; }
  void SetBeforeI(const std::wstring& s) { sBeforeI = s; }
  const std::wstring& GetAfterI() const { return sAfterI; }
  void SetAfterI(const std::wstring& s) { sAfterI = s; }
  const std::wstring& GetBeforeO() const { return sBeforeO; }
  void SetBeforeO(const std::wstring& s) { sBeforeO = s; }
  const std::wstring& GetAfterO() const { return sAfterO; }
  void SetAfterO(const std::wstring& s) { sAfterO = s; }
  const std::wstring& GetBeforeG() const { return sBeforeG; }
  void SetBeforeG(const std::wstring& s) { sBeforeG = s; }
  const std::wstring& GetAfterG() const { return sAfterG; }
  void SetAfterG(const std::wstring& s) { sAfterG = s; }
  const std::wstring& GetBetween() const { return sBetween; }
  void SetBetween(const std::wstring& s) { sBetween = s; }

  bool GetParagraph() const { return bParagraph; }
  void SetParagraph(bool b) { bParagraph = b; }
  teAlignment GetAlignment() const { return eAlignment; }
  void SetAlignment(teAlignment e) { eAlignment = e; }
  float GetIndentNested() const { return fIndentNested; }
  void SetIndentNested(float f) { fIndentNested = f; }
  float GetIndent() const { return fIndent; }
  void SetIndent(float f) { fIndent = f; }
  float GetIndentL() const { return fIndentL; }
  void SetIndentL(float f) { fIndentL = f; }
  float GetIndentR() const { return fIndentR; }
  void SetIndentR(float f) { fIndentR = f; }
  float GetSpaceA() const { return fSpaceA; }
  void SetSpaceA(float f) { fSpaceA = f; }
  float GetSpaceB() const { return fSpaceB; }
  void SetSpaceB(float f) { fSpaceB = f; }

  bool GetTable() const { return bTable; }
  void SetTable(bool b) { bTable = b; }
  bool GetTableB() const { return bTableB; }
  void SetTableB(bool b) { bTableB = b; }
  bool GetTableE() const { return bTableE; }
  void SetTableE(bool b) { bTableE = b; }
  bool GetTableG() const { return bTableG; }
  void SetTableG(bool b) { bTableG = b; }
  bool GetRow() const { return bRow; }
  void SetRow(bool b) { bRow = b; }
  bool GetRowB() const { return bRowB; }
  void SetRowB(bool b) { bRowB = b; }
  bool GetRowE() const { return bRowE; }
  void SetRowE(bool b) { bRowE = b; }
  bool GetCol() const { return bCol; }
  void SetCol(bool b) { bCol = b; }
  bool GetColB() const { return bColB; }
  void SetColB(bool b) { bColB = b; }
  bool GetColE() const { return bColE; }
  void SetColE(bool b) { bColE = b; }
  const std::wstring& GetTableHeadings() const { return sTableHeadings; }
  const std::wstring& SetTableHeadings(const std::wstring& s) { sTableHeadings = s; return sTableHeadings; }
  float GetTableWidth() const { return fTableWidth; }
  void SetTableWidth(float f) { fTableWidth = f; }
  int32_t GetTableWidthUnit() const { return nTableWidthUnit; }
  void SetTableWidthUnit(int32_t n) { nTableWidthUnit = n; }
  float GetCellWidth() const { return fCellWidth; }
  void SetCellWidth(float f) { fCellWidth = f; }
  int32_t GetCellWidthUnit() const { return nCellWidthUnit; }
  void SetCellWidthUnit(int32_t n) { nCellWidthUnit = n; }
  const tcBorder& GetTableBorder() const { return TableBorder; }
  tcBorder& GetTableBorder() { return TableBorder; }

  bool IsHidden() const { return bHidden; }
  void SetHidden(bool b = true) { bHidden = b; }
  void ClearHidden() { bHidden = false; }
  void ToggleHidden() { bHidden = !bHidden; }

  bool HasLuaModifier() const;  // true when the script has more than white space
  const std::wstring& GetLuaModifier() const { return m_sLuaModifier; }
  void SetLuaModifier(const std::wstring& s) { m_sLuaModifier = s; m_sCompiledHandle.clear(); }
  bool HasContentOverride() const { return !m_sContentOverride.empty(); }
  const std::wstring& GetContentOverride() const { return m_sContentOverride; }
  void SetContentOverride(const std::wstring& s) { m_sContentOverride = s; }

  // The style as one line of CSV text (see StyleCSV.cpp for the field order)
  // and back. SetStyleFromCSVString returns false and leaves the style
  // unchanged when the text is not a style text of a known version.
  std::wstring GetStyleAsCSVString() const;
  bool SetStyleFromCSVString(const std::wstring& s);

  // Equal in every formatting member (texts, switches, layout, borders,
  // table and hidden flags, HTML style); the owner and modifier caches are not compared.
  bool SameFormatting(const tcStyle& o) const;

 private:
  // The set that holds the style: not copied, not assigned.
  struct tsOwner {
    tcStyles* p = nullptr;
    tsOwner() = default;
    tsOwner(const tsOwner&) {}
    tsOwner& operator=(const tsOwner&) { return *this; }
  };
  tsOwner m_Owner;
};

// The style of one element type.
// Its target, the element type, is changed through the set that holds the
// style (its look-ups follow it); an assignment takes the other's target too.
class tcStyleElement : public tcStyle {
 public:
  tcStyleElement() = default;
  explicit tcStyleElement(int32_t elementID) : m_nElementID(elementID) {}
  tcStyleElement(const tcStyleElement&) = default;
  tcStyleElement& operator=(const tcStyleElement& o);
  int GetType() const override { return STYLE_ELEMENT; }
  tcStyle* Clone() const override { return new tcStyleElement(*this); }
  int32_t GetElementID() const { return m_nElementID; }
  void SetElementID(int32_t id);

 private:
  friend class tcStyles;
  int32_t m_nElementID = -1;
};

// The style of one attribute of an element type, with its numbering levels
// (level 1, the outermost, first). Its target as an element style's.
class tcStyleAttribute : public tcStyle {
 public:
  tcStyleAttribute() = default;
  tcStyleAttribute(int32_t elementID, int32_t attributeID) : m_nElementID(elementID), m_nAttributeID(attributeID) {}
  tcStyleAttribute(const tcStyleAttribute&) = default;
  tcStyleAttribute& operator=(const tcStyleAttribute& o);
  int GetType() const override { return STYLE_ATTRIBUTE; }
  tcStyle* Clone() const override { return new tcStyleAttribute(*this); }
  int32_t GetElementID() const { return m_nElementID; }
  void SetElementID(int32_t id);
  int32_t GetAttributeID() const { return m_nAttributeID; }
  void SetAttributeID(int32_t id);
  // The other's formatting and numbering levels; the target stays.
  void SetFormattingOf(const tcStyleAttribute& o) {
    tcStyle::operator=(o);
    aAutoNumber = o.aAutoNumber;
  }

  std::vector<tcAutoNumber> aAutoNumber;

 private:
  friend class tcStyles;
  int32_t m_nElementID = -1;
  int32_t m_nAttributeID = -1;
};

// Output order.
enum { ORDER_ELEMENT = 0, ORDER_ATTRIBUTE = 1, ORDER_PCDATA = 2 };

class tcOrderItem {
 public:
  explicit tcOrderItem(bool visible = true) : m_bVisible(visible) {}
  virtual ~tcOrderItem();
  virtual int GetType() const = 0;
  virtual tcOrderItem* Clone() const = 0;
  bool IsVisible() const { return m_bVisible; }
  void SetVisible(bool b) { m_bVisible = b; }

 private:
  bool m_bVisible;
};

// A child element type, in the order of its parent.
class tcOrderElement : public tcOrderItem {
 public:
  explicit tcOrderElement(int32_t elementID = -1, bool visible = true) : tcOrderItem(visible), m_nElementID(elementID) {}
  int GetType() const override { return ORDER_ELEMENT; }
  tcOrderItem* Clone() const override { return new tcOrderElement(*this); }
  int32_t GetElementID() const { return m_nElementID; }

 private:
  // Through the order that holds it (tcElementOrderItems::SetChildElementID),
  // whose look-up by type follows it.
  friend class tcElementOrderItems;
  void SetElementID(int32_t id) { m_nElementID = id; }
  int32_t m_nElementID;
};

// An attribute of the element type whose order holds the item.
class tcOrderAttribute : public tcOrderItem {
 public:
  explicit tcOrderAttribute(int32_t attributeID = -1, bool visible = true) : tcOrderItem(visible), m_nAttributeID(attributeID) {}
  int GetType() const override { return ORDER_ATTRIBUTE; }
  tcOrderItem* Clone() const override { return new tcOrderAttribute(*this); }
  int32_t GetAttributeID() const { return m_nAttributeID; }
  void SetAttributeID(int32_t id) { m_nAttributeID = id; }

 private:
  int32_t m_nAttributeID;
};

// The element's own text and child nodes in document order.
class tcOrderPCDATA : public tcOrderItem {
 public:
  explicit tcOrderPCDATA(bool visible = true) : tcOrderItem(visible) {}
  int GetType() const override { return ORDER_PCDATA; }
  tcOrderItem* Clone() const override { return new tcOrderPCDATA(*this); }
};

// The output order of one element type. Its element type is changed
// through the output order that holds it (its look-up follows it); a copy
// belongs to none.
class tcElementOrderItems {
 public:
  explicit tcElementOrderItems(int32_t elementID = -1) : m_nElementID(elementID) {}
  tcElementOrderItems(const tcElementOrderItems& o);
  tcElementOrderItems& operator=(const tcElementOrderItems& o);
  ~tcElementOrderItems();

  int32_t GetElementID() const { return m_nElementID; }
  void SetElementID(int32_t id);

  int GetNumOrderItems() const { return (int)m_aItems.size(); }
  tcOrderItem* GetOrderItem(int i) const;  // null when out of range
  void AddOrderItem(tcOrderItem* p);       // takes ownership; null is ignored
  void RemoveOrderItem(int i);             // out of range is ignored
  void SwopItems(int a, int b);            // out of range is ignored
  // The child type of the i-th item, an element's (ignored otherwise).
  void SetChildElementID(int i, int32_t elementID);
  // Index of the n-th (1-based; 0 means the first) item of the kind, −1 when missing.
  int FindIndexElement(int32_t elementID, int occurrence = 0) const;
  int FindIndexAttribute(int32_t attributeID) const;
  int FindIndexPCDATA() const;

 private:
  friend class tcOrder;
  // An order of this many items or more finds the first item of a child
  // type through a table (an entry's type in a termbase of a hundred
  // languages holds an item for each), kept as items are added and made
  // again at every other change, never in a look-up: orders are read from
  // several threads.
  static constexpr size_t kIndexedItems = 16;
  void IndexAdded(size_t i);
  void Reindex();
  int32_t m_nElementID;
  std::vector<tcOrderItem*> m_aItems;
  std::unique_ptr<std::unordered_map<int32_t, int>> m_pFirstOfType;
  tcOrder* m_pOwner = nullptr;
};

// The output order of a style set: one tcElementOrderItems per element type.
class tcOrder {
 public:
  tcOrder() = default;
  tcOrder(const tcOrder& o);
  tcOrder& operator=(const tcOrder& o);
  ~tcOrder();

  int GetNumElements() const { return (int)m_aElements.size(); }
  tcElementOrderItems* GetOrderElementByIndex(int i) const;
  tcElementOrderItems* GetOrderElement(int32_t elementID) const;  // null when none
  // The element type's order, created when missing.
  tcElementOrderItems* EnsureOrderElement(int32_t elementID);

  tcOrderItem* AddElementOrderChild(int32_t elementID, int32_t childID, bool visible = true);
  tcOrderItem* AddElementOrderAttribute(int32_t elementID, int32_t attributeID, bool visible = true);
  tcOrderItem* AddElementOrderPCDATA(int32_t elementID, bool visible);
  // Removes the occurrence-th item (1-based; 0 = the first) of the child type.
  void RemoveElementOrderChild(int32_t elementID, int32_t childID, int occurrence = 0);
  void RemoveElementOrderPCDATA(int32_t elementID);
  void RemoveAttributeCompletely(int32_t elementID, int32_t attributeID);
  // Removes the element type's own order and every item that names it.
  void RemoveElementCompletely(int32_t elementID);
  void RemoveOrderElement(int i);
  void Destroy();

 private:
  friend class tcElementOrderItems;
  std::vector<tcElementOrderItems*> m_aElements;
  // The first element order of each element type, made again after every
  // change but an append; only read by the look-ups.
  std::unordered_map<int32_t, tcElementOrderItems*> m_Index;
  void Reindex();
  void Renumber(tcElementOrderItems* items, int32_t elementID);
};

// A mask: item IDs of one attribute list. Nodes carrying a masked value are
// hidden in output rendered with the style set (see tIsMasked). With the
// inclusion flag set the meaning is inverted: only the named values are shown.
class tcMask {
 public:
  tcMask() = default;
  tcMask(int32_t listID, bool included) : bIncluded(included), nListID(listID) {}
  bool IsIncluded() const { return bIncluded; }
  void SetIncluded(bool b) { bIncluded = b; }
  int32_t GetListID() const { return nListID; }
  void SetListID(int32_t id) { nListID = id; }
  bool HasItem(uint32_t id) const;
  void AddItem(uint32_t id);  // no duplicates
  void RemoveItem(uint32_t id);

  bool bIncluded = false;
  int32_t nListID = -1;
  std::vector<uint32_t> aItems;
};

// The masks of a style set, owned, in creation order.
class tcMasks {
 public:
  tcMasks() = default;
  tcMasks(const tcMasks& o);
  tcMasks& operator=(const tcMasks& o);
  ~tcMasks();

  size_t size() const { return m_a.size(); }
  bool empty() const { return m_a.empty(); }
  tcMask* operator[](size_t i) const { return m_a[i]; }
  tcMask* at(size_t i) const { return i < m_a.size() ? m_a[i] : nullptr; }
  void push_back(tcMask* p);  // takes ownership; null is ignored
  void erase(size_t i);       // deletes the mask; out of range is ignored
  void clear();
  std::vector<tcMask*>::const_iterator begin() const { return m_a.begin(); }
  std::vector<tcMask*>::const_iterator end() const { return m_a.end(); }
  // The first mask for the list, null when none.
  tcMask* FindByList(int32_t listID) const;
  // Drops every mask of the list (when the list is deleted).
  void RemoveList(int32_t listID);

 private:
  std::vector<tcMask*> m_a;
};

// A style set.
class tcStyles {
 public:
  explicit tcStyles(const std::wstring& name = std::wstring());
  tcStyles(const tcStyles&) = delete;
  tcStyles& operator=(const tcStyles&) = delete;
  ~tcStyles();

  // A deep copy under another name (the copy is not attached to a structure definition).
  tcStyles* Clone(const std::wstring& name) const;

  const std::wstring& GetName() const { return m_sName; }
  void SetName(const std::wstring& s) { m_sName = s; }
  // Renames the set and announces it (Evt_StyleSetRenamed once the events exist).
  void RenameStyleSet(const std::wstring& s);

  // The structure definition used by the name lookups (not owned).
  void SetDTD(const tcDTD* p) { m_pDTD = p; }
  const tcDTD* GetDTD() const { return m_pDTD; }

  int GetNumStyles() const { return (int)m_aStyles.size(); }
  tcStyle* GetStyle(int i) const;  // null when out of range

  // Takes ownership. A style for the same element type (or element type
  // and attribute) replaces the existing one, which is deleted. Styles
  // without an element ID are refused (deleted) and false is returned.
  bool AddStyle(tcStyle* p);
  // The same for a style whose target no style of the set has (the caller
  // knows): added at the end without a search.
  bool AddStyleOfNewTarget(tcStyle* p);

  tcStyleElement* FindElementStyle(int32_t elementID) const;
  tcStyleElement* FindElementStyleByID(int32_t elementID) const { return FindElementStyle(elementID); }
  tcStyleAttribute* FindAttributeStyle(int32_t elementID, int32_t attributeID) const;
  tcStyleElement* FindElementStyleByName(const std::wstring& elementName) const;
  tcStyleAttribute* FindAttributeStyleByName(const std::wstring& elementName, const std::wstring& attributeName) const;

  // Drops the element type's style, its attributes' styles and its output order.
  void RemoveElementCompletely(int32_t elementID);
  void RemoveAttributeCompletely(int32_t elementID, int32_t attributeID);

  tcOrder& GetOrder() { return m_Order; }
  const tcOrder& GetOrder() const { return m_Order; }
  void SetOrder(const tcOrder& o) { m_Order = o; }
  tcMasks& GetMasks() { return m_Masks; }
  const tcMasks& GetMasks() const { return m_Masks; }

 private:
  std::wstring m_sName;
  const tcDTD* m_pDTD = nullptr;
  std::vector<tcStyle*> m_aStyles;
  tcOrder m_Order;
  tcMasks m_Masks;
  // The first style of each target, as a look through the styles finds it:
  // kept as styles come, made again after a style goes or changes its
  // target, only read by the look-ups (which several threads may make).
  std::unordered_map<int32_t, tcStyleElement*> m_ElementStyles;
  std::unordered_map<uint64_t, tcStyleAttribute*> m_AttributeStyles;
  static uint64_t AttributeKey(int32_t elementID, int32_t attributeID) {
    return ((uint64_t)(uint32_t)elementID << 32) | (uint32_t)attributeID;
  }
  void Index(tcStyle* p, bool replaces);
  void Reindex();
  friend class tcStyleElement;
  friend class tcStyleAttribute;
  void Retarget(tcStyle* p, int32_t elementID, int32_t attributeID);
  // Takes p when it names an element type (and attribute); else deletes it.
  bool Owns(tcStyle* p);
};
