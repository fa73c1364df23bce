// The parse of an import on its own, without a model: the shaped TBX and
// TMX files (bench/BenchSupport.h) parsed by the importers' hardened reader
// with handlers that do nothing, on the calling thread (here) and in the
// two-thread pipeline (the worker parses and records each event, the
// calling thread replays it), each beside a bare Xerces SAX parse of the
// same file just before it. What an import can not go below: the worker's
// parse and recording. Counters: sax_s, here_s, pipeline_s (medians),
// here_x_sax and pipeline_x_sax (medians of the rounds' ratios),
// pipeline_x_sax_min and _max, worker_cpu_s (the processor time of the
// process's other threads during the pipeline: the worker) and
// worker_x_sax (that beside the bare parse).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "BenchSupport.h"
#include "ShapedFiles.h"
#include "import/SAXPipeline.h"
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

// The importers' reader (tcXMLImporter::CreateReader) with every handler
// slot they fill taken by one that does nothing and the scanner they
// choose for the file; without externalDTD the DTD a DOCTYPE names is read
// as empty (it need not be at hand).
struct tsQuietReader {
  tcLocalResolver resolver;
  tcXMLReader reader;
  xercesc::DefaultHandler handler;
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
  for (auto _ : state) {
    const double s = bench::Seconds([&] { bench::SaxParse(file.path, externalDTD); });
    const double h = bench::Seconds([&] {
      tsQuietReader r(path, externalDTD);
      r.reader->parse((const XMLCh*)path.c_str());
    });
    double w = 0;
    const double p = bench::Seconds([&] {
      tsQuietReader r(path, externalDTD);
      const double cpu0 = bench::ProcessSeconds();
      const double own = bench::ThreadSeconds([&] { tParseInPipeline(r.reader.Get(), (const XMLCh*)path.c_str()); });
      w = bench::ProcessSeconds() - cpu0 - own;
    });
    sax.push_back(s);
    here.push_back(h);
    pipe.push_back(p);
    hereRatio.push_back(h / s);
    pipeRatio.push_back(p / s);
    worker.push_back(w / s);
    state.counters["worker_cpu_s"] = w;
  }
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
