// Deleting many entries silently from a 200,000-entry section whose entry
// list is shown: the list's rows of every deleted entry go in one pass at
// the end (bulk removal), against a pass over the rows per entry. The time
// per entry should not grow with the number deleted.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "common/EntryList.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "section/SectionCommands.h"

namespace {

constexpr int kEntries = 200000;

std::wstring Word(int i) {
  std::wstring s(6, L'a');
  for (int k = 5; k >= 0; --k, i /= 26) s[k] = static_cast<wchar_t>(L'a' + i % 26);
  return s;
}

struct Section {
  tcDocument doc;
  tcLanguage* section = nullptr;
  tcEntryRows rows;
  Section() {
    doc.CreateEmptyTermDTD();
    tcElement* entry = doc.GetDTD()->FindElementByID(4);
    doc.CreateDoc(L"Bench");
    section = doc.GetDictionary()->AddLanguage(L"words");
    {
      tcSectionBulkInsert bulk(section);
      for (int i = 0; i < kEntries; ++i) {
        tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(entry));
        e->SetLemmaSign(Word(i));
        section->InsertEntry(e);
      }
    }
    rows.Rebuild(&doc, section);
  }
};

// Deletes `count` entries spread over the section, as the tagged-entries
// deletion does, with the list's rows dropped per entry or in one pass.
void DeleteSpread(benchmark::State& state, bool bulk) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Section> s(new Section);
    std::vector<tcEntry*> victims;
    for (int i = 0; i < count; ++i) victims.push_back(s->section->GetEntry(i * (kEntries / count)));
    tsEntryDeleteRequest req;
    req.doc = &s->doc;
    req.section = s->section;
    req.silent = true;
    req.noUserInteraction = true;
    struct tcRows : tiEntryDeleteView {
      explicit tcRows(tcEntryRows& r) : rows(r) {}
      void RemoveRows(tcEntry* e) override { rows.RemoveEntry(e); }
      tcEntryRows& rows;
    } view(s->rows);
    state.ResumeTiming();

    if (bulk) s->rows.BeginBulkRemoval();
    for (tcEntry* e : victims) {
      req.entry = e;
      tEntryDeleteInternal(req, view);
    }
    if (bulk) s->rows.EndBulkRemoval();

    state.PauseTiming();
    const bool whole = s->rows.GetNum() == kEntries - count && s->section->GetNumEntries() == kEntries - count;
    s.reset();
    if (!whole) {
      state.SkipWithError("rows or entries left behind");
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_DeleteEntries_RowsPerEntry(benchmark::State& state) { DeleteSpread(state, false); }
void BM_DeleteEntries_RowsInOnePass(benchmark::State& state) { DeleteSpread(state, true); }
BENCHMARK(BM_DeleteEntries_RowsPerEntry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DeleteEntries_RowsInOnePass)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
