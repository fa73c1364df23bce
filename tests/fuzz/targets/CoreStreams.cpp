// Fuzz targets of the core's binary forms: the native file (as it comes,
// and with its checksum put right), the node stream
// (also the server protocol's node form), the sort-order stream, and the
// structure and style streams.
#include <wx/mstream.h>

#include "FuzzTarget.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/dtd/DTDStream.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/styles/StylesStream.h"
#include "tests/fendcore/io/IOFixture.h"

namespace {

std::string Bytes(const wxMemoryOutputStream& out) {
  std::string b(out.GetLength(), '\0');
  if (!b.empty()) out.CopyTo(&b[0], b.size());
  return b;
}

// The rich test document, made once: the reading targets read into copies
// of its structure.
tsRichDoc& Rich() {
  static tsRichDoc* doc = new tsRichDoc;
  return *doc;
}

}  // namespace

NOMYRA_FUZZ_TARGET(NativeFile) {
  tcDocument doc;
  std::wstring error;
  tHalvorFileRead(std::vector<uint8_t>(data, data + size), doc, error);
}
NOMYRA_FUZZ_SEEDS(NativeFile) {
  std::vector<uint8_t> out;
  std::wstring error;
  tHalvorFileWrite(Rich().doc, out, error);
  tcDocument empty;
  empty.CreateDefaultPlovDTD();
  empty.CreateDoc(L"empty");
  std::vector<uint8_t> out2;
  tHalvorFileWrite(empty, out2, error);
  return {std::string(out.begin(), out.end()), std::string(out2.begin(), out2.end())};
}

// The same reader over the same inputs with the checksum of the mutated
// bytes put into the end part first (tFuzzPutNativeChecksum). Nearly every
// mutation breaks the checksum, which NativeFile checks before any part is
// read; this target reaches the part readers with them.
NOMYRA_FUZZ_TARGET(NativeFileParts) {
  tcDocument doc;
  std::wstring error;
  tHalvorFileRead(tFuzzPutNativeChecksum(data, size), doc, error);
}
NOMYRA_FUZZ_SEEDS(NativeFileParts) { return NativeFileFuzzSeeds(); }

NOMYRA_FUZZ_TARGET(NodeStream) {
  // As a new entry, and into an existing node, of a document of the rich
  // structure.
  tcDocument doc;
  doc.GetDTD()->CopyFrom(*Rich().doc.GetDTD());
  doc.CreateDoc(L"copy");
  doc.GetDictionary()->AddLanguage(L"English");
  doc.GetDictionary()->AddLanguage(L"French");
  {
    wxMemoryInputStream in(data, size);
    tReadNodeFromStream(in, &doc, nullptr);
  }
  tcNode* e = doc.AllocateElementByID(4);
  doc.GetSection(0)->AddChildLast(e);
  wxMemoryInputStream in(data, size);
  tReadNodeFromStream(in, &doc, e);
}
NOMYRA_FUZZ_SEEDS(NodeStream) {
  std::vector<std::string> seeds;
  for (const tcNode* n : std::vector<const tcNode*>{Rich().bank1, Rich().river, Rich().sense1})
    for (bool subtree : {true, false}) {
      wxMemoryOutputStream out;
      tWriteNodeToStream(out, n, subtree);
      seeds.push_back(Bytes(out));
    }
  return seeds;
}

NOMYRA_FUZZ_TARGET(SortOrderStream) {
  tcDocument doc;
  wxMemoryInputStream in(data, size);
  ReadSortOrdersFromStream(&doc, &in);
}
NOMYRA_FUZZ_SEEDS(SortOrderStream) {
  wxMemoryOutputStream out;
  WriteSortOrdersToStream(&Rich().doc, &out);
  return {Bytes(out)};
}

NOMYRA_FUZZ_TARGET(StructureStream) {
  tcDTD dtd;
  wxMemoryInputStream in(data, size);
  tReadDTD(in, dtd);
}
NOMYRA_FUZZ_SEEDS(StructureStream) {
  wxMemoryOutputStream out;
  tWriteDTD(out, *Rich().doc.GetDTD());
  return {Bytes(out)};
}

NOMYRA_FUZZ_TARGET(StyleStream) {
  tcDocument doc;
  doc.GetDTD()->CopyFrom(*Rich().doc.GetDTD());
  wxMemoryInputStream in(data, size);
  tReadStyleSets(in, doc);
}
NOMYRA_FUZZ_SEEDS(StyleStream) {
  wxMemoryOutputStream out;
  tWriteStyleSets(out, Rich().doc);
  return {Bytes(out)};
}
