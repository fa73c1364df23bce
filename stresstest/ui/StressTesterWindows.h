#pragma once
// The window part of the stress tester: sets the system up at start-up,
// performs the actions of the tick that act on windows, and implements the
// services through which the rest of the program reaches the stress tester
// (common/StressTester.h) and the stress tester reaches the main window
// (tiStressTestWindows, stresstest/StressTests.h).
#include <memory>
#include <string>

class tiStressTester;
class tiStressTestWindows;

// Sets the stress-test system up (configuration file, options). force: the command line
// enabled stress testing, or a developer run. Returns whether the system is
// enabled.
bool tInstallStressTester(const std::wstring& configPath, bool force);

// Performs the action with the id (the tick's dispatch).
void tPerformMonkeyAction(int id);

// The implementations of the two services that the composition root
// installs.
std::shared_ptr<tiStressTester> tMakeStressTester();
std::shared_ptr<tiStressTestWindows> tMakeStressTestWindows();
