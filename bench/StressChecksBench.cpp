// The stress tester's reference-cache check over a generated 100,000-entry
// termbase with 50,000 cross-references, beside the yardstick of a plain
// walk over every node of the section.
#include <benchmark/benchmark.h>

#include "GeneratedTermbase.h"
#include "fendcore/model/References.h"
#include "stresstest/ConsistencyChecks.h"

namespace {

const int kEntries = 100000;
const int kReferences = 50000;

// The termbase with a cross-reference in every second entry, to an entry
// further on; the section's cache built.
struct tsRefTermbase {
  bench::Termbase tb{kEntries};
  tsRefTermbase() {
    tcElement* refs = tb.doc.GetDTD()->FindElementByID(6);
    for (int i = 0; i < kReferences; ++i) {
      tcNode* from = tb.section->GetChild(2 * i);
      auto* r = static_cast<tcReferences*>(tb.doc.AllocateElement(refs));
      from->AddChildLast(r);
      r->AddRefEntry(static_cast<tcEntry*>(tb.section->GetChild((2 * i + 7919) % kEntries)), 0);
    }
    tb.section->RebuildRefCache(true);
  }
};

tsRefTermbase& Doc() {
  static tsRefTermbase d;
  return d;
}

bool Count(tcNode*, void* data) {
  ++*static_cast<long*>(data);
  return true;
}

void BM_PlainTreeWalk(benchmark::State& state) {
  tsRefTermbase& d = Doc();
  for (auto _ : state) {
    long n = 0;
    d.tb.section->ForAllNodes(Count, &n);
    benchmark::DoNotOptimize(n);
    // Entries, their 150,000 senses with a text each, the references.
    if (n < kEntries + 150000 * 2 + kReferences) {
      state.SkipWithError("the walk did not reach every node");
      break;
    }
  }
}
BENCHMARK(BM_PlainTreeWalk)->Unit(benchmark::kMillisecond);

void BM_RefCacheCheck(benchmark::State& state) {
  tsRefTermbase& d = Doc();
  // The check compares the cache with the tree's references: both must
  // hold all of them, and still do after (a failed check rebuilds it).
  if (d.tb.section->m_apRefCache.size() != (size_t)kReferences)
    return state.SkipWithError("the section's reference cache does not hold every reference");
  for (auto _ : state) DoRefCacheConsistencyChecks(&d.tb.doc, false);
  if (d.tb.section->m_apRefCache.size() != (size_t)kReferences)
    state.SkipWithError("the reference cache changed during its check");
}
BENCHMARK(BM_RefCacheCheck)->Unit(benchmark::kMillisecond);

}  // namespace
