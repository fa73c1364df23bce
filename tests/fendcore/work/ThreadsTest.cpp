/*
 * Tests which thread counts as the main one, the running of numbered parts on several threads, the
 * per-thread script flag and the auto-reset event. The main thread mark is process-wide, so the
 * test that moves it must also bring it back. Results from other threads are read after a join or
 * through atomics.
 */
#include "fendcore/base/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    // Without this pause a second thread released by the same Set could go unnoticed.
    std::this_thread::sleep_for(10ms);  // a second waiter would show up here
    EXPECT_EQ(woken.load(), n);
  }
  for (auto& t : waiters)
    t.join();
}
