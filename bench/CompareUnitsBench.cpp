// The compare window adding units to a translation memory by the batch
// (Add all, Add over a selection): a memory of translation units with
// tuids, as translation tools write them, takes copies of its own units
// (so every copy's tuid is taken and must be given another). The run's
// ids collected once (the window's way) beside each copy looking through
// the whole memory for them (the reference, in the same round). Checked:
// every copy made, the memory's tuids all different afterwards.
//
// The batch of the compare window over two versions of a memory converted
// from message catalogues (bench/BenchSupport.h, CatalogueTmxFile): the
// other version has a unit in every 20 translated anew, a unit in every 25
// gone and new units at its end; its units pair with the open memory's by
// their source text (catalogue units have no tuid). Each round compares the
// two anew and runs the batch (replace the changed units, add the new
// ones), beside the import of the other version just before it (the
// reference). Checked: the comparison's counts and the batch's by the
// changes made, and a comparison after the batch finding every unit the
// same.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "compare/CompareSession.h"
#include "compare/CompareUnits.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "import/TMXXLIFFImporter.h"

namespace {

const bench::tsTempFile& MemoryWithTuids(int units) {
  static std::unique_ptr<bench::tsTempFile> file;
  static int made = -1;
  if (file && made == units) return *file;
  file.reset(new bench::tsTempFile((".tuids-" + std::to_string(units) + ".tmx").c_str()));
  made = units;
  std::ofstream out(file->path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n<header creationtool=\"bench\" "
         "creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"bench\" adminlang=\"en-US\" srclang=\"en-US\" "
         "datatype=\"plaintext\"/>\n<body>\n";
  for (int i = 0; i < units; ++i)
    out << "<tu tuid=\"" << i << "\" creationdate=\"20240101T120000Z\"><tuv xml:lang=\"en-US\"><seg>Source sentence "
        << i << " of the memory.</seg></tuv><tuv xml:lang=\"de-DE\"><seg>Zielsatz " << i
        << " des Speichers.</seg></tuv></tu>\n";
  out << "</body>\n</tmx>\n";
  return *file;
}

std::unique_ptr<tcDocument> Import(const std::string& path) {
  auto doc = std::make_unique<tcDocument>();
  tcTMXImporter io;
  io.AttachDoc(doc.get());
  io.OpenDatasource(tFromUTF8(path));
  int counter = 0;
  const bool ok = io.LoadDictionary(counter) == 0 && !io.IsIncompleteLoad();
  io.DetachDoc();
  if (!ok) doc.reset();
  return doc;
}

// Adds copies of the memory's first units at its end, the run's ids kept
// (run) or each copy's looked up alone (none); false where one was not made.
bool AddCopies(tcDocument& doc, const std::vector<tcNode*>& units, int copies, tsTakenUnitIDs* run) {
  if (units.empty()) return false;
  tcNode* container = units[0]->GetParent();
  for (int k = 0; k < copies; ++k) {
    tcCloneContext ctx;
    ctx.pTargetDoc = &doc;
    ctx.pSourceDoc = &doc;
    ctx.bOverwriteAttributes = true;
    ctx.bAsTheSourceHolds = true;
    if (!tAddUnitCopy(&doc, container, -1, units[(size_t)k % units.size()], ctx, run)) return false;
  }
  return true;
}

std::vector<tcNode*> Units(tcDocument& doc) {
  std::vector<tcNode*> units;
  tCollectUnits(doc.GetSection(0)->GetEntry(0), units);
  return units;
}

// Every unit there, each with a tuid of its own.
bool AllThereAndOwnTuids(tcDocument& doc, size_t expected) {
  const std::vector<tcNode*> units = Units(doc);
  std::set<std::wstring> tuids;
  for (const tcNode* u : units) {
    const tcAttribute* a = u->GetElement()->FindAttributeByName(L"tuid");
    if (!a || !tuids.insert(u->GetAttributeS(a)).second) return false;
  }
  return units.size() == expected;
}

// range(0) units in the memory, range(1) copies added.
void BM_CompareAddUnitsRun(benchmark::State& state) {
  const bench::tsTempFile& file = MemoryWithTuids((int)state.range(0));
  const int copies = (int)state.range(1);
  std::vector<double> run, alone;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<tcDocument> a = Import(file.path), b = Import(file.path);
    if (!a || !b) {
      state.SkipWithError("the memory did not import");
      break;
    }
    const std::vector<tcNode*> unitsA = Units(*a), unitsB = Units(*b);
    const size_t expected = unitsA.size() + (size_t)copies;
    bool madeA = false, madeB = false;
    tsTakenUnitIDs taken;
    state.ResumeTiming();
    run.push_back(bench::Seconds([&] { madeA = AddCopies(*a, unitsA, copies, &taken); }));
    state.PauseTiming();
    alone.push_back(bench::Seconds([&] { madeB = AddCopies(*b, unitsB, copies, nullptr); }));
    if (!madeA || !madeB || !AllThereAndOwnTuids(*a, expected) || !AllThereAndOwnTuids(*b, expected)) {
      state.SkipWithError("a copy was not made, or two units share a tuid");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["units"] = (double)state.range(0);
  state.counters["copies"] = (double)copies;
  state.counters["run_s"] = bench::Median(run);
  state.counters["each_alone_s"] = bench::Median(alone);
  state.counters["x_alone"] = bench::Median(alone) > 0 ? bench::Median(run) / bench::Median(alone) : 0;
}
BENCHMARK(BM_CompareAddUnitsRun)->Args({20000, 2000})->Unit(benchmark::kMillisecond)->Iterations(3);

// The other version of the catalogue memory (see the top), written beside
// it, and the changes it holds: units whose source text is the memory's
// only one of that text are changed or left out (a repeated label pairs
// with any of its twins), the new units are copies of such units under a
// source text of their own.
struct tsOtherVersion {
  std::unique_ptr<bench::tsTempFile> file;
  int units = 0, changed = 0, gone = 0, added = 0;
};

const tsOtherVersion& OtherCatalogueVersion(int units) {
  static tsOtherVersion other;
  if (other.file && other.units == units) return other;
  const bench::tsTempFile& original = bench::CatalogueTmxFile(units);
  std::ifstream in(original.path, std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  const std::string open = "    <tu>\n", close = "    </tu>\n", segEnd = "</seg>";
  const size_t bodyStart = text.find(open), bodyEnd = text.rfind(close) + close.size();
  std::vector<std::string> tus;
  for (size_t at = bodyStart; at < bodyEnd;) {
    const size_t end = text.find(close, at) + close.size();
    tus.push_back(text.substr(at, end - at));
    at = end;
  }
  // Source texts as the pairing reads them (inline codes' own text left
  // out), unit by unit in the file's order.
  other = tsOtherVersion();
  std::vector<std::wstring> sources;
  std::map<std::wstring, int> times;
  if (std::unique_ptr<tcDocument> doc = Import(original.path))
    for (const tcNode* u : Units(*doc)) sources.push_back(tUnitSourceText(u));
  if (sources.size() != tus.size()) return other;  // no file: the run fails
  for (const std::wstring& t : sources) ++times[t];
  other.units = units;
  other.file.reset(new bench::tsTempFile("catalogue-other-" + std::to_string(units) + ".tmx", {"tmx14.dtd"}));
  std::string out = text.substr(0, bodyStart), added;
  for (size_t i = 0; i < tus.size(); ++i) {
    std::string tu = tus[i];
    const bool single = times[sources[i]] == 1;
    if (single && i % 25 == 3) {
      ++other.gone;
      continue;
    }
    if (single && i % 20 == 7) {
      // The translation's segment (the second) gets a word more.
      const size_t second = tu.rfind(segEnd);
      tu.insert(second, " (revised)");
      ++other.changed;
    }
    if (single && i % 40 == 11) {
      std::string copy = tus[i];
      const size_t a = copy.find(segEnd);
      copy.insert(a, " " + std::to_string(other.added + 1) + " more");
      added += copy;
      ++other.added;
    }
    out += tu;
  }
  out += added + text.substr(bodyEnd);
  std::ofstream(other.file->path, std::ios::binary) << out;
  return other;
}

// range(0) units in the open memory.
void BM_CompareBatchCatalogueMemories(benchmark::State& state) {
  const int units = (int)state.range(0);
  const tsOtherVersion& other = OtherCatalogueVersion(units);
  if (!other.file) return state.SkipWithError("the memory did not import");
  const std::string& leftPath = bench::CatalogueTmxFile(units).path;
  std::vector<double> batch, compare, load, ratio;
  static std::string why;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<tcDocument> left = Import(leftPath);
    std::unique_ptr<tcDocument> right;
    const double l = bench::Seconds([&] { right = Import(other.file->path); });
    if (!left || !right) {
      state.SkipWithError("a memory did not import");
      break;
    }
    const size_t leftUnits = Units(*left).size();
    tcCompareSession session(left.get(), tFromUTF8(other.file->path), false);
    session.AdoptRightDocument(std::move(right));
    state.ResumeTiming();
    tsBatchMergeResult r;
    const double c = bench::Seconds([&] {
      session.CleanExistingCompare();
      session.CompareDatabases();
    });
    const int different = session.m_nDifferent, onlyLeft = session.m_nOnlyLeft, onlyRight = session.m_nOnlyRight;
    tsBatchMergeOptions options;
    tSetBatchPairRule(options, 0, true);
    tcProgress progress;
    const double b = c + bench::Seconds([&] { r = session.DoBatchMerge(options, progress); });
    state.PauseTiming();
    session.CleanExistingCompare();
    session.CompareDatabases();
    const size_t after = Units(*left).size();
    if (!session.ComparesUnits() || different != other.changed || onlyLeft != other.gone ||
        onlyRight != other.added || r.nReplaced != other.changed || r.nAdded != other.added || r.nMerged != 0 ||
        r.bCancelled || session.m_nDifferent != 0 || session.m_nOnlyRight != 0 || session.m_nOnlyLeft != other.gone ||
        after != leftUnits + (size_t)other.added) {
      why = "compared " + std::to_string(different) + " changed, " + std::to_string(onlyLeft) + " gone, " +
            std::to_string(onlyRight) + " new (made " + std::to_string(other.changed) + ", " +
            std::to_string(other.gone) + ", " + std::to_string(other.added) + "); the batch replaced " +
            std::to_string(r.nReplaced) + " and added " + std::to_string(r.nAdded) + "; afterwards " +
            std::to_string(session.m_nDifferent) + " changed and " + std::to_string(session.m_nOnlyRight) +
            " new, " + std::to_string(after) + " units";
      state.SkipWithError(why.c_str());
      break;
    }
    state.ResumeTiming();
    batch.push_back(b);
    compare.push_back(c);
    load.push_back(l);
    ratio.push_back(b / l);
  }
  state.counters["units"] = units;
  state.counters["changed"] = other.changed;
  state.counters["gone"] = other.gone;
  state.counters["added"] = other.added;
  state.counters["batch_s"] = bench::Median(batch);
  state.counters["compare_s"] = bench::Median(compare);
  state.counters["load_s"] = bench::Median(load);
  bench::SetMedianAndRange(state, "batch_x_load", ratio);
}
BENCHMARK(BM_CompareBatchCatalogueMemories)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
