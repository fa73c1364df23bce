// Importing a generated TBX termbase (5,783 and 100,000 concepts, the shape
// of a real export: bench/BenchSupport.h), each run beside a bare Xerces SAX
// parse of the same file (a handler that does nothing). Counters: the
// median import and parse seconds, their ratio (x_sax), and the peak memory
// of the import per file byte (peak_x_file: the whole process's peak since
// the import began; added_x_file: above what the process held before).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchSupport.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "import/TBXImporter.h"

namespace {

void BM_XercesSAXParse(benchmark::State& state) {
  const std::string& path = bench::TbxFile((int)state.range(0)).path;
  for (auto _ : state) bench::SaxParse(path);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_XercesSAXParse)->Arg(5783)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// One import of file a run beside the bare parse (counters of
// RunBesideYardstick); concepts: the entries it must make.
void ImportBesideParse(benchmark::State& state, const bench::tsTempFile& file, int concepts) {
  tcProperties options;
  SetupSettingsTBX(&options);
  tSetPreferenceStore(&options);
  tApp()->SetNoUserInteraction(true);
  std::unique_ptr<tcDocument> doc;
  bench::RunBesideYardstick(
      state, "import", file, [&] { bench::SaxParse(file.path); },
      [&] {
        doc = std::make_unique<tcDocument>();
        tcTBXImporter io;
        io.AttachDoc(doc.get());
        io.OpenDatasource(std::wstring(file.path.begin(), file.path.end()));
        int n = 0;
        if (io.LoadDictionary(n) != 0 || doc->GetSection(0)->GetNumEntries() < concepts)
          state.SkipWithError("import failed");
        io.DetachDoc();
      },
      [&] { doc.reset(); });  // freeing the document is not part of the import
  tSetPreferenceStore(nullptr);
  state.SetItemsProcessed(state.iterations() * concepts);
}

void BM_TBXImport(benchmark::State& state) {
  const int concepts = (int)state.range(0);
  ImportBesideParse(state, bench::TbxFile(concepts), concepts);
}
BENCHMARK(BM_TBXImport)->Arg(5783)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A termbase in the current TBX form shaped like a published terminology
// collection (two languages, definitions, part of speech, one term per
// language: bench/BenchSupport.h); 5,783 concepts are about 3 MB. Five
// pairs a run.
void BM_TBX3Import(benchmark::State& state) {
  const int concepts = (int)state.range(0);
  ImportBesideParse(state, bench::Tbx3File(concepts), concepts);
}
BENCHMARK(BM_TBX3Import)->Arg(5783)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
