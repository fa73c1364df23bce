// The compare window adding units to a translation memory by the batch
// (Add all, Add over a selection): a memory of translation units with
// tuids, as translation tools write them, takes copies of its own units
// (so every copy's tuid is taken and must be given another). The run's
// ids collected once (the window's way) beside each copy looking through
// the whole memory for them (the reference, in the same round). Checked:
// every copy made, the memory's tuids all different afterwards.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "compare/CompareUnits.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "import/TMXXLIFFImporter.h"

namespace {

const bench::tsTempFile& MemoryWithTuids(int units) {
  static std::unique_ptr<bench::tsTempFile> file;
  static int made = -1;
  if (file && made == units) return *file;
  file.reset(new bench::tsTempFile((".tuids-" + std::to_string(units) + ".tmx").c_str()));
  made = units;
  std::ofstream out(file->path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n<header creationtool=\"bench\" "
         "creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"bench\" adminlang=\"en-US\" srclang=\"en-US\" "
         "datatype=\"plaintext\"/>\n<body>\n";
  for (int i = 0; i < units; ++i)
    out << "<tu tuid=\"" << i << "\" creationdate=\"20240101T120000Z\"><tuv xml:lang=\"en-US\"><seg>Source sentence "
        << i << " of the memory.</seg></tuv><tuv xml:lang=\"de-DE\"><seg>Zielsatz " << i
        << " des Speichers.</seg></tuv></tu>\n";
  out << "</body>\n</tmx>\n";
  return *file;
}

std::unique_ptr<tcDocument> Import(const std::string& path) {
  auto doc = std::make_unique<tcDocument>();
  tcTMXImporter io;
  io.AttachDoc(doc.get());
  io.OpenDatasource(tFromUTF8(path));
  int counter = 0;
  const bool ok = io.LoadDictionary(counter) == 0 && !io.IsIncompleteLoad();
  io.DetachDoc();
  if (!ok) doc.reset();
  return doc;
}

// Adds copies of the memory's first units at its end, the run's ids kept
// (run) or each copy's looked up alone (none); false where one was not made.
bool AddCopies(tcDocument& doc, const std::vector<tcNode*>& units, int copies, tsTakenUnitIDs* run) {
  if (units.empty()) return false;
  tcNode* container = units[0]->GetParent();
  for (int k = 0; k < copies; ++k) {
    tcCloneContext ctx;
    ctx.pTargetDoc = &doc;
    ctx.pSourceDoc = &doc;
    ctx.bOverwriteAttributes = true;
    ctx.bAsTheSourceHolds = true;
    if (!tAddUnitCopy(&doc, container, -1, units[(size_t)k % units.size()], ctx, run)) return false;
  }
  return true;
}

std::vector<tcNode*> Units(tcDocument& doc) {
  std::vector<tcNode*> units;
  tCollectUnits(doc.GetSection(0)->GetEntry(0), units);
  return units;
}

// Every unit there, each with a tuid of its own.
bool AllThereAndOwnTuids(tcDocument& doc, size_t expected) {
  const std::vector<tcNode*> units = Units(doc);
  std::set<std::wstring> tuids;
  for (const tcNode* u : units) {
    const tcAttribute* a = u->GetElement()->FindAttributeByName(L"tuid");
    if (!a || !tuids.insert(u->GetAttributeS(a)).second) return false;
  }
  return units.size() == expected;
}

// range(0) units in the memory, range(1) copies added.
void BM_CompareAddUnitsRun(benchmark::State& state) {
  const bench::tsTempFile& file = MemoryWithTuids((int)state.range(0));
  const int copies = (int)state.range(1);
  std::vector<double> run, alone;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<tcDocument> a = Import(file.path), b = Import(file.path);
    if (!a || !b) {
      state.SkipWithError("the memory did not import");
      break;
    }
    const std::vector<tcNode*> unitsA = Units(*a), unitsB = Units(*b);
    const size_t expected = unitsA.size() + (size_t)copies;
    bool madeA = false, madeB = false;
    tsTakenUnitIDs taken;
    state.ResumeTiming();
    run.push_back(bench::Seconds([&] { madeA = AddCopies(*a, unitsA, copies, &taken); }));
    state.PauseTiming();
    alone.push_back(bench::Seconds([&] { madeB = AddCopies(*b, unitsB, copies, nullptr); }));
    if (!madeA || !madeB || !AllThereAndOwnTuids(*a, expected) || !AllThereAndOwnTuids(*b, expected)) {
      state.SkipWithError("a copy was not made, or two units share a tuid");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["units"] = (double)state.range(0);
  state.counters["copies"] = (double)copies;
  state.counters["run_s"] = bench::Median(run);
  state.counters["each_alone_s"] = bench::Median(alone);
  state.counters["x_alone"] = bench::Median(alone) > 0 ? bench::Median(run) / bench::Median(alone) : 0;
}
BENCHMARK(BM_CompareAddUnitsRun)->Args({20000, 2000})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
