// Rendering 10,000 entries to HTML through the formatted exporter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DocumentFiles.h"
#include "ShapedFiles.h"
#include "fendcore/base/Text.h"

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/render/Render.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"

static void BM_RenderEntriesToHTML(benchmark::State& state) {
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"bench");
  tcLanguage* sec = doc.GetDictionary()->AddLanguage(L"English");
  tcDTD* d = doc.GetDTD();
  tcElement* lemma = d->GetElementByID(4);
  tcElement* sense = d->AddElement(L"S");
  lemma->AddChildElement(sense);
  tcAttribute* num = sense->AddAttribute(L"n", ATTR_NDATA, ATTRDEF_AUTONUMBER);
  tcAttribute* def = sense->AddAttribute(L"def");
  while (doc.GetNumStyleSets() > 0) doc.DeleteStyleSet(0);
  tcStyles* set = new tcStyles(L"Bench");
  doc.AddStyleSet(set);
  doc.SetCurrentStyleSet(0);
  tCreateDefaultStyles(&doc, set);
  set->FindAttributeStyle((int32_t)sense->GetID(), (int32_t)num->GetID())->aAutoNumber = {
      {AUTONUMBER_NUMBERS, false, true, false}};
  set->FindAttributeStyle(4, 1)->nB = STYLE_ON;

  std::vector<tcEntry*> entries;
  for (int i = 0; i < state.range(0); ++i) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(lemma));
    e->SetLemmaSign(L"headword <" + std::to_wstring(i) + L"> & more");
    for (int k = 0; k < 3; ++k) {
      tcNode* s = doc.AllocateElement(sense);
      e->AddChildLast(s);
      s->SetAttributeS(def, L"a definition with \"quotes\" and some length to it");
    }
    CalculateAutoNumbering(e);
    sec->InsertEntry(e);
    entries.push_back(e);
  }
  // One render outside the timed rounds, read: every entry's headword
  // escaped and its three definitions; each round must make as many bytes.
  size_t want = 0;
  {
    tcHTMLGenerator g;
    tcExportFormatted x;
    x.Init(&doc, (wxOutputStream*)nullptr, SExportOptions(), &g);
    for (tcEntry* e : entries) x.WriteArticle(e);
    const std::string& html = g.GetOutput();
    size_t definitions = 0;
    for (size_t at = html.find("a definition with"); at != std::string::npos; at = html.find("a definition with", at + 1))
      ++definitions;
    const std::string last = "headword &lt;" + std::to_string(state.range(0) - 1) + "&gt; &amp; more";
    if (definitions != 3 * entries.size() || html.find(last) == std::string::npos)
      return state.SkipWithError("the HTML does not hold every entry's escaped headword and definitions");
    want = html.size();
  }
  size_t bytes = 0;
  for (auto _ : state) {
    tcHTMLGenerator g;
    tcExportFormatted x;
    x.Init(&doc, (wxOutputStream*)nullptr, SExportOptions(), &g);
    for (tcEntry* e : entries) x.WriteArticle(e);
    bytes = g.GetOutput().size();
    benchmark::DoNotOptimize(bytes);
    if (bytes != want) {
      state.SkipWithError("a round rendered other HTML than the one read");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * (int64_t)bytes);
}
BENCHMARK(BM_RenderEntriesToHTML)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every concept of a termbase shaped like the ones users bring rendered to
// HTML through the formatted exporter (what the preview and the formatted
// exports do at every entry), beside the generated termbase of about the
// same bytes in the same run (x_sax here: the shaped termbase's time over
// the generated one's). The many-language termbase makes an element type,
// its styles and output order for every language, so a style looked up by
// a look through the set costs in line with the languages at every node.
// The check: every entry is rendered and its part of the output holds each
// of its terms.
namespace {

struct tsRenderedTermbase {
  std::unique_ptr<tcDocument> doc;
  std::vector<const tcEntry*> entries;
  std::vector<size_t> ends;  // where each entry's output ends
  std::string html;
};

void ImportForRender(const bench::tsTempFile& file, tsRenderedTermbase& t) {
  t.doc = bench::ImportTbx(file.path);
  t.entries.clear();
  if (!t.doc) return;
  for (int s = 0; s < t.doc->GetNumSections(); ++s)
    for (int i = 0; i < t.doc->GetSection(s)->GetNumEntries(); ++i) t.entries.push_back(t.doc->GetSection(s)->GetEntry(i));
}

void RenderAll(tsRenderedTermbase& t) {
  tcHTMLGenerator g;
  tcExportFormatted x;
  x.Init(t.doc.get(), (wxOutputStream*)nullptr, SExportOptions(), &g);
  t.ends.clear();
  t.ends.reserve(t.entries.size());
  for (const tcEntry* e : t.entries) {
    x.WriteArticle(e);
    t.ends.push_back(g.GetOutput().size());
  }
  t.html = g.GetOutput();
}

// The terms of the entries (the values of their language lines' Term
// attributes) that their part of the output does not hold.
long long TermsMissing(const tsRenderedTermbase& t, long long& terms) {
  long long missing = 0;
  terms = 0;
  size_t begin = 0;
  for (size_t i = 0; i < t.entries.size() && i < t.ends.size(); ++i) {
    const std::string part = t.html.substr(begin, t.ends[i] - begin);
    begin = t.ends[i];
    for (const tcNode* line : t.entries[i]->GetChildren()) {
      const tcElement* e = line->GetElement();
      const tcAttribute* a = e ? e->FindAttributeByName(L"Term") : nullptr;
      if (!a || !line->HasAttribute(a)) continue;
      ++terms;
      if (part.find(tToUTF8(line->GetAttributeDisplayAsString(a))) == std::string::npos) ++missing;
    }
  }
  return missing + (long long)(t.entries.size() - std::min(t.entries.size(), t.ends.size()));
}

void BM_RenderShapedTermbase(benchmark::State& state) {
  bench::tsShapeCounts counts;
  const bench::tsTempFile& shapedFile = bench::ShapedTermbase(bench::kShapeManyLanguages, (int)state.range(0), &counts);
  tsRenderedTermbase shaped, reference;
  ImportForRender(shapedFile, shaped);
  // The generated termbase of about the same bytes.
  const int probe = 10000;
  const long long probeBytes = bench::TbxFile(probe).Size();
  const int concepts = (int)((double)probe * (double)shapedFile.Size() / (double)std::max<long long>(probeBytes, 1));
  const bench::tsTempFile& referenceFile = bench::TbxFile(concepts);
  ImportForRender(referenceFile, reference);
  if (!shaped.doc || !reference.doc || (long long)shaped.entries.size() != counts.concepts) {
    state.SkipWithError("a termbase was not imported whole");
    return;
  }
  bench::RunBesideYardstick(
      state, "render", shapedFile, [&] { RenderAll(reference); }, [&] { RenderAll(shaped); }, [] {});
  long long terms = 0, referenceTerms = 0;
  if (TermsMissing(shaped, terms) != 0 || terms != counts.terms)
    state.SkipWithError("the many-language termbase's output lost terms");
  if (TermsMissing(reference, referenceTerms) != 0 || referenceTerms == 0)
    state.SkipWithError("the generated termbase's output lost terms");
  state.counters["concepts"] = (double)shaped.entries.size();
  state.counters["terms"] = (double)terms;
  state.counters["styles"] = shaped.doc->GetCurrentStyles() ? shaped.doc->GetCurrentStyles()->GetNumStyles() : 0;
  state.counters["reference_concepts"] = (double)reference.entries.size();
  state.counters["reference_MiB"] = (double)referenceFile.Size() / (1024.0 * 1024.0);
}
BENCHMARK(BM_RenderShapedTermbase)->ArgName("concepts")->Arg(13649)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
