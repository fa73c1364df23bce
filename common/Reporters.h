#pragma once
// The reporters that logic hands to IO calls (fendcore/io/Reporter.h) when
// it has none of its own: the windows' one, and the choice between the one
// handed to a back-end and the windows' one.
#include <string>

#include "fendcore/io/Reporter.h"

class tcIO;

// The windows' reporter of IO calls: messages go to tMessageBox (common/
// Services.h) with the severity's icon; a question is asked with
// tMessages().Ask (Yes/No, No being the default) and, while the program runs
// without user interaction (tAppUnattended), answered with its unattended
// answer and logged as the unattended reporter does.
class tcMessagesReporter : public tiReporter {
 public:
  void Message(teReportSeverity severity, const std::wstring& text, const std::wstring& caption) override;
  bool Ask(const std::wstring& text, const std::wstring& caption, bool unattended) override;
  // Problems are shown with the load or save report at the end of the call.
};
// The one tcMessagesReporter of the program.
tiReporter& tMessagesReporter();
// The reporter an IO call reports to: the one handed to io, else the
// windows' one (also for a null io).
tiReporter& tReporterOf(const tcIO* io);
