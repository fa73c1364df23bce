#include "network/ServerLog.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <mutex>

#include <wx/datetime.h>

#include "fendcore/app/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"

namespace {

std::mutex s_Mutex;
FILE* s_File = nullptr;
std::wstring s_Path;
int64_t s_Size = 0;
bool s_Visible = false;
std::deque<std::wstring> s_VisibleQueue;

std::string Stamp() {
  wxDateTime now = wxDateTime::Now();
  return tToUTF8((now.Format(L"%Y%m%d") + L" " + now.FormatISOTime()).ToStdWstring());
}

void WriteRaw(const std::string& line) {
  if (!s_File) return;
  fwrite(line.data(), 1, line.size(), s_File);
  fflush(s_File);
  s_Size += (int64_t)line.size();
}

FILE* OpenAppend(const std::wstring& path) {
  FILE* f = fopen(tToUTF8(path).c_str(), "ab");
  return f;
}

// Keeps the file below the limit: the full file becomes the old one.
void RotateIfFull() {
  if (!s_File || s_Size < kServerLogRotateBytes) return;
  fclose(s_File);
  std::wstring old = s_Path.substr(0, s_Path.size() - 4) + L".old.txt";
  tRmFile(old);
  rename(tToUTF8(s_Path).c_str(), tToUTF8(old).c_str());
  s_File = OpenAppend(s_Path);
  s_Size = 0;
}

}  // namespace

std::wstring tServerLogFileName(const std::wstring& baseName) {
  std::wstring base = baseName.empty() ? std::wstring() : tMakeValidFilenameW(baseName);
  if (base.empty()) base = L"ServerLog";
  return base + L"64.txt";
}

bool tServerLogStart(const std::wstring& baseName) {
  std::lock_guard<std::mutex> lock(s_Mutex);
  if (s_File) return true;
  std::wstring folder = tGetUserDataFolder();
  tEnsureFolderTreeExists(folder);
  s_Path = folder + tServerLogFileName(baseName);
  s_File = OpenAppend(s_Path);
  if (!s_File) {
    kwLogError(L"The server log %ls cannot be opened", s_Path.c_str());
    s_Path.clear();
    return false;
  }
  int64_t size = tGetFileSize(s_Path);
  s_Size = size > 0 ? size : 0;
  WriteRaw(Stamp() + "|Logging started\n");
  return true;
}

void tServerLogStop() {
  std::lock_guard<std::mutex> lock(s_Mutex);
  if (!s_File) return;
  WriteRaw(Stamp() + "|Logging stopped\n");
  fclose(s_File);
  s_File = nullptr;
  s_Path.clear();
}

std::wstring tServerLogPath() {
  std::lock_guard<std::mutex> lock(s_Mutex);
  return s_Path;
}

void tServerLogSetVisible(bool on) {
  std::lock_guard<std::mutex> lock(s_Mutex);
  s_Visible = on;
}

bool tServerLogVisible() {
  std::lock_guard<std::mutex> lock(s_Mutex);
  return s_Visible;
}

std::vector<std::wstring> tServerLogTakeVisible() {
  std::lock_guard<std::mutex> lock(s_Mutex);
  std::vector<std::wstring> out(s_VisibleQueue.begin(), s_VisibleQueue.end());
  s_VisibleQueue.clear();
  return out;
}

void tServerLog(const wchar_t* fmt, ...) {
  if (!fmt) return;
  static const size_t kMax = 65536;
  std::wstring line;
  {
    std::vector<wchar_t> buf(kMax);
    va_list ap;
    va_start(ap, fmt);
    int n = vswprintf(buf.data(), kMax, fmt, ap);
    va_end(ap);
    // vswprintf fails on a line that doesn't fit: keep what it wrote.
    buf[kMax - 1] = 0;
    line = n >= 0 ? std::wstring(buf.data(), (size_t)n) : std::wstring(buf.data());
  }
  {
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_File) {
      RotateIfFull();
      WriteRaw(Stamp() + "|" + tToUTF8(line) + "\n");
    }
    if (s_Visible) {
      s_VisibleQueue.push_back(line);
      while (s_VisibleQueue.size() > kServerLogVisibleMax) s_VisibleQueue.pop_front();
    }
  }
  kwLog(L"SERVERLOG:%ls", line.c_str());
}
