#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "fendcore/registry/LiveObjects.h"
#include "fendcore/work/Locks.h"
#include "fendcore/work/WorkQueue.h"

// Read locks on one lock from several threads at once (documents are read
// this way by searches and server requests).
static void BM_ReadLockShared(benchmark::State& state) {
  static tcReadWriteLock lock;
  for (auto _ : state) {
    tcReadLocker r(lock);
    benchmark::DoNotOptimize(&lock);
  }
}
BENCHMARK(BM_ReadLockShared)->Threads(1)->Threads(4);

static void BM_ReadLockReentrant(benchmark::State& state) {
  tcReadWriteLock lock;
  tcReadLocker outer(lock);
  for (auto _ : state) {
    tcReadLocker r(lock);
    benchmark::DoNotOptimize(&lock);
  }
}
BENCHMARK(BM_ReadLockReentrant);

// Handle round trip of a link: register, text, resolve, unregister, with
// many other objects live.
static void BM_LiveObjectRoundTrip(benchmark::State& state) {
  std::vector<int> others(size_t(state.range(0)));
  for (int& o : others)
    tcLiveObjects::Register(&o, tLiveNode);
  int obj = 0;
  bool resolved = true;
  for (auto _ : state) {
    tcLiveObjects::Register(&obj, tLiveInterface);
    const std::wstring text = tPointerToStringDec(&obj);
    void* back = tcStringConv::StringDecToPointer(text, tLiveInterface);
    benchmark::DoNotOptimize(back);
    resolved = resolved && back == &obj;
    tcLiveObjects::Unregister(&obj);
  }
  if (!resolved) state.SkipWithError("a link's text did not resolve to the object it was made of");
  for (int& o : others)
    tcLiveObjects::Unregister(&o);
}
BENCHMARK(BM_LiveObjectRoundTrip)->Arg(10)->Arg(100000);

namespace {
std::atomic<long> g_nDone{0};
struct NoWork : tcWork {
  bool DoWork() override { return ++g_nDone, true; }
};
}  // namespace

// Items through a one-worker queue: enqueue a batch, pop them all back.
static void BM_WorkQueueThroughput(benchmark::State& state) {
  tcWorkQueue q;
  q.Start(1, 0);
  const int batch = int(state.range(0));
  g_nDone = 0;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i)
      q.EnqueueWork(new NoWork);
    for (int got = 0; got < batch;) {
      if (tcWork* w = q.PopResult()) {
        delete w;
        ++got;
      }
    }
  }
  if (g_nDone != (long)state.iterations() * batch) state.SkipWithError("not every item came back done by the worker");
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_WorkQueueThroughput)->Arg(1000);
