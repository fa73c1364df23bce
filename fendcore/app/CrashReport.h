#pragma once
// The report of a run that met a fatal error: the message the user is shown
// before the program ends, and where the error log was saved so that it can
// be passed on.
#include <string>

#include "fendcore/app/Service.h"

// Shows the report. Its own body is what happens without a user: nothing
// beyond the log line tSendErrorReport writes.
class tiCrashReportWindow : public tiService {
 public:
  static constexpr const char* kServiceName = "crash_report_window";
  const char* ImplementationName() const override { return "unattended"; }
  virtual void Show(const std::wstring& /*text*/, const std::wstring& /*caption*/, bool /*fatal*/) {}
};

// Logs the report and shows msg (with where logfile lies) under caption
// through the installed window. title is the short kind of the message
// ("Error"); fatal: the program ends after this returns.
void tSendErrorReport(const std::wstring& msg, const std::wstring& title, const std::wstring& caption,
                      const std::wstring& logfile, bool fatal);

// The text shown: the message, then the error log's file.
std::wstring tCrashReportText(const std::wstring& msg, const std::wstring& logfile);
