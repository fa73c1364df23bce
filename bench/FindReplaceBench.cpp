// Find next that finds nothing over a generated 100,000-entry termbase:
// the dialog's walk (scope test, resume point and search per entry) beside
// the yardstick, a bare loop of tSearch over the same entries.
#include <benchmark/benchmark.h>

#include <vector>

#include "GeneratedTermbase.h"
#include "fendcore/search/Search.h"
#include "search/FindReplace.h"

namespace {

using bench::Termbase;

Termbase& Big() {
  static Termbase t(100000);
  return t;
}

const wchar_t* kText = L"zqxzqx";

void BM_FindNextNothing(benchmark::State& state) {
  Termbase& t = Big();
  tcFindReplace find(&t.doc);
  // The walk reaches the last entry: its headword is found there.
  tcEntry* last = t.section->GetEntry(t.section->GetNumEntries() - 1);
  find.sLiveFind = last->GetLemmaSignL();
  find.ResetMatch();
  if (!find.DoFind() || find.pMatchEntry != last) return state.SkipWithError("the last entry's headword was not found in it");
  find.sLiveFind = kText;
  for (auto _ : state) {
    find.ResetMatch();
    const bool found = find.DoFind();
    benchmark::DoNotOptimize(found);
    if (found) {
      state.SkipWithError("a text found nowhere was found");
      break;
    }
  }
}
BENCHMARK(BM_FindNextNothing)->Unit(benchmark::kMillisecond);

void BM_BareSearchLoop(benchmark::State& state) {
  Termbase& t = Big();
  tsSearchContext ctx;
  ctx.bCaseSensitive = true;
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < t.section->GetNumEntries(); ++i) {
      std::vector<tsSearchResult> hits;
      if (tSearch(kText, t.section->GetEntry(i), hits, ctx)) ++found;
    }
    benchmark::DoNotOptimize(found);
    if (found) {
      state.SkipWithError("a text found nowhere was found");
      break;
    }
  }
}
BENCHMARK(BM_BareSearchLoop)->Unit(benchmark::kMillisecond);

}  // namespace
