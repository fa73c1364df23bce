// Importing a generated TBX termbase (5,783 and 100,000 concepts, the shape
// of a real export: bench/BenchSupport.h), each run beside a bare Xerces SAX
// parse of the same file (a handler that does nothing). Counters: the
// median import and parse seconds, their ratio (x_sax), and the peak memory
// of the import per file byte (peak_x_file: the whole process's peak since
// the import began; added_x_file: above what the process held before).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "DocumentFiles.h"
#include "ShapedFiles.h"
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
// RunBesideYardstick); concepts: the entries it must make; inspect sees
// each imported document before it is freed (untimed).
void ImportBesideParse(benchmark::State& state, const bench::tsTempFile& file, int concepts,
                       const std::function<void(tcDocument&)>& inspect = {}) {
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
      [&] {
        if (inspect) inspect(*doc);
        doc.reset();  // freeing the document is not part of the import
      });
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

// Every shape users bring (bench/ShapedFiles.h: the generated export, the
// collection in the current form, a vendor's export of the older form with
// its wrappers and no whitespace, the many-language termbase), each import
// beside the bare parse just before it, five pairs a run; the import must
// make every concept and, where the file says how many, every term line in
// as many languages. Counters of RunBesideYardstick (x_sax, x_sax_min,
// x_sax_max, pairs_over_2x, peak_x_file, added_x_file), the file's
// density (elements_per_MiB, attributes_per_MiB, term_lines) and what the
// document is made of (bench::SetNodeCensusCounters).
void BM_ImportShaped(benchmark::State& state) {
  const int concepts = (int)state.range(0);
  const int shape = (int)state.range(1);
  bench::tsShapeCounts expected;
  const bench::tsTempFile& file = bench::ShapedTermbase(shape, concepts, &expected);
  state.SetLabel(bench::ShapeName(shape));
  static std::string why;
  bench::tsTermbaseCounts made;
  double nodes = 0;
  bench::tsNodeCensus census;
  ImportBesideParse(state, file, concepts, [&](tcDocument& doc) {
    made = bench::CountTermbase(doc);
    nodes = (double)doc.GetNumIndexedNodes();
    census = bench::CountNodes(doc);
  });
  state.counters["nodes_per_concept"] = nodes / concepts;
  bench::SetNodeCensusCounters(state, census);
  if (made.entries != expected.concepts ||
      (expected.terms && (made.termLines != expected.terms || made.languages != expected.languages))) {
    why = "the import made " + std::to_string(made.entries) + " entries, " + std::to_string(made.termLines) +
          " term lines in " + std::to_string(made.languages) + " languages of a file of " +
          std::to_string(expected.concepts) + " concepts, " + std::to_string(expected.terms) + " terms in " +
          std::to_string(expected.languages);
    state.SkipWithError(why.c_str());
  }
  const bench::tsDensity density = bench::CountElements(file.path);
  const double mib = (double)file.Size() / 1048576.0;
  state.counters["elements_per_MiB"] = (double)density.elements / mib;
  state.counters["attributes_per_MiB"] = (double)density.attributes / mib;
  state.counters["term_lines"] = (double)made.termLines;
  state.counters["languages"] = (double)made.languages;
}
// The bare parse of each shape alone, with its size and density (the
// elements and attributes a MiB, the language sections a concept).
void BM_BareParseShaped(benchmark::State& state) {
  bench::tsShapeCounts counts;
  const bench::tsTempFile& file = bench::ShapedTermbase((int)state.range(1), (int)state.range(0), &counts);
  state.SetLabel(bench::ShapeName((int)state.range(1)));
  for (auto _ : state) bench::SaxParse(file.path);
  const bench::tsDensity density = bench::CountElements(file.path);
  const double mib = (double)file.Size() / 1048576.0;
  state.counters["file_MiB"] = mib;
  state.counters["elements"] = (double)density.elements;
  state.counters["attributes"] = (double)density.attributes;
  state.counters["elements_per_MiB"] = (double)density.elements / mib;
  state.counters["attributes_per_MiB"] = (double)density.attributes / mib;
  if (counts.languageSections) {
    state.counters["language_sections"] = (double)counts.languageSections;
    state.counters["sections_per_concept"] = (double)counts.languageSections / (double)counts.concepts;
  }
}
BENCHMARK(BM_BareParseShaped)
    ->Apply(bench::EveryShape)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_ImportShaped)
    ->Args({5783, bench::kShapeVendor})
    ->Apply(bench::EveryShape)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
