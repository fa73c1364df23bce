#include "fendcore/log/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <vector>

#include "fendcore/base/Text.h"

namespace {

std::mutex g_logMutex;
FILE* g_logFile = nullptr;
std::wstring g_logPath;

std::wstring FormatV(const wchar_t* fmt, va_list args) {
  if (!fmt) return std::wstring();
  std::vector<wchar_t> buf(512);
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vswprintf(buf.data(), buf.size(), fmt, copy);
    va_end(copy);
    if (n >= 0 && static_cast<size_t>(n) < buf.size()) return std::wstring(buf.data(), n);
    if (buf.size() > (1u << 24)) return std::wstring(fmt);  // malformed format
    buf.resize(buf.size() * 4);
  }
}

void WriteLine(const std::string& utf8) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (!g_logFile) return;
  std::fwrite(utf8.data(), 1, utf8.size(), g_logFile);
  if (utf8.empty() || utf8.back() != '\n') std::fputc('\n', g_logFile);
  std::fflush(g_logFile);
}

}  // namespace

bool kwLogInit(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (g_logFile) std::fclose(g_logFile);
  g_logFile = std::fopen(tToUTF8(path).c_str(), "wb");
  g_logPath = g_logFile ? path : std::wstring();
  return g_logFile != nullptr;
}

void kwLogDone() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (g_logFile) std::fclose(g_logFile);
  g_logFile = nullptr;
  g_logPath.clear();
}

std::wstring kwLogPath() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  return g_logPath;
}

void kwLog(const wchar_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::wstring text = FormatV(fmt, args);
  va_end(args);
  WriteLine(tToUTF8(text));
}

void tcLog::Log(const wchar_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::wstring text = FormatV(fmt, args);
  va_end(args);
  WriteLine(tToUTF8(text));
}

void tcLog::LogStr(const char* text, bool newline) {
  std::string s = text ? text : "";
  if (!newline) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_logFile) {
      std::fwrite(s.data(), 1, s.size(), g_logFile);
      std::fflush(g_logFile);
    }
    return;
  }
  WriteLine(s);
}
