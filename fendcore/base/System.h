#pragma once
// Stop-watches (the one that logs its time is in log/Debug.h), the power
// status, the operating-system code, memory pages.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Measures elapsed time in milliseconds. It runs from construction unless
// told otherwise; Pause and Resume stop and continue the count, Start resets
// it to 0 (or t0) and runs. It reads the steady clock, or the clock handed
// in (a test's, which it moves by hand).
class tcStopWatch {
 public:
  typedef std::chrono::steady_clock Clock;
  typedef Clock::time_point (*tfNow)();
  explicit tcStopWatch(bool running = true, tfNow now = &Clock::now);
  void Start(long t0 = 0);
  void Restart() { Start(0); }
  void Pause();
  void Resume();
  bool IsRunning() const { return m_bRunning; }
  // Milliseconds counted so far.
  long Time() const;
  long GetTime() const { return Time(); }

 private:
  tfNow m_fNow;
  Clock::time_point m_start;
  int64_t m_nElapsedMs = 0;  // counted before the current run
  bool m_bRunning = false;
};

// Milliseconds since this process was started (by the system's count, so
// the loading of the program's libraries before main is included); -1 where
// the system does not tell. Its steps are the system's clock ticks (10 ms).
long tMillisecondsSinceProcessStart();
// The same of the process of that number on this machine; -1 where the
// system does not tell (no such process, or one this user may not read).
long long tProcessAgeMs(long pid);
// The start time of a process in clock ticks after boot, read from the
// text of its /proc/<pid>/stat (whose second field, the command's name in
// parentheses, may itself hold spaces and parentheses); -1 where the text
// has none.
long long tProcessStartTicks(const std::string& stat);
// Whether a process of that number runs on this machine: false only where
// the system says there is none (one it won't let this user signal runs).
bool tProcessRuns(long pid);
// This machine's name as the system gives it ("localhost" where it gives
// none).
std::string tHostName();

// Whether the machine runs on battery, read from /sys/class/power_supply (or
// another folder of the same layout, for tests). The values are those of the
// last CheckSystemPowerStatus.
//   on battery:  a battery is discharging and no mains supply is online;
//   battery low: a battery that is not charging is at 20 % or less, or
//                reports the capacity level "Low" or "Critical".
class tcPowerStatus {
 public:
  tcPowerStatus();
  void SetRoot(const std::string& folder);
  void CheckSystemPowerStatus();
  bool IsOnBattery() const { return m_bOnBattery; }
  bool IsBatteryLow() const { return m_bBatteryLow; }
  // The lowest capacity of the batteries in percent, -1 without a battery.
  int GetBatteryPercent() const { return m_nPercent; }
  // The mains line: 1 on mains power, 0 off it, -1 when the system reports
  // no supply at all.
  int GetACLineStatus() const { return m_nACLine; }

 private:
  std::string m_sRoot;
  bool m_bOnBattery = false;
  bool m_bBatteryLow = false;
  int m_nPercent = -1;
  int m_nACLine = -1;
};

extern tcPowerStatus g_PowerStatus;

// The timer resolution of other platforms; there is nothing to adjust here.
class tcTimers {
 public:
  static void InitTimerPeriod() {}
  static void DoneTimerPeriod() {}
  // The resolution asked for (1 normal, 0 low power); only remembered.
  static void SetTimerPeriod(int period) { s_nPeriod = period; }
  static int GetTimerPeriod() { return s_nPeriod; }

 private:
  static inline int s_nPeriod = 1;
};

// Operating-system codes.
enum {
  OS_WINDOWS_NT = 0,
  OS_WINDOWS_2000 = 1,
  OS_WINDOWS_XP = 2,
  OS_WINDOWS_XP_2 = 3,
  OS_WINDOWS_XP_3 = 4,
  OS_WINDOWS_VISTA = 5,
  OS_WINDOWS_2003 = 6,
  OS_WINDOWS_2008 = 7,
  OS_WINDOWS_2008_R2 = 8,
  OS_WINDOWS_95 = 9,
  OS_WINDOWS_95C = 10,
  OS_WINDOWS_98 = 11,
  OS_WINDOWS_98SE = 12,
  OS_WINDOWS_ME = 13,
  OS_WINDOWS_WIN32 = 14,
  OS_WINDOWS_7 = 15,
  OS_WINDOWS_8 = 16,
  OS_WINDOWS_2012 = 17,
  OS_WINDOWS_10 = 18,
  OS_WINDOWS_NT_BASED = 19,
  OS_LINUX = 20,
  OS_APPLE_MACOSX = 21,
};

// OS_LINUX.
int tGetOSVersion();
// The name for a code ("Linux" for OS_LINUX); "Unknown" for other numbers.
std::wstring tGetOSName(int code);
// "Debian GNU/Linux 12 (bookworm); Linux 6.1.0-18-amd64 x86_64": the
// distribution's name from os-release and the kernel's from uname(2); no
// program is started. osReleasePath is for tests.
std::wstring tGetOSDescription(const char* osReleasePath = "/etc/os-release");

// Asks the system for the memory pages of a large range that is about to
// be written (the node store's regions of a document's nodes) all at once,
// instead of one fault per 4 KiB page on first write. Faults were most of
// the time of building a large document, far more on a virtual machine.
// The pages are the system's base pages: the range is not marked for
// large pages (MADV_HUGEPAGE), which on a virtual machine that hands freed
// memory back to its host cost four times as much in a fresh process.
// Only whole pages inside the range are asked for; an older kernel or a
// refusal leaves the pages to come on first use as before. The range's
// content is unchanged.
void tPrefaultPages(void* p, size_t bytes);

// Gives the heap's free pages back to the system, in every arena (the
// threads' as well as the main one), after work that freed much passing
// memory; what is still allocated is untouched. Returns whether any page
// went back. A thread arena's free space at its top is not among them
// (glibc gives it back only as blocks are freed): see tBoundHeapArenas.
bool tReturnFreeHeapPages();
// Asks for tReturnFreeHeapPages at the next tReturnFreeHeapPagesIfAsked (the
// main window's next idle time), so that the work a user waits for does not
// wait for it; the pages stay free for the process's own blocks meanwhile.
// letGoFirst, where given, runs there just before (it frees what the caller
// no longer needs but would wait to free: a long list's passing texts); a
// second one asked for before that time lets the first one run at once, so
// that no more than one is held where no idle time comes.
void tAskToReturnFreeHeapPages(std::function<void()> letGoFirst = nullptr);
// tReturnFreeHeapPages when it was asked for since the last call; returns
// whether it ran. Any thread may ask; one thread at a time runs it.
bool tReturnFreeHeapPagesIfAsked();
// Adds, for the rest of the process, what every tReturnFreeHeapPagesIfAsked
// that runs lets go of first, as letGoFirst above: memory a part keeps for
// work that may come at once (the blocks of a list just ended), which the
// idle time gives back.
void tLetGoAtEveryHeapReturn(std::function<void()> letGo);
// Holds tReturnFreeHeapPagesIfAsked back (it returns false, the ask kept)
// while a window has been given what a user waits to see and has not
// drawn it yet: a long list's first rows, which the idle time before their
// paint would otherwise keep waiting while the list's passing texts are
// freed. Counted: every hold is let go of once, by tLetHeldHeapPagesGo.
void tHoldFreeHeapPagesBack();
void tLetHeldHeapPagesGo();
// From now on, for the rest of the process: a block of `bytes` or more
// comes from the system and goes back to it when freed, and a heap
// arena's free space at its top beyond `bytes` goes back as blocks are
// freed (glibc's mmap and trim thresholds, fixed). By default both follow
// the largest block freed, up to 32 and 64 MiB, and each thread's arena
// kept that much resident after work: a server whose 32 workers had run
// heavy requests rested at some 600 MiB where it needs 50.
void tBoundHeapArenas(size_t bytes);

// The dynamic loader reads a library's relocation table once, when it
// writes the addresses the library's data points to, and never again; the
// table's pages stay in the process afterwards, clean pages of the
// library's file (the web engine's libraries bring 14 MiB of them, its
// speech voices 5 MiB of those). Lets go of the whole pages of the tables
// of every library loaded, and of the program's: the process no longer
// holds them, and should anything read them they come from the file again.
// The tables the loader reads later (the procedure linkage's, for
// functions bound as they are first called) stay. Only pages in a part of
// the file mapped read-only and never written are let go. Returns the
// bytes of the pages the process held and let go (0 where the tables are
// gone already: call it again after loading libraries).
size_t tLetGoOfRelocationTables();
// The symbol tables of every library loaded and of the program (the
// dynamic symbols, their names, versions and hash table), which the loader
// reads as it binds a function on its first call and as a symbol is looked
// up by name: once the libraries the program started with are bound, a
// few pages of them are read again now and then. Lets go of their whole
// pages, as of the relocation tables: what is read again comes from the
// file. Returns the bytes of the pages the process held and let go.
size_t tLetGoOfSymbolTables();
// The code and the read-only data of every library loaded and of the
// program (every part of its file mapped never to be written: code, string
// literals, constant tables, unwind tables): once the program has started,
// much of what it ran and read (the libraries' and the toolkit's set-up,
// the start-up's own steps, the texts copied into the interface's tables)
// is needed no more, and its pages stay in the process as clean pages of
// the files. Lets go of them: what runs or is read later comes back from
// the file page by page. A page written in the
// process (a debugger's breakpoint) stays. The page of each object's end
// functions (DT_FINI, DT_FINI_ARRAY), which every library runs as the
// process ends, is made a mapping of its own, so that it then comes back
// alone and not with the pages around it. Returns the bytes of the pages
// the process held and let go.
size_t tLetGoOfStartUpCode();
// The data files the libraries map read-only and never write (the fonts
// FreeType reads glyphs from, fontconfig's caches, the icon theme's and
// MIME caches, the locale's tables): what a text's first layout read of
// them (a font's tables, the glyphs of a termbase's hundred scripts once
// measured) stays in the process as clean pages of the files, most of it
// never read again. Lets go of the pages of every such mapping that are
// the file's own (a mapping where any page was written stays whole); what
// is read later comes back from the file. The loaded objects' files are
// left to the let-go's above. Returns the bytes of the pages let go.
size_t tLetGoOfMappedDataFiles();
// A page of code read from a file comes into the process with the pages
// around it that the system holds in its cache (up to sixteen, within one
// mapping), whether they run or not: of the program's 10 MiB of code about
// 8 MiB stood in the many-language window's peak. tSplitCodeIntoSmallMappings
// makes the code of every object loaded with at least minCodeBytes of it
// mappings of `pages` pages each (every other run marked not to be dumped:
// a core dump holds no page of a file's code, so nothing else changes), so
// that a page read brings back at most its own mapping's. Each mapping is
// an entry of the process's table (the system's limit, 65,530 by
// default): a call adds at most 16,384 and at most a quarter of what the
// limit leaves, stopping where that is reached. Returns the mappings added.
size_t tSplitCodeIntoSmallMappings(size_t pages, size_t minCodeBytes);
// The same for the one object holding address (a library just loaded).
size_t tSplitObjectCodeIntoSmallMappings(const void* address, size_t pages);
