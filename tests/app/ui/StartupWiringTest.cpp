// Starts the real executable under the display the tests run with and reads
// from its log which implementation of every service start-up installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>

#include "support/TestSupport.h"

using namespace testsupport;

namespace {

// The six services of the user (common/Services.h), installed per run.
const std::string kServices[] = {"messages", "progress", "clipboard", "html", "files", "windows"};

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

// Every "Service[<name>]:<implementation>" line of the log, the last one of
// each name.
std::map<std::string, std::string> InstalledServices(const std::string& log) {
  std::map<std::string, std::string> installed;
  static const std::regex line(R"(Service\[([^\]]+)\]:([A-Za-z_]+))");
  for (std::sregex_iterator m(log.begin(), log.end(), line), end; m != end; ++m) installed[(*m)[1]] = (*m)[2];
  return installed;
}

void ExpectEveryService(const std::string& log, const std::string& implementation) {
  const std::map<std::string, std::string> installed = InstalledServices(log);
  for (const std::string& name : kServices) {
    const auto it = installed.find(name);
    EXPECT_TRUE(it != installed.end() && it->second == implementation)
        << name << " is not installed as " << implementation << "\n"
        << log;
  }
  // Start-up checks every service the program asks for against what it
  // installed: none is left out.
  std::smatch counts;
  ASSERT_TRUE(std::regex_search(log, counts, std::regex(R"(Services asked for: (\d+), not installed: (\d+))")))
      << "start-up did not check its services\n"
      << log;
  EXPECT_GT(std::stoi(counts[1].str()), 20) << log;
  EXPECT_EQ(counts[2].str(), "0") << log;
  EXPECT_EQ(log.find("Service not installed"), std::string::npos) << log;
  // The subsystems' services reach windows that exist in both runs; the
  // program's own logic (the interchange formats' keeper of comments) is
  // the same in both.
  for (const auto& [name, impl] : installed)
    if (std::find(std::begin(kServices), std::end(kServices), name) == std::end(kServices))
      EXPECT_TRUE(impl == "window" || (name == "markup_before_leaving" && impl == "program")) << name << " " << impl << "\n" << log;
  EXPECT_NE(log.find("<App:InitSuccess>"), std::string::npos) << log;
}

}  // namespace

TEST(StartupWiring, ANormalRunInstallsTheWindowImplementations) {
  ExpectEveryService(RunAndReadLog({}), "window");
}

TEST(StartupWiring, WithoutUserInteractionTheUnattendedSetIsInstalled) {
  ExpectEveryService(RunAndReadLog({"--nouserinteraction"}), "unattended");
}
