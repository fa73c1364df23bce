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

// While it lives, the calling thread asks the scheduler for a short time
// slice (Linux 6.12 and later: the runtime of sched_setattr for a thread of
// the normal policies; older kernels ignore it). A woken thread of a short
// slice runs at once instead of after the slice of the task that holds its
// processor (on a busy machine up to a scheduler tick, 4 ms here, for each
// wait on the disk or on another thread); its share of the processor is
// its weight's as before. Its nice value and policy stay; the slice it had
// comes back at the end. For work that waits often and briefly on the
// disk or on its own threads while a user waits for it (a save).
class tcShortWakeSlice {
 public:
  static constexpr uint64_t kSliceNs = 200000;
  tcShortWakeSlice();
  ~tcShortWakeSlice();
  tcShortWakeSlice(const tcShortWakeSlice&) = delete;
  tcShortWakeSlice& operator=(const tcShortWakeSlice&) = delete;

 private:
  uint64_t m_nBefore = 0;  // the slice the thread had
  bool m_bSet = false;
};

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
