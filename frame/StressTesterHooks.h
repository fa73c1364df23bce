#pragma once
// What the main window asks of the stress tester, installed by the
// composition root: its Tools-menu commands (start, stop, settings; the
// tools show while the stress tester is enabled, tIsStressTestEnabled), the
// test users of a new document, and the path of an untitled document it
// saved. Unset ones are skipped (an unset menu command says that it is not
// available).
#include <functional>
#include <string>

class tcDocument;

struct tsStressTesterHooks {
  std::function<void()> start, stop, options;
  std::function<void(tcDocument* doc)> createTestUsers;
  std::function<void(const std::wstring& path)> autoSaved;
};
tsStressTesterHooks& tStressTesterHooks();

// The name an untitled document is saved under while stress testing runs:
// folder + "MonkeyAuto_" + ISO date + "_" + ISO time with "-" for ":" +
// "_" + five random digits + ".nomyra".
std::wstring tMonkeyAutoSaveName(const std::wstring& folder, const std::wstring& isoDate,
                                 const std::wstring& isoTime, unsigned randomValue);
