#include "fendcore/app/CrashReport.h"

#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"

std::wstring tCrashReportText(const std::wstring& msg, const std::wstring& logfile) {
  if (logfile.empty()) return msg;
  return msg + L"\n\n" + loc::TrFill("ERROR_REPORT_LOG_SAVED_AS", {logfile});
}

void tSendErrorReport(const std::wstring& msg, const std::wstring& title, const std::wstring& caption,
                      const std::wstring& logfile, bool fatal) {
  // Logged before the window is asked, so the record exists even when the unattended service shows
  // nothing.
  kwLog(L"tSendErrorReport: %ls (%ls) log \"%ls\"", caption.c_str(), title.c_str(), logfile.c_str());
  tService<tiCrashReportWindow>().Show(tCrashReportText(msg, logfile), caption, fatal);
}
