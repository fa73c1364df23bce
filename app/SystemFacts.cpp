// The system-facts block of the start-up log.
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <clocale>

#include "app/AppStartup.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/System.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/MemoryInfo.h"

// Writes the block between two rows of dashes, one labelled line per fact, in a fixed order. Lines
// with values go through kwLog as wide text; fixed ASCII text and the exec path, turned into
// UTF-8, go straight to tcLog::LogStr. The folder lines show g_AppFolders as it stands at the time
// of the call, so the folders have to be filled in first.
void tLogSystemFacts(bool stressTestsEnabled) {
  const char* dashes = "-------------------------------------------------";
  tcLog::LogStr(dashes);
  wxDateTime now = wxDateTime::Now();
  // The formatted date and time are temporaries: the pointers from wc_str() last only to the end
  // of this statement.
  kwLog(L"DATETIME        : %ls %ls", now.FormatISODate().wc_str(), now.FormatISOTime().wc_str());
  kwLog(L"App path (full) : %ls", g_AppFolders.sAppPathFull.c_str());
  kwLog(L"App version     : %ls", kAppVersion);
  kwLog(L"App major version: %d", kAppMajorVersion);
  tcLog::LogStr("DOM version     : 2");
  kwLog(L"Operating System: %ls", tGetOSName(tGetOSVersion()).c_str());
  // With a null second argument setlocale only reports the current locale and changes nothing. It
  // may return null, which the next line turns into an empty text.
  const char* loc = std::setlocale(LC_ALL, nullptr);
  kwLog(L"Locale          : %ls", tFromUTF8(loc ? loc : "").c_str());
  // These macros give the moment this one source file was compiled, so they stay old when only
  // other files are rebuilt.
  kwLog(L"Build date/time : %ls %ls", tFromUTF8(__DATE__).c_str(), tFromUTF8(__TIME__).c_str());
  kwLog(L"Compiler        : %ls", tFromUTF8(__VERSION__).c_str());
  kwLog(L"Log level       : %d", 1);
  kwLog(L"AppPathFull: %ls", g_AppFolders.sAppPathFull.c_str());
  kwLog(L"AppPath    : %ls", g_AppFolders.sAppPath.c_str());
  kwLog(L"LogFilename: %ls", g_AppFolders.sLogFilename.c_str());
  kwLog(L"LibDataPath: %ls", g_AppFolders.sLibDataPath.c_str());
  kwLog(L"DataPath   : %ls", g_AppFolders.sDataPath.c_str());
  kwLog(L"AppDataPath: %ls", g_AppFolders.sAppDataPath.c_str());
  tcLog::LogStr("ExecPath   :");
  tcLog::LogStr(tToUTF8(g_AppFolders.sExecPath).c_str());
  // wxWidgets gives -1 here when the count cannot be found out.
  kwLog(L"Cores/CPUs      : %d", wxThread::GetCPUCount());
  kwLog(L"64-bit          : %ls", sizeof(void*) == 8 ? L"YES" : L"NO");
  // A two-byte 1 is stored as 01 00 on a little-endian machine and as 00 01 on a big-endian one,
  // so the first byte read below is 1 or 0.
  const uint16_t one = 1;
  kwLog(L"Little-endian   : %ls", *reinterpret_cast<const uint8_t*>(&one) == 1 ? L"YES" : L"NO");
  kwLog(L"Size(wchar_t)   : %d", static_cast<int>(sizeof(wchar_t)));
  kwLog(L"Size(wchar_t)    : %d", static_cast<int>(sizeof(wchar_t)));
  tcLog::LogStr("size:pointer       : 64-bit");
  kwLog(L"size:size_t      : %d", static_cast<int>(sizeof(size_t)));
  kwLog(L"size:int         : %d", static_cast<int>(sizeof(int)));
  kwLog(L"size:long        : %d", static_cast<int>(sizeof(long)));
  kwLog(L"size:long long   : %d", static_cast<int>(sizeof(long long)));
  kwLog(L"size:short       : %d", static_cast<int>(sizeof(short)));
  kwLog(L"OS description  : %ls", tGetOSDescription().c_str());
  // Read from /proc and uname(2): the wx helpers start shell commands.
  const uint64_t freeMem = tcProcessMemoryInfo::GetAvailableSystemMemory();
  kwLog(L"Free memory     : %ls", tCommafyInt((int64_t)freeMem).c_str());
  wxLongLong total = 0, free = 0;
  // Both disk lines are left out when the query fails or reports a total of 0.
  if (wxGetDiskSpace(g_AppFolders.sAppPath, &total, &free) && total > 0) {
    kwLog(L"Disk free       : %ls", tCommafyInt(free.GetValue()).c_str());
    kwLog(L"Disk total      : %ls", tCommafyInt(total.GetValue()).c_str());
  }
  kwLog(L"MONKEYS         : %ls", stressTestsEnabled ? L"Compiled,Enabled" : L"Compiled,Disabled");
  tcLog::LogStr(dashes);
}
