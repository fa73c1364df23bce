// TMX import: a generated translation memory of 100,000 units (two
// languages each, a little inline markup) read by the TMX importer into a
// document, each run beside a bare Xerces SAX2 parse of the same file.
// Counters as in ImportTbxBench: x_sax, peak_x_file, added_x_file.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchSupport.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "import/TMXXLIFFImporter.h"

namespace {

const int kUnits = 100000;

void BM_ImportTmx(benchmark::State& state) {
  const bench::tsTempFile& file = bench::TmxFile(kUnits);
  std::unique_ptr<tcDocument> doc;
  bench::RunBesideYardstick(
      state, "import", file, [&] { bench::SaxParse(file.path); },
      [&] {
        doc = std::make_unique<tcDocument>();
        tcTMXImporter io;
        io.AttachDoc(doc.get());
        io.OpenDatasource(tFromUTF8(file.path));
        int counter = 0;
        if (io.LoadDictionary(counter) != 0) state.SkipWithError("import failed");
        io.DetachDoc();
        benchmark::DoNotOptimize(doc->GetNumIndexedNodes());
      },
      [&] { doc.reset(); });  // freeing the document is not part of the import
  state.counters["units"] = kUnits;
}
BENCHMARK(BM_ImportTmx)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareXercesSaxParse(benchmark::State& state) {
  const std::string& path = bench::TmxFile(kUnits).path;
  for (auto _ : state) bench::SaxParse(path);
  state.counters["units"] = kUnits;
}
BENCHMARK(BM_BareXercesSaxParse)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
