// Statistics of a generated termbase of 200,000 entries: the extended main
// page and the details of every element type beside one plain walk of
// every node of the same document.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "statistics/StatisticsView.h"
#include "statistics/StatsDetailsPage.h"
#include "common/CommandRegistry.h"

namespace {

// Concepts with an English, a German and (every other one) a French
// language element, each with a term, some with a note and a part of speech.
struct Termbase {
  tcDocument doc;
  tcLanguage* section = nullptr;
  explicit Termbase(int n) {
    doc.CreateEmptyPlovDTD();
    doc.CreateDoc(L"Bench");
    tcDTD* dtd = doc.GetDTD();
    tcElement* concept = dtd->FindElementByID(4);
    tcAttrList* pos = dtd->AddAttrList(L"POS");
    const uint32_t noun = pos->AddListItem(L"noun"), verb = pos->AddListItem(L"verb");
    std::vector<tcElement*> langs;
    for (const wchar_t* name : {L"English", L"German", L"French"}) {
      tcElement* e = dtd->AddElement(name);
      e->AddAttribute(L"Term");
      e->AddAttribute(L"Note");
      e->AddAttribute(L"pos", ATTR_LIST)->SetList(pos);
      concept->AddChildElement(e, CHILD_ZEROORONE);
      langs.push_back(e);
    }
    section = doc.GetDictionary()->AddLanguage(L"Terms");
    tcSectionBulkInsert bulk(section);
    for (int i = 0; i < n; ++i) {
      tcEntry* c = static_cast<tcEntry*>(doc.AllocateElement(concept));
      c->SetLemmaSign(L"t" + std::to_wstring(i));
      for (size_t l = 0; l < langs.size(); ++l) {
        if (l == 2 && i % 2) continue;
        tcNode* lang = doc.AllocateElement(langs[l]);
        lang->SetAttributeS(langs[l]->GetAttribute(0), L"term " + std::to_wstring(i));
        if (i % 7 == 0) lang->SetAttributeS(langs[l]->GetAttribute(1), L"note");
        lang->SetAttributeListID(langs[l]->GetAttribute(2), i % 3 ? noun : verb);
        c->AddChildLast(lang);
      }
      section->InsertEntry(c);
    }
  }
};

Termbase& Doc() {
  static Termbase t(200000);
  return t;
}

int Walk(const tcNode* n) {
  int k = 1;
  for (const tcNode* c : n->GetChildren()) k += Walk(c);
  return k;
}

// The reference: one plain walk of every node.
void BM_PlainWalkOfEveryNode(benchmark::State& state) {
  Termbase& t = Doc();
  int nodes = 0;
  for (auto _ : state) {
    nodes = Walk(t.doc.GetDocumentRoot());
    benchmark::DoNotOptimize(nodes);
  }
  // 200,000 concepts with 500,000 language elements, and the nodes above them.
  if (nodes <= 700000) state.SkipWithError("the walk did not reach every node");
}

// The main page and the details name every language element type, and
// are more than their frame: an early end leaves them out.
bool NamesEveryLanguage(benchmark::State& state, const std::string& html) {
  for (const char* name : {"English", "German", "French"})
    if (html.find(name) == std::string::npos) {
      state.SkipWithError("the page leaves out an element type of the document");
      return false;
    }
  return true;
}
BENCHMARK(BM_PlainWalkOfEveryNode)->Unit(benchmark::kMillisecond);

// The pages' command bar links to no command here: the figures are the
// pages' own.
const tcCommandRegistry& Commands() {
  static tcCommandRegistry registry;
  return registry;
}

void BM_ExtendedMainPage(benchmark::State& state) {
  Termbase& t = Doc();
  tcStatisticsView view(&t.doc, Commands(), nullptr);
  for (auto _ : state) {
    std::string html;
    StatsViewAppendMain(&view, html, true, false, t.section, t.section);
    benchmark::DoNotOptimize(html.size());
    if (!NamesEveryLanguage(state, html)) break;
  }
}
BENCHMARK(BM_ExtendedMainPage)->Unit(benchmark::kMillisecond);

void BM_DetailsOfEveryElement(benchmark::State& state) {
  Termbase& t = Doc();
  tcStatisticsView view(&t.doc, Commands(), nullptr);
  tsStatsLink link;
  link.command = STATSCMD_SHOW_DETAILS;
  link.elementID = -1;
  for (auto _ : state) {
    std::string html;
    tStatsWriteDetailsPage(&view, link, html);
    benchmark::DoNotOptimize(html.size());
    if (!NamesEveryLanguage(state, html)) break;
  }
}
BENCHMARK(BM_DetailsOfEveryElement)->Unit(benchmark::kMillisecond);

}  // namespace
