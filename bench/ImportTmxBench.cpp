// TMX import: a generated translation memory of 100,000 units (two
// languages each, a little inline markup) read by the TMX importer into a
// document, each run beside a bare Xerces SAX2 parse of the same file.
// Counters as in ImportTbxBench: x_sax, peak_x_file, added_x_file, and
// what the document is made of (bench::SetNodeCensusCounters).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DocumentFiles.h"
#include "ImportEnd.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "import/TMXXLIFFImporter.h"
#include "import/XMLFileForm.h"

namespace {

const int kUnits = 100000;

// The translation units of an imported memory: its tu nodes (the file's
// root is the memory's one entry).
long long TranslationUnits(tcDocument& doc) {
  long long n = 0;
  std::vector<tcNode*> todo;
  for (int s = 0; s < doc.GetNumSections(); ++s) todo.push_back(doc.GetSection(s));
  while (!todo.empty()) {
    tcNode* node = todo.back();
    todo.pop_back();
    if (node->GetElement() && node->GetElementName() == L"tu") {
      ++n;
      continue;  // no unit inside a unit
    }
    for (int k = 0; k < node->GetNumChildren(); ++k) todo.push_back(node->GetChild(k));
  }
  return n;
}

// One import of file a run beside the bare parse (counters of
// RunBesideYardstick); externalDTD: the yardstick reads the DTD the
// DOCTYPE names, as the importer does. lost: the file refers to an entity
// it declares nowhere read, and the import must say so (an incomplete load
// with the entity's error); otherwise it must load whole, and with quiet
// without a word.
void ImportBesideParse(benchmark::State& state, const bench::tsTempFile& file, bool externalDTD,
                       bool lost = false, bool quiet = false) {
  std::unique_ptr<tcDocument> doc;
  long long units = 0;
  bench::RunBesideYardstick(
      state, "import", file, [&] { bench::SaxParse(file.path, externalDTD); },
      [&] {
        doc = std::make_unique<tcDocument>();
        tcTMXImporter io;
        io.AttachDoc(doc.get());
        io.OpenDatasource(tFromUTF8(file.path));
        int counter = 0;
        const int result = io.LoadDictionary(counter);
        // Told, where the file lost an entity, by its name.
        bool told = false;
        for (const std::wstring& e : io.GetLoadErrors()) told = told || e.find(L"[nbsp]") != std::wstring::npos;
        if (result != 0 || io.IsIncompleteLoad() != lost || told != lost ||
            (quiet && !io.GetLoadErrors().empty())) {
          // The importer's first load error says why.
          static std::string why;
          why = "import failed";
          if (!io.GetLoadErrors().empty()) why += ": " + tToUTF8(io.GetLoadErrors().front());
          state.SkipWithError(why.c_str());
        }
        io.DetachDoc();
        benchmark::DoNotOptimize(doc->GetNumIndexedNodes());
      },
      [&] {
        state.counters["nodes_per_unit"] = (double)doc->GetNumIndexedNodes() / (double)state.range(0);
        bench::SetNodeCensusCounters(state, bench::CountNodes(*doc));
        units = TranslationUnits(*doc);
        doc.reset();  // freeing the document is not part of the import
      });
  state.counters["units"] = (double)state.range(0);
  // The spellings the import keeps of the file (its texts and tags spelt
  // otherwise than the writers spell them, and then each unit's place),
  // which the document holds beside its tree: wide characters.
  {
    tsXMLFileForm form;
    tReadXMLFileForm(tFromUTF8(file.path), form);
    state.counters["kept_spellings_KiB"] = (double)(form.spellings.size() * sizeof(wchar_t)) / 1024.0;
    state.counters["kept_spellings_x_file"] =
        (double)(form.spellings.size() * sizeof(wchar_t)) / (state.counters["file_MiB"] * 1048576.0);
  }
  // A node a unit: an import that made fewer did less than it was timed for.
  if (units != state.range(0)) {
    static std::string why;
    why = "the import made " + std::to_string(units) + " units of " + std::to_string(state.range(0));
    state.SkipWithError(why.c_str());
  }
}

void BM_ImportTmx(benchmark::State& state) { ImportBesideParse(state, bench::TmxFile(kUnits), false); }
BENCHMARK(BM_ImportTmx)->Arg(kUnits)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same for a memory shaped like one converted from message catalogues
// (indented, a DOCTYPE with the empty DTD beside the file, a tuv per
// language, inline codes now and then: bench/BenchSupport.h), five pairs a
// run.
void BM_ImportCatalogueTmx(benchmark::State& state) {
  ImportBesideParse(state, bench::CatalogueTmxFile((int)state.range(0)), true);
}
BENCHMARK(BM_ImportCatalogueTmx)->Arg(kUnits)->Unit(benchmark::kMillisecond)->Iterations(5);

// The catalogue memory as tools that name the published DTD write it: the
// DOCTYPE's system identifier a URL, which is never fetched. As it is, the
// file needs nothing of the DTD and loads without a word; with "&nbsp;" in
// its first segment, which only that DTD would define, the load names the
// entity (after a look through the file for such references).
const bench::tsTempFile& CatalogueTmxNamingURL(bool entity) {
  static std::unique_ptr<bench::tsTempFile> files[2];
  std::unique_ptr<bench::tsTempFile>& file = files[entity ? 1 : 0];
  if (file) return *file;
  std::ifstream in(bench::CatalogueTmxFile(kUnits).path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string local = "\"tmx14.dtd\"";
  text.replace(text.find(local), local.size(), "\"http://www.lisa.org/tmx/tmx14.dtd\"");
  if (entity) text.insert(text.find("<seg>") + 5, "&nbsp;");
  file.reset(new bench::tsTempFile(std::string("catalogue-url") + (entity ? "-entity" : "") + ".tmx", {}));
  std::ofstream(file->path, std::ios::binary) << text;
  return *file;
}
void BM_ImportCatalogueTmxNamingURL(benchmark::State& state) {
  ImportBesideParse(state, CatalogueTmxNamingURL(false), false, false, true);
}
BENCHMARK(BM_ImportCatalogueTmxNamingURL)->Arg(kUnits)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_ImportCatalogueTmxNamingURLWithAnEntity(benchmark::State& state) {
  ImportBesideParse(state, CatalogueTmxNamingURL(true), false, true);
}
BENCHMARK(BM_ImportCatalogueTmxNamingURLWithAnEntity)->Arg(kUnits)->Unit(benchmark::kMillisecond)->Iterations(5);

// The default styles at the import's end (bench/ImportEnd.h) of the
// catalogue memory, three rounds. The TMX import's end places the native
// codes and the inline elements in their segments' text and gives the set
// tCreateDefaultStyles; a fresh set takes the defaults first, so that the
// placing has an order to work on.
void BM_ImportEndStyles(benchmark::State& state) {
  const bench::tsTempFile& file = bench::CatalogueTmxFile((int)state.range(0));
  bench::DefaultStylesBesideImport(
      state,
      [&] {
        auto doc = std::make_unique<tcDocument>();
        tcTMXImporter io;
        io.AttachDoc(doc.get());
        io.OpenDatasource(tFromUTF8(file.path));
        int counter = 0;
        if (io.LoadDictionary(counter) != 0 || io.IsIncompleteLoad()) doc.reset();
        io.DetachDoc();
        return doc;
      },
      [](tcDocument& doc, tcStyles& set) {
        tcInlineHolders inlines(&doc);  // one look at the tree for both steps, as the import's end has it
        tCreateDefaultStyles(&doc, &set, &inlines);
        for (const wchar_t* code : {L"bpt", L"ept", L"it", L"ut", L"ph"})
          tPlaceAsNativeCode(set, doc.GetDTD()->FindElementByName(code));
        tPlaceInlineElementsInText(&doc, set, &inlines);
        tPlaceOutOfSight(set, doc.GetDTD()->FindElementByName(L"originalData"));
      });
}
BENCHMARK(BM_ImportEndStyles)->Arg(kUnits)->Unit(benchmark::kMillisecond)->Iterations(3);

// The file's form as the import reads it first (its head, then all of it
// once more for its line ends and how it spells its markup), beside a bare
// parse of the same file, on the catalogue memory: checked against what
// the generator writes (UTF-8, line feeds, the DOCTYPE, empty elements
// ended "/>", values in double quotes, no character references).
void BM_FileFormOfCatalogueTmx(benchmark::State& state) {
  const bench::tsTempFile& file = bench::CatalogueTmxFile((int)state.range(0));
  std::vector<double> parse, form;
  for (auto _ : state) {
    state.PauseTiming();
    parse.push_back(bench::Seconds([&] { bench::SaxParse(file.path, true); }));
    state.ResumeTiming();
    tsXMLFileForm read;
    bool ok = false;
    form.push_back(bench::Seconds([&] { ok = tReadXMLFileForm(tFromUTF8(file.path), read); }));
    if (!ok || read.encoding != L"UTF-8" || read.lineEnd != L"\n" || !read.documentType || read.emptyTagsEndWithBlank ||
        read.singleQuotes || !read.characterReferences.empty() || !read.emptyWithEndTag.empty() ||
        read.rootStartTag != L"<tmx version=\"1.4\">") {
      state.SkipWithError("the form read is not the file's");
      break;
    }
  }
  state.counters["parse_s"] = bench::Median(parse);
  state.counters["form_s"] = bench::Median(form);
  state.counters["form_x_parse"] = bench::Median(parse) > 0 ? bench::Median(form) / bench::Median(parse) : 0;
  state.counters["file_MiB"] = (double)file.Size() / (1024.0 * 1024.0);
}
BENCHMARK(BM_FileFormOfCatalogueTmx)->Arg(kUnits)->Unit(benchmark::kMillisecond)->Iterations(5);

// A memory merged from two tools of units units: every second unit the
// other tool's (values in single quotes, "é" written "&#233;" where the
// first writes "&#xE9;"), or, with merged false, all of them the first's.
std::string MergedMemory(int units, bool merged) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n<header creationtool=\"A\" "
      "segtype=\"sentence\" o-tmf=\"a\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n<body>\n";
  for (int u = 0; u < units; ++u) {
    const bool other = merged && u % 2 == 1;
    const std::string q = other ? "'" : "\"", e = other ? "&#233;" : "&#xE9;", n = std::to_string(u);
    xml += "<tu tuid=" + q + n + q + "><tuv xml:lang=" + q + "en" + q + "><seg>Caf" + e + " " + n + " <ph x=" + q + "1" + q +
           ">{0}</ph> opened</seg></tuv><tuv xml:lang=" + q + "fr" + q + "><seg>Caf" + e + " " + n + " <ph x=" + q + "1" +
           q + ">{0}</ph> ouvert</seg></tuv></tu>\n";
  }
  return xml + "</body>\n</tmx>\n";
}

// The seg elements of an imported memory, in the file's order.
void Segments(tcNode* node, std::vector<tcNode*>& out) {
  if (node->GetElement() && node->GetElementName() == L"seg") {
    out.push_back(node);
    return;
  }
  for (int k = 0; k < node->GetNumChildren(); ++k) Segments(node->GetChild(k), out);
}

// The attribute pane's fields over the segments of a merged memory of
// 100,000 units (about 18 MB), each its content as the saved file spells
// it (tInterchangeContentXML: the other tool's units by the spellings the
// document keeps), beside the same fields of the memory of one tool
// (nothing kept to look at) in the same run: 200 fields a round, spread
// over the memory. Each field is checked: the other tool's "&#233;" in
// its units, "&#xE9;" elsewhere.
void BM_FieldsOfAMergedMemory(benchmark::State& state) {
  const int units = (int)state.range(0);
  struct tsMemory {
    bench::tsTempFile file{".tmx"};
    std::unique_ptr<tcDocument> doc = std::make_unique<tcDocument>();
    tcTMXImporter io;
    std::vector<tcNode*> segments;
    bool loaded = false;
  };
  static std::unique_ptr<tsMemory> memories[2];
  for (int m = 0; m < 2; ++m) {
    if (memories[m]) continue;
    memories[m] = std::make_unique<tsMemory>();
    tsMemory& mem = *memories[m];
    std::ofstream(mem.file.path, std::ios::binary) << MergedMemory(units, m == 0);
    mem.io.AttachDoc(mem.doc.get());
    mem.io.OpenDatasource(tFromUTF8(mem.file.path));
    int counter = 0;
    mem.loaded = mem.io.LoadDictionary(counter) == 0;
    Segments(mem.doc->GetDocumentRoot(), mem.segments);
  }
  constexpr int kFields = 200;
  const auto round = [&](tsMemory& mem, bool merged) {
    for (int f = 0; f < kFields; ++f) {
      const size_t at = (size_t)f * mem.segments.size() / kFields;
      const std::wstring xml = tInterchangeContentXML(*mem.doc, *mem.segments[at]);
      const bool other = merged && (at / 2) % 2 == 1;
      if (xml.find(other ? L"Caf&#233; " : L"Caf&#xE9; ") != 0) return false;
    }
    return true;
  };
  for (tsMemory* mem : {memories[0].get(), memories[1].get()})
    if (!mem->loaded || mem->segments.size() != 2u * (size_t)units) {
      state.SkipWithError("a memory did not load whole");
      return;
    }
  std::vector<double> merged, uniform;
  for (auto _ : state) {
    state.PauseTiming();
    bool same = true;
    uniform.push_back(bench::Seconds([&] { same = round(*memories[1], false); }));
    state.ResumeTiming();
    bool spelt = true;
    merged.push_back(bench::Seconds([&] { spelt = round(*memories[0], true); }));
    if (!same || !spelt) {
      state.SkipWithError("a field is not as the saved file spells it");
      break;
    }
  }
  state.counters["field_ms"] = bench::Median(merged) * 1000.0 / kFields;
  state.counters["one_tool_field_ms"] = bench::Median(uniform) * 1000.0 / kFields;
  state.counters["x_one_tool"] = bench::Median(uniform) > 0 ? bench::Median(merged) / bench::Median(uniform) : 0;
  state.counters["file_MiB"] = (double)memories[0]->file.Size() / (1024.0 * 1024.0);
}
BENCHMARK(BM_FieldsOfAMergedMemory)->Arg(kUnits)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareXercesSaxParse(benchmark::State& state) {
  const std::string& path = bench::TmxFile(kUnits).path;
  // The root, the header, the body and each unit's tu, two tuv, two seg, a bpt and an ept.
  const uint64_t elements = 3 + 7ull * kUnits;
  for (auto _ : state)
    if (bench::SaxParse(path) != elements) {
      state.SkipWithError("the parse failed, or told of other elements than the file holds");
      break;
    }
  state.counters["units"] = kUnits;
}
BENCHMARK(BM_BareXercesSaxParse)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
