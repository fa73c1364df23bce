#pragma once
// The stress test's state, readable by every part of the program: whether
// a run is on, how many runs were started in this process, and a request
// to stop that the running test takes up at its next step. The stress-test
// system sets it; error reports and the main window read it.

void tSetStressTestRunning(bool on);
// Whether the stress tester was enabled at start-up (its menu entries and
// tools show then).
void tSetStressTestEnabled(bool on);
bool tIsStressTestEnabled();
bool tIsStressTestRunning();
int tGetStressTestStarts();
void tRequestStressTestStop();
// True once after each request.
bool tTakeStressTestStopRequest();

#include <functional>
#include <string>

// Modal dialogs that carry a tester of their own while a stress test runs
// (the structure dialog, the cross-reference editor): a dialog calls attach
// with its kind and itself when it opens and detach with the answer when it
// closes. The stress tester installs both; unset, attach answers null and
// detach does nothing.
struct tsStressDialogHooks {
  std::function<void*(const std::string& kind, void* dialog)> attach;
  std::function<void(void* tester)> detach;
};
tsStressDialogHooks& tStressDialogHooks();
