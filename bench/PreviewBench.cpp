// The preview's highlights of one entry with the three highlight switches
// on, for entries of 1,000 and 5,000 nodes (the time per node should stay
// about the same), and the smart preview's redraw of one entry beside the
// rebuild of a whole page of 60 entries.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/EntryList.h"
#include "common/EntrySets.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Styles.h"
#include "preview/Format.h"
#include "preview/PreviewHighlights.h"
#include "preview/PreviewPage.h"

namespace {

struct tsPreviewBenchDoc {
  tcDocument doc;
  tcLanguage* en = nullptr;
  tcLanguage* de = nullptr;
  tcEntryRows rows;
  tcTagSet tags;
  SFormat format;
  tsPreviewContext ctx;

  tsPreviewBenchDoc() {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"bench");
    doc.AddStyleSet(new tcStyles(L"Main"));
    doc.SetCurrentStyleSet(0);
    en = doc.GetDictionary()->AddLanguage(L"English");
    de = doc.GetDictionary()->AddLanguage(L"German");
    en->m_aTEFields.push_back(tcAttributeDesc(8, 1));
    for (int i = 0; i < 500; ++i) {
      Entry(de, L"Wort" + std::to_wstring(i));
      Entry(en, L"word" + std::to_wstring(i));
    }
    tInitSectionFormat(format);
    ctx.doc = &doc;
    ctx.windowNode = en;
    ctx.format = &format;
    ctx.tags = &tags;
    // 60 following entries: beside the tools, a screen of 60 rows of 18 pixels.
    ctx.besideTools = true;
    ctx.screenHeight = 60 * 18;
    ctx.maxPreviewEntries = 60;
    ctx.sw.highlightUndefinedTEs = ctx.sw.highlightUndefinedEx = ctx.sw.highlightDuplicates = true;
  }
  tcEntry* Entry(tcLanguage* s, const std::wstring& headword) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(doc.GetDTD()->GetElementByID(4)));
    e->SetLemmaSign(headword);
    s->InsertEntry(e);
    return e;
  }
  // An entry of about n nodes: senses of a translation equivalent and an
  // example each, with some repeated values.
  tcEntry* BigEntry(int n) {
    tcEntry* e = Entry(en, L"big" + std::to_wstring(n));
    for (int i = 0; i < n / 3; ++i) {
      tcNode* sense = doc.AllocateElement(doc.GetDTD()->GetElementByID(5));
      e->AddChildLast(sense);
      tcNode* te = doc.AllocateElement(doc.GetDTD()->GetElementByID(8));
      te->SetStoredValue(1, L"Wort" + std::to_wstring(i % 700));
      sense->AddChildLast(te);
      tcNode* ex = doc.AllocateElement(doc.GetDTD()->GetElementByID(9));
      ex->SetStoredValue(1, L"the word" + std::to_wstring(i % 600) + L" in a sentence");
      sense->AddChildLast(ex);
    }
    return e;
  }
};

void BM_AddHighlights(benchmark::State& state) {
  tsPreviewBenchDoc b;
  tcEntry* e = b.BigEntry(static_cast<int>(state.range(0)));
  std::vector<tsHighlight> list;
  for (auto _ : state) {
    list.clear();
    tAddPreviewHighlights(b.ctx, e, list);
    benchmark::DoNotOptimize(list.data());
  }
  if (list.empty()) state.SkipWithError("the entry's repeated and undefined values got no highlight");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddHighlights)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The two ways the preview follows a changed entry: one entry's HTML for
// its widget, or the whole page with 60 entries.
void BM_PreviewRedraw(benchmark::State& state) {
  tsPreviewBenchDoc b;
  b.ctx.sw.highlightUndefinedTEs = b.ctx.sw.highlightUndefinedEx = b.ctx.sw.highlightDuplicates = false;
  b.rows.Rebuild(&b.doc, b.en);
  b.ctx.rows = &b.rows;
  b.ctx.currentRow = 0;
  b.ctx.selectedEntry = b.rows.GetLemmaListEntry(0);
  b.ctx.selectedNode = b.ctx.selectedEntry;
  const bool wholePage = state.range(0) != 0;
  std::string out;
  // The page holds the selected entry and, when whole, the last of its 60.
  const std::string first = b.ctx.selectedEntry->GetLemmaSign();
  const std::string last = b.rows.GetLemmaListEntry(59)->GetLemmaSign();
  for (auto _ : state) {
    out.clear();
    const bool made = wholePage ? tCreatePreviewHtml(b.ctx, false, false, out) : (tPreviewGenerateEntry(b.ctx, out, b.ctx.selectedEntry), true);
    benchmark::DoNotOptimize(out.data());
    if (!made || out.find(first) == std::string::npos || (out.find(last) == std::string::npos) == wholePage) {
      state.SkipWithError(wholePage ? "the page does not show its 60 entries" : "the entry's HTML does not show the entry alone");
      break;
    }
  }
  state.SetLabel(wholePage ? "page of 60 entries" : "one entry");
}
BENCHMARK(BM_PreviewRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
