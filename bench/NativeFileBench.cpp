// Native document file: saving and loading a generated termbase of 100,000
// concepts, each with two term lines (term, part of speech, note).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "fendcore/base/Text.h"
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
    if (!tHalvorFileWrite(*doc, bytes, error) || !tWriteFileAtomically(path, bytes, error))
      state.SkipWithError("save failed");
  }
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
    std::vector<wchar_t> buf(kIOStatusBufferSize);
    int percent = 0, r;
    do r = io.LoadDictionary(percent, buf.data());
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
    tHalvorFileWrite(*doc, bytes, error);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_NativeEncode)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
