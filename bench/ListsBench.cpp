// Sorting the items of a value list of 20,000 items with a sort method's
// comparison (the Lists page's Sort), beside std::sort of the same texts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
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
  std::unique_ptr<tcDocument> doc;
  tcAttrList* list = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    doc.reset(new tcDocument);
    doc->CreateEmptyPlovDTD();
    doc->CreateDoc(L"Bench");
    list = doc->GetDTD()->AddAttrList(L"Big");
    for (const std::wstring& t : texts) list->AddListItem(t);
    tsStructureEdit edit;
    edit.doc = doc.get();
    state.ResumeTiming();
    const bool sorted = tListSortItems(edit, list, &sort);
    benchmark::DoNotOptimize(sorted);
    if (!sorted) {
      state.SkipWithError("the sort refused the list");
      break;
    }
  }
  // The last round's list: every item kept, in the sort's order.
  bool ordered = list && list->GetNumItems() == kItems;
  for (int i = 1; ordered && i < kItems; ++i) ordered = sort.Cmp(list->GetItemText(i - 1), list->GetItemText(i)) <= 0;
  if (!state.error_occurred() && !ordered) state.SkipWithError("the list is not every item in the sort's order");
}
BENCHMARK(BM_SortListItems)->Unit(benchmark::kMillisecond);

void BM_StdSortOfTheTexts(benchmark::State& state) {
  const std::vector<std::wstring> texts = Texts();
  std::vector<std::wstring> copy;
  for (auto _ : state) {
    state.PauseTiming();
    copy = texts;
    state.ResumeTiming();
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
  if (copy.size() != texts.size() || !std::is_sorted(copy.begin(), copy.end())) state.SkipWithError("the texts are not sorted");
}
BENCHMARK(BM_StdSortOfTheTexts)->Unit(benchmark::kMillisecond);

}  // namespace
