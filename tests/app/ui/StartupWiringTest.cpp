// Starts the real executable under the display the tests run with and reads
// from its log which implementation of every service start-up installed.
#include <gtest/gtest.h>

#include <string>

#include "app/main/SubsystemServices.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

const char* const kServices[] = {"messages", "progress", "clipboard", "html", "files", "windows"};

// The log of one --autoexit run with the extra switches.
std::string RunAndReadLog(const std::vector<std::string>& extra) {
  TempDir home;
  ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
  ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
  ScopedEnv h("HOME", home.path());
  std::vector<std::string> argv = {std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra", "--autoexit"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  EXPECT_EQ(RunProgram(argv, 120), 0) << "the program did not exit by itself within 120 s";
  return ReadFile(home.file("data/Log64.txt"));
}

void ExpectEveryService(const std::string& log, const std::string& implementation) {
  for (const char* name : kServices)
    EXPECT_NE(log.find(std::string("Service[") + name + "]:" + implementation), std::string::npos)
        << name << " is not installed as " << implementation << "\n"
        << log;
  // The subsystems' services reach windows that exist in both runs.
  for (const char* const* name = tSubsystemServiceNames(); *name; ++name)
    EXPECT_NE(log.find(std::string("Service[") + *name + "]:window"), std::string::npos)
        << *name << " is not installed as window\n"
        << log;
  EXPECT_EQ(log.find("Service not installed"), std::string::npos) << log;
  EXPECT_NE(log.find("<App:InitSuccess>"), std::string::npos) << log;
}

}  // namespace

TEST(StartupWiring, ANormalRunInstallsTheWindowImplementations) {
  ExpectEveryService(RunAndReadLog({}), "window");
}

TEST(StartupWiring, WithoutUserInteractionTheUnattendedSetIsInstalled) {
  ExpectEveryService(RunAndReadLog({"--nouserinteraction"}), "unattended");
}
