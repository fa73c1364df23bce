// Starts the real executable under the display the tests run with and checks
// that it comes up, writes its milestones and exits cleanly with --autoexit.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

using namespace testsupport;

TEST(StartupSmoke, AutoExitWritesMilestonesAndExitsZero) {
  TempDir home;
  ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
  ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
  std::string exe = std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra";
  int rc = RunProgram({exe, "--autoexit", "--nouserinteraction"}, 120);
  EXPECT_EQ(rc, 0);
  std::string log = ReadFile(home.file("data/Log64.txt"));
  EXPECT_NE(log.find("<App:InitSuccess>"), std::string::npos) << log;
  EXPECT_NE(log.find("InitTime[CreateFrame]:"), std::string::npos) << log;
  EXPECT_NE(log.find("<App:Exit>"), std::string::npos) << log;
}
