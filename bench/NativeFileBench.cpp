// Native document file: saving and loading a generated termbase of 100,000
// concepts, each with two term lines (term, part of speech, note); and
// opening the termbase imported from the generated 100,000-concept TBX file
// (bench/BenchSupport.h) beside a bare SAX parse of that TBX file and its
// import (x_sax, x_import), with saving it beside opening (save_x_open).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "BenchSupport.h"
#include "DocumentFiles.h"
#include "ShapedFiles.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Crc32.h"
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

// The bytes of the file at path ("" when it can't be read).
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file's bytes as the rounds compare them: its size and CRC-32.
struct tsFileHash {
  size_t size = 0;
  uint32_t crc = 0;
  bool operator==(const tsFileHash& o) const { return size == o.size && crc == o.crc; }
};
tsFileHash HashOf(const void* p, size_t n) { return {n, tCrc32(p, n)}; }
tsFileHash HashOfFile(const std::string& path) {
  const std::string bytes = FileBytes(path);
  return HashOf(bytes.data(), bytes.size());
}

// The shaped termbase of state's arguments (concepts, shape) imported and
// saved natively at path once; false (the run ended with why) when either
// failed or the file is not the document's encoding in memory
// (tHalvorFileWrite, one walk on one thread). imported: what the import
// made, for every open to bring back; encoded: the hash of those bytes,
// which every save of the rounds must write again.
bool SaveShapedNatively(benchmark::State& state, const std::wstring& path, bench::tsTermbaseCounts& imported,
                        tsFileHash& encoded) {
  const bench::tsTempFile& tbx = bench::ShapedTermbase((int)state.range(1), (int)state.range(0));
  std::unique_ptr<tcDocument> doc = ImportTbx(tbx.path);
  std::wstring error;
  std::vector<uint8_t> inMemory;
  if (!doc || !tHalvorFileSave(*doc, path, error) || !tHalvorFileWrite(*doc, inMemory, error)) {
    state.SkipWithError("import or first save failed");
    return false;
  }
  encoded = HashOf(inMemory.data(), inMemory.size());
  if (!(HashOfFile(tToUTF8(path)) == encoded)) {
    state.SkipWithError("the first save wrote other bytes than the document's encoding in memory");
    return false;
  }
  imported = bench::CountTermbase(*doc);
  return true;
}

// One timed open of the native file at path through io into doc, as the
// window opens it; false (the run ended) when it failed or brought other
// entries or term lines than imported. cpu and preempted, when given, get
// the open's own processor time and how often it was preempted: an open
// waits for nothing, so its wall time is its processor time but for the
// other tasks that share its processor.
bool OpenNatively(benchmark::State& state, tcHalvorFile& io, tcDocument& doc, const std::wstring& path,
                  const bench::tsTermbaseCounts& imported, double& seconds, double* cpu = nullptr,
                  double* preempted = nullptr) {
  int r = 0;
  rusage u0{}, u1{};
  getrusage(RUSAGE_THREAD, &u0);
  double c = 0;
  seconds = bench::Seconds([&] {
    c = bench::ThreadSeconds([&] {
      io.AttachDoc(&doc);
      io.OpenDatasource(path);
      int percent = 0;
      do r = io.LoadDictionary(percent);
      while (r > 0);
    });
  });
  getrusage(RUSAGE_THREAD, &u1);
  if (cpu) *cpu = c;
  if (preempted) *preempted = (double)(u1.ru_nivcsw - u0.ru_nivcsw);
  const bench::tsTermbaseCounts opened = bench::CountTermbase(doc);
  if (r < 0 || opened.entries != imported.entries || opened.termLines != imported.termLines) {
    state.SkipWithError("open failed");
    return false;
  }
  return true;
}

// The end of a round, its timing paused: the run ends with failed where
// it is given (false), else the document is let go of outside the times.
bool EndRound(benchmark::State& state, const char* failed, std::unique_ptr<tcHalvorFile>& io,
              std::unique_ptr<tcDocument>& doc) {
  if (failed) {
    state.SkipWithError(failed);
    state.ResumeTiming();
    return false;
  }
  io->DetachDoc();
  io.reset();
  doc.reset();
  state.ResumeTiming();
  return true;
}

// The rounds of BM_NativeSaveBesideOpen and, with disk, of
// BM_NativeSaveBesideDisk.
void SaveBesideOpen(benchmark::State& state, bool disk) {
  const int shape = (int)state.range(1);
  state.SetLabel(bench::ShapeName(shape));
  // Kept with NOMYRA_BENCH_KEEP_DIR, for the window to open the same file.
  bench::tsTempFile native(std::string(bench::ShapeName(shape)) + "-" + std::to_string(state.range(0)) +
                               (disk ? "-disk.nomyra" : ".nomyra"),
                           {});
  const std::wstring nativePath = tFromUTF8(native.path);
  bench::tsTermbaseCounts imported;
  tsFileHash encoded;
  if (!SaveShapedNatively(state, nativePath, imported, encoded)) return;
  // What an open and a save of the same document write: the same bytes,
  // checked after every round by their hash (outside the times).
  std::string bytes;
  if (disk) {
    bytes = FileBytes(native.path);
    if (!(HashOf(bytes.data(), bytes.size()) == encoded))
      return state.SkipWithError("the saved file could not be read back");
  }
  std::vector<double> opens, saves, ratios, floors, floorRatios, overFloor;
  // Where a save's wall time goes: the calling thread's own processor time,
  // the time it was off its processor (waiting for the helper, the writing
  // thread or the disk, or preempted), how often it waited and was
  // preempted, and the processor time of the save's other threads.
  std::vector<double> callerCpu, callerOff, callerWaits, callerPreempted, othersCpu, openCpu, openPreempted;
  // Of the time off its processor, how long the calling thread was runnable
  // and waited for one (another process had it) and how long it slept (on
  // the disk's syncs or its own threads); the process's minor page faults.
  std::vector<double> callerRunQueue, callerAsleep, saveFaults;
  const auto switches = [] {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return std::make_pair((double)u.ru_nvcsw, (double)u.ru_nivcsw);
  };
  int round = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<tcDocument>();
    auto io = std::make_unique<tcHalvorFile>();
    double open = 0, save = 0, floor = 0, oCpu = 0, oPreempted = 0;
    if (!OpenNatively(state, *io, *doc, nativePath, imported, open, &oCpu, &oPreempted)) break;
    openCpu.push_back(oCpu);
    openPreempted.push_back(oPreempted);
    int r = 0;
    bool floorOk = true;
    const auto saveIt = [&] {
      std::vector<tcEntry*> saved;
      const auto sw0 = switches();
      rusage f0{};
      getrusage(RUSAGE_SELF, &f0);
      const double q0 = bench::RunQueueSeconds();
      const double p0 = bench::ProcessSeconds();
      double cpu = 0;
      save = bench::Profiled([&] { cpu = bench::ThreadSeconds([&] { r = io->Save(saved); }); });
      const double all = bench::ProcessSeconds() - p0;
      const double queued = q0 < 0 ? 0 : bench::RunQueueSeconds() - q0;
      rusage f1{};
      getrusage(RUSAGE_SELF, &f1);
      const auto sw1 = switches();
      callerRunQueue.push_back(queued);
      callerAsleep.push_back(std::max(0.0, save - cpu - queued));
      saveFaults.push_back((double)(f1.ru_minflt - f0.ru_minflt));
      callerCpu.push_back(cpu);
      callerOff.push_back(save - cpu);
      callerWaits.push_back(sw1.first - sw0.first);
      callerPreempted.push_back(sw1.second - sw0.second);
      othersCpu.push_back(all - cpu);
    };
    const auto floorIt = [&] {
      std::wstring error;
      floor = bench::Seconds([&] { floorOk = tWriteFileAtomically(nativePath, bytes, error); });
    };
    if (disk && round++ % 2) {
      floorIt();
      io->AllowOverwriteOnce();  // the file's time is the floor's write's, its bytes the same
      saveIt();
    } else {
      saveIt();
      if (disk) floorIt();
    }
    state.PauseTiming();
    const char* failed = r != 0                                   ? "save failed"
                         : !floorOk                               ? "the floor's write failed"
                         : !(HashOfFile(native.path) == encoded) ? "the save wrote other bytes than the file it opened"
                                                                  : nullptr;
    if (!EndRound(state, failed, io, doc)) break;
    opens.push_back(open);
    saves.push_back(save);
    ratios.push_back(save / open);
    if (!disk) continue;
    floors.push_back(floor);
    floorRatios.push_back(floor / open);
    overFloor.push_back(save / floor);
  }
  const auto over = [](const std::vector<double>& v) {
    return (double)std::count_if(v.begin(), v.end(), [](double x) { return x > 0.5; });
  };
  state.counters["open_s"] = bench::Median(opens);
  state.counters["save_s"] = bench::Median(saves);
  state.counters["save_x_open"] = bench::Median(ratios);
  state.counters["save_x_open_min"] = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
  state.counters["save_x_open_max"] = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
  state.counters["native_MiB"] = native.Size() / 1048576.0;
  state.counters["rounds_over"] = over(ratios);
  state.counters["caller_cpu_s"] = bench::Median(callerCpu);
  state.counters["caller_off_s"] = bench::Median(callerOff);
  bench::SetMedianAndRange(state, "caller_waits", callerWaits);
  state.counters["caller_preempted"] = bench::Median(callerPreempted);
  state.counters["others_cpu_s"] = bench::Median(othersCpu);
  state.counters["open_cpu_s"] = bench::Median(openCpu);
  state.counters["open_preempted"] = bench::Median(openPreempted);
  state.counters["save_faults"] = bench::Median(saveFaults);
  // The rounds over half their open beside the rounds under, each by its
  // medians: what the rounds over spend their time on.
  for (const bool wantOver : {true, false}) {
    std::vector<double> cpu, queued, asleep, faults, others;
    for (size_t i = 0; i < ratios.size() && i < callerCpu.size(); ++i) {
      if ((ratios[i] > 0.5) != wantOver) continue;
      cpu.push_back(callerCpu[i]);
      queued.push_back(callerRunQueue[i]);
      asleep.push_back(callerAsleep[i]);
      faults.push_back(saveFaults[i]);
      others.push_back(othersCpu[i]);
    }
    if (cpu.empty()) continue;
    const std::string k = wantOver ? "over_" : "under_";
    state.counters[k + "caller_cpu_s"] = bench::Median(cpu);
    state.counters[k + "runqueue_s"] = bench::Median(queued);
    state.counters[k + "asleep_s"] = bench::Median(asleep);
    state.counters[k + "faults"] = bench::Median(faults);
    state.counters[k + "others_cpu_s"] = bench::Median(others);
  }
  if (!disk) return;
  state.counters["disk_s"] = bench::Median(floors);
  state.counters["disk_x_open"] = bench::Median(floorRatios);
  state.counters["disk_x_open_max"] =
      floorRatios.empty() ? 0 : *std::max_element(floorRatios.begin(), floorRatios.end());
  state.counters["save_x_disk"] = bench::Median(overFloor);
  state.counters["rounds_disk_over"] = over(floorRatios);
}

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
// had, every save write the bytes of its encoding in memory (their size and
// CRC-32, read back after the round), and "rounds_over" counts the rounds whose save took more than half
// their open. caller_cpu_s, caller_off_s, caller_waits, caller_preempted
// and others_cpu_s split the save's wall time; open_cpu_s and
// open_preempted the open's; save_faults counts the process's minor page
// faults during a save. over_* and under_* split the rounds over half their
// open from those under, by their medians: the calling thread's processor
// time, its time runnable and waiting for a processor (runqueue_s), its
// time asleep on the disk or its own threads (asleep_s), the faults and the
// other threads' processor time.
void BM_NativeSaveBesideOpen(benchmark::State& state) { SaveBesideOpen(state, false); }
BENCHMARK(BM_NativeSaveBesideOpen)
    ->Apply(bench::EveryShape)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The native save beside the disk's own time for its bytes: each round
// opens the saved termbase of a shape and saves it, and the same bytes, read
// from the file once before the rounds, are written from memory through the
// same atomic write (one write, the file's fsync, the rename, the folder's
// sync: what any save of these bytes waits for, with no encoding), the two
// in turn first. disk_x_open is that floor against the open: a round whose
// floor alone is over half the open can meet save_x_open <= 0.5 by no
// encoding. save_x_disk: the save over the floor of the same round.
void BM_NativeSaveBesideDisk(benchmark::State& state) { SaveBesideOpen(state, true); }
BENCHMARK(BM_NativeSaveBesideDisk)
    ->Apply(bench::EveryShape)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The encoding alone of a shape's termbase as an open made it (the nodes
// where the open put them, as a window's save finds them): each round
// encodes the whole tree in memory on one thread, the per-node work of a
// save without its file, threads or disk, against the open of the same
// file timed once per round before it (open_s, encode_x_open). Every
// round's bytes are those of the first save (their size and CRC-32).
void BM_NativeEncodeBesideOpen(benchmark::State& state) {
  const int shape = (int)state.range(1);
  state.SetLabel(bench::ShapeName(shape));
  bench::tsTempFile native(std::string(bench::ShapeName(shape)) + "-" + std::to_string(state.range(0)) + "-encode.nomyra",
                           {});
  const std::wstring nativePath = tFromUTF8(native.path);
  bench::tsTermbaseCounts imported;
  tsFileHash encoded;
  if (!SaveShapedNatively(state, nativePath, imported, encoded)) return;
  std::vector<double> opens, encodes, ratios;
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    auto doc = std::make_unique<tcDocument>();
    auto io = std::make_unique<tcHalvorFile>();
    double open = 0;
    if (!OpenNatively(state, *io, *doc, nativePath, imported, open)) break;
    std::wstring error;
    bool ok = false;
    const double encode = bench::Seconds([&] { ok = tHalvorFileWrite(*doc, bytes, error); });
    state.PauseTiming();
    const bool same = ok && HashOf(bytes.data(), bytes.size()) == encoded;
    if (!EndRound(state, same ? nullptr : "the encoding differs from the first save's bytes", io, doc)) break;
    opens.push_back(open);
    encodes.push_back(encode);
    ratios.push_back(encode / open);
  }
  state.counters["open_s"] = bench::Median(opens);
  state.counters["encode_s"] = bench::Median(encodes);
  state.counters["encode_x_open"] = bench::Median(ratios);
  state.counters["encode_x_open_max"] = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(BM_NativeEncodeBesideOpen)
    ->Apply(bench::EveryShape)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

}  // namespace
