// The entry editor's windows on large entries (on the display, or on an Xvfb of
// its own without one: BenchToolkit.h):
// the attribute pane rebuilt for a 600-row entry from nothing beside the
// same rebuild reusing its rows, and a 5,000-node entry loaded into the XML
// editor beside a bare generation of its XML.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>

#include "BenchToolkit.h"
#include "editing/AttrPaneHost.h"
#include "editing/XMLText.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"

namespace {

// An entry with n senses, each with a definition (one row each after the
// sense's heading).
struct tsBenchEntry : tiAttrPaneHost {
  tcDocument doc;
  tcEntry* entry = nullptr;
  explicit tsBenchEntry(int senses) {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"Bench");
    tcLanguage* section = doc.GetDictionary()->AddLanguage(L"en");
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
  tcDocument* AttrPane_Document() const override { return const_cast<tcDocument*>(&doc); }
  tcEntry* AttrPane_SelectedEntry() const override { return entry; }
  tcNode* AttrPane_NodeToShow() const override { return entry; }
  bool AttrPane_CanEditEntries() const override { return true; }
  bool AttrPane_FieldRight(uint32_t, uint32_t, int) const override { return true; }
  std::wstring AttrPane_FontFace(const std::wstring&, const std::wstring&) const override { return L""; }
  bool AttrPane_UseColours() const override { return true; }
  bool AttrPane_WideColumns() const override { return false; }
  void AttrPane_AttributeEdited(tcEntry*, tcNode*, tcAttribute*) override {}
  bool AttrPane_SetAttributeI(tcEntry*, tcNode*, tcAttribute*, int) override { return true; }
  bool AttrPane_SetSingleListItem(tcEntry*, tcNode*, tcAttribute*, uint32_t) override { return true; }
  bool AttrPane_SetMultiListItem(tcEntry*, tcNode*, tcAttribute*, uint32_t, bool) override { return true; }
  void AttrPane_ToggleIncomplete() override {}
  void AttrPane_RequestRefused(tcEntry*, int) override {}
};

void RebuildPane(benchmark::State& state, bool reuse) {
  if (!bench::StartToolkit()) {
    state.SkipWithError(bench::NoToolkit());
    return;
  }
  tsBenchEntry b(300);  // 300 senses: a heading and a definition row each
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(600, 800));
  CAttributes1* f1 = new CAttributes1(&b, frame, wxID_ANY);
  CAttributes2* f2 = new CAttributes2(&b, f1, frame, wxID_ANY);
  f1->SetSize(0, 0, 600, 500);
  f1->Rebuild(f2, false);
  for (auto _ : state) {
    if (!reuse) {
      state.PauseTiming();
      f1->ClearControls();
      wxTheApp->ProcessIdle();
      state.ResumeTiming();
    }
    f1->Rebuild(f2, false);
  }
  state.counters["rows"] = static_cast<double>(f1->GetRows().size());
  f1->ClearControls();
  frame->Destroy();
  wxTheApp->ProcessIdle();
}

void BM_AttributePaneFirstRebuild(benchmark::State& state) { RebuildPane(state, false); }
void BM_AttributePaneReusingRebuild(benchmark::State& state) { RebuildPane(state, true); }
BENCHMARK(BM_AttributePaneFirstRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AttributePaneReusingRebuild)->Unit(benchmark::kMillisecond);

// 2,500 senses with a definition each: 5,001 nodes.
void BM_XMLEditorLoad5000Nodes(benchmark::State& state) {
  if (!bench::StartToolkit()) {
    state.SkipWithError(bench::NoToolkit());
    return;
  }
  tsBenchEntry b(2500);
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(600, 800));
  ZVXMLEditor* editor = new ZVXMLEditor(frame, wxID_ANY, &b.doc, false, false, true, tGUID(), wxDefaultPosition,
                                        wxSize(600, 800), 0);
  for (auto _ : state) {
    editor->SetEditNode(nullptr, 0);
    editor->SetEditNode(b.entry, 0);
  }
  // The editor shows the entry it was given, to its last definition.
  if (editor->GetEditNode() != b.entry || editor->GetWholeText().find(L"definition 2499") == std::wstring::npos)
    state.SkipWithError("the XML editor does not show the entry's 2,500 definitions");
  frame->Destroy();
  wxTheApp->ProcessIdle();
}
BENCHMARK(BM_XMLEditorLoad5000Nodes)->Unit(benchmark::kMillisecond);

void BM_GenerateXML5000Nodes(benchmark::State& state) {
  tsBenchEntry b(2500);
  std::wstring xml;
  for (auto _ : state) {
    xml = b.entry->GenerateXMLChildren(true, false);
    benchmark::DoNotOptimize(xml.data());
  }
  // Every sense's definition, the last one too.
  size_t definitions = 0;
  for (size_t at = xml.find(L"definition "); at != std::wstring::npos; at = xml.find(L"definition ", at + 1)) ++definitions;
  if (definitions != 2500 || xml.find(L"definition 2499") == std::wstring::npos)
    state.SkipWithError("the XML does not hold the entry's 2,500 definitions");
}
BENCHMARK(BM_GenerateXML5000Nodes)->Unit(benchmark::kMillisecond);

}  // namespace
