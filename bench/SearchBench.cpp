// The section search on a generated 100,000-entry termbase: the window's
// search run (each entry once, hits counted and stored within their
// bounds), the same with the first results page rendered, and the
// yardstick, a bare loop of tSearch over the same entries.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "GeneratedTermbase.h"
#include "fendcore/search/Search.h"
#include "preview/Format.h"
#include "search/SectionSearch.h"

namespace {

using bench::Termbase;

Termbase& Big() {
  static Termbase t(100000);
  return t;
}

const wchar_t* kText = L"an";

// The entries tSearch finds the text in, counted once outside the timed
// runs: the answer each benchmark here must come to.
int EntriesWithText(Termbase& t) {
  static const int n = [&t] {
    const tsSearchContext ctx;
    int k = 0;
    std::vector<tsSearchResult> hits;
    for (int i = 0; i < t.section->GetNumEntries(); ++i) {
      hits.clear();
      k += tSearch(kText, t.section->GetEntry(i), hits, ctx) ? 1 : 0;
    }
    return k;
  }();
  return n;
}

bool CheckFound(benchmark::State& state, Termbase& t, int found) {
  const int want = EntriesWithText(t);
  if (want > 0 && want < t.section->GetNumEntries() && found == want) return true;
  state.SkipWithError(want <= 0 || want >= t.section->GetNumEntries()
                          ? "the text is in every entry or none: nothing is told apart"
                          : "the search did not find the entries tSearch finds the text in");
  return false;
}

tsSectionSearchRun Run(Termbase& t) {
  tsSectionSearchRun run;
  run.nEntries = t.section->GetNumEntries();
  run.entryAt = [&t](int i) { return t.section->GetEntry(i); };
  return run;
}

void BM_SectionSearchRun(benchmark::State& state) {
  Termbase& t = Big();
  EntriesWithText(t);
  const tsSectionSearchRun run = Run(t);
  for (auto _ : state) {
    tcSectionSearchResults r;
    tRunSectionSearch(kText, tsSearchContext(), run, r);
    benchmark::DoNotOptimize(r.m_nHitsFound);
    state.counters["matches"] = r.m_nEntriesFound;
    if (!CheckFound(state, t, r.m_nEntriesFound)) break;
  }
}
BENCHMARK(BM_SectionSearchRun)->Unit(benchmark::kMillisecond);

// The run and its first page of 200 rendered entries, as a search from the
// pane does.
void BM_SectionSearchWithPage(benchmark::State& state) {
  Termbase& t = Big();
  EntriesWithText(t);
  const tsSectionSearchRun run = Run(t);
  SFormat format;
  tInitSectionFormat(format);
  for (auto _ : state) {
    tcSectionSearchResults r;
    tRunSectionSearch(kText, tsSearchContext(), run, r);
    tsSearchResultsPage in;
    in.pResults = &r;
    in.pDTD = t.doc.GetDTD();
    in.header = [](std::string& page) { page += "<html><body>"; };
    in.findEntry = [&t](uint32_t id) { return t.section->FindEntryByID(id); };
    in.render = [&format](std::string& page, const tcEntry* e, std::vector<tsHighlight>* h) {
      Entry2HTML(page, e, &format, h, false, false, true, nullptr, nullptr);
    };
    const std::string page = tBuildSearchResultsPage(in);
    benchmark::DoNotOptimize(page.size());
    if (!CheckFound(state, t, r.m_nEntriesFound)) break;
    // The page holds its rendered entries, not the header alone.
    if (page.size() < 200 * 20) {
      state.SkipWithError("the results page does not hold its entries");
      break;
    }
  }
}
BENCHMARK(BM_SectionSearchWithPage)->Unit(benchmark::kMillisecond);

// The yardstick.
void BM_BareSearchLoop(benchmark::State& state) {
  Termbase& t = Big();
  EntriesWithText(t);
  const tsSearchContext ctx;
  for (auto _ : state) {
    int n = 0;
    std::vector<tsSearchResult> hits;
    for (int i = 0; i < t.section->GetNumEntries(); ++i) {
      hits.clear();
      n += tSearch(kText, t.section->GetEntry(i), hits, ctx) ? 1 : 0;
    }
    benchmark::DoNotOptimize(n);
    if (!CheckFound(state, t, n)) break;
  }
}
BENCHMARK(BM_BareSearchLoop)->Unit(benchmark::kMillisecond);

}  // namespace
