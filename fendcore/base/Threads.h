#pragma once
// Thread identity, sleeping, and the auto-reset event.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

class tcThreads {
 public:
  // True on the GUI (main) thread. The main thread is the one that ran
  // static initialisation, unless start-up names it with SetMainThread().
  static bool IsMainThread();
  // Records the calling thread as the main thread.
  static void SetMainThread();
};

// The processors the process may run on (its affinity mask), at least 1.
int tUsableProcessors();

// How many parts work on items is worth splitting into: one per perPart
// items, at most most and at most the usable processors, at least 1.
int tPartsFor(size_t items, size_t perPart, int most = 4);

// Runs work(part) for each part from 0 to parts - 1 and returns once every
// one has ended: part 0 on the calling thread, every other part on a thread
// of its own (on the calling thread after part 0 when no thread can be
// made). For work that only reads what no other thread changes meanwhile.
void tRunParts(int parts, const std::function<void(int part)>& work);

class tcSleep {
 public:
  // Whole seconds.
  static void Sleep(uint32_t seconds);
  static void MilliSleep(uint32_t milliseconds);

  // While set on the calling thread, every sleep is cut to
  // kScriptSleepCapMs, so that a script can't stall the program for long.
  // The script engine sets it around the scripts it runs. Returns the
  // previous value so that the caller can restore it.
  static bool SetCalledFromScript(bool fromScript);
  static bool IsCalledFromScript();
  static constexpr uint32_t kScriptSleepCapMs = 10000;
};

// An auto-reset event: Set() lets exactly one Wait() through (or the next
// one, when nobody waits yet), after which the event is clear again.
class tcAutoResetEvent {
 public:
  explicit tcAutoResetEvent(bool initiallySet = false) : m_bSet(initiallySet) {}
  tcAutoResetEvent(const tcAutoResetEvent&) = delete;
  tcAutoResetEvent& operator=(const tcAutoResetEvent&) = delete;

  void Set();
  void Reset();
  // Waits until the event is set, then clears it.
  void Wait();
  // As Wait, for at most timeoutMs milliseconds. True when the event was set
  // (and is now cleared), false on time-out.
  bool Wait(uint32_t timeoutMs);

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_bSet;
};
