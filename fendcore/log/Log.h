#pragma once
// The application log, "Log64.txt" in the user data folder. Thread-safe:
// every call writes whole lines, and lines from worker threads are kept.
// Text written without a line end (kwLogN, LogStr without newline) waits in
// a per-thread buffer and starts that thread's next line, so threads never
// interleave inside a line. Indentation is per thread.
#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

// Opens (truncates) the log file at path, or, while another running
// instance holds that log, "<name> (2)<ext>" and so on (kwLogPath says which).
// Returns false when it can't be opened; logging then goes nowhere but never
// fails.
bool kwLogInit(const std::wstring& path);
void kwLogDone();
// The path of the open log, or "" when none is open.
std::wstring kwLogPath();

// printf-style, wide. A newline is added when the text lacks one.
void kwLog(const wchar_t* fmt, ...);
// printf-style, wide, without a line end: the text starts the next line.
void kwLogN(const wchar_t* fmt, ...);
// printf-style, wide: an error line, "ERROR: " followed by the text.
void kwLogError(const wchar_t* fmt, ...);
// printf-style, wide: a warning line, "WARNING: " followed by the text, for
// the log's reader only. A warning the user must see goes to the reporter of
// the call (fendcore/io/Reporter.h) or to a message.
void kwLogWarning(const wchar_t* fmt, ...);
// printf-style, wide: a warning line as kwLogWarning writes it; the log also
// keeps the text for whoever shows the warnings (kwVisibleWarnings):
// nothing is called back.
void kwLogVisibleWarning(const wchar_t* fmt, ...);

// The visible warnings: how many were logged since the program started, and
// the texts of those from number `from` on that are still kept (the latest
// kKeptVisibleWarnings), oldest first, with the number the next one will
// have in *next. Any thread.
constexpr size_t kKeptVisibleWarnings = 1000;
size_t kwVisibleWarningCount();
std::vector<std::wstring> kwVisibleWarnings(size_t from, size_t* next = nullptr);

// Indentation of the calling thread's lines, two spaces per level.
void kwLogIndentInc();
void kwLogIndentDec();

// Logs "<name>{" and indents for the scope; unindents and logs "}" at its end.
class tcLogIndentHelper {
 public:
  explicit tcLogIndentHelper(const char* name);
  ~tcLogIndentHelper();
  tcLogIndentHelper(const tcLogIndentHelper&) = delete;
  tcLogIndentHelper& operator=(const tcLogIndentHelper&) = delete;
};

// Saves a copy of the log, headed by the time (0: now), title, GUID text and
// the chain of open debug scopes, to a new file in the "ErrorLogs" folder of
// the user data folder. Returns the file's path, or "" when it can't be saved.
std::wstring kwSaveErrorLog(time_t when = 0, const std::wstring& title = std::wstring(),
                            const std::wstring& guid = std::wstring());

class tcLog {
 public:
  static void Log(const wchar_t* fmt, ...);
  // Narrow (UTF-8) text; without newline it starts the thread's next line.
  static void LogStr(const char* text, bool newline = true);
};
