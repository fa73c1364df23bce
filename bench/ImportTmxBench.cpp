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

// The same for a memory shaped like one converted from message catalogues
// (indented, a DOCTYPE, a tuv per language, inline codes now and then:
// bench/BenchSupport.h), five pairs a run.
void BM_ImportCatalogueTmx(benchmark::State& state) {
  const bench::tsTempFile& file = bench::CatalogueTmxFile((int)state.range(0));
  std::unique_ptr<tcDocument> doc;
  bench::RunBesideYardstick(
      state, "import", file, [&] { bench::SaxParse(file.path); },
      [&] {
        doc = std::make_unique<tcDocument>();
        tcTMXImporter io;
        io.AttachDoc(doc.get());
        io.OpenDatasource(tFromUTF8(file.path));
        int counter = 0;
        if (io.LoadDictionary(counter) != 0 || io.IsIncompleteLoad()) state.SkipWithError("import failed");
        io.DetachDoc();
        benchmark::DoNotOptimize(doc->GetNumIndexedNodes());
      },
      [&] {
        state.counters["nodes_per_unit"] = (double)doc->GetNumIndexedNodes() / (double)state.range(0);
        doc.reset();
      });
  state.counters["units"] = (double)state.range(0);
}
BENCHMARK(BM_ImportCatalogueTmx)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareXercesSaxParse(benchmark::State& state) {
  const std::string& path = bench::TmxFile(kUnits).path;
  for (auto _ : state) bench::SaxParse(path);
  state.counters["units"] = kUnits;
}
BENCHMARK(BM_BareXercesSaxParse)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
