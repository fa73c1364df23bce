#include "common/Services.h"

void Export() {
  /* a busy notice in a block comment does not count: tcBusyNoticeScope */
  tcBusyNoticeScope busy(L"Exporting"); tMessageBox(L"done", L"", 0);
}
