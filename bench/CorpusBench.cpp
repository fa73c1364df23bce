// The concordance search over about 75 MB of real text (the public-domain
// dictionary of the dict-devil package, repeated over 100 files), with a
// whole-word word and with a regular expression, beside grep counting the
// same matches in the same files (grep -c -i -w, grep -E -o -i).
// The files are read from the memory cache after the first search, as in
// use; grep reads them from the page cache.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/PreferenceStore.h"
#include "corpus/Corpus.h"
#include "corpus/CorpusOptions.h"
#include "corpus/CorpusSearch.h"
#include "fendcore/base/Text.h"
#include "fendcore/props/Properties.h"

namespace {

struct Corpus50MB {
  std::string folder;
  tcProperties prefs;
  std::unique_ptr<tcCorpus> corpus;
  bool ok = false;
  size_t chunkBytes = 0;
  Corpus50MB() {
    char name[] = "/tmp/nomyra-corpus-bench-XXXXXX";
    if (!mkdtemp(name)) return;
    folder = name;
    // The dictionary's text, uncompressed.
    const std::string text = folder + "/devil.txt";
    if (std::system(("gzip -dc /usr/share/dictd/devil.dict.dz > " + text + " 2>/dev/null").c_str()) != 0) return;
    std::ifstream in(text, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string one = ss.str();
    std::remove(text.c_str());
    if (one.empty()) return;
    std::string chunk;
    while (chunk.size() < 500000) chunk += one;
    chunkBytes = chunk.size();
    tSetPreferenceStore(&prefs);
    tCorpusSearchOptions_SetupOptions(&prefs);
    prefs.SetInt(L"/Corpus/Search", L"MaxResults", 100000000);
    corpus = std::make_unique<tcCorpus>(nullptr, nullptr, L"");
    for (int i = 0; i < 100; ++i) {
      const std::string path = folder + "/t" + std::to_string(i) + ".txt";
      std::ofstream(path, std::ios::binary) << chunk;
      corpus->AddText(tFromUTF8(path), L"t");
    }
    ok = true;
  }
  ~Corpus50MB() {
    corpus.reset();
    tSetPreferenceStore(nullptr);
    if (!folder.empty()) std::system(("rm -rf " + folder).c_str());
  }
  // Runs one search to its end; the number of results.
  int Search(const std::wstring& query) {
    corpus->ClearSearches();
    corpus->Search(query, nullptr);
    tcCorpusSearchThread* w = corpus->GetCurrentSearch()->GetWorker();
    while (!w->IsFinished()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const int n = w->GetNumResults();
    corpus->OnIdle();
    return n;
  }
};

Corpus50MB& Data() {
  static Corpus50MB d;
  return d;
}

void Run(benchmark::State& state, const std::wstring& query, bool wholeWord) {
  Corpus50MB& d = Data();
  if (!d.ok) {
    state.SkipWithError("the dict-devil package is not installed");
    return;
  }
  d.prefs.SetBool(L"/Corpus/Search", L"WholeWordOnlyBoundaryTags", wholeWord);
  const int first = d.Search(query);  // fills the memory cache
  if (first <= 0) return state.SkipWithError("the search found nothing in the corpus");
  int n = 0;
  for (auto _ : state)
    if ((n = d.Search(query)) != first) {
      state.SkipWithError("a search found other results than the first");
      break;
    }
  state.counters["matches"] = n;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 100 * static_cast<int64_t>(d.chunkBytes));
}

void Grep(benchmark::State& state, const std::string& args) {
  Corpus50MB& d = Data();
  if (!d.ok) {
    state.SkipWithError("the dict-devil package is not installed");
    return;
  }
  // Output goes through a pipe: GNU grep stops at the first match when its
  // output is /dev/null, which would measure nothing.
  const std::string cmd = "cd " + d.folder + " && LC_ALL=C.UTF-8 grep " + args + " t*.txt | cat > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 100 * static_cast<int64_t>(d.chunkBytes));
}

void BM_CorpusWholeWord(benchmark::State& state) { Run(state, L"devil", true); }
void BM_GrepWholeWord(benchmark::State& state) { Grep(state, "-c -i -w devil"); }
void BM_CorpusRegex(benchmark::State& state) { Run(state, L"wom[ae]n", false); }
void BM_GrepRegex(benchmark::State& state) { Grep(state, "-E -o -i 'wom[ae]n'"); }

BENCHMARK(BM_CorpusWholeWord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_GrepWholeWord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CorpusRegex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_GrepRegex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
