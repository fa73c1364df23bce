#pragma once
// The window part of the stress tester: sets the system up at start-up and
// connects it to the main window (its tick, title, close, Tools menu and
// log-on), and performs the actions of the tick that act on windows.
#include <string>

// Sets the stress-test system up (configuration file, options) and
// installs every connection. force: the command line enabled stress
// testing, or a developer run. Returns whether the system is enabled.
bool tInstallStressTester(const std::wstring& configPath, bool force);

// Performs the action with the id (the tick's dispatch).
void tPerformMonkeyAction(int id);
