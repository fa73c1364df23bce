#pragma once
// tcGenericXMLImporterTest: imports any XML file as it is. Every element of
// the file becomes a node of an element type of the same name, every
// attribute an attribute; the structure comes from the file's DTD (when it
// has one) and from the elements met. The document element becomes the
// dictionary node and the document is marked as generic XML (type "XML").
// Merging into an open document keeps its data: the file's document
// element joins the open dictionary (or, with the same name, adds its
// content to it).
#include "import/XMLImporter.h"

class tcGenericXMLImporterTest : public tcXMLImporter {
 public:
  tcGenericXMLImporterTest();

  int LoadDictionary(int& counter) override;

  void characters(const XMLCh* chars, const XMLSize_t length) override;
  void endDocument() override;
  void endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) override;
  void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                    const xercesc::Attributes& attrs) override;
  void elementDecl(const XMLCh* name, const XMLCh* model) override;
};
