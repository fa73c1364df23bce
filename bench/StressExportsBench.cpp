// The stress tester's three text exports on a generated termbase of
// 100,000 entries, each beside the core exporter it calls: the whole
// document as formatted text, the headword list, and the index file. The
// monkey's runs draw their export options at random and log them; the
// headword and index exports run on the section the action window shows.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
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

void BM_CoreExportText(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) benchmark::DoNotOptimize(Export_Text(&f.t->doc, f.File("core.txt")));
}

void BM_MonkeyExportText(benchmark::State& state) {
  Fixture& f = F();
  std::srand(2);
  for (auto _ : state) tStressRun().monkey.ExportText(&f.t->doc);
}

void BM_CoreExportLemmaSigns(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) benchmark::DoNotOptimize(Export_LemmaSigns(&f.t->doc, f.File("core-hw.txt"), 0));
}

void BM_MonkeyExportLemmaSigns(benchmark::State& state) {
  Fixture& f = F();
  std::srand(3);
  for (auto _ : state) {
    SExportOptions o;
    tStressRun().monkey.RandomizeExportOptions(o);
    benchmark::DoNotOptimize(kwExportLemmaSigns(f.t->section, f.File("MonkeyDelmeTestExportLemmaSigns.txt"), o));
  }
}

void BM_CoreExportIndex(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) benchmark::DoNotOptimize(Export_Index(&f.t->doc, f.File("core-ix.txt"), 0));
}

// The index action's export: the same headword list into its own file.
void BM_MonkeyExportIndex(benchmark::State& state) {
  Fixture& f = F();
  std::srand(4);
  for (auto _ : state) {
    SExportOptions o;
    tStressRun().monkey.RandomizeExportOptions(o);
    benchmark::DoNotOptimize(kwExportLemmaSigns(f.t->section, f.File("MonkeyDelmeTestExportIndex.txt"), o));
  }
}

}  // namespace

BENCHMARK(BM_CoreExportText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MonkeyExportText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoreExportLemmaSigns)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MonkeyExportLemmaSigns)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CoreExportIndex)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MonkeyExportIndex)->Unit(benchmark::kMillisecond)->Iterations(5);
