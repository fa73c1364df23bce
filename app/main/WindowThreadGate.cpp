#include "app/main/WindowThreadGate.h"

#include <glib.h>

#include "network/ServedGate.h"

namespace {

// The poll the main loop had before ours.
GPollFunc s_pToolkitPoll = nullptr;

// The main loop calls this without its context's lock, with the timeout it
// would block for. A poll that only looks (timeout 0) lets nobody in: the
// toolkit makes those under locks of its own (whether events are pending,
// a yield), which a request may need to post to this thread, and this
// thread would wait for that request to finish. The loop's real waits,
// when it has nothing to do, come with a timeout.
gint PollOutsideTheGate(GPollFD* fds, guint count, gint timeout) {
  if (timeout == 0) return s_pToolkitPoll(fds, count, timeout);
  tcServedGateWait wait;
  return s_pToolkitPoll(fds, count, timeout);
}

}  // namespace

void tInstallWindowThreadGate() {
  if (s_pToolkitPoll) return;
  s_pToolkitPoll = g_main_context_get_poll_func(nullptr);
  if (!s_pToolkitPoll) s_pToolkitPoll = g_poll;
  tServedGateHoldOnThisThread();
  g_main_context_set_poll_func(nullptr, PollOutsideTheGate);
}

void tRemoveWindowThreadGate() {
  if (!s_pToolkitPoll) return;
  g_main_context_set_poll_func(nullptr, s_pToolkitPoll);
  s_pToolkitPoll = nullptr;
  tServedGateLetGo();
}
