#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <filesystem>
#include <vector>

#include "fendcore/base/System.h"
#include "fendcore/log/Debug.h"
#include "support/TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {
// The clock the stop-watches below read: it stands still until a test moves it.
tcStopWatch::Clock::time_point g_now{std::chrono::hours(1)};
tcStopWatch::Clock::time_point Now() { return g_now; }
void Advance(long ms) { g_now += std::chrono::milliseconds(ms); }
}  // namespace

TEST(StopWatch, PauseResumeAndRestart) {
  tcStopWatch stopped(false, &Now);
  Advance(30);
  EXPECT_EQ(stopped.Time(), 0);
  EXPECT_FALSE(stopped.IsRunning());
  stopped.Resume();  // a watch made stopped counts from its first Resume
  Advance(7);
  EXPECT_EQ(stopped.Time(), 7);

  tcStopWatch w(true, &Now);
  EXPECT_TRUE(w.IsRunning());
  Advance(30);
  EXPECT_EQ(w.Time(), 30);
  w.Pause();
  EXPECT_FALSE(w.IsRunning());
  Advance(40);
  EXPECT_EQ(w.Time(), 30);  // paused time doesn't count
  w.Pause();                // a second pause changes nothing
  Advance(5);
  EXPECT_EQ(w.Time(), 30);
  w.Resume();
  Advance(25);
  EXPECT_EQ(w.GetTime(), 55);
  w.Resume();  // a second resume neither restarts nor adds the pause
  Advance(5);
  EXPECT_EQ(w.Time(), 60);
  w.Start(5000);
  EXPECT_EQ(w.Time(), 5000);
  Advance(12);
  EXPECT_EQ(w.Time(), 5012);
  w.Pause();
  w.Start();  // Start runs again from 0, also from a pause
  EXPECT_TRUE(w.IsRunning());
  Advance(3);
  EXPECT_EQ(w.Time(), 3);
  w.Restart();
  EXPECT_EQ(w.Time(), 0);

  // Parts of a millisecond are not rounded up.
  g_now += std::chrono::microseconds(999);
  EXPECT_EQ(w.Time(), 0);

  tcStopWatchAuto scoped(nullptr, &Now);
  Advance(10);
  EXPECT_EQ(scoped.Time(), 10);
}

// Without a clock handed in, a watch reads the steady clock: it runs, and
// never counts backwards.
TEST(StopWatch, ReadsTheSteadyClockByDefault) {
  tcStopWatch w;
  EXPECT_TRUE(w.IsRunning());
  const long first = w.Time();
  EXPECT_GE(first, 0);
  EXPECT_GE(w.Time(), first);
  tcStopWatch none(true, nullptr);  // no clock: the steady clock too
  EXPECT_GE(none.Time(), 0);
}

// The start time is the 22nd field; the name before it is free text in
// parentheses that may hold spaces, parentheses and digits of its own.
TEST(ProcessStart, ReadsTheStartTimeAfterTheName) {
  const std::string tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 424242 19 20 21";
  struct Case {
    const char* what;
    std::string stat;
    long long ticks;
  };
  const Case cases[] = {
      {"plain name", "123 (nomyra)" + tail, 424242},
      {"name with spaces and numbers", "123 (a b 1 2 3)" + tail, 424242},
      {"name with parentheses", "123 (x) (y))" + tail, 424242},
      {"empty name", "123 ()" + tail, 424242},
      {"no name", "123 nomyra" + tail, -1},
      {"cut short", "123 (nomyra) S 1 2 3", -1},
      {"not a number", "123 (nomyra) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 4x 19", -1},
      {"empty", "", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(tProcessStartTicks(c.stat), c.ticks) << c.what;
  // This process started before now, and not in the future.
  const long ms = tMillisecondsSinceProcessStart();
  EXPECT_GE(ms, 0);
}

// The age of another process of this machine: a child started after this
// process is no older than it, a number no process has has none.
TEST(ProcessStart, TellsTheAgeOfAnotherProcess) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    for (;;) pause();
  const long long childMs = tProcessAgeMs(child), ownMs = tProcessAgeMs(getpid());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_GE(childMs, 0);
  EXPECT_LE(childMs, ownMs);
  EXPECT_EQ(-1, tProcessAgeMs(999999999));
  EXPECT_EQ(-1, tProcessAgeMs(0));
}

TEST(PowerStatus, ReadsSupplyFolders) {
  struct Supply { const char* name; const char* type; const char* status; const char* capacity;
                  const char* level; const char* online; };
  struct Case { const char* what; std::vector<Supply> supplies; bool onBattery, low; int percent, ac; };
  const Case cases[] = {
      {"no supplies", {}, false, false, -1, -1},
      {"mains only", {{"AC", "Mains", "", "", "", "1"}}, false, false, -1, 1},
      {"discharging, unplugged", {{"AC", "Mains", "", "", "", "0"}, {"BAT0", "Battery", "Discharging", "80", "Normal", ""}},
       true, false, 80, 0},
      {"discharging, plugged", {{"AC", "Mains", "", "", "", "1"}, {"BAT0", "Battery", "Discharging", "80", "Normal", ""}},
       false, false, 80, 1},
      {"low by capacity", {{"BAT0", "Battery", "Discharging", "15\n", "Normal", ""}}, true, true, 15, 0},
      {"low by level", {{"BAT0", "Battery", "Discharging", "", "Critical", ""}}, true, true, -1, 0},
      {"charging is never low", {{"BAT0", "Battery", "Charging", "5", "Low", ""}}, false, false, 5, 1},
      {"two batteries", {{"BAT0", "Battery", "Discharging", "90", "", ""}, {"BAT1", "Battery", "Discharging", "40", "", ""}},
       true, false, 40, 0},
      {"garbage capacity", {{"BAT0", "Battery", "Unknown", "lots", "", ""}}, false, false, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    for (const auto& s : c.supplies) {
      std::string dir = root.file(s.name);
      std::filesystem::create_directories(dir);
      WriteFile(dir + "/type", std::string(s.type) + "\n");
      if (*s.status) WriteFile(dir + "/status", std::string(s.status) + "\n");
      if (*s.capacity) WriteFile(dir + "/capacity", s.capacity);
      if (*s.level) WriteFile(dir + "/capacity_level", s.level);
      if (*s.online) WriteFile(dir + "/online", s.online);
    }
    tcPowerStatus status;
    status.SetRoot(root.path());
    status.CheckSystemPowerStatus();
    EXPECT_EQ(status.IsOnBattery(), c.onBattery);
    EXPECT_EQ(status.IsBatteryLow(), c.low);
    EXPECT_EQ(status.GetBatteryPercent(), c.percent);
    EXPECT_EQ(status.GetACLineStatus(), c.ac);
  }
  tcPowerStatus missing;
  missing.SetRoot("/no/such/folder");
  missing.CheckSystemPowerStatus();
  EXPECT_FALSE(missing.IsOnBattery());
}

TEST(OSInfo, LinuxCode) {
  EXPECT_EQ(tGetOSVersion(), 20);
  EXPECT_EQ(tGetOSName(tGetOSVersion()), L"Linux");
  EXPECT_EQ(tGetOSName(OS_WINDOWS_10), L"Windows 10");
  EXPECT_EQ(tGetOSName(22), L"Unknown");
  EXPECT_EQ(tGetOSName(-1), L"Unknown");
}

namespace {
// The flags of the mappings that overlap [a, a + n) (VmFlags of
// /proc/self/smaps, e.g. "rd wr mr mw me ac"), one line each.
std::vector<std::string> MappingFlags(const void* a, size_t n) {
  const unsigned long begin = (unsigned long)a, end = begin + n;
  std::vector<std::string> flags;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long lo = 0, hi = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2 && line.find(':') > line.find(' ')) {
      inside = lo < end && begin < hi;
    } else if (inside && line.compare(0, 8, "VmFlags:") == 0) {
      flags.push_back(line.substr(8) + " ");
    }
  }
  return flags;
}
}  // namespace

// What a caller asks to let go of with the heap's free pages goes at the
// next idle time, just before them, once, and what it held with it; a
// second one asked for before then lets the first go at once, so that a
// process without idle times holds one at most.
TEST(FreeHeapPages, WhatIsLetGoOfFirstGoesOnceAtTheIdleTimeAndOneAtMostWaits) {
  tReturnFreeHeapPagesIfAsked();  // what start-up or an earlier test asked for
  std::vector<std::string> ran;
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  tAskToReturnFreeHeapPages([held, &ran]() { ran.push_back("first"); });
  held.reset();
  EXPECT_TRUE(ran.empty()) << "let go of before the idle time";
  EXPECT_FALSE(watch.expired());
  EXPECT_TRUE(tReturnFreeHeapPagesIfAsked());
  EXPECT_EQ(std::vector<std::string>{"first"}, ran);
  EXPECT_TRUE(watch.expired()) << "what it held is still held after the idle time";
  EXPECT_FALSE(tReturnFreeHeapPagesIfAsked()) << "asked once, ran twice";
  EXPECT_EQ(1u, ran.size());

  tAskToReturnFreeHeapPages([&ran]() { ran.push_back("second"); });
  tAskToReturnFreeHeapPages([&ran]() { ran.push_back("third"); });
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), ran) << "two were held at once";
  tAskToReturnFreeHeapPages();  // the pages alone: the one waiting still waits
  EXPECT_EQ(2u, ran.size());
  EXPECT_TRUE(tReturnFreeHeapPagesIfAsked());
  EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), ran);
}

// While a window holds the sweep back (its rows given, not painted yet),
// the idle time leaves the ask and what it would let go of where they are;
// once every hold is let go of, the next idle time runs them.
TEST(FreeHeapPages, AHeldSweepWaitsUntilEveryHoldIsLetGo) {
  tReturnFreeHeapPagesIfAsked();
  int ran = 0;
  tHoldFreeHeapPagesBack();
  tHoldFreeHeapPagesBack();
  tAskToReturnFreeHeapPages([&ran]() { ++ran; });
  EXPECT_FALSE(tReturnFreeHeapPagesIfAsked());
  tLetHeldHeapPagesGo();
  EXPECT_FALSE(tReturnFreeHeapPagesIfAsked()) << "one hold of two let go of";
  EXPECT_EQ(0, ran);
  tLetHeldHeapPagesGo();
  EXPECT_TRUE(tReturnFreeHeapPagesIfAsked());
  EXPECT_EQ(1, ran);
  EXPECT_FALSE(tReturnFreeHeapPagesIfAsked());
}

// A mapped range at an address that is not page aligned, of several large
// pages or less than one (the node store asks for a region's pages a step
// at a time): asking for its pages makes the whole pages inside it
// resident and nothing beyond it; what was written before stays, the rest
// reads zero. The range is not marked for large pages (where freed memory
// goes back to a virtual machine's host, a fresh large page costs several
// times its 4 KiB pages).
TEST(PrefaultPages, MakesThePagesResidentAndKeepsTheContent) {
  const size_t total = 8u << 20, offset = 1000, step = 3 * 4096 + 7;
  const auto mark = [](size_t i) { return (unsigned char)(i % 251 + 1); };
  for (size_t bytes : {(6u << 20) + 123, (512u << 10) + 123})
  for (bool written : {false, true}) {
    SCOPED_TRACE(std::to_string(bytes) + (written ? " bytes, written before" : " bytes"));
    void* m = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    unsigned char* base = static_cast<unsigned char*>(m);
    unsigned char* p = base + offset;
    if (written)
      for (size_t i = 0; i < bytes; i += step) p[i] = mark(i);

    tPrefaultPages(p, bytes);
    tPrefaultPages(base + total - 4096, 100);  // too small: left alone

    std::vector<unsigned char> resident(total / 4096);
    ASSERT_EQ(mincore(base, total, resident.data()), 0);
    size_t missing = 0;
    for (size_t i = 1; i < (offset + bytes) / 4096; ++i) missing += !(resident[i] & 1);
    EXPECT_EQ(missing, 0u) << "pages inside the range not resident";
    EXPECT_FALSE(resident[(offset + bytes) / 4096 + 1] & 1) << "the page after the range was asked for";
    EXPECT_FALSE(resident.back() & 1) << "a page outside the range was asked for";
    const std::vector<std::string> flags = MappingFlags(p, bytes);
    ASSERT_FALSE(flags.empty()) << "the range's mapping is not in /proc/self/smaps";
    for (const std::string& f : flags) {
      EXPECT_NE(f.find(" wr "), std::string::npos) << "not the writable mapping: " << f;
      EXPECT_EQ(f.find(" hg "), std::string::npos) << "a part of the range was marked for large pages: " << f;
    }
    for (size_t i = 0; i < bytes; ++i) {
      const unsigned char want = written && i % step == 0 ? mark(i) : 0;
      if (p[i] != want) {
        ADD_FAILURE() << "byte " << i << " is " << (int)p[i] << ", not " << (int)want;
        break;
      }
    }
    munmap(m, total);
  }
}

// A library just loaded: the loader read its relocation table, whose pages
// the process then holds; after the call they are gone, and the addresses
// the loader wrote, a call bound later through the linkage table and the
// library's symbols are as before. A second call finds nothing new.
namespace {

// Whether this process has the page at p in its page tables
// (/proc/self/pagemap; false where it can't be read).
bool PagePresent(uintptr_t p) {
  const uintptr_t pageSize = (uintptr_t)sysconf(_SC_PAGESIZE);
  uint64_t entry = 0;
  const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && pread(fd, &entry, sizeof entry, (off_t)(p / pageSize * sizeof entry)) != sizeof entry) entry = 0;
  if (fd >= 0) close(fd);
  return (entry >> 63) != 0;
}

}  // namespace

TEST(RelocationTables, TheLoadersTablesGoAndTheLibraryWorksOn) {
  const std::string path = std::string(NOMYRA_BINARY_DIR) + "/tests/libnomyra_test_pointer_table.so";
  void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  link_map* map = nullptr;
  ASSERT_EQ(dlinfo(library, RTLD_DI_LINKMAP, &map), 0);
  // 8,192 relocations of 24 bytes: 47 whole pages at least.
  const testsupport::tsSectionPages before = testsupport::LoadedSectionPages(path, map->l_addr, ".rela.dyn");
  ASSERT_GE(before.pages, 47u) << "the library's table of relocations";
  EXPECT_GT(before.present, before.pages / 2) << "the loader's reading left the table's pages in the process";

  const size_t released = tLetGoOfRelocationTables();
  EXPECT_GE(released, before.present * (size_t)sysconf(_SC_PAGESIZE));
  EXPECT_EQ(testsupport::LoadedSectionPages(path, map->l_addr, ".rela.dyn").present, 0u)
      << "pages of the table are still in the process";

  auto sum = reinterpret_cast<long (*)()>(dlsym(library, "NomyraTableOffsetSum"));
  auto parse = reinterpret_cast<long (*)(const char*)>(dlsym(library, "NomyraParseNumber"));
  ASSERT_NE(sum, nullptr);
  ASSERT_NE(parse, nullptr);
  EXPECT_EQ(sum(), 8192L * 8191L / 2) << "an address the loader wrote changed";
  EXPECT_EQ(parse("4711"), 4711);
  // The rest of the process too: the C++ library's data and its unwinding.
  EXPECT_THROW(throw std::runtime_error("still caught"), std::runtime_error);
  EXPECT_EQ(tLetGoOfRelocationTables(), 0u) << "nothing was loaded since";
  dlclose(library);
}

// A library whose 4,096 functions were all looked up by name: the loader
// read its symbol table, names and hash table, whose pages the process then
// holds; after the call they are gone, and every function is found by its
// name as before, a call into the C library bound for the first time after
// it works, and so does the rest of the process.
TEST(SymbolTables, TheirPagesGoAndEverySymbolIsFoundAsBefore) {
  const std::string path = std::string(NOMYRA_BINARY_DIR) + "/tests/libnomyra_test_symbol_table.so";
  void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  link_map* map = nullptr;
  ASSERT_EQ(dlinfo(library, RTLD_DI_LINKMAP, &map), 0);
  auto lookUpAll = [&] {
    int wrong = 0;
    for (long n = 0; n < 4096; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "NomyraSymbol_%03lx", n);
      auto f = reinterpret_cast<long (*)()>(dlsym(library, name));
      if (!f || f() != n) ++wrong;
    }
    return wrong;
  };
  ASSERT_EQ(lookUpAll(), 0) << "functions not found by their names, or not the right ones";
  const char* const sections[] = {".dynsym", ".dynstr", ".gnu.hash"};
  size_t held = 0;
  for (const char* section : sections) {
    const testsupport::tsSectionPages before = testsupport::LoadedSectionPages(path, map->l_addr, section);
    if (std::string(section) != ".gnu.hash") {
      // 4,096 symbols of 24 bytes, names of 17 bytes and more.
      ASSERT_GE(before.pages, 15u) << section;
      EXPECT_GT(before.present, before.pages / 2) << section << ": the look-ups left the table's pages in the process";
    }
    held += before.present;
  }

  const size_t released = tLetGoOfSymbolTables();
  EXPECT_GE(released, held * (size_t)sysconf(_SC_PAGESIZE));
  for (const char* section : sections)
    EXPECT_EQ(testsupport::LoadedSectionPages(path, map->l_addr, section).present, 0u)
        << "pages of " << section << " are still in the process";

  EXPECT_EQ(lookUpAll(), 0) << "after the tables' pages went";
  auto parse = reinterpret_cast<long (*)(const char*)>(dlsym(library, "NomyraSymbolParse"));
  ASSERT_NE(parse, nullptr);
  EXPECT_EQ(parse("fff"), 4095) << "the C library's function bound after the tables went";
  EXPECT_THROW(throw std::runtime_error("still caught"), std::runtime_error);
  EXPECT_GT(testsupport::LoadedSectionPages(path, map->l_addr, ".dynsym").present, 0u)
      << "the look-ups read the table again, from the file";
  dlclose(library);
}

// The code of a library whose 4,096 functions all ran: after the call its
// pages are gone but for one written in the process (as a debugger writes
// a breakpoint), which stays as it was; every function runs again as
// before, its pages brought back from the file.
TEST(StartUpCode, ItsPagesGoButForOneWrittenAndTheCodeRunsOn) {
  const std::string path = std::string(NOMYRA_BINARY_DIR) + "/tests/libnomyra_test_symbol_table.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  link_map* map = nullptr;
  ASSERT_EQ(dlinfo(library, RTLD_DI_LINKMAP, &map), 0);
  std::vector<long (*)()> functions;
  for (long n = 0; n < 4096; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "NomyraSymbol_%03lx", n);
    functions.push_back(reinterpret_cast<long (*)()>(dlsym(library, name)));
    ASSERT_NE(functions.back(), nullptr) << name;
  }
  auto runAll = [&] {
    int wrong = 0;
    for (long n = 0; n < 4096; ++n) wrong += functions[(size_t)n]() != n;
    return wrong;
  };
  ASSERT_EQ(runAll(), 0);
  const testsupport::tsSectionPages before = testsupport::LoadedSectionPages(path, map->l_addr, ".text");
  ASSERT_GE(before.pages, 4u) << "the library's code";
  EXPECT_EQ(before.present, before.pages) << "every function ran";

  // One page of the code written over with its own bytes: a copy of the
  // process's own now.
  const uintptr_t pageSize = (uintptr_t)sysconf(_SC_PAGESIZE);
  unsigned char* written =
      reinterpret_cast<unsigned char*>(((uintptr_t)functions[2048] + pageSize - 1) & ~(pageSize - 1));
  ASSERT_EQ(mprotect(written, pageSize, PROT_READ | PROT_WRITE | PROT_EXEC), 0);
  const unsigned char byte = written[16];
  *const_cast<volatile unsigned char*>(&written[16]) = byte;
  ASSERT_EQ(mprotect(written, pageSize, PROT_READ | PROT_EXEC), 0);

  auto present = [&](const void* p) { return PagePresent((uintptr_t)p); };
  EXPECT_GT(tLetGoOfStartUpCode(), 0u);
  EXPECT_TRUE(present(written)) << "the page written in the process went";
  EXPECT_LE(testsupport::LoadedSectionPages(path, map->l_addr, ".text").present, 2u)
      << "pages of the code are still in the process";
  EXPECT_EQ(runAll(), 0) << "after the code's pages went";
  EXPECT_THROW(throw std::runtime_error("still caught"), std::runtime_error);
  EXPECT_EQ(testsupport::LoadedSectionPages(path, map->l_addr, ".text").present, before.pages);
  dlclose(library);
}

// The read-only data of a library (a constant table of 128 KiB, every
// entry read): after the call its pages are gone as the code's are, and
// the table reads as before, its pages brought back from the file.
// The test library of a constant table of 128 KiB, loaded; its sum
// function reads every entry. The pages counted are the whole pages of the
// table itself, not of the section holding it: the section may hold more
// that nothing reads (AddressSanitizer puts a guard zone of 32 KiB after
// the table), whose pages the sum never brings back.
struct tsConstantTableLibrary {
  static constexpr size_t kTableBytes = 16384 * sizeof(long);
  std::string path = std::string(NOMYRA_BINARY_DIR) + "/tests/libnomyra_test_symbol_table.so";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  long (*sum)() = nullptr;
  uintptr_t first = 0, last = 0;  // the table's whole pages, [first, last)
  tsConstantTableLibrary() {
    if (!handle) return;
    sum = reinterpret_cast<long (*)()>(dlsym(handle, "NomyraConstantTableSum"));
    const uintptr_t table = reinterpret_cast<uintptr_t>(dlsym(handle, "g_NomyraConstantTable"));
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    if (table) first = (table + page - 1) & ~(page - 1), last = (table + kTableBytes) & ~(page - 1);
  }
  ~tsConstantTableLibrary() {
    if (handle) dlclose(handle);
  }
  size_t TablePages() const { return last > first ? (last - first) / (uintptr_t)sysconf(_SC_PAGESIZE) : 0; }
  size_t PresentTablePages() const {
    size_t present = 0;
    for (uintptr_t p = first; p < last; p += (uintptr_t)sysconf(_SC_PAGESIZE)) present += PagePresent(p);
    return present;
  }
  // Reads the whole table until every page of it is in the process at
  // once, at most `tries` reads: the system may take a page back between
  // the read and the look when memory is short (another run beside this
  // one), which says nothing of the program. False when no read held them
  // all; sumWrong counts the reads that summed wrong.
  bool ReadUntilAllHeld(size_t pages, long expected, int& sumWrong, int tries = 50) const {
    for (int i = 0; i < tries; ++i) {
      sumWrong += sum() != expected;
      if (PresentTablePages() == pages) return true;
    }
    return false;
  }
};

TEST(StartUpCode, TheReadOnlyDataGoesAndReadsAsBefore) {
  const tsConstantTableLibrary table;
  ASSERT_NE(table.sum, nullptr) << dlerror();
  const long expected = 16384L * 16383L / 2 * 7 + 16384L * 3;
  ASSERT_EQ(table.sum(), expected);
  const size_t pages = table.TablePages();
  ASSERT_GE(pages, 31u) << "the library's constant table";
  int sumWrong = 0;
  // Held before the call, so that none held after it says they went.
  ASSERT_TRUE(table.ReadUntilAllHeld(pages, expected, sumWrong)) << "the table's pages were never all in the process";

  EXPECT_GE(tLetGoOfStartUpCode(), pages * (size_t)sysconf(_SC_PAGESIZE));
  EXPECT_EQ(table.PresentTablePages(), 0u) << "pages of the read-only data are still in the process";
  EXPECT_EQ(table.sum(), expected) << "after the table's pages went";
  EXPECT_TRUE(table.ReadUntilAllHeld(pages, expected, sumWrong)) << "reading the table did not bring its pages back";
  EXPECT_EQ(0, sumWrong) << "the table read otherwise";
}

// The function the loader runs for a library as the process ends (its
// DT_FINI, the .fini section): its page is let go with the rest of the
// code and comes back alone when it runs, not with the pages around it that
// the system maps with a page read from a file (up to sixteen). Without
// that, each library's end brought back 64 KiB and more. The library's
// other end functions (its DT_FINI_ARRAY's) get the same: where one's page
// lies beside the .fini page (a sanitizer's build puts the .text section,
// whose first function is one, on the next page) the system makes the two
// one mapping, which holds end functions' pages alone.
TEST(StartUpCode, TheEndFunctionsPageComesBackAlone) {
  const std::string path = std::string(NOMYRA_BINARY_DIR) + "/tests/libnomyra_test_symbol_table.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  link_map* map = nullptr;
  ASSERT_EQ(dlinfo(library, RTLD_DI_LINKMAP, &map), 0);
  const uintptr_t pageSize = (uintptr_t)sysconf(_SC_PAGESIZE);
  uintptr_t fini = 0, array = 0, arrayBytes = 0;
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag == DT_FINI) fini = map->l_addr + d->d_un.d_ptr;
    if (d->d_tag == DT_FINI_ARRAY) array = map->l_addr + d->d_un.d_ptr;
    if (d->d_tag == DT_FINI_ARRAYSZ) arrayBytes = d->d_un.d_val;
  }
  ASSERT_NE(fini, 0u) << "the library has no DT_FINI";
  const uintptr_t finiPage = fini & ~(pageSize - 1);
  std::vector<uintptr_t> endPages = {finiPage};
  for (size_t k = 0; array && k < arrayBytes / sizeof(uintptr_t); ++k) {
    const uintptr_t f = reinterpret_cast<const uintptr_t*>(array)[k];
    if (f != 0 && f != (uintptr_t)-1) endPages.push_back(f & ~(pageSize - 1));
  }
  const auto isEndPage = [&](uintptr_t p) { return std::find(endPages.begin(), endPages.end(), p) != endPages.end(); };
  // The end functions' pages held, but the .fini page's.
  const auto otherEndPagesHeld = [&] {
    size_t held = 0;
    for (uintptr_t p : endPages) held += p != finiPage && PagePresent(p);
    return held;
  };
  auto present = [](uintptr_t p) { return PagePresent(p); };
  // The mapping holding the .fini page holds end functions' pages only.
  auto mappedAlone = [&](uintptr_t p) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
      unsigned long from = 0, to = 0;
      if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) != 2 || p < from || p >= to) continue;
      for (uintptr_t q = from; q < to; q += pageSize)
        if (!isEndPage(q)) return false;
      return true;
    }
    return false;
  };
  // Cases: the page held when the code is let go (the function ran, or
  // code beside it), and not held.
  for (const bool held : {true, false}) {
    volatile unsigned char byte = *reinterpret_cast<const unsigned char*>(fini);
    (void)byte;
    if (!held) ASSERT_EQ(madvise(reinterpret_cast<void*>(finiPage), pageSize, MADV_DONTNEED), 0);
    tLetGoOfStartUpCode();
    EXPECT_TRUE(mappedAlone(finiPage)) << "held " << held << ": the end function's page is not a mapping of its own";
    const testsupport::tsSectionPages text = testsupport::LoadedSectionPages(path, map->l_addr, ".text");
    ASSERT_LT(text.present, text.pages) << "the library's code is all held: nothing could come back with the page";
    const size_t endHeld = otherEndPagesHeld();
    byte = *reinterpret_cast<const unsigned char*>(fini);
    EXPECT_TRUE(present(finiPage));
    // Of the code, only an end function's page beside it may come back.
    EXPECT_LE(testsupport::LoadedSectionPages(path, map->l_addr, ".text").present - text.present,
              otherEndPagesHeld() - endHeld)
        << "held " << held << ": pages of the code around the end function came back with it";
  }
  dlclose(library);
}

// A library's code made mappings of two pages: after its code is let go, a
// function that runs brings back the pages of its own mappings, not the
// pages around it that the system maps with a page read from a file (up to
// sixteen); every function and the unwinding run as before, and an object
// with less code than asked for is left as it is.
TEST(StartUpCode, CodeInMappingsOfTwoPagesComesBackByTwo) {
  const std::string path = std::string(NOMYRA_BINARY_DIR) + "/tests/libnomyra_test_long_code.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using tFunction = long (*)();
  const auto nth = reinterpret_cast<tFunction (*)(int)>(dlsym(library, "NomyraLongCodeFunction"));
  ASSERT_NE(nth, nullptr);
  // Its 64 functions of 2 KiB, each answering with its number.
  std::vector<tFunction> functions;
  for (int n = 0; nth(n); ++n) functions.push_back(nth(n));
  ASSERT_EQ(functions.size(), 64u);
  link_map* map = nullptr;
  ASSERT_EQ(dlinfo(library, RTLD_DI_LINKMAP, &map), 0);
  const auto wrongAnswers = [&] {
    size_t wrong = 0;
    for (size_t n = 0; n < functions.size(); ++n) wrong += functions[n]() != (long)n;
    return wrong;
  };
  const testsupport::tsSectionPages text = testsupport::LoadedSectionPages(path, map->l_addr, ".text");
  ASSERT_GE(text.pages, 24u) << "the library's code";

  EXPECT_EQ(tSplitCodeIntoSmallMappings(2, size_t(1) << 40), 0u) << "no object has a TiB of code";
  EXPECT_GE(tSplitObjectCodeIntoSmallMappings(reinterpret_cast<const void*>(functions[0]), 2), text.pages / 2 - 2);
  ASSERT_EQ(wrongAnswers(), 0u);
  tLetGoOfStartUpCode();
  EXPECT_EQ(testsupport::LoadedSectionPages(path, map->l_addr, ".text").present, 0u);
  EXPECT_EQ(functions[32](), 32);
  const size_t back = testsupport::LoadedSectionPages(path, map->l_addr, ".text").present;
  // Its 2 KiB may lie across two mappings; the system alone would have
  // brought back the sixteen pages around the one read.
  EXPECT_GE(back, 1u);
  EXPECT_LE(back, 4u) << "pages around the function's mappings came back with it";
  EXPECT_EQ(wrongAnswers(), 0u) << "after the split";
  EXPECT_EQ(testsupport::LoadedSectionPages(path, map->l_addr, ".text").present, text.pages);
  EXPECT_THROW(throw std::runtime_error("still caught"), std::runtime_error);
  dlclose(library);
}

// A data file a library maps read-only (a font): the pages read of it go
// and read as before; a private mapping of the same file one of whose pages
// was written before it was made read-only keeps every page and the
// written byte, and a loaded library's read-only data is not touched.
TEST(MappedDataFiles, TheirPagesGoAndReadAsBeforeButAWrittenMappingStays) {
  const size_t pageSize = (size_t)sysconf(_SC_PAGESIZE), pages = 32;
  testsupport::TempDir dir;
  const std::string path = dir.file("glyphs.ttf");
  {
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < pages * pageSize; ++i) out.put((char)(i % 253));
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const size_t bytes = pages * pageSize;
  auto* clean = static_cast<const unsigned char*>(mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0));
  auto* written = static_cast<unsigned char*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
  close(fd);
  ASSERT_NE((const void*)clean, MAP_FAILED);
  ASSERT_NE((void*)written, MAP_FAILED);
  written[5 * pageSize + 1] = 0xEE;
  ASSERT_EQ(mprotect(written, bytes, PROT_READ), 0);
  long sum = 0;
  for (size_t i = 0; i < bytes; i += pageSize) sum += clean[i] + written[i];
  for (size_t i = 0; i < pages; ++i) {
    ASSERT_TRUE(PagePresent(reinterpret_cast<uintptr_t>(clean) + i * pageSize)) << "page " << i << " was read";
    ASSERT_TRUE(PagePresent(reinterpret_cast<uintptr_t>(written) + i * pageSize)) << "page " << i << " was read";
  }
  const tsConstantTableLibrary table;
  ASSERT_NE(table.sum, nullptr) << dlerror();
  table.sum();
  const size_t objectPages = table.PresentTablePages();
  ASSERT_GT(objectPages, 0u);

  EXPECT_GE(tLetGoOfMappedDataFiles(), bytes);
  size_t kept = 0, keptWritten = 0;
  for (size_t i = 0; i < pages; ++i) {
    kept += PagePresent(reinterpret_cast<uintptr_t>(clean) + i * pageSize);
    keptWritten += PagePresent(reinterpret_cast<uintptr_t>(written) + i * pageSize);
  }
  EXPECT_EQ(kept, 0u) << "pages of the read-only data file are still in the process";
  EXPECT_EQ(keptWritten, pages) << "the mapping with a written page was let go of";
  EXPECT_EQ(table.PresentTablePages(), objectPages) << "a loaded library's data is the let-go of the code's";
  EXPECT_EQ(written[5 * pageSize + 1], 0xEE) << "the written byte";
  long after = 0;
  for (size_t i = 0; i < bytes; i += pageSize) after += clean[i] + written[i];
  EXPECT_EQ(after, sum) << "the file's pages read back otherwise";
  for (size_t i = 0; i < bytes; ++i)
    if (clean[i] != (unsigned char)(i % 253)) {
      ADD_FAILURE() << "byte " << i << " of the let-go file reads " << (int)clean[i];
      break;
    }
  munmap(const_cast<unsigned char*>(clean), bytes);
  munmap(written, bytes);
}
