#pragma once
// tcTMXImporter and tcXLIFFImporter open translation memories (TMX) and
// localisation files (XLIFF, 1.x and 2.x) as generic XML documents: the
// file's element tree is kept as nodes under one dictionary and one section,
// with inline markup as nodes, and the document type is "TMX" or "XLIFF".
//   TMX:   the root becomes the one entry "tmx"; header and body are its nodes.
//   XLIFF: the root's attributes go to the section; each "file" is an entry.
//          Any other element of the root (a tool's extension element, before
//          or between the files) is an entry too, in its place, marked with
//          its element name (kXLIFFElementNameAttribute).
// Elements of the format's namespace keep their local names (the prefix the
// file gave them, if any, is kept once for the document); elements of other
// namespaces keep their qualified names, and namespace declarations stay
// attributes where they were. Whitespace alone inside a segment, source,
// target or note is text. Saving writes the tree back as the format's XML,
// with the file's DOCTYPE and processing instructions before the root, the
// entries of every section in order; what the program keeps on an entry
// (tIsBookkeepingAttribute, the headword) or a section (name, options,
// quick links) is left out.
//
// A file whose translation units did not all reach the document (the count
// of unit elements met against those in the tree) is an incomplete load.
#include "import/XMLImporter.h"
#include "import/XMLLayout.h"

class tcTMXXLIFFImporterBase : public tcXMLImporter {
 public:
  int LoadMerge(int& counter) override;
  int LoadDictionary(int& counter) override;
  void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                    const xercesc::Attributes& attrs) override;
  void endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) override;
  // White space between an XLIFF root's elements is kept as the file's
  // layout (kXLIFFRootLayoutProperty), after a comment there with it.
  void characters(const XMLCh* chars, const XMLSize_t length) override;
  // Writes the document back to the data source (through a temporary file).
  int Save(std::vector<tcEntry*>& saved) override;
  // A Cancel of progress once the file's bytes are made replaces nothing:
  // the file there keeps its bytes and the data source stays as it was.
  int SaveAs(const std::wstring& name, tcProgress* progress = nullptr) override;

 protected:
  // Save, looking at progress's Cancel before the file is replaced.
  int SaveWith(tcProgress* progress);
  struct tsFormat {
    const wchar_t* root;         // root element (local name, compared exactly)
    const wchar_t* docType;      // document type
    const wchar_t* sectionName;  // structure element 2
    bool rootIsEntry;            // TMX: the root is the one entry
    const wchar_t* group;        // document properties: "/TMX" or "/XLIFF"
  };
  explicit tcTMXXLIFFImporterBase(const tsFormat& format);
  void ResetLoadState() override;
  void StartRoot(const xercesc::Attributes& attrs, const XMLCh* qname);
  // Stops the parse with a load error when the document element's version
  // is one the format's reading does not know.
  void RefuseVersionNotRead(const xercesc::Attributes& attrs);
  // An element of the XLIFF root other than "file": an entry of its own.
  void StartExtensionEntry(const std::wstring& name, const xercesc::Attributes& attrs);
  bool WhiteSpaceIsText(const tcNode* parent) const override;
  // The format's elements a user adds to a unit (a note, a target, a
  // prop) are in the structure whether or not the file held one, so that
  // the tree's add menu offers them; written with the file's prefix.
  void EnsureAddableElements();
  // A comment or processing instruction between the elements of a unit,
  // the header, the body or the root is kept on the element after it, or
  // at the end of the element it stands in; one in a segment's, a source's,
  // a target's, a note's or a prop's text (among its inline elements, or in
  // one) in that element's content as written (kXMLTextAsWrittenAttribute).
  bool KeepInnerMarkup(const std::wstring& markup) override;
  const wchar_t* FileSpellingGroup() const override;
  // The element whose content keeps markup met in the open element in: a
  // prop, or the outermost text element that holds in (a seg, a source, a
  // target, a note); null where there is none.
  tcNode* TextHolder(tcNode* in) const;
  // The pieces of a content as the format's writer writes them, through a
  // writer in the file's form (write gets it).
  void WriteContentNode(std::wstring& out, const tcNode& n) const override;
  void WriteContentStartTag(std::wstring& out, const tcNode& n) const override;
  void WriteContentText(std::wstring& out, const std::wstring& markup) const override;
  template <class Write>
  void WithContentWriter(Write write) const;
  // The element open now (a node, the entry, the section); null when what
  // is open is not in the tree.
  tcNode* OpenContainer() const;
  // Puts the markup kept so far on node, in the attribute name.
  void PlaceMarkup(tcNode* node, const wchar_t* name);
  // Keeps white space between the elements inside the root (of a TMX
  // file's root, header and body, of its units; of an XLIFF file and
  // everything in it that holds no text) with the markup there; false
  // where it is no such layout.
  bool KeepLayout(const XMLCh* chars, const XMLSize_t length);
  // Whether the white space alone between the children of n is the file's
  // layout (n holds no text, nor is it the XLIFF root).
  bool HoldsLayout(const tcNode* n) const;
  // The same in the xml:space scope open: where white space is preserved,
  // only an element of the format that holds elements alone (a unit, a
  // variant, a group) holds layout.
  bool HoldsLayoutInScope(const tcNode* n) const;
  mutable const tcElement* m_pLayoutElement = nullptr;  // the element type HoldsLayout answered last
  mutable uint32_t m_nLayoutElementChanges = 0;
  mutable bool m_bLayoutElement = false;
  // The run of white space before opened (a child of parent), or at the
  // end of parent (opened null), as the file had it (pending: the white
  // space pending, else none): the place's (m_Layout), else kept on the
  // node (tcXMLLayout).
  void KeepRun(tcNode* parent, tcNode* opened, bool pending);
  tcXMLLayout m_Layout;
  bool m_bUnitLayoutKept = false;
  std::wstring m_sPendingMarkup;      // comments and instructions not yet placed
  tcNode* m_pPendingParent = nullptr;  // the element they stand in
  void StartElementOf(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                      const xercesc::Attributes& attrs);
  static bool HasPrefix(const XMLCh* qname);
  void MarkUnprefixed(tcNode* node);
  tsFormat m_Format;
  bool m_bRootStarted = false;  // the document element was met
  // Whether the parse stands between the XLIFF root's elements.
  bool BetweenRootElements() const;
  std::wstring m_sRootGap;                 // white space since the last element of the root
  std::vector<std::wstring> m_RootLayout;  // before each element of the root, then before its end
  bool m_bRootPrefixed = false;  // the file prefixes the format's elements (<xlf:xliff>)
  std::wstring m_sRootPrefix;    // that prefix ("xlf"), "" where the root has none
  std::wstring m_sExtensionEntry;  // the extension element open as an entry ("" when none)
  uint32_t m_nFileUnits = 0;     // translation units met in the file
  uint32_t m_nUnitsKept = 0;     // of them, those that became nodes of the tree
  // Whether layout white space is text, by the parent's element type (kept
  // while the structure's change count is m_nTextElementsChanges).
  mutable std::vector<std::pair<const tcElement*, bool>> m_TextElements;
  mutable uint32_t m_nTextElementsChanges = 0;
};

// Where a TMX or XLIFF import keeps what the tree does not hold, in the
// document's properties under the format's group ("/TMX", "/XLIFF"): the
// prefix of the format's elements ("xlf" for <xlf:xliff>) and what stands
// before the root (processing instructions, the DOCTYPE).
extern const wchar_t* const kInterchangePrefixProperty;   // "Prefix"
// The document's next node id once the file was read: its nodes have lower
// ids, the elements added since higher ones.
extern const wchar_t* const kInterchangeIDsReadBelowProperty;  // "IDsReadBelow"
extern const wchar_t* const kInterchangePrologProperty;  // "Prolog"
// The root's start tag as written, where the file laid it out otherwise
// than the writer does (tStartTagWorthKeeping); written so while it holds
// the same attributes (tStartTagAsWritten).
extern const wchar_t* const kInterchangeRootTagProperty;  // "RootStartTag"
// " />" where the file ends its empty elements so (more than half of them,
// tsXMLFileForm::emptyTagsEndWithBlank): the writer ends every one so
// (tWriteEmptyTagsWithBlank); else not kept, and "/>" ends them.
extern const wchar_t* const kInterchangeEmptyTagProperty;  // "EmptyElementEnd"
// The elements the file writes empty with an end tag rather than as an
// empty-element tag (tsXMLFileForm::emptyWithEndTag, "seg target "): the
// writer writes them so (tWriteEmptyElementsWithEndTag).
extern const wchar_t* const kInterchangeEmptyEndTagProperty;  // "EmptyWithEndTag"
// "'" where the file gives its attribute values in single quotes rather
// than double ones (tsXMLFileForm::singleQuotes): the writer writes them so
// (tWriteValuesInSingleQuotes); else not kept, and double quotes.
extern const wchar_t* const kInterchangeQuoteProperty;  // "AttributeQuote"
// The character references the file writes for characters it rather
// writes so than as they are (tsXMLFileForm::characterReferences,
// "&#xA0;&#9;"): the
// writer writes those characters so in text and values
// (tWriteCharactersAsReferences).
extern const wchar_t* const kInterchangeReferencesProperty;  // "CharacterReferences"
// Each text and start tag of a file that spells alike things in more than
// one way, where it spells them otherwise than the ways above
// (tsXMLFileForm::spellings): the writer writes each back as written while
// it says the same (tWriteSpellingsAsWritten); else not kept.
extern const wchar_t* const kInterchangeSpellingsProperty;  // "SpellingsAsWritten"
// Where the file spelt more of its texts and tags otherwise than most
// than are kept (tsXMLFileForm::spellingsCut) and its open could not tell
// the user (the read was left until the window showed the document), what
// the open would have named (tSpellingsCutDetails: the bytes kept, how
// many were left out, the first of them): the next save says so
// (tSpellingsCutSaveText); else not kept.
extern const wchar_t* const kInterchangeSpellingsCutProperty;  // "SpellingsCut"
// ">" where the file writes a greater-than sign of its texts and values as
// it is rather than "&gt;" (tsXMLFileForm::greaterThanAsIs): the writer
// writes it so (tWriteGreaterThanAsIs); else not kept, and "&gt;".
extern const wchar_t* const kInterchangeGreaterThanProperty;  // "GreaterThan"
// The general entities of the internal subset that the file's texts and
// values refer to, each name and how often (tsXMLFileForm::entityReferences,
// "org 3 sig 1"): a save writes their text and says so first
// (tEntityReferencesQuestion); else not kept.
extern const wchar_t* const kInterchangeEntityReferencesProperty;  // "EntityReferences"
// The entities of the internal subset whose references the writers write
// back where their texts stand (tsXMLFileForm::entityReferencesKept, "org
// sig", tWriteEntityReferences); else not kept.
extern const wchar_t* const kInterchangeKeptEntitiesProperty;  // "EntityReferencesKept"
// What all of an interchange file tells of its spelling (its line end, how
// its empty elements end, its quotes, the characters it writes as
// references, its entities' references) kept in the document's properties
// of group.
// Its spellings are taken over (they may be many megabytes), not copied.
void tKeepInterchangeFileSpelling(tcDocument& doc, const wchar_t* group, tsXMLFileForm&& whole);
// The white space an XLIFF file has between its root's tags, as written
// (line ends as line feeds): before each element of the root and before
// the root's end tag, "|" between them ("RootLayout"). The writer puts it
// back where the elements are the file's; an element added goes on a line
// of its own.
extern const wchar_t* const kXLIFFRootLayoutProperty;  // "RootLayout"
// The attribute of an XLIFF entry that stands for another element of the
// root: that element's qualified name.
extern const wchar_t* const kXLIFFElementNameAttribute;  // "nomyra-element"
// An element written without a prefix in a file that prefixes the format's
// elements (an XHTML <b> in no namespace among <xlf:...> elements): the
// model keeps its local name, as it keeps the format's, and this attribute
// ("1") on its node, so that it is written back without the prefix, in the
// namespace it had (none, or the default one in scope).
extern const wchar_t* const kXMLUnprefixedAttribute;  // "nomyra-unprefixed"

class tcTMXImporter : public tcTMXXLIFFImporterBase {
 public:
  tcTMXImporter();
};

class tcXLIFFImporter : public tcTMXXLIFFImporterBase {
 public:
  tcXLIFFImporter();
};

// The XML text of a TMX or XLIFF document (UTF-8), written from its tree
// in the XML version the file was read in (kXMLVersionProperty). dropped,
// when given, gets the number of characters an XML 1.0 file could not hold
// and left out; references the number of cross-references between entries
// (made in the program), which the formats have no element for;
// markupDropped the notes and props written without the comments or
// instructions kept in them, their text changed since.
std::string tGenerateTMXXLIFF(const tcDocument& doc, size_t* dropped = nullptr, size_t* references = nullptr,
                              tsKeptMarkupDropped* markupDropped = nullptr);
// What the writer writes of node's content from its child firstChild on (a
// text or CDATA node: of the node itself), as the saved file has it: the
// file's element names and prefix, its attributes by their names in the
// file's order, its escaping and XML version, and its markup spelt as the
// file spells it (empty elements ended, values quoted, entities, characters
// and a greater-than sign referred to as the saved file does, each text and
// tag the file spelt otherwise than most of it as the save writes it back:
// tPartSpeltAsWritten). The comments and instructions the file kept in and around it
// are left out (they are hidden attributes of the nodes); the rest is the
// file's text of that content.
std::wstring tInterchangeContentXML(const tcDocument& doc, const tcNode& node, int firstChild = 0);

// Before node leaves the tree of a TMX or XLIFF document (a unit, a
// variant, a note deleted): the comments and processing instructions the
// file had before it (kXMLMarkupBeforeAttribute) stay where they stood,
// kept before the element after it or, after the last, at the end of its
// parent, with the white space around them; only the run of white space
// right before the node goes with it. Nothing for a node that keeps none,
// or of another document.
void tKeepMarkupBeforeLeavingNode(tcDocument& doc, const tcNode& node);
// The run of white space the writer puts before the end tag of node (an
// element of a TMX or XLIFF document read from a file that was laid out)
// where node keeps none: its place's, after its last element; false for
// another document, or one that keeps no layout.
bool tInterchangeEndRun(const tcDocument& doc, const tcNode& node, std::wstring& run);
