// Importing a generated TBX file of 100,000 concepts in three languages,
// beside a bare Xerces SAX parse of the same file (a handler that does
// nothing): the import should cost a small multiple of the parse.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "import/TBXImporter.h"

namespace {

const int kConcepts = 100000;

const std::string& TbxFile() {
  static std::string path;
  if (!path.empty()) return path;
  std::wstring w;
  tCreateTempFile(L"bench", L".tbx", w);
  path.assign(w.begin(), w.end());
  FILE* f = fopen(path.c_str(), "wb");
  fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\">\n<martifHeader><fileDesc>"
        "<sourceDesc><p>bench</p></sourceDesc></fileDesc></martifHeader>\n<text><body>\n",
        f);
  const char* langs[] = {"en", "de", "fr"};
  for (int i = 0; i < kConcepts; ++i) {
    fprintf(f, "<termEntry id=\"c%d\"><descripGrp><descrip type=\"subjectField\">field %d</descrip></descripGrp>\n", i,
            i % 97);
    for (const char* l : langs)
      fprintf(f,
              "<langSet xml:lang=\"%s\"><tig><term>%s term %d</term><termNote type=\"termType\">fullForm</termNote>"
              "<descrip type=\"reliabilityCode\">%d</descrip></tig></langSet>\n",
              l, l, i, i % 4 + 1);
    fputs("</termEntry>\n", f);
  }
  fputs("</body></text></martif>\n", f);
  fclose(f);
  return path;
}

class NullHandler : public xercesc::DefaultHandler {};

void BM_XercesSAXParse(benchmark::State& state) {
  const std::string& path = TbxFile();
  xercesc::XMLPlatformUtils::Initialize();
  for (auto _ : state) {
    std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    NullHandler handler;
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    reader->parse(path.c_str());
  }
  xercesc::XMLPlatformUtils::Terminate();
  state.SetItemsProcessed(state.iterations() * kConcepts);
}
BENCHMARK(BM_XercesSAXParse)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TBXImport(benchmark::State& state) {
  const std::string& path = TbxFile();
  tcProperties options;
  SetupSettingsTBX(&options);
  CTBXImporter::SetOptionsStore(&options);
  tApp()->SetNoUserInteraction(true);
  for (auto _ : state) {
    tcDocument doc;
    CTBXImporter io;
    io.AttachDoc(&doc);
    io.OpenDatasource(std::wstring(path.begin(), path.end()));
    int n = 0;
    if (io.LoadDictionary(n, nullptr) != 0 || doc.GetSection(0)->GetNumEntries() != kConcepts + 1)
      state.SkipWithError("import failed");
    io.DetachDoc();
    state.PauseTiming();  // freeing the document is not part of the import
    doc.Destroy();
    state.ResumeTiming();
  }
  CTBXImporter::SetOptionsStore(nullptr);
  state.SetItemsProcessed(state.iterations() * kConcepts);
}
BENCHMARK(BM_TBXImport)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
