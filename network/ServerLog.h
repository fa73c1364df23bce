#pragma once
// The server log: one printf-style line per call, from any thread, into
// "<base>64.txt" in the user data folder (beside the application log), the
// application log, and, while visible logging is on, a queue of at most
// 1000 lines that the main window empties. The file is appended to across
// runs and rotates at 16 MiB, keeping one older file ("<base>64.old.txt").
// Lines: "YYYYMMDD HH:MM:SS|text". The file is readable by its owner only
// (0600, also an older file that is appended to). A file that another
// program's server logging under the same name rotated away is not rotated
// again: the lines go on in the file now at the path. Lines the disk does
// not take are told once, naming the file, as a visible warning.
//
// What a caller sends is logged cut (tServerLogCut), session ids only by
// their first four characters (tServerLogSessionID), passwords never.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

void tServerLog(const wchar_t* fmt, ...);
// The per-request lines of the envelope: kept by the request's thread and
// written together by tServerLogRequestEnd, only into the file (flushed at
// most every 200 ms) and the visible queue, not the application log; not
// even formatted while neither is open.
void tServerLogRequest(const wchar_t* fmt, ...);
// A request line already made, in UTF-8 (nothing kept while neither is open).
void tServerLogRequestText(std::string line8);
void tServerLogRequestEnd();
// Whether the file or the visible queue is open: what a request line costs
// to make need not be spent otherwise.
bool tServerLogActive();

// Opens the file (base name made a valid file name; empty gives
// "ServerLog", and so does one that names the application log, with a
// visible warning); nothing when one is open. False when it cannot be
// opened.
bool tServerLogStart(const std::wstring& baseName);
void tServerLogStop();
// The path of the open file ("" when none).
std::wstring tServerLogPath();
// The file name for a base name ("ServerLog64.txt" for an empty one).
std::wstring tServerLogFileName(const std::wstring& baseName);

void tServerLogSetVisible(bool on);
bool tServerLogVisible();
// Takes every queued visible line out (oldest first).
std::vector<std::wstring> tServerLogTakeVisible();

// A field of a log line taken from a request: at most max characters, and
// "..." when it was cut.
std::wstring tServerLogCut(const std::wstring& text, size_t max = 256);
std::string tServerLogCut(const std::string& text, size_t max = 256);
// A session id as logs and status lines show it: its first four characters
// and "...".
std::wstring tServerLogSessionID(const std::wstring& id);
// JSON text for a log line: the values of "authsessionid" cut as session
// ids are, those of "password" replaced.
std::wstring tServerLogMaskJSON(const std::wstring& json);
std::string tServerLogMaskJSON(const std::string& json);

constexpr size_t kServerLogVisibleMax = 1000;
constexpr int64_t kServerLogRotateBytes = 16 << 20;
