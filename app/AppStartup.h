#pragma once
// Start-up decisions that don't need a window: the folder layout, the main
// window's stored geometry, the low-power choice, and the runner of the
// named start-up steps.
#include <functional>
#include <string>
#include <vector>

#include "fendcore/base/AppFolders.h"

// The folders derived from the executable's folder: sExecPath (the
// executable's folder as it is, ending "/"), sAppPath (the application
// folder), sDataPath (sAppPath + "Data/"), sAppDataPath (sDataPath +
// "Nomyra/") and sLibDataPath (sAppPath + "../LibraryData/" when present,
// else sDataPath). The application folder is the executable's folder, or its
// parent when only the parent holds a "Data" folder.
tsAppFolders tComputeAppFolders(const std::wstring& exeFolder);
// Sets the application, data, product data and library data folders of g_AppFolders.
void tApplyAppFolders(const tsAppFolders& folders);

// The main window's position and size.
struct tsWindowGeometry {
  bool bMaximized = true;
  int x = 0;
  int y = 0;
  int width = 780;
  int height = 585;
};

// The main window's first geometry, before any is stored, on a display
// whose work area is at areaX, areaY and areaWidth by areaHeight: maximized,
// and for when the user restores it a size that suits the screen: the whole
// work area up to 1024 by 768 (the window of 780 by 585 the program once
// opened left an 800 or 1024 pixel wide screen's preview too narrow for its
// toolbar), nine tenths of a larger one, at least 640 by 480, centred in the
// work area, none of it off the screen where the area has room for that.
tsWindowGeometry tFirstWindowGeometry(int areaX, int areaY, int areaWidth, int areaHeight);
// Reads "/Window" maximized, x, y, width and height from the settings (what
// is not stored is taken from first) and logs "Window settings: ...".
// Without settings first is returned.
tsWindowGeometry tReadWindowGeometry(const tsWindowGeometry& first = tsWindowGeometry());
// At least 640 by 480; x and y at least 0, and back to 0 when not less than
// the display's width or height.
tsWindowGeometry tRepairWindowGeometry(tsWindowGeometry g, int displayWidth, int displayHeight);

// Low-power mode applies when asked for on the command line, forced by the
// preference, or when the machine runs on battery or its battery is low.
bool tDecideLowPowerMode(bool commandLine, bool forced, bool onBattery, bool batteryLow);

// The version text (four numbers, major version first) and the major version.
extern const wchar_t* const kAppVersion;
constexpr int kAppMajorVersion = 15;

// The log folder: the user data folder, created when missing; the
// application folder when it can't be created.
std::wstring tChooseLogFolder(const std::wstring& userDataFolder, const std::wstring& appPath);

// The block of system facts written to the log at start-up.
void tLogSystemFacts(bool stressTestsEnabled);

// One named step of start-up; run returns false when start-up cannot go on.
struct tsStartStep {
  const wchar_t* name;
  std::function<bool()> run;
};
// Runs the steps in order, each logged "Start step: <name>" before it runs
// (the steps that run before the log is open, as soon as it is). The first
// that returns false is logged "Start ended at: <name>" (on the standard
// error without a log) and ends the run; the steps after it do not run.
// Returns that step's name, empty when every step ran.
std::wstring tRunStartSteps(const std::vector<tsStartStep>& steps);
