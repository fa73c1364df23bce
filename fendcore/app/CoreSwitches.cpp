#include "fendcore/app/CoreSwitches.h"

#include "fendcore/app/AppContext.h"

#include <atomic>

tcKeepTimestamps::tcKeepTimestamps() : tcKeepTimestamps(tApp()->Switches()) {}

bool tsSuperuserSettings::bAllowAddChildWithNoChildRelation = false;

namespace {
// How many scopes suspend the edit events, counted across threads.
std::atomic<int> g_nSuspendEditEvents{0};
}

bool tsSuperuserSettings::EditEventsSuspended() { return g_nSuspendEditEvents.load() > 0; }

void tsSuperuserSettings::PushSuspendEditEvents() { ++g_nSuspendEditEvents; }

void tsSuperuserSettings::PopSuspendEditEvents() {
  int n = g_nSuspendEditEvents.load();
  // A failed exchange reloads n, so the test against 0 is repeated with the fresh count and
  // unmatched pops cannot make it negative.
  while (n > 0 && !g_nSuspendEditEvents.compare_exchange_weak(n, n - 1)) {
  }
}
