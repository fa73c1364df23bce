/*
 * Converts a fixed test document below a given root to HTML, warning visibly and returning false
 * on failure.
 */
#include "frame/WordToHTML.h"

#include "common/Reporters.h"
#include "corpus/TextExtraction.h"
#include "fendcore/base/Files.h"
#include "fendcore/log/Log.h"
#include "tools/DevTests.h"

bool tWord2HTML(const std::wstring& root) {
  const std::wstring in = root + L"word2html/test.docx";
  const std::wstring out = root + L"word2html/test.html";
  // Tested first so that a missing document gets its own warning, not the general conversion one.
  if (!tFileExists(in)) {
    tMessagesReporter().Message(teReportSeverity::Warning, L"WORD2HTML: no test document at " + in);
    return false;
  }
  if (!tWordToText(in, out, 1)) {
    tMessagesReporter().Message(teReportSeverity::Warning, L"WORD2HTML: " + in + L" could not be converted");
    return false;
  }
  return true;
}

void tTestWord2HTML() { tWord2HTML(tToolTestRoot()); }
