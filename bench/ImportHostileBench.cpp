// Hostile interchange files, each refused (or cut) by the importer, beside
// a bare Xerces SAX parse of a plain TBX of the same size: an entity
// expansion TBX under 1 KB and the same shape as an XLIFF fuzz unit, a TBX
// whose term references one entity 70,000 times, an own-format file nested
// 100,000 levels deep, a 64 MiB attribute value and a TMX unit of 50,000
// attributes (over the cap of kinds of attribute an import adds). Counters
// as in ImportTbxBench (refuse_s, sax_s, x_sax, added_x_file: what the
// process grew by over the file's size).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"

namespace {

enum tHostile { kEntityTBX, kEntityXLIFF, kQuadraticTBX, kDeepOwnXML, kLongAttribute, kCrowdedTMX };

std::string EntityChain(const std::string& root, const std::string& leaf) {
  std::string s = "<?xml version=\"1.0\"?><!DOCTYPE " + root + " [<!ENTITY a \"" + leaf + "\">";
  char prev = 'a';
  for (char c = 'b'; c <= 'j'; ++c, ++prev) {
    s += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) s += std::string("&") + prev + ";";
    s += "\">";
  }
  return s + "]>";
}

std::string Hostile(tHostile kind) {
  switch (kind) {
    case kEntityTBX:
      return EntityChain("martif", std::string(61, 'a')) +
             "<martif type=\"TBX\"><text><body><termEntry><langSet xml:lang=\"en\"><tig><term>&j;</term></tig>"
             "</langSet></termEntry></body></text></martif>";
    case kEntityXLIFF:
      return EntityChain("xliff", "aaaaaaaaaa") +
             "<xliff version=\"1.2\"><file><body><trans-unit><source>&f;</source></trans-unit></body></file></xliff>";
    case kQuadraticTBX: {
      std::string refs;
      for (int i = 0; i < 70000; ++i) refs += "&e;";
      return "<?xml version=\"1.0\"?><!DOCTYPE martif [<!ENTITY e \"" + std::string(60, 'x') +
             "\">]><martif type=\"TBX\"><text><body><termEntry><langSet xml:lang=\"en\"><tig><term>" + refs +
             "</term></tig></langSet></termEntry></body></text></martif>";
    }
    case kDeepOwnXML: {
      std::string open, close;
      for (int i = 0; i < 100000; ++i) open += "<b>", close += "</b>";
      return "<halvorlexicon><Dictionary><Language><Lemma/><Other>" + open + close +
             "</Other></Language></Dictionary></halvorlexicon>";
    }
    case kLongAttribute:
      return "<?xml version=\"1.0\"?><martif type=\"TBX\"><text><body><termEntry id=\"" + std::string(64 << 20, 'a') +
             "\"><langSet xml:lang=\"en\"><tig><term>t</term></tig></langSet></termEntry></body></text></martif>";
    case kCrowdedTMX: {
      std::string attrs;
      for (int i = 0; i < 50000; ++i) attrs += " x-a" + std::to_string(i) + "=\"v\"";
      return "<?xml version=\"1.0\"?><tmx version=\"1.4\"><header creationtool=\"t\" creationtoolversion=\"1\" "
             "segtype=\"sentence\" o-tmf=\"t\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/><body><tu" +
             attrs + "><tuv xml:lang=\"en\"><seg>x</seg></tuv></tu></body></tmx>";
    }
  }
  return std::string();
}

// A plain TBX of about the given size: the yardstick's file.
std::string Plain(size_t bytes) {
  std::string s = "<?xml version=\"1.0\"?><martif type=\"TBX\"><text><body>";
  for (int i = 0; s.size() < bytes; ++i)
    s += "<termEntry id=\"c" + std::to_string(i) +
         "\"><langSet xml:lang=\"en\"><tig><term>house</term></tig></langSet></termEntry>";
  return s + "</body></text></martif>";
}

void BM_HostileImport(benchmark::State& state) {
  const tHostile kind = (tHostile)state.range(0);
  bench::tsTempFile file(kind == kEntityXLIFF  ? ".xlf"
                         : kind == kDeepOwnXML ? ".xml"
                         : kind == kCrowdedTMX ? ".tmx"
                                               : ".tbx");
  bench::tsTempFile plain(".tbx");
  {
    const std::string text = Hostile(kind);
    bench::WriteFile(file.path, text);
    bench::WriteFile(plain.path, Plain(text.size()));
  }
  tcProperties options;
  SetupSettingsTBX(&options);
  tSetPreferenceStore(&options);
  tApp()->SetNoUserInteraction(true);
  std::unique_ptr<tcDocument> doc;
  bench::RunBesideYardstick(
      state, "refuse", file, [&] { bench::SaxParse(plain.path); },
      [&] {
        doc = std::make_unique<tcDocument>();
        std::unique_ptr<tcXMLImporter> io;
        if (kind == kEntityXLIFF)
          io = std::make_unique<tcXLIFFImporter>();
        else if (kind == kDeepOwnXML)
          io = std::make_unique<tcXMLImporter>();
        else if (kind == kCrowdedTMX)
          io = std::make_unique<tcTMXImporter>();
        else
          io = std::make_unique<tcTBXImporter>();
        io->AttachDoc(doc.get());
        io->OpenDatasource(std::wstring(file.path.begin(), file.path.end()));
        int n = 0;
        io->LoadDictionary(n);
        if (!io->IsIncompleteLoad()) state.SkipWithError("the file was not refused");
        io->DetachDoc();
      },
      [&] { doc.reset(); });
  tSetPreferenceStore(nullptr);
}
BENCHMARK(BM_HostileImport)
    ->ArgName("file")
    ->DenseRange(kEntityTBX, kCrowdedTMX)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
