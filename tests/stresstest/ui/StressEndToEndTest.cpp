// The real program, started with the stress tester enabled on a copy of the
// sample termbase: a script queues three actions, starts the stress tester,
// lets the event loop run and stops it.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

using namespace testsupport;

TEST(StressEndToEnd, AScriptedRunPerformsItsActionsAndLogsTheSummary) {
  TempDir home;
  ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
  ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
  ScopedEnv h("HOME", home.path());
  const std::string doc = home.file("doc.nomyra");
  WriteFile(doc, ReadFile(std::string(NOMYRA_SOURCE_DIR) + "/Data/Nomyra/Projects/Samples/SampleTermbase.nomyra"));

  // A fixed seed, and no action drawn at random: every row weighs 0.
  std::string monkey = "srand=4242\nspeedpercent=100\nactionweight=LOADALL,0\n";
  for (int i = 1; i < 79; ++i) monkey += "actionweight=" + std::to_string(i) + ",0\n";
  WriteFile(home.file("monkey.txt"), monkey);
  WriteFile(home.file("run.lua"),
            "tStressTests_AddProgrammedAction(0, 'SAVE', '')\n"
            "tStressTests_AddProgrammedAction(0, 'TOGGLEINCOMPLETE', '')\n"
            "tStressTests_AddProgrammedAction(0, 'LOADALL', '')\n"
            "tStressTestsStart()\n"
            "tFakeIdleProcessMessageLoop(3000)\n"
            "tStressTestsStop()\n");

  const std::vector<std::string> argv = {std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra",
                                         doc,
                                         "--stresstestenable",
                                         "70962",
                                         "--stresstestconfig",
                                         home.file("monkey.txt"),
                                         "--runluascript",
                                         home.file("run.lua"),
                                         "--nouserinteraction",
                                         "--autoexit"};
  ASSERT_EQ(RunProgram(argv, 120), 0) << "the program did not exit by itself within 120 s";
  const std::string log = ReadFile(home.file("data/Log64.txt"));
  EXPECT_NE(log.find("MONKEYS         : Compiled,Enabled"), std::string::npos) << log;
  for (const char* action : {"DO:SAVE", "DO:TOGGLEINCOMPLETE", "DO:LOADALL"})
    EXPECT_NE(log.find(action), std::string::npos) << action << "\n" << log;
  EXPECT_LT(log.find("DO:SAVE"), log.find("DO:TOGGLEINCOMPLETE"));
  EXPECT_LT(log.find("DO:TOGGLEINCOMPLETE"), log.find("DO:LOADALL"));
  EXPECT_NE(log.find("InitStressTestSystem: Random Seed OVERRIDE: 4242"), std::string::npos);
  EXPECT_NE(log.find("|NUMTICKS=3 RUNTIME 0d "), std::string::npos) << log;
  EXPECT_NE(log.find("Thread stop DONE"), std::string::npos);
  EXPECT_EQ(log.find("REFCACHECHECKFAIL"), std::string::npos) << log;
  EXPECT_NE(log.find("<App:Exit>"), std::string::npos);
}
