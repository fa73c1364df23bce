#include "fendcore/base/Threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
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
  tcThreads::SetMainThread();
  EXPECT_TRUE(tcThreads::IsMainThread());
}

TEST(Sleep, ScriptFlagIsPerThreadAndRestorable) {
  EXPECT_FALSE(tcSleep::IsCalledFromScript());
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
    std::this_thread::sleep_for(10ms);  // a second waiter would show up here
    EXPECT_EQ(woken.load(), n);
  }
  for (auto& t : waiters)
    t.join();
}

// Every index of [0, n) is worked on once, in contiguous ranges that follow
// each other, whatever n and the range size; small n stays on the caller.
TEST(RunInRanges, EachIndexOnceInContiguousRanges) {
  struct tsCase {
    size_t n, perRange;
    size_t ranges;  // expected, at most (fewer processors give fewer)
  };
  const tsCase cases[] = {{0, 8, 1}, {1, 8, 1}, {15, 8, 1}, {16, 8, 2}, {17, 8, 2}, {24, 8, 3}, {1000, 8, 4},
                          {1001, 1, 4}, {3, 1, 3}, {7, 0, 4}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << ", per range " << c.perRange);
    std::vector<std::atomic<int>> seen(c.n);
    std::mutex m;
    std::vector<std::pair<size_t, size_t>> ranges;
    std::set<std::thread::id> threads;
    tRunInRanges(c.n, c.perRange, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) ++seen[i];
      std::lock_guard<std::mutex> lock(m);
      ranges.push_back({begin, end});
      threads.insert(std::this_thread::get_id());
    });
    for (size_t i = 0; i < c.n; ++i) EXPECT_EQ(seen[i].load(), 1) << "index " << i;
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges.size(), c.n == 0 ? 0u : tRangesFor(c.n, c.perRange));
    EXPECT_LE(ranges.size(), c.ranges);
    for (size_t r = 0; r < ranges.size(); ++r) {
      EXPECT_LT(ranges[r].first, ranges[r].second);
      EXPECT_EQ(ranges[r].first, r == 0 ? 0 : ranges[r - 1].second);
    }
    if (!ranges.empty()) EXPECT_EQ(ranges.back().second, c.n);
    EXPECT_EQ(threads.size(), ranges.size()) << "each range on a thread of its own";
  }
}

// An exception thrown by any range reaches the caller once all ranges ended.
TEST(RunInRanges, AnExceptionOfAnyRangeReachesTheCaller) {
  for (size_t failing = 0; failing < 4; ++failing) {
    SCOPED_TRACE(failing);
    std::atomic<int> ended{0};
    const size_t n = 4000;
    const size_t ranges = tRangesFor(n, 1000);
    if (failing >= ranges) continue;
    EXPECT_THROW(tRunInRanges(n, 1000,
                              [&](size_t begin, size_t) {
                                if (begin == n * failing / ranges) throw std::runtime_error("range failed");
                                ++ended;
                              }),
                 std::runtime_error);
    EXPECT_EQ(ended.load(), static_cast<int>(ranges) - 1);
  }
}
