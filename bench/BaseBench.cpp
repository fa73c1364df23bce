/*
 * Benchmarks for the base library: decoding text lines, reading serialised integers and strings,
 * regular-expression search and wide string formatting. Input is prepared before each timed loop,
 * so only the work inside the loop counts. Results go through DoNotOptimize, which stops the
 * compiler from removing the work.
 */
#include <benchmark/benchmark.h>

#include <wx/mstream.h>

#include "fendcore/base/Regex.h"
#include "fendcore/base/Stream.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/TextFile.h"

// Lines of a corpus text held in memory, read as the corpus search reads them.
static void BM_TextStreamLines(benchmark::State& state) {
  std::wstring text;
  for (int i = 0; i < 20000; ++i) text += L"Une ligne de texte \u00e9\u4e2d num\u00e9ro " + std::to_wstring(i) + L"\r\n";
  // The benchmark argument is the encoding; the same value encodes here and decodes in the loop,
  // so both must match.
  const std::string bytes = kwWCToMB(text, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A pass reads its stream to the end, so every iteration needs a new one over the same bytes.
    wxMemoryInputStream mem(bytes.data(), bytes.size());
    tcTextFileInputStream in(mem, static_cast<int>(state.range(0)), 2);
    std::wstring line;
    size_t n = 0;
    while (in.GetLineW(line)) n += line.size();
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_TextStreamLines)->Arg(kwENCODING_UTF8)->Arg(kwENCODING_UTF16LE);

// Node streams are mostly short strings and integers.
static void BM_StreamStrings(benchmark::State& state) {
  wxMemoryOutputStream out;
  for (int i = 0; i < 10000; ++i) {
    Str_WriteInt32(out, i);
    Str_WriteString(out, L"headword \u00e9 " + std::to_wstring(i));
  }
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(&bytes[0], bytes.size());
  for (auto _ : state) {
    wxMemoryInputStream in(bytes.data(), bytes.size());
    int32_t v;
    // The loop ends when a read fails at the end of the data, after 10,000 pairs written in this
    // same order.
    std::wstring s;
    while (Str_ReadInt32(in, v) && Str_ReadString(in, s)) benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_StreamStrings);

// Script callers pass the pattern text on every call; the cache saves the compile.
static void BM_RegSearchByPattern(benchmark::State& state) {
  const std::wstring text = L"see entry 1234 and entry 5678, then entry 90";
  for (auto _ : state) {
    // Argument 0 empties the cache before each search, so every pass compiles the pattern, and the
    // clearing is timed too. Argument 1 leaves the cache alone, so later passes can reuse the
    // compiled pattern.
    if (state.range(0) == 0) tClearRegExCache();
    benchmark::DoNotOptimize(tRegSearch(text, L"entry (\\d+)", false));
  }
}
BENCHMARK(BM_RegSearchByPattern)->Arg(0)->Arg(1);

static void BM_StrFormatWide(benchmark::State& state) {
  const std::wstring s = L"Terminologie";
  for (auto _ : state) benchmark::DoNotOptimize(tStrFormat(L"[%d] %ls: %.2f", 42, s.c_str(), 2.5));
}
BENCHMARK(BM_StrFormatWide);
