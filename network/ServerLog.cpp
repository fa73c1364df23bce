#include "network/ServerLog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <deque>
#include <mutex>

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileTargets.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "common/Reporters.h"

namespace {

std::mutex s_LogMutex;
FILE* s_File = nullptr;
std::wstring s_Path;
// Counted up with each write from the size found at the start, so the rotation test asks the file
// system nothing.
int64_t s_Size = 0;
bool s_Visible = false;
std::deque<std::wstring> s_VisibleQueue;

// "YYYYMMDD HH:MM:SS", local time; made once a second (under s_LogMutex).
const std::string& Stamp() {
  static time_t s_When = 0;
  static std::string s_Text;
  time_t now = time(nullptr);
  // The returned reference points into this static, so a caller may use it only while it holds the
  // mutex.
  if (now != s_When || s_Text.empty()) {
    struct tm t;
    localtime_r(&now, &t);
    char buf[32];
    strftime(buf, sizeof buf, "%Y%m%d %H:%M:%S", &t);
    s_Text = buf;
    s_When = now;
  }
  return s_Text;
}

// A failure of the file that is to be told once it may be (outside the
// log's lock), and whether one was told since the last write that went
// through: a disk that can't take the lines is said once, not at every
// line.
std::wstring s_Untold;
bool s_FailureTold = false;

void FailedLocked(const std::wstring& what) {
  if (s_FailureTold) return;
  s_FailureTold = true;
  s_Untold = what;
}

// Tells the failure noted, if any; called without the lock held.
void TellFailure() {
  std::wstring what;
  {
    std::lock_guard<std::mutex> lock(s_LogMutex);
    what.swap(s_Untold);
  }
  // The windows' reporter: a box on the main thread, a visible warning
  // from the server's threads.
  if (!what.empty()) tMessagesReporter().Message(teReportSeverity::Warning, what, std::wstring());
}

// Appends text to the file; a write the disk does not take whole (a full
// disk, a size limit) is noted to be told, naming the file.
void AppendLocked(const std::string& text, bool flush) {
  bool ok = fwrite(text.data(), 1, text.size(), s_File) == text.size();
  if (flush) ok = fflush(s_File) == 0 && ok;
  s_Size += (int64_t)text.size();
  if (ok && !ferror(s_File)) {
    // Only a line that reached the disk shows that it takes them again.
    if (flush) s_FailureTold = false;
    return;
  }
  clearerr(s_File);
  FailedLocked(loc::TrFill("SERVER_LOG_NOT_WRITTEN", {s_Path}));
}

void WriteRaw(const std::string& line) {
  if (!s_File) return;
  AppendLocked(line, true);
}

// Opens for appending, readable by the owner only: a new file is created
// so, an older one is made so before anything is added. A link or what is
// no plain file at the name is refused and noted to be told: neither what
// it leads to nor its mode is touched.
FILE* OpenAppend(const std::wstring& path) {
  bool notAFile = false;
  FILE* f = tOpenOwnFileForWriting(path, true, 0600, &notAFile);
  if (!f && notAFile) FailedLocked(loc::TrFill("SERVER_LOG_NOT_A_FILE", {path}));
  return f;
}

// Whether the file at the path is the one open: another program's server
// logging under the same name may have rotated it away.
bool StillAtPathLocked() {
  struct stat open, named;
  return fstat(fileno(s_File), &open) == 0 && stat(tToUTF8(s_Path).c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Where a full log goes: "<base>64.txt" becomes "<base>64.old.txt".
std::wstring OldLogPath(const std::wstring& path) {
  return path.substr(0, path.size() - 4) + L".old.txt";
}

// Keeps the file below the limit: the full file becomes the old one
// (replacing the one before). A file no longer at the path was rotated by
// another program: the lines go on in the file now there, which is not
// moved. A rename that fails is told, and the lines go on in the full file
// until the next try, after as much again.
void RotateIfFull() {
  if (!s_File || s_Size < kServerLogRotateBytes) return;
  fflush(s_File);
  const bool ours = StillAtPathLocked();
  if (ours) {
    const std::wstring old = OldLogPath(s_Path);
    if (rename(tToUTF8(s_Path).c_str(), tToUTF8(old).c_str()) != 0) {
      FailedLocked(loc::TrFill("SERVER_LOG_NOT_MOVED", {s_Path, old, tFromUTF8(strerror(errno))}));
      s_Size = 0;
      return;
    }
  }
  FILE* next = OpenAppend(s_Path);
  if (!next) {
    // The full file stays open rather than none.
    FailedLocked(loc::TrFill("SERVER_LOG_NOT_OPENED_ANEW", {s_Path, OldLogPath(s_Path)}));
    s_Size = 0;
    return;
  }
  fclose(s_File);
  s_File = next;
  const int64_t size = ours ? 0 : tGetFileSize(s_Path);
  s_Size = size > 0 ? size : 0;
}

void UpdateSinksLocked();

}  // namespace

std::wstring tServerLogFileName(const std::wstring& baseName) {
  std::wstring base = baseName.empty() ? std::wstring() : tMakeValidFilenameW(baseName);
  if (base.empty()) base = L"ServerLog";
  return base + L"64.txt";
}

bool tServerLogStart(const std::wstring& baseName) {
  bool opened = false;
  {
    std::lock_guard<std::mutex> lock(s_LogMutex);
    if (s_File) return true;
    std::wstring folder = tGetUserDataFolder();
    tEnsureFolderTreeExists(folder);
    s_Path = folder + tServerLogFileName(baseName);
    // Never the application's own log, which its rotation would move away
    // from under the application.
    const std::wstring& own = g_AppFolders.sLogFilename;
    if (!own.empty() && (s_Path == own || tSameFile(s_Path, own))) {
      s_Untold = loc::TrFill("SERVER_LOG_NAMES_APPLICATION_LOG", {baseName, own, folder + tServerLogFileName(L"")});
      s_Path = folder + tServerLogFileName(L"");
    }
    s_FailureTold = false;
    s_File = OpenAppend(s_Path);
    const int openError = errno;
    opened = s_File != nullptr;
    if (opened) {
      int64_t size = tGetFileSize(s_Path);
      s_Size = size > 0 ? size : 0;
      WriteRaw(Stamp() + "|Logging started\n");
      UpdateSinksLocked();
    } else {
      kwLogError(L"The server log %ls cannot be opened", s_Path.c_str());
      // The server runs without it: the user is told, not the log alone.
      FailedLocked(loc::TrFill("SERVER_LOG_NOT_OPENED", {s_Path, tFromUTF8(strerror(openError))}));
      s_Path.clear();
    }
  }
  TellFailure();
  return opened;
}

void tServerLogStop() {
  {
    std::lock_guard<std::mutex> lock(s_LogMutex);
    if (!s_File) return;
    WriteRaw(Stamp() + "|Logging stopped\n");
    if (fclose(s_File) != 0)
      FailedLocked(loc::TrFill("SERVER_LOG_NOT_WRITTEN_WHOLE", {s_Path}));
    s_File = nullptr;
    s_Path.clear();
    UpdateSinksLocked();
  }
  TellFailure();
}

std::wstring tServerLogPath() {
  std::lock_guard<std::mutex> lock(s_LogMutex);
  return s_Path;
}

void tServerLogSetVisible(bool on) {
  std::lock_guard<std::mutex> lock(s_LogMutex);
  s_Visible = on;
  UpdateSinksLocked();
}

bool tServerLogVisible() {
  std::lock_guard<std::mutex> lock(s_LogMutex);
  return s_Visible;
}

std::vector<std::wstring> tServerLogTakeVisible() {
  std::lock_guard<std::mutex> lock(s_LogMutex);
  std::vector<std::wstring> out(s_VisibleQueue.begin(), s_VisibleQueue.end());
  s_VisibleQueue.clear();
  return out;
}

namespace {

// Written under s_LogMutex but read without it, hence atomic. A reader may see a change a little
// late; the writers test s_File and s_Visible again under the lock.
std::atomic<bool> s_AnySink{false};  // a file is open or visible logging is on
// Shared by both writers, so the 200 ms are counted over all threads together.
std::chrono::steady_clock::time_point s_LastFlush;

void UpdateSinksLocked() { s_AnySink = s_File != nullptr || s_Visible; }

void Format(std::wstring& line, const wchar_t* fmt, va_list ap) {
  // Most lines fit the stack buffer; longer ones are formatted again into
  // one of the full size (65,536 characters, longer lines cut).
  static const size_t kMax = 65536;
  wchar_t small[4096];
  va_list again;
  // The first vswprintf uses up ap, so the second attempt needs a copy taken beforehand.
  va_copy(again, ap);
  int n = vswprintf(small, 4096, fmt, ap);
  if (n >= 0) {
    line.assign(small, (size_t)n);
  } else {
    // For a short buffer vswprintf gives a negative result and not the length needed, so the
    // second size is fixed instead of computed.
    std::vector<wchar_t> buf(kMax);
    n = vswprintf(buf.data(), kMax, fmt, again);
    // vswprintf fails on a line that doesn't fit: keep what it wrote.
    buf[kMax - 1] = 0;
    line = n >= 0 ? std::wstring(buf.data(), (size_t)n) : std::wstring(buf.data());
  }
  va_end(again);
}

// flushNow: every line but the per-request ones, which are flushed at most
// every 200 ms (and by the next other line or the stop).
void WriteLocked(const std::wstring& line, bool flushNow) {
  if (s_File) {
    RotateIfFull();
    std::string text = Stamp();
    text += '|';
    text += tToUTF8(line);
    text += '\n';
    auto now = std::chrono::steady_clock::now();
    const bool flush = flushNow || now - s_LastFlush > std::chrono::milliseconds(200);
    if (flush) s_LastFlush = now;
    AppendLocked(text, flush);
  }
  if (s_Visible) {
    s_VisibleQueue.push_back(line);
    while (s_VisibleQueue.size() > kServerLogVisibleMax) s_VisibleQueue.pop_front();
  }
}

}  // namespace

void tServerLog(const wchar_t* fmt, ...) {
  if (!fmt) return;
  std::wstring line;
  va_list ap;
  va_start(ap, fmt);
  Format(line, fmt, ap);
  va_end(ap);
  {
    std::lock_guard<std::mutex> lock(s_LogMutex);
    WriteLocked(line, true);
  }
  TellFailure();
  kwLog(L"SERVERLOG:%ls", line.c_str());
}

namespace {
// The request's lines in UTF-8, made on its own thread.
thread_local std::vector<std::string> t_RequestLines;
// Writes the request's lines (under the log's lock).
void WriteRequestLocked();
}  // namespace

// Relaxed order is enough: the flag publishes no other data, it only saves work.
bool tServerLogActive() { return s_AnySink.load(std::memory_order_relaxed); }

void tServerLogRequest(const wchar_t* fmt, ...) {
  if (!fmt || !s_AnySink.load(std::memory_order_relaxed)) return;
  std::wstring line;
  va_list ap;
  va_start(ap, fmt);
  Format(line, fmt, ap);
  va_end(ap);
  t_RequestLines.push_back(tToUTF8(line));
}

void tServerLogRequestText(std::string line8) {
  if (!s_AnySink.load(std::memory_order_relaxed)) return;
  t_RequestLines.push_back(std::move(line8));
}

void tServerLogRequestEnd() {
  if (t_RequestLines.empty()) return;
  {
    std::lock_guard<std::mutex> lock(s_LogMutex);
    WriteRequestLocked();
  }
  TellFailure();
}

namespace {

void WriteRequestLocked() {
  if (s_File) {
    // The request's lines go out in one write.
    RotateIfFull();
    const std::string& stamp = Stamp();
    size_t size = 0;
    for (const std::string& line : t_RequestLines) size += stamp.size() + line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : t_RequestLines) {
      text += stamp;
      text += '|';
      text += line;
      text += '\n';
    }
    auto now = std::chrono::steady_clock::now();
    const bool flush = now - s_LastFlush > std::chrono::milliseconds(200);
    if (flush) s_LastFlush = now;
    AppendLocked(text, flush);
  }
  if (s_Visible) {
    for (const std::string& line : t_RequestLines) s_VisibleQueue.push_back(tFromUTF8(line));
    while (s_VisibleQueue.size() > kServerLogVisibleMax) s_VisibleQueue.pop_front();
  }
  t_RequestLines.clear();
}

}  // namespace

std::wstring tServerLogCut(const std::wstring& text, size_t max) {
  // The dots come on top of max: 300 characters cut at 256 give 259.
  if (text.size() <= max) return text;
  return text.substr(0, max) + L"...";
}

std::string tServerLogCut(const std::string& text, size_t max) {
  if (text.size() <= max) return text;
  return text.substr(0, max) + "...";
}

std::wstring tServerLogSessionID(const std::wstring& id) { return id.substr(0, 4) + L"..."; }

namespace {

// Looks for each key together with its colon and opening quote, so the text need not parse as a
// whole. A session id of "abcdef12" becomes "abcd...", a password "secret" becomes "..."; a value
// no longer than the part to keep stays as it is.
template <class tString>
tString ServerLogMaskedJSON(const tString& json) {
  typedef typename tString::value_type tChar;
  tString out = json;
  struct {
    const char* key;
    size_t keep;
  } masks[] = {{"\"authsessionid\":\"", 4}, {"\"password\":\"", 0}};
  for (const auto& m : masks) {
    const tString key(m.key, m.key + strlen(m.key));
    const tString cut(3, tChar('.'));
    for (size_t at = out.find(key); at != tString::npos; at = out.find(key, at + 1)) {
      size_t value = at + key.size();
      // A backslash takes the next character with it, so an escaped quote does not end the value.
      size_t end = value;
      while (end < out.size() && out[end] != tChar('"')) end += out[end] == tChar('\\') ? 2 : 1;
      // A backslash as the last character steps one past the text, which the replacement below
      // must not do.
      end = std::min(end, out.size());
      if (end - value > m.keep) out.replace(value + m.keep, end - value - m.keep, cut);
    }
  }
  return out;
}

}  // namespace

std::wstring tServerLogMaskJSON(const std::wstring& json) { return ServerLogMaskedJSON(json); }
std::string tServerLogMaskJSON(const std::string& json) { return ServerLogMaskedJSON(json); }
