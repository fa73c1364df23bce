// Opening a termbase from the own XML format: a shaped TBX (bench/
// ShapedFiles.h: the vendor's export, the many-language termbase) imported
// once, saved in the own XML format, and that file read into a fresh
// document each round (the reader keeps the order of the file's IDs among
// each entry's nodes and among the entries, and moves the TBX import's
// bound between the nodes read and those added since), beside the bare
// parse of the same file just before it. Each import must make every
// concept, term line and language the TBX held. Counters of
// RunBesideYardstick (import_s, x_sax, ...), own_MiB (the own XML
// file's size) and importer_held_MiB (the heap the importer still holds
// once the file is read, freed when it goes). With NOMYRA_BENCH_KEEP_DIR
// the own XML file is kept there and read again by the next process, so
// that processes timed from outside time the reading alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "BenchSupport.h"
#include "DocumentFiles.h"
#include "ShapedFiles.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "import/TBXImporter.h"
#include "import/XMLImporter.h"

namespace {

void BM_OwnXMLImport(benchmark::State& state) {
  const int concepts = (int)state.range(0);
  const int shape = (int)state.range(1);
  state.SetLabel(bench::ShapeName(shape));
  static std::string why;
  tcProperties options;
  SetupSettingsTBX(&options);
  tSetPreferenceStore(&options);
  tApp()->SetNoUserInteraction(true);
  bench::tsShapeCounts expected;
  const std::string name = std::string("own-") + bench::ShapeName(shape) + "-" + std::to_string(concepts) + ".xml";
  bench::tsTempFile own(name, {});
  struct stat st {};
  if (!own.keep || stat(own.path.c_str(), &st) != 0 || st.st_size == 0) {
    const bench::tsTempFile& tbx = bench::ShapedTermbase(shape, concepts, &expected);
    std::unique_ptr<tcDocument> read = bench::ImportTbx(tbx.path);
    tSetPreferenceStore(&options);  // ImportTbx sets its own and unsets it
    std::wstring error;
    if (!read || !tExportOwnXML(*read, tFromUTF8(own.path), error)) {
      why = "the TBX could not be imported and saved in the own XML format: " + tToUTF8(error);
      tSetPreferenceStore(nullptr);
      return state.SkipWithError(why.c_str());
    }
  } else if (shape == bench::kShapeVendor) {
    expected = bench::VendorCounts(concepts);
  } else {
    // The many-language termbase's counts come from writing it (here to
    // nowhere).
    FILE* nowhere = fopen("/dev/null", "wb");
    long long sections = 0;
    if (nowhere) bench::shaped::WriteManyLanguageTbx(nowhere, concepts, sections), fclose(nowhere);
    expected.concepts = expected.firstLanguageTerms = concepts;
    expected.languageSections = expected.terms = sections;
    expected.languages = bench::shaped::kLanguageCount;
  }
  std::unique_ptr<tcDocument> doc;
  bench::tsTermbaseCounts made;
  std::vector<double> held;
  bench::RunBesideYardstick(
      state, "import", own, [&] { bench::SaxParse(own.path); },
      [&] {
        doc = std::make_unique<tcDocument>();
        long long withImporter = 0;
        {
          tcXMLImporter io;
          io.AttachDoc(doc.get());
          io.OpenDatasource(tFromUTF8(own.path));
          int n = 0;
          if (io.LoadDictionary(n) != 0 || !io.GetLoadErrors().empty()) state.SkipWithError("the import failed");
          io.DetachDoc();
          withImporter = bench::HeapInUseBytes();
        }
        held.push_back((double)(withImporter - bench::HeapInUseBytes()) / 1048576.0);
      },
      [&] {
        made = bench::CountTermbase(*doc);
        doc.reset();  // freeing the document is not part of the import
      });
  tSetPreferenceStore(nullptr);
  if (!state.error_occurred() && (made.entries != expected.concepts || made.termLines != expected.terms ||
                                  made.languages != expected.languages)) {
    why = "the import made " + std::to_string(made.entries) + " entries, " + std::to_string(made.termLines) +
          " term lines in " + std::to_string(made.languages) + " languages of a termbase of " +
          std::to_string(expected.concepts) + " concepts, " + std::to_string(expected.terms) + " terms in " +
          std::to_string(expected.languages);
    state.SkipWithError(why.c_str());
  }
  state.counters["own_MiB"] = (double)own.Size() / 1048576.0;
  // What the importer still holds once the file is read (a window's
  // document keeps its importer while it is open), beside the document.
  bench::SetMedianAndRange(state, "importer_held_MiB", held);
  state.SetItemsProcessed(state.iterations() * concepts);
}
BENCHMARK(BM_OwnXMLImport)
    ->Args({100000, bench::kShapeVendor})
    ->Args({100000, bench::kShapeManyLanguages})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
