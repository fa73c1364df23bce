#pragma once
// Debug scopes and debug flags. A scope adds its name to the calling thread's
// chain of open scopes for its lifetime; the chain goes into error reports.
#include <atomic>
#include <string>

#include "fendcore/base/System.h"

extern bool g_bShowDebugInfo;
extern bool g_bShowBenchmarkInfo;
extern bool g_bShowIDs;

// While non-zero, new scopes are not recorded (raised around bulk parsing).
extern std::atomic<unsigned> g_uPauseDebugContexts;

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
  explicit tcStopWatchAuto(const wchar_t* name = nullptr);
  ~tcStopWatchAuto();
  tcStopWatchAuto(const tcStopWatchAuto&) = delete;
  tcStopWatchAuto& operator=(const tcStopWatchAuto&) = delete;

 private:
  std::wstring m_sName;
};
