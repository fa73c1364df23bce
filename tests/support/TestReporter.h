#pragma once
// A reporter for tests of IO calls: records what the call reported (as the
// unattended reporter does: messages with their severity, questions with the
// answer given) and every status text, and cancels the call at a chosen
// progress report.
#include <string>
#include <vector>

#include "fendcore/io/Reporter.h"

class tcTestReporter : public tcUnattendedReporter {
 public:
  // The progress report that cancels the call (1: the first); 0 never.
  // Cancel() before the call cancels it from the start.
  int cancelAtProgress = 0;
  std::vector<std::wstring> statusTexts;

  void Progress(int percent, const std::wstring& status) override {
    tcUnattendedReporter::Progress(percent, status);
    statusTexts.push_back(status);
    if (cancelAtProgress > 0 && (int)statusTexts.size() >= cancelAtProgress) Cancel();
  }
  // The texts reported with the given severity (questions excluded).
  std::vector<std::wstring> Texts(teReportSeverity severity) const {
    std::vector<std::wstring> out;
    for (const tsReport& r : Reports())
      if (!r.question && r.severity == severity) out.push_back(r.text);
    return out;
  }
};
