#include "fendcore/app/StressTestState.h"

#include <atomic>

namespace {
// Whether a stress test runs, was asked to stop, how often it started and its reconnects: one per process.
std::atomic<bool> g_bRunning{false};
std::atomic<bool> g_bStopRequested{false};
std::atomic<int> g_nStarts{0};
std::atomic<bool> g_bEnabled{false};
std::atomic<int> g_nReconnects{0};
}  // namespace

void tSetStressTestRunning(bool on) {
  if (!on) {
    g_bRunning.store(false);
    return;
  }
  if (!g_bRunning.exchange(true)) ++g_nStarts;
}

bool tIsStressTestRunning() { return g_bRunning.load(); }

void tSetStressTestEnabled(bool on) { g_bEnabled.store(on); }
bool tIsStressTestEnabled() { return g_bEnabled.load(); }

int tGetStressTestStarts() { return g_nStarts.load(); }

void tRequestStressTestStop() { g_bStopRequested.store(true); }

bool tTakeStressTestStopRequest() { return g_bStopRequested.exchange(false); }

void tBeginStressTestReconnect() { ++g_nReconnects; }

void tEndStressTestReconnect() {
  int n = g_nReconnects.load();
  while (n > 0 && !g_nReconnects.compare_exchange_weak(n, n - 1)) {
  }
}

int tGetStressTestReconnects() { return g_nReconnects.load(); }
