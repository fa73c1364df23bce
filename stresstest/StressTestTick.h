#pragma once
// One step of the stress test, run by the main window's main timer: drives
// the open dialog's sub-tester, or waits out a fake-idle period, or (with
// the configured chance) draws an action by weight or takes a due
// programmed action, announces it ("DO:" and its name), performs it and
// runs the consistency checks. GUI thread only.
#include <functional>
#include <string>

// What the step needs of the program; the window part of the stress tester
// fills it. Unset members are skipped (no document step, no action).
struct tsStressTickEnv {
  // Milliseconds since the user's last activity.
  std::function<long()> idleMs;
  // The step for "no document open" (after its log line and its draw):
  // opens the configured data source, or makes a new document.
  std::function<void()> noDocument;
  // Performs the action with the id.
  std::function<void(int id)> perform;
  // Shows the action's name in the main window's status bar.
  std::function<void(const std::wstring& name)> statusText;
};
tsStressTickEnv& tStressTickEnv();

void StressTestTick();
