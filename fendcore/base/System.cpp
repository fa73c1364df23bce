#include "fendcore/base/System.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "fendcore/base/Text.h"

// ---------------------------------------------------------------------------
// Stop-watches
// ---------------------------------------------------------------------------

tcStopWatch::tcStopWatch(bool running) {
  if (running) Start(0);
}

void tcStopWatch::Start(long t0) {
  m_nElapsedMs = t0;
  m_start = Clock::now();
  m_bRunning = true;
}

void tcStopWatch::Pause() {
  if (!m_bRunning) return;
  m_nElapsedMs = Time();
  m_bRunning = false;
}

void tcStopWatch::Resume() {
  if (m_bRunning) return;
  m_start = Clock::now();
  m_bRunning = true;
}

long tcStopWatch::Time() const {
  int64_t ms = m_nElapsedMs;
  if (m_bRunning) {
    ms += std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start).count();
  }
  return static_cast<long>(ms);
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

long tMillisecondsSinceProcessStart() {
  std::ifstream in("/proc/self/stat");
  std::string stat;
  std::getline(in, stat);
  const long long ticks = tProcessStartTicks(stat);
  const long perSecond = sysconf(_SC_CLK_TCK);
  timespec now{};
  // The start time counts from boot, suspended time included.
  if (ticks < 0 || perSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const long long nowMs = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  return static_cast<long>(std::max(0LL, nowMs - ticks * 1000 / perSecond));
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
  constexpr uintptr_t kLarge = 2 * 1024 * 1024;
  constexpr uintptr_t kPage = 4096;
  if (bytes < kLarge) return;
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
