/*
 * Holds two mutex-guarded first-in first-out queues, each reached through a function-local static
 * built on first use. Entries go in at the back and come out at the front under the lock. Sizes
 * describe one moment: another thread may change them right after.
 */
#include "network/LinkedModeQueues.h"

void tcServerCallBuffer::Add(std::function<void()> call) {
  // An empty function would throw when RunOne calls it.
  if (!call) return;
  std::lock_guard<std::mutex> guard(m_mutex);
  m_calls.push_back(std::move(call));
}

bool tcServerCallBuffer::RunOne() {
  std::function<void()> call;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_calls.empty()) return false;
    // Taken out under the lock but called without it, so a call may itself Add another; std::mutex
    // is not recursive.
    call = std::move(m_calls.front());
    m_calls.pop_front();
  }
  call();
  return true;
}

bool tcServerCallBuffer::HasPending() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return !m_calls.empty();
}

size_t tcServerCallBuffer::Size() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_calls.size();
}

void tcServerCallBuffer::Clear() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_calls.clear();
}

tcServerCallBuffer& tServerCallBuffer() {
  static tcServerCallBuffer buffer;
  return buffer;
}


void tcCorpusCommandQueue::Push(const std::wstring& command, const std::wstring& param) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_queue.emplace_back(command, param);
}

bool tcCorpusCommandQueue::Fetch(std::wstring& command, std::wstring& param) {
  std::lock_guard<std::mutex> guard(m_mutex);
  // Both strings keep their old values here.
  if (m_queue.empty()) return false;
  command = m_queue.front().first;
  param = m_queue.front().second;
  m_queue.pop_front();
  return true;
}

size_t tcCorpusCommandQueue::Size() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_queue.size();
}

void tcCorpusCommandQueue::Clear() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_queue.clear();
}

tcCorpusCommandQueue& tCorpusCommandQueue() {
  static tcCorpusCommandQueue queue;
  return queue;
}
