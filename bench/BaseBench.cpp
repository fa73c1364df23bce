#include <benchmark/benchmark.h>

#include <wx/mstream.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fendcore/base/Files.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/Stream.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"

// Lines of a corpus text held in memory, read as the corpus search reads them.
static void BM_TextStreamLines(benchmark::State& state) {
  std::wstring text;
  for (int i = 0; i < 20000; ++i) text += L"Une ligne de texte \u00e9\u4e2d num\u00e9ro " + std::to_wstring(i) + L"\r\n";
  const std::string bytes = kwWCToMB(text, static_cast<int>(state.range(0)));
  // Every line must come back whole: its characters without the line break.
  const size_t chars = text.size() - 2 * 20000;
  for (auto _ : state) {
    wxMemoryInputStream mem(bytes.data(), bytes.size());
    tcTextFileInputStream in(mem, static_cast<int>(state.range(0)), 2);
    std::wstring line;
    size_t n = 0, lines = 0;
    while (in.GetLineW(line)) n += line.size(), ++lines;
    benchmark::DoNotOptimize(n);
    if (lines != 20000 || n != chars) {
      state.SkipWithError("the stream did not read back the 20,000 lines it was given");
      break;
    }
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
    int32_t v = -1;
    std::wstring s;
    int records = 0;
    while (Str_ReadInt32(in, v) && Str_ReadString(in, s)) benchmark::DoNotOptimize(s), ++records;
    if (records != 10000 || v != 9999 || s != L"headword \u00e9 9999") {
      state.SkipWithError("the stream did not read back the 10,000 records it was given");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_StreamStrings);

// Script callers pass the pattern text on every call; the cache saves the compile.
static void BM_RegSearchByPattern(benchmark::State& state) {
  const std::wstring text = L"see entry 1234 and entry 5678, then entry 90";
  for (auto _ : state) {
    if (state.range(0) == 0) tClearRegExCache();
    const std::vector<tcMatch> found = tRegSearch(text, L"entry (\\d+)", false);
    benchmark::DoNotOptimize(found.data());
    if (found.empty() || found.front().GetStrW() != L"entry 1234") {
      state.SkipWithError("the search did not find \"entry 1234\"");
      break;
    }
  }
}
BENCHMARK(BM_RegSearchByPattern)->Arg(0)->Arg(1);

static void BM_StrFormatWide(benchmark::State& state) {
  const std::wstring s = L"Terminologie";
  std::wstring out;
  for (auto _ : state) {
    out = tStrFormat(L"[%d] %ls: %.2f", 42, s.c_str(), 2.5);
    benchmark::DoNotOptimize(out.data());
  }
  if (out != L"[42] Terminologie: 2.50") state.SkipWithError("the formatted text is not \"[42] Terminologie: 2.50\"");
}
BENCHMARK(BM_StrFormatWide);

// New files written one by one into a folder, as an export writes its pages:
// into an empty folder (the reference) and into one that holds 20,000 files
// already. Each write looks for what killed saves of its file left beside
// it; the second must cost about what the first does. Every file written
// must hold its text.
static void BM_NewFilesIntoFolder(benchmark::State& state) {
  char made[] = "/tmp/nomyra-bench-folder-XXXXXX";
  if (!mkdtemp(made)) return state.SkipWithError("no folder");
  const std::string dir = made;
  const int before = static_cast<int>(state.range(0));
  for (int i = 0; i < before; ++i) std::ofstream(dir + "/old " + std::to_string(i) + ".html") << "x";
  int round = 0;
  for (auto _ : state) {
    ++round;
    std::wstring error;
    for (int i = 0; i < 500; ++i) {
      const std::string path = dir + "/page " + std::to_string(round) + "-" + std::to_string(i) + ".html";
      if (!tWriteNewFileAtomically(tFromUTF8(path), "page " + std::to_string(i), error)) {
        state.SkipWithError("a page could not be written");
        break;
      }
    }
    state.PauseTiming();
    for (int i = 0; i < 500; ++i) {
      const std::string path = dir + "/page " + std::to_string(round) + "-" + std::to_string(i) + ".html";
      std::ifstream in(path, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text != "page " + std::to_string(i)) state.SkipWithError("a page is wrong");
      unlink(path.c_str());
    }
    state.ResumeTiming();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_NewFilesIntoFolder)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond);
