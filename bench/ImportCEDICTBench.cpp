// A CEDICT file merged into a dictionary made from an earlier one: every
// headword of the file is one the dictionary holds (beside:1), so each of
// its entries is numbered with the one there (checked out, marked changed),
// beside the same merge into a dictionary of other headwords (beside:0),
// where every entry stays alone, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "import/ImportCEDICT.h"

namespace {

// n lines of the headwords from .. from + n, one each.
void WriteLines(const std::string& path, uint32_t from, int n, const char* gloss) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  for (int i = 0; i < n; ++i) {
    const std::string w = bench::HashedWord(from + (uint32_t)i);
    const std::string line = w + " " + w + " [ma1] /" + gloss + " " + std::to_string(i) + "/\n";
    std::fwrite(line.data(), 1, line.size(), f);
  }
  std::fclose(f);
}

// 0 where the file could not be read whole.
int Merge(tcDocument& doc, const std::string& path) {
  tcUnattendedReporter reporter;
  tcImporterCEDICT io;
  io.SetReporter(&reporter);
  io.AttachDoc(&doc);
  io.SetDictionary(doc.GetDictionary());
  int result = -1;
  if (io.OpenDatasource(std::wstring(path.begin(), path.end())) > 0) {
    int counter = 0;
    do result = io.LoadMerge(counter);
    while (result > 0);
  }
  io.DetachDoc();
  io.SetReporter(nullptr);
  return result == 0 ? 1 : 0;
}

void BM_CEDICTMerge(benchmark::State& state) {
  const int n = (int)state.range(0);
  const bool beside = state.range(1) != 0;
  bench::tsTempFile first(".u8"), second(".u8");
  WriteLines(first.path, beside ? 0u : (uint32_t)n, n, "old");
  WriteLines(second.path, 0, n, "new");
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<tcDocument>();
    doc->CreateDefaultPlovDTD();
    doc->CreateDoc(L"bench");
    doc->GetDictionary()->AddLanguage(L"Chinese");
    if (!Merge(*doc, first.path)) state.SkipWithError("the first file was not read");
    state.ResumeTiming();
    const int merged = Merge(*doc, second.path);
    state.PauseTiming();
    // The answer: 2n entries, each of a shared headword numbered, each
    // other one alone.
    tcLanguage* section = doc->GetSection(0);
    if (!merged || section->GetNumEntries() != 2 * n) state.SkipWithError("the merge did not add every line");
    int numbered = 0;
    for (int i = 0; i < section->GetNumEntries(); ++i) numbered += section->GetEntry(i)->GetHomNum() > 0;
    if (numbered != (beside ? 2 * n : 0)) state.SkipWithError("the homonyms are not numbered as they should be");
    doc.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_CEDICTMerge)
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->ArgNames({"lines", "beside"})
    ->Unit(benchmark::kMillisecond);
