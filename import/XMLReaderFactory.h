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
//   - schema processing and identity constraints are off.
//
// The features a reader needs beyond these (namespace prefixes, source
// offsets) are set by its owner on the parser afterwards.
#include <memory>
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

// A hardened parser and what it needs to stay hardened (the security manager
// and, when none is given, the refusing resolver), alive together.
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
