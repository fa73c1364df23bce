// Building the entry list of a termbase of up to 1,000,000 concepts: plain
// rows in section order, rows indexed by a term field (sorted once), and the
// quick search over the built list; the list and the consistency checks of
// an imported TBX termbase; the list of an imported translation memory.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "DocumentFiles.h"
#include "BenchSupport.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/Threads.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/sort/SortedEntry.h"
#include "import/TMXXLIFFImporter.h"
#include "common/EntryList.h"
#include "preview/Format.h"
#include "section/EntryListCells.h"

namespace {

std::wstring Term(int i) {
  std::wstring s(5, L'a');
  for (int k = 4; k >= 0; --k, i /= 26) s[k] = static_cast<wchar_t>(L'a' + i % 26);
  return s;
}

// Concepts with an English and a German term; the German terms run in the
// reverse order, so the list indexed by them is sorted, not copied.
struct Termbase {
  tcDocument doc;
  tcLanguage* section = nullptr;
  tcAttribute *enTerm = nullptr, *deTerm = nullptr;
  explicit Termbase(int n) {
    doc.CreateEmptyTermDTD();
    tcDTD* dtd = doc.GetDTD();
    tcElement* entry = dtd->FindElementByID(4);
    tcElement* en = dtd->AddElement(L"en");
    tcElement* de = dtd->AddElement(L"de");
    enTerm = en->AddAttribute(L"Term");
    deTerm = de->AddAttribute(L"Term");
    entry->AddChildElement(en, CHILD_ZEROORMORE);
    entry->AddChildElement(de, CHILD_ZEROORMORE);
    tcSpecialType* terms = dtd->FindSpecial(SPECIAL_TERM_TERM, true);
    terms->Select(tcAttributeDesc(en->GetID(), enTerm->GetID()));
    terms->Select(tcAttributeDesc(de->GetID(), deTerm->GetID()));
    doc.CreateDoc(L"Bench");
    section = doc.GetDictionary()->AddLanguage(L"concepts");
    tcSectionBulkInsert bulk(section);
    for (int i = 0; i < n; ++i) {
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(entry));
      e->SetLemmaSign(Term(i));
      tcNode* a = doc.AllocateElement(en);
      a->SetAttributeS(enTerm, Term(i));
      tcNode* b = doc.AllocateElement(de);
      b->SetAttributeS(deTerm, Term(n - 1 - i));
      e->AddChildLast(a);
      e->AddChildLast(b);
      section->InsertEntry(e);
    }
  }
};

Termbase& Get(int n) {
  static std::map<int, std::unique_ptr<Termbase>> cache;
  auto& t = cache[n];
  if (!t) t.reset(new Termbase(n));
  return *t;
}

void BM_EntryListPlain(benchmark::State& state) {
  Termbase& tb = Get(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tcEntryRows rows;
    rows.Rebuild(&tb.doc, tb.section);
    benchmark::DoNotOptimize(rows.GetNum());
    if (rows.GetNum() != state.range(0)) {
      state.SkipWithError("the list does not have a row per entry");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EntryListPlain)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_EntryListIndexedBySecondTerm(benchmark::State& state) {
  Termbase& tb = Get(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tcEntryRows rows;
    rows.m_pSortBy = tb.deTerm;
    rows.Rebuild(&tb.doc, tb.section);
    benchmark::DoNotOptimize(rows.GetNum());
    // A row per German term, in their order (the reverse of the entries').
    const int n = static_cast<int>(state.range(0));
    if (rows.GetNum() != n || rows.GetRowValue(0) != Term(0) || rows.GetRowValue(n - 1) != Term(n - 1)) {
      state.SkipWithError("the list is not a row per German term in their order");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EntryListIndexedBySecondTerm)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The window's own list made again, as a change of its sort or its filter
// makes it: one list rebuilt at every round, plain (sortBy 0) or indexed by
// the German terms (1), the rows of the round before ended first.
void BM_EntryListRebuiltInPlace(benchmark::State& state) {
  Termbase& tb = Get(static_cast<int>(state.range(0)));
  const bool indexed = state.range(1) != 0;
  const int n = static_cast<int>(state.range(0));
  tcEntryRows rows;
  rows.m_pSortBy = indexed ? tb.deTerm : nullptr;
  rows.Rebuild(&tb.doc, tb.section);
  for (auto _ : state) {
    rows.Rebuild(&tb.doc, tb.section);
    benchmark::DoNotOptimize(rows.GetNum());
    // A row per entry; indexed, in the German terms' order (the reverse of
    // the entries'), else in the entries' own.
    const std::wstring first = Term(0), last = Term(n - 1);
    if (rows.GetNum() != n || rows.GetRowValue(0) != first || rows.GetRowValue(n - 1) != last) {
      state.SkipWithError("the list is not a row per entry in its order");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EntryListRebuiltInPlace)
    ->ArgNames({"entries", "indexed"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

// One screen of cell texts and a quick search on the built list: their cost
// must not grow with the list.
void BM_EntryListScreenAndQuickSearch(benchmark::State& state) {
  Termbase& tb = Get(static_cast<int>(state.range(0)));
  tcEntryRows rows;
  rows.m_pSortBy = tb.deTerm;
  rows.Rebuild(&tb.doc, tb.section);
  tsEntryListCellContext ctx;
  ctx.doc = &tb.doc;
  ctx.windowNode = tb.section;
  ctx.rows = &rows;
  ctx.termbase = true;
  ctx.indexBy = tb.deTerm;
  int i = 0;
  for (auto _ : state) {
    const std::wstring term = Term((i++ * 7919) % static_cast<int>(state.range(0)));
    const int row = rows.QuickSearch(term, tb.section);
    int empty = 0;
    for (int r = row; r < row + 40 && r < rows.GetNum(); ++r) {
      const std::wstring a = tEntryListCellText(ctx, r, 0), b = tEntryListCellText(ctx, r, 1);
      benchmark::DoNotOptimize(a.data());
      benchmark::DoNotOptimize(b.data());
      empty += a.empty() || b.empty();
    }
    if (row < 0 || rows.GetRowValue(row) != term || empty) {
      state.SkipWithError("the quick search did not land on its term, or a cell of the screen was empty");
      break;
    }
  }
}
BENCHMARK(BM_EntryListScreenAndQuickSearch)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The generated 100,000-concept TBX imported once: the consistency checks a
// load runs, and the entry list indexed by the first language's terms (the
// list the window shows first; a row per term). Both go in parts on the
// processors the process may use: pinned to one processor the same program
// measures the work on one thread.
tcDocument& ImportedTermbase() {
  static std::unique_ptr<tcDocument> doc = bench::ImportTbx(bench::TbxFile(100000).path);
  return *doc;
}

void BM_ImportedTermbaseChecks(benchmark::State& state) {
  tcDocument& doc = ImportedTermbase();
  for (auto _ : state) {
    // A tree just imported is sound: any problem found is the checks' fault.
    const int problems = tDoDocumentConsistencyChecks(&doc);
    if (problems != 0) {
      state.SkipWithError("the checks found problems in a sound tree");
      return;
    }
  }
  state.counters["parts"] = tPartsFor(100000, 20000);
}
BENCHMARK(BM_ImportedTermbaseChecks)->Unit(benchmark::kMillisecond);

void BM_ImportedTermbaseIndexedList(benchmark::State& state) {
  tcDocument& doc = ImportedTermbase();
  tcAttribute* term = tDefaultIndexBy(&doc);
  if (!term || doc.GetNumSections() == 0) {
    state.SkipWithError("no term field or section");
    return;
  }
  for (auto _ : state) {
    tcEntryRows rows;
    rows.m_pSortBy = term;
    rows.Rebuild(&doc, doc.GetSection(0));
    state.counters["rows"] = rows.GetNum();
    // A row per English term: one a concept, two in every tenth.
    if (rows.GetNum() != 110000) {
      state.SkipWithError("the list is not a row per English term");
      break;
    }
  }
}
BENCHMARK(BM_ImportedTermbaseIndexedList)->Unit(benchmark::kMillisecond);

// The catalogue memory of 100,000 units imported once, as File > Open reads
// it: the entry list its window shows, a row per unit holding its first
// segment as its reader reads it (a unit of twelve holds codes, read as
// markers). The answer: a row per unit, and rows that read as the segments.
tcDocument* CatalogueMemory() {
  static std::unique_ptr<tcDocument> doc;
  if (doc) return doc.get();
  doc = std::make_unique<tcDocument>();
  tcTMXImporter io;
  io.AttachDoc(doc.get());
  io.OpenDatasource(tFromUTF8(bench::CatalogueTmxFile(100000).path));
  int counter = 0;
  const bool ok = io.LoadDictionary(counter) == 0 && !io.IsIncompleteLoad();
  io.DetachDoc();
  if (!ok) doc.reset();
  return doc.get();
}

void BM_CatalogueMemoryList(benchmark::State& state) {
  tcDocument* doc = CatalogueMemory();
  if (!doc) {
    state.SkipWithError("the import failed");
    return;
  }
  for (auto _ : state) {
    tcEntryRows rows;
    rows.Rebuild(doc, doc->GetDocumentRoot());
    state.PauseTiming();
    int units = 0, read = 0, coded = 0;
    for (int i = 0; i < rows.GetNum(); ++i) {
      const tcNode* unit = rows.GetRowUnit(i);
      if (!unit || unit->GetElementName() != L"tu") continue;
      ++units;
      const std::wstring shown = rows.GetRowValue(i);
      const tcNode* seg = rows.GetSortedEntry(i);
      if (seg && seg->GetElementName() == L"seg" && shown == tSegmentReadingText(seg)) ++read;
      if (shown.find(L'[') != std::wstring::npos) ++coded;
    }
    state.counters["rows"] = rows.GetNum();
    state.counters["coded_rows"] = coded;
    if (units != 100000 || read != units) state.SkipWithError("a row per unit, read as its segment, was not made");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CatalogueMemoryList)->Unit(benchmark::kMillisecond);

}  // namespace
