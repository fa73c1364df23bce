// The reporters of IO calls: the windows' one asks through the message
// service unless the program runs unattended; the unattended one never asks,
// answers each question with its own unattended answer and keeps what it
// reported; an IO call reports to the reporter handed to its back-end.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/Reporter.h"
#include "support/ServiceDoubles.h"
#include "common/Reporters.h"

namespace {

// Restores the no-user-interaction flag after a test.
struct tsUnattendedFlag {
  explicit tsUnattendedFlag(bool on) : before(tApp()->GetNoUserInteraction()) { tApp()->SetNoUserInteraction(on); }
  ~tsUnattendedFlag() { tApp()->SetNoUserInteraction(before); }
  bool before;
};

TEST(Reporter, QuestionsAskedOrAnsweredUnattended) {
  struct tsCase {
    bool unattendedReporter;  // else the windows' reporter
    bool programUnattended;   // the program-wide flag
    bool unattendedAnswer;
    int userAnswer;  // what the message service would answer
    bool expected;
    size_t askedTheUser;
  };
  const tsCase cases[] = {
      {false, false, true, wxNO, false, 1}, {false, false, false, wxYES, true, 1},
      {false, true, true, wxNO, true, 0},   {false, true, false, wxYES, false, 0},
      {true, false, true, wxNO, true, 0},   {true, false, false, wxYES, false, 0},
      {true, true, true, wxNO, true, 0},
  };
  for (const tsCase& c : cases) {
    tsUnattendedFlag flag(c.programUnattended);
    tcServiceDoubles services;
    services.messages->answer = c.userAnswer;
    tcUnattendedReporter unattended;
    tiReporter& reporter = c.unattendedReporter ? static_cast<tiReporter&>(unattended) : tMessagesReporter();
    const bool answer = reporter.Ask(L"Import 3 lines?", L"Confirm", c.unattendedAnswer);
    const std::string label = std::string(c.unattendedReporter ? "unattended" : "windows") +
                              (c.programUnattended ? " in an unattended run" : "") + ", unattended answer " +
                              (c.unattendedAnswer ? "Yes" : "No");
    EXPECT_EQ(answer, c.expected) << label;
    EXPECT_EQ(services.messages->asked.size(), c.askedTheUser) << label;
    if (c.unattendedReporter) {
      ASSERT_EQ(unattended.Reports().size(), 1u) << label;
      EXPECT_TRUE(unattended.Reports()[0].question);
      EXPECT_EQ(unattended.Reports()[0].answer, c.expected);
      EXPECT_EQ(unattended.Reports()[0].text, L"Import 3 lines?");
    }
  }
}

TEST(Reporter, MessagesCarryTheirSeverity) {
  const struct {
    teReportSeverity severity;
    int style;
    const wchar_t* logLine;
  } cases[] = {
      {teReportSeverity::Plain, 0, L"MSG:Done"},
      {teReportSeverity::Info, tMB_ICON_INFORMATION, L"MSG:INFO:Done"},
      {teReportSeverity::Warning, tMB_ICON_WARNING, L"MSG:WARNING:Done"},
      {teReportSeverity::Error, tMB_ICON_ERROR, L"MSG:ERROR:Done"},
  };
  tsUnattendedFlag flag(false);
  for (const auto& c : cases) {
    EXPECT_EQ(tReportLogLine(c.severity, L"Done"), c.logLine);
    tcServiceDoubles services;
    tMessagesReporter().Message(c.severity, L"Done", L"Export");
    ASSERT_EQ(services.messages->shown.size(), 1u) << c.style;
    EXPECT_EQ(services.messages->shown[0].style & tMB_ICON_MASK, c.style);
    EXPECT_EQ(services.messages->shown[0].caption, L"Export");

    tcUnattendedReporter unattended;
    unattended.Message(c.severity, L"Done", L"Export");
    EXPECT_EQ(services.messages->shown.size(), 1u) << "the unattended reporter shows nothing";
    ASSERT_EQ(unattended.Reports().size(), 1u);
    EXPECT_EQ(unattended.Reports()[0].severity, c.severity);
    EXPECT_FALSE(unattended.Reports()[0].question);
  }
}

TEST(Reporter, AnIOCallReportsToTheReporterHandedToItsBackEnd) {
  tsUnattendedFlag flag(false);
  tcServiceDoubles services;
  tcIO io;
  EXPECT_EQ(&tReporterOf(&io), &tMessagesReporter());
  EXPECT_EQ(&tReporterOf(nullptr), &tMessagesReporter());
  tcUnattendedReporter script;
  io.SetReporter(&script);
  EXPECT_EQ(&tReporterOf(&io), &script);
  tReporterOf(&io).Message(teReportSeverity::Warning, L"Two entries were refused");
  EXPECT_TRUE(services.messages->shown.empty());
  ASSERT_EQ(script.Reports().size(), 1u);
  EXPECT_EQ(script.Reports()[0].text, L"Two entries were refused");
  io.SetReporter(nullptr);
  EXPECT_EQ(&tReporterOf(&io), &tMessagesReporter());
}

TEST(Reporter, ProgressAndCancellationAcrossThreads) {
  tcUnattendedReporter reporter;
  EXPECT_FALSE(reporter.IsCancelled());
  EXPECT_EQ(reporter.LastPercent(), -1);
  // The call runs on another thread, reporting as it goes, until whoever
  // runs it cancels; it stops at its next check.
  constexpr long kBound = 200000000;
  std::atomic<long> steps{0};
  std::thread worker([&] {
    while (!reporter.IsCancelled() && steps < kBound) {
      reporter.Progress(int(steps % 100), L"Writing");
      ++steps;
    }
  });
  for (long spins = 0; reporter.LastPercent() < 0 && spins < kBound; ++spins) std::this_thread::yield();
  ASSERT_GE(reporter.LastPercent(), 0) << "the worker never reported progress";
  reporter.Cancel();
  worker.join();
  EXPECT_LT(steps.load(), kBound) << "the worker ran to its bound instead of stopping at the cancel";
  EXPECT_TRUE(reporter.IsCancelled());
  EXPECT_EQ(reporter.LastStatus(), L"Writing");
  // The windows' reporter has no progress of its own and is never cancelled.
  tcMessagesReporter windows;
  windows.Progress(50, L"Half");
  EXPECT_FALSE(windows.IsCancelled());
}

}  // namespace
