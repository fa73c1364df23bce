// The reporters of IO calls: the windows' one asks through the message
// service unless the program runs unattended; the unattended one never asks,
// answers each question with its own unattended answer and keeps what it
// reported; an IO call reports to the reporter handed to its back-end.
#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/Reporter.h"
#include "support/ProgressWindowsDouble.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "common/Reporters.h"
#include "common/TextInput.h"
#include "fendcore/log/Log.h"
#include "fendcore/base/Text.h"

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

// The program log in a file of the test's own.
class tcReporterTestLog {
 public:
  tcReporterTestLog() : m_path(m_dir.file("log.txt")) { kwLogInit(tFromUTF8(m_path)); }
  ~tcReporterTestLog() { kwLogDone(); }
  std::wstring Text() const { return tFromUTF8(testsupport::ReadFile(m_path)); }

 private:
  testsupport::TempDir m_dir;
  std::string m_path;
};

// The dialog questions (log-on, password, form, choice, OK/Cancel): the
// windows' reporter shows the message service's dialog and hands back what
// the user gave; without a user (the unattended reporter, or the windows'
// one in an unattended run) each is cancelled, a password stays empty and
// nothing secret reaches the log.
TEST(Reporter, DialogQuestionsAskedOrCancelledWithoutSecrets) {
  enum teWho { kUser, kProgramUnattended, kUnattendedReporter };
  const wchar_t* kSecret = L"S3cr3t-pw";
  for (teWho who : {kUser, kProgramUnattended, kUnattendedReporter}) {
    const std::string label = who == kUser ? "a user" : who == kProgramUnattended ? "unattended run" : "unattended reporter";
    tsUnattendedFlag flag(who == kProgramUnattended);
    tcServiceDoubles services;
    services.messages->logonAnswer = [&](const std::wstring&, std::wstring& u, std::wstring& p) {
      u = L"anna";
      p = kSecret;
      return true;
    };
    services.messages->textAnswer = std::make_unique<std::wstring>(kSecret);
    services.messages->formAnswer = [&](std::vector<tcTextInputField>& fields, const std::wstring&,
                                        const std::wstring&, const std::wstring&) {
      for (tcTextInputField& f : fields) f.m_sResult = f.m_sDefault + L"!";
      return true;
    };
    services.messages->choice = 1;
    services.messages->answers = {wxOK, wxOK};
    tcUnattendedReporter unattended;
    tiReporter& reporter = who == kUnattendedReporter ? static_cast<tiReporter&>(unattended) : tMessagesReporter();
    const bool user = who == kUser;
    tcReporterTestLog log;

    std::wstring name = L"anna", password = L"left-over";
    EXPECT_EQ(reporter.AskLogon(L"Log on", name, password), user) << label;
    EXPECT_EQ(password, user ? std::wstring(kSecret) : std::wstring()) << label << ": never a made-up password";
    std::wstring typed;
    EXPECT_EQ(reporter.AskPassword(L"Enter publish password", L"Publish", typed), user) << label;
    EXPECT_EQ(typed, user ? std::wstring(kSecret) : std::wstring()) << label;
    std::vector<tsReportField> fields = {{L"Server", L"localhost"}, {L"Port", L"8080"}};
    EXPECT_EQ(reporter.AskForm(fields, L"Where is the server?", L"Select server", std::wstring()), user) << label;
    EXPECT_EQ(fields[0].value, user ? L"localhost!" : L"localhost") << label;
    EXPECT_EQ(fields[1].value, user ? L"8080!" : L"8080") << label;
    EXPECT_EQ(reporter.AskChoice(L"Export where?", L"Target", {L"Folder", L"Server"}), user ? 1 : -1) << label;
    // The OK/Cancel question gives its unattended answer without a user.
    EXPECT_EQ(reporter.AskOkCancel(L"Update the database?", L"Warning", false), user) << label;
    EXPECT_TRUE(reporter.AskOkCancel(L"Go on?", L"Warning", true)) << label;

    if (user) {
      ASSERT_EQ(services.messages->asked.size(), 6u) << label;
      EXPECT_EQ(services.messages->asked[4].text, L"Update the database?");
      EXPECT_EQ(services.messages->asked[4].style & (wxOK | wxCANCEL | tMB_ICON_MASK),
                wxOK | wxCANCEL | tMB_ICON_WARNING);
      EXPECT_EQ(services.messages->lastChoices, (std::vector<std::wstring>{L"Folder", L"Server"}));
    } else {
      EXPECT_TRUE(services.messages->asked.empty()) << label << ": nobody is asked";
      const std::wstring text = log.Text();
      for (const wchar_t* line : {L"MSG:QUESTION:Log on => Cancel", L"MSG:QUESTION:Enter publish password => Cancel",
                                  L"MSG:QUESTION:Select server => Cancel", L"MSG:QUESTION:Export where? => Cancel",
                                  L"MSG:QUESTION:Update the database? => Cancel", L"MSG:QUESTION:Go on? => OK"})
        EXPECT_NE(text.find(line), std::wstring::npos) << label << ": " << wxString(line);
    }
    if (who == kUnattendedReporter) {
      const teReportQuestion kinds[] = {teReportQuestion::Logon, teReportQuestion::Password, teReportQuestion::Form,
                                        teReportQuestion::Choice, teReportQuestion::OkCancel,
                                        teReportQuestion::OkCancel};
      ASSERT_EQ(unattended.Reports().size(), std::size(kinds));
      for (size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_TRUE(unattended.Reports()[i].question);
        EXPECT_EQ(unattended.Reports()[i].kind, kinds[i]) << i;
      }
    }
    const std::wstring text = log.Text();
    EXPECT_EQ(text.find(kSecret), std::wstring::npos) << label << ": a password reached the log";
    EXPECT_EQ(text.find(L"left-over"), std::wstring::npos) << label;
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

// The IO of a document a window holds tells that window (its owner's
// reporter): two IOs, two windows, each told its own. A caller that hands
// in a reporter for its calls (a script's, a server request's, with or
// without keepExisting) goes before the owner's for the scope and gives it
// back after; a reporter handed in for the calls running now is kept by a
// scope that keeps an existing one. An IO no window holds any more tells
// the windows' reporter.
TEST(Reporter, AnIOTellsTheWindowThatHoldsItsDocumentUnlessACallHandsInItsOwn) {
  tsUnattendedFlag flag(false);
  tcServiceDoubles services;
  tcUnattendedReporter firstWindow, secondWindow, script, running;
  tcIO first, second;
  first.SetOwnerReporter(&firstWindow);
  second.SetOwnerReporter(&secondWindow);
  tReporterOf(&first).Message(teReportSeverity::Warning, L"first");
  tReporterOf(&second).Message(teReportSeverity::Warning, L"second");
  ASSERT_EQ(firstWindow.Reports().size(), 1u);
  EXPECT_EQ(firstWindow.Reports()[0].text, L"first");
  ASSERT_EQ(secondWindow.Reports().size(), 1u);
  EXPECT_EQ(secondWindow.Reports()[0].text, L"second");
  EXPECT_TRUE(services.messages->shown.empty());

  for (const bool keepExisting : {false, true}) {
    SCOPED_TRACE(keepExisting ? "keeping an existing one" : "replacing");
    {
      const tcScopedReporter scope(&first, &script, keepExisting);
      EXPECT_EQ(&tReporterOf(&first), &script);
      EXPECT_EQ(&tReporterOf(&second), &secondWindow);
    }
    EXPECT_EQ(&tReporterOf(&first), &firstWindow);
    EXPECT_EQ(first.GetCallReporter(), nullptr);
  }
  first.SetReporter(&running);
  {
    const tcScopedReporter scope(&first, &script, true);
    EXPECT_EQ(&tReporterOf(&first), &running);
  }
  EXPECT_EQ(&tReporterOf(&first), &running);
  first.SetReporter(nullptr);
  EXPECT_EQ(&tReporterOf(&first), &firstWindow);
  first.SetOwnerReporter(nullptr);
  EXPECT_EQ(&tReporterOf(&first), &tMessagesReporter());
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


// A long part of a call asks its reporter for a progress. The windows'
// reporter makes it a progress window where a user watches (and none in an
// unattended run), and the user's Cancel reaches the call; any other
// reporter hears of it as percent and status, and its cancellation stops the
// call.
TEST(Reporter, AProgressIsAWindowWhereAUserWatchesAndPercentAndStatusElsewhere) {
  {
    tsUnattendedFlag flag(false);
    tcRecordingProgressWindows windows;
    windows.Calls().cancelAt = 3;
    {
      const std::unique_ptr<tcProgress> progress = tMessagesReporter().StartProgress(L"Saving", L"0/4   ", 4, 231);
      EXPECT_TRUE(progress->HasWindow());
      EXPECT_EQ(windows.Calls().shown, (std::vector<std::wstring>{L"Saving|0/4   |4|231"}));
      EXPECT_TRUE(progress->Update(1, L"1/4 bank"));
      EXPECT_TRUE(progress->Pulse(L"waiting"));
      EXPECT_FALSE(progress->Update(2, L"2/4 run")) << "the user's Cancel reaches the call";
      EXPECT_FALSE(progress->Update(3, L"3/4 walk"));
      EXPECT_EQ(windows.Calls().updates, (std::vector<std::wstring>{L"1|1/4 bank", L"pulse|waiting", L"2|2/4 run"}));
      EXPECT_EQ(windows.Calls().open, 1);
    }
    EXPECT_EQ(windows.Calls().open, 0) << "the window goes with the progress";
  }
  {
    tsUnattendedFlag flag(true);
    tcRecordingProgressWindows windows;
    const std::unique_ptr<tcProgress> progress = tMessagesReporter().StartProgress(L"Saving", L"", 4, 231);
    EXPECT_FALSE(progress->HasWindow());
    EXPECT_TRUE(progress->Update(4, L"4/4"));
    EXPECT_TRUE(windows.Calls().shown.empty()) << "no window in an unattended run";
  }
  // Elsewhere: the position as a percent of the maximum (none known: -1),
  // the message without the blanks that size a window.
  const struct {
    int maximum, position;
    const wchar_t* message;
    int percent;
    const wchar_t* status;
  } cases[] = {
      {10, 0, L"0/10", 0, L"0/10"},     {10, 5, L"5/10 bank   ", 50, L"5/10 bank"},
      {10, 10, L"10/10", 100, L"10/10"}, {10, 12, L"past the end", 100, L"past the end"},
      {10, -1, L"before", 0, L"before"}, {0, 3, L"no end known", -1, L"no end known"},
      {3, 2, L"", 66, L"first"},  // an empty message keeps the last one
  };
  for (const auto& c : cases) {
    tcUnattendedReporter reporter;
    const std::unique_ptr<tcProgress> progress = reporter.StartProgress(L"Import", L"first   ", c.maximum, 7);
    EXPECT_FALSE(progress->HasWindow());
    EXPECT_EQ(reporter.LastStatus(), L"first") << "the start is reported";
    EXPECT_TRUE(progress->Update(c.position, c.message));
    EXPECT_EQ(reporter.LastPercent(), c.percent) << c.maximum << " " << c.position;
    EXPECT_EQ(reporter.LastStatus(), c.status) << c.maximum << " " << c.position;
  }
  tcUnattendedReporter reporter;
  const std::unique_ptr<tcProgress> progress = reporter.StartProgress(L"Import", L"", 10, 7);
  EXPECT_TRUE(progress->Pulse(L"counting"));
  EXPECT_EQ(reporter.LastPercent(), -1);
  EXPECT_EQ(reporter.LastStatus(), L"counting");
  reporter.Cancel();
  EXPECT_FALSE(progress->Update(6, L"6/10")) << "the reporter's cancellation stops the call";
  EXPECT_FALSE(progress->Pulse());
}

// A reporter joined from three that live apart: each call goes to the one of
// its kind (here a script's unattended messages and questions with the
// windows' progress).
TEST(Reporter, AJoinedReporterSendsEachCallToTheOneOfItsKind) {
  tsUnattendedFlag flag(false);
  tcServiceDoubles services;
  tcRecordingProgressWindows windows;
  tcUnattendedReporter unattended;
  tcJoinedReporter joined(unattended, unattended, tMessagesReporter());
  joined.Message(teReportSeverity::Error, L"The file is gone");
  joined.Problem(teReportSeverity::Warning, L"One row skipped");
  EXPECT_FALSE(joined.Ask(L"Replace it?", L"", false));
  std::wstring password = L"left over";
  EXPECT_FALSE(joined.AskPassword(L"Password", L"", password));
  EXPECT_TRUE(password.empty());
  const std::vector<tcUnattendedReporter::tsReport> reports = unattended.Reports();
  ASSERT_EQ(4u, reports.size());
  EXPECT_EQ(L"The file is gone", reports[0].text);
  EXPECT_TRUE(reports[1].problem);
  EXPECT_TRUE(reports[2].question);
  EXPECT_EQ(teReportQuestion::Password, reports[3].kind);
  EXPECT_TRUE(services.messages->shown.empty()) << "no message or question went to the windows";
  {
    const std::unique_ptr<tcProgress> progress = joined.StartProgress(L"Exporting", L"0/2", 2, 7);
    EXPECT_TRUE(progress->HasWindow());
  }
  EXPECT_EQ(windows.Calls().shown, (std::vector<std::wstring>{L"Exporting|0/2|2|7"}));
}

// A call run in steps shows one bar: each step a share of the whole, what a
// step starts a part of it, status texts within the step's share. The whole
// is started through the progress handed in, whose cancellation stops every
// step.
TEST(Reporter, AStepsProgressShowsOneBarThatMovesThroughItsSteps) {
  {
    tsUnattendedFlag flag(false);
    tcRecordingProgressWindows windows;
    {
      tcStepsProgress steps(tMessagesReporter(), L"Saving", L"", 100, 231);
      steps.Step(60);
      {
        const std::unique_ptr<tcProgress> entries = steps.StartProgress(L"Saving entries", L"0/3", 3, 231);
        for (int i = 1; i <= 3; ++i) EXPECT_TRUE(entries->Update(i, std::to_wstring(i) + L"/3"));
      }
      steps.Step(40);
      steps.Progress(50, L"cache");
      {
        const std::unique_ptr<tcProgress> rest = steps.StartProgress(L"Writing", L"", 2, 7);
        EXPECT_TRUE(rest->Update(2, L"done"));
      }
      EXPECT_EQ(1u, windows.Calls().shown.size()) << "one window for every step";
      EXPECT_EQ(1, windows.Calls().open);
    }
    EXPECT_EQ(windows.Calls().shown, (std::vector<std::wstring>{L"Saving||100|231"}));
    EXPECT_EQ(windows.Calls().updates, (std::vector<std::wstring>{L"0|0/3", L"20|1/3", L"40|2/3", L"60|3/3",
                                                                   L"80|cache", L"100|done"}));
    EXPECT_EQ(0, windows.Calls().open) << "the window goes with the whole";
  }
  tcUnattendedReporter outer;
  tcStepsProgress steps(outer, L"Saving", L"", 10, 7);
  steps.Step(4);
  const std::unique_ptr<tcProgress> part = steps.StartProgress(L"Loading", L"", 2, 7);
  EXPECT_TRUE(part->Update(1, L"1/2"));
  EXPECT_EQ(20, outer.LastPercent()) << "the whole's 2 of 10";
  EXPECT_EQ(L"1/2", outer.LastStatus());
  outer.Cancel();
  EXPECT_TRUE(steps.IsCancelled()) << "at once, before the whole moves again";
  EXPECT_FALSE(part->Update(2, L"2/2"));
}

}  // namespace
