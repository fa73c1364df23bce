#pragma once
// Helpers shared by the tests: private temporary folders, environment
// overrides and file reading.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class tcNode;

class tcDocument;

namespace testsupport {

// Damaged data for the checks that repair it: gives a node of a document an
// ID that another node may have. The document's index is told: the node
// leaves it under its old ID and enters it under the new one only when no
// other node holds that ID, so no index entry outlives its node.
void ForceNodeID(tcNode* node, uint32_t id);

// A fresh folder below the system temporary folder (or the given folder),
// removed with its contents when the object goes.
class TempDir {
 public:
  explicit TempDir(const std::string& below = std::string());
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  std::wstring wpath() const;
  std::string file(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Limits the size of the files the process writes for the scope
// (RLIMIT_FSIZE, with SIGXFSZ ignored): a write past bytes fails with EFBIG,
// as on a full disk. The limit and the signal's handler come back after.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return m_ok; }  // the limit is in force

 private:
  uint64_t m_oldCur = 0, m_oldMax = 0;
  void (*m_oldHandler)(int) = nullptr;
  bool m_ok = false;
};

// Sets an environment variable for the scope and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();

 private:
  std::string m_name;
  std::string m_old;
  bool m_had = false;
};

// Runs its function when the scope ends, however it ends: a failed ASSERT
// returns from the test early, and what the test changed for the whole
// process (a setting, a registration) must come back for the tests after it.
class AtScopeEnd {
 public:
  explicit AtScopeEnd(std::function<void()> undo) : m_undo(std::move(undo)) {}
  ~AtScopeEnd() {
    if (m_undo) m_undo();
  }
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;

 private:
  std::function<void()> m_undo;
};

// A variable set to a value for the scope; its value before comes back at
// the scope's end (AtScopeEnd).
template <class T>
class ScopedValue {
 public:
  ScopedValue(T& variable, T value) : m_variable(variable), m_before(variable) { m_variable = std::move(value); }
  ~ScopedValue() { m_variable = std::move(m_before); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& m_variable;
  T m_before;
};

// What the process writes to its standard error for the scope (the
// toolkit's warnings among it), in a file of its own; the text goes on to
// the old standard error too when the scope ends.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  std::string Text() const;

 private:
  TempDir m_dir;
  int m_old = -1;
};

// The lines of GTK's critical warnings and warnings in what a program
// printed, but for the one GTK prints of its own accord whatever the
// program's layout (see TestSupport.cpp); empty when none.
std::string ToolkitComplaints(const std::string& printed);

// For its scope the standard error is captured, and at its end the test
// fails on each of GTK's complaints (ToolkitComplaints) printed meanwhile.
class ToolkitWatch {
 public:
  ToolkitWatch() = default;
  ~ToolkitWatch();
  ToolkitWatch(const ToolkitWatch&) = delete;
  ToolkitWatch& operator=(const ToolkitWatch&) = delete;
  // The complaints printed since the last call (since the watch began, the
  // first time), so that a test can tell what printed them; the watch's
  // end fails only on those printed after the last call.
  std::string TakeComplaints();

 private:
  StderrCapture m_capture;
  size_t m_taken = 0;
};

std::string ReadFile(const std::string& path);
// The names in a folder but "." and "..", sorted.
std::vector<std::string> FolderNames(const std::string& folder);
void WriteFile(const std::string& path, const std::string& content);

// Runs a program (argv, no shell) with a time limit in seconds; returns its exit
// code, or -1 when it could not be run or was killed.
int RunProgram(const std::vector<std::string>& argv, int timeoutSeconds);
// The same with its standard output thrown away (/dev/null): a client timed
// by how fast it is given its rows, not by how fast they are kept.
int RunProgramToNull(const std::vector<std::string>& argv, int timeoutSeconds);
// The same with its standard output sent to this process's standard error:
// a helper's chatter (a server's set-up) kept out of what this process
// prints itself (a benchmark's JSON).
int RunProgramOutToStderr(const std::vector<std::string>& argv, int timeoutSeconds);

// The bytes of address space the process maps now (0 when unknown): the
// base of an RLIMIT_AS cap a child sets to make memory run out.
std::uint64_t AddressSpaceMappedNow();

// Runs child in a forked copy of this process while parent runs here: two
// instances of the program at once. The child's answer (true: all it did
// went well), or false when it failed, crashed or had not ended timeoutSeconds
// after the parent (then killed).
bool AlongsideAChildProcess(const std::function<bool()>& child, const std::function<void()>& parent,
                            int timeoutSeconds);

// What a program run by RunProgramOutput printed, and its exit code (-1 when
// it could not be run or was killed at the time limit).
struct ProgramOutput {
  int code = -1;
  std::string out, err;
};

// Like RunProgram, with standard input read from a file (empty path: none)
// and standard output and error gathered separately.
ProgramOutput RunProgramOutput(const std::vector<std::string>& argv, int timeoutSeconds,
                               const std::string& inputPath = std::string());

// Runs an action on a thread of its own once the given seconds have
// passed, unless the object goes first: the bound on a wait that the code
// under test should end by itself (the action ends it instead, and Fired()
// tells the test that it had to).
class ActAfter {
 public:
  ActAfter(int seconds, std::function<void()> action)
      : m_thread([this, seconds, action = std::move(action)] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_bDone; })) return;
          m_bFired = true;
          lock.unlock();
          action();
        }) {}
  ~ActAfter() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bDone = true;
    }
    m_cv.notify_all();
    m_thread.join();
  }
  ActAfter(const ActAfter&) = delete;
  ActAfter& operator=(const ActAfter&) = delete;
  bool Fired() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bFired;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_bDone = false, m_bFired = false;
  std::thread m_thread;  // last: it starts once the rest is made
};

// True under continuous integration (the environment variable CI set, and
// not to "false" or "0"), where every tool scripts/install-deps installs
// must be there.
bool UnderCI();

// True when a window manager manages the screen of $DISPLAY (one client
// there takes the windows' placement; a bare virtual display has none).
bool WindowManagerRuns();
// Starts openbox on $DISPLAY unless a window manager runs there already,
// and waits (bounded, 30 s) until it manages the screen: its check window
// named on the root and a window mapped taken in; it stays until
// StopWindowManager (or this process ends). Empty when a window manager
// runs, else why not ("openbox is not installed", ...; when it took the
// screen but was not ready in time, it stays and WindowManagerRuns is true).
std::string StartWindowManager();
// Ends the window manager StartWindowManager started, if any.
void StopWindowManager();

// What this process holds in memory now and at its peak since the peak was
// last set back (ResetPeakMemory), in KiB; -1 when unknown.
struct tsMemoryKiB {
  long long now = -1, peak = -1;
};
tsMemoryKiB ProcessMemory();
// Sets the peak back to what the process holds now; false when the system
// does not let it.
bool ResetPeakMemory();

// The pages of a section of a library loaded into this process (".rela.dyn",
// the loader's relocation table), by the file's section headers, which the
// program itself does not read: the whole pages the section spans and those
// of them this process has in its page tables (/proc/self/pagemap). base is
// the library's load address (link_map's l_addr); all 0 when the file or
// the section can't be read.
struct tsSectionPages {
  size_t pages = 0, present = 0;
};
tsSectionPages LoadedSectionPages(const std::string& path, uintptr_t base, const std::string& section);

// Turns the document's user management on and logs on the user of that
// name (added with every privilege where the document has none of that
// name), whose field rights become those given: (element ID, attribute ID,
// rights: ATTRRIGHT_SHOW | ATTRRIGHT_EDIT, 0 for a field not shown).
struct tsFieldRight {
  uint32_t element, attribute;
  int rights;
};
void LogOnWithFieldRights(tcDocument& doc, const std::wstring& name, const std::vector<tsFieldRight>& rights);
// Who a field-rights test looks at one field as: nobody logged on (user
// management off), a user who may see the field, one who may edit it but
// not see it.
enum class teFieldViewer { NoUsers, SeesIt, MayNotSeeIt };
constexpr teFieldViewer kFieldViewers[] = {teFieldViewer::NoUsers, teFieldViewer::SeesIt, teFieldViewer::MayNotSeeIt};
// The viewer's name in the document (and in a test's trace).
std::wstring FieldViewerName(teFieldViewer who);
// Makes the viewer the user at work for the field (element and attribute
// IDs) through LogOnWithFieldRights; NoUsers logs off and turns user
// management off, as a test leaves the document.
void LogOnAsFieldViewer(tcDocument& doc, teFieldViewer who, uint32_t element, uint32_t attribute);

}  // namespace testsupport

// For a test that needs a program or package that scripts/install-deps
// installs (`what` names it): skips the test, with the install hint, when it
// is missing; under CI the test fails instead, naming what is missing.
//   if (!found) NOMYRA_SKIP_WITHOUT("xsltproc");
#define NOMYRA_SKIP_WITHOUT(what)                                                                   \
  switch (0)                                                                                        \
  case 0:                                                                                           \
  default:                                                                                          \
    if (::testsupport::UnderCI())                                                                   \
      FAIL() << (what) << " is missing; scripts/install-deps installs it (a skip is a failure under CI)"; \
    else                                                                                            \
      GTEST_SKIP() << (what) << " is not installed: scripts/install-deps installs it"
