#pragma once
// What the main window asks of the stress tester, installed by the
// composition root: its four Tools-menu entries (shown while the stress
// tester is enabled, tIsStressTestEnabled), the test users of a new
// document, and the path of an untitled document it saved. Unset ones are
// skipped.
#include <functional>
#include <string>

class tcDocument;

namespace frameid {
constexpr int kStressTestStart = 26990;
constexpr int kStressTestStop = 26991;
constexpr int kStressTestEditConfig = 26992;
constexpr int kStressTestOptions = 26993;
}  // namespace frameid

struct tsStressTesterHooks {
  std::function<void()> start, stop, editConfig, options;
  std::function<void(tcDocument* doc)> createTestUsers;
  std::function<void(const std::wstring& path)> autoSaved;
};
tsStressTesterHooks& tStressTesterHooks();

// The name an untitled document is saved under while stress testing runs:
// folder + "MonkeyAuto_" + ISO date + "_" + ISO time with "-" for ":" +
// "_" + five random digits + ".nomyra".
std::wstring tMonkeyAutoSaveName(const std::wstring& folder, const std::wstring& isoDate,
                                 const std::wstring& isoTime, unsigned randomValue);
