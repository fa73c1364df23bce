#pragma once
// Assertions. A failed assertion is logged and reaches the registered
// handler. The handler runs on the main thread only: assertions raised on
// other threads (tcThreads::IsMainThread() false) are queued, and the app
// delivers them from its event loop with tDeliverQueuedAssertions().
#include <cstddef>
#include <string>

class tcAssertHandler {
 public:
  virtual ~tcAssertHandler();
  // expr starts with "[Soft]" for a soft assertion; msg may be null.
  virtual void HandleAssert(const char* file, int line, const char* expr, const wchar_t* msg) = 0;
};

class tcErrorHandlers {
 public:
  // Not owned; null removes the handler.
  static void RegisterAssertHandler(tcAssertHandler* handler);
  static tcAssertHandler* GetAssertHandler();
};

// A hard assertion that failed.
void tAssert(const char* file, int line, const char* expr);
// Checks cond; when it is false, reports "[Soft]" + expr and returns true so
// that the caller takes its fallback path.
bool tSoftAssert(bool cond, const char* file, int line, const char* expr,
                 const wchar_t* msg = nullptr);

#define tASSERT(cond) ((cond) ? (void)0 : tAssert(__FILE__, __LINE__, #cond))
#define tSOFTASSERT(cond, msg) tSoftAssert(static_cast<bool>(cond), __FILE__, __LINE__, #cond, msg)

// Hands the assertions queued by other threads to the handler, in order.
// Call on the main thread; returns how many were delivered.
size_t tDeliverQueuedAssertions();

class tcDev {
 public:
  // Stops in the debugger (SIGTRAP) when one is attached; otherwise logs.
  static void DebugBreak();
  // True when a tracer is attached to this process.
  static bool IsDebuggerAttached();
};
