#pragma once
// The texts of the main window's title and status bar, built from plain
// state so that the window only shows them.
#include <map>
#include <string>
#include <vector>

class tcDocument;

struct tsFrameTitleState {
  std::wstring appName;
  std::wstring stressTestText;  // empty unless a stress test runs
  bool documentOpen = false;
  std::wstring dataSourceName;  // empty for an untitled document
  std::wstring formatName;      // the interchange format it was opened from; empty for own documents
  bool incomplete = false;      // the load stopped before the end of the source
  bool dirty = false;
  std::wstring autoBackupText;
  bool showDebugInfo = false;
  int acLineStatus = -1;  // -1 when the system does not report it
  int timerPeriod = 1;
  bool onBattery = false;
  bool batteryLow = false;
  bool lowPowerMode = false;
};

std::wstring tBuildFrameTitle(const tsFrameTitleState& state);

// Field 1: the logged-on user's name and " [id] ", empty without one.
std::wstring tStatusBarUserText(const tcDocument* doc);

struct tsStatusBarState {
  std::wstring entryCounts;   // entries of each section, or translation units
  std::wstring serverStatus;  // "Server Running (Port n)" or empty
  long long totalEntries = 0;
  bool networkIO = false;     // the open IO type has the multi-user flag
  std::wstring ioTag;         // "cached", "odbc", ...
  std::map<std::wstring, std::wstring> ioStatus;
  bool showWordCount = true;
  std::wstring wordCountText;
};

// Field 2: entry counts, word count, server state and database cache.
std::wstring tStatusBarStateText(const tsStatusBarState& state);

// "Exported to <file>" for the files an export wrote (the first one and
// how many more); empty when it wrote none.
std::wstring tExportDoneText(const std::vector<std::wstring>& files);

// "Server Running (Port n)" while the document server runs, else empty.
std::wstring tServerStatusText(bool running, int port);
