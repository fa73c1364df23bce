#include "fendcore/work/WorkQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fendcore/base/Threads.h"

using namespace std::chrono_literals;

namespace {

struct Counters {
  std::atomic<int> entered{0};  // items a worker has begun
  std::atomic<int> runs{0};
  std::atomic<int> deleted{0};
  // Unguarded, so it may be read only after the worker has been joined.
  std::vector<int> order;  // written by the single worker only
};

class RecordWork : public tcWork {
 public:
  RecordWork(Counters& c, int index, tcAutoResetEvent* gate = nullptr, bool fail = false)
      : m_c(c), m_index(index), m_gate(gate), m_fail(fail) {}
  ~RecordWork() override { ++m_c.deleted; }
  bool DoWork() override {
    ++m_c.entered;
    if (m_gate)
      m_gate->Wait();
    ++m_c.runs;
    m_c.order.push_back(m_index);
    m_done = true;
    if (m_fail)
      throw std::runtime_error("work failed");
    return true;
  }
  int m_index;
  bool m_done = false;

 private:
  Counters& m_c;
  tcAutoResetEvent* m_gate;
  bool m_fail;
};

// Pops until n items came back (bounded wait).
std::vector<RecordWork*> PopAll(tcWorkQueue& q, size_t n) {
  std::vector<RecordWork*> out;
  // Pops and pauses share the 4000 turns: fetching 2000 items leaves 2000 pauses of 1 ms. The list
  // may come back short, so callers check its size. The caller owns the items in it.
  for (int i = 0; i < 4000 && out.size() < n; ++i) {
    if (tcWork* w = q.PopResult())
      out.push_back(static_cast<RecordWork*>(w));
    else
      std::this_thread::sleep_for(1ms);
  }
  return out;
}

}  // namespace

TEST(WorkQueue, OneWorkerRunsItemsInOrderUnderLoad) {
  Counters c;
  const int n = 2000;
  {
    tcWorkQueue q;
    EXPECT_TRUE(q.IsFinished());
    EXPECT_EQ(q.PopResult(), nullptr);
    // Half queued before the start, half while the worker runs.
    for (int i = 0; i < n / 2; ++i)
      q.EnqueueWork(new RecordWork(c, i));
    EXPECT_FALSE(q.IsFinished());
    ASSERT_TRUE(q.Start(1, 0));
    EXPECT_FALSE(q.Start(1, 0));  // runs already
    for (int i = n / 2; i < n; ++i)
      q.EnqueueWork(new RecordWork(c, i));
    // A null item is ignored; otherwise the queue would not be finished after n results.
    q.EnqueueWork(nullptr);
    std::vector<RecordWork*> done = PopAll(q, n);
    ASSERT_EQ(done.size(), size_t(n));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(done[i]->m_index, i);
      EXPECT_TRUE(done[i]->m_done);
      delete done[i];
    }
    EXPECT_TRUE(q.IsFinished());
    EXPECT_EQ(q.PopResult(), nullptr);
  }
  // The queue has been destroyed by now and its worker joined, which makes the plain vector
  // readable here.
  ASSERT_EQ(c.order.size(), size_t(n));
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(c.order[i], i);
  EXPECT_EQ(c.deleted.load(), n);
}

TEST(WorkQueue, SeveralWorkersRunEachItemOnce) {
  struct Tally : tcWork {
    explicit Tally(std::atomic<int>* hits) : m_hits(hits) {}
    bool DoWork() override {
      m_hits->fetch_add(1);
      return true;
    }
    std::atomic<int>* m_hits;
  };
  const int n = 3000;
  // One counter for each item, so an item run twice cannot make up for one that was skipped.
  std::vector<std::atomic<int>> hits(n);
  tcWorkQueue q;
  ASSERT_TRUE(q.Start(4, 0));
  for (int i = 0; i < n; ++i)
    q.EnqueueWork(new Tally(&hits[i]));
  int popped = 0;
  for (int i = 0; i < 10000 && popped < n; ++i) {
    while (tcWork* w = q.PopResult()) {
      delete w;
      ++popped;
    }
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(popped, n);
  EXPECT_TRUE(q.IsFinished());
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(hits[i].load(), 1) << i;
}

TEST(WorkQueue, DeletingStopsAndJoinsWithItemsPending) {
  // The first item blocks until released; the queue is deleted meanwhile.
  // The running item finishes, the pending ones are deleted unrun, and the
  // finished-but-unpopped items are deleted too.
  struct Case {
    const char* name;
    bool started;
  };
  for (const Case& cs : {Case{"started", true}, Case{"never started", false}}) {
    SCOPED_TRACE(cs.name);
    Counters c;
    tcAutoResetEvent gate;
    auto q = std::make_unique<tcWorkQueue>();
    q->EnqueueWork(new RecordWork(c, 0));
    q->EnqueueWork(new RecordWork(c, 1, &gate));
    for (int i = 2; i < 100; ++i)
      q->EnqueueWork(new RecordWork(c, i));
    if (cs.started) {
      ASSERT_TRUE(q->Start(1, 0));
      // Item 0 done and item 1 taken by the worker, waiting at the gate:
      // until the worker has taken it, the deletion would drop it unrun.
      for (int i = 0; i < 5000 && c.entered.load() < 2; ++i)
        std::this_thread::sleep_for(1ms);
      ASSERT_EQ(c.entered.load(), 2) << "the worker never reached the gated item";
      ASSERT_EQ(c.runs.load(), 1);
    }
    std::thread deleter([&] { q.reset(); });
    // The queue drops its unstarted items before it joins the worker.
    for (int i = 0; i < 2000 && c.deleted.load() < 98; ++i)
      std::this_thread::sleep_for(1ms);
    EXPECT_GE(c.deleted.load(), 98);
    gate.Set();
    deleter.join();
    EXPECT_EQ(c.runs.load(), cs.started ? 2 : 0);
    EXPECT_EQ(c.deleted.load(), 100);
  }
}

TEST(WorkQueue, FailingItemIsHandedBackAndQueueGoesOn) {
  Counters c;
  tcWorkQueue q;
  q.EnqueueWork(new RecordWork(c, 0, nullptr, true));
  q.EnqueueWork(new RecordWork(c, 1));
  ASSERT_TRUE(q.Start(0, 0));  // fewer than one worker counts as one
  std::vector<RecordWork*> done = PopAll(q, 2);
  ASSERT_EQ(done.size(), 2u);
  // The item that threw comes back like the others and keeps its place ahead of the next.
  EXPECT_EQ(done[0]->m_index, 0);
  EXPECT_EQ(done[1]->m_index, 1);
  for (RecordWork* w : done)
    delete w;
}
