#pragma once
// The tests' bounded wait for another thread: at most ten seconds, false
// when done() never came true.
#include <chrono>
#include <functional>
#include <thread>

inline bool tWaitFor(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::yield();
  }
  return true;
}
