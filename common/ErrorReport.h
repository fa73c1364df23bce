#pragma once
// Assertion and fatal-exception reports. A report is one GET address: the
// error-report endpoint (a setting, empty by default) with the query fields
// app, version, date, os, builddate, type, guid, assert (assertions only)
// and data, in that order. Nothing is sent unless an endpoint is set and the
// user allows reports ("/App/FaultReports" "AllowSend", off by default).
//
// A soft assertion is sent at once with a synchronous GET (behind a busy
// notice on the GUI thread); for a hard assertion the user is asked whether
// to open the report address in the program's browser (on the GUI thread,
// with user interaction; otherwise it is only logged). A fatal exception's
// address is logged. Both stop a running stress test.
#include <string>

#include "fendcore/log/Assert.h"

// Facts of the build that go into every report; start-up sets them.
void tSetReportBuildFacts(const std::wstring& version, const std::wstring& buildDate,
                          const std::wstring& buildTime);
// True for a developer run: the application folder lies below
// "Quennell/Source" (or "Quennell\Source").
bool tIsDevBuild();
// "Nomyra15N", then "[dev]" in a developer run, then "[monkeyruns:%d]" when
// stress testing was started (stressStarts > 0).
std::wstring tGetApplicationIdentifier(bool devBuild, int stressStarts);

struct tsErrorReport {
  std::wstring app, version, date, os, builddate, type, guid, assertText, data;
  bool hasAssert = false;
};
// The report address; every value URL-escaped except the type "assert".
std::wstring tBuildErrorReportURL(const std::wstring& endpoint, const tsErrorReport& r);
// The fields of a report made now: identifier, version, date, OS, build
// date and the calling thread's debug scopes.
tsErrorReport tMakeErrorReport(const std::wstring& type);

// Whether reports may go out, and to where ("" = nowhere); logs why not.
std::wstring tGetErrorReportEndpoint();

class tcAssertHandlerApp : public tcAssertHandler {
 public:
  void HandleAssert(const char* file, int line, const char* expr, const wchar_t* msg) override;
};

// The fatal-exception path: marks the context, stops stress testing, logs,
// saves an error log, offers the report and hands the crash to
// tSendErrorReport.
void tHandleFatalException();
