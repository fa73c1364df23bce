// The program's own sort plug-ins beside their references: the Welsh sort
// beside the locale sort on 100,000 Welsh-looking headwords, and a two-line
// Lua comparator beside the built-in code-point comparison on 10,000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cwctype>
#include <random>
#include <string>
#include <vector>

#include "docconfig/SortMethods.h"
#include "fendcore/script/Trust.h"
#include "fendcore/collate/MergeSort.h"
#include "fendcore/collate/SortLocale.h"

namespace {

// Words built from Welsh letters and digraphs, with some accents and capitals.
std::vector<std::wstring> Headwords(int n) {
  static const wchar_t* const kLetters[] = {L"a",  L"b", L"c",  L"ch", L"d",  L"dd", L"e", L"f",  L"ff", L"g",
                                            L"ng", L"h", L"i",  L"l",  L"ll", L"m",  L"n", L"o",  L"p",  L"ph",
                                            L"r",  L"rh", L"s", L"t",  L"th", L"u",  L"w", L"y",  L"ŷ",  L"â"};
  // A fixed seed gives the same words on every call, so a sort and its reference get identical
  // input for the same count.
  std::mt19937 rng(7);
  std::vector<std::wstring> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    std::wstring w;
    // Three to eight letters, but a digraph adds two characters, so a word can reach sixteen.
    const int len = 3 + rng() % 6;
    for (int k = 0; k < len; ++k) w += kLetters[rng() % (sizeof(kLetters) / sizeof(kLetters[0]))];
    if (i % 7 == 0) w[0] = static_cast<wchar_t>(towupper(w[0]));
    out.push_back(w);
  }
  return out;
}

template <class Cmp>
void SortAll(benchmark::State& state, Cmp cmp) {
  const std::vector<std::wstring> words = Headwords(static_cast<int>(state.range(0)));
  auto less = [&](const std::wstring& a, const std::wstring& b) { return cmp(a, b) < 0; };
  std::vector<std::wstring> v;
  for (auto _ : state) {
    state.PauseTiming();
    v = words;
    state.ResumeTiming();
    tStableMergeSort(v, less);
    benchmark::DoNotOptimize(v);
  }
  // The last round's words: all of them, in the comparison's order, and
  // not all equal to it (a comparison that failed would say 0 throughout).
  bool apart = false;
  for (size_t i = 1; i < v.size() && !apart; ++i) apart = cmp(v[i - 1], v[i]) < 0;
  if (v.size() != words.size() || !std::is_sorted(v.begin(), v.end(), less) || !apart)
    state.SkipWithError("the headwords are not sorted by the comparison");
}

void BM_WelshSort(benchmark::State& state) {
  tcWelshSort sort;
  sort.InitializeSort(nullptr, 0);
  SortAll(state, [&](const std::wstring& a, const std::wstring& b) { return sort.Cmp(a, b); });
}
BENCHMARK(BM_WelshSort)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LocaleSortReference(benchmark::State& state) {
  tcSortWindows sort(L"cy");
  SortAll(state, [&](const std::wstring& a, const std::wstring& b) { return sort.Cmp(a, b); });
}
BENCHMARK(BM_LocaleSortReference)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LuaScriptSort(benchmark::State& state) {
  tcLuaTrust::SetTrustAllDocuments(true);
  tcSortLua sort;
  // Follows the sign convention SortAll expects: comparing a with b returns -1, which is read as
  // less.
  sort.SetScript(L"function main(a, b)\n  if a < b then return -1 elseif a > b then return 1 else return 0 end\nend");
  SortAll(state, [&](const std::wstring& a, const std::wstring& b) { return sort.Cmp(a, b); });
}
BENCHMARK(BM_LuaScriptSort)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BuiltInSortReference(benchmark::State& state) {
  tcStrCmp sort;
  SortAll(state, [&](const std::wstring& a, const std::wstring& b) { return sort.Cmp(a, b); });
}
BENCHMARK(BM_BuiltInSortReference)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
