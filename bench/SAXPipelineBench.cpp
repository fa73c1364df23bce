// The parse of an import on its own, without a model: the shaped TBX and
// TMX files (bench/BenchSupport.h) parsed by the importers' hardened reader
// with handlers that only count elements, on the calling thread (here) and in the
// two-thread pipeline (the worker parses and records each event, the
// calling thread replays it), each beside a bare Xerces SAX parse of the
// same file just before it. What an import can not go below: the worker's
// parse and recording. Counters: sax_s, here_s, pipeline_s (medians),
// here_x_sax and pipeline_x_sax (medians of the rounds' ratios),
// pipeline_x_sax_min and _max, worker_cpu_s (the processor time of the
// process's other threads during the pipeline: the worker) and
// worker_x_sax (that beside the bare parse), elements (the file's by the
// bare parse; each parse must tell of as many, or the run is an error).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "BenchSupport.h"
#include "ShapedFiles.h"
#include "fendcore/base/StrUtil.h"
#include "import/SAXPipeline.h"
#include "import/XMLFileForm.h"
#include "import/XMLReaderFactory.h"

namespace {

// The DTD a DOCTYPE names is read from beside the file, as the XML
// importers' local resolver reads it.
class tcLocalResolver : public xercesc::EntityResolver {
 public:
  explicit tcLocalResolver(const std::u16string& file) : m_sFile(file) {}
  xercesc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override {
    return systemId ? new xercesc::LocalFileInputSource((const XMLCh*)m_sFile.c_str(), systemId) : nullptr;
  }
  // Whether the DTD a system identifier (a name beside the file) names is
  // there to be read.
  bool Finds(const std::wstring& systemId) const {
    const std::string file(m_sFile.begin(), m_sFile.end());
    const std::string dtd = file.substr(0, file.rfind('/') + 1) + std::string(systemId.begin(), systemId.end());
    struct stat st;
    return ::stat(dtd.c_str(), &st) == 0;
  }

 private:
  std::u16string m_sFile;
};

// A handler that does nothing but count the elements it is told of: what
// each parse is checked by, against the bare parse's count.
class tcCountingHandler : public xercesc::DefaultHandler {
 public:
  void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const, const xercesc::Attributes&) override {
    ++elements;
  }
  uint64_t elements = 0;
};

// The elements of the file by a bare Xerces parse, counted once a file.
uint64_t ElementsOf(const bench::tsTempFile& file, bool externalDTD) {
  static std::map<std::string, uint64_t> known;
  const auto it = known.find(file.path);
  if (it != known.end()) return it->second;
  xercesc::XMLPlatformUtils::Initialize();
  tcCountingHandler counter;
  std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
  reader->setContentHandler(&counter);
  reader->setErrorHandler(&counter);
  reader->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, externalDTD);
  reader->parse(file.path.c_str());
  return known[file.path] = counter.elements;
}

// The importers' reader (tcXMLImporter::CreateReader) with every handler
// slot they fill taken by one that only counts elements and the scanner they
// choose for the file; without externalDTD the DTD a DOCTYPE names is read
// as empty (it need not be at hand).
struct tsQuietReader {
  tcLocalResolver resolver;
  tcXMLReader reader;
  tcCountingHandler handler;
  tsQuietReader(const std::u16string& file, bool externalDTD)
      : resolver(file), reader(externalDTD ? &resolver : nullptr) {
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpacePrefixes, true);
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    reader->setDTDHandler(&handler);
    reader->setLexicalHandler(&handler);
    reader->setDeclarationHandler(&handler);
    reader.ChooseScannerFor(std::wstring(file.begin(), file.end()),
                            [this](const std::wstring& systemId) { return !resolver.Finds(systemId); });
  }
};

void ParseBesideBare(benchmark::State& state, const bench::tsTempFile& file, bool externalDTD) {
  const std::u16string path(file.path.begin(), file.path.end());
  std::vector<double> sax, here, pipe, hereRatio, pipeRatio, worker;
  // A parse that failed (the file missing, not well formed) throws: the
  // run ends with that as its error, as it does when a parse told of fewer
  // elements than the bare parse finds.
  static std::string why;
  uint64_t elements = 0;
  try {
    elements = ElementsOf(file, externalDTD);
  } catch (...) {
    why = "the bare parse of " + file.path + " failed";
    return state.SkipWithError(why.c_str());
  }
  if (elements == 0) {
    why = "the bare parse of " + file.path + " found no element";
    return state.SkipWithError(why.c_str());
  }
  for (auto _ : state) {
    uint64_t hereElements = 0, pipeElements = 0;
    double s = 0, h = 0, p = 0, w = 0;
    try {
      s = bench::Seconds([&] { bench::SaxParse(file.path, externalDTD); });
      h = bench::Seconds([&] {
        tsQuietReader r(path, externalDTD);
        r.reader->parse((const XMLCh*)path.c_str());
        hereElements = r.handler.elements;
      });
      p = bench::Seconds([&] {
        tsQuietReader r(path, externalDTD);
        const double cpu0 = bench::ProcessSeconds();
        const double own = bench::ThreadSeconds([&] { tParseInPipeline(r.reader.Get(), (const XMLCh*)path.c_str()); });
        w = bench::ProcessSeconds() - cpu0 - own;
        pipeElements = r.handler.elements;
      });
    } catch (...) {
      why = "a parse of " + file.path + " failed";
      state.SkipWithError(why.c_str());
      break;
    }
    if (hereElements != elements || pipeElements != elements) {
      why = "a parse of " + file.path + " told of " + std::to_string(hereElements) + " and " +
            std::to_string(pipeElements) + " elements, the bare parse finds " + std::to_string(elements);
      state.SkipWithError(why.c_str());
      break;
    }
    sax.push_back(s);
    here.push_back(h);
    pipe.push_back(p);
    hereRatio.push_back(h / s);
    pipeRatio.push_back(p / s);
    worker.push_back(w / s);
    state.counters["worker_cpu_s"] = w;
  }
  if (pipeRatio.empty()) return;
  state.counters["elements"] = (double)elements;
  state.counters["sax_s"] = bench::Median(sax);
  state.counters["here_s"] = bench::Median(here);
  state.counters["pipeline_s"] = bench::Median(pipe);
  state.counters["here_x_sax"] = bench::Median(hereRatio);
  state.counters["pipeline_x_sax"] = bench::Median(pipeRatio);
  state.counters["pipeline_x_sax_min"] = *std::min_element(pipeRatio.begin(), pipeRatio.end());
  state.counters["pipeline_x_sax_max"] = *std::max_element(pipeRatio.begin(), pipeRatio.end());
  state.counters["worker_x_sax"] = bench::Median(worker);
  state.counters["file_MiB"] = (double)file.Size() / 1048576.0;
}

void BM_PipelineParseTbx3(benchmark::State& state) {
  ParseBesideBare(state, bench::Tbx3File((int)state.range(0)), false);
}
BENCHMARK(BM_PipelineParseTbx3)->Arg(5783)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_PipelineParseCatalogueTmx(benchmark::State& state) {
  ParseBesideBare(state, bench::CatalogueTmxFile((int)state.range(0)), true);
}
BENCHMARK(BM_PipelineParseCatalogueTmx)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

// The TBX shapes users bring in the current and the older form
// (bench/ShapedFiles.h), the 5,783-concept vendor's export first: what the worker costs on files of many small
// elements without layout, and of many language sets.
void BM_PipelineParseShaped(benchmark::State& state) {
  const bench::tsTempFile& file = bench::ShapedTermbase((int)state.range(1), (int)state.range(0));
  state.SetLabel(bench::ShapeName((int)state.range(1)));
  ParseBesideBare(state, file, false);
}
BENCHMARK(BM_PipelineParseShaped)
    ->Args({5783, bench::kShapeVendor})
    ->Args({100000, bench::kShapeCollection})
    ->Args({100000, bench::kShapeVendor})
    ->Args({13649, bench::kShapeManyLanguages})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

// The rounds of the choice beside the read, each of the two after
// putOut (none: the file stays in the page cache), into state's counters.
void ScannerChoiceRounds(benchmark::State& state, const bench::tsTempFile& file,
                         const std::function<bool()>& putOut) {
  const std::wstring path(file.path.begin(), file.path.end());
  std::vector<double> choice, read, ratio, choiceCpu, readCpu;
  for (auto _ : state) {
    if (putOut && !putOut()) return state.SkipWithError("the file's pages could not be put out of the page cache");
    size_t bytes = 0;
    const double r0 = bench::ProcessSeconds();
    const double r = bench::Seconds([&] {
      FILE* f = std::fopen(file.path.c_str(), "rb");
      if (!f) return;
      std::vector<char> piece(64 * 1024);
      for (size_t n; (n = std::fread(piece.data(), 1, piece.size(), f)) > 0;) bytes += n;
      std::fclose(f);
    });
    if (putOut && !putOut()) return state.SkipWithError("the file's pages could not be put out of the page cache");
    const double c0 = bench::ProcessSeconds();
    bool chosen = false;
    tsXMLExternalDocumentType doctype;
    const double c = bench::Seconds([&] { chosen = tXMLFileSuitsWellFormednessScanner(path, &doctype); });
    choiceCpu.push_back(bench::ProcessSeconds() - c0);
    readCpu.push_back(c0 - r0);
    if (!chosen || bytes != static_cast<size_t>(file.Size()))
      return state.SkipWithError("the file was not found to suit the scanner of well-formedness, or not read whole");
    choice.push_back(c);
    read.push_back(r);
    ratio.push_back(c / r);
  }
  state.counters["choice_s"] = bench::Median(choice);
  state.counters["read_s"] = bench::Median(read);
  state.counters["choice_cpu_s"] = bench::Median(choiceCpu);
  state.counters["read_cpu_s"] = bench::Median(readCpu);
  bench::SetMedianAndRange(state, "choice_x_read", ratio);
}

// The choice of the scanner before an import's parse
// (tcXMLReader::ChooseScannerFor): the file's head read for its DOCTYPE,
// then the whole file looked through for a start tag of many attributes
// and, beside a DOCTYPE, for a reference to an entity by name
// (tXMLFileSuitsWellFormednessScanner), beside a read of the same file on
// one thread in pieces of 64 KiB just before it (what a look at every byte
// of it on one thread can not go below). Nothing else runs in the window
// while it is made: the parse waits for it. Counters: choice_s, read_s
// (medians), choice_x_read (median of the rounds' ratios, _min, _max),
// choice_cpu_s and read_cpu_s (the process's processor time in each, all
// its threads: the choice's parts run on the processors there are).
// Every shape's tags hold a few attributes, its DOCTYPE (if any) names a
// DTD alone and it refers to no entity by name: a round that does not find
// it suits the scanner of well-formedness is an error.
void BM_ScannerChoice(benchmark::State& state) {
  const bench::tsTempFile& file = bench::ShapedTermbase((int)state.range(1), (int)state.range(0));
  state.SetLabel(bench::ShapeName((int)state.range(1)));
  const std::wstring path(file.path.begin(), file.path.end());
  tsXMLExternalDocumentType warm;
  tXMLFileSuitsWellFormednessScanner(path, &warm);  // the file in the page cache
  ScannerChoiceRounds(state, file, nullptr);
}
// The same choice on a file no longer in the page cache (a file opened
// hours after it was written, others' work beside it): the file's pages
// put out of the cache (posix_fadvise, POSIX_FADV_DONTNEED) before the
// read of it on one thread and again before the choice, so that each of
// them fetches the whole file again. Counters as BM_ScannerChoice's; a
// round whose pages cannot be put out, or that does not find the file
// suits the scanner of well-formedness, is an error.
void BM_ScannerChoiceCold(benchmark::State& state) {
  const bench::tsTempFile& file = bench::ShapedTermbase((int)state.range(1), (int)state.range(0));
  state.SetLabel(bench::ShapeName((int)state.range(1)));
  ScannerChoiceRounds(state, file, [&] {
    const int fd = open(file.path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool out = fdatasync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    close(fd);
    return out;
  });
}
BENCHMARK(BM_ScannerChoiceCold)
    ->Args({1000000, bench::kShapeGenerated})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

// A memory that two tools wrote (every other unit's values in apostrophes
// and "\u00E9" as "&#233;", units without a tuid), its writer's text with
// nothing deleted, and with the units deleted dropped: the writer's text
// and the file as it must come back. The fr text of unit u ends in
// u % period (period 0: u itself, every unit's text its own).
struct tsTwoToolsMemory {
  tsXMLFileForm form;
  std::wstring file, writers, writersDeleted, expected;
};
bool TwoToolsMemory(int units, int period, const std::set<int>& deleted, tsTwoToolsMemory& memory) {
  const auto unit = [&](int u, bool other, bool writers) {
    const std::string q = other && !writers ? "'" : "\"", e = other && !writers ? "&#233;" : "&#xE9;";
    return "<tu><tuv xml:lang=" + q + "en" + q + "><seg>Open caf" + e + "</seg></tuv><tuv xml:lang=" + q + "fr" + q +
           "><seg>Ouvrir caf" + e + " " + std::to_string(period ? u % period : u) + "</seg></tuv></tu>\n";
  };
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n<body>\n";
  const std::string tail = "</body>\n</tmx>\n";
  std::string file = head, writers = head, expected = head, writersDeleted = head;
  for (int u = 0; u < units; ++u) {
    const bool other = u % 2 == 1;
    file += unit(u, other, false);
    writers += unit(u, other, true);
    if (deleted.count(u)) continue;
    expected += unit(u, other, false);
    writersDeleted += unit(u, other, true);
  }
  file += tail, writers += tail, expected += tail, writersDeleted += tail;
  if (!tReadXMLFileFormOfBytes(file, memory.form) || memory.form.spellings.empty()) return false;
  memory.file = tFromUTF8(file), memory.writers = tFromUTF8(writers);
  memory.writersDeleted = tFromUTF8(writersDeleted), memory.expected = tFromUTF8(expected);
  return true;
}

// The memory's kept spellings written back over the writer's text with the
// units deleted (tWriteSpellingsAsWritten, the places chosen again among
// the shifts the deletions made, RealignKeptItems), beside the same write
// over the text with nothing deleted (every kept item in its place), in
// turn. Counters: deleted_s, in_place_s (medians), deleted_x_in_place
// (median of the rounds' ratios, _min, _max). A round whose text is not
// the file without those units, byte for byte, or the file itself, is an
// error.
void SpellingsAfterDeletionsRounds(benchmark::State& state, int units, int period, const std::set<int>& deleted) {
  tsTwoToolsMemory memory;
  if (!TwoToolsMemory(units, period, deleted, memory)) return state.SkipWithError("the memory's spellings were not kept");
  std::vector<double> deletedSeconds, inPlace, ratio;
  for (auto _ : state) {
    std::wstring a = memory.writersDeleted, b = memory.writers;
    const double d = bench::Seconds([&] { tWriteSpellingsAsWritten(a, a.find(L"<tmx"), memory.form.spellings); });
    const double p = bench::Seconds([&] { tWriteSpellingsAsWritten(b, b.find(L"<tmx"), memory.form.spellings); });
    if (a != memory.expected || b != memory.file)
      return state.SkipWithError("the memory did not come back as the file spelt it");
    deletedSeconds.push_back(d);
    inPlace.push_back(p);
    ratio.push_back(d / p);
  }
  state.counters["deleted_s"] = bench::Median(deletedSeconds);
  state.counters["in_place_s"] = bench::Median(inPlace);
  bench::SetMedianAndRange(state, "deleted_x_in_place", ratio);
}

// One unit of the other tool deleted in the memory's middle, the same
// source text in every unit and the fr texts said again every 7 units.
void BM_SpellingsAfterADeletion(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  SpellingsAfterDeletionsRounds(state, units, 7, {units / 2 + 1});
}
BENCHMARK(BM_SpellingsAfterADeletion)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5);

// k units of the other tool deleted from a memory of state.range(0)
// units (k: state.range(1)), spread evenly over it.
void SpellingsAfterEvenDeletions(benchmark::State& state, int period) {
  const int units = static_cast<int>(state.range(0)), k = static_cast<int>(state.range(1));
  std::set<int> deleted;
  for (int d = 1; d <= k; ++d) deleted.insert(units / (k + 1) * d + 1);
  SpellingsAfterDeletionsRounds(state, units, period, deleted);
}

// A memory saved after k units of the other tool far apart were deleted
// (spread evenly over it; each unit's fr text its own, so that every
// place can be told): the same rounds and counters.
void BM_SpellingsAfterScatteredDeletions(benchmark::State& state) { SpellingsAfterEvenDeletions(state, 0); }
BENCHMARK(BM_SpellingsAfterScatteredDeletions)
    ->Args({100000, 1})
    ->Args({100000, 15})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same memory with its fr texts said again every 3 units, k units
// deleted one in 66 units or closer (one in 20): the same rounds and
// counters.
void BM_SpellingsAfterDenseDeletions(benchmark::State& state) { SpellingsAfterEvenDeletions(state, 3); }
BENCHMARK(BM_SpellingsAfterDenseDeletions)
    ->Args({20000, 300})
    ->Args({20000, 1000})
    ->Args({100000, 1500})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);


BENCHMARK(BM_ScannerChoice)
    ->Args({100000, bench::kShapeGenerated})
    ->Args({100000, bench::kShapeCollection})
    ->Args({100000, bench::kShapeVendor})
    ->Args({1000000, bench::kShapeCollection})
    ->Args({1000000, bench::kShapeGenerated})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
