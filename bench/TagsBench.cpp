// Tags and match navigation on large sections: inverting the tags of
// 1,000,000 entries beside a plain sort of 1,000,000 IDs, and the next
// filter match over 200,000 entries whose only match is the last one
// beside a bare loop of the filter's pass over the same rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/EntryList.h"
#include "common/EntrySets.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "section/LinkFilters.h"

namespace {

std::wstring Word(int i) {
  std::wstring s(6, L'a');
  for (int k = 5; k >= 0; --k, i /= 26) s[k] = static_cast<wchar_t>(L'a' + i % 26);
  return s;
}

// A section of n entries with generated headwords; the last one is "zzzzzzz".
struct Section {
  tcDocument doc;
  tcLanguage* section = nullptr;
  std::vector<tcEntry*> entries;
  explicit Section(int n) {
    doc.CreateEmptyPlovDTD();
    tcElement* lemma = doc.GetDTD()->FindElementByID(4);
    doc.CreateDoc(L"Bench");
    section = doc.GetDictionary()->AddLanguage(L"en");
    tcSectionBulkInsert bulk(section);
    for (int i = 0; i < n; ++i) {
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(lemma));
      e->SetLemmaSign(i == n - 1 ? std::wstring(L"zzzzzzz") : Word(i));
      section->InsertEntry(e);
      entries.push_back(e);
    }
  }
};

Section& Million() {
  static Section s(1000000);
  return s;
}

void BM_InvertTags(benchmark::State& state) {
  Section& s = Million();
  tcTagSet tags;
  for (size_t i = 0; i < s.entries.size(); i += 3) tags.Tag(s.entries[i]);
  const size_t third = (s.entries.size() + 2) / 3;
  size_t want = third;
  for (auto _ : state) {
    tags.Invert(s.entries);
    benchmark::DoNotOptimize(tags.GetNumTagged());
    want = s.entries.size() - want;
    if (tags.GetNumTagged() != want) {
      state.SkipWithError("the inverted tags are not the entries that were untagged");
      break;
    }
  }
}
BENCHMARK(BM_InvertTags)->Unit(benchmark::kMillisecond);

// The yardstick: one sort of as many IDs.
void BM_SortMillionIDs(benchmark::State& state) {
  std::vector<uint32_t> ids(1000000);
  std::mt19937 rng(7);
  for (auto& id : ids) id = rng();
  std::vector<uint32_t> v;
  for (auto _ : state) {
    state.PauseTiming();
    v = ids;
    state.ResumeTiming();
    std::sort(v.begin(), v.end());
    benchmark::DoNotOptimize(v.data());
  }
  if (v.size() != ids.size() || !std::is_sorted(v.begin(), v.end())) state.SkipWithError("the IDs are not sorted");
}
BENCHMARK(BM_SortMillionIDs)->Unit(benchmark::kMillisecond);

struct MatchSetup {
  Section s{200000};
  tcEntryRows rows;
  tcFilterText filter{L"zzzzzzz"};
  MatchSetup() { rows.Rebuild(&s.doc, s.section); }
};

MatchSetup& Matches() {
  static MatchSetup m;
  return m;
}

void BM_NextFilterMatchToTheLastRow(benchmark::State& state) {
  MatchSetup& m = Matches();
  for (auto _ : state) {
    tsFilterMatch match;
    const bool found = tFindNextFilterMatch(&m.filter, m.rows, 0, m.rows.GetLemmaListEntry(0), match);
    benchmark::DoNotOptimize(found);
    if (!found || match.row != m.rows.GetNum() - 1) {
      state.SkipWithError("the match was not found in the last row");
      break;
    }
  }
}
BENCHMARK(BM_NextFilterMatchToTheLastRow)->Unit(benchmark::kMillisecond);

// The yardstick: the filter's pass on every row once.
void BM_BarePassLoop(benchmark::State& state) {
  MatchSetup& m = Matches();
  for (auto _ : state) {
    int passed = 0;
    for (int i = 0; i < m.rows.GetNum(); ++i) passed += m.filter.Pass(m.rows.GetLemmaListEntry(i), nullptr);
    benchmark::DoNotOptimize(passed);
    if (passed != 1) {
      state.SkipWithError("the filter did not pass the one matching row");
      break;
    }
  }
}
BENCHMARK(BM_BarePassLoop)->Unit(benchmark::kMillisecond);

}  // namespace
