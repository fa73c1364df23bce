// Filtering, headword lookup and sorting over generated termbases of up to
// 1,000,000 entries. The indexed lookup should stay flat as the entry count
// grows; the scan grows with it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/filter/CoreFilters.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/search/SearchIndex.h"
#include "fendcore/collate/SortLocale.h"
#include "fendcore/collate/SortTable.h"

namespace {

// A term of five letters per entry, in code-point order so that inserting
// appends; every tenth entry has a definition.
std::wstring Term(int i) {
  // Writes i in base 26 with a as 0, filling from the last letter back: 27 gives "aaabb". Five
  // letters tell 26^5 = 11,881,376 numbers apart, so the terms stay distinct for every size used
  // here.
  std::wstring s(5, L'a');
  for (int k = 4; k >= 0; --k, i /= 26) s[k] = static_cast<wchar_t>(L'a' + i % 26);
  return s;
}

// A generated document with the handles the benchmarks need: the section that holds the entries,
// and the element and attribute that the definition filter is built from. headwords[i] is the sign
// given to the i-th entry made.
struct Termbase {
  tcDocument doc;
  tcLanguage* section = nullptr;
  tcElement* term = nullptr;
  tcAttribute* definition = nullptr;
  std::vector<std::wstring> headwords;

  explicit Termbase(int n) {
    doc.CreateEmptyPlovDTD();
    tcDTD* dtd = doc.GetDTD();
    // Nodes allocated from this element are cast to tcEntry below, so ID 4 has to stay the entry
    // element.
    tcElement* lemma = dtd->FindElementByID(4);
    term = dtd->AddElement(L"Term", NODE_NODE);
    definition = term->AddAttribute(L"Definition");
    lemma->AddChildElement(term, CHILD_ZEROORMORE);
    doc.CreateDoc(L"Bench");
    section = doc.GetDictionary()->AddLanguage(L"en");
    for (int i = 0; i < n; ++i) {
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(lemma));
      // Every headword ends in the same " term", so the five letters before it alone decide the
      // order of two headwords.
      headwords.push_back(Term(i) + L" term");
      e->SetLemmaSign(headwords.back());
      tcNode* t = doc.AllocateElement(term);
      // Entries 0, 10, 20 and so on get a definition. The filter benchmarks count on this spacing.
      if (i % 10 == 0) t->SetAttributeS(definition, L"definition of " + Term(i));
      e->AddChildLast(t);
      section->InsertEntry(e);
    }
  }
};

// Builds the termbase of a size on the first request and keeps it until the program ends.
// Benchmarks of the same size share one object, so none of them may change it. They call this
// before their timed loop, which keeps the building out of the figures.
Termbase& Get(int n) {
  static std::map<int, std::unique_ptr<Termbase>> cache;
  auto& t = cache[n];
  if (!t) t.reset(new Termbase(n));
  return *t;
}

void BM_HeadwordIndexedLookup(benchmark::State& state) {
  Termbase& tb = Get(static_cast<int>(state.range(0)));
  tcSearchIndex index(&tb.doc, tb.section);
  // Built once before the loop, so that only the look-ups are timed.
  index.Rebuild();
  int i = 0;
  for (auto _ : state) {
    const std::wstring& headword = tb.headwords[(i * 7919) % tb.headwords.size()];
    const std::vector<tcEntry*> found = index.FindHeadword(headword);
    benchmark::DoNotOptimize(found.data());
    ++i;
    // The terms are distinct, so exactly one entry may come back. The loop must be left by hand,
    // because SkipWithError does not end it.
    if (found.size() != 1 || found.front()->GetLemmaSignL() != headword) {
      state.SkipWithError("the index did not find the one entry of a headword");
      break;
    }
  }
}
BENCHMARK(BM_HeadwordIndexedLookup)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Made anew each round, the result list cannot carry an earlier hit into the check. Unlike the
// indexed look-up, the check accepts more than one entry.
void BM_HeadwordScan(benchmark::State& state) {
  Termbase& tb = Get(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    std::vector<tcEntry*> out;
    tb.section->FindEntriesInexact(tb.headwords[(i * 7919) % tb.headwords.size()], out);
    benchmark::DoNotOptimize(out);
    ++i;
    if (out.empty()) {
      state.SkipWithError("the scan did not find the entry of a headword");
      break;
    }
  }
}
BENCHMARK(BM_HeadwordScan)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_FilterAllEntries(benchmark::State& state) {
  Termbase& tb = Get(static_cast<int>(state.range(0)));
  tcFilterAttribute hasDefinition(tb.term, tb.definition, false);
  for (auto _ : state) {
    // Counted afresh each round. The expected count rounds up because entry 0 has a definition: 11
    // entries would give (11 + 9) / 10 = 2, entries 0 and 10.
    int passed = 0;
    for (int i = 0; i < tb.section->GetNumEntries(); ++i) passed += hasDefinition.Pass(tb.section->GetEntry(i), nullptr);
    benchmark::DoNotOptimize(passed);
    // Every tenth entry has a definition.
    if (passed != (tb.section->GetNumEntries() + 9) / 10) {
      state.SkipWithError("the filter did not pass the entries with a definition");
      break;
    }
  }
  // Reports the rate in entries per second rather than in whole passes.
  state.SetItemsProcessed(state.iterations() * tb.section->GetNumEntries());
}
BENCHMARK(BM_FilterAllEntries)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SearchTextAllEntries(benchmark::State& state) {
  Termbase& tb = Get(static_cast<int>(state.range(0)));
  // Found nowhere, so every value is read: the terms have five letters (the
  // filter ignores case, and "zzzz" ends two of them).
  tcFilterText text(L"ZZZZZZ");
  // The same filter finds a text that is there: a definition of the last hundredth.
  tcFilterText there(L"definition of " + Term(tb.section->GetNumEntries() - 10));
  // With 1,000,000 entries this is entry 999,990. The size must be a multiple of 10 and at least
  // 10, or the entry picked has no definition. Without this check, a filter that rejects
  // everything would pass the loop below.
  if (!there.Pass(tb.section->GetEntry(tb.section->GetNumEntries() - 10), nullptr))
    return state.SkipWithError("the text filter did not find a definition that is there");
  for (auto _ : state) {
    int passed = 0;
    for (int i = 0; i < tb.section->GetNumEntries(); ++i) passed += text.Pass(tb.section->GetEntry(i), nullptr);
    benchmark::DoNotOptimize(passed);
    if (passed) {
      state.SkipWithError("a text found nowhere passed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * tb.section->GetNumEntries());
}
BENCHMARK(BM_SearchTextAllEntries)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SortHeadwordsLocale(benchmark::State& state) {
  Termbase& tb = Get(static_cast<int>(state.range(0)));
  tcSortWindows sort(L"en");
  // Declared outside the loop so that the last round's result can be checked after it.
  std::vector<std::wstring> words;
  auto less = [&](const std::wstring& a, const std::wstring& b) { return sort.Cmp(a, b) < 0; };
  for (auto _ : state) {
    state.PauseTiming();
    // Each round starts again from the headwords in descending order. Without the refill, a later
    // round would sort words already in order.
    words.assign(tb.headwords.rbegin(), tb.headwords.rend());
    state.ResumeTiming();
    std::stable_sort(words.begin(), words.end(), less);
    benchmark::DoNotOptimize(words);
  }
  if (words.size() != tb.headwords.size() || !std::is_sorted(words.begin(), words.end(), less))
    state.SkipWithError("the headwords are not sorted");
}
// A single round, as one sort of a million words is long enough to time.
BENCHMARK(BM_SortHeadwordsLocale)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Sorts the same reversed words as the locale benchmark, so the two times can be compared
// directly.
void BM_SortHeadwordsTable(benchmark::State& state) {
  Termbase& tb = Get(static_cast<int>(state.range(0)));
  tcSortTable table;
  tcSortTable::SSortTable primary;
  // Inserting at the current row count appends, so the rows run from a to z. Each row holds the
  // capital and the small letter; the capital lies 32 code points lower, as 97 for a becomes 65
  // for A.
  for (wchar_t c = L'a'; c <= L'z'; ++c)
    primary.InsertCharacter(primary.GetNumRows(), std::wstring(1, c),
                            {std::wstring(1, static_cast<wchar_t>(c - 32)), std::wstring(1, c)});
  table.AddTable(primary);
  std::vector<std::wstring> words;
  auto less = [&](const std::wstring& a, const std::wstring& b) { return table.Cmp(a, b) < 0; };
  for (auto _ : state) {
    state.PauseTiming();
    words.assign(tb.headwords.rbegin(), tb.headwords.rend());
    state.ResumeTiming();
    std::stable_sort(words.begin(), words.end(), less);
    benchmark::DoNotOptimize(words);
  }
  if (words.size() != tb.headwords.size() || !std::is_sorted(words.begin(), words.end(), less))
    state.SkipWithError("the headwords are not sorted");
}
BENCHMARK(BM_SortHeadwordsTable)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
