// TMX import: a generated translation memory of 100,000 units (two
// languages each, a little inline markup) read by the TMX importer into a
// document, beside a bare Xerces SAX2 parse of the same file with a handler
// that does nothing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "import/TMXXLIFFImporter.h"

namespace {

const int kUnits = 100000;

// The generated file, removed at exit.
struct tsTempFile {
  std::string path;
  ~tsTempFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

const std::string& TmxFile() {
  static tsTempFile file;
  std::string& path = file.path;
  if (!path.empty()) return path;
  char name[] = "/tmp/nomyra-bench-XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  path = name;
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
         "  <header creationtool=\"bench\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"none\" "
         "adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n  <body>\n";
  for (int i = 0; i < kUnits; ++i) {
    out << "    <tu tuid=\"" << i << "\">\n"
        << "      <tuv xml:lang=\"en\"><seg>Open the <bpt i=\"1\">&lt;b&gt;</bpt>file " << i
        << "<ept i=\"1\">&lt;/b&gt;</ept> &amp; save it</seg></tuv>\n"
        << "      <tuv xml:lang=\"de\"><seg>Datei " << i
        << " \xC3\xB6"
           "ffnen und speichern</seg></tuv>\n"
        << "    </tu>\n";
  }
  out << "  </body>\n</tmx>\n";
  return path;
}

void BM_ImportTmx(benchmark::State& state) {
  const std::string& path = TmxFile();
  for (auto _ : state) {
    auto owned = std::make_unique<tcDocument>();
    tcDocument& doc = *owned;
    CTMXImporter io;
    io.AttachDoc(&doc);
    io.OpenDatasource(tFromUTF8(path));
    int counter = 0;
    std::wstring buffer(kIOStatusBufferSize, 0);
    if (io.LoadDictionary(counter, &buffer[0]) != 0) state.SkipWithError("import failed");
    io.DetachDoc();
    benchmark::DoNotOptimize(doc.GetNumIndexedNodes());
    state.PauseTiming();  // freeing the document is not part of the import
    owned.reset();
    state.ResumeTiming();
  }
  state.counters["units"] = kUnits;
}
BENCHMARK(BM_ImportTmx)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareXercesSaxParse(benchmark::State& state) {
  const std::string& path = TmxFile();
  xercesc::XMLPlatformUtils::Initialize();
  {
    xercesc::DefaultHandler handler;
    std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    for (auto _ : state) reader->parse(path.c_str());
  }
  xercesc::XMLPlatformUtils::Terminate();
  state.counters["units"] = kUnits;
}
BENCHMARK(BM_BareXercesSaxParse)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
