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
// Database reconnects in progress while a stress test runs: the stress
// tester takes no step while one is (an end without a begin is ignored).
void tBeginStressTestReconnect();
void tEndStressTestReconnect();
int tGetStressTestReconnects();
