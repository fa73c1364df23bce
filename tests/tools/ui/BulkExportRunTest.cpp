// The bulk export test run as a tool of the real program, from the command
// line, with the stress tester enabled (its tools show only then): over two
// copies of the sample termbase, between the stress tester's start and
// stop tools.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/DocumentLock.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

// Two copies of the sample termbase in "in" (one in a subfolder), the run's
// settings with the given ones added, and the program run over them from
// the command line: its log.
class BulkExportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string sample =
        ReadFile(std::string(NOMYRA_SOURCE_DIR) + "/Data/Nomyra/Projects/Samples/SampleTermbase.nomyra");
    ASSERT_TRUE(tEnsureFolderTreeExists(tFromUTF8(home.file("in/more"))));
    ASSERT_TRUE(tEnsureFolderTreeExists(tFromUTF8(home.file("config/Quennell"))));
    ASSERT_TRUE(tEnsureFolderTreeExists(tFromUTF8(home.file("out"))));
    WriteFile(home.file("in/one.nomyra"), sample);
    WriteFile(home.file("in/more/two.nomyra"), sample);
    // The stress tester runs without acting: its steps only log.
    WriteFile(home.file("monkey.txt"), "speedpercent=0\n");
  }
  std::string Run(const std::string& settings) {
    WriteFile(home.file("config/Quennell/Nomyra.conf"), "[InternalTests/BulkExport]\nInFolder=" + home.file("in/") +
                                                            "\nOutFolder=" + home.file("out/") + "\n" + settings);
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
    EXPECT_EQ(RunProgram(argv, 120), 0) << "the program did not exit by itself within 120 s";
    return ReadFile(home.file("data/Log64.txt"));
  }
  TempDir home;
  ScopedEnv data{"NOMYRA_USER_DATA_DIR", home.file("data")};
  ScopedEnv cfg{"XDG_CONFIG_HOME", home.file("config")};
  ScopedEnv h{"HOME", home.path()};
};

}  // namespace

TEST_F(BulkExportRun, TheToolRunsFromTheCommandLineOverTwoSamples) {
  // A file of the run's that is there already stays (OverwriteIfExists is off).
  WriteFile(home.file("out/one.nomyra.lua"), "kept");
  const std::string log = Run("DoTheseExportOptionFlags=65\nDoLua=true\n");
  EXPECT_NE(log.find("tStressTestsStart"), std::string::npos) << log;
  EXPECT_NE(log.find("DOFILE:" + home.file("in/one.nomyra")), std::string::npos) << log;
  EXPECT_NE(log.find("DOFILE:" + home.file("in/more/two.nomyra")), std::string::npos) << log;
  EXPECT_NE(log.find("tBulkExportTest:Done"), std::string::npos) << log;
  EXPECT_NE(log.find("|NUMTICKS=0 RUNTIME 0d "), std::string::npos) << log;
  EXPECT_EQ(log.find("CANCELLING"), std::string::npos) << log;
  // Each document's export with every option of the mask on, whatever its
  // folder and style sets add to the name.
  std::vector<std::wstring> files;
  tFindAllFilesW(files, tFromUTF8(home.file("out/")), L"*.txt", true);
  for (const wchar_t* doc : {L"/out/one.nomyra_", L"/out/more/two.nomyra_"}) {
    bool found = false;
    for (const std::wstring& f : files)
      found = found || (f.find(doc) != std::wstring::npos && f.find(L"#00000041#_u~dnexA.txt") != std::wstring::npos);
    EXPECT_TRUE(found) << tToUTF8(doc);
  }
  EXPECT_EQ(ReadFile(home.file("out/one.nomyra.lua")), "kept");
  EXPECT_TRUE(tFileExists(tFromUTF8(home.file("out/more/two.nomyra.lua"))));
}

// Replacing what is there (OverwriteIfExists on) never replaces a document
// open in another program: that file stays and the run names it with the
// reason, while the run's other files are written.
TEST_F(BulkExportRun, AnOpenDocumentAmongItsFilesIsNotReplaced) {
  WriteFile(home.file("out/one.nomyra.lua"), "open elsewhere");
  WriteFile(tToUTF8(tcDocumentLock::LockPathFor(tFromUTF8(home.file("out/one.nomyra.lua")))),
            "elsewhere.example\n4242\nanna\n");
  WriteFile(home.file("out/more/two.nomyra.lua"), "an earlier run's");
  const std::string log = Run("DoTheseExportOptionFlags=65\nDoLua=true\nOverwriteIfExists=true\n");
  EXPECT_NE(log.find("tBulkExportTest:Done"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(home.file("out/one.nomyra.lua")), "open elsewhere");
  EXPECT_NE(ReadFile(home.file("out/more/two.nomyra.lua")), "an earlier run's");
  const std::string path = home.file("out/one.nomyra.lua");
  EXPECT_NE(log.find("The file " + path + " is a document open in another program (anna on elsewhere.example"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" The export leaves it as it is and writes the other files."), std::string::npos) << log;
  EXPECT_EQ(log.find("choose another name"), std::string::npos) << log;
}

// A subfolder of the output folder that is a symbolic link, whether it
// leads out of the folder or to another folder inside it, is not written
// through: the document of that subfolder is told as not written, naming
// the link, and the other documents' files are written.
TEST_F(BulkExportRun, ASubfolderThatIsALinkIsNotWrittenThrough) {
  for (const bool out : {true, false}) {
    SCOPED_TRACE(out ? "a link out of the folder" : "a link to a folder inside");
    TempDir outside;
    const std::string real = home.file(out ? "elsewhere" : "out/real");
    ASSERT_TRUE(tEnsureFolderTreeExists(tFromUTF8(out ? outside.path() : real)));
    ::unlink(home.file("out/more").c_str());
    ::unlink(home.file("data/Log64.txt").c_str());  // the run before's
    ASSERT_EQ(::symlink((out ? outside.path() : real).c_str(), home.file("out/more").c_str()), 0);
    const std::string log = Run("DoTheseExportOptionFlags=65\nDoLua=true\nOverwriteIfExists=true\n");
    EXPECT_NE(log.find("tBulkExportTest:Done"), std::string::npos) << log;
    EXPECT_TRUE(FolderNames(out ? outside.path() : real).empty()) << "written through the link";
    EXPECT_TRUE(tFileExists(tFromUTF8(home.file("out/one.nomyra.lua"))));
    EXPECT_NE(log.find("The file " + home.file("out/more/two.nomyra") + " could not be written: " +
                       home.file("out/more") +
                       " is a symbolic link, and an export writes only into folders inside " + home.file("out") +
                       " itself, never through a link to somewhere else"),
              std::string::npos)
        << log;
  }
}
