#include "fendcore/work/Locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "fendcore/log/Log.h"

using namespace std::chrono_literals;

namespace {

// Runs fn on its own thread; a lock fault shows up as a hang, which is
// reported and ends the test program instead of waiting for the runner.
void RunOrDeadlock(const char* what, std::function<void()> fn) {
  // Shared with the thread, because this function may return as soon as the future is ready, while
  // the detached thread is still inside set_value.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> f = done->get_future();
  // The callers' lambdas capture locals by reference. That holds up because this function returns
  // only after fn has ended, or not at all.
  std::thread([fn, done] {
    fn();
    done->set_value();
  }).detach();
  if (f.wait_for(20s) != std::future_status::ready) {
    std::fprintf(stderr, "deadlock: %s\n", what);
    std::fflush(stderr);
    // Ends the process without running destructors or exit handlers, which could themselves wait
    // for the stuck lock.
    std::_Exit(3);
  }
}

// Waits (bounded) until pred holds.
template <class Pred>
bool Eventually(Pred pred) {
  // Gives up after 2000 pauses of 5 ms, about 10 seconds, so callers must check the result.
  for (int i = 0; i < 2000; ++i) {
    if (pred())
      return true;
    std::this_thread::sleep_for(5ms);
  }
  return pred();
}

}  // namespace

TEST(ReadWriteLock, ReadersShareTheLock) {
  tcReadWriteLock lock;
  const int n = 4;
  std::atomic<int> inside{0};
  std::atomic<int> maxInside{0};
  RunOrDeadlock("concurrent readers", [&] {
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
      threads.emplace_back([&] {
        tcReadLocker read(lock);
        int now = ++inside;
        int seen = maxInside.load();
        // Raises the maximum to now but never lowers it. A failed exchange reloads seen: if now is
        // 2 and another thread has stored 3 meanwhile, seen becomes 3 and the loop ends.
        while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
        }
        // Stay inside until every reader has come in: this only ends if
        // the readers hold the lock at the same time.
        while (maxInside.load() < n)
          std::this_thread::yield();
        --inside;
      });
    for (auto& t : threads)
      t.join();
  });
  EXPECT_EQ(maxInside.load(), n);
  EXPECT_FALSE(lock.LockedForWriting());
}

TEST(ReadWriteLock, WriterExcludesReadersAndOtherWriters) {
  // Many threads read and write at random; nobody may ever see a writer
  // together with a reader or a second writer.
  tcReadWriteLock lock;
  std::atomic<int> readers{0}, writers{0};
  std::atomic<int> faults{0};
  // Deliberately neither atomic nor guarded by anything but the lock, so writers that overlap
  // could lose an increment and spoil the final sum.
  long shared = 0;
  RunOrDeadlock("mixed readers and writers", [&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < 2000; ++i) {
          // Adding t shifts the writing turns between the threads. Over 2000 rounds each thread
          // writes 400 times.
          if ((i + t) % 5 == 0) {
            tcWriteLocker w(lock);
            // A thread counts itself in before it looks at the others, so of two threads inside
            // together at least one sees the other.
            if (++writers != 1 || readers.load() != 0)
              ++faults;
            EXPECT_TRUE(lock.LockedForWriting());
            ++shared;
            // Must happen while the locker still holds the lock. Counted down later, a reader let
            // in at once could still see a writer and report a fault.
            --writers;
          } else {
            tcReadLocker r(lock);
            ++readers;
            if (writers.load() != 0)
              ++faults;
            // The volatile copy keeps the compiler from dropping the read of shared.
            volatile long v = shared;
            (void)v;
            --readers;
          }
        }
      });
    for (auto& th : threads)
      th.join();
  });
  EXPECT_EQ(faults.load(), 0);
  // Six threads with 400 writes each make 2400; a lower value means lost increments.
  EXPECT_EQ(shared, 6 * 2000 / 5);
  EXPECT_FALSE(lock.LockedForWriting());
}

TEST(ReadWriteLock, ReaderWaitsForWriterToLeave) {
  tcReadWriteLock lock;
  std::atomic<bool> readerIn{false};
  lock.LockWrite();
  std::thread reader([&] {
    tcReadLocker r(lock);
    readerIn = true;
  });
  // Once the reader waits for the lock, it has not come in.
  EXPECT_TRUE(Eventually([&] { return lock.GetNumWaitingReaders() == 1; })) << "the reader never waited";
  EXPECT_FALSE(readerIn.load());
  lock.UnlockWrite();
  reader.join();
  EXPECT_TRUE(readerIn.load());
}

TEST(ReadWriteLock, ReentryOnOneThread) {
  // Each case is run on one thread and must not deadlock, even with a
  // writer from another thread waiting at the time.
  struct Case {
    const char* name;
    std::function<void(tcReadWriteLock&)> body;
  };
  const std::vector<Case> cases = {
      {"read inside read",
       [](tcReadWriteLock& l) {
         tcReadLocker a(l);
         tcReadLocker b(l);
         // Nested reads are counted, not merged, so each needs its own release.
         EXPECT_EQ(l.GetReadDepth(), 2);
       }},
      {"read inside write",
       [](tcReadWriteLock& l) {
         tcWriteLocker w(l);
         tcReadLocker r(l);
         EXPECT_TRUE(l.LockedForWriting());
         EXPECT_TRUE(l.IsWritingThread());
       }},
      {"write inside write",
       [](tcReadWriteLock& l) {
         tcWriteLocker a(l);
         {
           tcWriteLocker b(l);
         }
         EXPECT_TRUE(l.LockedForWriting());  // still held by the outer scope
       }},
      {"write inside a lone read",
       [](tcReadWriteLock& l) {
         // The only reader may go on to write without giving up its read lock first. The lockers
         // then release in reverse order, the write before the read.
         tcReadersWriterReadLock r(l);
         tcReadersWriterWriteLock w(l);
         EXPECT_TRUE(l.IsWritingThread());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tcReadWriteLock lock;
    RunOrDeadlock(c.name, [&] { c.body(lock); });
    EXPECT_FALSE(lock.LockedForWriting());
    EXPECT_EQ(lock.GetReadDepth(), 0);
    // Afterwards the lock is entirely free: another thread can write.
    RunOrDeadlock("write afterwards", [&] { tcWriteLocker w(lock); });
  }
}

TEST(ReadWriteLock, ReentrantReadIsNotHeldBackByWaitingWriter) {
  tcReadWriteLock lock;
  std::atomic<bool> writerDone{false};
  RunOrDeadlock("re-entrant read with a writer waiting", [&] {
    lock.LockRead();
    std::thread writer([&] {
      tcWriteLocker w(lock);
      writerDone = true;
    });
    // Without this wait the second LockRead could come before the writer has queued, and the case
    // would not be tested.
    EXPECT_TRUE(Eventually([&] { return lock.GetNumWaitingWriters() == 1; }));
    EXPECT_FALSE(writerDone.load());
    lock.LockRead();  // must not queue behind the writer
    lock.UnlockRead();
    EXPECT_FALSE(writerDone.load());
    // The read depth went 1, 2, 1 and reaches 0 here, which lets the writer in. The join stays
    // inside the timed body so that a stuck writer is reported.
    lock.UnlockRead();
    writer.join();
  });
  EXPECT_TRUE(writerDone.load());
}

TEST(ReadWriteLock, WaitingWriterKeepsNewReadersOut) {
  tcReadWriteLock lock;
  std::atomic<int> order{0};
  std::atomic<int> writerAt{-1}, readerAt{-1};
  lock.LockRead();
  std::thread writer([&] {
    tcWriteLocker w(lock);
    writerAt = order++;
  });
  EXPECT_TRUE(Eventually([&] { return lock.GetNumWaitingWriters() == 1; }));
  std::thread reader([&] {
    tcReadLocker r(lock);
    readerAt = order++;
  });
  EXPECT_TRUE(Eventually([&] { return lock.GetNumWaitingReaders() == 1; })) << "the new reader never waited";
  EXPECT_EQ(order.load(), 0);
  lock.UnlockRead();
  writer.join();
  reader.join();
  EXPECT_EQ(writerAt.load(), 0);
  EXPECT_EQ(readerAt.load(), 1);
}

TEST(ReadWriteLock, UnlockWithoutLockIsIgnored) {
  tcReadWriteLock lock;
  lock.UnlockRead();
  lock.UnlockWrite();
  tcReadLocker r(lock);  // still usable, counts intact
  // Had the stray UnlockRead lowered the count, one read lock would now give 0.
  EXPECT_EQ(lock.GetReadDepth(), 1);
  std::thread other([&] { lock.UnlockRead(); });  // not this thread's lock
  other.join();
  EXPECT_EQ(lock.GetReadDepth(), 1);
}

TEST(Mutex, ExcludesOtherThreadsAndIsReentrant) {
  tcMutex m;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        if (i % 2) {
          tcMutexLocker lock(m);
          ++counter;
        } else {
          // The mutex also works with the standard guard, through lock and unlock members. Both
          // kinds of guard must exclude each other, or the plain counter would miss increments.
          std::lock_guard<tcMutex> lock(m);
          ++counter;
        }
      }
    });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(counter, 40000);
  RunOrDeadlock("mutex re-entry", [&] {
    tcMutexLocker outer(m);
    tcMutexLocker again(m);  // same thread: no wait
    EXPECT_TRUE(m.TryLock());
    std::thread([&] { EXPECT_FALSE(m.TryLock()); }).join();  // others: excluded
    // Pairs with the successful TryLock; the two lockers give back the other two levels at the end
    // of the body.
    m.Unlock();
  });
  // This is another thread than the helper, so one level left behind there would make the attempt
  // fail.
  EXPECT_TRUE(m.TryLock());  // fully released
  m.Unlock();
}

TEST(BackgroundProcessingLocker, ReentrantAndBlocksOtherThreads) {
  ASSERT_TRUE(tcBackgroundProcessingLocker::CanBackgroundProcess());
  std::atomic<bool> otherIn{false};
  std::thread other;
  {
    tcBackgroundProcessingLocker outer;
    {
      tcBackgroundProcessingLocker inner;  // same thread: no wait
      EXPECT_EQ(tcBackgroundProcessingLocker::GetLockDepth(), 2);
    }
    EXPECT_TRUE(tcBackgroundProcessingLocker::IsLocked());
    EXPECT_FALSE(tcBackgroundProcessingLocker::CanBackgroundProcess());
    other = std::thread([&] {
      EXPECT_EQ(tcBackgroundProcessingLocker::GetLockDepth(), 0);
      tcBackgroundProcessingLocker l;
      otherIn = true;
    });
    EXPECT_TRUE(Eventually([] { return tcBackgroundProcessingLocker::GetNumWaiting() == 1; }))
        << "the other thread never waited";
    EXPECT_FALSE(otherIn.load());
  }
  other.join();
  EXPECT_TRUE(otherIn.load());
  EXPECT_FALSE(tcBackgroundProcessingLocker::IsLocked());
  EXPECT_TRUE(tcBackgroundProcessingLocker::CanBackgroundProcess());
}

// A holder waiting for the answer to a call (a client's call to a server
// that may be this process's) lends the lock to the one request naming
// that call's key, never to a plain taker nor to a request naming another
// key or none (another client's); the request holds it re-entrantly, and
// the holder, back from its wait, waits until it is given back. A holder
// that waits for no peer, or for a call without a key, lends nothing; one
// told to lend to any lends to every request asking for a peer in turn.
TEST(BackgroundProcessingLocker, AHolderWaitingForACallLendsTheLockToThatCallsRequestOnly) {
  using L = tcBackgroundProcessingLocker;
  RunOrDeadlock("the lock lent to a request", [] {
    std::atomic<int> stage{0};
    std::atomic<bool> plainIn{false}, otherIn{false}, keylessIn{false};
    std::thread plain, other, keyless, request;
    {
      L held;
      plain = std::thread([&] {
        L l;
        plainIn = true;
      });
      other = std::thread([&] {
        L l(L::kForAPeer, "another call's key");
        otherIn = true;
      });
      keyless = std::thread([&] {
        L l(L::kForAPeer, "");
        keylessIn = true;
      });
      ASSERT_TRUE(Eventually([] { return L::GetNumWaiting() == 3; }));
      {
        L::tcPeerWait noKey("");  // a call to another server: nobody's answer is its
        request = std::thread([&] {
          L borrowed(L::kForAPeer, "the call's key");
          stage = 1;
          {
            L again;  // re-entrant on the borrowing thread
            EXPECT_EQ(L::GetLockDepth(), 2);
          }
          while (stage.load() < 2) std::this_thread::yield();
          stage = 3;
        });
        ASSERT_TRUE(Eventually([] { return L::GetNumWaiting() == 4; })) << "the request did not wait at first";
        EXPECT_EQ(0, stage.load()) << "lent while the holder waited for a call without a key";
      }
      {
        L::tcPeerWait waiting("the call's key");
        ASSERT_TRUE(Eventually([&] { return stage.load() == 1; })) << "not lent to the call's request";
        EXPECT_FALSE(plainIn.load()) << "lent to a plain taker";
        EXPECT_FALSE(otherIn.load()) << "lent to the request of another call";
        EXPECT_FALSE(keylessIn.load()) << "lent to a request of no call";
        stage = 2;
      }
      EXPECT_EQ(3, stage.load()) << "the holder went on while the request had the lock";
      EXPECT_EQ(L::GetLockDepth(), 1);
      EXPECT_EQ(3, L::GetNumWaiting()) << "the others took the lock while the holder held it";
      {
        // A holder with no gate to tell its call's request apart lends to
        // any request asking for a peer, never to a plain taker.
        L::tcPeerWait any("", true);
        ASSERT_TRUE(Eventually([&] { return otherIn.load() && keylessIn.load(); })) << "not lent to any";
        EXPECT_FALSE(plainIn.load()) << "lent to a plain taker";
      }
      EXPECT_EQ(1, L::GetNumWaiting());
    }
    for (std::thread* t : {&request, &plain, &other, &keyless}) t->join();
    EXPECT_TRUE(plainIn.load() && otherIn.load() && keylessIn.load()) << "let go of, the lock is taken in turn";
    EXPECT_FALSE(L::IsLocked());
  });
  {
    L::tcPeerWait notHolding("a key");  // a thread without the lock waits for nobody's sake
    EXPECT_EQ(L::GetLockDepth(), 0);
  }
}

TEST(BackgroundProcessingLocker, PreventCountIsBalanced) {
  using L = tcBackgroundProcessingLocker;
  ASSERT_EQ(L::GetPreventCount(), 0);
  L::AllowBackgroundProcess();  // unmatched: ignored, never negative
  EXPECT_EQ(L::GetPreventCount(), 0);
  L::PreventBackgroundProcess();
  // The value is 1. Two more calls make 3, restoring to 6 leaves 3, restoring to 1 drops two, and
  // the last allow brings it to 0.
  const int before = L::GetPreventCount();
  L::PreventBackgroundProcess();
  L::PreventBackgroundProcess();
  EXPECT_FALSE(L::CanBackgroundProcess());
  L::RestorePreventCount(before + 5);  // never raises it
  EXPECT_EQ(L::GetPreventCount(), 3);
  L::RestorePreventCount(before);  // a failed script's prevents dropped
  EXPECT_EQ(L::GetPreventCount(), 1);
  L::AllowBackgroundProcess();
  EXPECT_TRUE(L::CanBackgroundProcess());
}

TEST(BackgroundProcessingLocker, RefusesWhileLoadAllRuns) {
  using L = tcBackgroundProcessingLocker;
  testsupport::TempDir dir;
  // The log must be open before the refusal, whose line is looked for in the file below.
  ASSERT_TRUE(kwLogInit(dir.wpath() + L"/log.txt"));
  EXPECT_FALSE(L::IsLoadAllRunning());  // off at start
  EXPECT_FALSE(L::RefuseWhileLoadAll(L"Save"));
  L::SetLoadAllRunning(true);
  EXPECT_TRUE(L::IsLoadAllRunning());
  EXPECT_TRUE(L::RefuseWhileLoadAll(L"Save"));
  // This fixed text names OpenDocument, while the logged line carries the action given by the
  // caller, here Save.
  EXPECT_EQ(L::LoadAllRefusalText(),
            L"Abandoning OpenDocument as we are in the middle of a LoadAll and can't abandon it "
            L"safely");
  L::SetLoadAllRunning(false);
  EXPECT_FALSE(L::IsLoadAllRunning());
  // The log is closed before the file is read back.
  kwLogDone();
  std::ifstream in(dir.file("log.txt"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Abandoning Save as we are in the middle of a LoadAll and can't "
                            "abandon it safely"),
            std::string::npos);
}
