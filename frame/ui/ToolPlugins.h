#pragma once
// The built-in tools of the Tools menu. The main window registers them at
// construction (and installs the tool host the tools reach it through) and
// unregisters them when it goes.

// Which of the conditional tools are registered.
struct tsToolConditions {
  bool stressTests = false;     // the stress-test system is enabled
  bool experimental = false;    // "/App" "Experimental"
  bool developerTools = false;  // "/App" "DeveloperTools"
  bool devBuild = false;        // a developer run
};
// As the preferences and the program say now.
tsToolConditions tCurrentToolConditions();

void tRegisterToolPlugins(const tsToolConditions& conditions);
void tRegisterToolPlugins();
void tUnregisterToolPlugins();
