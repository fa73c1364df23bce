#pragma once
// CTMXImporter and CXLIFFImporter open translation memories (TMX) and
// localisation files (XLIFF) as generic XML documents: the file's element
// tree is kept as nodes under one dictionary and one section, with inline
// markup as nodes, and the document type is "TMX" or "XLIFF".
//   TMX:   the root becomes the one entry "tmx"; header and body are its nodes.
//   XLIFF: the root's attributes go to the section; each "file" is an entry.
// Saving writes the tree back as the format's XML.
#include "import/XMLImporter.h"

class CTMXXLIFFImporterBase : public CXMLImporter {
 public:
  void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                    const xercesc::Attributes& attrs) override;
  void endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) override;
  // Writes the document back to the data source (through a temporary file).
  int Save(std::vector<tcEntry*>& saved) override;
  int SaveAs(const std::wstring& name, tcProgress* progress = nullptr) override;

 protected:
  struct tsFormat {
    const wchar_t* root;         // root element (local name, compared exactly)
    const wchar_t* docType;      // document type
    const wchar_t* sectionName;  // structure element 2
    bool rootIsEntry;            // TMX: the root is the one entry
  };
  explicit CTMXXLIFFImporterBase(const tsFormat& format);
  void StartRoot(const xercesc::Attributes& attrs);
  tsFormat m_Format;
  bool m_bRootStarted = false;  // the document element was met
};

class CTMXImporter : public CTMXXLIFFImporterBase {
 public:
  CTMXImporter();
};

class CXLIFFImporter : public CTMXXLIFFImporterBase {
 public:
  CXLIFFImporter();
};

// The XML text of a TMX or XLIFF document (UTF-8), written from its tree.
std::string tGenerateTMXXLIFF(const tcDocument& doc);
