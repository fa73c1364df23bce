#include <benchmark/benchmark.h>

#include "fendcore/base/Text.h"

static void BM_Utf8RoundTrip(benchmark::State& state) {
  std::wstring w;
  for (int i = 0; i < state.range(0); ++i) w += L"Terminologie \u00e9\u4e2d ";
  // "Terminologie é中 ": 12 letters and two spaces of a byte, é in two, 中 in three.
  const size_t utf8 = static_cast<size_t>(state.range(0)) * 19;
  for (auto _ : state) {
    std::string u = tToUTF8(w);
    const std::wstring back = tFromUTF8(u);
    benchmark::DoNotOptimize(back.data());
    if (u.size() != utf8 || back != w) {
      state.SkipWithError("the text did not come back from UTF-8 as it went in");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w.size()) * 4);
}
BENCHMARK(BM_Utf8RoundTrip)->Arg(1000)->Arg(100000);
