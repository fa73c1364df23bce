// Names in comments do not count: tcProgressDialog, kwLogVisibleWarning.
#include "common/Reporters.h"

/* tProgress() in a comment
   that spans lines: tMessages() */
void Call(const tcIO* io) {
  tReporterOf(io).Message(teReportSeverity::Warning, L"The server does not answer");
  tMessagesReporter().Message(teReportSeverity::Info, L"tProgressDialog is a word in a text");
}
