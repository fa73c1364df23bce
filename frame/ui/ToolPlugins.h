#pragma once
// The built-in tools of the Tools menu. The main window registers them at
// construction (and installs the tool host the tools reach it through) and
// unregisters them when it goes.
#include <string>

class wxBitmap;
class wxDateTime;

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
// Gives the registered tools, and the submenus they stand in, their labels
// in the interface language now chosen; the Tools menu is built again
// after (CMenusPart::UILangChanged).
void tRelabelToolPlugins();

// The screenshot tool's file: bitmap as a PNG in folder, named by when
// (tScreenshotName), or the first free "<name> (2).png", "(3)", ... when
// that name is taken: an earlier screenshot is never replaced. The path
// written, "" when none was.
std::wstring tSaveScreenshot(const wxBitmap& bitmap, const std::wstring& folder, const wxDateTime& when);
