// Find next that finds nothing over a generated 100,000-entry termbase:
// the dialog's walk (scope test, resume point and search per entry) beside
// the yardstick, a bare loop of tSearch over the same entries. And Replace
// all in the XML mode over a memory shaped like one converted from message
// catalogues (the memory's one entry is its <tmx> element), beside a bare
// parse of the same file.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "GeneratedTermbase.h"
#include "YesMessages.h"
#include "common/Services.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/search/Search.h"
#include "import/TMXXLIFFImporter.h"
#include "search/FindReplace.h"

namespace {

using bench::Termbase;

Termbase& Big() {
  static Termbase t(100000);
  return t;
}

const wchar_t* kText = L"zqxzqx";

void BM_FindNextNothing(benchmark::State& state) {
  Termbase& t = Big();
  tcFindReplace find(&t.doc);
  // The walk reaches the last entry: its headword is found there.
  tcEntry* last = t.section->GetEntry(t.section->GetNumEntries() - 1);
  find.sLiveFind = last->GetLemmaSignL();
  find.ResetMatch();
  if (!find.DoFind() || find.pMatchEntry != last) return state.SkipWithError("the last entry's headword was not found in it");
  find.sLiveFind = kText;
  for (auto _ : state) {
    find.ResetMatch();
    const bool found = find.DoFind();
    benchmark::DoNotOptimize(found);
    if (found) {
      state.SkipWithError("a text found nowhere was found");
      break;
    }
  }
}
BENCHMARK(BM_FindNextNothing)->Unit(benchmark::kMillisecond);

void BM_BareSearchLoop(benchmark::State& state) {
  Termbase& t = Big();
  tsSearchContext ctx;
  ctx.bCaseSensitive = true;
  for (auto _ : state) {
    int found = 0;
    for (int i = 0; i < t.section->GetNumEntries(); ++i) {
      std::vector<tsSearchResult> hits;
      if (tSearch(kText, t.section->GetEntry(i), hits, ctx)) ++found;
    }
    benchmark::DoNotOptimize(found);
    if (found) {
      state.SkipWithError("a text found nowhere was found");
      break;
    }
  }
}
BENCHMARK(BM_BareSearchLoop)->Unit(benchmark::kMillisecond);

const int kCatalogueUnits = 30000;

// How often what stands in text.
size_t Occurrences(const std::wstring& text, const std::wstring& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// "password" replaced by "passphrase" in every unit that holds it (about
// one in a hundred), the memory imported afresh before each round; checked:
// every one replaced, no other text changed in count. With a second
// argument of 1 "sw" is replaced by "w", which matches again in "ssw"
// ("password" becomes "paword" in two passes), so the whole memory is
// parsed back from its text; checked: no "sw" left, every unit kept.
void BM_ReplaceAllXMLCatalogueTmx(benchmark::State& state) {
  const bench::tsTempFile& file = bench::CatalogueTmxFile((int)state.range(0));
  tsServices services = tUnattendedServices();
  services.messages = std::make_shared<bench::tcYesMessages>();
  tcScopedServices scope(services);
  std::vector<double> parse, replace;
  size_t replaced = 0;
  for (auto _ : state) {
    state.PauseTiming();
    parse.push_back(bench::Seconds([&] { bench::SaxParse(file.path, true); }));
    auto doc = std::make_unique<tcDocument>();
    {
      tcTMXImporter io;
      io.AttachDoc(doc.get());
      io.OpenDatasource(tFromUTF8(file.path));
      int counter = 0;
      if (io.LoadDictionary(counter) != 0 || io.IsIncompleteLoad()) {
        state.SkipWithError("the memory did not import");
        break;
      }
      io.DetachDoc();
    }
    tcEntry* memory = doc->GetSection(0)->GetEntry(0);
    const std::wstring shown = memory->GenerateXMLChildren(false, true);
    const size_t found = Occurrences(shown, L"password"), had = Occurrences(shown, L"passphrase");
    const size_t units = Occurrences(shown, L"<tu>") + Occurrences(shown, L"<tu ");
    tcFindReplace find(doc.get());
    find.bReplaceMode = true;
    find.nSearchMode = FINDMODE_XML;
    const bool again = state.range(1) != 0;
    find.sLiveFind = again ? L"sw" : L"password";
    find.sReplace = again ? L"w" : L"passphrase";
    state.ResumeTiming();
    int changed = 0;
    replace.push_back(bench::Seconds([&] { changed = find.ReplaceAll(nullptr).nChanged; }));
    state.PauseTiming();
    const std::wstring now = memory->GenerateXMLChildren(false, true);
    const bool replacedAll = again ? Occurrences(now, L"sw") == 0 && Occurrences(now, L"paword") >= found
                                   : Occurrences(now, L"password") == 0;
    if (found == 0 || changed != 1 || !replacedAll || Occurrences(now, L"passphrase") != had + (again ? 0 : found) ||
        Occurrences(now, L"<tu>") + Occurrences(now, L"<tu ") != units) {
      state.SkipWithError("Replace all did not replace every match of the memory, or changed more");
      break;
    }
    replaced = found;
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["units"] = (double)state.range(0);
  state.counters["replacements"] = (double)replaced;
  state.counters["parse_s"] = bench::Median(parse);
  state.counters["replace_all_s"] = bench::Median(replace);
  state.counters["x_parse"] = bench::Median(parse) > 0 ? bench::Median(replace) / bench::Median(parse) : 0;
}
BENCHMARK(BM_ReplaceAllXMLCatalogueTmx)->Args({kCatalogueUnits, 0})->Args({kCatalogueUnits, 1})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
