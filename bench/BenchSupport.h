#pragma once
// Shared by the import and native-file benchmarks: generated files of a
// realistic shape, a bare Xerces SAX parse as the yardstick, wall-clock
// medians and the peak memory of one piece of work.
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace bench {

// A file under /tmp removed at exit.
struct tsTempFile {
  std::string path;
  explicit tsTempFile(const char* suffix) {
    char name[] = "/tmp/nomyra-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    std::remove(name);
    path = std::string(name) + suffix;
  }
  ~tsTempFile() { std::remove(path.c_str()); }
  long long Size() const {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? (long long)in.tellg() : 0;
  }
};

// A TBX termbase shaped like a real export (about 600 bytes a concept): a
// header with title, source and encoding description; concepts with an id
// and a subject field, now and then a concept note; two languages each, a
// third in every third concept; a definition in half the language sets;
// terms with an id, part of speech, term type and administrative status, a
// context sentence in some, a second (synonym) term in every tenth language
// set.
inline const tsTempFile& TbxFile(int concepts) {
  static std::unique_ptr<tsTempFile> file;
  static int made = -1;
  if (file && made == concepts) return *file;
  file.reset(new tsTempFile(".tbx"));
  made = concepts;
  FILE* f = fopen(file->path.c_str(), "wb");
  fputs(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE martif SYSTEM \"TBXcoreStructV02.dtd\">\n"
      "<martif type=\"TBX\" xml:lang=\"en\">\n<martifHeader>\n<fileDesc>\n"
      "<titleStmt><title>Generated termbase</title><note>Terminology of a product family</note></titleStmt>\n"
      "<sourceDesc><p>Exported for benchmarking</p></sourceDesc>\n</fileDesc>\n"
      "<encodingDesc><p type=\"XCSURI\">TBXXCSV02.xcs</p></encodingDesc>\n</martifHeader>\n<text>\n<body>\n",
      f);
  const char* langs[] = {"en", "de", "fr"};
  const char* pos[] = {"noun", "verb", "adjective", "noun", "noun"};
  const char* status[] = {"preferredTerm-admn-sts", "admittedTerm-admn-sts", "deprecatedTerm-admn-sts"};
  const char* words[] = {"valve", "Ventil", "soupape", "housing", "Geh\xC3\xA4use", "bo\xC3\xAEtier",
                         "sensor", "F\xC3\xBChler", "capteur", "seal", "Dichtung", "joint",
                         "cover", "Abdeckung", "couvercle"};
  for (int i = 0; i < concepts; ++i) {
    fprintf(f, "<termEntry id=\"c%d\">\n<descrip type=\"subjectField\">Mechanics %d</descrip>\n", i + 1, i % 61);
    if (i % 7 == 0) fprintf(f, "<note>Checked against parts list item %d.</note>\n", i * 3 + 11);
    const int nl = i % 3 == 0 ? 3 : 2;
    for (int l = 0; l < nl; ++l) {
      const char* w = words[(i % 5) * 3 + l];
      fprintf(f, "<langSet xml:lang=\"%s\">\n", langs[l]);
      if ((i + l) % 2 == 0)
        fprintf(f, "<descrip type=\"definition\">A %s that closes the line above the set pressure</descrip>\n", w);
      const int nt = (i + l) % 10 == 0 ? 2 : 1;
      for (int t = 0; t < nt; ++t) {
        fprintf(f,
                "<tig id=\"t%d%c%d\"><term>%s %d%s</term>"
                "<termNote type=\"partOfSpeech\">%s</termNote>"
                "<termNote type=\"administrativeStatus\">%s</termNote>\n",
                i + 1, 'a' + l, t, w, i, t ? " unit" : "", pos[(i + l) % 5], status[(i + t) % 3]);
        if (i % 5 == 1) fprintf(f, "<descrip type=\"context\">Replace the %s %d.</descrip>\n", w, i);
        fputs("</tig>\n", f);
      }
      fputs("</langSet>\n", f);
    }
    fputs("</termEntry>\n", f);
  }
  fputs("</body>\n</text>\n</martif>\n", f);
  fclose(f);
  return *file;
}

// A TMX translation memory: 100,000 units of two languages each, with a
// little inline markup, an escaped character and a non-ASCII one.
inline const tsTempFile& TmxFile(int units) {
  static std::unique_ptr<tsTempFile> file;
  if (file) return *file;
  file.reset(new tsTempFile(".tmx"));
  std::ofstream out(file->path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
         "  <header creationtool=\"bench\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"none\" "
         "adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n  <body>\n";
  for (int i = 0; i < units; ++i) {
    out << "    <tu tuid=\"" << i << "\">\n"
        << "      <tuv xml:lang=\"en\"><seg>Open the <bpt i=\"1\">&lt;b&gt;</bpt>file " << i
        << "<ept i=\"1\">&lt;/b&gt;</ept> &amp; save it</seg></tuv>\n"
        << "      <tuv xml:lang=\"de\"><seg>Datei " << i
        << " \xC3\xB6"
           "ffnen und speichern</seg></tuv>\n"
        << "    </tu>\n";
  }
  out << "  </body>\n</tmx>\n";
  return *file;
}

// A bare SAX2 parse of the file with a handler that does nothing: the
// yardstick for reading the same bytes into a document.
inline void SaxParse(const std::string& path) {
  static bool initialised = false;
  if (!initialised) {
    xercesc::XMLPlatformUtils::Initialize();
    initialised = true;
  }
  xercesc::DefaultHandler handler;
  std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
  reader->setContentHandler(&handler);
  reader->setErrorHandler(&handler);
  // As the importers do: the DOCTYPE's external DTD is not fetched.
  reader->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
  reader->parse(path.c_str());
}

template <class F>
double Seconds(F&& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Processor time the calling thread spends on a piece of work: beside the
// wall time it shows the work's own cost where other threads (the parse's
// worker, other processes) share the processors.
template <class F>
double ThreadSeconds(F&& work) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
  };
  const double t0 = now();
  work();
  return now() - t0;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline long long StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::char_traits<char>::length(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atoll(line.c_str() + n + 1);
  return 0;
}

// The peak resident memory of the process during a piece of work, from a
// reset of the kernel's high-water mark (heap kept from earlier work is
// returned first). Bytes.
class tcPeakMemory {
 public:
  void Start() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    m_nBase = StatusKiB("VmRSS:");
  }
  long long PeakBytes() const { return StatusKiB("VmHWM:") * 1024; }
  long long AddedBytes() const { return (StatusKiB("VmHWM:") - m_nBase) * 1024; }

 private:
  long long m_nBase = 0;
};

// One measured piece of work per benchmark iteration, each beside an
// untimed run of the yardstick just before it; the peak memory is that of
// the work (release, untimed, frees what it made). Sets the counters
// sax_s, <name>_s, x_sax (median of the pairs' ratios), x_sax_max (the
// largest pair's ratio), <name>_thread_cpu_s
// (the calling thread's processor time), file_MiB, peak_x_file and
// added_x_file.
template <class Yardstick, class Work, class Release>
void RunBesideYardstick(benchmark::State& state, const char* name, const tsTempFile& file, Yardstick yardstick,
                        Work work, Release release) {
  std::vector<double> sax, times, ratio, cpu;
  long long peak = 0, added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double s = Seconds(yardstick);
    tcPeakMemory mem;
    mem.Start();
    state.ResumeTiming();
    double c = 0;
    const double t = Seconds([&] { c = ThreadSeconds(work); });
    state.PauseTiming();
    peak = std::max(peak, mem.PeakBytes());
    added = std::max(added, mem.AddedBytes());
    release();
    state.ResumeTiming();
    sax.push_back(s);
    times.push_back(t);
    ratio.push_back(t / s);
    cpu.push_back(c);
  }
  const double bytes = (double)file.Size();
  state.counters["sax_s"] = Median(sax);
  state.counters[std::string(name) + "_s"] = Median(times);
  state.counters["x_sax"] = Median(ratio);
  state.counters["x_sax_max"] = ratio.empty() ? 0 : *std::max_element(ratio.begin(), ratio.end());
  state.counters[std::string(name) + "_thread_cpu_s"] = Median(cpu);
  state.counters["file_MiB"] = bytes / 1048576.0;
  state.counters["peak_x_file"] = peak / bytes;
  state.counters["added_x_file"] = added / bytes;
}

}  // namespace bench
