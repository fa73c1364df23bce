#pragma once
// Debug scopes and debug flags. A scope adds its name to the calling thread's
// chain of open scopes for its lifetime; the chain goes into error reports.
#include <atomic>
#include <string>

#include "fendcore/base/System.h"

// The debug switches of the log and its scopes (g_DebugSwitches), set at
// start-up from the command line and the preferences.
struct tsDebugSwitches {
  bool bShowDebugInfo = false;
  bool bShowBenchmarkInfo = false;
  bool bShowIDs = false;
  // While non-zero, new scopes are not recorded (raised around bulk parsing).
  std::atomic<unsigned> uPauseDebugContexts{0};
};
extern tsDebugSwitches g_DebugSwitches;

// A function scope, named "Class::Method". The name is not copied: pass a
// string literal.
class tcDebugInfo {
 public:
  explicit tcDebugInfo(const char* name);
  ~tcDebugInfo();
  tcDebugInfo(const tcDebugInfo&) = delete;
  tcDebugInfo& operator=(const tcDebugInfo&) = delete;

 private:
  bool m_bPushed;
};

// A named context; the name is copied.
class tcDebugContext {
 public:
  explicit tcDebugContext(const char* name);
  explicit tcDebugContext(const std::wstring& name);
  ~tcDebugContext();
  tcDebugContext(const tcDebugContext&) = delete;
  tcDebugContext& operator=(const tcDebugContext&) = delete;

 private:
  bool m_bPushed;
};

// The calling thread's open scopes, outermost first, joined by " > ".
std::wstring tDebugContextString();

// A stop-watch for a scope. With a name, the time is logged when the scope
// ends ("<name>: <n> ms").
class tcStopWatchAuto : public tcStopWatch {
 public:
  explicit tcStopWatchAuto(const wchar_t* name = nullptr, tfNow now = &Clock::now);
  ~tcStopWatchAuto();
  tcStopWatchAuto(const tcStopWatchAuto&) = delete;
  tcStopWatchAuto& operator=(const tcStopWatchAuto&) = delete;

 private:
  std::wstring m_sName;
};
