// The CSV import of a table of entries (headword, definition, two
// translations and a column past the mapped ones, some headwords met
// again), into a fresh dictionary, beside reading and splitting the same
// file's records without making entries, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "import/CSVLines.h"
#include "import/ImportCSV.h"

namespace {

// n lines; every tenth repeats an earlier headword (a second sense).
void WriteTable(const std::string& path, int n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  for (int i = 0; i < n; ++i) {
    const uint32_t hw = i % 10 == 9 ? (uint32_t)(i / 2) : (uint32_t)i;
    const std::string line = bench::HashedWord(hw) + ",\"the " + bench::HashedWord(i + 1) + ", a thing\"," +
                             bench::HashedWord(i + 2) + "," + bench::HashedWord(i + 3) + "," +
                             bench::HashedWord(i + 4) + "\n";
    std::fwrite(line.data(), 1, line.size(), f);
  }
  std::fclose(f);
}

tsCSVImportSettings Settings() {
  tsCSVImportSettings s;
  s.bSplitIntoFields = true;
  s.aColumns = {{L"Lemma::LemmaSign", 0},
                {L"Lemma::Sense::Definition::Definition", 1},
                {L"Lemma::Sense::TE::TE", 0},
                {L"Lemma::Sense::TE::TE", 0}};
  return s;
}

void BM_CSVImport(benchmark::State& state) {
  bench::tsTempFile file(".csv");
  WriteTable(file.path, (int)state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<tcDocument>();
    doc->CreateDefaultPlovDTD();
    doc->CreateDoc(L"bench");
    doc->GetDictionary()->AddLanguage(L"English");
    tcUnattendedReporter reporter;
    tcImporterCSV io;
    io.SetReporter(&reporter);
    io.AttachDoc(doc.get());
    io.OpenDatasource(std::wstring(file.path.begin(), file.path.end()));
    state.ResumeTiming();
    io.RunImport(Settings(), L",", L"\"");
    state.PauseTiming();
    if (doc->GetSection(0)->GetNumEntries() == 0) state.SkipWithError("nothing was imported");
    io.DetachDoc();
    io.SetReporter(nullptr);
    doc.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CSVImport)->Arg(20000)->Unit(benchmark::kMillisecond);

// The yardstick: the same file's records read and split into fields as
// the import splits them.
void BM_CSVReadRecords(benchmark::State& state) {
  bench::tsTempFile file(".csv");
  WriteTable(file.path, (int)state.range(0));
  const std::wstring path(file.path.begin(), file.path.end());
  for (auto _ : state) {
    int encoding = 0;
    FILE* f = csvOpenFile(path, kwENCODING_UTF8, encoding);
    tcTextFileLineReader lines(f, encoding, kwDEFAULT_ENCODING);
    std::wstring record;
    std::vector<std::wstring> fields;
    std::vector<bool> quoted;
    int n = 0;
    size_t total = 0;
    int64_t records = 0;
    while (csvReadRecord(lines, true, L'"', record, n, nullptr)) {
      fields.clear();
      quoted.clear();
      tStrTok(record, fields, L",", L'"', quoted);
      for (size_t i = 0; i < fields.size(); ++i)
        if (!quoted[i]) tStrTrim(fields[i]);
      total += fields.size();
      ++records;
    }
    tCloseTextFile(f);
    benchmark::DoNotOptimize(total);
    // Five fields a line, the quoted one with its comma one field.
    if (records != state.range(0) || total != 5 * (size_t)records) {
      state.SkipWithError("the records read are not the file's lines of five fields");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CSVReadRecords)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
