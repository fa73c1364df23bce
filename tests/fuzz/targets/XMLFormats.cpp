// Fuzz targets of the XML importers: TBX, TMX, XLIFF, the own XML format
// and generic XML, each input written to a file and opened as a new
// document, the way the main window opens it; and the importers'
// two-thread parse against the direct one.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "FuzzTarget.h"
#include "common/PreferenceStore.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "import/GenericXMLImporter.h"
#include "import/SAXPipeline.h"
#include "import/XMLReaderFactory.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "support/TestSupport.h"
#include "tests/fendcore/io/IOFixture.h"
#include "tests/import/SAXEventLog.h"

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

// The hostile shapes for root, the named test files and every interchange
// test file whose name ends in ext (the shapes other tools write: their
// headers, prefixes, extension elements, inline codes, encodings), in
// name order.
std::vector<std::string> Seeds(const std::string& root, std::initializer_list<const char*> fixtures,
                               const char* ext = nullptr) {
  std::vector<std::string> seeds = Hostile(root);
  for (const char* f : fixtures) seeds.push_back(XMLFixture(f));
  if (!ext) return seeds;
  std::vector<std::filesystem::path> shapes;
  std::error_code ec;
  for (const auto& f : std::filesystem::directory_iterator(std::string(NOMYRA_TESTDATA_DIR) + "/interchange", ec))
    if (f.is_regular_file() && f.path().extension() == ext) shapes.push_back(f.path());
  std::sort(shapes.begin(), shapes.end());
  for (const auto& f : shapes) {
    std::string bytes = testsupport::ReadFile(f.string());
    if (std::find(seeds.begin(), seeds.end(), bytes) == seeds.end()) seeds.push_back(std::move(bytes));
  }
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
                          "../interchange/two-langsets.tbx"},
               ".tbx");
}

NOMYRA_FUZZ_TARGET(TMX) { OpenWith<tcTMXImporter>("tmx", data, size); }
NOMYRA_FUZZ_SEEDS(TMX) {
  return Seeds("tmx", {"sample.tmx", "inline.tmx", "../interchange/doctype-inline.tmx",
                       "../interchange/memory-utf16.tmx", "../interchange/memory-1254.tmx"},
               ".tmx");
}

NOMYRA_FUZZ_TARGET(XLIFF) { OpenWith<tcXLIFFImporter>("xliff", data, size); }
NOMYRA_FUZZ_SEEDS(XLIFF) {
  return Seeds("xliff", {"sample.xlf", "inline12.xlf", "../interchange/extension-before-file.xlf",
                         "../interchange/prefixed.xlf", "../interchange/metadata20.xlf",
                         "../interchange/catalog-utf16be.xlf"},
               ".xlf");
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

// The importers' two-thread parse (files of a mebibyte and more) against
// the direct parse of the same bytes: every handler sees the same events,
// errors and resolver questions in the same order, with the same texts
// and positions, and the parse ends alike (an exception noted in the log).
// Batches of a few events and units make the worker hand over at nearly
// every event of a small input; the reader is the importers' own.
namespace {

// Refuses every external entity (as the importers' readers without a
// resolver of their own do), noting each question among the events.
class tcNotingResolver : public tcRefusingEntityResolver {
 public:
  explicit tcNotingResolver(tcLogHandler& log) : m_Log(log) {}
  xercesc::InputSource* resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) override {
    m_Log.Note("resolve" + tcLogHandler::T(publicId) + tcLogHandler::T(systemId));
    return tcRefusingEntityResolver::resolveEntity(publicId, systemId);
  }

 private:
  tcLogHandler& m_Log;
};

// Every event of one parse of path, directly or in the pipeline.
std::string ParseLog(const std::u16string& path, const tsSAXPipelineOptions* piped) {
  tcLogHandler log;
  tcNotingResolver resolver(log);
  tcXMLReader reader(&resolver);
  reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpacePrefixes, true);
  reader->setContentHandler(&log);
  reader->setErrorHandler(&log);
  reader->setLexicalHandler(&log);
  reader->setDeclarationHandler(&log);
  const XMLCh* id = reinterpret_cast<const XMLCh*>(path.c_str());
  try {
    if (piped)
      tParseInPipeline(reader.Get(), id, nullptr, *piped);
    else
      reader->parse(id);
  } catch (const xercesc::SAXException& e) {
    log.Note("threw SAX " + Utf16ToLog(e.getMessage()));
  } catch (const xercesc::XMLException& e) {
    log.Note("threw XML " + Utf16ToLog(e.getMessage()));
  } catch (const xercesc::OutOfMemoryException&) {
    log.Note("threw out of memory");
  } catch (const std::exception& e) {
    log.Note(std::string("threw ") + e.what());
  }
  return log.log;
}

}  // namespace

NOMYRA_FUZZ_TARGET(SAXPipeline) {
  // The platform for the call, as an importer holds it for its parse.
  struct tsXerces {
    tsXerces() { xercesc::XMLPlatformUtils::Initialize(); }
    ~tsXerces() { xercesc::XMLPlatformUtils::Terminate(); }
  } xerces;
  const std::string file = tFuzzTempFile("pipeline.xml");
  tFuzzWriteFile(file, data, size);
  const std::u16string path(file.begin(), file.end());
  const tsSAXPipelineOptions tiny{8, 3, 2};
  const std::string direct = ParseLog(path, nullptr), piped = ParseLog(path, &tiny);
  if (direct == piped) return;
  // A difference is a finding: where the two first part.
  size_t at = 0;
  while (at < direct.size() && at < piped.size() && direct[at] == piped[at]) ++at;
  const size_t line = direct.rfind('\n', at) == std::string::npos ? 0 : direct.rfind('\n', at) + 1;
  std::fprintf(stderr, "The two-thread parse differs from the direct one here:\ndirect: %s\npiped:  %s\n",
               direct.substr(line, 300).c_str(), piped.substr(line, 300).c_str());
  abort();
}
NOMYRA_FUZZ_SEEDS(SAXPipeline) {
  std::vector<std::string> seeds = Hostile("r");
  seeds.push_back("<?xml version='1.0'?>\n<!DOCTYPE r [<!ENTITY e 'ent&#x10437;'><!ATTLIST t c (x|y) 'x'>]>\n"
                  "<r xmlns:p='urn:p' a='x&amp;y&e;&lt;' p:b=\"2 &#x1F600;\">t&e;<p:c/><?pi some data?>"
                  "<t/><!-- a comment --><![CDATA[<raw>]]>\n  <t c='y'>\xF0\x9F\x98\x80</t></r>");
  seeds.push_back("<!DOCTYPE r SYSTEM 'ext.dtd' [<!ENTITY part SYSTEM 'part.xml'>]>\n<r>&part;</r>");
  seeds.push_back("<r>\n<a>one</a>\n<b>two</c>\n<a>after</a></r>");
  seeds.push_back(XMLFixture("sample.tmx"));
  seeds.push_back(XMLFixture("../interchange/memory-utf16.tmx"));
  return seeds;
}
