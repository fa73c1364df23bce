#pragma once
// Background work: items run on the worker threads of a queue, in the order
// they were queued; the owner polls for finished items without waiting.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class tcWork {
 public:
  tcWork() = default;
  virtual ~tcWork() = default;
  tcWork(const tcWork&) = delete;
  tcWork& operator=(const tcWork&) = delete;
  // Runs on a worker thread. The item keeps its results in its own fields;
  // the owner reads them after PopResult hands the item back.
  virtual bool DoWork() = 0;
};

class tcWorkQueue {
 public:
  tcWorkQueue() = default;
  // Stops the queue: items not yet started are deleted unrun, an item that
  // is running is finished first, the worker threads are joined, and
  // finished items that were never popped are deleted.
  ~tcWorkQueue();
  tcWorkQueue(const tcWorkQueue&) = delete;
  tcWorkQueue& operator=(const tcWorkQueue&) = delete;

  // Starts threads worker threads (fewer than 1 counts as 1). No flags are
  // defined yet; pass 0. False when the queue runs already or a thread could
  // not be made.
  bool Start(int threads = 1, int flags = 0);
  // Queues an item and takes ownership of it. Items queued before Start run
  // once the queue starts. Null is ignored.
  void EnqueueWork(tcWork* work);
  // A finished item (the earliest to finish), handed back to the caller, or
  // null when none has finished. Never waits.
  tcWork* PopResult();
  // Takes the items that have not started yet out of the queue and hands
  // them to the caller, in queue order. An item that is running finishes.
  std::vector<tcWork*> TakePending();
  // True when no item is waiting or running.
  bool IsFinished() const;
  bool IsStarted() const;

 private:
  void WorkerLoop();

  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  std::deque<tcWork*> m_pending;
  std::deque<tcWork*> m_finished;
  std::vector<std::thread> m_threads;
  int m_nRunning = 0;
  bool m_bStopping = false;
};
