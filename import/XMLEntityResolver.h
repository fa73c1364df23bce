#pragma once
// tcXMLEntityResolver: the entity resolver of every XML import. The one
// external entity a document may read is its external DTD (the system
// identifier of its DOCTYPE, announced by ExpectDTD), and only from a local
// file: the folder of the imported file (and below it) or the application's
// schema folders. Every other external entity (a general or parameter
// entity naming a file, also a neighbour of the document) and a DTD on a
// path outside those folders are not read: the entity is taken as empty and
// a warning goes to the load errors, so a received file cannot pull in its
// neighbours. A DTD that is not at hand (a missing file, or a URL: nothing
// is fetched over the network) is read as empty and only logged, so a file
// naming one still loads without a word; what the file would have needed of
// it (an entity it defines) the importer tells (DTDNotRead).
#include <functional>
#include <string>
#include <vector>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/InputSource.hpp>

class tcIO;

class tcXMLEntityResolver : public xercesc::EntityResolver {
 public:
  // documentFolder: the folder of the file being parsed ("" for none);
  // io: receives the warnings (may be null).
  explicit tcXMLEntityResolver(const std::wstring& documentFolder = std::wstring(), tcIO* io = nullptr);
  ~tcXMLEntityResolver() override;

  // A new input source (owned by the parser): the local file, or an empty
  // text when the entity is refused or missing.
  xercesc::InputSource* resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) override;
  // The document's DOCTYPE names this external DTD (its system identifier
  // as written): it is read once, the first time it is asked for.
  void ExpectDTD(const std::wstring& systemId);

  // The schema folders in search order: the application folder's "Data",
  // the data folder's "Schemas", "../LibraryData/Schemas" beside the
  // application, and the library-data folder's "Schemas" when it exists.
  static std::vector<std::wstring> GetSchemaFolders();
  // The local file a system identifier resolves to, empty when refused or
  // not found (logged either way).
  std::wstring Resolve(const std::wstring& systemId) const;
  // The DTD the DOCTYPE's system identifier (as written) names would be
  // read as empty, the user told nothing: no local file there, and not
  // refused.
  bool ReadsDTDAsEmptyUntold(const std::wstring& systemId) const;
  // Called with the system identifier of each external entity not read
  // other than the DTD (after its warning).
  void OnEntityNotRead(std::function<void(const std::wstring& systemId)> notRead) { m_NotRead = std::move(notRead); }
  // The parser asked for the DOCTYPE's DTD and got it as empty (not at
  // hand, a URL, or refused): its declarations are missing, the entities
  // it defines among them. Its system identifier as written.
  bool DTDNotRead() const { return m_bDTDNotRead; }
  const std::wstring& DTDSystemId() const { return m_sDTDSystemId; }

 private:
  std::wstring m_sDocumentFolder;
  tcIO* m_pIO;
  std::wstring m_sDTDSystemId;
  std::function<void(const std::wstring&)> m_NotRead;
  bool m_bDTDExpected = false;
  bool m_bDTDNotRead = false;
  // The last Resolve refused the file (a URL, or outside the allowed folders).
  mutable bool m_bRefused = false;
};
