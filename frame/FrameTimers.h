#pragma once
// The main window's three repeating timers (main tick, user-idle tick,
// edit-queue tick): their periods in normal and low-power mode, and the
// rules of the main tick's steps.
//
// On every tick the main tick runs, in this order: the stress tester's step
// (common/StressTester.h; not while entries load on demand; the title
// follows its status while a stress test runs), the watch-folder step
// (tWatchFolderStep, frame/ExportImport.h; not while a document loads),
// emptying the document server's queue of visible log lines, the
// automatic backup, and the status bar's word count.
#include <string>

enum class teFrameTimer { Main, UserIdle, EditQueue };

// The period in milliseconds: main tick 100 (50 in a developer build),
// user-idle tick 250, edit-queue tick 100; in low-power mode 250, 500, 500.
int tFrameTimerPeriod(teFrameTimer timer, bool lowPowerMode, bool devBuild = false);

// The elapsed time the edit queue is told at each edit-queue tick.
inline int tEditQueueElapsed(bool lowPowerMode) { return lowPowerMode ? 500 : 100; }

// The status-bar word count: the selected entry's count in decimal when word
// counts are shown, a document is open, a section window is selected and
// its count is known (0 or more); else empty.
std::wstring tWordCountText(bool showWordCount, bool documentOpen, bool hasSectionWindow, int count);

// What the main tick does with the status bar this time: refresh it at once
// when the word-count text changed, else when a refresh is pending or the
// last one is more than a second ago.
bool tStatusBarRefreshDue(bool wordCountChanged, bool refreshPending, long msSinceRefresh);

// The power check of the main tick: every 20 seconds. Going on battery
// switches low-power mode on; going back to mains power keeps it.
constexpr long kPowerCheckIntervalMs = 20000;
inline bool tPowerCheckDue(long msSinceCheck) { return msSinceCheck > kPowerCheckIntervalMs; }
inline bool tEnterLowPowerMode(bool onBattery, bool lowPowerMode) { return onBattery && !lowPowerMode; }

// The user-idle tick hands the open IO its idle work after more than 30
// seconds without user activity.
constexpr long kUserIdleSeconds = 30;
inline bool tUserIdleDue(long secondsSinceActivity) { return secondsSinceActivity > kUserIdleSeconds; }
