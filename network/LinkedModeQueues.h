#pragma once
// The two queues between the linked-mode server's thread and the GUI
// thread: calls the server hands to the GUI thread, and the corpus tool's
// commands waiting to be fetched by the tool.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

// Calls the linked-mode server hands to the GUI thread. Any thread adds;
// only the GUI thread's idle handler runs them, one per pass, in order.
class tcServerCallBuffer {
 public:
  void Add(std::function<void()> call);
  // Runs the oldest call, outside the lock. False when there was none.
  bool RunOne();
  bool HasPending() const;
  size_t Size() const;
  void Clear();

 private:
  mutable std::mutex m_mutex;
  std::deque<std::function<void()>> m_calls;
};

// The program's one buffer.
tcServerCallBuffer& tServerCallBuffer();

// The corpus tool's first-in first-out command queue (command, parameter).
// Filled on the GUI thread, emptied by the linked-mode server's thread.
class tcCorpusCommandQueue {
 public:
  void Push(const std::wstring& command, const std::wstring& param);
  // Takes the oldest pair; false when empty.
  bool Fetch(std::wstring& command, std::wstring& param);
  size_t Size() const;
  void Clear();

 private:
  mutable std::mutex m_mutex;
  std::deque<std::pair<std::wstring, std::wstring>> m_queue;
};
tcCorpusCommandQueue& tCorpusCommandQueue();
