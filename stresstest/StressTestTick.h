#pragma once
// One step of the stress test, run by the main window's main timer: drives
// the open dialog's sub-tester, or waits out a fake-idle period, or (with
// the configured chance) draws an action by weight or takes a due
// programmed action, announces it ("DO:" and its name), performs it and
// runs the consistency checks. What it needs of the windows (the document
// the main window shows, idle time, the no-document step, performing an
// action on that document, the status bar) comes through
// tiStressTestWindows. GUI thread only.
void StressTestTick();
