// Importing a generated TBX termbase (5,783 and 100,000 concepts, the shape
// of a real export: bench/BenchSupport.h), each run beside a bare Xerces SAX
// parse of the same file (a handler that only counts elements). Counters: the
// median import and parse seconds, their ratio (x_sax), and the peak memory
// of the import per file byte (peak_x_file: the whole process's peak since
// the import began; added_x_file: above what the process held before).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DocumentFiles.h"
#include "ImportEnd.h"
#include "ShapedFiles.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "import/InterchangeSave.h"
#include "import/TBXImporter.h"
#include "import/XMLFileForm.h"
#include "import/XMLImporter.h"

namespace {

void BM_XercesSAXParse(benchmark::State& state) {
  const std::string& path = bench::TbxFile((int)state.range(0)).path;
  const uint64_t elements = (uint64_t)bench::CountElements(path).elements;
  for (auto _ : state)
    if (bench::SaxParse(path) != elements || elements == 0) {
      state.SkipWithError("the parse failed, or told of other elements than the file holds");
      break;
    }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_XercesSAXParse)->Arg(5783)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// One import of file a run beside the bare parse (counters of
// RunBesideYardstick); concepts: the entries it must make; inspect sees
// each imported document before it is freed (untimed).
void ImportBesideParse(benchmark::State& state, const bench::tsTempFile& file, int concepts,
                       const std::function<void(tcDocument&)>& inspect = {}) {
  tcProperties options;
  SetupSettingsTBX(&options);
  tSetPreferenceStore(&options);
  tApp()->SetNoUserInteraction(true);
  std::unique_ptr<tcDocument> doc;
  bench::RunBesideYardstick(
      state, "import", file, [&] { bench::SaxParse(file.path); },
      [&] {
        doc = std::make_unique<tcDocument>();
        tcTBXImporter io;
        io.AttachDoc(doc.get());
        io.OpenDatasource(std::wstring(file.path.begin(), file.path.end()));
        int n = 0;
        if (io.LoadDictionary(n) != 0 || doc->GetSection(0)->GetNumEntries() != concepts)
          state.SkipWithError("import failed");
        io.DetachDoc();
      },
      [&] {
        if (inspect) inspect(*doc);
        doc.reset();  // freeing the document is not part of the import
      });
  tSetPreferenceStore(nullptr);
  state.SetItemsProcessed(state.iterations() * concepts);
}

// Fails the run unless the import made every concept, term and language of
// the file.
void CheckImported(benchmark::State& state, const bench::tsTermbaseCounts& made, const bench::tsShapeCounts& expected) {
  static std::string why;
  if (state.error_occurred() || (made.entries == expected.concepts && made.termLines == expected.terms &&
                                 made.languages == expected.languages))
    return;
  why = "the import made " + std::to_string(made.entries) + " entries, " + std::to_string(made.termLines) +
        " term lines in " + std::to_string(made.languages) + " languages of a file of " +
        std::to_string(expected.concepts) + " concepts, " + std::to_string(expected.terms) + " terms in " +
        std::to_string(expected.languages);
  state.SkipWithError(why.c_str());
}

void BM_TBXImport(benchmark::State& state) {
  const int concepts = (int)state.range(0);
  bench::tsTermbaseCounts made;
  ImportBesideParse(state, bench::TbxFile(concepts), concepts, [&](tcDocument& doc) { made = bench::CountTermbase(doc); });
  CheckImported(state, made, bench::GeneratedTbxCounts(concepts));
}
BENCHMARK(BM_TBXImport)->Arg(5783)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A termbase in the current TBX form shaped like a published terminology
// collection (two languages, definitions, part of speech, one term per
// language: bench/BenchSupport.h); 5,783 concepts are about 3 MB. Five
// pairs a run.
void BM_TBX3Import(benchmark::State& state) {
  const int concepts = (int)state.range(0);
  bench::tsTermbaseCounts made;
  ImportBesideParse(state, bench::Tbx3File(concepts), concepts, [&](tcDocument& doc) { made = bench::CountTermbase(doc); });
  CheckImported(state, made, bench::CollectionCounts(concepts));
}
BENCHMARK(BM_TBX3Import)->Arg(5783)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The vendor's export whose root declares a namespace prefix for every
// extension its tool knows of (bench/ShapedFiles.h, NamespacedVendorTbxFile),
// none used below the root: the cost of a concept should not grow with the
// declarations (x_sax against the same shape's row without them). Five
// pairs a run; the answer checked: every concept, term line and language,
// and the first import's save writing back every declaration as the file
// wrote it.
void BM_TBXImportManyNamespaces(benchmark::State& state) {
  const int concepts = (int)state.range(0);
  const int declarations = (int)state.range(1);
  const bench::tsShapedFile& shaped = bench::NamespacedVendorTbxFile(concepts, declarations);
  bench::tsTermbaseCounts made;
  std::string written;
  ImportBesideParse(state, *shaped.file, concepts, [&](tcDocument& doc) {
    made = bench::CountTermbase(doc);
    if (written.empty()) written = tGenerateTBX(doc);
  });
  CheckImported(state, made, shaped.counts);
  const std::string root = written.substr(0, written.find("<martifHeader"));
  static std::string why;
  if (!state.error_occurred() && root.find(bench::ExtensionDeclarations(declarations) + ">") == std::string::npos) {
    why = "the save's root does not hold the file's " + std::to_string(declarations) + " declarations as written";
    state.SkipWithError(why.c_str());
  }
  state.counters["declarations"] = declarations;
}
BENCHMARK(BM_TBXImportManyNamespaces)
    ->Args({5783, 0})
    ->Args({5783, 3900})
    ->Args({100000, 3900})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Every shape users bring (bench/ShapedFiles.h: the generated export, the
// collection in the current form, a vendor's export of the older form with
// its wrappers and no whitespace, the many-language termbase), at 100,000
// concepts (the many-language termbase at its own size) and the first three
// at 5,783 too, each import
// beside the bare parse just before it, five pairs a run; the import must
// make every concept and, where the file says how many, every term line in
// as many languages. Counters of RunBesideYardstick (x_sax, x_sax_min,
// x_sax_max, pairs_over_2x, peak_x_file, added_x_file), the file's
// density (elements_per_MiB, attributes_per_MiB, term_lines) and what the
// document is made of (bench::SetNodeCensusCounters).
void BM_ImportShaped(benchmark::State& state) {
  const int concepts = (int)state.range(0);
  const int shape = (int)state.range(1);
  bench::tsShapeCounts expected;
  const bench::tsTempFile& file = bench::ShapedTermbase(shape, concepts, &expected);
  state.SetLabel(bench::ShapeName(shape));
  bench::tsTermbaseCounts made;
  double nodes = 0;
  bench::tsNodeCensus census;
  ImportBesideParse(state, file, concepts, [&](tcDocument& doc) {
    made = bench::CountTermbase(doc);
    nodes = (double)doc.GetNumIndexedNodes();
    census = bench::CountNodes(doc);
  });
  state.counters["nodes_per_concept"] = nodes / concepts;
  bench::SetNodeCensusCounters(state, census);
  CheckImported(state, made, expected);
  const bench::tsDensity density = bench::CountElements(file.path);
  const double mib = (double)file.Size() / 1048576.0;
  state.counters["elements_per_MiB"] = (double)density.elements / mib;
  state.counters["attributes_per_MiB"] = (double)density.attributes / mib;
  state.counters["term_lines"] = (double)made.termLines;
  state.counters["languages"] = (double)made.languages;
}
// The bare parse of each shape alone, with its size and density (the
// elements and attributes a MiB, the language sections a concept).
void BM_BareParseShaped(benchmark::State& state) {
  bench::tsShapeCounts counts;
  const bench::tsTempFile& file = bench::ShapedTermbase((int)state.range(1), (int)state.range(0), &counts);
  state.SetLabel(bench::ShapeName((int)state.range(1)));
  uint64_t parsed = 0;
  for (auto _ : state) parsed = bench::SaxParse(file.path);
  const bench::tsDensity density = bench::CountElements(file.path);
  if (parsed == 0 || (long long)parsed != density.elements)
    return state.SkipWithError("the parse failed, or told of other elements than the file holds");
  const double mib = (double)file.Size() / 1048576.0;
  state.counters["file_MiB"] = mib;
  state.counters["elements"] = (double)density.elements;
  state.counters["attributes"] = (double)density.attributes;
  state.counters["elements_per_MiB"] = (double)density.elements / mib;
  state.counters["attributes_per_MiB"] = (double)density.attributes / mib;
  if (counts.languageSections) {
    state.counters["language_sections"] = (double)counts.languageSections;
    state.counters["sections_per_concept"] = (double)counts.languageSections / (double)counts.concepts;
  }
}
BENCHMARK(BM_BareParseShaped)
    ->Apply(bench::EveryShape)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The file's form as every TBX import reads it beside its parse (its head,
// then all of it once more on a thread of its own for its line ends and how
// it spells its markup: tcXMLFileFormReader), here on the calling thread,
// each round beside the bare parse just before it, five rounds: form_s,
// parse_s, form_x_parse (median of the rounds' ratios, _min, _max). The form
// read must be the file's as its generator writes it (UTF-8, line ends,
// values in double quotes, empty elements ended "/>", no character or
// entity references kept), each round the same.
void BM_FileFormShaped(benchmark::State& state) {
  const int shape = (int)state.range(1);
  const bench::tsTempFile& file = bench::ShapedTermbase(shape, (int)state.range(0));
  state.SetLabel(bench::ShapeName(shape));
  const std::wstring path = tFromUTF8(file.path);
  std::vector<double> parse, form, ratio;
  for (auto _ : state) {
    state.PauseTiming();
    parse.push_back(bench::Seconds([&] { bench::SaxParse(file.path); }));
    state.ResumeTiming();
    tsXMLFileForm read;
    bool ok = false;
    form.push_back(bench::Seconds([&] { ok = tReadXMLFileForm(path, read); }));
    ratio.push_back(form.back() / parse.back());
    const std::wstring root = shape == bench::kShapeCollection ? L"<tbx " : L"<martif ";
    if (!ok || read.encoding != L"UTF-8" || read.lineEnd != L"\n" || !read.prologRead || read.emptyTagsEndWithBlank ||
        read.singleQuotes || read.greaterThanAsIs || !read.characterReferences.empty() ||
        !read.entityReferences.empty() || !read.entityReferencesKept.empty() || !read.emptyWithEndTag.empty() ||
        read.rootStartTag.compare(0, root.size(), root) != 0) {
      state.SkipWithError("the form read is not the file's");
      break;
    }
  }
  state.counters["parse_s"] = bench::Median(parse);
  state.counters["form_s"] = bench::Median(form);
  state.counters["form_x_parse"] = bench::Median(ratio);
  state.counters["form_x_parse_min"] = *std::min_element(ratio.begin(), ratio.end());
  state.counters["form_x_parse_max"] = *std::max_element(ratio.begin(), ratio.end());
}
BENCHMARK(BM_FileFormShaped)->Apply(bench::EveryShape)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK(BM_ImportShaped)
    ->Args({5783, bench::kShapeGenerated})
    ->Args({5783, bench::kShapeCollection})
    ->Args({5783, bench::kShapeVendor})
    ->Apply(bench::EveryShape)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// The headless import of the window's million concepts beside its bare
// parse, for each shape that grows: one pair a process (a pair takes about
// half a minute), so that five processes in a row are five pairs.
BENCHMARK(BM_ImportShaped)
    ->Args({1000000, bench::kShapeGenerated})
    ->Args({1000000, bench::kShapeCollection})
    ->Args({1000000, bench::kShapeVendor})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The generated termbase as two tools' merge writes it: every tenth (or
// every third, every) concept's values in single quotes, the others' in
// double ones. Its import beside a bare parse (x_sax), as BM_ImportShaped:
// the file's form is read twice, the second time for each tag spelt
// otherwise than most (tsXMLFileForm::spellings). The import must make
// every concept and keep as many tags as the file spells in single quotes
// (kept_tags): every third concept's are more than 8 MiB of them.
const bench::tsTempFile& MixedQuotesTermbase(int concepts, int every, long long& singleQuoted) {
  static std::unique_ptr<bench::tsTempFile> made;
  static int size = 0, madeEvery = 0;
  static long long tags = 0;
  if (!made || size != concepts || madeEvery != every) {
    const bench::tsTempFile& plain = bench::ShapedTermbase(bench::kShapeGenerated, concepts);
    std::ifstream in(plain.path, std::ios::binary);
    std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out;
    out.reserve(xml.size());
    tags = 0;
    size_t copied = 0;
    long long concept = 0;
    for (size_t at = xml.find("<termEntry"); at != std::string::npos; at = xml.find("<termEntry", at + 1)) {
      const size_t end = xml.find("</termEntry>", at);
      if (end == std::string::npos) break;
      if (concept++ % every != 0) continue;
      out.append(xml, copied, at - copied);
      // Each value of the concept's start tags between apostrophes.
      bool inTag = false;
      for (size_t k = at; k < end; ++k) {
        const char c = xml[k];
        if (c == '<') {
          inTag = k + 1 < end && xml[k + 1] != '/';
          if (inTag && xml.compare(k, 9, "<![CDATA[") != 0 && xml.compare(k, 4, "<!--") != 0 &&
              xml.find('=', k) < xml.find('>', k))
            ++tags;
        }
        if (c == '>') inTag = false;
        out += inTag && c == '"' ? '\'' : c;
      }
      copied = end;
    }
    out.append(xml, copied, std::string::npos);
    made.reset(new bench::tsTempFile("mixed-quotes-" + std::to_string(concepts) + "-" + std::to_string(every) + ".tbx", {}));
    std::ofstream(made->path, std::ios::binary) << out;
    size = concepts;
    madeEvery = every;
  }
  singleQuoted = tags;
  return *made;
}

void BM_ImportMixedQuotes(benchmark::State& state) {
  const int concepts = (int)state.range(0);
  long long singleQuoted = 0;
  const bench::tsTempFile& file = MixedQuotesTermbase(concepts, (int)state.range(1), singleQuoted);
  long long kept = 0;
  ImportBesideParse(state, file, concepts, [&](tcDocument& doc) {
    const std::wstring spellings = doc.GetProperties()->GetString(kTBXPropertiesGroup, L"SpellingsAsWritten", L"");
    // "<items>;" then "<index> <count>/<before>/<after>/<around before>/<around after> <length>:<as written>" each.
    kept = 0;
    size_t i = spellings.find(L';');
    for (i = i == std::wstring::npos ? spellings.size() : i + 1; i < spellings.size();) {
      const size_t blank = spellings.find(L' ', spellings.find(L' ', i) + 1);
      if (blank == std::wstring::npos) break;
      wchar_t* end = nullptr;
      const size_t length = std::wcstoul(spellings.c_str() + blank + 1, &end, 10);
      const size_t item = static_cast<size_t>(end - spellings.c_str()) + 1;
      if (item <= spellings.size() && spellings.compare(item, 1, L"<") == 0) ++kept;
      i = item + length;
    }
  });
  state.counters["kept_tags"] = (double)kept;
  state.counters["single_quoted_tags"] = (double)singleQuoted;
  if (!state.error_occurred() && kept != singleQuoted) state.SkipWithError("the import kept other tags than the file spells in single quotes");
}
BENCHMARK(BM_ImportMixedQuotes)->Args({100000, 10})->Args({100000, 3})->Unit(benchmark::kMillisecond)->Iterations(5);

// The default styles at the import's end (bench/ImportEnd.h): the
// generated termbase of a million concepts, the vendor's export and the
// collection of 100,000, three rounds. The TBX import's end gives its set
// tCreateDefaultStyles.
void BM_ImportEndStyles(benchmark::State& state) {
  const int concepts = (int)state.range(0);
  const bench::tsTempFile& file = bench::ShapedTermbase((int)state.range(1), concepts);
  state.SetLabel(bench::ShapeName((int)state.range(1)));
  tcProperties options;
  SetupSettingsTBX(&options);
  tSetPreferenceStore(&options);
  tApp()->SetNoUserInteraction(true);
  bench::DefaultStylesBesideImport(
      state,
      [&] {
        auto doc = std::make_unique<tcDocument>();
        tcTBXImporter io;
        io.AttachDoc(doc.get());
        io.OpenDatasource(std::wstring(file.path.begin(), file.path.end()));
        int n = 0;
        if (io.LoadDictionary(n) != 0 || doc->GetSection(0)->GetNumEntries() != concepts) doc.reset();
        io.DetachDoc();
        return doc;
      },
      [](tcDocument& doc, tcStyles& set) { tCreateDefaultStyles(&doc, &set); }, false);
  tSetPreferenceStore(nullptr);
}
BENCHMARK(BM_ImportEndStyles)
    ->Args({1000000, bench::kShapeGenerated})
    ->Args({100000, bench::kShapeVendor})
    ->Args({100000, bench::kShapeCollection})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A termbase whose definitions and notes hold inline elements, as help
// authoring tools export them, each with a reviewer's comment beside or
// inside its inline element, or (commented false) the same file without
// the comments.
const bench::tsTempFile& InlineFieldsTbx(int concepts, bool commented) {
  static std::unique_ptr<bench::tsTempFile> files[2];
  static int made[2] = {-1, -1};
  std::unique_ptr<bench::tsTempFile>& file = files[commented];
  if (file && made[commented] == concepts) return *file;
  file = std::make_unique<bench::tsTempFile>(".tbx");
  made[commented] = concepts;
  FILE* f = fopen(file->path.c_str(), "wb");
  fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX-Basic\" xml:lang=\"en\">\n<martifHeader>"
        "<fileDesc><sourceDesc><p>help export</p></sourceDesc></fileDesc></martifHeader>\n<text>\n<body>\n",
        f);
  const char* c1 = commented ? "<!-- label as on screen -->" : "";
  const char* c2 = commented ? "<?help-tool keyref=\"k\"?>" : "";
  for (int i = 0; i < concepts; ++i)
    fprintf(f,
            "<termEntry id=\"c%d\"><langSet xml:lang=\"en\"><descrip type=\"definition\">Use <hi type=\"bold\">Save "
            "%d</hi>%s to keep the file of part %d.</descrip><tig><term>save %d</term><termNote "
            "type=\"partOfSpeech\">verb</termNote><note>Press <ph id=\"1\" type=\"key\">Ctrl+%d%s</ph> or the "
            "<foreign id=\"f1\" xml:lang=\"de\">Speichern</foreign> button.</note></tig></langSet></termEntry>\n",
            i + 1, i, c1, i * 7, i, i % 10, c2);
  fputs("</body>\n</text>\n</martif>\n", f);
  fclose(f);
  return *file;
}

// Importing and saving back a termbase whose fields hold comments among
// their inline elements, beside the same file without them in the same run
// (the reference: what keeping the comments costs). Each run imports both,
// then writes both back; the answer checked: every concept read, every
// definition and note of the commented file keeps its content as written,
// and its save writes every comment back. Counters: the median seconds of
// each and their ratios (import_x_plain, save_x_plain).
void BM_TBXImportInlineComments(benchmark::State& state) {
  const int concepts = (int)state.range(0);
  const bench::tsTempFile& commented = InlineFieldsTbx(concepts, true);
  const bench::tsTempFile& plain = InlineFieldsTbx(concepts, false);
  tcProperties options;
  SetupSettingsTBX(&options);
  tSetPreferenceStore(&options);
  tApp()->SetNoUserInteraction(true);
  const auto load = [&](const bench::tsTempFile& file, std::unique_ptr<tcDocument>& doc) {
    doc = std::make_unique<tcDocument>();
    tcTBXImporter io;
    io.AttachDoc(doc.get());
    io.OpenDatasource(std::wstring(file.path.begin(), file.path.end()));
    int n = 0;
    if (io.LoadDictionary(n) != 0 || doc->GetSection(0)->GetNumEntries() != concepts)
      state.SkipWithError("import failed");
    io.DetachDoc();
  };
  std::vector<double> withComments, without, savedWith, savedWithout;
  for (auto _ : state) {
    std::unique_ptr<tcDocument> a, b;
    without.push_back(bench::Seconds([&] { load(plain, b); }));
    withComments.push_back(bench::Seconds([&] { load(commented, a); }));
    std::string outA, outB;
    savedWithout.push_back(bench::Seconds([&] { outB = tGenerateTBX(*b); }));
    savedWith.push_back(bench::Seconds([&] { outA = tGenerateTBX(*a); }));
    state.PauseTiming();
    size_t comments = 0, instructions = 0;
    for (size_t at = outA.find("<!-- label"); at != std::string::npos; at = outA.find("<!-- label", at + 4)) ++comments;
    for (size_t at = outA.find("<?help-tool"); at != std::string::npos; at = outA.find("<?help-tool", at + 2))
      ++instructions;
    if (comments != (size_t)concepts || instructions != (size_t)concepts)
      state.SkipWithError("the save did not write every comment back");
    if (outB.find("<!--") != std::string::npos) state.SkipWithError("the plain file's save holds a comment");
    a.reset();
    b.reset();
    state.ResumeTiming();
  }
  tSetPreferenceStore(nullptr);
  state.counters["import_s"] = bench::Median(withComments);
  state.counters["import_plain_s"] = bench::Median(without);
  state.counters["import_x_plain"] = bench::Median(withComments) / bench::Median(without);
  state.counters["save_s"] = bench::Median(savedWith);
  state.counters["save_plain_s"] = bench::Median(savedWithout);
  state.counters["save_x_plain"] = bench::Median(savedWith) / bench::Median(savedWithout);
  state.SetItemsProcessed(state.iterations() * concepts);
}
BENCHMARK(BM_TBXImportInlineComments)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The save of the vendor's export whose definitions highlight a word in
// every fourth concept, with comments or instructions kept as written in
// those definitions (and in every fourth of their English terms), beside
// the save of the same termbase imported from the file without them, in
// the same round: what a user waits for on Save (OutputTBX: the writer,
// the encoding, the atomic write) and the writer alone (tGenerateTBX),
// five pairs a run, the file without comments first in each. The answer
// checked every round: the saved file is the one the writer made, every
// comment and instruction is back, and the save without its comments and
// instructions is the save of the file without them, byte for byte.
// Counters: save_s, save_plain_s (medians), save_x_plain (median of the
// pairs' ratios, _min, _max), the same for the writer (write_...),
// kept_fields (fields and terms kept as written). With
// NOMYRA_BENCH_KEEP_DIR the last round's saves stay there
// (vendor-kept-saved.tbx, vendor-inline-saved.tbx), to compare builds.
void BM_TBXSaveKeptFields(benchmark::State& state) {
  const int concepts = (int)state.range(0);
  const int every = 4;
  const bench::tsShapedFile& kept = bench::VendorTbxFileWithInline(concepts, every, true);
  const bench::tsShapedFile& plain = bench::VendorTbxFileWithInline(concepts, every, false);
  tcProperties options;
  SetupSettingsTBX(&options);
  tSetPreferenceStore(&options);
  tApp()->SetNoUserInteraction(true);
  static std::string why;
  why.clear();
  const auto load = [&](const bench::tsShapedFile& file) {
    auto doc = std::make_unique<tcDocument>();
    tcTBXImporter io;
    io.AttachDoc(doc.get());
    io.OpenDatasource(std::wstring(file.file->path.begin(), file.file->path.end()));
    int n = 0;
    if (io.LoadDictionary(n) != 0 || bench::CountTermbase(*doc).entries != concepts) state.SkipWithError("import failed");
    io.DetachDoc();
    return doc;
  };
  const std::unique_ptr<tcDocument> a = load(kept), b = load(plain);
  // The fields and terms the import kept as written.
  size_t keptFields = 0;
  std::function<void(const tcNode*)> count = [&](const tcNode* n) {
    if (const tcElement* e = n->GetElement())
      for (const wchar_t* name : {kXMLTextAsWrittenAttribute, kTBXTermMarkupAttribute, kTBXTermAsWrittenAttribute})
        if (const tcAttribute* at = e->FindAttributeByName(name))
          if (n->HasAttribute(at)) ++keptFields;
    for (const tcNode* c : n->GetChildren()) count(c);
  };
  count(a->GetDictionary());
  const size_t expectedKept = (size_t)((concepts + every - 1) / every) + (size_t)((concepts + 4 * every - 1) / (4 * every));
  if (keptFields != expectedKept) {
    why = std::to_string(keptFields) + " fields and terms kept as written, not " + std::to_string(expectedKept);
    state.SkipWithError(why.c_str());
  }
  const char* keepDir = getenv("NOMYRA_BENCH_KEEP_DIR");
  const std::string dir = keepDir && *keepDir ? std::string(keepDir) : kept.file->dir;
  const std::string savedKept = dir + "/vendor-kept-saved.tbx", savedPlain = dir + "/vendor-inline-saved.tbx";
  const auto readFile = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The text without the file's comments and instructions, in one pass.
  const auto without = [](const std::string& text) {
    static const char* const kMarkup[] = {"<!-- as in the style guide -->", "<?qa-tool checked=\"yes\"?>",
                                          "<!-- approved -->"};
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
      const size_t lt = text.find('<', at);
      const size_t to = lt == std::string::npos ? text.size() : lt;
      out.append(text, at, to - at);
      if (lt == std::string::npos) break;
      size_t skip = 0;
      for (const char* markup : kMarkup)
        if (text.compare(lt, strlen(markup), markup) == 0) skip = strlen(markup);
      if (skip == 0) out += '<';
      at = lt + (skip ? skip : 1);
    }
    return out;
  };
  // The file on disk has the declaration as the file read had it (this
  // export's: "utf-8", no line end before the root); from the root on it is
  // what the writer made.
  const auto sameAfterDeclaration = [](const std::string& file, const std::string& written) {
    const size_t a = file.find("<martif"), b = written.find("<martif");
    return a != std::string::npos && b != std::string::npos && file.compare(a, std::string::npos, written, b) == 0;
  };
  const auto occurrences = [](const std::string& text, const char* what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  std::vector<double> save, savePlain, saveRatio, write, writePlain, writeRatio;
  for (auto _ : state) {
    std::string outA, outB;
    writePlain.push_back(bench::Seconds([&] { outB = tGenerateTBX(*b); }));
    write.push_back(bench::Seconds([&] { outA = tGenerateTBX(*a); }));
    int savedB = 0, savedA = 0;
    savePlain.push_back(bench::Seconds([&] { savedB = OutputTBX(b.get(), tFromUTF8(savedPlain)); }));
    save.push_back(bench::Seconds([&] { savedA = OutputTBX(a.get(), tFromUTF8(savedKept)); }));
    writeRatio.push_back(write.back() / writePlain.back());
    saveRatio.push_back(save.back() / savePlain.back());
    const size_t comments = occurrences(outA, "<!-- as in the style guide -->") + occurrences(outA, "<!-- approved -->");
    const size_t instructions = occurrences(outA, "<?qa-tool");
    const size_t definitions = (size_t)((concepts + every - 1) / every);
    if (savedA != concepts || savedB != concepts)
      why = "a save wrote " + std::to_string(savedA) + " and " + std::to_string(savedB) + " concepts";
    else if (comments + instructions != expectedKept || instructions != definitions / 2)
      why = "the save wrote " + std::to_string(comments) + " comments and " + std::to_string(instructions) +
            " instructions back of " + std::to_string(expectedKept);
    else if (without(outA) != outB)
      why = "the save without its comments is not the save of the file without them";
    else if (!sameAfterDeclaration(readFile(savedKept), outA) || !sameAfterDeclaration(readFile(savedPlain), outB))
      why = "the saved file is not what the writer made";
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      break;
    }
  }
  if (!keepDir || !*keepDir) std::remove(savedKept.c_str()), std::remove(savedPlain.c_str());
  tSetPreferenceStore(nullptr);
  if (save.empty()) return;
  const auto range = [&](const char* name, const std::vector<double>& v) {
    state.counters[name] = bench::Median(v);
    state.counters[std::string(name) + "_min"] = *std::min_element(v.begin(), v.end());
    state.counters[std::string(name) + "_max"] = *std::max_element(v.begin(), v.end());
  };
  state.counters["save_s"] = bench::Median(save);
  state.counters["save_plain_s"] = bench::Median(savePlain);
  range("save_x_plain", saveRatio);
  state.counters["write_s"] = bench::Median(write);
  state.counters["write_plain_s"] = bench::Median(writePlain);
  range("write_x_plain", writeRatio);
  state.counters["kept_fields"] = (double)keptFields;
  state.counters["file_MiB"] = (double)kept.file->Size() / 1048576.0;
  state.SetItemsProcessed(state.iterations() * concepts);
}
BENCHMARK(BM_TBXSaveKeptFields)->Arg(5783)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The check a save of a termbase read from TBX makes before anything is
// written (tInterchangeSaveRefusal: entries without terms, entries with
// fields of another vocabulary; Save As asks it as the menus' states are
// updated, at every move of the selection), on the generated termbase as
// read (second argument 0: no element type of another vocabulary, so no
// walk of every node) and with a glossary of the program's own XML merged
// in (1: two concepts with senses, definitions, examples and notes),
// beside the TBX writer on the same document in the same round, five pairs
// a run. The answer checked every round: the refusal names both merged
// entries and their elements (none as read), and the writer wrote every
// concept. Counters: check_s, write_s (medians), check_x_write (median of
// the pairs' ratios, _min, _max).
void BM_TBXSaveRefusalCheck(benchmark::State& state) {
  const int concepts = (int)state.range(0);
  const bool merged = state.range(1) != 0;
  const bench::tsTempFile& file = bench::TbxFile(concepts);
  tcProperties options;
  SetupSettingsTBX(&options);
  tSetPreferenceStore(&options);
  tApp()->SetNoUserInteraction(true);
  tcDocument doc;
  {
    tcTBXImporter io;
    io.AttachDoc(&doc);
    io.OpenDatasource(std::wstring(file.path.begin(), file.path.end()));
    int n = 0;
    if (io.LoadDictionary(n) != 0) state.SkipWithError("import failed");
    io.DetachDoc();
  }
  if (merged) {
    const bench::tsTempFile glossary(".xml");
    std::ofstream(glossary.path, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<halvorlexicon><Dictionary id=\"1\"><Language "
           "Name=\"English\"><Lemma LemmaSign=\"arrival\"><en Term=\"arrival\"/><Sense><Definition>The act of "
           "coming</Definition><Example>Our arrival was late.</Example></Sense></Lemma><Lemma "
           "LemmaSign=\"departure\"><en Term=\"departure\"/><Note>Also on the boards.</Note></Lemma></Language>"
           "</Dictionary></halvorlexicon>\n";
    tcXMLImporter merge;
    merge.AttachDoc(&doc);
    merge.OpenDatasource(tFromUTF8(glossary.path));
    int n = 0;
    if (merge.LoadMerge(n) != 0) state.SkipWithError("merge failed");
    merge.DetachDoc();
  }
  // The refusal's text with its blanks alone, to check what it names.
  const bench::tsTempFile texts(".lang");
  std::ofstream(texts.path, std::ios::binary) << "INTERCHANGE_REFUSED_ENTRIES_OTHER_FIELDS\t%ls|%ls|%ls\n";
  const tcLocalisationEngine::tsState catalogue = g_LocEngine.Save();
  g_LocEngine.LoadLocStrings(tFromUTF8(texts.path), true, true);
  static std::string why;
  why.clear();
  std::vector<double> check, write, ratio;
  for (auto _ : state) {
    std::wstring refusal;
    int written = 0;
    write.push_back(bench::Seconds([&] { benchmark::DoNotOptimize(tGenerateTBX(doc, &written)); }));
    check.push_back(bench::Seconds([&] { refusal = tInterchangeSaveRefusal(doc, teInterchange::TBX); }));
    ratio.push_back(check.back() / write.back());
    if (refusal != (merged ? L"2|\u201Carrival\u201D, \u201Cdeparture\u201D|Sense, Definition, Example, Note" : L""))
      why = "the check named other entries than the merged ones: " + tToUTF8(refusal);
    else if (written != concepts + (merged ? 2 : 0))
      why = "the writer wrote " + std::to_string(written) + " concepts";
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      break;
    }
  }
  g_LocEngine.Restore(catalogue);
  tSetPreferenceStore(nullptr);
  if (check.empty()) return;
  state.counters["check_s"] = bench::Median(check);
  state.counters["write_s"] = bench::Median(write);
  state.counters["check_x_write"] = bench::Median(ratio);
  state.counters["check_x_write_min"] = *std::min_element(ratio.begin(), ratio.end());
  state.counters["check_x_write_max"] = *std::max_element(ratio.begin(), ratio.end());
  state.SetItemsProcessed(state.iterations() * concepts);
}
BENCHMARK(BM_TBXSaveRefusalCheck)
    ->Args({5783, 0})
    ->Args({5783, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
