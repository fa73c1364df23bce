// Auto-adding the units of a loaded translation memory into a termbase:
// 5,000 and 10,000 generated TMX units (English and German), each run
// beside the reference of collecting the same units only. The time must
// grow linearly from 5,000 to 10,000 units, as the reference's does (the
// complexity fit is O(N); compare the CPU times on a loaded machine).
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "frame/MultiDocLoader.h"
#include "frame/MultiDocPage.h"
#include "frame/Termbase.h"
#include "search/MultiDocManager.h"

namespace {

// The loaded TMX document of n units (made once per size).
tcDocument* Memory(int n) {
  static std::map<int, std::unique_ptr<bench::tsTempFile>> files;
  std::unique_ptr<bench::tsTempFile>& file = files[n];
  if (!file) {
    file.reset(new bench::tsTempFile(".tmx"));
    std::ofstream out(file->path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header srclang=\"en\"/><body>\n";
    for (int i = 0; i < n; ++i)
      out << "<tu><tuv xml:lang=\"en\"><seg>source sentence " << i << "</seg></tuv><tuv xml:lang=\"de\"><seg>Zielsatz "
          << i << "</seg></tuv></tu>\n";
    out << "</body></tmx>\n";
  }
  const std::wstring path = tFromUTF8(file->path);
  if (!tMultiDocuments().FindDocumentByPath(path)) tcMultiDocumentController::LoadDocument(path);
  return tMultiDocuments().FindDocumentByPath(path);
}

std::unique_ptr<tcDocument> Termbase() {
  auto doc = std::make_unique<tcDocument>();
  tsTermbaseProperties p;
  p.m_aLanguages = {{L"English", L"en"}, {L"German", L"de"}};
  tBuildNewTermbase(doc.get(), p, L"bench");
  return doc;
}

void BM_AutoAddTmxUnits(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tcDocument* source = Memory(n);
  if (!source) {
    state.SkipWithError("the TMX file did not load");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<tcDocument> target = Termbase();
    state.ResumeTiming();
    const int added = tAutoAddAllEntriesFromDocument(target.get(), nullptr, source);
    state.PauseTiming();
    if (added != n) state.SkipWithError("not every unit became an entry");
    target.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
  state.counters["units"] = n;
}
BENCHMARK(BM_AutoAddTmxUnits)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(
    benchmark::oN);

// The reference: collecting the units without making entries.
void BM_CollectTmxUnits(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tcDocument* source = Memory(n);
  if (!source) return state.SkipWithError("the memory was not opened");
  for (auto _ : state) {
    std::vector<tsMatchInfo> units;
    DoShowAllTMX(source, units);
    benchmark::DoNotOptimize(units.size());
    if ((int)units.size() != n) {
      state.SkipWithError("the units collected are not the memory's");
      break;
    }
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_CollectTmxUnits)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(
    benchmark::oN);

}  // namespace
