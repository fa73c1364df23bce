// Fuzz targets of the XML importers: TBX, TMX, XLIFF, the own XML format
// and generic XML. Each input is written to a file and opened as a new
// document, the way the main window opens it.
#include <memory>

#include "FuzzTarget.h"
#include "common/PreferenceStore.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "import/GenericXMLImporter.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "support/TestSupport.h"
#include "tests/fendcore/io/IOFixture.h"

namespace {

void Open(tcIO& io, const char* name, const uint8_t* data, size_t size) {
  const std::string path = tFuzzTempFile(name);
  tFuzzWriteFile(path, data, size);
  tcDocument doc;
  io.AttachDoc(&doc);
  io.OpenDatasource(tFromUTF8(path));
  int counter = 0;
  io.LoadDictionary(counter);
  io.DetachDoc();
}

std::string XMLFixture(const char* name) {
  return testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR) + "/import/" + name);
}

// The small hostile shapes every XML reader must refuse cleanly.
std::vector<std::string> Hostile(const std::string& root) {
  std::string bomb = "<!DOCTYPE " + root + " [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>";
  std::string nested = "<" + root + ">";
  for (int i = 0; i < 600; ++i) nested += "<x>";
  return {"<" + root + "><" + root + ">tail</" + root + "></" + root + ">",
          bomb + "<" + root + ">&b;</" + root + ">", nested,
          "<!DOCTYPE other [<!ELEMENT other ANY>]><" + root + ">x</" + root + ">"};
}

// The hostile shapes for root and the named test files.
std::vector<std::string> Seeds(const std::string& root, std::initializer_list<const char*> fixtures) {
  std::vector<std::string> seeds = Hostile(root);
  for (const char* f : fixtures) seeds.push_back(XMLFixture(f));
  return seeds;
}

template <class T>
void OpenWith(const char* name, const uint8_t* data, size_t size) {
  T io;
  Open(io, name, data, size);
}

struct tsTBXOptions {
  tcProperties store;
  tsTBXOptions() {
    SetupSettingsTBX(&store);
    tSetPreferenceStore(&store);
  }
};

}  // namespace

NOMYRA_FUZZ_TARGET(TBX) {
  static tsTBXOptions options;
  OpenWith<tcTBXImporter>("tbx", data, size);
}
NOMYRA_FUZZ_SEEDS(TBX) {
  return Seeds("martif", {"csv2tbx_terms.tbx", "../interchange/iso-basic.tbx", "../interchange/iso-min-dct.tbx",
                          "../interchange/two-langsets.tbx"});
}

NOMYRA_FUZZ_TARGET(TMX) { OpenWith<tcTMXImporter>("tmx", data, size); }
NOMYRA_FUZZ_SEEDS(TMX) {
  return Seeds("tmx", {"sample.tmx", "inline.tmx", "../interchange/doctype-inline.tmx",
                       "../interchange/memory-utf16.tmx", "../interchange/memory-1254.tmx"});
}

NOMYRA_FUZZ_TARGET(XLIFF) { OpenWith<tcXLIFFImporter>("xliff", data, size); }
NOMYRA_FUZZ_SEEDS(XLIFF) {
  return Seeds("xliff", {"sample.xlf", "inline12.xlf", "../interchange/extension-before-file.xlf",
                         "../interchange/prefixed.xlf", "../interchange/metadata20.xlf",
                         "../interchange/catalog-utf16be.xlf"});
}

NOMYRA_FUZZ_TARGET(OwnXML) { OpenWith<tcXMLImporter>("own.xml", data, size); }
NOMYRA_FUZZ_SEEDS(OwnXML) {
  static tsRichDoc rich;
  std::vector<std::string> seeds = Hostile("halvorlexicon");
  seeds.push_back(tGenerateOwnXML(rich.doc));
  return seeds;
}

NOMYRA_FUZZ_TARGET(GenericXML) { OpenWith<tcGenericXMLImporterTest>("generic.xml", data, size); }
NOMYRA_FUZZ_SEEDS(GenericXML) {
  std::vector<std::string> seeds = Hostile("root");
  seeds.push_back("<!DOCTYPE d [<!ELEMENT d (e*)><!ELEMENT e (#PCDATA)>]><d><e id=\"1\">x</e><e>y</e></d>");
  seeds.push_back(XMLFixture("sample.tmx"));
  return seeds;
}
