#pragma once
// The one place where the program makes a Xerces-C SAX2 parser. Every XML
// reader (the XML importers, the spreadsheet parts of an .xlsx) gets its
// parser here, so none can be made without the safety set-up:
//
//   - entity expansion is capped by Xerces' security manager
//     (kXMLEntityExpansionLimit expansions per parse; a file without a
//     DOCTYPE declares no entity to expand, and its references to the
//     predefined ones are not counted); the XML importers also bound what
//     expansion adds (tcXMLEntityBudget);
//   - no single block of the parser's memory exceeds kXMLParseMaxBlock: an
//     item the parser builds whole (an attribute value, a comment, a name)
//     longer than about a quarter of that in characters ends the parse;
//   - the parser never opens an entity, a DTD or a schema by itself
//     (default entity resolution is off): the resolver decides. A reader
//     without a resolver of its own gets one that refuses everything (every
//     external entity reads as empty) and does not load external DTDs;
//   - schema processing and identity constraints are off;
//   - the parser allocates from a memory manager of its own, and what it
//     still holds when it is destroyed is freed then (see tcXMLParseMemory).
//
// The features a reader needs beyond these (namespace prefixes, source
// offsets) are set by its owner on the parser afterwards.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "import/XMLFileForm.h"

// Entity expansions a single parse may perform.
constexpr XMLSize_t kXMLEntityExpansionLimit = 100000;
// The largest block of memory one parser may take (bytes). The parser builds
// an attribute value (and a comment, a name, an entity's value) in one
// buffer that doubles as it grows: items of up to kXMLParseMaxItemChars
// UTF-16 units always fit. Text content comes in pieces and is not bounded
// by it.
constexpr XMLSize_t kXMLParseMaxBlock = XMLSize_t(64) << 20;
constexpr XMLSize_t kXMLParseMaxItemChars = kXMLParseMaxBlock / 4;
// What entity expansion may add to one parse beyond the references
// themselves: characters, and expansions nested inside others.
constexpr size_t kXMLEntityCharBudget = size_t(1) << 20;
constexpr size_t kXMLEntityNestedBudget = 10000;

// An entity resolver that reads nothing: every external entity, DTD or
// schema becomes an empty text.
class tcRefusingEntityResolver : public xercesc::EntityResolver {
 public:
  xercesc::InputSource* resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) override;
};

// The memory of one parser: every block it takes is noted, and the blocks
// it has not given back when this manager is destroyed are freed then.
// Xerces' external-DTD scan deliberately never frees the entity it makes for
// the DTD (the safeguard the system library applies against a use-after-free
// of that entity during the parse), so every file with an external DTD would
// leak it; once the parser is gone nothing can reach such a block.
class tcXMLParseMemory : public xercesc::MemoryManager {
 public:
  tcXMLParseMemory() = default;
  ~tcXMLParseMemory() override;
  tcXMLParseMemory(const tcXMLParseMemory&) = delete;
  tcXMLParseMemory& operator=(const tcXMLParseMemory&) = delete;

  // A block larger than kXMLParseMaxBlock is refused as out of memory
  // (noted: RefusedLargeBlock).
  void* allocate(XMLSize_t size) override;
  // A block this manager did not hand out is freed all the same.
  void deallocate(void* p) override;
  // The process-wide memory, for the exceptions of Xerces' utilities.
  xercesc::MemoryManager* getExceptionMemoryManager() override;
  // True once a block larger than kXMLParseMaxBlock was asked for.
  bool RefusedLargeBlock() const { return m_bRefusedLargeBlock; }

 private:
  std::unordered_set<void*> m_Blocks;
  bool m_bRefusedLargeBlock = false;
};

// The budget of one parse for what entity expansion adds, kept by the
// reader's handlers (Xerces counts expansions, not what they produce):
//   - an internal general entity whose whole expansion adds more than
//     kXMLEntityCharBudget characters or kXMLEntityNestedBudget nested
//     expansions is refused where it is declared;
//   - each reference in content (an outermost startEntity) spends what its
//     expansion adds beyond the reference's own characters, and the nested
//     expansions it makes;
//   - references in attribute values are not reported by the parser: once
//     an entity that names others or expands to more than its reference is
//     declared, the
//     attribute values of the parse together may hold no more than the
//     file's size plus the character budget.
// Expansions that add nothing (a character entity, a separator standing for
// text of its own length) cost nothing, however many there are.
class tcXMLEntityBudget {
 public:
  // fileBytes: the size of the parsed file.
  explicit tcXMLEntityBudget(uint64_t fileBytes = 0) : m_nFileBytes(fileBytes) {}
  // An internal entity's declaration (parameter entities, named "%...",
  // are not counted). False with the reason when its expansion alone is
  // over the budget.
  bool Declare(const XMLCh* name, const XMLCh* value, std::wstring& reason);
  // startEntity / endEntity of the parser's lexical events. False with the
  // reason when the budget is spent.
  bool StartEntity(const XMLCh* name, std::wstring& reason);
  void EndEntity(const XMLCh* name);
  // The characters of a start tag's attribute values. False with the
  // reason when the budget is spent.
  bool AttributeChars(uint64_t chars, std::wstring& reason);

 private:
  struct tsEntity {
    std::u16string value;
    uint64_t chars = 0;   // characters of the whole expansion
    uint64_t nested = 0;  // expansions inside it
    int state = 0;        // 0 not measured, 1 being measured, 2 measured
  };
  // Measures an entity: with final, the ones it names too (the
  // declarations are complete); without, with what is measured already (the
  // entity stays unmeasured when it names others that are not). False when
  // it names one being measured (a loop) or nests entities too deeply.
  bool Measure(tsEntity& e, bool final, int depth);
  bool Over(const std::u16string& name, const tsEntity& e, std::wstring& reason) const;
  std::unordered_map<std::u16string, tsEntity> m_Entities;
  uint64_t m_nFileBytes;
  uint64_t m_nChars = 0;
  uint64_t m_nNested = 0;
  uint64_t m_nAttributeChars = 0;
  bool m_bAmplifying = false;  // an entity adds more than its reference
  int m_nDepth = 0;            // open general entities
};

// A hardened parser and what it needs to stay hardened (the security manager
// and, when none is given, the refusing resolver), alive together. What the
// parser allocated is freed with this object, the texts of the exceptions it
// threw too: catch them while it still lives.
class tcXMLReader {
 public:
  // resolver: consulted for every external entity, DTD and schema (kept by
  // the caller, must outlive this object); null refuses them all.
  explicit tcXMLReader(xercesc::EntityResolver* resolver = nullptr);
  ~tcXMLReader();
  tcXMLReader(const tcXMLReader&) = delete;
  tcXMLReader& operator=(const tcXMLReader&) = delete;

  xercesc::SAX2XMLReader* Get() const { return m_pReader.get(); }
  // Before a parse of the file at path: a document without a DOCTYPE and
  // without a start tag of many attributes
  // (tXMLFileSuitsWellFormednessScanner) is read by Xerces' scanner of
  // well-formedness alone, which gives the same events, texts and errors
  // as its default one there: that one also makes and looks up a
  // declaration of every element and attribute it meets, for a validation
  // that is off, and takes about a third longer. Any other file, and one
  // that can not be read, goes to the default scanner, which reads the
  // DOCTYPE (the other skips it unread, its entities and defaults too)
  // and finds a tag's attributes written twice through a table.
  // dtdReadsEmpty, when given, tells of a system identifier whether the
  // resolver would read the DTD it names as empty and tell the user
  // nothing of it (a file that is not at hand): a DOCTYPE that is such an
  // external identifier alone then declares nothing, and a file with one
  // that refers to no entity but the predefined ones is read by the
  // scanner of well-formedness too, which skips the DOCTYPE; the events
  // the default scanner gives for it (startDTD, and where external DTDs
  // are loaded the empty DTD's startEntity("[dtd]"), endEntity and endDTD)
  // are given in their place among the prolog's comments and
  // instructions, without the resolver's question.
  // With LetHandlerResolveNamespaces, a file without a DOCTYPE that has
  // such a start tag (a root declaring a namespace for every extension a
  // tool knows of) is parsed without Xerces' namespace processing, which
  // looks a prefix up through every declaration in scope for each element:
  // its content handler resolves them (tcXMLNamespaceScope,
  // HandlerResolvesNamespaces).
  void ChooseScannerFor(const std::wstring& path,
                        const std::function<bool(const std::wstring& systemId)>& dtdReadsEmpty = nullptr);
  void LetHandlerResolveNamespaces(bool lets) { m_bHandlerMayResolve = lets; }
  // Whether the parse ChooseScannerFor set up leaves namespaces to the
  // content handler (Xerces gives every name as written, in no namespace).
  bool HandlerResolvesNamespaces() const { return m_bHandlerResolves; }
  xercesc::SAX2XMLReader* operator->() const { return m_pReader.get(); }
  // True once the parse asked for a block over kXMLParseMaxBlock (and
  // ended with an OutOfMemoryException).
  bool RefusedLargeBlock() const { return m_Memory.RefusedLargeBlock(); }
  // True once the document being parsed (or parsed last) declared XML 1.1.
  // Safe to ask from another thread than the parse's.
  bool DeclaresXML11() const { return m_Declaration.xml11; }
  // The declaration's standalone: "yes", "no", or empty where it says
  // nothing. Safe to ask from another thread likewise.
  const wchar_t* Standalone() const {
    switch (m_Declaration.standalone.load()) {
      case 1: return L"yes";
      case 2: return L"no";
      default: return L"";
    }
  }

 private:
  // Watches the document's XML declaration, which SAX reports to no
  // handler of its own: the version tells which characters the file can
  // hold. Every other event passes by.
  class tcDeclarationWatch : public xercesc::XMLDocumentHandler {
   public:
    std::atomic<bool> xml11{false};
    std::atomic<int> standalone{0};  // 1: "yes", 2: "no"
    // The DOCTYPE the scanner of well-formedness skips, announced to the
    // reader's lexical handler after the prolog's comments and
    // instructions before it (its name empty: none).
    xercesc::SAX2XMLReader* reader = nullptr;
    tsXMLExternalDocumentType skipped;
    bool loadsExternalDTD = false;
    // The document's own declaration comes first; a text declaration of an
    // external entity says nothing about the document.
    void XMLDecl(const XMLCh* const version, const XMLCh* const, const XMLCh* const standalone,
                 const XMLCh* const) override;
    void startDocument() override;
    void resetDocument() override { Reset(); }
    void docCharacters(const XMLCh* const, const XMLSize_t, const bool) override {}
    void docComment(const XMLCh* const) override { PrologItem(); }
    void docPI(const XMLCh* const, const XMLCh* const) override { PrologItem(); }
    void endDocument() override {}
    void endElement(const xercesc::XMLElementDecl&, const unsigned int, const bool, const XMLCh* const) override {}
    void endEntityReference(const xercesc::XMLEntityDecl&) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    void startElement(const xercesc::XMLElementDecl&, const unsigned int, const XMLCh* const,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>&, const XMLSize_t, const bool, const bool) override {}
    void startEntityReference(const xercesc::XMLEntityDecl&) override {}

   private:
    void Reset() {
      xml11 = false;
      standalone = 0;
      m_bSeen = false;
      m_nItems = 0;
      m_bAnnounced = false;
    }
    void PrologItem() {
      if (!m_bAnnounced && ++m_nItems == skipped.itemsBefore) AnnounceSkipped();
    }
    void AnnounceSkipped();
    bool m_bSeen = false;  // the parse's thread only, as the two below
    int m_nItems = 0;
    bool m_bAnnounced = false;
  };

  tcXMLParseMemory m_Memory;  // destroyed after the parser
  tcDeclarationWatch m_Declaration;
  xercesc::SecurityManager m_Security;
  tcRefusingEntityResolver m_Refuser;
  std::unique_ptr<xercesc::SAX2XMLReader> m_pReader;
  bool m_bWellFormednessScanner = false;
  bool m_bHandlerMayResolve = false;  // LetHandlerResolveNamespaces
  bool m_bHandlerResolves = false;    // the parse's namespaces are the handler's
};

// Whether texts are well-formed XML, one parser for many texts: for text a
// file wrote that the program keeps and writes back as it stands (markup
// inside a value, a tag's other attributes), which a script or the XML
// editor may have changed since. Namespace prefixes need no declaration.
class tcXMLWellFormedCheck {
 public:
  tcXMLWellFormedCheck();
  ~tcXMLWellFormedCheck();
  tcXMLWellFormedCheck(const tcXMLWellFormedCheck&) = delete;
  tcXMLWellFormedCheck& operator=(const tcXMLWellFormedCheck&) = delete;

  // True for a document of one element, in UTF-8; xml11: read as XML 1.1
  // (control characters as references are well-formed).
  bool Check(const std::string& utf8, bool xml11 = false);

 private:
  struct tsInit {
    tsInit();
    ~tsInit();
  } m_Init;  // made before the parser, ended after it
  std::unique_ptr<tcXMLReader> m_pReader;
  std::unique_ptr<xercesc::ErrorHandler> m_pErrors;
};

// Whether the content of an element (its text, inline elements, comments,
// instructions and sections, as the program keeps it) is well-formed by a
// look at its characters alone, without a parse: true only for what every
// XML version reads as it stands (ASCII names, values in double quotes,
// each attribute once, elements closed in order, the predefined entities
// and references to characters XML holds, comments, instructions and
// sections of characters no version wants as references). False says only
// that the parser must decide (tcXMLWellFormedCheck, the content inside an
// element of its own).
bool tIsPlainlyWellFormedContent(const std::wstring& content);

// Thrown out of a content handler to end a parse at once (the reason is
// recorded by the thrower); readers catch it before other SAX exceptions.
class tcXMLParseStop : public xercesc::SAXException {
 public:
  tcXMLParseStop() : xercesc::SAXException("parse stopped") {}
};
