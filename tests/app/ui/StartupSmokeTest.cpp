// Starts the real executable under the display the tests run with and checks
// that it comes up, writes its milestones and exits cleanly with --autoexit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/main/PlovdarApp.h"
#include "fendcore/base/Text.h"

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
  // The loader's relocation tables go as main begins, not with the window's
  // let-go (they stood in the start-up's peak): the program began with them
  // in memory.
  const std::string began = "Relocation tables let go as the program began: ";
  const size_t at = log.find(began);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_GT(std::atoll(log.c_str() + at + began.size()), 0) << log.substr(at, 80);
  // So does what the loader and the libraries' constructors ran, before the
  // toolkit starts.
  const std::string code = "Start-up code let go as the program began: ";
  const size_t codeAt = log.find(code);
  ASSERT_NE(codeAt, std::string::npos) << log;
  EXPECT_GT(std::atoll(log.c_str() + codeAt + code.size()), 0) << log.substr(codeAt, 80);
}

// Start-up learns the system and the installed fonts without starting
// programs: recording stand-ins for the shell, uname, lsb_release and the
// fontconfig tools come first on the PATH and must stay unused.
TEST(StartupSmoke, AutoExitStartsNoShellOrSystemTools) {
  TempDir home;
  const std::string stubs = home.file("stubs");
  const std::string record = home.file("started.txt");
  ASSERT_EQ(mkdir(stubs.c_str(), 0755), 0);
  for (const char* tool : {"sh", "bash", "uname", "lsb_release", "fc-list", "fc-match", "fc-cache", "fc-query"}) {
    const std::string path = stubs + "/" + tool;
    std::ofstream(path) << "#!/bin/sh\necho \"" << tool << " $*\" >> '" << record << "'\nexit 1\n";
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
  const char* oldPath = getenv("PATH");
  ScopedEnv path("PATH", stubs + ":" + (oldPath ? oldPath : "/usr/bin:/bin"));
  ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
  ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
  std::string exe = std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra";
  EXPECT_EQ(RunProgram({exe, "--autoexit", "--nouserinteraction"}, 120), 0);
  EXPECT_NE(ReadFile(home.file("data/Log64.txt")).find("<App:Exit>"), std::string::npos);
  EXPECT_EQ(ReadFile(record), "") << "programs started during start-up";
}

// Opening interchange files from the command line builds every window
// without the toolkit complaining about widgets sized before they are shown.
TEST(StartupSmoke, OpeningInterchangeFilesPrintsNoToolkitWarnings) {
  for (const char* file : {"import/csv2tbx_terms.tbx", "import/inline.tmx", "import/inline12.xlf"}) {
    SCOPED_TRACE(file);
    TempDir home;
    ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
    ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
    const std::string exe = std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra";
    const ProgramOutput run =
        RunProgramOutput({exe, "--autoexit", "--nouserinteraction", std::string(NOMYRA_TESTDATA_DIR) + "/" + file}, 120);
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string log = ReadFile(home.file("data/Log64.txt"));
    EXPECT_NE(log.find("<App:Exit>"), std::string::npos) << log;
    const std::string printed = run.out + run.err;
    for (const char* complaint : {"Gtk-CRITICAL", "Gtk-WARNING", "GLib-GObject-CRITICAL"})
      EXPECT_EQ(printed.find(complaint), std::string::npos) << printed;
  }
}

// The code run while the window was open is let go before the window
// closes its document, so that the close and the process's end do not
// bring back code beside the document still in memory: in the log, before
// the window's and the document's close.
TEST(StartupSmoke, TheCodeIsLetGoBeforeTheWindowClosesItsDocument) {
  TempDir home;
  ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
  ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
  const std::string exe = std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra";
  ASSERT_EQ(RunProgram({exe, "--autoexit", "--nouserinteraction",
                        std::string(NOMYRA_TESTDATA_DIR) + "/import/csv2tbx_terms.tbx"},
                       120),
            0);
  const std::string log = ReadFile(home.file("data/Log64.txt"));
  const size_t letGo = log.find("Code let go as the main window closes: ");
  ASSERT_NE(letGo, std::string::npos) << log;
  for (const char* close : {"CFrameWindow::~CFrameWindow", "Delete_Doc", "<App:Exit>"}) {
    const size_t at = log.find(close);
    ASSERT_NE(at, std::string::npos) << close << "\n" << log;
    EXPECT_LT(letGo, at) << close;
  }
}

// A copy of the program started away from its Data folder cannot read its
// interface texts: start-up tells the user once, through the messages (the
// unattended ones log what they show), naming the file and what to do; the
// program in its build folder, beside its Data, tells nothing.
TEST(StartupSmoke, AProgramAwayFromItsDataTellsTheUserItsTextsAreMissing) {
  TempDir copy;
  const std::string bin = std::string(NOMYRA_BINARY_DIR) + "/bin/";
  for (const char* file : {"nomyra", "libnomyra_office.so", "libnomyra_webengine.so"}) {
    std::error_code ec;
    std::filesystem::create_hard_link(bin + file, copy.file(file), ec);
    if (ec) std::filesystem::copy_file(bin + file, copy.file(file));
  }
  const std::string message = "MSG:ERROR:The interface texts could not be read from \"";
  const struct {
    std::string exe;
    bool told;
  } cases[] = {{copy.file("nomyra"), true}, {bin + "nomyra", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exe);
    TempDir home;
    ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
    ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
    const ProgramOutput run = RunProgramOutput({c.exe, "--autoexit", "--nouserinteraction"}, 120);
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string log = ReadFile(home.file("data/Log64.txt"));
    EXPECT_NE(log.find("<App:Exit>"), std::string::npos) << log;
    const size_t at = log.find(message);
    if (!c.told) {
      EXPECT_EQ(at, std::string::npos) << log;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(message, at + 1), std::string::npos) << "told once\n" << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(copy.file("Data/Nomyra/Languages/English.lang") + "\" (there is no such file)"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("Start Nomyra from the folder it was installed in"), std::string::npos) << line;
  }
}

// The real start-up logs its steps in the order of its table; a run with
// --autoexit ends inside "run the command line's actions", no step fails.
TEST(StartupSmoke, AutoExitLogsTheStartStepsInOrder) {
  TempDir home;
  ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
  ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
  const std::string exe = std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra";
  ASSERT_EQ(RunProgram({exe, "--autoexit", "--nouserinteraction"}, 120), 0);
  const std::string log = ReadFile(home.file("data/Log64.txt"));
  std::vector<std::string> logged;
  const std::string mark = "Start step: ";
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    logged.push_back(log.substr(at + mark.size(), log.find('\n', at) - at - mark.size()));
  std::vector<std::string> expected;
  for (const std::wstring& name : tStartStepNames()) {
    expected.push_back(tToUTF8(name));
    if (name == L"run the command line's actions") break;
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(expected.back(), "run the command line's actions") << "the table names the step --autoexit ends in";
  EXPECT_EQ(logged, expected) << log;
  EXPECT_EQ(log.find("Start ended at: "), std::string::npos) << log;
}

// The window's process loads no GL driver, unless the user chose how it uses
// GL (the toolkit's GL or the EGL vendors): then the choice holds. The log
// says which.
TEST(StartupSmoke, TheWindowProcessKeepsGLOutUnlessTheUserChoseEGLVendors) {
  const struct {
    const char* what;
    const char* variable;  // set for the program's run, or none
    const char* value;
    const char* logged;
  } cases[] = {
      {"as the system has it", nullptr, nullptr, "GL in the window's process: none"},
      {"the user's vendor folders", "__EGL_VENDOR_LIBRARY_DIRS", "/usr/share/glvnd/egl_vendor.d",
       "GL in the window's process: the system's"},
      {"the toolkit's GL chosen by the user", "GDK_GL", "always", "GL in the window's process: the system's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home;
    ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
    ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
    std::unique_ptr<ScopedEnv> chosen;
    if (c.variable) chosen.reset(new ScopedEnv(c.variable, c.value));
    const std::string exe = std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra";
    const ProgramOutput run = RunProgramOutput({exe, "--autoexit", "--nouserinteraction"}, 120);
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string log = ReadFile(home.file("data/Log64.txt"));
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}
