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

// Runs work(begin, end) over [0, n) cut into contiguous ranges, on up to
// four threads at once, the calling thread taking the first range: for work
// of the same cost per index (sort keys of many texts). n below twice
// minPerRange is one range on the calling thread. work must be safe to run
// at once on distinct ranges; it returns once every range has ended, and an
// exception thrown by a range reaches the caller then (the first one).
void tRunInRanges(size_t n, size_t minPerRange, const std::function<void(size_t, size_t)>& work);
// The same with each range's number (0 for the first, up to
// tRangesFor(n, minPerRange) - 1): work(range, begin, end).
void tRunInNumberedRanges(size_t n, size_t minPerRange, const std::function<void(size_t, size_t, size_t)>& work);
// How many ranges tRunInRanges cuts n into (1 when it runs on the calling
// thread alone).
size_t tRangesFor(size_t n, size_t minPerRange);
