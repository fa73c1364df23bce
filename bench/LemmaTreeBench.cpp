// The entry tree on large entries (on the display, or on an Xvfb of its own
// without one: BenchToolkit.h): the rows of a 5,000-node entry built beside
// a plain walk of the same entry that makes every row's label, and the
// refresh of the automatically numbered rows at 1,000 and 2,000 numbered
// senses (it should grow linearly: per_sense_us, the same at both).
#include <benchmark/benchmark.h>

#include <chrono>

#include <wx/app.h>
#include <wx/frame.h>

#include "BenchToolkit.h"
#include "editing/TreeLabels.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "section/ui/LemmaTree.h"

namespace {

// An entry of n senses (auto-numbered), each with a definition: 2n + 1 nodes.
struct tsBenchEntry {
  tcDocument doc;
  tcLanguage* section = nullptr;
  tcEntry* entry = nullptr;
  explicit tsBenchEntry(int senses) {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"Bench");
    section = doc.GetDictionary()->AddLanguage(L"en");
    entry = static_cast<tcEntry*>(doc.AllocateElementByID(4));
    entry->SetLemmaSign(L"bench");
    section->InsertEntry(entry);
    for (int i = 0; i < senses; ++i) {
      tcNode* sense = doc.AllocateElementByID(5);
      tcNode* def = doc.AllocateElementByID(10);
      def->SetAttributeSByName(L"Definition", L"definition " + std::to_wstring(i));
      sense->AddChildLast(def);
      entry->AddChildLast(sense);
    }
  }
};

struct tsBenchTree {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(600, 800));
  CLemmaTree* tree;
  explicit tsBenchTree(tsBenchEntry& b) : tree(new CLemmaTree(frame, nullptr, b.section)) {
    tree->SetSize(0, 0, 600, 800);
  }
  ~tsBenchTree() { frame->Destroy(); }
};

void BM_TreeBuild5000Nodes(benchmark::State& state) {
  if (!bench::StartToolkit()) return state.SkipWithError(bench::NoToolkit());
  tsBenchEntry b(2500);
  tsBenchTree t(b);
  for (auto _ : state) {
    t.tree->BuildTree(b.entry);
    t.tree->ThawNow();
  }
  state.counters["rows"] = static_cast<double>(t.tree->GetCount());
}
BENCHMARK(BM_TreeBuild5000Nodes)->Unit(benchmark::kMillisecond);

// The reference: the same nodes walked and labelled without a control.
void BM_TreeLabelWalk5000Nodes(benchmark::State& state) {
  tsBenchEntry b(2500);
  tcTreeViewConfig config;
  config.InitTreeConfig(&b.doc);
  for (auto _ : state) {
    size_t chars = 0;
    int unlabelled = 0;
    b.entry->ForAllNodes([&](tcNode* n) {
      const size_t label = tGenerateTreeLabel(config, n, tsTreeLabelMarks()).size();
      chars += label;
      unlabelled += label == 0;
      return true;
    });
    benchmark::DoNotOptimize(chars);
    if (unlabelled) {
      state.SkipWithError("a node of the entry got no label");
      break;
    }
  }
}
BENCHMARK(BM_TreeLabelWalk5000Nodes)->Unit(benchmark::kMillisecond);

void BM_TreeRefreshAutoNumbered(benchmark::State& state) {
  if (!bench::StartToolkit()) return state.SkipWithError(bench::NoToolkit());
  tsBenchEntry b(static_cast<int>(state.range(0)));
  tsBenchTree t(b);
  t.tree->BuildTree(b.entry);
  t.tree->ThawNow();
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    t.tree->RefreshAutoNumberedItems(b.entry);
    t.tree->ThawNow();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  // The time of a sense: the same at 1,000 and 2,000 where the refresh
  // grows linearly. (Not the library's Complexity(): it ends the process
  // when the runs it fits were skipped.)
  state.counters["per_sense_us"] =
      1e6 * seconds / static_cast<double>(state.iterations()) / static_cast<double>(state.range(0));
}
BENCHMARK(BM_TreeRefreshAutoNumbered)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
