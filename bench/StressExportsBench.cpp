// The stress tester's three text exports on a generated termbase of
// 100,000 entries, each beside the core exporter it calls: the whole
// document as formatted text, the headword list, and the index file. The
// monkey's runs draw their export options at random and log them; the
// headword and index exports run on the section the action window shows.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <memory>
#include <string>

#include "GeneratedTermbase.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/render/Render.h"
#include "fendcore/render/TextExports.h"
#include "stresstest/Monkey.h"
#include "stresstest/StressTests.h"

namespace {

struct Fixture {
  std::unique_ptr<bench::Termbase> t;
  std::string dir;
  Fixture() {
    std::srand(1);
    t.reset(new bench::Termbase(100000));
    std::string pattern = (std::filesystem::temp_directory_path() / "nomyra-stressbench-XXXXXX").string();
    dir = mkdtemp(pattern.data()) ? pattern : std::filesystem::temp_directory_path().string();
    tStressRun().sStressTestExportFolder = tFromUTF8(dir);
  }
  ~Fixture() {
    std::error_code ec;
    if (dir.find("nomyra-stressbench-") != std::string::npos) std::filesystem::remove_all(dir, ec);
  }
  std::wstring File(const char* name) const { return tFromUTF8(dir + "/" + name); }
};

Fixture& F() {
  static Fixture f;
  return f;
}

// What an export wrote: the file's bytes and lines (counters bytes and
// lines). Each entry of the termbase gives a line at least (its headword)
// and ten bytes (a word and its number); a file with less is not the
// export of every entry, and the run is an error.
void CheckFile(benchmark::State& state, const std::wstring& path, bool wrote, bool linePerEntry) {
  std::ifstream in(tToUTF8(path), std::ios::binary);
  long long bytes = 0, lines = 0;
  for (std::string line; std::getline(in, line);) bytes += (long long)line.size() + 1, ++lines;
  state.counters["bytes"] = (double)bytes;
  state.counters["lines"] = (double)lines;
  const long long entries = F().t->section->GetNumEntries();
  if (!wrote)
    state.SkipWithError("the export reported a failure");
  else if (bytes < 10 * entries || (linePerEntry && lines < entries))
    state.SkipWithError("the file written does not hold every entry");
}

// Removes what an earlier run left, so that the check reads this run's file.
std::wstring Fresh(const std::wstring& path) {
  std::remove(tToUTF8(path).c_str());
  return path;
}

void BM_CoreExportText(benchmark::State& state) {
  Fixture& f = F();
  const std::wstring path = Fresh(f.File("core.txt"));
  bool wrote = true;
  for (auto _ : state) wrote = Export_Text(&f.t->doc, path) && wrote;
  CheckFile(state, path, wrote, true);
}

void BM_MonkeyExportText(benchmark::State& state) {
  Fixture& f = F();
  std::srand(2);
  const std::wstring path = Fresh(f.File("MonkeyDelmeTestExport.txt"));
  for (auto _ : state) tStressRun().monkey.ExportText(&f.t->doc);
  CheckFile(state, path, true, true);
}

void BM_CoreExportLemmaSigns(benchmark::State& state) {
  Fixture& f = F();
  const std::wstring path = Fresh(f.File("core-hw.txt"));
  bool wrote = true;
  for (auto _ : state) wrote = Export_LemmaSigns(&f.t->doc, path, 0) && wrote;
  CheckFile(state, path, wrote, true);
}

void BM_MonkeyExportLemmaSigns(benchmark::State& state) {
  Fixture& f = F();
  std::srand(3);
  const std::wstring path = Fresh(f.File("MonkeyDelmeTestExportLemmaSigns.txt"));
  bool wrote = true;
  for (auto _ : state) {
    SExportOptions o;
    tStressRun().monkey.RandomizeExportOptions(o);
    wrote = kwExportLemmaSigns(f.t->section, path, o) && wrote;
  }
  CheckFile(state, path, wrote, true);
}

void BM_CoreExportIndex(benchmark::State& state) {
  Fixture& f = F();
  const std::wstring path = Fresh(f.File("core-ix.txt"));
  bool wrote = true;
  for (auto _ : state) wrote = Export_Index(&f.t->doc, path, 0) && wrote;
  CheckFile(state, path, wrote, true);
}

// The index action's export: the same headword list into its own file.
void BM_MonkeyExportIndex(benchmark::State& state) {
  Fixture& f = F();
  std::srand(4);
  const std::wstring path = Fresh(f.File("MonkeyDelmeTestExportIndex.txt"));
  bool wrote = true;
  for (auto _ : state) {
    SExportOptions o;
    tStressRun().monkey.RandomizeExportOptions(o);
    wrote = kwExportLemmaSigns(f.t->section, path, o) && wrote;
  }
  CheckFile(state, path, wrote, true);
}

}  // namespace

BENCHMARK(BM_CoreExportText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MonkeyExportText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoreExportLemmaSigns)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MonkeyExportLemmaSigns)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CoreExportIndex)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MonkeyExportIndex)->Unit(benchmark::kMillisecond)->Iterations(5);
