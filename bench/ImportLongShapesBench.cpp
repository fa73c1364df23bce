// Interchange files of shapes real files have, at their size and at ten and
// a hundred times it: what an import costs per unit of the file should not
// grow with it. Each beside a bare Xerces SAX parse of the same file (x_sax:
// the import's time over the parse's; a linear import keeps it from one
// size to the next). The checks: every comment of the segment goes back
// where it stood, every attribute of the unit goes back, every term and
// language set arrives.
//
//   comments:   one TMX segment holding n comments between its words
//   attributes: one TMX unit with n attributes of distinct names (below
//               the import's cap of kinds of attribute)
//   refs:       one TMX segment of n character references
//   namespaces: one XLIFF unit declaring n namespaces
//   languages:  one TBX concept of n language sets (near the cap of a
//               thousand kinds of element an import may add)
//   concepts:   fifty TBX concepts of the same n language sets each (a code
//               list translated into every language)
//   terms:      one TBX language set of n terms
//   value:      one TMX unit whose attribute value is n times 1 KiB
//   props:      one TMX unit of n props of distinct types
//
// BM_WideCSV: a CSV table of n columns under a header row naming them (a
// spreadsheet of a thousand fields a row), its first column the headword
// and every other kept in an attribute of the entry named after its
// column, or (elements:1) in a child element of the entry of its own,
// beside the same cells in ten columns (x_sax here: the wide table's time
// over the narrow one's; the cost of a cell should not grow with the
// columns of its line). The check: every entry and every value arrives.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "import/CSVLines.h"
#include "import/ImportCSV.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"

namespace {

enum tShape { kComments, kAttributes, kReferences, kNamespaces, kLanguages, kTerms, kLongValue, kConcepts, kProps };

const char* const kTMXHead = "<?xml version=\"1.0\"?>\n<tmx version=\"1.4\"><header creationtool=\"t\" "
                             "creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"t\" adminlang=\"en\" "
                             "srclang=\"en\" datatype=\"plaintext\"/><body>\n";

// The shape at n (its units), and what of it must come back (counted in
// the file written back).
struct tsShapeFile {
  std::string xml;
  const char* suffix;
  std::string unit;  // what the written file holds n times
  size_t units = 0;  // that many (none: as often as the file holds it)
};

tsShapeFile Shape(tShape shape, int n) {
  tsShapeFile f;
  f.suffix = ".tmx";
  switch (shape) {
    case kComments: {
      std::string seg;
      for (int i = 0; i < n; ++i) seg += "word" + std::to_string(i) + " <!-- note " + std::to_string(i) + " --> ";
      f.xml = std::string(kTMXHead) + "<tu><tuv xml:lang=\"en\"><seg>" + seg + "</seg></tuv></tu>\n</body>\n</tmx>\n";
      f.unit = "<!-- note ";
      break;
    }
    case kAttributes: {
      std::string attrs;
      for (int i = 0; i < n; ++i) attrs += " x-a" + std::to_string(i) + "=\"v\"";
      f.xml = std::string(kTMXHead) + "<tu" + attrs + "><tuv xml:lang=\"en\"><seg>x</seg></tuv></tu>\n</body>\n</tmx>\n";
      f.unit = "=\"v\"";
      break;
    }
    case kReferences: {
      std::string seg;
      for (int i = 0; i < n; ++i) seg += "&#x263A;";
      f.xml = std::string(kTMXHead) + "<tu><tuv xml:lang=\"en\"><seg>" + seg + "</seg></tuv></tu>\n</body>\n</tmx>\n";
      f.unit = "\xE2\x98\xBA";
      f.units = (size_t)n;
      break;
    }
    case kNamespaces: {
      std::string decls;
      for (int i = 0; i < n; ++i) decls += " xmlns:n" + std::to_string(i) + "=\"urn:x-n" + std::to_string(i) + "\"";
      f.suffix = ".xlf";
      f.xml = "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">"
              "<file original=\"a\" source-language=\"en\" datatype=\"plaintext\"><body>\n<trans-unit id=\"1\"" +
              decls + "><source>x</source></trans-unit>\n</body></file></xliff>\n";
      f.unit = "=\"urn:x-n";
      break;
    }
    case kLanguages:
    case kConcepts:
    case kTerms: {
      const int concepts = shape == kConcepts ? 50 : 1;
      std::string body;
      for (int c = 1; c <= concepts; ++c) {
        std::string sets;
        for (int i = 0; i < n; ++i) {
          if (shape != kTerms)
            sets += "<langSet xml:lang=\"x-l" + std::to_string(i) + "\"><tig><term>t" + std::to_string(c) + "." +
                    std::to_string(i) + "</term></tig></langSet>";
          else
            sets += "<tig><term>term " + std::to_string(i) + "</term></tig>";
        }
        if (shape == kTerms) sets = "<langSet xml:lang=\"en\">" + sets + "</langSet>";
        body += "<termEntry id=\"c" + std::to_string(c) + "\">" + sets + "</termEntry>\n";
      }
      f.suffix = ".tbx";
      f.xml = "<?xml version=\"1.0\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><martifHeader><fileDesc><sourceDesc>"
              "<p>t</p></sourceDesc></fileDesc></martifHeader><text><body>\n" +
              body + "</body></text></martif>\n";
      f.unit = "</term>";
      break;
    }
    case kProps: {
      std::string props;
      for (int i = 0; i < n; ++i) props += "<prop type=\"x-p" + std::to_string(i) + "\">v</prop>";
      f.xml = std::string(kTMXHead) + "<tu>" + props + "<tuv xml:lang=\"en\"><seg>x</seg></tuv></tu>\n</body>\n</tmx>\n";
      f.unit = ">v</prop>";
      break;
    }
    case kLongValue:
      f.xml = std::string(kTMXHead) + "<tu tuid=\"" + std::string((size_t)n * 1024, 'a') +
              "\"><tuv xml:lang=\"en\"><seg>x</seg></tuv></tu>\n</body>\n</tmx>\n";
      f.unit = std::string(1024, 'a');
      break;
  }
  return f;
}

size_t Count(const std::string& text, const std::string& unit) {
  size_t n = 0;
  for (size_t at = text.find(unit); at != std::string::npos; at = text.find(unit, at + unit.size())) ++n;
  return n;
}

// range(0): the shape; range(1): its units.
void BM_LongShape(benchmark::State& state) {
  const tShape shape = (tShape)state.range(0);
  const int n = (int)state.range(1);
  const tsShapeFile shaped = Shape(shape, n);
  bench::tsTempFile file(shaped.suffix);
  bench::WriteFile(file.path, shaped.xml);
  const size_t expected = shaped.units ? shaped.units : Count(shaped.xml, shaped.unit);
  tcProperties options;
  SetupSettingsTBX(&options);
  tSetPreferenceStore(&options);
  tApp()->SetNoUserInteraction(true);
  std::unique_ptr<tcDocument> doc;
  size_t back = expected;  // the units of the first file written back short of them
  bench::RunBesideYardstick(
      state, "import", file, [&] { bench::SaxParse(file.path); },
      [&] {
        doc = std::make_unique<tcDocument>();
        std::unique_ptr<tcXMLImporter> io;
        if (shape == kLanguages || shape == kConcepts || shape == kTerms)
          io = std::make_unique<tcTBXImporter>();
        else if (shape == kNamespaces)
          io = std::make_unique<tcXLIFFImporter>();
        else
          io = std::make_unique<tcTMXImporter>();
        io->AttachDoc(doc.get());
        io->OpenDatasource(tFromUTF8(file.path));
        int counter = 0;
        io->LoadDictionary(counter);
        // A refused file ends the run here, before the pause after the import.
        if (io->IsIncompleteLoad()) state.SkipWithError("the file was refused");
        io->DetachDoc();
      },
      [&] {
        // The answer, checked after the timing: the file written back holds
        // every unit.
        const std::string written =
            (shape == kLanguages || shape == kConcepts || shape == kTerms) ? tGenerateTBX(*doc)
                                                                            : tGenerateTMXXLIFF(*doc);
        // Told after the loop: the timing is paused here.
        const size_t units = Count(written, shaped.unit);
        if (back == expected) back = units;
        doc.reset();
      });
  static std::string why;
  if (!state.error_occurred() && back != expected) {
    why = "the file written back holds " + std::to_string(back) + " units of the file's " + std::to_string(expected);
    state.SkipWithError(why.c_str());
  }
  state.counters["units"] = n;
  tSetPreferenceStore(nullptr);
}
BENCHMARK(BM_LongShape)
    ->ArgNames({"shape", "n"})
    ->ArgsProduct({{kComments}, {1400, 14000, 140000}})
    ->ArgsProduct({{kAttributes}, {39, 390, 3900}})
    ->ArgsProduct({{kReferences}, {10000, 100000, 1000000}})
    ->ArgsProduct({{kNamespaces}, {40, 400, 3900}})  // under the importers' 4,000 kinds of attribute
    ->ArgsProduct({{kLanguages}, {10, 100, 900}})
    ->ArgsProduct({{kConcepts}, {10, 100, 900}})
    ->ArgsProduct({{kTerms}, {1000, 10000, 100000}})
    ->ArgsProduct({{kLongValue}, {64, 640, 6400}})
    ->ArgsProduct({{kProps}, {100, 1000, 10000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// rows lines of columns cells each (after the header row), every cell
// distinct.
std::string CSVTable(int columns, int rows) {
  std::string csv;
  for (int c = 0; c < columns; ++c) csv += (c ? ",f" : "f") + std::to_string(c);
  csv += "\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) csv += (c ? ",v" : "h") + std::to_string(r) + "." + std::to_string(c);
    csv += "\n";
  }
  return csv;
}

// The table imported into a fresh dictionary: the entries made and the
// values the entries hold (their headwords and kept columns).
std::pair<size_t, size_t> ImportCSVTable(const bench::tsTempFile& file, std::unique_ptr<tcDocument>& doc,
                                         bool intoElements = false) {
  doc = std::make_unique<tcDocument>();
  doc->CreateDefaultPlovDTD();
  doc->CreateDoc(L"bench");
  doc->GetDictionary()->AddLanguage(L"English");
  tcUnattendedReporter reporter;
  tcImporterCSV io;
  io.SetReporter(&reporter);
  io.AttachDoc(doc.get());
  io.OpenDatasource(tFromUTF8(file.path));
  tsCSVImportSettings s;
  s.bSplitIntoFields = true;
  s.bFirstRowIsHeader = true;
  s.bAlwaysCreateEntries = true;
  s.aColumns = {{L"Lemma::LemmaSign", 0}};
  s.pAdvanced->SetBool(L"", kCSVOptRescueIntoAttributes, !intoElements);
  io.RunImport(s, L",", L"\"");
  io.DetachDoc();
  io.SetReporter(nullptr);
  tcLanguage* section = doc->GetSection(0);
  size_t values = 0;
  for (int i = 0; i < section->GetNumEntries(); ++i) {
    const tcEntry* e = section->GetEntry(i);
    values += e->GetAttributeValues().size();
    for (const tcNode* c : e->GetChildren()) values += c->GetAttributeValues().size();
  }
  return {(size_t)section->GetNumEntries(), values};
}

// range(0): the wide table's columns (its lines: 20,000 cells over them);
// range(1): 1 where the columns are rescued into elements of their own.
void BM_WideCSV(benchmark::State& state) {
  const int columns = (int)state.range(0);
  const bool intoElements = state.range(1) != 0;
  const int cells = 20000 * 10;
  bench::tsTempFile wide(".csv"), narrow(".csv");
  bench::WriteFile(wide.path, CSVTable(columns, cells / columns));
  bench::WriteFile(narrow.path, CSVTable(10, cells / 10));
  std::unique_ptr<tcDocument> doc, reference;
  std::pair<size_t, size_t> got, referenceGot;
  bench::RunBesideYardstick(
      state, "import", wide, [&] { referenceGot = ImportCSVTable(narrow, reference, intoElements); },
      [&] { got = ImportCSVTable(wide, doc, intoElements); },
      [&] {
        doc.reset();
        reference.reset();
      });
  // Each line an entry holding its headword and its kept columns.
  const size_t rows = (size_t)(cells / columns);
  if (got.first != rows || got.second < rows * (size_t)columns)
    state.SkipWithError("the wide table's entries or values did not all arrive");
  else if (referenceGot.first != (size_t)(cells / 10) || referenceGot.second < (size_t)cells)
    state.SkipWithError("the narrow table's entries or values did not all arrive");
  state.counters["columns"] = columns;
  state.counters["values"] = (double)got.second;
}
BENCHMARK(BM_WideCSV)
    ->ArgNames({"columns", "elements"})
    ->ArgsProduct({{100, 1000, 10000}, {0}})
    ->ArgsProduct({{30, 100, 300}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
