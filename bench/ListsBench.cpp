// Sorting the items of a value list of 20,000 items with a sort method's
// comparison (the Lists page's Sort), beside std::sort of the same texts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "docconfig/ListEdit.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/collate/Sort.h"

namespace {

const int kItems = 20000;

// Texts in a scrambled order (a fixed sequence, the same in every run).
std::vector<std::wstring> Texts() {
  std::vector<std::wstring> texts;
  uint32_t x = 12345;
  for (int i = 0; i < kItems; ++i) {
    x = x * 1103515245u + 12345u;
    texts.push_back(L"item" + std::to_wstring((x >> 8) % 1000000) + L"-" + std::to_wstring(i));
  }
  return texts;
}

void BM_SortListItems(benchmark::State& state) {
  const std::vector<std::wstring> texts = Texts();
  tcSort sort;
  for (auto _ : state) {
    state.PauseTiming();
    tcDocument doc;
    doc.CreateEmptyPlovDTD();
    doc.CreateDoc(L"Bench");
    tcAttrList* list = doc.GetDTD()->AddAttrList(L"Big");
    for (const std::wstring& t : texts) list->AddListItem(t);
    tsStructureEdit edit;
    edit.doc = &doc;
    state.ResumeTiming();
    benchmark::DoNotOptimize(tListSortItems(edit, list, &sort));
  }
}
BENCHMARK(BM_SortListItems)->Unit(benchmark::kMillisecond);

void BM_StdSortOfTheTexts(benchmark::State& state) {
  const std::vector<std::wstring> texts = Texts();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::wstring> copy = texts;
    state.ResumeTiming();
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_StdSortOfTheTexts)->Unit(benchmark::kMillisecond);

}  // namespace
