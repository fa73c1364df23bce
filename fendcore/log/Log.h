#pragma once
// The application log, "Log64.txt" in the user data folder. Thread-safe:
// every call writes whole lines, and lines from worker threads are kept.
#include <string>

// Opens (truncates) the log file at path. Returns false when it can't be opened;
// logging then goes nowhere but never fails.
bool kwLogInit(const std::wstring& path);
void kwLogDone();
// The path of the open log, or "" when none is open.
std::wstring kwLogPath();

// printf-style, wide. A newline is added when the text lacks one.
void kwLog(const wchar_t* fmt, ...);

class tcLog {
 public:
  static void Log(const wchar_t* fmt, ...);
  // Narrow (UTF-8) text, written as it stands.
  static void LogStr(const char* text, bool newline = true);
};
