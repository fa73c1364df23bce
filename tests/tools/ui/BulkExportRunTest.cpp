// The bulk export test run as a tool of the real program, from the command
// line, with the stress tester enabled (its tools show only then): over two
// copies of the sample termbase, between the stress tester's start and
// stop tools.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "support/TestSupport.h"

using namespace testsupport;

TEST(BulkExportRun, TheToolRunsFromTheCommandLineOverTwoSamples) {
  TempDir home;
  ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
  ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
  ScopedEnv h("HOME", home.path());
  const std::string sample =
      ReadFile(std::string(NOMYRA_SOURCE_DIR) + "/Data/Nomyra/Projects/Samples/SampleTermbase.nomyra");
  ASSERT_TRUE(tEnsureFolderTreeExists(tFromUTF8(home.file("in/more"))));
  ASSERT_TRUE(tEnsureFolderTreeExists(tFromUTF8(home.file("config/Quennell"))));
  WriteFile(home.file("in/one.nomyra"), sample);
  WriteFile(home.file("in/more/two.nomyra"), sample);
  WriteFile(home.file("config/Quennell/Nomyra.conf"), "[InternalTests/BulkExport]\nInFolder=" + home.file("in/") +
                                                          "\nOutFolder=" + home.file("out/") +
                                                          "\nDoTheseExportOptionFlags=65\nDoLua=true\n");
  // A file of the run's that is there already stays (OverwriteIfExists is off).
  ASSERT_TRUE(tEnsureFolderTreeExists(tFromUTF8(home.file("out"))));
  WriteFile(home.file("out/one.nomyra.lua"), "kept");
  // The stress tester runs without acting: its steps only log.
  WriteFile(home.file("monkey.txt"), "speedpercent=0\n");

  const std::vector<std::string> argv = {std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra",
                                         "--stresstestenable",
                                         "70962",
                                         "--stresstestconfig",
                                         home.file("monkey.txt"),
                                         "--nouserinteraction",
                                         "--tool",
                                         "Start Million-monkey Stress-tests\tCtrl+Alt+Shift+F1",
                                         "--tool",
                                         "[TEST] BULK EXPORT",
                                         "--tool",
                                         "Stop Million-monkey Stress-tests\tCtrl+Alt+Shift+F2",
                                         "--autoexit"};
  ASSERT_EQ(RunProgram(argv, 120), 0) << "the program did not exit by itself within 120 s";
  const std::string log = ReadFile(home.file("data/Log64.txt"));
  EXPECT_NE(log.find("tStressTestsStart"), std::string::npos) << log;
  EXPECT_NE(log.find("DOFILE:" + home.file("in/one.nomyra")), std::string::npos) << log;
  EXPECT_NE(log.find("DOFILE:" + home.file("in/more/two.nomyra")), std::string::npos) << log;
  EXPECT_NE(log.find("tBulkExportTest:Done"), std::string::npos) << log;
  EXPECT_NE(log.find("|NUMTICKS=0 RUNTIME 0d "), std::string::npos) << log;
  EXPECT_EQ(log.find("CANCELLING"), std::string::npos) << log;
  // Each document's export with every option of the mask on, whatever its
  // folder and style sets add to the name.
  std::vector<std::wstring> files;
  tFindAllFilesW(files, tFromUTF8(home.file("out/")), L"*.txt", false);
  for (const wchar_t* doc : {L"one.nomyra_", L"two.nomyra_"}) {
    bool found = false;
    for (const std::wstring& f : files)
      found = found || (f.find(doc) != std::wstring::npos && f.find(L"#00000041#_u~dnexA.txt") != std::wstring::npos);
    EXPECT_TRUE(found) << tToUTF8(doc);
  }
  EXPECT_EQ(ReadFile(home.file("out/one.nomyra.lua")), "kept");
  EXPECT_TRUE(tFileExists(tFromUTF8(home.file("out/more_two.nomyra.lua"))));
}
