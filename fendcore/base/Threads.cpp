/*
 * Provides the main-thread test, sleeping, work split over threads, and an event that clears
 * itself. The main thread's id is one shared value behind a mutex, while the script-sleep flag is
 * kept per thread. A part count from tPartsFor can go straight to tRunParts, which starts threads
 * and joins them before it returns. The event is a flag whose changes and tests happen under its
 * mutex, with a condition variable to wake waiters.
 */
#include "fendcore/base/Threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::thread::id& MainThreadId() {
  static std::thread::id id = std::this_thread::get_id();
  return id;
}
std::mutex& MainThreadMutex() {
  static std::mutex m;
  return m;
}

// Records the thread that runs static initialisation.
const bool g_bMainThreadRecorded = (MainThreadId(), true);

thread_local bool t_bSleepFromScript = false;

void SleepFor(uint64_t ms) {
  if (t_bSleepFromScript)
    ms = std::min<uint64_t>(ms, tcSleep::kScriptSleepCapMs);
  // With the flag set, Sleep(60) arrives here as 60000 ms and leaves as 10000.
  if (ms > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

int tUsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
  // hardware_concurrency() may answer 0 when it can't tell, hence the floor of 1.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int tPartsFor(size_t items, size_t perPart, int most) {
  // With 2500 items, 1000 per part, most 4 and 8 processors, byItems is 2 and limit 4, so 2 parts
  // result. A perPart of 0 means one part instead of a division by zero.
  const size_t byItems = perPart ? items / perPart : 1;
  const size_t limit = static_cast<size_t>(std::max(1, std::min(most, tUsableProcessors())));
  return static_cast<int>(std::max<size_t>(1, std::min(byItems, limit)));
}

// work must not throw: an exception leaving a thread, or leaving this function while threads are
// unjoined, ends the program.
void tRunParts(int parts, const std::function<void(int part)>& work) {
  std::vector<std::thread> threads;
  std::vector<int> unstarted;
  for (int part = 1; part < parts; ++part) {
    try {
      threads.emplace_back(work, part);
    } catch (const std::system_error&) {
      unstarted.push_back(part);
    }
  }
  if (parts > 0) work(0);
  for (int part : unstarted) work(part);
  for (std::thread& t : threads) t.join();
}

bool tcThreads::IsMainThread() {
  (void)g_bMainThreadRecorded;
  std::lock_guard<std::mutex> guard(MainThreadMutex());
  return MainThreadId() == std::this_thread::get_id();
}

void tcThreads::SetMainThread() {
  std::lock_guard<std::mutex> guard(MainThreadMutex());
  MainThreadId() = std::this_thread::get_id();
}

// Widened before multiplying, as 5,000,000 seconds in milliseconds no longer fit 32 bits.
void tcSleep::Sleep(uint32_t seconds) { SleepFor(uint64_t(seconds) * 1000); }

void tcSleep::MilliSleep(uint32_t milliseconds) { SleepFor(milliseconds); }

bool tcSleep::SetCalledFromScript(bool fromScript) {
  const bool old = t_bSleepFromScript;
  t_bSleepFromScript = fromScript;
  return old;
}

bool tcSleep::IsCalledFromScript() { return t_bSleepFromScript; }

void tcAutoResetEvent::Set() {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_bSet = true;
  }
  // Notified after the lock is released, so the woken thread needn't wait for the mutex.
  m_cv.notify_one();
}

void tcAutoResetEvent::Reset() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_bSet = false;
}

void tcAutoResetEvent::Wait() {
  std::unique_lock<std::mutex> guard(m_mutex);
  // The predicate lets an earlier Set() through at once and sends spurious wake-ups back to
  // waiting.
  m_cv.wait(guard, [this] { return m_bSet; });
  m_bSet = false;
}

bool tcAutoResetEvent::Wait(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> guard(m_mutex);
  if (!m_cv.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return m_bSet; }))
    return false;
  m_bSet = false;
  return true;
}
