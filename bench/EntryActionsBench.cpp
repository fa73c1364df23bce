// Batch actions over 100,000 entries: the Tag action and the text export
// through the runner, beside a bare loop that renders every entry with the
// same plain-text rendering the export uses. The runner's share is the
// difference between the export and the bare loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/DocumentHelpers.h"
#include "common/EntrySets.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "section/EntryActions.h"

namespace {

std::wstring Word(int i) {
  std::wstring s(6, L'a');
  for (int k = 5; k >= 0; --k, i /= 26) s[k] = static_cast<wchar_t>(L'a' + i % 26);
  return s;
}

struct Section : tiActionWindow {
  tcDocument doc;
  tcLanguage* section = nullptr;
  std::vector<tcEntry*> entries;
  tcTagSet tags;
  tcSnapshots snapshots;
  explicit Section(int n) {
    doc.CreateDefaultPlovDTD();
    tcElement* lemma = doc.GetDTD()->FindElementByID(4);
    doc.CreateDoc(L"Bench");
    section = doc.GetDictionary()->AddLanguage(L"en");
    tcSectionBulkInsert bulk(section);
    for (int i = 0; i < n; ++i) {
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(lemma));
      e->SetLemmaSign(Word(i));
      section->InsertEntry(e);
      entries.push_back(e);
    }
  }
  tcDocument* GetDocument() const override { return const_cast<tcDocument*>(&doc); }
  tcNode* GetActionSection() const override { return section; }
  tcEntry* GetSelectedEntry() const override { return nullptr; }
  void Tag(tcEntry* e) override { tags.Tag(e); }
  void Untag(tcEntry* e) override { tags.Untag(e); }
  const tcSnapshots* Snapshots() const override { return &snapshots; }
  void ClearSnapshotOfEntry(tcEntry* e) override { snapshots.ClearSnapshot(e->GetID()); }
  void GetEntryHTML(std::string&, tcEntry*, bool) override {}
  void CreateSnapshotOfEntry(tcEntry*) override {}
  void RefreshPreview() override {}
  void RequestListRedraw() override {}
  void RecreateLemmaTree() override {}
  void GetEntriesAll(std::vector<tcEntry*>& out) const override { out = entries; }
  void GetEntriesFiltered(std::vector<tcEntry*>& out) const override { out = entries; }
  void GetEntriesTagged(std::vector<tcEntry*>& out) const override { tGetEntriesTagged(section, tags, out); }
  void GetEntriesSelected(std::vector<tcEntry*>&) const override {}
};

Section& Entries() {
  static Section s(100000);
  return s;
}

void BM_BareRenderLoop(benchmark::State& state) {
  Section& s = Entries();
  for (auto _ : state) {
    size_t chars = 0;
    for (tcEntry* e : s.entries) chars += tEntryToFormattedText(s.section, e, nullptr, false).size();
    benchmark::DoNotOptimize(chars);
    // Each entry's text holds at least its six-letter headword.
    if (chars < 6 * s.entries.size()) {
      state.SkipWithError("the rendering left entries out");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * s.entries.size());
}
BENCHMARK(BM_BareRenderLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TextExportAction(benchmark::State& state) {
  Section& s = Entries();
  tApp()->SetNoUserInteraction(true);
  long long bytes = 0;
  for (auto _ : state) {
    tcEntryListActionExport e(&s, tcEntryListActionExport::kText, true);
    if (!e.Create(L"/tmp/nomyra-bench-export.txt")) {
      state.SkipWithError("the export file could not be made");
      break;
    }
    tcProgress progress;
    tDoStuff_Generic(&s.doc, s.entries, &e, nullptr, &progress, nullptr);
  }
  {
    std::ifstream in("/tmp/nomyra-bench-export.txt", std::ios::binary | std::ios::ate);
    bytes = in ? (long long)in.tellg() : 0;
  }
  std::remove("/tmp/nomyra-bench-export.txt");
  // Each entry's text holds at least its six-letter headword.
  if (!state.error_occurred() && bytes < 6 * (long long)s.entries.size())
    state.SkipWithError("the exported file does not hold every entry");
  state.SetItemsProcessed(state.iterations() * s.entries.size());
}
BENCHMARK(BM_TextExportAction)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TagAction(benchmark::State& state) {
  Section& s = Entries();
  for (auto _ : state) {
    s.tags.ClearAllTags();
    tcActionEntriesTag tag(&s);
    tcProgress progress;
    tDoStuff_Generic(&s.doc, s.entries, &tag, nullptr, &progress, nullptr);
    if (s.tags.GetNumTagged() != s.entries.size()) {
      state.SkipWithError("the action did not tag every entry");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * s.entries.size());
}
BENCHMARK(BM_TagAction)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
