/*
 * Moves work items from a pending list through the worker threads to a finished list; one mutex
 * guards both lists, the running count and the stop flag. The queue owns an item from EnqueueWork
 * until PopResult or TakePending hands it out. Items run outside the mutex, so they do not hold up
 * producers or the polling owner.
 */
#include "fendcore/work/WorkQueue.h"

#include <exception>
#include <system_error>

#include "fendcore/log/Log.h"

tcWorkQueue::~tcWorkQueue() {
  std::deque<tcWork*> unrun;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Set under the mutex, so that a worker cannot test the flag, miss the change and then sleep
    // through the notify.
    m_bStopping = true;
    unrun.swap(m_pending);
  }
  m_cv.notify_all();
  for (tcWork* w : unrun)
    delete w;
  for (std::thread& t : m_threads)
    t.join();
  // No lock is needed: the workers are joined, and an item that was still running is in this list
  // by now.
  for (tcWork* w : m_finished)
    delete w;
}

bool tcWorkQueue::Start(int threads, int flags) {
  (void)flags;
  std::lock_guard<std::mutex> guard(m_mutex);
  if (!m_threads.empty() || m_bStopping)
    return false;
  if (threads < 1)
    threads = 1;
  try {
    for (int i = 0; i < threads; ++i)
      m_threads.emplace_back([this] { WorkerLoop(); });
  } catch (const std::system_error&) {
    kwLog(L"tcWorkQueue::Start: could not start worker thread %d of %d",
          int(m_threads.size()) + 1, threads);
    // With 4 threads asked for and the third failing, the log says 3 of 4 and the result is true,
    // as two workers can serve the queue.
    return !m_threads.empty();
  }
  return true;
}

void tcWorkQueue::EnqueueWork(tcWork* work) {
  if (!work)
    return;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_bStopping) {
      delete work;
      return;
    }
    m_pending.push_back(work);
  }
  m_cv.notify_one();
}

tcWork* tcWorkQueue::PopResult() {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (m_finished.empty())
    return nullptr;
  tcWork* w = m_finished.front();
  m_finished.pop_front();
  return w;
}

bool tcWorkQueue::IsFinished() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_pending.empty() && m_nRunning == 0;
}

bool tcWorkQueue::IsStarted() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return !m_threads.empty();
}

void tcWorkQueue::WorkerLoop() {
  std::unique_lock<std::mutex> guard(m_mutex);
  for (;;) {
    m_cv.wait(guard, [this] { return m_bStopping || !m_pending.empty(); });
    if (m_bStopping)
      return;
    tcWork* w = m_pending.front();
    m_pending.pop_front();
    ++m_nRunning;
    guard.unlock();
    // An exception leaving the thread function would end the process. A failed item goes to the
    // finished list like the others.
    try {
      w->DoWork();
    } catch (const std::exception& e) {
      kwLog(L"tcWorkQueue: a work item failed: %s", e.what());
    } catch (...) {
      kwLog(L"tcWorkQueue: a work item failed");
    }
    guard.lock();
    // Both changes share one hold of the mutex, so once IsFinished is true the last item can
    // already be popped.
    --m_nRunning;
    m_finished.push_back(w);
  }
}

std::vector<tcWork*> tcWorkQueue::TakePending() {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<tcWork*> out(m_pending.begin(), m_pending.end());
  m_pending.clear();
  return out;
}
