#include "fendcore/base/System.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include <elf.h>
#include <signal.h>
#include <cerrno>
#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fendcore/base/Text.h"

// ---------------------------------------------------------------------------
// Stop-watches
// ---------------------------------------------------------------------------

tcStopWatch::tcStopWatch(bool running, tfNow now) : m_fNow(now ? now : &Clock::now) {
  if (running) Start(0);
}

void tcStopWatch::Start(long t0) {
  m_nElapsedMs = t0;
  m_start = m_fNow();
  m_bRunning = true;
}

void tcStopWatch::Pause() {
  if (!m_bRunning) return;
  m_nElapsedMs = Time();
  m_bRunning = false;
}

void tcStopWatch::Resume() {
  if (m_bRunning) return;
  m_start = m_fNow();
  m_bRunning = true;
}

long tcStopWatch::Time() const {
  int64_t ms = m_nElapsedMs;
  if (m_bRunning) {
    ms += std::chrono::duration_cast<std::chrono::milliseconds>(m_fNow() - m_start).count();
  }
  return static_cast<long>(ms);
}

bool tProcessRuns(long pid) {
  if (pid <= 0) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::string tHostName() {
  char host[256] = {0};
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return "localhost";
  return host;
}

long long tProcessStartTicks(const std::string& stat) {
  // The name ends at the last ')'; the state is field 3, the start time 22.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  size_t pos = close + 1;
  for (int field = 3; field <= 22; ++field) {
    while (pos < stat.size() && stat[pos] == ' ') ++pos;
    if (pos >= stat.size()) return -1;
    const size_t end = std::min(stat.find(' ', pos), stat.size());
    if (field == 22) {
      const std::string word = stat.substr(pos, end - pos);
      char* stop = nullptr;
      const long long ticks = std::strtoll(word.c_str(), &stop, 10);
      return !word.empty() && stop && *stop == '\0' && ticks >= 0 ? ticks : -1;
    }
    pos = end;
  }
  return -1;
}

namespace {

// Milliseconds since the process whose /proc stat file that is started.
long long AgeOfStat(const std::string& path) {
  std::ifstream in(path);
  std::string stat;
  std::getline(in, stat);
  const long long ticks = tProcessStartTicks(stat);
  const long perSecond = sysconf(_SC_CLK_TCK);
  timespec now{};
  // The start time counts from boot, suspended time included.
  if (ticks < 0 || perSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const long long nowMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  return std::max(0LL, nowMs - ticks * 1000 / perSecond);
}

}  // namespace

long tMillisecondsSinceProcessStart() { return static_cast<long>(AgeOfStat("/proc/self/stat")); }

long long tProcessAgeMs(long pid) {
  if (pid <= 0) return -1;
  return AgeOfStat("/proc/" + std::to_string(pid) + "/stat");
}

// ---------------------------------------------------------------------------
// Power status
// ---------------------------------------------------------------------------

// The machine's power state.
tcPowerStatus g_PowerStatus;

namespace {
std::string ReadWord(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::string s;
  std::getline(in, s);
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}
}  // namespace

tcPowerStatus::tcPowerStatus() : m_sRoot("/sys/class/power_supply") {}

void tcPowerStatus::SetRoot(const std::string& folder) { m_sRoot = folder; }

void tcPowerStatus::CheckSystemPowerStatus() {
  bool mainsOnline = false, mainsSeen = false, batterySeen = false, discharging = false, low = false;
  int percent = -1;
  std::error_code ec;
  std::filesystem::directory_iterator it(m_sRoot, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const auto dir = it->path();
    std::string type = ReadWord(dir / "type");
    if (type == "Mains" || type == "USB") {
      mainsSeen = true;
      if (ReadWord(dir / "online") == "1") mainsOnline = true;
    } else if (type == "Battery") {
      batterySeen = true;
      std::string status = ReadWord(dir / "status");
      std::string level = ReadWord(dir / "capacity_level");
      std::string capText = ReadWord(dir / "capacity");
      int cap = -1;
      if (!capText.empty() && capText.find_first_not_of("0123456789") == std::string::npos && capText.size() < 4) {
        cap = std::stoi(capText);
      }
      if (cap >= 0) percent = percent < 0 ? cap : std::min(percent, cap);
      bool charging = status == "Charging" || status == "Full";
      if (status == "Discharging") discharging = true;
      if (!charging && ((cap >= 0 && cap <= 20) || level == "Low" || level == "Critical")) low = true;
    }
  }
  m_bOnBattery = discharging && !mainsOnline;
  m_bBatteryLow = low;
  m_nPercent = percent;
  m_nACLine = mainsSeen ? (mainsOnline ? 1 : 0) : batterySeen ? (discharging ? 0 : 1) : -1;
}

// ---------------------------------------------------------------------------
// Operating system
// ---------------------------------------------------------------------------

int tGetOSVersion() { return OS_LINUX; }

std::wstring tGetOSName(int code) {
  static const wchar_t* const kNames[] = {
      L"Windows NT",       L"Windows 2000",       L"Windows XP",     L"Windows XP SP2", L"Windows XP SP3",
      L"Windows Vista",    L"Windows Server 2003", L"Windows Server 2008", L"Windows Server 2008 R2",
      L"Windows 95",       L"Windows 95 OSR2",    L"Windows 98",     L"Windows 98 SE",  L"Windows ME",
      L"Win32s",           L"Windows 7",          L"Windows 8",      L"Windows Server 2012", L"Windows 10",
      L"Windows NT-based", L"Linux",              L"macOS",
  };
  if (code < 0 || code >= static_cast<int>(sizeof(kNames) / sizeof(kNames[0]))) return L"Unknown";
  return kNames[code];
}

std::wstring tGetOSDescription(const char* osReleasePath) {
  // os-release is shell-style KEY=value lines, the value perhaps quoted.
  std::string distribution;
  std::ifstream in(osReleasePath ? osReleasePath : "");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 12, "PRETTY_NAME=") != 0) continue;
    std::string v = line.substr(12);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    std::string plain;
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] == '\\' && i + 1 < v.size()) ++i;
      plain += v[i];
    }
    distribution = plain;
    break;
  }
  std::string kernel;
  struct utsname u;
  if (uname(&u) == 0) kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
  if (distribution.empty()) return tFromUTF8(kernel);
  if (kernel.empty()) return tFromUTF8(distribution);
  return tFromUTF8(distribution + "; " + kernel);
}

void tPrefaultPages(void* p, size_t bytes) {
  constexpr uintptr_t kPage = 4096;
  const uintptr_t begin = (uintptr_t)p, end = begin + bytes;
  // No MADV_HUGEPAGE: a large page needs a free 2 MiB block of the
  // system's, and on a virtual machine whose freed memory is handed back
  // to the host (free page reporting) those are the blocks the host must
  // back again first: the 96 MiB of a large document's nodes took
  // 0.30-0.59 s that way in a fresh process, against 0.07-0.10 s in 4 KiB
  // pages, which the system takes from the smaller free blocks it holds.
#ifdef MADV_POPULATE_WRITE
  const uintptr_t pageBegin = (begin + kPage - 1) & ~(kPage - 1), pageEnd = end & ~(kPage - 1);
  if (pageEnd > pageBegin) madvise(reinterpret_cast<void*>(pageBegin), pageEnd - pageBegin, MADV_POPULATE_WRITE);
#else
  (void)kPage;
#endif
}

void tBoundHeapArenas(size_t bytes) {
#if defined(__GLIBC__)
  const int limit = static_cast<int>(std::min<size_t>(bytes, size_t(1) << 30));
  mallopt(M_MMAP_THRESHOLD, limit);
  mallopt(M_TRIM_THRESHOLD, limit);
#else
  (void)bytes;
#endif
}

bool tReturnFreeHeapPages() {
#if defined(__GLIBC__)
  return malloc_trim(0) != 0;
#else
  return false;
#endif
}

namespace {
// Whether the heap's free pages are to go back at the next idle time, and
// what is to be let go of just before: the heap is the process's, so is the
// request.
std::atomic<bool> g_bFreeHeapPagesAsked{false};
std::atomic<int> g_nFreeHeapPagesHolds{0};
std::mutex& LetGoFirstMutex() {
  static std::mutex m;
  return m;
}
std::function<void()>& LetGoFirst() {
  static std::function<void()> f;
  return f;
}
std::vector<std::function<void()>>& LetGoEveryTime() {
  static std::vector<std::function<void()>> v;
  return v;
}
}  // namespace

void tLetGoAtEveryHeapReturn(std::function<void()> letGo) {
  if (!letGo) return;
  std::lock_guard<std::mutex> guard(LetGoFirstMutex());
  LetGoEveryTime().push_back(std::move(letGo));
}

void tAskToReturnFreeHeapPages(std::function<void()> letGoFirst) {
  std::function<void()> earlier;
  if (letGoFirst) {
    std::lock_guard<std::mutex> guard(LetGoFirstMutex());
    earlier = std::move(LetGoFirst());
    LetGoFirst() = std::move(letGoFirst);
  }
  if (earlier) earlier();
  g_bFreeHeapPagesAsked.store(true, std::memory_order_relaxed);
}

void tHoldFreeHeapPagesBack() { g_nFreeHeapPagesHolds.fetch_add(1, std::memory_order_relaxed); }

void tLetHeldHeapPagesGo() { g_nFreeHeapPagesHolds.fetch_sub(1, std::memory_order_relaxed); }

bool tReturnFreeHeapPagesIfAsked() {
  if (g_nFreeHeapPagesHolds.load(std::memory_order_relaxed) > 0) return false;
  if (!g_bFreeHeapPagesAsked.exchange(false, std::memory_order_relaxed)) return false;
  std::function<void()> letGo;
  std::vector<std::function<void()>> everyTime;
  {
    std::lock_guard<std::mutex> guard(LetGoFirstMutex());
    letGo = std::move(LetGoFirst());
    LetGoFirst() = nullptr;
    everyTime = LetGoEveryTime();
  }
  if (letGo) letGo();
  for (const std::function<void()>& f : everyTime) f();
  letGo = nullptr;  // what it held goes before the pages do
  tReturnFreeHeapPages();
  return true;
}

namespace {

// A loaded object's dynamic section as its file has it: the loader adjusts
// some addresses of the mapped one in place. Empty when the file's program
// headers are not those of the mapped object.
std::vector<ElfW(Dyn)> FileDynamicSection(const dl_phdr_info& info, const ElfW(Phdr)& dynamic) {
  const char* path = info.dlpi_name && *info.dlpi_name ? info.dlpi_name : "/proc/self/exe";
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::vector<ElfW(Dyn)> entries;
  ElfW(Ehdr) header;
  if (pread(fd, &header, sizeof header, 0) == (ssize_t)sizeof header && header.e_phnum == info.dlpi_phnum &&
      header.e_phentsize == sizeof(ElfW(Phdr))) {
    std::vector<ElfW(Phdr)> phdrs(header.e_phnum);
    const ssize_t bytes = (ssize_t)(phdrs.size() * sizeof(ElfW(Phdr)));
    if (pread(fd, phdrs.data(), (size_t)bytes, (off_t)header.e_phoff) == bytes &&
        std::equal(phdrs.begin(), phdrs.end(), info.dlpi_phdr, [](const ElfW(Phdr)& a, const ElfW(Phdr)& b) {
          return a.p_type == b.p_type && a.p_offset == b.p_offset && a.p_vaddr == b.p_vaddr &&
                 a.p_filesz == b.p_filesz && a.p_flags == b.p_flags;
        })) {
      entries.resize(dynamic.p_filesz / sizeof(ElfW(Dyn)));
      const ssize_t size = (ssize_t)(entries.size() * sizeof(ElfW(Dyn)));
      if (pread(fd, entries.data(), (size_t)size, (off_t)dynamic.p_offset) != size) entries.clear();
    }
  }
  close(fd);
  return entries;
}

struct tsRelocationPass {
  int pagemap = -1;  // this process's page table entries, or -1
  uintptr_t page = 4096;
  size_t bytes = 0;
};

// The pages of [first, last) this process has in its page tables (all of
// them where the table can't be read).
size_t PresentPages(const tsRelocationPass& pass, uintptr_t first, uintptr_t last) {
  const size_t pages = (last - first) / pass.page;
  if (pass.pagemap < 0) return pages;
  std::vector<uint64_t> entries(pages);
  const ssize_t bytes = (ssize_t)(pages * sizeof(uint64_t));
  if (pread(pass.pagemap, entries.data(), (size_t)bytes, (off_t)(first / pass.page * sizeof(uint64_t))) != bytes)
    return pages;
  return (size_t)std::count_if(entries.begin(), entries.end(), [](uint64_t e) { return (e >> 63) != 0; });
}

// The object's dynamic section as its file has it (FileDynamicSection);
// empty when it has none.
std::vector<ElfW(Dyn)> ObjectDynamicSection(const dl_phdr_info& info) {
  for (int i = 0; i < info.dlpi_phnum; ++i)
    if (info.dlpi_phdr[i].p_type == PT_DYNAMIC) return FileDynamicSection(info, info.dlpi_phdr[i]);
  return {};
}

// Whether the object's code is relocated by the loader (text relocations):
// its code pages are then written in the process, which the range checks
// below would not see.
bool CodeIsRelocated(const std::vector<ElfW(Dyn)>& entries) {
  for (const ElfW(Dyn)& e : entries) {
    if (e.d_tag == DT_NULL) break;
    if (e.d_tag == DT_TEXTREL || (e.d_tag == DT_FLAGS && (e.d_un.d_val & DF_TEXTREL))) return true;
  }
  return false;
}

// Lets go of the whole pages of [begin, end) (addresses of the object's
// file) where they lie inside one part of the file mapped read-only, away
// from the part the loader writes and then makes read-only.
void LetGoOfReadOnlyRange(tsRelocationPass& pass, const dl_phdr_info& info, ElfW(Addr) begin, ElfW(Addr) end) {
  if (end <= begin) return;
  bool readOnly = false;
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& p = info.dlpi_phdr[i];
    if (p.p_type == PT_LOAD && begin >= p.p_vaddr && end <= p.p_vaddr + p.p_filesz) readOnly = !(p.p_flags & PF_W);
  }
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& p = info.dlpi_phdr[i];
    if (p.p_type == PT_GNU_RELRO && begin < p.p_vaddr + p.p_memsz && end > p.p_vaddr) readOnly = false;
  }
  if (!readOnly) return;
  const uintptr_t page = pass.page;
  const uintptr_t first = ((uintptr_t)info.dlpi_addr + begin + page - 1) & ~(page - 1);
  const uintptr_t last = ((uintptr_t)info.dlpi_addr + end) & ~(page - 1);
  if (last <= first) return;
  // Each call costs the other processors running this process's threads
  // a round (their address caches are cleared): none for pages gone.
  const size_t present = PresentPages(pass, first, last);
  if (present && madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) == 0)
    pass.bytes += present * page;
}

int LetGoOfObjectTables(dl_phdr_info* info, size_t, void* data) {
  tsRelocationPass& pass = *static_cast<tsRelocationPass*>(data);
  const std::vector<ElfW(Dyn)> entries = ObjectDynamicSection(*info);
  if (CodeIsRelocated(entries)) return 0;
  // The tables the loader reads once, by their address and size tags; the
  // procedure linkage's table is read as functions are first called.
  struct tsTable {
    ElfW(Sxword) addressTag, sizeTag;
    ElfW(Addr) address = 0, size = 0;
  } tables[] = {{DT_RELA, DT_RELASZ}, {DT_REL, DT_RELSZ}, {DT_RELR, DT_RELRSZ}};
  ElfW(Addr) lazy = 0, lazySize = 0;
  for (const ElfW(Dyn)& e : entries) {
    if (e.d_tag == DT_NULL) break;
    if (e.d_tag == DT_JMPREL) lazy = e.d_un.d_ptr;
    if (e.d_tag == DT_PLTRELSZ) lazySize = e.d_un.d_val;
    for (tsTable& t : tables) {
      if (e.d_tag == t.addressTag) t.address = e.d_un.d_ptr;
      if (e.d_tag == t.sizeTag) t.size = e.d_un.d_val;
    }
  }
  for (const tsTable& t : tables) {
    ElfW(Addr) begin = t.address, end = t.address + t.size;
    if (!t.address || !t.size) continue;
    // The linkage table where it lies at the end of the range, as linkers
    // place it.
    if (lazy && lazySize && lazy >= begin && lazy < end && lazy + lazySize >= end) end = lazy;
    LetGoOfReadOnlyRange(pass, *info, begin, end);
  }
  return 0;
}

// The symbol count of an object by its hash table as mapped (DT_HASH's
// chain count, or the highest symbol DT_GNU_HASH's chains reach), and the
// bytes of that table; 0 where neither is there.
size_t MappedSymbolCount(const dl_phdr_info& info, ElfW(Addr) hash, ElfW(Addr) gnuHash, ElfW(Addr)* tableBytes) {
  *tableBytes = 0;
  if (hash) {
    const uint32_t* h = reinterpret_cast<const uint32_t*>(info.dlpi_addr + hash);
    *tableBytes = (2 + (ElfW(Addr))h[0] + h[1]) * 4;
    return h[1];
  }
  if (!gnuHash) return 0;
  const uint32_t* h = reinterpret_cast<const uint32_t*>(info.dlpi_addr + gnuHash);
  const uint32_t buckets = h[0], symOffset = h[1], bloomWords = h[2];
  const uint32_t* bucket = reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(h + 4) +
                                                             (size_t)bloomWords * sizeof(ElfW(Addr)));
  const uint32_t* chain = bucket + buckets;
  uint32_t last = 0;
  for (uint32_t i = 0; i < buckets; ++i) last = std::max(last, bucket[i]);
  size_t count = symOffset;
  if (last >= symOffset) {
    while (!(chain[last - symOffset] & 1)) ++last;
    count = (size_t)last + 1;
  }
  const char* end = reinterpret_cast<const char*>(chain + (count - symOffset));
  *tableBytes = (ElfW(Addr))(end - reinterpret_cast<const char*>(h));
  return count;
}

int LetGoOfObjectSymbolTables(dl_phdr_info* info, size_t, void* data) {
  tsRelocationPass& pass = *static_cast<tsRelocationPass*>(data);
  const std::vector<ElfW(Dyn)> entries = ObjectDynamicSection(*info);
  if (CodeIsRelocated(entries)) return 0;
  ElfW(Addr) symbols = 0, symbolSize = sizeof(ElfW(Sym)), strings = 0, stringBytes = 0, hash = 0, gnuHash = 0,
             versions = 0;
  for (const ElfW(Dyn)& e : entries) {
    if (e.d_tag == DT_NULL) break;
    if (e.d_tag == DT_SYMTAB) symbols = e.d_un.d_ptr;
    if (e.d_tag == DT_SYMENT) symbolSize = e.d_un.d_val;
    if (e.d_tag == DT_STRTAB) strings = e.d_un.d_ptr;
    if (e.d_tag == DT_STRSZ) stringBytes = e.d_un.d_val;
    if (e.d_tag == DT_HASH) hash = e.d_un.d_ptr;
    if (e.d_tag == DT_GNU_HASH) gnuHash = e.d_un.d_ptr;
    if (e.d_tag == DT_VERSYM) versions = e.d_un.d_ptr;
  }
  if (!symbols || !strings || (!hash && !gnuHash)) return 0;
  ElfW(Addr) hashBytes = 0;
  const size_t count = MappedSymbolCount(*info, hash, gnuHash, &hashBytes);
  if (!count) return 0;
  struct tsRange {
    ElfW(Addr) begin, end;
  };
  std::vector<tsRange> ranges = {{symbols, symbols + count * symbolSize}, {strings, strings + stringBytes}};
  if (hash) ranges.push_back({hash, hash + hashBytes});
  if (gnuHash) ranges.push_back({gnuHash, gnuHash + hashBytes});
  if (versions) ranges.push_back({versions, versions + count * sizeof(ElfW(Half))});
  // Side by side as linkers place them: one range, so that the pages the
  // tables share are let go too.
  std::sort(ranges.begin(), ranges.end(), [](const tsRange& a, const tsRange& b) { return a.begin < b.begin; });
  std::vector<tsRange> joined;
  for (const tsRange& r : ranges)
    if (!joined.empty() && r.begin <= joined.back().end + pass.page)
      joined.back().end = std::max(joined.back().end, r.end);
    else
      joined.push_back(r);
  for (const tsRange& r : joined) LetGoOfReadOnlyRange(pass, *info, r.begin, r.end);
  return 0;
}

// The addresses of the functions the loader runs for an object as the
// process ends: its DT_FINI function and the entries of its DT_FINI_ARRAY
// (relocated in memory; 0 and -1 stand for none).
std::vector<uintptr_t> EndFunctions(const dl_phdr_info& info, const std::vector<ElfW(Dyn)>& entries) {
  std::vector<uintptr_t> functions;
  ElfW(Addr) array = 0, arrayBytes = 0;
  for (const ElfW(Dyn)& e : entries) {
    if (e.d_tag == DT_NULL) break;
    if (e.d_tag == DT_FINI && e.d_un.d_ptr) functions.push_back((uintptr_t)info.dlpi_addr + e.d_un.d_ptr);
    if (e.d_tag == DT_FINI_ARRAY) array = e.d_un.d_ptr;
    if (e.d_tag == DT_FINI_ARRAYSZ) arrayBytes = e.d_un.d_val;
  }
  if (array && arrayBytes) {
    const uintptr_t* f = reinterpret_cast<const uintptr_t*>((uintptr_t)info.dlpi_addr + array);
    for (size_t k = 0; k < arrayBytes / sizeof(uintptr_t); ++k)
      if (f[k] != 0 && f[k] != (uintptr_t)-1) functions.push_back(f[k]);
  }
  return functions;
}

// The code and read-only data of every object: the parts of its file
// mapped never to be written. A page the process holds goes only where it is the file's
// page (not a copy written in the process: a debugger's breakpoint, a
// probe); where the page table can't be read nothing goes.
//
// The page of each of the object's end functions (EndFunctions) is made a
// mapping of its own: the hundred and more libraries run them as the
// process ends, and a page read from a file comes back with the pages
// around it that the system holds in its cache, up to sixteen of the same
// mapping, some 128 KiB a library; alone, it comes back by itself.
int LetGoOfObjectCode(dl_phdr_info* info, size_t, void* data) {
  tsRelocationPass& pass = *static_cast<tsRelocationPass*>(data);
  if (pass.pagemap < 0) return 0;
  const std::vector<ElfW(Dyn)> entries = ObjectDynamicSection(*info);
  if (entries.empty() || CodeIsRelocated(entries)) return 0;
  const uintptr_t page = pass.page;
  const std::vector<uintptr_t> endFunctions = EndFunctions(*info, entries);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& p = info->dlpi_phdr[i];
    if (p.p_type != PT_LOAD || (p.p_flags & PF_W)) continue;
    const uintptr_t first = ((uintptr_t)info->dlpi_addr + p.p_vaddr + page - 1) & ~(page - 1);
    const uintptr_t last = ((uintptr_t)info->dlpi_addr + p.p_vaddr + p.p_filesz) & ~(page - 1);
    if (last <= first) continue;
    const size_t pages = (last - first) / page;
    std::vector<uint64_t> flags(pages);
    const ssize_t bytes = (ssize_t)(pages * sizeof(uint64_t));
    if (pread(pass.pagemap, flags.data(), (size_t)bytes, (off_t)(first / page * sizeof(uint64_t))) != bytes)
      continue;
    // Each end function's page a mapping of its own: a hint of random
    // reads on that page alone (for its reads from the disk too).
    const uintptr_t mappedFirst = ((uintptr_t)info->dlpi_addr + p.p_vaddr) & ~(page - 1);
    const uintptr_t mappedLast = (uintptr_t)info->dlpi_addr + p.p_vaddr + p.p_filesz;
    for (uintptr_t f : endFunctions)
      if (f >= mappedFirst && f < mappedLast) madvise(reinterpret_cast<void*>(f & ~(page - 1)), page, MADV_RANDOM);
    // Runs of pages that are the file's or not there (and not swapped out).
    const auto mayGo = [&](size_t k) {
      const uint64_t f = flags[k];
      const bool present = (f >> 63) & 1, swapped = (f >> 62) & 1, filePage = (f >> 61) & 1;
      return present ? filePage : !swapped;
    };
    for (size_t k = 0; k < pages;) {
      if (!mayGo(k)) {
        ++k;
        continue;
      }
      size_t end = k, held = 0;
      for (; end < pages && mayGo(end); ++end) held += (flags[end] >> 63) & 1;
      if (held && madvise(reinterpret_cast<void*>(first + k * page), (end - k) * page, MADV_DONTNEED) == 0)
        pass.bytes += held * page;
      k = end;
    }
  }
  return 0;
}

struct tsSplitPass {
  uintptr_t page = 4096;
  size_t pages = 1;
  size_t minCodeBytes = 0;
  uintptr_t address = 0;  // only the object holding it, where not 0
  size_t budget = 0;      // the mappings it may add
  size_t mappings = 0;
};

constexpr size_t kMostMappingsSplit = 16384;

bool IsCode(const ElfW(Phdr)& p) { return p.p_type == PT_LOAD && (p.p_flags & PF_X) && !(p.p_flags & PF_W); }

bool HoldsAddress(const dl_phdr_info& info, uintptr_t address) {
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& p = info.dlpi_phdr[i];
    const uintptr_t begin = (uintptr_t)info.dlpi_addr + p.p_vaddr;
    if (p.p_type == PT_LOAD && address >= begin && address < begin + p.p_memsz) return true;
  }
  return false;
}

int SplitObjectCode(dl_phdr_info* info, size_t, void* data) {
  tsSplitPass& pass = *static_cast<tsSplitPass*>(data);
  if (pass.address && !HoldsAddress(*info, pass.address)) return 0;
  if (CodeIsRelocated(ObjectDynamicSection(*info))) return 0;
  size_t bytes = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i)
    if (IsCode(info->dlpi_phdr[i])) bytes += info->dlpi_phdr[i].p_filesz;
  if (bytes == 0 || bytes < pass.minCodeBytes) return 0;
  const uintptr_t step = pass.page * pass.pages;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& p = info->dlpi_phdr[i];
    if (!IsCode(p)) continue;
    // Whole pages of the code only: a page it shares with the file's head
    // or data keeps its mapping.
    const uintptr_t first = ((uintptr_t)info->dlpi_addr + p.p_vaddr + pass.page - 1) & ~(pass.page - 1);
    const uintptr_t last = ((uintptr_t)info->dlpi_addr + p.p_vaddr + p.p_filesz) & ~(pass.page - 1);
    for (uintptr_t a = first + step; a + step <= last; a += 2 * step) {
      if (pass.mappings + 2 > pass.budget) return 1;
      if (madvise(reinterpret_cast<void*>(a), step, MADV_DONTDUMP) == 0) pass.mappings += 2;
    }
  }
  return 0;
}

// The mappings the process may still add for the split: a quarter of what
// the system's limit leaves above the mappings it has, at most
// kMostMappingsSplit, so that the process's own mappings to come (its
// heap's, its threads' stacks, the libraries it loads) keep room.
size_t SplitBudget() {
  size_t limit = 65530, current = 0;
  if (std::ifstream in("/proc/sys/vm/max_map_count"); !(in >> limit)) limit = 65530;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) ++current;
  if (current >= limit) return 0;
  return std::min(kMostMappingsSplit, (limit - current) / 4);
}

size_t SplitCode(size_t pages, size_t minCodeBytes, uintptr_t address) {
  tsSplitPass pass;
  pass.budget = SplitBudget();
  pass.page = (uintptr_t)sysconf(_SC_PAGESIZE);
  pass.pages = pages ? pages : 1;
  pass.minCodeBytes = minCodeBytes;
  pass.address = address;
  dl_iterate_phdr(&SplitObjectCode, &pass);
  return pass.mappings;
}

// One pass of a let-go over every loaded object: the bytes let go.
size_t LetGoOfInEveryObject(int (*perObject)(dl_phdr_info*, size_t, void*)) {
  tsRelocationPass pass;
  pass.page = (uintptr_t)sysconf(_SC_PAGESIZE);
  pass.pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  dl_iterate_phdr(perObject, &pass);
  if (pass.pagemap >= 0) close(pass.pagemap);
  return pass.bytes;
}

}  // namespace

size_t tLetGoOfRelocationTables() { return LetGoOfInEveryObject(&LetGoOfObjectTables); }

size_t tSplitCodeIntoSmallMappings(size_t pages, size_t minCodeBytes) { return SplitCode(pages, minCodeBytes, 0); }

size_t tSplitObjectCodeIntoSmallMappings(const void* address, size_t pages) {
  return address ? SplitCode(pages, 0, reinterpret_cast<uintptr_t>(address)) : 0;
}

size_t tLetGoOfSymbolTables() { return LetGoOfInEveryObject(&LetGoOfObjectSymbolTables); }

size_t tLetGoOfStartUpCode() { return LetGoOfInEveryObject(&LetGoOfObjectCode); }

size_t tLetGoOfMappedDataFiles() {
  const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  // Without the page table nothing tells a written page from the file's.
  if (pagemap < 0) return 0;
  struct tsRange {
    uintptr_t first, last;
    std::string file;  // device and inode
  };
  std::vector<tsRange> ranges;
  // The files mapped to run (the program and the loaded objects), whose
  // other parts are the code's let-go's to handle.
  std::vector<std::string> objects;
  {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
      // start-end perms offset dev inode path
      unsigned long long first = 0, last = 0, offset = 0, inode = 0;
      char perms[8] = {}, dev[16] = {};
      int pathAt = 0;
      if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %15s %llu %n", &first, &last, perms, &offset, dev, &inode,
                      &pathAt) < 6 ||
          inode == 0 || pathAt <= 0 || (size_t)pathAt >= line.size() || line[(size_t)pathAt] != '/')
        continue;
      std::string file = std::string(dev) + ":" + std::to_string(inode);
      if (perms[2] == 'x') {
        if (objects.empty() || objects.back() != file) objects.push_back(std::move(file));
        continue;
      }
      if (perms[0] != 'r' || perms[1] != '-') continue;
      if (line.compare((size_t)pathAt, 5, "/dev/") == 0 || line.compare((size_t)pathAt, 7, "/memfd:") == 0) continue;
      ranges.push_back({(uintptr_t)first, (uintptr_t)last, std::move(file)});
    }
  }
  std::sort(objects.begin(), objects.end());
  size_t bytes = 0;
  std::vector<uint64_t> entries;
  for (const tsRange& r : ranges) {
    if (std::binary_search(objects.begin(), objects.end(), r.file)) continue;
    const size_t pages = (r.last - r.first) / page;
    entries.resize(pages);
    const ssize_t want = (ssize_t)(pages * sizeof(uint64_t));
    if (pread(pagemap, entries.data(), (size_t)want, (off_t)(r.first / page * sizeof(uint64_t))) != want) continue;
    // Present (bit 63) and the file's own page (bit 61); a present page
    // that is not, or one swapped out (bit 62), was written in the process
    // and would be lost.
    size_t present = 0;
    bool written = false;
    for (uint64_t e : entries) {
      if ((e >> 62) & 1) written = true;
      if (!(e >> 63)) continue;
      ++present;
      if (!((e >> 61) & 1)) written = true;
    }
    if (!present || written) continue;
    if (madvise(reinterpret_cast<void*>(r.first), r.last - r.first, MADV_DONTNEED) == 0) bytes += present * page;
  }
  close(pagemap);
  return bytes;
}
