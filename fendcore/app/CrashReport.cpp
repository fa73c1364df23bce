/*
 * Composes the text of an error report, logs the report and hands the text to the installed
 * window.
 */
#include "fendcore/app/CrashReport.h"

#include "fendcore/log/Log.h"

std::wstring tCrashReportText(const std::wstring& msg, const std::wstring& logfile) {
  if (logfile.empty()) return msg;
  return msg + L"\n\nThe error log was saved as:\n" + logfile +
         L"\nPlease keep it and pass it on with a description of what you were doing.";
}

void tSendErrorReport(const std::wstring& msg, const std::wstring& title, const std::wstring& caption,
                      const std::wstring& logfile, bool fatal) {
  // Logged before the window is asked, so the record exists even when the unattended service shows
  // nothing.
  kwLog(L"tSendErrorReport: %ls (%ls) log \"%ls\"", caption.c_str(), title.c_str(), logfile.c_str());
  tService<tiCrashReportWindow>().Show(tCrashReportText(msg, logfile), caption, fatal);
}
