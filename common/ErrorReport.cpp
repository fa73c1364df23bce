/*
 * Turns a failed assertion or a fatal exception into a report address and decides what becomes of
 * it. Start-up stores the build facts under a mutex, and tMakeErrorReport later gathers them with
 * the time, the system and the debug scopes. The handler adds the GUID and any assertion text,
 * asks tGetErrorReportEndpoint for a destination, and has tBuildErrorReportURL join the two. A
 * soft assertion's address is then fetched directly, a hard one's goes through OfferReport, and a
 * fatal exception's is logged before tSendErrorReport gets the saved log.
 */
#include "common/ErrorReport.h"

#include <wx/datetime.h>
#include <wx/thread.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "common/Http.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/CrashReport.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/Guid.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/System.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/MemoryInfo.h"
#include "fendcore/settings/Config.h"

namespace {

// The program's version and build date for error reports, set once at start.
std::mutex g_mutex;
// g_mutex guards all three, because a report can be made on a thread other than the one that set
// them.
std::wstring g_sVersion, g_sBuildDate, g_sBuildTime;

// Offers the address of a report to the user.
void OfferReport(const std::wstring& url) {
  // Logged ahead of the checks below, so the address is on record even when nobody can be asked.
  kwLog(L"Error report: %ls", url.c_str());
  if (!wxIsMainThread() || tApp()->GetNoUserInteraction()) return;
  if (tMessages().Ask(loc::Tr("ERROR_REPORT_OFFER"),
                      g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"), wxYES_NO | tMB_ICON_ERROR,
                      nullptr) == wxYES)
    tHtmlWindows().OpenBrowser(tToUTF8(url));
}

void StopStressTest() {
  if (tIsStressTestRunning()) tRequestStressTestStop();
}

const char* const kSoftPrefix = "[Soft]";

std::wstring NowText() {
  const wxDateTime now = wxDateTime::Now();
  return (now.FormatISODate() + L" " + now.FormatISOTime()).ToStdWstring();
}

std::wstring Grouped(uint64_t v) { return tCommafyIntC(v); }

}  // namespace

void tSetReportBuildFacts(const std::wstring& version, const std::wstring& buildDate,
                          const std::wstring& buildTime) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sVersion = version;
  g_sBuildDate = buildDate;
  g_sBuildTime = buildTime;
}

bool tIsDevBuild() {
  return g_AppFolders.sAppPath.find(L"Quennell\\Source") != std::wstring::npos ||
         g_AppFolders.sAppPath.find(L"Quennell/Source") != std::wstring::npos;
}

std::wstring tGetApplicationIdentifier(bool devBuild, int stressStarts) {
  // With devBuild true and stressStarts 3 the result is "Nomyra15N[dev][monkeyruns:3]"; a count of
  // 0 adds no tag.
  std::wstring id = L"Nomyra15N";
  if (devBuild) id += L"[dev]";
  if (stressStarts > 0) id += L"[monkeyruns:" + std::to_wstring(stressStarts) + L"]";
  return id;
}

std::wstring tBuildErrorReportURL(const std::wstring& endpoint, const tsErrorReport& r) {
  std::wstring url = endpoint;
  // The "?" is added here, so endpoint must not bring a query of its own. Escaping keeps a "&" or
  // "=" inside a value from being read as a field boundary.
  url += L"?app=" + tURLEscape(r.app);
  url += L"&version=" + tURLEscape(r.version);
  url += L"&date=" + tURLEscape(r.date);
  url += L"&os=" + tURLEscape(r.os);
  url += L"&builddate=" + tURLEscape(r.builddate);
  url += L"&type=" + (r.type == L"assert" ? r.type : tURLEscape(r.type));
  url += L"&guid=" + tURLEscape(r.guid);
  if (r.hasAssert) url += L"&assert=" + tURLEscape(r.assertText);
  url += L"&data=" + tURLEscape(r.data);
  return url;
}

tsErrorReport tMakeErrorReport(const std::wstring& type) {
  tsErrorReport r;
  r.app = tGetApplicationIdentifier(tIsDevBuild(), tGetStressTestStarts());
  {
    // One lock covers the three reads, so version and build date come from the same call of the
    // setter; the inner block releases it before the slower calls below.
    std::lock_guard<std::mutex> lock(g_mutex);
    r.version = g_sVersion;
    r.builddate = g_sBuildDate + L" " + g_sBuildTime;
  }
  r.date = NowText();
  r.os = tGetOSName(tGetOSVersion());
  r.type = type;
  r.data = tDebugContextString();
  return r;
}

std::wstring tGetErrorReportEndpoint() {
  tcConfig* cfg = tApp()->Settings();
  // Stays false when there is no configuration, so missing settings count as a refusal and the
  // endpoint is not looked up.
  bool allow = false;
  if (cfg) cfg->Read(L"/App/FaultReports/AllowSend", &allow, false);
  if (!allow) {
    kwLog(L"Error report: sending is not allowed (\"/App/FaultReports\" \"AllowSend\")");
    return std::wstring();
  }
  return tGetEndpointSetting(kEndpointErrorReport, L"Error report");
}

void tcAssertHandlerApp::HandleAssert(const char* file, int line, const char* expr, const wchar_t* msg) {
  tApp()->SetAssertionReportMark(true);
  const std::string e = expr ? expr : "";
  // rfind from position 0 tests the start of the text alone: "[Soft] n > 0" is soft, "n > 0
  // [Soft]" is hard. A null expression became "" above and counts as hard.
  const bool soft = e.rfind(kSoftPrefix, 0) == 0;
  if (!soft) StopStressTest();
  tsErrorReport r = tMakeErrorReport(L"assert");
  r.guid = msg ? msg : L"";
  r.hasAssert = true;
  r.assertText = tFromUTF8(e) + L" (" + tFromUTF8(file ? file : "") + L":" + std::to_wstring(line) + L")";
  const std::wstring endpoint = tGetErrorReportEndpoint();
  if (endpoint.empty()) {
    // Both exits of the soft path clear the mark set at the top, here and after the GET; a hard
    // assertion leaves it set.
    if (soft) tApp()->SetAssertionReportMark(false);
    return;
  }
  const std::wstring url = tBuildErrorReportURL(endpoint, r);
  if (soft) {
    // Declared outside the if so that the notice lasts until the GET has returned; off the GUI
    // thread it stays null.
    std::unique_ptr<tcBusyNoticeScope> busy;
    if (wxIsMainThread())
      busy.reset(new tcBusyNoticeScope(loc::Tr("ERROR_REPORT_SENDING")));
    if (CURLInit()) tGetURL(url, nullptr, 30);
    tApp()->SetAssertionReportMark(false);
  } else {
    OfferReport(url);
  }
}

void tHandleFatalException() {
  tApp()->SetFatalExceptionMark();
  StopStressTest();
  kwLogError(L"FATAL EXCEPTION");
  // The same GUID goes into the saved log and the report, so the two can be matched. A null GUID
  // becomes empty text and the handling goes on.
  const tGUID guid = tCreateGUID();
  const std::wstring guidText = guid.IsNull() ? std::wstring() : tGUIDToString(guid);
  const std::wstring errorLog = kwSaveErrorLog(0, L"Exception", guidText);
  tsErrorReport r = tMakeErrorReport(L"exception");
  r.guid = guidText;
  const std::wstring endpoint = tGetErrorReportEndpoint();
  if (!endpoint.empty()) kwLog(L"Error report: %ls", tBuildErrorReportURL(endpoint, r).c_str());
  tsProcessMemory mem;
  if (tcProcessMemoryInfo::GetMemUsageInfo(mem)) {
    kwLog(L"MEMINFO:WorkingSetSize=%ls", Grouped(mem.workingSet).c_str());
    kwLog(L"MEMINFO:PeakWorkingSetSize=%ls", Grouped(mem.peakWorkingSet).c_str());
    kwLog(L"MEMINFO:PagefileUsage=%ls", Grouped(mem.pagefileUsage).c_str());
    kwLog(L"MEMINFO:PeakPagefileUsage=%ls", Grouped(mem.peakPagefileUsage).c_str());
  }
  tSendErrorReport(g_LocEngine.FindTranslation("APPLICATION_CRASH_MESSAGE"),
                   g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"), g_AppFolders.sAppName + L" - Fatal Error Report",
                   errorLog, true);
}
