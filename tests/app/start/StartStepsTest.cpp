// Start-up runs as a table of named steps: each is logged before it runs,
// and the one that fails is named and ends the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppStartup.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {
// The names after each "<mark>" in the log, in order.
std::vector<std::string> StartStepsLogged(const std::string& log, const std::string& mark) {
  std::vector<std::string> out;
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    out.push_back(log.substr(at + mark.size(), log.find('\n', at) - at - mark.size()));
  return out;
}
}  // namespace

TEST(StartSteps, RunInOrderUntilOneFailsAndNameIt) {
  const std::vector<std::wstring> names = {L"open the log", L"install the services", L"create the main window",
                                           L"run the command line's actions"};
  struct Case {
    int failing;      // index of the step that returns false; -1: none
    bool missingRun;  // the failing step has no function at all
    int opensLog;     // index of the step that opens the log; -1: open before the run
  };
  const Case cases[] = {{-1, false, -1}, {0, false, -1}, {2, false, -1}, {3, false, -1},
                        {1, true, -1},   {-1, false, 0}, {-1, false, 1}, {2, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "failing " << c.failing << ", log opened by " << c.opensLog);
    TempDir dir;
    const std::string logPath = dir.file("log.txt");
    std::vector<std::wstring> ran;
    std::vector<tsStartStep> steps;
    for (int i = 0; i < (int)names.size(); ++i) {
      if (c.missingRun && i == c.failing) {
        steps.push_back({names[i].c_str(), nullptr});
        continue;
      }
      const bool ok = i != c.failing;
      const bool opens = i == c.opensLog;
      steps.push_back({names[i].c_str(), [&ran, &names, &logPath, i, ok, opens] {
                         ran.push_back(names[i]);
                         if (opens) kwLogInit(tFromUTF8(logPath));
                         return ok;
                       }});
    }
    if (c.opensLog < 0) ASSERT_TRUE(kwLogInit(tFromUTF8(logPath)));
    const std::wstring ended = tRunStartSteps(steps);
    kwLogDone();
    const std::string log = ReadFile(logPath);

    const int last = c.failing < 0 ? (int)names.size() - 1 : c.failing;
    std::vector<std::string> expectLogged;
    for (int i = 0; i <= last; ++i) expectLogged.push_back(tToUTF8(names[i]));
    EXPECT_EQ(StartStepsLogged(log, "Start step: "), expectLogged) << log;

    std::vector<std::wstring> expectRan(names.begin(), names.begin() + last + 1);
    if (c.failing >= 0 && c.missingRun) expectRan.pop_back();
    EXPECT_EQ(ran, expectRan) << "the steps after a failing one must not run";

    if (c.failing < 0) {
      EXPECT_EQ(ended, L"");
      EXPECT_TRUE(StartStepsLogged(log, "Start ended at: ").empty()) << log;
    } else {
      EXPECT_EQ(ended, names[c.failing]);
      EXPECT_EQ(StartStepsLogged(log, "Start ended at: "), std::vector<std::string>{tToUTF8(names[c.failing])})
          << log;
    }
  }
}
