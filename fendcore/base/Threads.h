#pragma once
// Thread identity, sleeping, and the auto-reset event.
#include <condition_variable>
#include <cstdint>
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
