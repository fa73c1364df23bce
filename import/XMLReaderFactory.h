#pragma once
// The one place where the program makes a Xerces-C SAX2 parser. Every XML
// reader (the XML importers, the spreadsheet parts of an .xlsx) gets its
// parser here, so none can be made without the safety set-up:
//
//   - entity expansion is capped by Xerces' security manager
//     (kXMLEntityExpansionLimit expansions per parse);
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
#include <memory>
#include <unordered_set>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/SecurityManager.hpp>

// Entity expansions a single parse may perform.
constexpr XMLSize_t kXMLEntityExpansionLimit = 100000;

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

  void* allocate(XMLSize_t size) override;
  // A block this manager did not hand out is freed all the same.
  void deallocate(void* p) override;
  // The process-wide memory, for the exceptions of Xerces' utilities.
  xercesc::MemoryManager* getExceptionMemoryManager() override;

 private:
  std::unordered_set<void*> m_Blocks;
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
  xercesc::SAX2XMLReader* operator->() const { return m_pReader.get(); }

 private:
  tcXMLParseMemory m_Memory;  // destroyed after the parser
  xercesc::SecurityManager m_Security;
  tcRefusingEntityResolver m_Refuser;
  std::unique_ptr<xercesc::SAX2XMLReader> m_pReader;
};

// Thrown out of a content handler to end a parse at once (the reason is
// recorded by the thrower); readers catch it before other SAX exceptions.
class tcXMLParseStop : public xercesc::SAXException {
 public:
  tcXMLParseStop() : xercesc::SAXException("parse stopped") {}
};
