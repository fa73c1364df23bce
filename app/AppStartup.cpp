/*
 * Works out the program's folders, settles the main window's geometry and runs the named start-up
 * steps until one fails. Computing the folders changes nothing global: tApplyAppFolders has to
 * copy the result into g_AppFolders before code that reads it, such as tLocalisationInit, runs.
 * For the window, the first geometry supplies the defaults for reading the settings, and the
 * repair then corrects what was read.
 */
#include "app/AppStartup.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/log/Log.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/settings/Config.h"


namespace {
// An empty path stays empty; adding the slash would turn it into the root folder "/".
std::wstring WithSlash(std::wstring s) {
  if (!s.empty() && s.back() != L'/') s += L'/';
  return s;
}
}  // namespace

tsAppFolders tComputeAppFolders(const std::wstring& exeFolder) {
  tsAppFolders f;
  f.sExecPath = WithSlash(exeFolder);
  // The names below are appended without a separator, so this result has to end in "/".
  f.sAppPath = tFindApplicationFolder(exeFolder);
  f.sDataPath = f.sAppPath + L"Data/";
  f.sAppDataPath = f.sDataPath + L"Nomyra/";
  f.sLibDataPath = tFolderExists(f.sAppPath + L"../LibraryData") ? f.sAppPath + L"../LibraryData/" : f.sDataPath;
  return f;
}

void tApplyAppFolders(const tsAppFolders& folders) {
  g_AppFolders.sAppPath = folders.sAppPath;
  g_AppFolders.sDataPath = folders.sDataPath;
  g_AppFolders.sAppDataPath = folders.sAppDataPath;
  g_AppFolders.sLibDataPath = folders.sLibDataPath;
}

// A work area of 1920 by 1040 at 0, 0 gives nine tenths each way, 1728 by 936, placed at 96, 52.
// On an area narrower than 640 the max with 0 keeps the window's left edge at the area's.
tsWindowGeometry tFirstWindowGeometry(int areaX, int areaY, int areaWidth, int areaHeight) {
  auto suited = [](int area, int whole, int least) {
    const int size = area <= whole ? area : area * 9 / 10;
    return std::max(size, least);
  };
  tsWindowGeometry g;
  g.bMaximized = true;
  g.width = suited(areaWidth, 1024, 640);
  g.height = suited(areaHeight, 768, 480);
  g.x = areaX + std::max(0, (areaWidth - g.width) / 2);
  g.y = areaY + std::max(0, (areaHeight - g.height) / 2);
  return g;
}

tsWindowGeometry tReadWindowGeometry(const tsWindowGeometry& first) {
  tcConfig* cfg = tApp()->Settings();
  tsWindowGeometry g = first;
  if (cfg) {
    cfg->SetPath(L"/Window");
    cfg->Read(L"maximized", &g.bMaximized, first.bMaximized);
    cfg->Read(L"x", &g.x, first.x);
    cfg->Read(L"y", &g.y, first.y);
    cfg->Read(L"width", &g.width, first.width);
    cfg->Read(L"height", &g.height, first.height);
    // The settings object is shared and keeps its current path, so the path goes back to the root
    // for the next user.
    cfg->SetPath(L"/");
  }
  kwLog(L"Window settings: %ls (%d %d, %d %d)", g.bMaximized ? L"Maximized" : L"Not maximized", g.x, g.y,
        g.width, g.height);
  return g;
}

tsWindowGeometry tRepairWindowGeometry(tsWindowGeometry g, int displayWidth, int displayHeight) {
  g.width = std::max(g.width, 640);
  g.height = std::max(g.height, 480);
  g.x = std::max(g.x, 0);
  g.y = std::max(g.y, 0);
  if (g.x >= displayWidth) g.x = 0;
  if (g.y >= displayHeight) g.y = 0;
  return g;
}

bool tDecideLowPowerMode(bool commandLine, bool forced, bool onBattery, bool batteryLow) {
  return commandLine || forced || onBattery || batteryLow;
}

const wchar_t* const kAppVersion = L"15.0.0.0";

std::wstring tChooseLogFolder(const std::wstring& userDataFolder, const std::wstring& appPath) {
  if (!userDataFolder.empty() && tEnsureFolderTreeExists(userDataFolder)) return WithSlash(userDataFolder);
  return WithSlash(appPath);
}

std::wstring tRunStartSteps(const std::vector<tsStartStep>& steps) {
  // Steps that run before the log is open are logged as soon as it is.
  std::vector<const wchar_t*> unlogged;
  const auto flush = [&unlogged] {
    if (unlogged.empty() || kwLogPath().empty()) return;
    for (const wchar_t* name : unlogged) kwLog(L"Start step: %ls", name);
    unlogged.clear();
  };
  for (const tsStartStep& step : steps) {
    flush();
    if (kwLogPath().empty())
      unlogged.push_back(step.name);
    else
      kwLog(L"Start step: %ls", step.name);
    // A step without a function counts as failed; calling an empty std::function would throw.
    const bool ok = step.run && step.run();
    // The step may have opened the log, so the held names go out now, ahead of any failure line.
    flush();
    if (!ok) {
      // Without a log the failure still reaches whoever started the program.
      if (kwLogPath().empty())
        std::fwprintf(stderr, L"Start ended at: %ls\n", step.name);
      else
        kwLog(L"Start ended at: %ls", step.name);
      return step.name;
    }
  }
  return std::wstring();
}
