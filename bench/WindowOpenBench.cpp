// Opening a termbase in the program's window, as a user does: the program
// itself (build/bin/nomyra beside this benchmark's folder, or
// $NOMYRA_PROGRAM) started as a process of its own with a fresh home on the
// benchmark's display (its own Xvfb without one), the file named on its command line
// and --autoexit; per round the time until the entry list showed its rows
// (the program's log, since the process started), the whole run and the
// peak resident memory (GNU time's account of the program's own process).
// Each round is paired with its references, run just before it: a bare SAX
// parse of the same file in this process, and the empty window (the
// program started without a file). A round counts only when the list
// showed a row for every term of the file's first language (the language
// it is indexed by), no more and no fewer.
//
// Arguments: concepts, shape (bench/ShapedFiles.h), busy (1: a busy loop
// pinned to each processor the benchmark may use, for the whole round, the
// references too). Counters: shown_s (median, _min, _max), whole_s,
// peak_x_file (median, _min, _max), added_x_file (above the empty window's
// peak of the same round), empty_whole_s, empty_peak_MiB, sax_s,
// shown_x_sax, rounds_over_goal (rounds whose list showed later than the
// goal the arguments name: 8 s for a million concepts, beside the busy
// loops too, 2.5 s for the smaller files beside them, none otherwise).
//
// A program whose start-up would not find its interface texts (no
// Data/Nomyra/Languages/English.lang by the application folder rule, or one
// it logs it could not use) is refused with a message that says so: it is
// not what a user runs.
//
// A build to compare with: $NOMYRA_PROGRAM_REFERENCE names another
// program, started on the same file beside the program in each round, after
// it in one round and before it in the next (its list must show every
// concept too). Counters: ref_shown_s (median),
// shown_x_ref (median of the rounds' ratios, _min, _max), ref_peak_x_file
// (median, _min, _max) and peak_x_ref (the rounds' ratios of the peaks).
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "BenchToolkit.h"
#include "ShapedFiles.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/Threads.h"

extern char** environ;

namespace {

std::string ProgramPath() {
  if (const char* p = getenv("NOMYRA_PROGRAM")) return p;
  char self[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, (size_t)n) : std::string();
  dir = dir.substr(0, dir.find_last_of('/'));           // .../bench
  return dir.substr(0, dir.find_last_of('/')) + "/bin/nomyra";  // .../bin/nomyra
}

// Why program cannot be measured as a user gets it: the interface texts its
// start-up reads (the Data folder found by the application folder rule,
// from the executable's real folder) are not there, so it would show its
// texts' keys and tell the user so. "" when they are there.
std::string ProgramDataProblem(const std::string& program) {
  char real[PATH_MAX] = {};
  if (!realpath(program.c_str(), real)) return "cannot start " + program + " (build it: NOMYRA_TARGETS=nomyra)";
  const std::string exe = real;
  const std::wstring english =
      tFindApplicationFolder(tFromUTF8(exe.substr(0, exe.find_last_of('/')))) + L"Data/Nomyra/Languages/English.lang";
  if (tFileExists(english)) return std::string();
  return program + " has no Data folder with its interface texts (no " + tToUTF8(english) +
         "): it is not what a user runs. Name a program in its build or installation folder (NOMYRA_PROGRAM, "
         "NOMYRA_PROGRAM_REFERENCE).";
}

struct tsWindowRun {
  bool ok = false;
  double shownSeconds = 0;  // the list's first row drawn, since the process started
  double wholeSeconds = 0;
  long long peakBytes = 0;
  long long rows = -1;  // the rows the list showed
  std::string error;
};

// The number after key in text, or -1.
long long NumberAfter(const std::string& text, const std::string& key, size_t from = 0) {
  const size_t at = text.find(key, from);
  if (at == std::string::npos) return -1;
  return std::atoll(text.c_str() + at + key.size());
}

// A fresh home under /tmp for one run of the program, removed after it.
struct tsHome {
  std::string dir;
  tsHome() {
    char name[] = "/tmp/nomyra-window-XXXXXX";
    if (mkdtemp(name)) dir = name;
    mkdir((dir + "/data").c_str(), 0700);
    mkdir((dir + "/cfg").c_str(), 0700);
  }
  ~tsHome() {
    if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
  }
};

// One run of the program on file (none: the empty window), bounded by
// timeout seconds; its figures read from its log and its accounting.
tsWindowRun RunWindow(const std::string& file, int timeout, const std::string& program = ProgramPath()) {
  tsWindowRun r;
  tsHome home;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("NOMYRA_USER_DATA_DIR=", 0) == 0 || v.rfind("XDG_CONFIG_HOME=", 0) == 0) continue;
    env.push_back(v);
  }
  env.push_back("NOMYRA_USER_DATA_DIR=" + home.dir + "/data");
  env.push_back("XDG_CONFIG_HOME=" + home.dir + "/cfg");
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(&v[0]);
  envp.push_back(nullptr);
  if (access(program.c_str(), X_OK) != 0)
    return r.error = "cannot start " + program + " (build it: NOMYRA_TARGETS=nomyra)", r;
  // The program runs under GNU time, which gives its own peak: the
  // accounting wait4 gives for a child spawned from this process holds this
  // process's peak too (the spawn shares its memory until the exec, and the
  // kernel keeps the higher of the two marks), which after the shaped files
  // of a million concepts were made is higher than the empty window's.
  const std::string peakFile = home.dir + "/peak";
  std::vector<std::string> args = {"/usr/bin/time", "-f", "%M", "-o", peakFile,
                                   program,         "--autoexit", "--nouserinteraction"};
  if (!file.empty()) args.push_back(file);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // A process group of its own, so that a run past its time is ended with
  // the program under GNU time and what the program started.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) return r.error = "cannot start " + args[0] + " (install GNU time)", r;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(timeout)) {
      kill(-pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      return r.error = "the program did not end within " + std::to_string(timeout) + " s", r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  r.wholeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // GNU time's last line is the peak in KiB (a line before it tells of a
  // status other than 0).
  std::ifstream peakIn(peakFile);
  std::string line, last;
  while (std::getline(peakIn, line))
    if (!line.empty()) last = line;
  r.peakBytes = std::atoll(last.c_str()) * 1024;
  if (r.peakBytes <= 0) return r.error = "GNU time gave no peak for the program", r;
  std::ifstream in(home.dir + "/data/Log64.txt", std::ios::binary);
  std::stringstream log;
  log << in.rdbuf();
  const std::string text = log.str();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return r.error = "the program ended with status " + std::to_string(status), r;
  // A catalog there that is no catalog: the window showed keys.
  const size_t missing = text.find("The interface texts could not be read from");
  if (missing != std::string::npos) return r.error = text.substr(missing, text.find('\n', missing) - missing), r;
  if (file.empty()) return r.ok = true, r;
  const std::string key = "InitTime[EntryListShown]:";
  const long long ms = NumberAfter(text, key);
  if (ms < 0) return r.error = "the list never showed its rows", r;
  r.shownSeconds = (double)ms / 1000.0;
  r.rows = NumberAfter(text, "since the process started, ", text.find(key));
  r.ok = true;
  return r;
}

// A busy loop on each processor this process may use, for as long as it
// lives: the other programs of a user's machine. Each loop is pinned to one
// processor of the affinity mask; where the mask cannot be read, as many
// loops as the processors the process may use run wherever the kernel puts
// them. started tells whether every loop asked for runs.
struct tsBusyLoops {
  std::vector<pid_t> loops;
  bool started = true;
  explicit tsBusyLoops(bool on) {
    if (!on) return;
    cpu_set_t mine;
    CPU_ZERO(&mine);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof mine, &mine) == 0) {
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mine)) cpus.push_back(cpu);
    }
    if (cpus.empty()) cpus.assign((size_t)tUsableProcessors(), -1);
    for (int cpu : cpus) {
      const pid_t pid = fork();
      if (pid == 0) {
        if (cpu >= 0) {
          cpu_set_t one;
          CPU_ZERO(&one);
          CPU_SET(cpu, &one);
          sched_setaffinity(0, sizeof one, &one);
        }
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) loops.push_back(pid);
    }
    started = loops.size() == cpus.size();
  }
  ~tsBusyLoops() {
    for (pid_t pid : loops) kill(pid, SIGKILL);
    for (pid_t pid : loops) waitpid(pid, nullptr, 0);
  }
};

void BM_WindowOpen(benchmark::State& state) {
  if (!bench::EnsureDisplay().empty()) return state.SkipWithError(bench::EnsureDisplay().c_str());
  const char* refEnv = getenv("NOMYRA_PROGRAM_REFERENCE");
  const std::string reference = refEnv && *refEnv ? refEnv : "";
  for (const std::string& program : {ProgramPath(), reference}) {
    static std::string refused;
    if (program.empty() || (refused = ProgramDataProblem(program)).empty()) continue;
    fprintf(stderr, "%s\n", refused.c_str());
    return state.SkipWithError(refused.c_str());
  }
  const int concepts = (int)state.range(0);
  const int shape = (int)state.range(1);
  const bool busy = state.range(2) != 0;
  bench::tsShapeCounts counts;
  const bench::tsTempFile& file = bench::ShapedTermbase(shape, concepts, &counts);
  state.SetLabel(std::string(bench::ShapeName(shape)) + (busy ? ", beside busy loops" : ""));
  const double goal = concepts >= 1000000 ? 8.0 : busy ? 2.5 : 0;
  const double bytes = (double)file.Size();
  // A million concepts take the program a minute and more on a busy
  // machine; a round that takes ten is a failure.
  const int timeout = concepts >= 1000000 ? 600 : 180;
  std::vector<double> shown, whole, peak, added, emptyWhole, emptyPeak, sax, ratio, refShown, refRatio, refPeak,
      peakRatio;
  int over = 0;
  {
    // A warm-up: the program's files and the file itself read once.
    tsBusyLoops loops(busy);
    RunWindow("", timeout);
    RunWindow(file.path, timeout);
    if (!reference.empty()) RunWindow(file.path, timeout, reference);
  }
  for (auto _ : state) {
    tsBusyLoops loops(busy);
    if (!loops.started) return state.SkipWithError("a busy loop could not be started on every processor");
    const double s = bench::Seconds([&] { bench::SaxParse(file.path); });
    const tsWindowRun empty = RunWindow("", timeout);
    // With a reference, every other round starts it first: neither program
    // always comes after the other.
    tsWindowRun ref;
    const bool refFirst = !reference.empty() && state.iterations() % 2 == 1;
    if (refFirst) ref = RunWindow(file.path, timeout, reference);
    const tsWindowRun run = RunWindow(file.path, timeout);
    static std::string why;
    if (!empty.ok || !run.ok) {
      why = empty.ok ? run.error : "the empty window: " + empty.error;
      return state.SkipWithError(why.c_str());
    }
    // The list is indexed by the first language's terms: a row per term of
    // that language, so a concept with two English terms has two rows.
    if (run.rows != counts.firstLanguageTerms) {
      why = "the list showed " + std::to_string(run.rows) + " rows of a file of " + std::to_string(counts.concepts) +
            " concepts with " + std::to_string(counts.firstLanguageTerms) + " terms in its first language";
      return state.SkipWithError(why.c_str());
    }
    if (!reference.empty()) {
      if (!refFirst) ref = RunWindow(file.path, timeout, reference);
      if (!ref.ok || ref.rows != run.rows) {
        why = !ref.ok ? "the reference: " + ref.error
                      : "the reference showed " + std::to_string(ref.rows) + " rows, the program " +
                            std::to_string(run.rows);
        return state.SkipWithError(why.c_str());
      }
      refShown.push_back(ref.shownSeconds);
      refRatio.push_back(run.shownSeconds / ref.shownSeconds);
      refPeak.push_back((double)ref.peakBytes / bytes);
      peakRatio.push_back((double)run.peakBytes / (double)ref.peakBytes);
    }
    sax.push_back(s);
    shown.push_back(run.shownSeconds);
    whole.push_back(run.wholeSeconds);
    peak.push_back((double)run.peakBytes / bytes);
    added.push_back((double)(run.peakBytes - empty.peakBytes) / bytes);
    emptyWhole.push_back(empty.wholeSeconds);
    emptyPeak.push_back((double)empty.peakBytes / 1048576.0);
    ratio.push_back(run.shownSeconds / s);
    if (goal > 0 && run.shownSeconds > goal) ++over;
  }
  bench::SetMedianAndRange(state, "shown_s", shown);
  bench::SetMedianAndRange(state, "whole_s", whole);
  bench::SetMedianAndRange(state, "peak_x_file", peak);
  bench::SetMedianAndRange(state, "added_x_file", added);
  state.counters["empty_whole_s"] = bench::Median(emptyWhole);
  state.counters["empty_peak_MiB"] = bench::Median(emptyPeak);
  state.counters["sax_s"] = bench::Median(sax);
  state.counters["shown_x_sax"] = bench::Median(ratio);
  state.counters["file_MiB"] = bytes / 1048576.0;
  state.counters["rounds_over_goal"] = over;
  if (!refShown.empty()) {
    state.counters["ref_shown_s"] = bench::Median(refShown);
    bench::SetMedianAndRange(state, "shown_x_ref", refRatio);
    bench::SetMedianAndRange(state, "ref_peak_x_file", refPeak);
    bench::SetMedianAndRange(state, "peak_x_ref", peakRatio);
  }
}

// The shapes at 100,000 concepts and the many-language termbase at its own
// size; a million concepts; the 100,000 and the generated million beside a
// busy loop on each of the benchmark's processors (run it pinned to two:
// taskset -c 3,4).
BENCHMARK(BM_WindowOpen)
    ->ArgNames({"concepts", "shape", "busy"})
    ->Args({100000, bench::kShapeGenerated, 0})
    ->Args({100000, bench::kShapeCollection, 0})
    ->Args({100000, bench::kShapeVendor, 0})
    ->Args({13649, bench::kShapeManyLanguages, 0})
    ->Args({100000, bench::kShapeGenerated, 1})
    ->Args({100000, bench::kShapeCollection, 1})
    ->Args({100000, bench::kShapeVendor, 1})
    ->Args({13649, bench::kShapeManyLanguages, 1})
    ->Args({1000000, bench::kShapeGenerated, 0})
    ->Args({1000000, bench::kShapeCollection, 0})
    ->Args({1000000, bench::kShapeVendor, 0})
    ->Args({1000000, bench::kShapeGenerated, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(5)
    ->UseRealTime();

}  // namespace
