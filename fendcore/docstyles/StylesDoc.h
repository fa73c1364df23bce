#pragma once
// Style operations that work on a document and its node tree: masks,
// automatic numbering, change notices, default styles and checks.
#include <cstdint>
#include <string>
#include <vector>

class tcDocument;
class tcDTD;
class tcNode;
class tcStyle;
class tcStyles;
class tcElement;
class tcAttribute;
struct tsStyleValues;
class wxInputStream;
class wxOutputStream;

// True when the node carries a value that a mask of the set hides (see tcMask).
bool tIsMasked(const tcNode* node, const tcStyles* styles);
// True when the node or one of its ancestors is masked.
bool tIsMaskedOrInMasked(const tcNode* node, const tcStyles* styles);

// Numbers the automatic-number attributes (default type "autonumber") of the
// node's children, each element type counted 1, 2, 3 ... among its siblings,
// and of the node itself among its siblings.
void CalculateAutoNumbering(tcNode* node);
// Numbers the parent's children of one element type; true when a value changed.
bool CalculateAutoNumberingForElement(tcNode* parent, uint32_t elementID);
// The numbering text of the node in the style set: for the first
// automatic-number attribute of the node's element whose style has levels,
// the value written in the scheme of the node's nesting level (the number of
// ancestors of the same element type; deeper levels use the last scheme).
// Shown when the level says "always", or, with "breadth", when the parent has
// two or more children of the type, or, with "depth", when this or an
// enclosing level of the type has two or more. With withOuter the numbers
// of the enclosing nodes of the same type come first, joined by ".".
std::wstring tGetAutoNumbersString(const tcNode* node, const tcStyles* styles, bool withOuter);

// Change notices. Each marks the document's styles changed and dirty;
// with notify it triggers the event (Evt_StylesChanged with (document,
// null), as every trigger of it: its handlers take the document alone;
// Evt_MasksChanged with (document, set)).
void tStyleChanged(tcDocument* doc, tcStyle* style, bool notify);
// markChanged: mark the styles changed and the document dirty;
// notify: trigger Evt_StylesChanged with (document, null).
void tStyleSetsChanged(tcDocument* doc, bool markChanged, bool notify);
void tMasksChanged(tcDocument* doc, tcStyles* set, bool notify);

// The document's style sets held by a window for its lifetime (its pages
// point at their styles): the change poll takes another session's style
// sets in only once no window holds them. A window that outlives the
// document (one destroyed at a later idle pass) lets go of nothing.
class tcStyleSetsInUse {
 public:
  explicit tcStyleSetsInUse(tcDocument* doc);
  ~tcStyleSetsInUse();
  tcStyleSetsInUse(const tcStyleSetsInUse&) = delete;
  tcStyleSetsInUse& operator=(const tcStyleSetsInUse&) = delete;

 private:
  tcDocument* m_pDoc;
  uint32_t m_nDocument = 0;  // its number (tcDocument::GetNumber)
};

// A deep copy of the set under a new name (attached to the same structure).
tcStyles* tCloneStyleSet(const tcStyles* set, const std::wstring& name);
// Which element types of a document write their children in place, as
// inline elements of their text (tIsInlineNode): those that take text,
// unless they hold an entry's structure (a section, an entry, a language
// of terms), or the document has nodes of the type and none of them holds
// text of its own beside its children (a term group of a termbase, a unit
// whose text is the blanks between its parts). Learnt by one walk of the
// tree on first use, so that a document whose order places everything
// already is never walked; one serves every style set and every step of
// an import's end (tCreateDefaultStyles, tPlaceInlineElementsInText) as
// long as the tree and its sections stay as they are.
class tcInlineHolders {
 public:
  explicit tcInlineHolders(const tcDocument* doc) : m_pDoc(doc) {}
  bool Holds(const tcElement* e);
  // Every element type that has the child has it as an inline element.
  bool OnlyInline(const tcElement* child);

 private:
  void Learn();
  void Note(const tcNode* node);

  const tcDocument* m_pDoc;
  bool m_bKnown = false;
  std::vector<uint32_t> m_Structure;  // sorted
  // By the element type's number (g_ElementNumbers): 0 no node of the
  // type, 1 nodes and none holding text of its own, 2 one that does.
  std::vector<uint8_t> m_Nodes;
};

// Gives every element type and attribute of the document's structure a
// style in the set (texts between occurrences ", ", attribute styles with a
// blank before them) and an output order holding every child relation,
// attribute and, where allowed, the text, all visible. An element type that
// takes text gets no items for its children: they are inline elements
// (tIsInlineNode), written in place among its text by the text item, and
// the attributes of an element that is inline wherever it stands are
// placed hidden (formatting, not text). That holds where the text is the
// element's content: not for a section's, an entry's or a term language's
// type, nor for a type whose nodes in the document hold no text beside
// their children (a termbase's term group, a unit holding blanks between
// its parts). Existing styles and order items are kept. holders: what an
// earlier step learnt of the same document (none: learnt here).
void tCreateDefaultStyles(tcDocument* doc, tcStyles* set, tcInlineHolders* holders = nullptr);
// What a structure holds at one moment: its element types, each one's
// attributes and child types, and whether it takes text.
struct tsStructureItems {
  std::vector<uint64_t> items;  // sorted
  static tsStructureItems Of(const tcDTD& dtd);
  bool Has(uint64_t item) const;
};
// The same for what the structure has gained since it held before (the
// field types an import into an existing document brings): every style set
// of the document gives those their styles and places in the output order
// as a new document's import does, and what the document had before keeps
// what the user made of it.
void tCreateDefaultStylesSince(tcDocument* doc, const tsStructureItems& before);

// An inline code of another tool (a TMX or XLIFF bpt, ept, it, ph, a TBX
// bpt or ept) holds that tool's formatting (<b>, {\b}), no text a reader
// reads: its text gets an item in the set's order that is not shown, and
// the elements it holds (a subflow's text) items that are, where the order
// had none.
void tPlaceAsNativeCode(tcStyles& set, const tcElement* element);
// An element that holds another tool's codes apart from the text (XLIFF
// 2's "originalData", which the codes' markers stand for) is not shown
// where the orders of the set place it.
void tPlaceOutOfSight(tcStyles& set, const tcElement* element);
// For a style set an import has just made, whose order placed every child
// type as it came (a segment's codes each an item of its own, written
// apart from the text): the inline elements go in place among the text and
// their attributes are not shown, as tCreateDefaultStyles has them.
void tPlaceInlineElementsInText(tcDocument* doc, tcStyles& set, tcInlineHolders* holders = nullptr);

// The document forms of the style set-up helpers: every style set of the
// document gets the style (created when missing).
void tAddStyleElement(tcDocument* doc, const tcElement* element, const tsStyleValues& v);
void tAddStyleAttribute(tcDocument* doc, const tcElement* element, const tcAttribute* attribute,
                        const tsStyleValues& v);

// Repairs: drops styles, order items and masks that name element types,
// attributes or lists the structure no longer has, and adds missing
// element and attribute styles (tCreateDefaultStyles). Problems found are
// appended to messages; returns the number of repairs.
int tCheckStyles(tcDocument* doc, std::vector<std::wstring>* messages = nullptr);
// Drops mask item IDs that are not items of the mask's list. Returns the number of repairs.
int tCheckLabelSets(tcDocument* doc, std::vector<std::wstring>* messages = nullptr);

// Attaches the document's structure to every style set (name lookups).
void tAttachStyleSets(tcDocument* doc);

// Colour schemes of the current style set (see Colours.h for the file
// form). Names: "Element" (text colour of the element's style),
// "Element.background", "Element::Attribute" and
// "Element::Attribute.background". Loading sets the named colours that
// match a style of the current set (creating no styles), marks the styles
// changed and returns false only when the file cannot be read. Saving
// writes every valid colour of the current set.
bool tLoadColours(tcDocument* doc, const std::wstring& path);
// notice and error: as tWriteColourFile's.
bool tSaveColours(const tcDocument* doc, const std::wstring& path, std::wstring* notice = nullptr,
                  std::wstring* error = nullptr);

class tcAttribute;
class tcDTD;
class tcDictionary;
class tcEntry;
class tcLanguage;
class tcStyleAttribute;

// Visibility in a style set's output order. A node is visible when it is
// not masked and its parent element's order list shows it: its element's
// item (text nodes, and elements the list has no item for: the text item)
// is there and visible; a parent element
// without an order list hides nothing. With ancestors, every node above it
// up to its entry must be visible too. A null style set hides nothing; a
// null node is not visible.
bool tIsVisible(const tcNode* node, const tcStyles* styles, bool ancestors = false);
// The document form: a null style set stands for the document's current one.
bool tIsVisible(const tcNode* node, const tcDocument* doc, const tcStyles* styles, bool ancestors = false);
// The attribute's item in the node's order list is there and visible (and,
// with ancestors, the node is visible).
bool tIsAttributeVisible(const tcNode* node, const tcAttribute* attribute, const tcStyles* styles,
                         bool ancestors = false);
bool tIsAttributeVisible(const tcNode* node, const tcDocument* doc, const tcAttribute* attribute,
                         const tcStyles* styles, bool ancestors = false);
// An attribute holding a value is visible.
bool tHasVisibleAttributes(const tcNode* node, const tcStyles* styles);
// The nearest sibling after / before the node that is visible, masked or
// not masked (null when none).
tcNode* tGetNextVisibleSibling(const tcNode* node, const tcStyles* styles);
tcNode* tGetPreviousVisibleSibling(const tcNode* node, const tcStyles* styles);
tcNode* tGetNextMaskedSibling(const tcNode* node, const tcStyles* styles);
tcNode* tGetPreviousMaskedSibling(const tcNode* node, const tcStyles* styles);
tcNode* tGetNextUnmaskedSibling(const tcNode* node, const tcStyles* styles);
tcNode* tGetPreviousUnmaskedSibling(const tcNode* node, const tcStyles* styles);

// Puts each element type's order list into the structure's order: the
// attributes in the element's order, then the text, then the child types
// in relation order; items the structure does not know keep their order at
// the end. Visibility is kept.
void tSetStyleOrderToDTDOrder(tcStyles* styles, const tcDTD* dtd);

// The numbering text of the node's value of an automatic-number attribute
// under the levels of the attribute style (looked up in styles when null),
// as tGetAutoNumbersString writes it.
std::wstring tGetAutoNumberString(const tcNode* node, const tcAttribute* attribute, const tcStyleAttribute* style,
                                  bool withOuter = false, const tcStyles* styles = nullptr);
// The number written in the scheme of the style's level (0-based, deeper
// levels use the last); empty without levels, for a hidden level or a
// number below 1.
std::wstring tGetAutoNumberStringOverrideNumber(const tcNode* node, const tcAttribute* attribute,
                                                const tcStyleAttribute* style, int number, int level);
// The homonym number renumbering would give the entry: its 1-based place
// among the section's exact homonyms, 0 when it has none. The attribute and
// style set are not needed for plain numbers and may be null.
int tGetRecalculatedHomNum(const tcLanguage* section, const tcEntry* entry, const tcAttribute* attribute,
                           const tcStyles* styles);
// Recalculates the automatic numbers of every node of the entry / of every
// entry of the dictionary.
void tFixAutoNumbering(tcEntry* entry);
void tFixAutoNumbering(tcDictionary* dictionary);

// The document's style sets and current index in the stream form of
// styles/StylesStream.h. Reading replaces the document's style sets only
// when the whole form reads.
bool tWriteStyleSets(wxOutputStream& out, const tcDocument& doc);
bool tReadStyleSets(wxInputStream& in, tcDocument& doc);
