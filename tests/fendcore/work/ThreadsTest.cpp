#include "fendcore/base/Threads.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(Threads, MainThreadIsTheInitialisingOneUntilRenamed) {
  EXPECT_TRUE(tcThreads::IsMainThread());
  bool onWorker = true;
  std::thread([&] { onWorker = tcThreads::IsMainThread(); }).join();
  EXPECT_FALSE(onWorker);

  std::thread([&] {
    tcThreads::SetMainThread();
    onWorker = tcThreads::IsMainThread();
  }).join();
  EXPECT_TRUE(onWorker);
  EXPECT_FALSE(tcThreads::IsMainThread());
  // Takes the role back from the ended worker, for the tests that follow in this process.
  tcThreads::SetMainThread();
  EXPECT_TRUE(tcThreads::IsMainThread());
}

namespace {

// A forked child's wait status once it has ended, at most 10 s on; -1
// (the child killed) when it had not.
int EndOfChild(pid_t child) {
  int status = -1;
  for (int i = 0; i < 1000 && waitpid(child, &status, WNOHANG) != child; ++i) usleep(10000);
  if (status == -1) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return status;
}

}  // namespace

// A process pinned to fewer processors than the machine has (taskset, a
// container's cpuset) counts only those: pools sized by it start no more
// threads than it may run at once.
TEST(Threads, UsableProcessorsAreThoseTheProcessMayRunOn) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(0, sched_getaffinity(0, sizeof allowed, &allowed));
  const int all = CPU_COUNT(&allowed);
  EXPECT_EQ(all, tUsableProcessors());
  std::vector<int> ids;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) ids.push_back(cpu);
  for (int pinned : {1, 2, 3, all - 1}) {
    if (pinned < 1 || pinned >= all) continue;
    SCOPED_TRACE(pinned);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      cpu_set_t some;
      CPU_ZERO(&some);
      for (int i = 0; i < pinned; ++i) CPU_SET(ids[static_cast<size_t>(i)], &some);
      if (sched_setaffinity(0, sizeof some, &some) != 0) _exit(255);
      _exit(std::min(tUsableProcessors(), 254));
    }
    const int status = EndOfChild(child);
    ASSERT_NE(-1, status) << "the child process did not end within 10 s";
    ASSERT_TRUE(WIFEXITED(status)) << "the child process ended on signal " << WTERMSIG(status);
    ASSERT_NE(255, WEXITSTATUS(status)) << "the child could not be pinned";
    EXPECT_EQ(std::min(pinned, 254), WEXITSTATUS(status)) << "of the machine's " << all;
  }
}

TEST(Threads, EveryPartRunsOnceAndThePartsHaveEndedOnReturn) {
  EXPECT_GE(tUsableProcessors(), 1);
  // With 0 parts the function must not be called at all, since both vectors are empty.
  for (int parts : {0, 1, 2, 5}) {
    SCOPED_TRACE(parts);
    std::vector<std::atomic<int>> runs(static_cast<size_t>(parts));
    // Each part writes only its own slot, so the plain ids need no lock.
    std::vector<std::thread::id> by(static_cast<size_t>(parts));
    tRunParts(parts, [&](int part) {
      by[static_cast<size_t>(part)] = std::this_thread::get_id();
      ++runs[static_cast<size_t>(part)];
    });
    for (int part = 0; part < parts; ++part) EXPECT_EQ(runs[static_cast<size_t>(part)].load(), 1) << "part " << part;
    if (parts > 0) EXPECT_EQ(by[0], std::this_thread::get_id()) << "the first part runs on the calling thread";
    for (int part = 1; part < parts; ++part)
      EXPECT_NE(by[static_cast<size_t>(part)], std::this_thread::get_id()) << "part " << part;
  }
}

// Where the system refuses every new thread (here: no room left for a
// thread's stack), each part still runs once, on the calling thread.
TEST(Threads, PartsRunOnTheCallingThreadWhereNoThreadCanStart) {
  // ThreadSanitizer's runtime maps room of its own for every thread it
  // sees start; under the limit it can't, and ends the child itself.
  if (testsupport::kThreadSanitizer) GTEST_SKIP() << "ThreadSanitizer's runtime needs the address space the test takes away";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (2u << 20);
    const rlimit limit{room, room};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    // Stacks of threads that ended earlier are kept for reuse and need no
    // new room: threads that wait take them until a new one is refused.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::vector<std::thread> holders;
    bool refused = false;
    while (!refused && holders.size() < 512) {
      try {
        holders.emplace_back([&] {
          std::unique_lock<std::mutex> lock(m);
          cv.wait(lock, [&] { return release; });
        });
      } catch (const std::system_error&) {
        refused = true;
      }
    }
    int runs[4] = {0, 0, 0, 0};
    bool elsewhere = false;
    const std::thread::id self = std::this_thread::get_id();
    tRunParts(4, [&](int part) {
      ++runs[part];
      elsewhere = elsewhere || std::this_thread::get_id() != self;
    });
    {
      std::lock_guard<std::mutex> lock(m);
      release = true;
    }
    cv.notify_all();
    for (std::thread& t : holders) t.join();
    if (!refused) _exit(4);
    const bool once = runs[0] == 1 && runs[1] == 1 && runs[2] == 1 && runs[3] == 1;
    _exit(once && !elsewhere ? 0 : 1);
  }
  const int status = EndOfChild(child);
  ASSERT_NE(-1, status) << "the child process did not end within 10 s";
  ASSERT_TRUE(WIFEXITED(status)) << "the child process ended on signal " << WTERMSIG(status)
                                 << ": a refused thread ended it";
  switch (WEXITSTATUS(status)) {
    case 0: break;
    case 3: FAIL() << "the address space limit could not be set"; break;
    case 4: FAIL() << "a thread still started under the limit: the test proves nothing"; break;
    default: FAIL() << "a part did not run exactly once on the calling thread"; break;
  }
}

TEST(Sleep, ScriptFlagIsPerThreadAndRestorable) {
  EXPECT_FALSE(tcSleep::IsCalledFromScript());
  // The setter returns the previous value, false here and true below, which lets a caller restore
  // it.
  EXPECT_FALSE(tcSleep::SetCalledFromScript(true));
  bool other = true;
  std::thread([&] { other = tcSleep::IsCalledFromScript(); }).join();
  EXPECT_FALSE(other);
  EXPECT_TRUE(tcSleep::SetCalledFromScript(false));
  EXPECT_FALSE(tcSleep::IsCalledFromScript());
}

TEST(AutoResetEvent, EachSetReleasesOneWait) {
  tcAutoResetEvent ev;
  EXPECT_FALSE(ev.Wait(0));
  ev.Set();
  ev.Set();  // not counted: still one release
  // A successful wait uses up the signal, so the next one times out.
  EXPECT_TRUE(ev.Wait(0));
  EXPECT_FALSE(ev.Wait(10));
  ev.Set();
  ev.Reset();
  EXPECT_FALSE(ev.Wait(0));
  tcAutoResetEvent preset(true);
  EXPECT_TRUE(preset.Wait(0));
  EXPECT_FALSE(preset.Wait(0));
}

TEST(AutoResetEvent, WakesOneWaiterPerSet) {
  tcAutoResetEvent ev;
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      ev.Wait();
      ++woken;
    });
  for (int n = 1; n <= 3; ++n) {
    ev.Set();
    for (int i = 0; i < 2000 && woken.load() < n; ++i)
      std::this_thread::sleep_for(1ms);
    // The waiter let through took the set with it: none is left for another.
    EXPECT_FALSE(ev.Wait(0)) << "after set " << n;
    EXPECT_EQ(woken.load(), n);
  }
  for (auto& t : waiters)
    t.join();
}

namespace {

// The calling thread's time slice in nanoseconds as the scheduler reports
// it (/proc/thread-self/sched), 0 where it does not.
uint64_t ThreadSliceNs() {
  std::ifstream in("/proc/thread-self/sched");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("se.slice", 0) == 0) {
      const size_t colon = line.find(':');
      return colon == std::string::npos ? 0 : std::stoull(line.substr(colon + 1));
    }
  return 0;
}

int ThreadNice() {
  errno = 0;
  return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

}  // namespace

// A save's threads ask for a short slice while they wait on the disk and on
// one another; the thread keeps its nice value, a nested ask changes
// nothing, and the slice it had comes back, also for a thread niced by the
// user and for one whose slice had been shortened by another before.
TEST(Threads, AShortWakeSliceKeepsTheThreadsNiceAndGivesItsSliceBack) {
  std::string skipped;
  std::thread([&] {
    ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5), 0);
    const uint64_t before = ThreadSliceNs();
    {
      const tcShortWakeSlice outer;
      if (ThreadSliceNs() == before) {
        skipped = "this kernel keeps one slice for every thread of the normal policy";
        return;
      }
      EXPECT_EQ(ThreadSliceNs(), tcShortWakeSlice::kSliceNs);
      EXPECT_EQ(ThreadNice(), 5);
      {
        const tcShortWakeSlice inner;
        EXPECT_EQ(ThreadSliceNs(), tcShortWakeSlice::kSliceNs);
      }
      EXPECT_EQ(ThreadSliceNs(), tcShortWakeSlice::kSliceNs) << "the nested one gave back a slice it did not take";
    }
    EXPECT_EQ(ThreadSliceNs(), before);
    EXPECT_EQ(ThreadNice(), 5);
  }).join();
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}
