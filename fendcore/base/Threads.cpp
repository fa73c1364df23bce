/*
 * Keeps the identity of the main thread, cuts script sleeps, adjusts the scheduler slice of a
 * thread, splits work over threads and provides an event that clears itself. The main thread's id
 * is shared by all threads under one mutex, while the script flag belongs to each thread alone.
 * tPartsFor gives a count that suits tRunParts, which returns only after joining every thread it
 * started.
 */
#include "fendcore/base/Threads.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The first call fixes the id; g_bMainThreadRecorded makes sure one happens during static
// initialisation.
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

// The cap applies before the wait: a script's 20000 ms become 10000.
void SleepFor(uint64_t ms) {
  if (t_bSleepFromScript)
    ms = std::min<uint64_t>(ms, tcSleep::kScriptSleepCapMs);
  if (ms > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

namespace {

// The first version of the kernel's sched_attr (sched_setattr(2)); the
// C library of the platform declares neither it nor the calls.
struct tsSchedAttr {
  // The kernel reads this struct by position, so the order and widths of the fields must stay.
  uint32_t size;
  uint32_t policy;
  uint64_t flags;
  int32_t nice;
  uint32_t priority;
  uint64_t runtime;  // for the normal policies: the slice asked for (0: the default)
  uint64_t deadline;
  uint64_t period;
};
static_assert(sizeof(tsSchedAttr) == 48, "the kernel's first sched_attr");
constexpr uint32_t kPolicyNormal = 0, kPolicyBatch = 3;
constexpr uint64_t kResetOnFork = 1;

bool GetSchedAttr(tsSchedAttr& a) {
  a = tsSchedAttr{};
#ifdef SYS_sched_getattr
  return syscall(SYS_sched_getattr, 0, &a, (unsigned)sizeof a, 0u) == 0;
#else
  return false;
#endif
}

bool SetSchedAttr(const tsSchedAttr& a) {
#ifdef SYS_sched_setattr
  return syscall(SYS_sched_setattr, 0, &a, 0u) == 0;
#else
  (void)a;
  return false;
#endif
}

}  // namespace

tcShortWakeSlice::tcShortWakeSlice() {
  tsSchedAttr a;
  // Under other policies the thread is left alone; m_bSet stays false and the destructor does
  // nothing.
  if (!GetSchedAttr(a) || (a.policy != kPolicyNormal && a.policy != kPolicyBatch)) return;
  m_nBefore = a.runtime;
  if (a.runtime && a.runtime <= kSliceNs) return;  // short already
  // The attributes as they are (policy, nice, reset on fork) but for the
  // slice.
  a.size = sizeof a;
  a.flags &= kResetOnFork;
  a.runtime = kSliceNs;
  m_bSet = SetSchedAttr(a);
}

// The calls act on the calling thread, so the object must end on the thread that made it.
tcShortWakeSlice::~tcShortWakeSlice() {
  tsSchedAttr a;
  if (!m_bSet || !GetSchedAttr(a)) return;
  // The kernel's default first (a runtime of 0), which it reports as a
  // slice like any other; one asked for before that differs is asked for
  // again.
  a.size = sizeof a;
  a.flags &= kResetOnFork;
  a.runtime = 0;
  if (!SetSchedAttr(a) || !GetSchedAttr(a) || a.runtime == m_nBefore) return;
  a.size = sizeof a;
  a.flags &= kResetOnFork;
  a.runtime = m_nBefore;
  SetSchedAttr(a);
}

int tUsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
  // hardware_concurrency() may give 0 when the number is unknown.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int tPartsFor(size_t items, size_t perPart, int most) {
  // 2500 items at 1000 a part give 2 parts; a perPart of 0 gives 1 instead of a division by zero.
  const size_t byItems = perPart ? items / perPart : 1;
  const size_t limit = static_cast<size_t>(std::max(1, std::min(most, tUsableProcessors())));
  return static_cast<int>(std::max<size_t>(1, std::min(byItems, limit)));
}

void tRunParts(int parts, const std::function<void(int part)>& work) {
  std::vector<std::thread> threads;
  std::vector<int> unstarted;
  for (int part = 1; part < parts; ++part) {
    try {
      threads.emplace_back(work, part);
    } catch (const std::system_error&) {
      // Kept for the calling thread, so a part is never lost when no thread can be made.
      unstarted.push_back(part);
    }
  }
  // Comes after the other threads are started, so that part 0 runs beside them.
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

// Widened before multiplying, as large second counts would overflow 32 bits.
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
  // One waiter is enough to wake, since only one can take the flag. Several Set() calls before a
  // Wait() count as one.
  m_cv.notify_one();
}

void tcAutoResetEvent::Reset() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_bSet = false;
}

void tcAutoResetEvent::Wait() {
  std::unique_lock<std::mutex> guard(m_mutex);
  // The condition covers both a Set() that came earlier and a wake-up without one.
  m_cv.wait(guard, [this] { return m_bSet; });
  m_bSet = false;
}

bool tcAutoResetEvent::Wait(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> guard(m_mutex);
  // The flag is tested once more at the time-out, so a timeoutMs of 0 just polls the event.
  if (!m_cv.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return m_bSet; }))
    return false;
  m_bSet = false;
  return true;
}
