// A made-up tool that runs exports and tells the user past the reporter.
#include "tools/ToolCommon.h"

void BulkRun(bool stop) {
  tcBusyNoticeScope busy(L"");
  if (stop) tAskYesNo(L"Stop?", L"Bulk");
  tToolMessage(teReportSeverity::Warning, L"tMessageBox in a text is no fault");
}
