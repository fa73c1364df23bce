// Native document file: saving and loading a generated termbase of 100,000
// concepts, each with two term lines (term, part of speech, note); and
// opening the termbase imported from the generated 100,000-concept TBX file
// (bench/BenchSupport.h) beside a bare SAX parse of that TBX file and its
// import (x_sax, x_import), with saving it beside opening (save_x_open).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "BenchSupport.h"
#include "DocumentFiles.h"
#include "ShapedFiles.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "import/TBXImporter.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Document.h"

namespace {

std::unique_ptr<tcDocument> MakeTermbase(int entries) {
  auto doc = std::make_unique<tcDocument>();
  tcDTD* d = doc->GetDTD();
  CreateEmptyTermDTD(d);
  tcElement* entry = d->GetElementByID(4);
  entry->AddAttribute(L"Subject", ATTR_CDATA, ATTRDEF_IMPLIED);
  tcElement* term = d->AddElement(L"TermLine");
  term->AddAttribute(L"Term", ATTR_CDATA, ATTRDEF_REQUIRED, 1);
  tcAttribute* pos = term->AddAttribute(L"POS", ATTR_LIST);
  tcAttrList* list = d->AddAttrList(L"POS");
  for (const wchar_t* t : {L"noun", L"verb", L"adjective"}) list->AddListItem(t);
  pos->SetList(list);
  tcAttribute* lang = term->AddAttribute(L"Language", ATTR_CDATA);
  tcAttribute* note = term->AddAttribute(L"Note", ATTR_CDATA);
  entry->AddChildElement(term, CHILD_ONEORMORE);
  doc->CreateDoc(L"bench");
  tcLanguage* sec = doc->GetDictionary()->AddLanguage(L"Terms");
  for (int i = 0; i < entries; ++i) {
    tcNode* e = doc->AllocateElement(entry);
    e->SetAttributeSByID(1, L"concept " + std::to_wstring(i));
    for (int k = 0; k < 2; ++k) {
      tcNode* t = doc->AllocateElement(term);
      t->SetAttributeSByID(1, (k ? L"Begriff " : L"term ") + std::to_wstring(i));
      t->SetAttributeListID(pos, list->GetItemID(i % 3));
      t->SetAttributeS(lang, k ? L"de" : L"en");
      if (i % 4 == 0) t->SetAttributeS(note, L"checked by the terminology team");
      e->AddChildLast(t);
    }
    sec->AddChildLast(e);
  }
  return doc;
}

std::string BenchPath() { return "/tmp/nomyra_bench_" + std::to_string(getpid()) + ".nomyra"; }

void BM_NativeSave(benchmark::State& state) {
  auto doc = MakeTermbase((int)state.range(0));
  const std::wstring path = tFromUTF8(BenchPath());
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    std::wstring error;
    if (!tHalvorFileSave(*doc, path, error)) state.SkipWithError("save failed");
  }
  std::wstring error;
  tHalvorFileWrite(*doc, bytes, error);
  state.counters["bytes"] = (double)bytes.size();
  std::remove(BenchPath().c_str());
}
BENCHMARK(BM_NativeSave)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NativeLoad(benchmark::State& state) {
  {
    auto doc = MakeTermbase((int)state.range(0));
    std::vector<uint8_t> bytes;
    std::wstring error;
    tHalvorFileWrite(*doc, bytes, error);
    tWriteFileAtomically(tFromUTF8(BenchPath()), bytes, error);
  }
  for (auto _ : state) {
    auto doc = std::make_unique<tcDocument>();
    tcHalvorFile io;
    io.AttachDoc(doc.get());
    io.OpenDatasource(tFromUTF8(BenchPath()));
    int percent = 0, r;
    do r = io.LoadDictionary(percent);
    while (r > 0);
    if (r < 0 || doc->GetSection(0)->GetNumEntries() != state.range(0)) state.SkipWithError("load failed");
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  std::remove(BenchPath().c_str());
}
BENCHMARK(BM_NativeLoad)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {
// The in-memory encoding alone (no disk).
void BM_NativeEncode(benchmark::State& state) {
  auto doc = MakeTermbase((int)state.range(0));
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    std::wstring error;
    if (!tHalvorFileWrite(*doc, bytes, error)) {
      state.SkipWithError("the encoding failed");
      break;
    }
    benchmark::DoNotOptimize(bytes.data());
  }
  // The last round's bytes read back: every entry is there.
  tcDocument back;
  std::wstring error;
  if (!state.error_occurred() &&
      (!tHalvorFileRead(bytes, back, error) || back.GetNumSections() == 0 ||
       back.GetSection(0)->GetNumEntries() != doc->GetSection(0)->GetNumEntries()))
    state.SkipWithError("the bytes encoded do not read back as the termbase");
}
BENCHMARK(BM_NativeEncode)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

namespace {

using bench::ImportTbx;
using bench::OpenNative;

void BM_NativeOpenOfImportedTbx(benchmark::State& state) {
  const bench::tsTempFile& tbx = bench::TbxFile((int)state.range(0));
  bench::tsTempFile native(".nomyra");
  const std::wstring nativePath = tFromUTF8(native.path);
  double importSeconds = 0, saveSeconds = 0;
  {
    std::unique_ptr<tcDocument> doc;
    importSeconds = bench::Seconds([&] { doc = ImportTbx(tbx.path); });
    if (!doc) {
      state.SkipWithError("import failed");
      return;
    }
    // The save the IO makes (Save, Save As).
    std::wstring error;
    saveSeconds = bench::Seconds([&] {
      if (!tHalvorFileSave(*doc, nativePath, error)) state.SkipWithError("save failed");
    });
  }
  std::unique_ptr<tcDocument> doc;
  bench::RunBesideYardstick(
      state, "open", native, [&] { bench::SaxParse(tbx.path); },
      [&] {
        doc = OpenNative(nativePath);
        if (!doc || doc->GetSection(0)->GetNumEntries() < state.range(0)) state.SkipWithError("open failed");
      },
      [&] { doc.reset(); });
  // The counters name the TBX parse as the yardstick; per native file byte.
  state.counters["import_s"] = importSeconds;
  state.counters["x_import"] = state.counters["open_s"] / importSeconds;
  state.counters["save_x_open"] = saveSeconds / state.counters["open_s"];
}
BENCHMARK(BM_NativeOpenOfImportedTbx)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

namespace {

// Saving beside opening, round by round: the termbase imported from the
// TBX shaped like a published terminology collection (bench/BenchSupport.h)
// saved natively once; then each round opens that file through the IO
// (timed) and saves it back through the same IO as File > Save does
// (timed: the check that the file did not change on disk, the write, its
// sync and rename, the entries marked saved). Counters: open_s, save_s,
// save_x_open (median of the rounds' ratios), save_x_open_min,
// save_x_open_max.
//
// The second argument names the shape of the termbase (bench/ShapedFiles.h);
// every open must bring the entries and term lines the imported termbase
// had, and "rounds_over" counts the rounds whose save took more than half
// their open.
void BM_NativeSaveBesideOpen(benchmark::State& state) {
  const int shape = (int)state.range(1);
  state.SetLabel(bench::ShapeName(shape));
  const bench::tsTempFile& tbx = bench::ShapedTermbase(shape, (int)state.range(0));
  // Kept with NOMYRA_BENCH_KEEP_DIR, for the window to open the same file.
  bench::tsTempFile native(std::string(bench::ShapeName(shape)) + "-" + std::to_string(state.range(0)) + ".nomyra",
                           {});
  const std::wstring nativePath = tFromUTF8(native.path);
  bench::tsTermbaseCounts imported;
  {
    std::unique_ptr<tcDocument> doc = ImportTbx(tbx.path);
    std::wstring error;
    if (!doc || !tHalvorFileSave(*doc, nativePath, error)) {
      state.SkipWithError("import or first save failed");
      return;
    }
    imported = bench::CountTermbase(*doc);
  }
  // What an open and a save of the same document write: the same bytes, so
  // the same size (the open reads the checksum of every byte).
  const long long savedSize = native.Size();
  std::vector<double> opens, saves, ratios;
  for (auto _ : state) {
    auto doc = std::make_unique<tcDocument>();
    auto io = std::make_unique<tcHalvorFile>();
    int r = 0;
    const double open = bench::Seconds([&] {
      io->AttachDoc(doc.get());
      io->OpenDatasource(nativePath);
      int percent = 0;
      do r = io->LoadDictionary(percent);
      while (r > 0);
    });
    const bench::tsTermbaseCounts opened = bench::CountTermbase(*doc);
    if (r < 0 || opened.entries != imported.entries || opened.termLines != imported.termLines) {
      state.SkipWithError("open failed");
      break;
    }
    std::vector<tcEntry*> saved;
    const double save = bench::Seconds([&] { r = io->Save(saved); });
    if (r != 0 || native.Size() != savedSize) {
      state.SkipWithError(r != 0 ? "save failed" : "the save wrote another size than the file it opened");
      break;
    }
    state.PauseTiming();
    io->DetachDoc();
    io.reset();
    doc.reset();
    state.ResumeTiming();
    opens.push_back(open);
    saves.push_back(save);
    ratios.push_back(save / open);
  }
  state.counters["open_s"] = bench::Median(opens);
  state.counters["save_s"] = bench::Median(saves);
  state.counters["save_x_open"] = bench::Median(ratios);
  state.counters["save_x_open_min"] = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
  state.counters["save_x_open_max"] = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
  state.counters["native_MiB"] = native.Size() / 1048576.0;
  state.counters["rounds_over"] = (double)std::count_if(ratios.begin(), ratios.end(), [](double r) { return r > 0.5; });
}
BENCHMARK(BM_NativeSaveBesideOpen)
    ->Apply(bench::EveryShape)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
