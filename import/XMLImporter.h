#pragma once
// tcXMLImporter: the XML reader that every XML importer shares. It is an IO
// back-end (tcIO) and, at the same time, the handler of every event of a
// Xerces-C SAX2 parser.
//
// The class itself reads the program's own XML format (document element
// "halvorlexicon", written by the core "xml" exporter) and any XML file
// whose elements map onto a dictionary, its sections, entries and nodes.
// Importers of other formats derive from it and override the content
// handlers (startElement, endElement, characters, endDocument) while
// keeping the parser set-up, the text rules, the declaration handlers and
// the error reports:
//
//   - LoadDictionary prepares an empty document and calls LoadMerge;
//     LoadMerge runs the parser over m_sDatasource (see ParseDatasource).
//   - CreateReader / DestroyReader give a derived importer the same parser
//     set-up (features, safety limits, local-only entity resolution) when it
//     runs its own LoadMerge.
//   - ImportStep reports progress and checks for cancellation; call it
//     between entries. It never yields to the event loop (the caller holds
//     the document's write lock).
//   - EnsureElement and SetAttributeFromText grow the structure and store
//     attribute values by type; TextFromXML unescapes parser text.
//
// Load results: LoadMerge and LoadDictionary return 0 when the document has
// a dictionary afterwards and -1 otherwise; problems are load errors.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "import/XMLFileForm.h"
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>

#include "common/KeptLayout.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/NodeTools.h"
#include "fendcore/base/XMLEscape.h"
#include "import/XMLNamespaces.h"
#include "import/XMLReaderFactory.h"

class tcDocument;
class tcDictionary;
class tcLanguage;
class tcNode;
class tcEntry;
class tcDTD;
class tcElement;
class tcAttribute;
class tcAttrList;
class tcLabelSet;
class tcProperties;
class tcRefLabelSet;
class tcReferences;
class tcStyles;
class tcInlineHolders;
class tcOrder;
class tcStyleAttribute;
class tcXMLEntityResolver;

// Preprocessing switches: carried with the options and shown in the options
// dialog; no import step reads them.
struct tsXMLPreprocessOptions {
  bool bRemoveLeadingWhitespace = false;
  bool bCombineEntryLines = false;
  bool bStripEntryTags = false;
};

// The options of an XML import, kept under "/Importers/XML".
struct tsXMLImportOptions {
  std::wstring sStyleBetween = L",";
  bool bAutoSort = true;
  bool bPreferPCDATAToSecondChild = false;
  bool bVisibleLogging = false;
  tsXMLPreprocessOptions Preprocess;
};
// Reads the options from the settings store (defaults where unset).
void tReadXMLImportOptions(tsXMLImportOptions& options);
// The settings group of the options.
#define XMLIMPORT_OPTIONS_PATH L"/Importers/XML"

// The XML version of an interchange file (TBX, TMX, XLIFF), kept in the
// format's group of the document's properties as "XMLVersion" ("1.1"; not
// set for 1.0) so that saving writes the version that was read: XML 1.1
// holds control characters as character references, XML 1.0 holds none.
extern const wchar_t* const kXMLVersionProperty;  // "XMLVersion"
// kXMLNoNamespaceAttribute and kXMLElementPrefixAttribute: fendcore/model/NodeTools.h.
// An attribute a TBX, TMX or XLIFF file gives an empty value (equiv="",
// mq:lastchanginguser="", target="") is kept in its place as "nomyra-empty-1",
// "nomyra-empty-2" ... holding its name, since a value cannot be empty in
// the model; the writer puts name="" back there, or the value the node has
// been given of that name since (written there, not again after).
extern const wchar_t* const kXMLEmptyAttributePrefix;  // "nomyra-empty-"
// The name of the file's empty attribute that a keeps, or "" when a keeps
// none.
std::wstring tXMLEmptyAttributeName(const tcNode& n, const tcAttribute* a);
// The comments and processing instructions that stand before an element
// of an interchange file and at the end of an element's children:
// kXMLMarkupBeforeAttribute and kXMLMarkupEndAttribute (common/KeptLayout.h).
// A text of an interchange file holding comments or processing
// instructions (a TBX field's, a TMX note's or prop's, an XLIFF note's):
// the node keeps its text as ever, and this attribute its content as
// written, comments and instructions in their places; the writers write
// that while the text is the same (a TBX term keeps it in "termMarkup").
extern const wchar_t* const kXMLTextAsWrittenAttribute;  // "nomyra-text-as-written"
// True when XML content as written holds a comment or a processing
// instruction.
bool tHoldsCommentOrInstruction(const std::wstring& xml);
// The plain text of a node's text nodes and sections, those of its inline
// elements among them, as the user reads it (what a save's warning names a
// text by): a code holding another tool's native code (RTF, HTML) is no
// text of it, but the marker the preview and the entry list show: in a TMX
// or XLIFF segment (codeMarkers) "[bpt 1]" (tSegmentReadingText), in a TBX
// field a bpt's or an ept's "[bpt 1]" (tTBXCodeMarker).
std::wstring tInterchangePlainText(const tcNode& node, bool codeMarkers);
// The texts a save wrote without the comments or instructions kept in
// them, because the text was changed after the file was read: how many,
// and the first (as it is now).
// And the terms written as plain text without the inline elements the
// file had in them (a highlight, a foreign word), which no longer had a
// place in the changed text: how many, and the first.
struct tsKeptMarkupDropped {
  size_t count = 0;
  std::wstring first;
  size_t elements = 0;
  std::wstring firstWithElements;
  void Note(const std::wstring& text) {
    if (count++ == 0) first = text;
  }
  void NoteElements(const std::wstring& text) {
    if (elements++ == 0) firstWithElements = text;
  }
};
// The save warnings for them (empty for none).
std::wstring tKeptMarkupDroppedText(const tsKeptMarkupDropped& dropped);
std::wstring tKeptElementsDroppedText(const tsKeptMarkupDropped& dropped);
// Whether XML content as written holds an element's tag.
bool tHoldsElementTag(const std::wstring& xml);
// How a writer of an interchange file writes it: its declaration and what
// becomes of the characters its version cannot hold. Texts go through
// Escape, which adds up what was left out.
struct tsInterchangeXMLForm {
  bool xml11 = false;
  std::wstring standalone;  // the file's declaration's: "yes", "no" or none
  tsXMLEscapeCount count;
  std::wstring Declaration() const {
    return std::wstring(L"<?xml version=\"") + (xml11 ? L"1.1" : L"1.0") + L"\" encoding=\"UTF-8\"" +
           (standalone.empty() ? L"" : L" standalone=\"" + standalone + L"\"") + L"?>\n";
  }
  void Escape(std::wstring& out, const std::wstring& text, bool attribute) {
    tAppendXMLEscaped(out, text, attribute ? teXMLPlace::Attribute : teXMLPlace::Text,
                      xml11 ? teXMLUnfit::Reference : teXMLUnfit::Drop, &count);
  }
  // A CDATA node's text (as the file had it, no percent markup) as a
  // section; as escaped text where a section cannot carry it: a character
  // the file's XML cannot hold as it is (the file would not read again), a
  // carriage return (a reader makes it a line feed).
  void CDATA(std::wstring& out, const std::wstring& text);
  // XML content as written without its tags, comments and processing
  // instructions: its text, escaped as this form escapes a text (a CDATA
  // section's text too). Kept content fits a text while this is the same
  // for both. With tags, the elements' tags stay (a segment's content with
  // its inline elements).
  // An element left empty compares as one tag (<g id="1"></g> as
  // <g id="1"/>): a writer writes either.
  std::wstring TextOf(const std::wstring& xml, bool tags = false) const;
  // Kept content as written with its tags, in order, replaced by those of
  // written (the same content as the writer writes it now, where it gave an
  // element another id than the file: one an element written before has);
  // false when the two do not hold as many tags.
  static bool WithTagsOf(const std::wstring& kept, const std::wstring& written, std::wstring& out);
  // Whether kept content as written is written (UTF-8, as a writer wrote
  // it) with comments and processing instructions put in between its
  // constructs: its text and tags are then those of written, character by
  // character, and so is TextOf with tags and WithTagsOf's content.
  static bool IsWithMarkupBetween(const std::wstring& kept, std::string_view written);
  // A text changed since the file was read, as the writer writes it now
  // (written), with the comments and processing instructions of its kept
  // content as written that stand where the text is as it was: in the run
  // before the first change and in the run after the last, each in its
  // place there (out). Those inside the changed part have no place left and
  // are not carried: how many is the result (0 when all went back).
  static size_t CarryUnchangedMarkup(const std::wstring& kept, const std::wstring& written, std::wstring& out);
  // A text (as this form writes it, no markup) changed since the file gave
  // it as kept (its text with inline elements, comments and instructions):
  // kept with the changed characters replaced, every element, comment and
  // instruction where it stood (out). Characters only added between a run
  // of text and an element's tag go into that run where the element stands
  // in more elements than the run (the run outside it). False when one
  // stood between the changed characters, or where characters were only
  // added between two elements, two runs in as many elements, at the
  // text's edge beside one, or beside a comment or instruction alone, so
  // that their place in the new text is not known.
  bool CarryMarkupAroundChange(const std::wstring& kept, const std::wstring& text, std::wstring& out) const;
  // The text children of node (text nodes, CDATA sections) as this form
  // writes them, appended to out, and their plain text to plain (when
  // given); false, at the first element child, when it has one.
  bool TextChildren(std::wstring& out, const tcNode& node, std::wstring* plain = nullptr);
};
// The form of the document's file, by the version kept in group.
tsInterchangeXMLForm tInterchangeXMLForm(const tcDocument& doc, const wchar_t* group);
// Notes in the document's properties that the file read was XML 1.1.
// And its declaration's standalone ("XMLStandalone": "yes" or "no"; not set
// where the declaration has none), written back likewise.
extern const wchar_t* const kXMLStandaloneProperty;  // "XMLStandalone"
// The comments and processing instructions after the document element, as
// written, a line each ("Epilog" in the format's group); the writers put
// them after the root again.
extern const wchar_t* const kXMLEpilogProperty;  // "Epilog"
// The white space before each of them as the file wrote it, "|" between
// (tReadXMLFileEpilogRuns), where any is other than the line end the
// writers put there; kept with the epilog and written with it while the
// epilog holds as many.
extern const wchar_t* const kXMLEpilogRunsProperty;  // "EpilogRuns"
// Keeps in the document's properties under group the runs before the
// comments and instructions after the root of the file at path.
void tKeepInterchangeEpilogRuns(tcProperties& props, const wchar_t* group, const std::wstring& path,
                                const tsXMLFileForm& form);
// The white space the file ends with after its last markup, as written
// (tReadXMLFileTail; "" when it ends on the markup): the TBX, TMX and XLIFF
// writers end the file so again, where without it the file ends with a line
// end.
extern const wchar_t* const kXMLTrailingSpaceProperty;  // "TrailingSpace"
// What a TBX, TMX or XLIFF writer puts after the root's end tag, from the
// properties of the format's group: the epilog (kXMLEpilogProperty) on
// lines of its own, or after the runs the file had before each
// (kXMLEpilogRunsProperty), then the file's end as the file read had it
// (kXMLTrailingSpaceProperty); a document not read from a file, or read
// before the end was kept, ends with a line end after the root.
std::wstring tInterchangeFileEnd(tcProperties* props, const wchar_t* group);
void tKeepInterchangeXMLVersion(tcDocument& doc, const wchar_t* group, bool xml11,
                                const std::wstring& standalone = std::wstring());
// The save warning for characters an XML 1.0 file could not hold (empty
// for none).
std::wstring tInterchangeLeftOutText(size_t dropped);

// Text from the parser as a wide string (len: code units; npos: up to the
// terminator). Null gives an empty text.
std::wstring tXMLChToWide(const XMLCh* s, size_t len = std::wstring::npos);
// The same appended to out.
void tAppendXMLChAsWide(std::wstring& out, const XMLCh* s, size_t len = std::wstring::npos);
// Text from the parser in the model's percent markup: tTextToPercentMarkup,
// but a carriage return stays as it is. The parser made every line end of
// the file a line feed, so a carriage return it hands over was a character
// reference ("&#xD;"): data.
std::wstring tXMLTextToPercentMarkup(const std::wstring& text);
// Appends parser text to out as the model's percent markup: "%" doubled,
// and with lineBreaks each line feed as "%n"; without, line feeds stay as
// they are. The parser made every line end of the file a line feed, so a
// carriage return it hands over was a character reference ("&#xD;"): data,
// kept as it is either way. One pass, no temporary string.
void tAppendXMLChAsMarkup(std::wstring& out, const XMLCh* s, size_t len, bool lineBreaks = true);
// The same straight into the model's packed form (PackedText.h): the bytes
// tPackTextAppend gives for what tAppendXMLChAsMarkup makes, with no wide
// text between.
void tAppendXMLChAsPackedMarkup(std::string& out, const XMLCh* s, size_t len, bool lineBreaks = true);
// The same packed into room, which is only ever grown (never cut back, so
// that each text does not have its bytes zeroed first), reused from text
// to text: the packed bytes, valid until room is next changed.
std::string_view tPackXMLChAsMarkup(std::string& room, const XMLCh* s, size_t len, bool lineBreaks = true);
// True when the text is empty or only blanks, tabs and line feeds (a
// carriage return from the parser was a character reference: data).
bool tXMLChIsLayout(const XMLCh* s, size_t len);
// A name from the parser compared with an ASCII name without converting
// it: exactly, or with letters in either case (other characters compare
// by their lower case, as towlower gives it).
bool tXMLNameIs(const XMLCh* name, const char* ascii);
// The same with a wide name of characters up to U+FFFF (a format's own names).
bool tXMLNameIs(const XMLCh* name, const wchar_t* text);
bool tXMLNameIsNoCase(const XMLCh* name, const char* ascii);
// Text from the parser with the importer's second unescaping (the five
// entities of XML once, tXMLUnescaped, then "&apos;" and "&quot;" once
// more), which own-format files written before the format marked its plain
// escaping need.
std::wstring tXMLUnescapeXMLCh(const XMLCh* s, size_t len = std::wstring::npos);
// A wide string as parser text (UTF-16).
std::u16string tWideToXMLCh(const std::wstring& s);
// Attributes of a start tag in document order: (qualified name, value).
typedef std::vector<std::pair<std::wstring, std::wstring>> tXMLAttrList;
// A start tag's attributes in the order the file gave them, the last of a
// name (an own-format file's names mapped to one) winning in the first
// one's place: an interchange file is written back in that order.
class tcFileAttributes {
 public:
  void Set(const std::wstring& name, const std::wstring& value) {
    const auto at = m_Index.emplace(name, m_Items.size());
    if (at.second)
      m_Items.emplace_back(name, value);
    else
      m_Items[at.first->second].second = value;
  }
  tXMLAttrList::const_iterator begin() const { return m_Items.begin(); }
  tXMLAttrList::const_iterator end() const { return m_Items.end(); }

 private:
  tXMLAttrList m_Items;
  std::map<std::wstring, size_t> m_Index;
};
// "1", "yes", "y", "true", "t" are true; "0", "no", "n", "false", "f" false
// (case-sensitive); anything else is false after an assertion report.
bool tXMLStringToBool(const std::wstring& s);
// A base-10 integer filling the whole text (optional sign); false otherwise.
bool tXMLParseInt(const std::wstring& s, int64_t& out);

// Deepest nesting of elements an import builds (deeper trees would strain
// every recursive walk of the document).
constexpr size_t kXMLImportMaxDepth = 512;
// Most kinds of element, and of attribute, one file may add to the
// document's structure (a structure grows in quadratic time with its kinds;
// interchange formats use a few dozen, dictionary structures a few hundred
// elements with some attributes each).
constexpr size_t kXMLImportMaxNewElements = 1000;
constexpr size_t kXMLImportMaxNewAttributes = 4000;

// Cross-reference records of the own format (collected while reading).
struct tsRefTarget {
  uint32_t nID = 0;       // the sense's ID in the file ("refsense"); 0 for "reference" or no ID
  std::wstring sTarget;   // headword
  std::wstring sSenses;   // sense numbers
  int32_t nHomonym = -1;  // -1 when none was given
  tcLanguage* pSection = nullptr;
};
struct tsRefGroup {
  bool bByText = true;    // "reftypegroup": by headword; else "reflemma", by nLemmaID
  uint32_t nLemmaID = 0;  // target entry's ID in the file; 0 for no ID
  std::wstring sType;
  std::vector<tsRefTarget> aTargets;
};
struct tsRefRecord {
  tcReferences* pReferences = nullptr;
  std::vector<tsRefGroup> lemmalist;
};

// Where a format fixes the order of an element's children: each child's
// rank, lower first. A structure learns its child relations in the order a
// file first shows them (a unit with a target before any with a
// seg-source gives source, target, seg-source), and a child added later (a
// target a script adds, a term note from the tree's menu) goes where the
// relations put it; ranked, it lands where the format's readers expect it.
struct tsChildRank {
  const wchar_t* child;
  int rank;
};
struct tsChildOrder {
  const wchar_t* parent;
  std::vector<tsChildRank> ranks;
  // The children are matched by their local name, whatever their prefix
  // (the data categories of a TBX dialect's namespace).
  bool anyPrefix = false;
  // Without anyPrefix, the rank of a child of another namespace (a
  // prefixed name: a tool's or a module's element); -1 keeps its place.
  int otherRank = -1;
};
// Sorts each named parent's relations of ranked children among their own
// places, stably; children of equal rank and children not ranked keep
// their order and places.
void tOrderChildRelations(tcDTD& dtd, const std::vector<tsChildOrder>& orders);

class tcXMLImporter : public tcIO, public xercesc::DefaultHandler {
 public:
  tcXMLImporter();
  ~tcXMLImporter() override;

  // tcIO.
  // Stores the path; returns 1 (nothing is opened here).
  int OpenDatasource(const std::wstring& path) override;
  std::wstring GetDatasource() const override;
  // Parses the data source into the attached document.
  int LoadMerge(int& counter) override;
  // Gives the still empty document the dictionary skeleton, then LoadMerge.
  int LoadDictionary(int& counter) override;

  // ContentHandler.
  void characters(const XMLCh* chars, const XMLSize_t length) override;
  void endDocument() override;
  void endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) override;
  void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                    const xercesc::Attributes& attrs) override;
  void setDocumentLocator(const xercesc::Locator* locator) override { m_pLocator = locator; }
  // ErrorHandler: each report becomes one load error with file, line and column.
  void warning(const xercesc::SAXParseException& e) override;
  void error(const xercesc::SAXParseException& e) override;
  void fatalError(const xercesc::SAXParseException& e) override;
  // Processing instructions before the document element are kept (m_sProlog).
  void processingInstruction(const XMLCh* target, const XMLCh* data) override;
  // LexicalHandler.
  void comment(const XMLCh* chars, const XMLSize_t length) override;
  void startCDATA() override;
  void endCDATA() override;
  void startDTD(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId) override;
  void endDTD() override;
  // The entity budget (tcXMLEntityBudget) follows the references in content.
  void startEntity(const XMLCh* name) override;
  void endEntity(const XMLCh* name) override;
  // DeclHandler.
  void elementDecl(const XMLCh* name, const XMLCh* model) override;
  void attributeDecl(const XMLCh* eName, const XMLCh* aName, const XMLCh* type, const XMLCh* mode,
                     const XMLCh* value) override;
  void internalEntityDecl(const XMLCh* name, const XMLCh* value) override;
  void externalEntityDecl(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId) override;
  // DTDHandler.
  void notationDecl(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId) override;
  void unparsedEntityDecl(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId,
                          const XMLCh* notationName) override;

  // Structure from instances and declarations: finds or creates the
  // element and makes sure it may stand under the parent (declarations pass
  // no parent node). Null for an empty name.
  tcElement* EnsureElement(const std::wstring& name, tcElement* parentElement, tcNode* parentNode, int constraint);
  // Stores a value read from the file by the attribute's type (list values
  // by item ID or item text, several items split at the list separator).
  // An unknown attribute name is ignored.
  void SetAttributeFromText(tcNode* node, const std::wstring& name, const std::wstring& value);
  // The same with the node's attribute of that name found already (null:
  // ignored).
  void SetAttributeFromText(tcNode* node, tcAttribute* a, const std::wstring& name, const std::wstring& value);
  // The element's attribute of that name (implied text), created when missing.
  tcAttribute* EnsureAttribute(const std::wstring& name, tcElement* e);
  // Resolves the collected cross-references (at the end of the document).
  void ResolveReferences();

  tsXMLImportOptions& Options() { return m_Options; }
  const tsXMLImportOptions& GetOptions() const { return m_Options; }
  // True after the user cancelled through the progress interface.
  bool WasCancelled() const { return m_bCancelled; }
  // True when the document does not hold the whole file (see ImportOpening.h).
  virtual bool IsIncompleteLoad() const { return m_bIncomplete; }
  // The read of all of the file for its spelling waits until the window
  // that opens it has shown the document: the import leaves it to the
  // document as its pending read (tcDocument::SetPendingRead) instead of
  // reading it beside the parse.
  void ReadFileSpellingAfterShow() { m_bSpellingAfterShow = true; }
  // True when reading stopped before the end of the file (a fatal parse
  // error, a cancelled or abandoned parse), not just left parts of it out.
  bool LoadStoppedEarly() const { return m_bStoppedEarly; }

  // Parse positions of the own-format reader.
  enum {
    POS_OUTSIDE = 0,     // outside the dictionary element
    POS_DICTIONARY = 1,  // inside the dictionary element
    POS_SECTION = 2,     // inside a section element
    POS_ENTRY = 3,       // at the top level of an entry
    POS_NODE = 4,        // inside a node below the entry
  };

 protected:
  // Every element and field of the new document gets a style and its place
  // in the output order, its text included (tCreateDefaultStyles): the
  // setting-up the window gives a document it opens, so that a document
  // read without it (a script's, a conversion's) previews and exports
  // what the window shows. holders: what the end's earlier steps learnt
  // of the document's inline elements (none: learnt here), one walk of the
  // tree for every style set.
  void CompleteNewDocumentStyles(tcInlineHolders* holders = nullptr);
  // Parser set-up shared with derived importers: a reader with the
  // features of every XML import, the security manager, the local-only
  // entity resolver (created into m_pResolver) and this object installed as
  // every handler, its scanner chosen for m_sDatasource (see
  // tcXMLReader::ChooseScannerFor). DestroyReader deletes both.
  xercesc::SAX2XMLReader* CreateReader();
  void DestroyReader();
  // The reader's scanner for m_sDatasource, the resolver telling which DTD
  // reads as empty.
  void ChooseScanner();
  // True when the file being read (or read last) declared XML 1.1.
  bool FileDeclaresXML11() const { return m_pReader ? m_pReader->DeclaresXML11() : m_bFileXML11; }
  // The file's declaration's standalone ("yes", "no", empty).
  std::wstring FileStandalone() const { return m_pReader ? m_pReader->Standalone() : m_sFileStandalone; }
  // Parses m_sDatasource with m_pReader (created when missing, destroyed
  // afterwards; a large file on a thread of its own, see SAXPipeline.h),
  // stopping early when the user cancels. Exceptions of the parser become
  // load errors. Returns false when parsing could not run.
  bool ParseDatasource();
  // Every content event of the parser passes through this gate before the
  // importer's handlers see it (it is the reader's content handler): the
  // depth cap (StopParse when one more open element would nest deeper than
  // kXMLImportMaxDepth) and the budget of attribute characters hold for
  // every importer, also once an importer takes no more elements, so a
  // hostile file ends in milliseconds whatever the importer does; and after
  // AbandonParse the parse ends at the next element or text. Where the
  // reader leaves namespaces to it (tcXMLReader::HandlerResolvesNamespaces)
  // it resolves them (tcXMLNamespaceScope), so the importer's handlers see
  // what Xerces' own namespace processing gives; a tag that breaks the
  // rules of namespaces ends the parse with Xerces' own fatal error for the
  // file (ResolvedFatalError), and so does any fatal error of such a parse.
  class tcContentGate : public xercesc::ContentHandler {
   public:
    explicit tcContentGate(tcXMLImporter& owner) : m_Owner(owner) {}
    void characters(const XMLCh* chars, const XMLSize_t length) override;
    void endDocument() override;
    void endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) override;
    void ignorableWhitespace(const XMLCh* chars, const XMLSize_t length) override;
    void processingInstruction(const XMLCh* target, const XMLCh* data) override;
    void setDocumentLocator(const xercesc::Locator* locator) override;
    void startDocument() override;
    void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                      const xercesc::Attributes& attrs) override;
    void startPrefixMapping(const XMLCh* prefix, const XMLCh* uri) override;
    void endPrefixMapping(const XMLCh* prefix) override;
    void skippedEntity(const XMLCh* name) override;

    // In a parse whose namespaces this gate resolves, the error Xerces'
    // own namespace processing gives first for the file in place of e (the
    // parse without it can not tell of a prefix bound nowhere); e itself
    // where that finds none.
    xercesc::SAXParseException ResolvedFatalError(const xercesc::SAXParseException& e);
    bool Resolves() const { return m_bResolving; }

   private:
    void StopWhenAbandoned();
    // A tag that breaks or may break the rules of namespaces: Xerces' own
    // first error for the file where it lies at or before the parse's
    // place ends the parse (fatalError, then tcXMLParseStop); else the
    // parse goes on with what the scope resolved.
    void NamespaceError();
    // The first error of Xerces' namespace processing for the file, asked
    // once a parse; false when there is none.
    bool FirstNamespaceError();
    tcXMLImporter& m_Owner;
    size_t m_nDepth = 0;  // elements open now
    bool m_bResolving = false;
    tcXMLNamespaceScope m_Scope;
    const xercesc::Locator* m_pLocator = nullptr;
    int m_nAskedXerces = 0;  // 0 not yet, 1 it found an error, -1 none
    tsXMLParseErrorAt m_XercesError;
  };
  // Ends the parse at once: records the reason as a load error, ignores
  // the rest of the file and throws tcXMLParseStop out of the handler.
  [[noreturn]] void StopParse(const std::wstring& reason);
  // Whether the data source is a file that opens for reading; when not, a
  // load error says which file and why.
  bool SourceOpensForReading();
  // Counts a kind of element or attribute the file adds to the structure;
  // past kXMLImportMaxNewElements or kXMLImportMaxNewAttributes a running
  // parse stops (StopParse).
  void CountNewElement();
  void CountNewAttribute();
  // Marks the parse of one file as running for its scope, counting anew.
  class tcParseScope {
   public:
    explicit tcParseScope(tcXMLImporter& owner) : m_Owner(owner) {
      m_Owner.m_bParsing = true;
      m_Owner.m_nElementsAdded = m_Owner.m_nAttributesAdded = 0;
    }
    ~tcParseScope() { m_Owner.m_bParsing = false; }

   private:
    tcXMLImporter& m_Owner;
  };
  // Takes no more of the file after a problem already reported as a load
  // error: the load is incomplete, and the parse ends at the next event.
  void AbandonParse() {
    m_bFinished = true;
    m_bIncomplete = m_bStoppedEarly = true;
  }
  // The load error of a parse that ended out of memory: the item over the
  // parser's limit (kXMLParseMaxItemChars), or the memory.
  std::wstring OutOfMemoryText() const;
  // Between entries: reports progress (at most a few times a second) and
  // returns false when the user cancelled; the parse then stops.
  bool ImportStep();
  // Text of parser strings: as the parser gives it, except in own-format
  // files written before the format marked its plain escaping, which get
  // the second unescaping of tXMLUnescapeXMLCh.
  std::wstring TextFromXML(const XMLCh* s, size_t len = std::wstring::npos) const {
    return DoubleUnescaping() ? tXMLUnescapeXMLCh(s, len) : tXMLChToWide(s, len);
  }
  bool DoubleUnescaping() const { return m_bOwnFormat && !m_bPlainEscaping; }
  // The name of a start or end tag as TextFromXML gives it, taken from the
  // few names met last (a document uses a few names over and over), so a
  // tag costs no conversion and no allocation. Valid until the next call.
  const std::wstring& TagName(const XMLCh* s);
  // The name an element of the file gets in the model: its local name in
  // the document element's namespace (or none), else its qualified name, so
  // an extension element keeps its prefix (a writer declares nothing new).
  const XMLCh* ElementNameOf(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) const {
    return InRootNamespace(uri) ? localname : qname;
  }
  // No namespace, or the document element's. Asked for every start and end
  // tag: compared in one pass that stops at the first unit that differs.
  bool InRootNamespace(const XMLCh* uri) const {
    if (!uri || !*uri) return true;
    const char16_t* own = m_sRootNamespace.c_str();
    size_t i = 0;
    while (own[i] && own[i] == static_cast<char16_t>(uri[i])) ++i;
    return own[i] == 0 && uri[i] == 0;
  }
  // The model's name of an attribute named in an own-format file: "id"
  // there is the node ID, so an attribute the model calls "id" (the ids of
  // interchange files) is written as kOwnXMLIDAttributeName (ExportXML.h).
  std::wstring FileAttributeName(const std::wstring& name) const;
  // Attributes of a start tag, in document order (qualified name, value
  // unescaped).
  void ReadAttributes(const xercesc::Attributes& attrs, tXMLAttrList& out) const;
  // The same into the first slots of `slots` (grown when short), whose
  // strings keep their memory from tag to tag; how many were read.
  size_t ReadAttributesInto(const xercesc::Attributes& attrs, tXMLAttrList& slots) const;
  void ReadAttribute(const xercesc::Attributes& attrs, size_t i, std::pair<std::wstring, std::wstring>& out) const;
  // The value of the last occurrence of an attribute, null when absent.
  static const std::wstring* FindAttr(const tXMLAttrList& attrs, const std::wstring& name);
  // Checks required values in order: adds the catalogue's text of the key
  // beside the first one that is missing (null) as a load error and returns
  // false; true when none is.
  bool RequireAll(std::initializer_list<std::pair<const void*, const char*>> checks);
  // A new dictionary node (structure element 1) installed as the
  // document's dictionary; null (with a load error, parsing abandoned)
  // when the structure cannot make one. The parse stops (StopParse) when
  // this import has a dictionary already.
  tcDictionary* CreateDictionaryNode();
  // Pushes the white-space mode of an "xml:space" value: "preserve" true,
  // "default" false, anything else nothing.
  void PushSpaceMode(const std::wstring& value);
  // Creates an attribute with the given default type and value type when
  // the element lacks one of that name; returns the element's attribute.
  tcAttribute* CreateAttribute(tcElement* e, const std::wstring& name, int defType, int type);
  // Keeps on node, an element of the format's own namespace, the prefix of
  // its qname where that is not rootPrefix, its root's
  // (kXMLElementPrefixAttribute, or the attribute named). Only in a
  // document the file makes: a file merged into another one does not write
  // its root, whose declaration the prefix may need, and its elements take
  // the document's prefix.
  void KeepOwnPrefix(tcNode* node, const XMLCh* qname, const std::wstring& rootPrefix,
                     const wchar_t* attribute = kXMLElementPrefixAttribute);
  // The element's attribute of the name (FindAttributeByName's), through
  // an index of the names of each element met: it is asked for every
  // attribute of every start tag, and an element can have thousands of
  // kinds of attribute. An element's index is made again when its count
  // of attributes is not the one indexed; the importer forgets them all
  // where it deletes attributes or elements (ForgetAttributeNames).
  tcAttribute* AttributeNamed(tcElement* e, const std::wstring& name);
  void ForgetAttributeNames() { m_AttributeNames.clear(); }
  struct tsAttributeNames {
    int count = -1;
    std::unordered_map<std::wstring, int> index;  // the first of each name
  };
  std::unordered_map<const tcElement*, tsAttributeNames> m_AttributeNames;
  // A log line of the importer's work on the structure, written while its
  // logging is on (the "VisibleLogging" option).
  void VisibleLog(const wchar_t* fmt, ...);
  // A node ID read from the file: installed on the node when no other node
  // of the document has it (the node keeps its fresh ID otherwise), and
  // kept from being assigned again.
  void TakeFileID(tcNode* node, uint32_t id);
  // Appends text to the parent (merging with a last text child) and lets
  // the parent's element hold text.
  void AppendText(tcNode* parent, const std::wstring& text);
  // The same for parser text, in the percent markup (tAppendXMLChAsMarkup);
  // a new text node takes it packed, with no wide text between.
  void AppendXMLChAsMarkup(tcNode* parent, const XMLCh* chars, size_t length);
  // The model's text from unescaped parser text. The files this class
  // reads itself (the own format, the node model's raw XML) hold the
  // model's text: it is taken as written (zero-width space markers
  // removed). Importers of interchange files (m_bPlainTextFile) read plain
  // text: it is stored in the percent markup (tXMLTextToPercentMarkup, a
  // carriage return kept: it came from a character reference); outside
  // xml:space="preserve" and unless the content text is data
  // (m_bTextIsData), a run of white space holding line feeds or tabs
  // becomes one blank.
  std::wstring ApplyTextRules(std::wstring text) const;
  // The own format's texts of a node once it closes: in the model's percent
  // markup (tPercentMarkupFromFile).
  void FinishOwnTexts(tcNode* node);
  // True when white space alone directly inside parent is text of the
  // format (a translation's segment), whatever else its element holds.
  virtual bool WhiteSpaceIsText(const tcNode* parent) const { return false; }
  // A comment or processing instruction inside another program's document
  // (markup: as the file wrote it) where the importer keeps what stands
  // there as written (a TBX header): true when it took it. The tree holds
  // neither, so one not taken is left out with a warning.
  virtual bool KeepInnerMarkup(const std::wstring& markup) { return false; }
  // The file's form as all of it tells it (its line ends, how it spells
  // its markup), kept in the document's properties of this group
  // (tKeepInterchangeFileSpelling; null: not kept) once the import's parse
  // is done (m_pFileForm, read beside the parse), or, where the window
  // asked for it (ReadFileSpellingAfterShow), once it has shown the
  // document (its pending read); the form of its head was kept when the
  // root began.
  virtual const wchar_t* FileSpellingGroup() const { return nullptr; }
  void FinishFileForm();
  // The reader of the file's form, begun beside the parse unless the
  // window waits with it.
  std::unique_ptr<tcXMLFileFormReader> MakeFileFormReader() const;
  std::unique_ptr<tcXMLFileFormReader> m_pFileForm;
  bool m_bSpellingAfterShow = false;
  // A reference in the content to an external entity that was not read
  // (a missing file, or one refused: taken as empty, the load warned):
  // the tree holds no trace of it, whatever the importer. The load is
  // incomplete (saving over the file asks first), and its error, once a
  // parse, names the entity. Called by the reader itself, so no importer
  // can leave it out.
  void NoteContentEntityNotRead(const std::wstring& systemId);
  // After a parse whose DTD was read as empty (not at hand, a URL, or
  // refused): the entities the file's text refers to that it declares
  // nowhere else were those of the DTD, and the parser, which does not
  // validate, left them out without a word. The load is then incomplete,
  // and its error names them.
  void NoteEntitiesOfTheDTDNotRead();
  // The load's warning, once, that a comment, or a processing instruction
  // (its target), inside the document was left out.
  void NoteCommentNotKept();
  void NoteInstructionNotKept(const std::wstring& target);
  // A text holding comments or processing instructions (a TBX field's, a
  // TMX seg's, note's or prop's, an XLIFF source's, target's or note's,
  // among its inline elements or inside one) keeps its content as written:
  // the writer's output of its content, each comment where it stood. The
  // holder is the element whose content it is; what the file has given of
  // it so far, as the writer writes it (WrittenSince), is what covers
  // the content as written up to the last comment. Lost: the content did
  // not go on as written so far, and the markup is not kept.
  tcNode* m_pTextAsWrittenIn = nullptr;
  std::wstring m_sTextAsWritten;
  std::wstring m_sTextAsWrittenCovers;
  bool m_bTextAsWrittenLost = false;
  // Where the covered content stands in the holder's tree, so that the
  // content at the next comment is written from there on, not from the
  // holder's start (a segment of thousands of comments is read in linear
  // time). A level per element from the holder down to the open one it
  // went into: the children written whole before the covered text's
  // length mark (then the next child's start tag, or the text), the last
  // of them (an element put in between shows as another there), and at
  // the deepest level the text node last written, up to its packed length.
  struct tsWrittenLevel {
    const tcNode* node = nullptr;
    int children = 0;
    const tcNode* lastWhole = nullptr;
    size_t mark = 0;
  };
  struct tsWrittenCursor {
    std::vector<tsWrittenLevel> levels;
    const tcNode* text = nullptr;
    size_t textBytes = 0;
  };
  tsWrittenCursor m_TextAsWrittenAt;
  // The content of holder as the format's writer writes it, what the file
  // has given of it so far while open (an element in it) is still being
  // read: the elements from holder's last child down to open without
  // their end tags. Gives the length of the covered content it goes on
  // from (what it shares with it) and in tail the rest; at, where it ends.
  size_t WrittenSince(const tcNode& holder, const tcNode* open, std::wstring& tail, tsWrittenCursor& at) const;
  // The pieces of a content as the format's writer writes them: a node
  // whole, the start tag of an element whose content follows, a text node's
  // text (model percent markup, any part of it that ends between two of
  // its characters).
  virtual void WriteContentNode(std::wstring& out, const tcNode& n) const {}
  virtual void WriteContentStartTag(std::wstring& out, const tcNode& n) const {}
  virtual void WriteContentText(std::wstring& out, const std::wstring& markup) const {}
  // Markup met in the open element in, inside the content of holder: kept
  // in holder's content as written (false: it has no place).
  bool KeepTextAsWritten(tcNode* holder, tcNode* in, const std::wstring& markup);
  // An element inside the content being kept ends. One left empty that a
  // comment stood in (<g id="1"><!-- x --></g>) is written as <g id="1"/>:
  // the content as written keeps its end tag, and goes on from there.
  void TextElementEnded(const tcNode& element);
  // Ends the content being kept: with kept (its element's end was read) it
  // goes on its element (PlaceTextAsWritten) while the content went on as
  // written so far; else what it took is left out, and the load says so.
  void EndTextAsWritten(bool kept);
  virtual void PlaceTextAsWritten(tcNode& holder, const std::wstring& xml);
  // True for layout white space between elements: a run of blanks only,
  // under a parent whose element holds no text, outside xml:space="preserve".
  bool DropAsLayout(const tcNode* parent, const std::wstring& text) const;

  // Own format (own-format start tags by block and position).
  void OwnStartElement(const std::wstring& name, const xercesc::Attributes& attrs);
  void StartDictionaryElement(const std::wstring& name, const xercesc::Attributes& attrs);
  void StartDTDBlockElement(const std::wstring& name, const xercesc::Attributes& attrs);
  void StartStyleSet(const xercesc::Attributes& attrs);
  void StartStyleSetBlockElement(const std::wstring& name, const xercesc::Attributes& attrs);
  void StartSectionElement(const std::wstring& name, const xercesc::Attributes& attrs);
  void StartEntryElement(const std::wstring& name, const xercesc::Attributes& attrs);
  // The structure block's elements, one each.
  void StartDocProperty(const tXMLAttrList& all, const std::wstring* name);
  void StartSpecialType(const tXMLAttrList& all);
  void StartDTDList(const std::wstring* id, const std::wstring* name);
  void StartDTDListItem(const std::wstring* id, const std::wstring* name);
  void StartListLabelSet(const std::wstring* name);
  void StartListLabel(const tXMLAttrList& all, const std::wstring* name);
  // xreftypes (block) or one xreftype: the file's types replace a new
  // document's default ones.
  void StartRefType(bool block, const std::wstring* id, const std::wstring* name);
  void StartRefLabelSet(const std::wstring* name);
  void StartRefLabel(const tXMLAttrList& all);
  // The style-set block's elements, one each.
  void StartOrder();
  void StartOrderElement(const tXMLAttrList& all);
  void StartOrderItem(const tXMLAttrList& all);
  void StartStyle(const tXMLAttrList& all);
  void StartStyleAutoNumber(const tXMLAttrList& all);
  // The scope's white-space mode of an "xml:space" value (position: the
  // parse position whose end pops it).
  void PushScopeSpaceMode(int position, const std::wstring& value);
  // The dictionary's section of the file's name (the first without one),
  // made when missing (with the file's ID; kept in file order without
  // auto-sorting); null when none can be made (parsing abandoned).
  tcLanguage* FileSection(const std::wstring& name, uint32_t fileID);
  // The special types the structure block declared for the section (its
  // ID in the file) into the section's descriptors.
  void ApplySpecialTypes(tcLanguage* section, uint32_t fileSectionID);
  // The first entry element names the structure's entry element; another
  // name later abandons the parse (false).
  bool TakeEntryElementName(const std::wstring& name);
  // An element of the entry's name beside element 4 moves onto it; false
  // (parsing abandoned) when the document has nodes of it.
  bool MergeIntoEntryElement(const std::wstring& name, tcElement* e4, tcElement* other);
  // The entry element's attributes the file names (a homonym number as the
  // model's homonym attribute).
  void CreateEntryAttributes(tcElement* entryElement, const tcFileAttributes& extra);
  // EnsureElement's parts: a new element of the name (its usual ID and
  // class, a style), the order items of a new relation in every style set,
  // and the relation that fits a child added at the end of parentNode
  // (-1 when none does).
  tcElement* NewStructureElement(const std::wstring& name, bool fromInstance);
  void AddOrderChildInEverySet(tcElement* parentElement, tcElement* child);
  int FitRelationAtEnd(tcElement* parentElement, tcNode* parentNode, const tcElement* child);
  void StartNodeElement(const std::wstring& name, const xercesc::Attributes& attrs);
  void StartReferencesElement(const std::wstring& name, const xercesc::Attributes& attrs);
  void StartReferenceGroupElement(const std::wstring& name, const xercesc::Attributes& attrs);
  // Element declarations of files that are not in the own format.
  void GenericElementDecl(const std::wstring& name, const std::wstring& model);
  // elementDecl's steps: a structure element (1 the root, 2 a section, 4
  // an entry) given the declared name; the first two declarations of a
  // file not in the own format; the own format's structure elements (true
  // when the declaration was one); the declared element's children related
  // to it (false, with a load error, when one can't be), and a new
  // document's children put in the declared order.
  void RenameStructureElement(uint32_t id, const std::wstring& name);
  void ForeignElementDecl(const std::wstring& name, const std::wstring& model);
  // An attribute declaration of a file in a foreign format (name, type as
  // declared, default's kind, default value).
  struct tsAttributeDecl {
    std::wstring name, type, mode, value;
  };
  void ForeignAttributeDecl(tcElement* e, const std::wstring& elementName, const tsAttributeDecl& d);
  // What the declared type makes of the attribute: the ATTRFLAG_DTD_NAME
  // flag for an id, a reference or a name of an entity or notation; the
  // items of an enumeration, in a list made of one where it is new (existed:
  // the attribute was there before, and keeps its type).
  void ApplyDeclaredType(tcAttribute* a, const std::wstring& elementName, const tsAttributeDecl& d, bool existed);
  // Applies the attribute declarations that came before the element's.
  void ApplyPendingAttributeDecls(const XMLCh* elementName);
  // With the structure taken from the elements: the declared type of an
  // attribute made from the first element that carries it, where the DTD
  // declared it for an element it never declared (an internal subset that
  // gives a format's element an attribute of a tool's own).
  void ApplyDeclaredTypeOfElementless(tcElement* e, tcAttribute* a);
  bool OwnStructureElementDecl(const std::wstring& name, const std::wstring& model);
  bool RelateDeclaredChildren(tcElement* e, const std::wstring& name, const std::wstring& model,
                              std::vector<std::wstring>& declaredChildren);
  void OrderChildrenAsDeclared(tcElement* e, const std::vector<std::wstring>& declaredChildren);
  // Relates one part of a content model to the declared element; false
  // (with a load error) when the declared element is missing.
  bool RelateModelPart(const std::wstring& element, std::wstring part, bool pcdata);
  // An element type this import made because a content model named it,
  // which the DTD never declared: it takes what the file gives it (text,
  // children, attributes) as a type no DTD names. The base's types take
  // text wherever a file has some; an importer that gives text only to the
  // types it makes itself makes this one take it too.
  virtual void TakeElementNamedOnly(tcElement* e) {}
  void ApplyEntryRoles(const std::wstring& element, tcAttribute* a);
  void DiscardAttributeMetadata();
  // The comments a file of ours writes: a mark of how it was written (true
  // when the comment was one), and the metadata of the next attribute
  // declaration ("ATTDATA": type, list, default kind, direction; a load
  // error and none kept when one of them is not one of ours).
  bool TakeFormatMark(const std::wstring& raw);
  void ReadAttributeMetadata(const std::wstring& raw);
  void ResolveRefByID(tcReferences* refs, tsRefGroup& group);
  void ResolveRefByText(tcReferences* refs, tsRefGroup& group);

  // ---- state (see the member notes)
  const xercesc::Locator* m_pLocator = nullptr;
  int32_t m_nParsePosition = POS_OUTSIDE;
  bool m_bFinished = false;            // start tags are ignored from now on
  bool m_bIncomplete = false;          // the document does not hold the whole file
  bool m_bStoppedEarly = false;        // reading stopped before the end of the file
  // Kinds of element and attribute this parse added to the structure, and
  // whether a parse runs (the caps stop only a running parse).
  size_t m_nElementsAdded = 0;
  size_t m_nAttributesAdded = 0;
  bool m_bParsing = false;
  bool m_bIDAttributeIsNodeID = true;  // "id" gives node IDs, not attributes
  bool m_bInCDATA = false;
  bool m_bKeepCDATA = false;  // CDATA sections become CDATA nodes
  std::wstring m_sIDAttributeName = L"id";
  std::unique_ptr<std::wstring> m_psDictionaryElement;  // element 1's name once known
  std::unique_ptr<std::wstring> m_psSectionElement;     // element 2's name once known
  std::unique_ptr<std::wstring> m_psEntryElement;       // element 4's name once known
  std::wstring m_sReferencesElement = L"References";
  tcDictionary* m_pDictionary = nullptr;  // null after parsing means failure
  tcLanguage* m_pCurrentlanguage = nullptr;
  tcNode* m_pCurrentEntry = nullptr;
  std::deque<bool> m_PreserveSpaceStack;  // true: xml:space="preserve"
  bool m_bPlainTextFile = false;          // the file's text and values are plain text
  bool m_bKeepEmptyAttributes = false;    // attributes of empty values kept (kXMLEmptyAttributePrefix)
  bool m_bTextIsData = false;             // line breaks and tabs of the file's text are kept
  bool m_bPlainEscaping = false;          // own format: the file marks single escaping
  bool m_bPlainStyleTexts = false;        // own format: style texts as they are, not backslashed
  bool m_bIgnoreElementDecls = false;
  bool m_bIgnoreAttributeDecls = false;
  // The structure grows from the elements the file holds, and its DOCTYPE
  // goes back with it as written (TBX, TMX, XLIFF): an internal subset that
  // gives an element of the format's DTD attributes of a tool's own declares
  // them before the structure has the element, which is no fault of the file.
  bool m_bStructureFromElements = false;
  tsXMLImportOptions m_Options;
  // Attribute metadata announced by an "ATTDATA" comment.
  std::unique_ptr<std::wstring> m_psMetaListName;
  std::unique_ptr<int32_t> m_pnMetaDataType;
  std::unique_ptr<int32_t> m_pnMetaDefaultType;
  std::unique_ptr<bool> m_pbMetaRightToLeft;
  std::unique_ptr<tcXMLEntityResolver> m_pResolver;  // alive only while parsing
  std::unique_ptr<tcXMLReader> m_pReader;           // likewise (uses m_pResolver)
  bool m_bFileXML11 = false;                        // the reader's answer, kept when it goes
  std::wstring m_sFileStandalone;                   // likewise
  std::unique_ptr<tcContentGate> m_pGate;           // likewise (the reader's content handler)
  std::unique_ptr<tcXMLEntityBudget> m_pEntityBudget;  // likewise
  // Where the walk of a parent node's children over its element's child
  // relations stood after its last child (EnsureElement), so that each new
  // child costs constant time: the children walked, the relation reached and
  // the number of relations then.
  struct tsChildWalk {
    int nChildren = 0;
    int nRelation = 0;
    int nRelations = 0;
  };
  // The structure's element of a name (FindElementByName) as found last,
  // good while the structure and its change count are the same.
  struct tsKnownElement {
    const tcDTD* dtd = nullptr;
    uint32_t change = 0;
    tcElement* element = nullptr;
  };
  tcElement* ElementOf(const std::wstring& name, tsKnownElement& known);
  // FindElementByName, kept with the tag name when name is one TagName gave.
  tcElement* FindElementNamed(const std::wstring& name);
  // What is known of the element of a name TagName gave; null for another name.
  tsKnownElement* KnownElementOf(const std::wstring& name);
  struct tsStackItem {
    tcNode* pNode;
    std::wstring sElement;
    tsChildWalk walk;
    tsKnownElement known = {};  // sElement's element
  };
  std::deque<tsStackItem> m_NodeStack;  // open nodes, innermost last
  struct tsPendingListBinding {
    tcAttribute* pAttribute;
    std::wstring sList;
  };
  std::vector<tsPendingListBinding> m_PendingListBindings;
  bool m_bInSpecialTypes = false;
  bool m_bInReferences = false;
  bool m_bInDTDBlock = false;
  bool m_bInStyleSetBlock = false;
  bool m_bZeroWidthSpaces = false;
  bool m_bNewDocument = false;
  bool m_bOwnFormat = false;
  bool m_bDocumentEnded = false;
  bool m_bListValuesByText = false;
  bool m_bAwaitDictionaryAttribute = true;
  bool m_bInitFailed = false;
  std::wstring m_sInitError;
  // What stands before the document element, as written: comments,
  // processing instructions (a schema's xml-model) and the DOCTYPE
  // ("<!DOCTYPE name SYSTEM ...>" with its internal subset), a line each;
  // empty when nothing does.
  std::wstring m_sProlog;
  // The DOCTYPE being read: its internal subset's declarations and
  // comments, as the file declared them (what a parameter entity brought in
  // as its declarations; the external subset is not part of it).
  bool m_bInDTD = false;
  int m_nDTDEntityDepth = 0;  // 1 inside the external subset (the entity "[dtd]")
  static bool IsExternalSubset(const XMLCh* entity) {
    return entity && std::u16string_view(reinterpret_cast<const char16_t*>(entity)) == u"[dtd]";
  }
  std::wstring m_sInternalSubset;
  // (The own format's subset is its structure, read as such, not kept.)
  bool InInternalSubset() const { return m_bInDTD && m_nDTDEntityDepth == 0 && !m_bOwnFormat; }
  // " PUBLIC ... ..." or " SYSTEM ...", empty for neither.
  static std::wstring ExternalID(const XMLCh* publicId, const XMLCh* systemId);
  bool m_bRootSeen = false;
  bool m_bRootEnded = false;  // the document element has closed
  // The comments and processing instructions after the document element,
  // as written, a line each.
  std::wstring m_sEpilog;
  // Keeps m_sEpilog in the document's properties (a new document's).
  void KeepEpilog(const wchar_t* group);
  bool m_bInstructionDropped = false;  // a processing instruction inside the document was met
  bool m_bCommentDropped = false;      // likewise a comment
  bool m_bEntityNotReadTold = false;   // NoteContentEntityNotRead said so
  // The general entities the parse met declarations of (internal subset,
  // DTD), for NoteEntitiesOfTheDTDNotRead.
  std::unordered_set<std::wstring> m_DeclaredEntities;
  std::u16string m_sRootNamespace;  // the document element's namespace URI
  std::string m_sPackedScratch;  // the text of one parser event, packed as the model holds it, reused
  std::vector<tcAttribute*> m_AttributesFound;  // a start tag's attributes, reused
  tXMLAttrList m_AttrsRead;                     // a start tag's attributes as read, slots reused
  std::vector<std::pair<std::wstring, std::wstring>*> m_AttrsKept;  // those kept, in the file's order
  std::vector<std::pair<std::wstring, std::wstring>*> m_AttrsByName;  // the same by name
  std::vector<const std::pair<std::wstring, std::wstring>*> m_AttrsLater;  // a name's later ones, left out
  struct tsTagName {
    std::u16string raw;  // as the parser gives it
    std::wstring name;
    tsKnownElement known;  // name's element
  };
  tsKnownElement m_EntryElementKnown;  // the entry element's, for m_sEntryElementKnown
  std::wstring m_sEntryElementKnown;
  static constexpr size_t kTagNames = 16;
  tsTagName m_TagNames[kTagNames];
  uint64_t m_TagKeys[kTagNames] = {};  // each slot's length and first three units, compared first
  size_t m_nTagNames = 0;      // slots in use
  size_t m_nNextTagSlot = 0;   // the slot a new name takes once all are in use
  bool m_bTagNamesDouble = false;  // DoubleUnescaping() when they were made
  bool m_bCancelled = false;

  // One importer may read one file after another (a script's IO object,
  // a reader kept for several files): each load starts where a fresh
  // importer starts. BeginLoad, first in every LoadDictionary and
  // LoadMerge, resets what the load before left (ResetLoadState) and its
  // load errors; the options an importer sets up when it is made stay.
  // LoadDictionary's LoadMerge is the same load.
  void BeginLoad();
  // Every importer's part of the reset: the members of one load back to
  // their first values. An importer with members of its own overrides it
  // and calls its base first.
  virtual void ResetLoadState();
  bool m_bLoadRan = false;  // a LoadMerge ran since the last reset

  // Own format: structure block.
  tcAttrList* m_pCurrentList = nullptr;
  tcLabelSet* m_pCurrentLabelSet = nullptr;
  tcRefLabelSet* m_pCurrentRefLabelSet = nullptr;
  // Own format, new document: the attributes the declarations named, by
  // element name; at the end of the declarations the dictionary, section
  // and entry elements keep only these (and the ones they need).
  std::map<std::wstring, std::vector<std::wstring>> m_DeclaredAttributes;
  // Attribute declarations that came before their element's declaration.
  std::map<std::wstring, std::vector<tsAttributeDecl>> m_PendingAttributeDecls;
  // Those whose element the DTD never declared, kept after it for the
  // structure taken from the elements (ApplyDeclaredTypeOfElementless).
  std::map<std::wstring, std::vector<tsAttributeDecl>> m_ElementlessAttributeDecls;
  std::vector<std::wstring> m_DeclaredElements;  // in declaration order
  // A file in a foreign format: the element types this import made for a
  // name in a content model, and the names its DTD declares. At the DTD's
  // end a type it named and never declared takes what the file's elements
  // give it (TakeElementNamedOnly).
  std::vector<std::wstring> m_ElementsNamedInModels;
  std::unordered_set<std::wstring> m_ElementDeclNames;
  bool m_bRefTypesReplaced = false;
  // The file's label sets replace the default ones of a new document.
  bool m_bRefLabelSetsReplaced = false;
  struct tsSpecialTypeDecl {
    uint32_t nSection;  // the section's ID in the file
    int32_t nKind;
    std::wstring sElement;
    std::wstring sAttribute;
  };
  std::vector<tsSpecialTypeDecl> m_aSpecialTypes;
  // Own format: style sets.
  tcStyles* m_pCurrentStyleSet = nullptr;
  tcOrder* m_pCurrentOrder = nullptr;
  tcElement* m_pCurrentOrderElement = nullptr;
  tcStyleAttribute* m_pNumberingStyle = nullptr;
  bool m_bDefaultStyleSetReplaced = false;
  // Own format: node IDs of the file to the IDs of the nodes made for them.
  std::map<uint32_t, uint32_t> m_NodeIDMap;
  // A node of an own-format file as read: the ID the file gave it, and its
  // entry in m_NodeIDMap (null: none).
  template <class T>
  struct tsReadNode {
    uint32_t fileID;
    T* node;
    uint32_t* mapped;
  };
  // The entries of an own-format file by the IDs the file gave them, as
  // read; KeepOwnEntryOrder gives them IDs in that order.
  std::vector<tsReadNode<tcEntry>> m_OwnEntryOrder;
  void KeepOwnEntryOrder();
  // The nodes of the entry being read, by the IDs the file gave them;
  // KeepOwnNodeOrder gives them, as the entry closes, its IDs in that order.
  std::vector<tsReadNode<tcNode>> m_OwnNodeOrder;
  void KeepOwnNodeOrder();
  // Moves the bound between the nodes an interchange import read and those
  // added since, kept in the document's properties, to the IDs given here.
  void KeepIDsReadBelow();
  // Gives the nodes read, sorted by the file's IDs, the IDs they were
  // given here in ascending order (the file's IDs then map to them).
  template <class T>
  void KeepFileIDOrder(std::vector<tsReadNode<T>>& read);
  // The IDs of the nodes KeepFileIDOrder orders and the nodes it moves
  // (kept from entry to entry for their memory).
  std::vector<uint32_t> m_IDsHeld;
  std::vector<tcNode*> m_IDMoveNodes;
  // Frees the ID map, the orders above, their buffers, the references
  // still to resolve and the buffers each tag's attributes and each text
  // reuse once the file's parse is over.
  void LetGoOfOwnReadState();
  // Merging into an open document: the entries the file brought, and the
  // numbering of the headwords they share with entries already there (at
  // the file's end, or where the merge was cancelled or abandoned).
  std::vector<tcEntry*> m_MergedEntries;
  void NumberMergedHomonyms();
  // Own format: cross-reference groups collected until the end.
  std::vector<std::unique_ptr<tsRefRecord>> m_aReflist;
  // The child walks of the current entry and of the last parent met outside
  // the node stack.
  tsChildWalk m_EntryWalk;
  const tcNode* m_pOtherWalkParent = nullptr;
  tsChildWalk m_OtherWalk;
  // Whether the dictionary, section and entry element (by parse position)
  // pushed a white-space mode, popped again at their end tags.
  bool m_abScopePushed[5] = {};
  // New sections whose entries keep the order of the file (no automatic sort).
  std::unordered_set<tcLanguage*> m_KeepFileOrder;
  // Sections that were given bulk insertion during this import.
  std::vector<tcLanguage*> m_aBulkSections;

  // Progress.
  int64_t m_nEntriesRead = 0;
  int64_t m_nStartTags = 0;
  std::chrono::steady_clock::time_point m_LastProgress;
};
