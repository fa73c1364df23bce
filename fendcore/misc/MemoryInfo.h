#pragma once
// Memory figures of this process, from /proc/self/status.
#include <cstdint>
#include <string>

struct tsProcessMemory {
  uint64_t workingSet = 0;         // VmRSS, bytes
  uint64_t peakWorkingSet = 0;     // VmHWM
  uint64_t pagefileUsage = 0;      // VmSwap
  uint64_t peakPagefileUsage = 0;  // the highest VmSwap seen by this process
};

class tcProcessMemoryInfo {
 public:
  static bool CanGetMemUsageInfo();
  // False when the figures can't be read.
  static bool GetMemUsageInfo(tsProcessMemory& out);
  // Reads the figures from the text of a status file ("VmRSS:  1234 kB" lines);
  // false when VmRSS is missing.
  static bool ParseStatus(const std::string& text, tsProcessMemory& out);
  // The memory the system can still give (MemAvailable of /proc/meminfo,
  // else MemFree), bytes; 0 when unknown.
  static uint64_t GetAvailableSystemMemory(const char* meminfoPath = "/proc/meminfo");
};
