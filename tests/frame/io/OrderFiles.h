#pragma once
// The interchange files whose elements hold their attributes in no order of
// names (a TMX of a translation memory's export, a localisation exporter's
// XLIFF 1.2, a terminology server's martif; the same element types in other
// orders further on), for the tests that carry them through a database
// document and through the document server and write them back.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "support/TestSupport.h"

namespace orderfiles {

enum class tFormat { TBX, TMX, XLIFF };

// One file and, in a termbase (the texts of a TMX or an XLIFF are shown as
// they are, not edited), the element edited, found by its id: the values
// changed and the one added (names as in the file), and its start tag as
// it then is.
struct tsOrderFile {
  tFormat format;
  const char* name;
  const wchar_t* editedID;
  std::vector<std::pair<const wchar_t*, const wchar_t*>> changes;
  const char* edited;
};
inline const std::vector<tsOrderFile>& OrderFiles() {
  static const std::vector<tsOrderFile> files = {
      {tFormat::TMX, "attribute-order.tmx", nullptr, {}, nullptr},
      {tFormat::XLIFF, "attribute-order12.xlf", nullptr, {}, nullptr},
      {tFormat::TBX, "attribute-order.tbx", L"d2", {{L"id", L"d2-rev"}, {L"xml:lang", L"en"}},
       "<descrip id=\"d2-rev\" type=\"definition\" xml:lang=\"en\">"},
  };
  return files;
}

inline std::string PathOf(const tsOrderFile& f) { return std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + f.name; }

inline std::unique_ptr<tcXMLImporter> ImporterOf(tFormat f) {
  switch (f) {
    case tFormat::TBX: return std::make_unique<tcTBXImporter>();
    case tFormat::TMX: return std::make_unique<tcTMXImporter>();
    case tFormat::XLIFF: break;
  }
  return std::make_unique<tcXLIFFImporter>();
}

// The file opened as a new document into doc; false when it can't be.
inline bool Import(const tsOrderFile& f, tcDocument& doc) {
  std::unique_ptr<tcXMLImporter> importer = ImporterOf(f.format);
  importer->AttachDoc(&doc);
  int counter = 0;
  const bool read = importer->OpenDatasource(tFromUTF8(PathOf(f))) > 0 && importer->LoadDictionary(counter) == 0;
  importer->DetachDoc();
  return read;
}

inline std::string WrittenBack(tFormat f, const tcDocument& doc) {
  return f == tFormat::TBX ? tGenerateTBX(doc) : tGenerateTMXXLIFF(doc);
}

// The first element node (depth first) whose value of the attribute named
// name in the file is value.
inline tcNode* NodeWithValue(tcNode* n, const std::wstring& name, const std::wstring& value) {
  for (tcNode* c : n->GetChildren()) {
    const tcElement* e = c->GetElement();
    const tcAttribute* a = e ? e->FindAttributeByName(tDocumentAttributeName(name)) : nullptr;
    if (a && c->GetAttributeS(a) == value) return c;
    if (tcNode* found = NodeWithValue(c, name, value)) return found;
  }
  return nullptr;
}

inline tcEntry* EntryOf(tcNode* n) {
  while (n && !n->IsKindOfClass(NODE_ENTRY)) n = n->GetParent();
  return static_cast<tcEntry*>(n);
}

// A value of the node's by the attribute's name in the file.
inline bool SetByFileName(tcNode* n, const std::wstring& name, const std::wstring& value) {
  const tcAttribute* a = n->GetElement()->FindAttributeByName(tDocumentAttributeName(name));
  return a && n->SetAttributeS(a, value);
}

// Every element node below n.
inline void ElementNodes(tcNode* n, std::vector<const tcNode*>& out) {
  for (tcNode* c : n->GetChildren())
    if (c->GetElement()) {
      out.push_back(c);
      ElementNodes(c, out);
    }
}

}  // namespace orderfiles
