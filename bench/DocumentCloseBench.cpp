// Closing a large termbase: each round imports a file (untimed, the
// reference) and then frees the document it made, timed alone. A user
// closing the window of a large termbase waits for that free.
//
// Counters: close_s (median wall), close_cpu_s (the calling thread's
// processor time), import_s, close_x_import (median of the rounds' ratios,
// _min, _max), nodes (the document's indexed nodes), close_ns_per_node,
// and what stayed after the close beside what the document held
// (kept_resident_MiB, kept_heap_MiB: the largest round's). The answer is
// checked: every concept made, and the document's memory given back (what
// the process holds after the close at most a tenth of what the document
// added, resident and heap each, beyond 16 MiB of slack for the store's
// emptied slabs waiting to be given back and the C library's own keeping);
// a round that kept it is an error, not a figure.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DocumentFiles.h"
#include "ShapedFiles.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"

namespace {

// Named, so that a profiler or callgrind can be told to count it alone
// (--toggle-collect='*CloseDocument*').
__attribute__((noinline)) void CloseDocument(std::unique_ptr<tcDocument>& doc) { doc.reset(); }

void BM_CloseTermbase(benchmark::State& state) {
  const int concepts = (int)state.range(0);
  const int shape = (int)state.range(1);
  state.SetLabel(bench::ShapeName(shape));
  // What a first import leaves in the process for good (settings, the
  // styles' face check) is not the document's. (A shape keeps one file:
  // the small one first.)
  bench::ImportTbx(bench::ShapedTermbase(shape, shape == bench::kShapeManyLanguages ? concepts : 5783).path).reset();
  const bench::tsTempFile& file = bench::ShapedTermbase(shape, concepts);
  std::vector<double> closes, cpus, imports, ratio;
  double nodes = 0, keptResident = 0, keptHeap = 0;
  static std::string why;
  const double mib = 1048576.0;
  for (auto _ : state) {
    malloc_trim(0);
    const double residentBefore = (double)bench::StatusKiB("VmRSS:") * 1024;
    const double heapBefore = (double)bench::HeapInUseBytes();
    std::unique_ptr<tcDocument> doc;
    const double import = bench::Seconds([&] { doc = bench::ImportTbx(file.path); });
    if (!doc || doc->GetNumSections() == 0 || doc->GetSection(0)->GetNumEntries() != concepts) {
      state.SkipWithError("the import failed or made another number of concepts");
      break;
    }
    nodes = (double)doc->GetNumIndexedNodes();
    const double residentLoaded = (double)bench::StatusKiB("VmRSS:") * 1024;
    const double heapLoaded = (double)bench::HeapInUseBytes();
    double cpu = 0;
    const double close = bench::Profiled([&] { cpu = bench::ThreadSeconds([&] { CloseDocument(doc); }); });
    state.SetIterationTime(close);
    malloc_trim(0);
    const double resident = (double)bench::StatusKiB("VmRSS:") * 1024 - residentBefore;
    const double heap = (double)bench::HeapInUseBytes() - heapBefore;
    keptResident = std::max(keptResident, resident);
    keptHeap = std::max(keptHeap, heap);
    const double slack = 16 * mib;
    if (resident > slack + 0.1 * (residentLoaded - residentBefore) || heap > slack + 0.1 * (heapLoaded - heapBefore)) {
      why = "the close kept " + std::to_string((long long)(resident / mib)) + " MiB resident and " +
            std::to_string((long long)(heap / mib)) + " MiB of heap of the document's " +
            std::to_string((long long)((residentLoaded - residentBefore) / mib)) + " MiB resident and " +
            std::to_string((long long)((heapLoaded - heapBefore) / mib)) + " MiB of heap";
      state.SkipWithError(why.c_str());
      break;
    }
    closes.push_back(close);
    cpus.push_back(cpu);
    imports.push_back(import);
    ratio.push_back(close / import);
  }
  state.counters["close_s"] = bench::Median(closes);
  state.counters["close_cpu_s"] = bench::Median(cpus);
  state.counters["import_s"] = bench::Median(imports);
  bench::SetMedianAndRange(state, "close_x_import", ratio);
  state.counters["nodes"] = nodes;
  state.counters["close_ns_per_node"] = nodes > 0 ? bench::Median(closes) * 1e9 / nodes : 0;
  state.counters["kept_resident_MiB"] = keptResident / mib;
  state.counters["kept_heap_MiB"] = keptHeap / mib;
}
// The small termbase and the many-language one, five rounds; the window's
// million concepts, three (a round takes about ten seconds).
BENCHMARK(BM_CloseTermbase)
    ->Args({5783, bench::kShapeGenerated})
    ->Args({100000, bench::kShapeGenerated})
    ->Args({13649, bench::kShapeManyLanguages})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_CloseTermbase)
    ->Args({1000000, bench::kShapeGenerated})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
