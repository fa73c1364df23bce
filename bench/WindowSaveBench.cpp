// Saving a termbase into a new SQLite database as the main window's Save a
// copy does (its progress window up, the program's window services) beside
// the same save without a window, in turn in each round. Counters:
// "window_s" and "headless_s" (medians), "x_headless" (the median of the
// rounds' ratios, with "x_headless_min" and "x_headless_max"),
// "progress_windows" (the progress windows shown: one a round, or the
// figure says nothing). Needs a display.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../tests/storage/LoadFixture.h"
#include "../tests/support/ServiceDoubles.h"
#include "../tests/support/TestSupport.h"
#include "BenchSupport.h"
#include "BenchToolkit.h"
#include "DocumentFiles.h"
#include "app/main/CoreServices.h"
#include "common/Services.h"
#include "app/main/WindowServices.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/render/Render.h"
#include "frame/ui/ExportImportPart.h"
#include "storage/ODBC.h"

namespace {

// One save into a new database file, through the window's Save a copy
// (window) or with a progress object that only counts (headless); its
// seconds, or -1 with why. The file is read back (untimed): its entries
// table holds a row for each of the document's entries.
double Save(tcDocument& doc, const std::string& file, bool window, std::string& why) {
  tcODBC out;
  out.AttachDoc(&doc);
  out.SetAuthCredentials(L"anna", L"secret");  // the first administrator
  const std::wstring datasource = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|";
  int saved = 0;
  const double s = bench::Seconds([&] {
    if (window) {
      saved = tExportWithProgress(out, datasource, SExportOptions());
    } else {
      dbtest::tcReportCounter progress;
      saved = out.ExportDictionary(datasource, SExportOptions(), &progress);
    }
  });
  out.DetachDoc();
  if (saved != 1) {
    why = "the database save failed: " + (out.GetNumSaveErrors() ? tToUTF8(out.GetSaveError(0)) : std::string());
    return -1;
  }
  const long long entries = doc.GetSection(0)->GetNumEntries();
  const long long rows = dbtest::SQLiteRowCount(file, "entries");
  if (rows == entries) return s;
  why = std::string(window ? "the window's" : "the headless") + " save read back " + std::to_string(rows) +
        " entries of the document's " + std::to_string(entries);
  return -1;
}

void BM_WindowSaveAsBesideHeadless(benchmark::State& state) {
  if (!bench::StartToolkit()) return state.SkipWithError(bench::NoToolkit());
  const int concepts = static_cast<int>(state.range(0));
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) return state.SkipWithError("the SQLite ODBC driver is not installed");
  // The program's settings as a fresh home has them, and its window
  // services: the progress windows and busy notices users see.
  dbtest::ScopedSettings settings(L"[Settings]\n");
  auto doc = bench::ImportTbx(bench::TbxFile(concepts).path);  // without user interaction
  if (!doc) return state.SkipWithError("import failed");
  g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
  tApp()->SetNoUserInteraction(false);
  tsServices windows = tWindowServices();
  auto watched = std::make_shared<tcWatchedProgress>(windows.progress);
  windows.progress = watched;
  tInstallServices(windows);
  tInstallCoreServices();
  std::vector<double> window, headless, ratio;
  int round = 0;
  std::string why;
  for (auto _ : state) {
    const double h = Save(*doc, dir.file("headless" + std::to_string(round) + ".sqlite"), false, why);
    if (h < 0) return state.SkipWithError(why.c_str());
    const double w = Save(*doc, dir.file("window" + std::to_string(round) + ".sqlite"), true, why);
    if (w < 0) return state.SkipWithError(why.c_str());
    window.push_back(w);
    headless.push_back(h);
    ratio.push_back(w / h);
    ++round;
  }
  state.counters["window_s"] = bench::Median(window);
  state.counters["headless_s"] = bench::Median(headless);
  state.counters["x_headless"] = bench::Median(ratio);
  state.counters["x_headless_min"] = *std::min_element(ratio.begin(), ratio.end());
  state.counters["x_headless_max"] = *std::max_element(ratio.begin(), ratio.end());
  state.counters["progress_windows"] = watched->windowsMade;
  state.counters["rounds"] = round;
}
BENCHMARK(BM_WindowSaveAsBesideHeadless)
    ->Arg(5783)
    ->Arg(100000)
    ->Iterations(5)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
