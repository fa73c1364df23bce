#pragma once
// Bounded waiting for the corpus tests' worker threads.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace corpustest {

// Waits until cond holds; fails with what when it never does within ms (the
// default is generous: a loaded machine runs external converters slowly).
inline void WaitFor(const std::function<bool()>& cond, const char* what, int ms = 120000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > until) {
      FAIL() << "timed out waiting for " << what;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace corpustest
