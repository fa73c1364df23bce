// The real program, started with the stress tester enabled: a script
// queues actions, starts the stress tester, lets the event loop run and
// stops it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

// The scripts wait for the queued actions to have been performed (the
// stress tester's own wait, bounded: it prints false when the time ran
// out), not for a number of rounds: each step also runs the thread-safety
// tests, which take long on a busy machine.

// A configuration in which no action is drawn at random (every row weighs
// 0), only the queued ones run; the seed is fixed.
std::string QuietMonkey() {
  std::string monkey = "srand=4242\nspeedpercent=100\nactionweight=LOADALL,0\n";
  for (int i = 1; i < 79; ++i) monkey += "actionweight=" + std::to_string(i) + ",0\n";
  return monkey;
}

std::string Sample() {
  return ReadFile(std::string(NOMYRA_SOURCE_DIR) + "/Data/Nomyra/Projects/Samples/SampleTermbase.nomyra");
}

// The log's "LUA print:" lines, in order.
std::vector<std::string> Printed(const std::string& log) {
  std::vector<std::string> out;
  const std::string mark = "LUA print: ";
  for (size_t p = log.find(mark); p != std::string::npos; p = log.find(mark, p + 1)) {
    const size_t end = log.find('\n', p);
    out.push_back(log.substr(p + mark.size(), end - p - mark.size()));
  }
  return out;
}

}  // namespace

TEST(StressEndToEnd, AScriptedRunPerformsItsActionsAndLogsTheSummary) {
  TempDir home;
  ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
  ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
  ScopedEnv h("HOME", home.path());
  const std::string doc = home.file("doc.nomyra");
  WriteFile(doc, Sample());

  WriteFile(home.file("monkey.txt"), QuietMonkey());
  WriteFile(home.file("run.lua"),
            "tStressTests_AddProgrammedAction(0, 'SAVE', '')\n"
            "tStressTests_AddProgrammedAction(0, 'TOGGLEINCOMPLETE', '')\n"
            "tStressTests_AddProgrammedAction(0, 'LOADALL', '')\n"
            "tStressTestsStart()\n"
            "print('done ' .. tostring(tStressTests_WaitUntilDone(150000)))\n"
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
  ASSERT_EQ(RunProgram(argv, 240), 0) << "the program did not exit by itself within 240 s";
  const std::string log = ReadFile(home.file("data/Log64.txt"));
  EXPECT_EQ(std::vector<std::string>{"done true"}, Printed(log)) << "the queued actions did not all run\n" << log;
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

// The script opens the document itself, queues edits, a cross-reference, a
// delete and a text export, lets them run, walks every entry the monkey
// left and saves under a new name; the saved file reads back whole.
TEST(StressEndToEnd, MonkeyEditsAreSavedAndReadBack) {
  TempDir home;
  ScopedEnv data("NOMYRA_USER_DATA_DIR", home.file("data"));
  ScopedEnv cfg("XDG_CONFIG_HOME", home.file("config"));
  ScopedEnv h("HOME", home.path());
  ASSERT_TRUE(tEnsureFolderTreeExists(tFromUTF8(home.file("Documents"))));
  const std::string doc = home.file("doc.nomyra");
  const std::string saved = home.file("after.nomyra");
  WriteFile(doc, Sample());
  WriteFile(home.file("monkey.txt"), QuietMonkey());
  WriteFile(home.file("run.lua"),
            "tFrameWindow():OpenDocument('" + doc + "', true, true)\n"
            "for _, a in ipairs({'NEWENTRY', 'SETATTR', 'CREATEXREF', 'DELETEENTRY', 'EXPORT_TEXT'}) do\n"
            "  tStressTests_AddProgrammedAction(0, a, '')\n"
            "end\n"
            "tStressTestsStart()\n"
            "print('done ' .. tostring(tStressTests_WaitUntilDone(150000)))\n"
            "tStressTestsStop()\n"
            "local d = tApp():GetCurrentDoc()\n"
            "local entries, nodes = 0, 0\n"
            "local function walk(n)\n"
            "  nodes = nodes + 1\n"
            "  for i = 0, n:GetNumChildren() - 1 do walk(n:GetChild(i)) end\n"
            "end\n"
            "for s = 0, d:GetNumSections() - 1 do\n"
            "  local sec = d:GetSection(s)\n"
            "  for i = 0, sec:GetNumEntries() - 1 do\n"
            "    entries = entries + 1\n"
            "    walk(sec:GetEntry(i))\n"
            "  end\n"
            "end\n"
            "print('entries=' .. entries .. ' nodes=' .. nodes)\n"
            "print('saved ' .. tostring(tFrameWindow():DoSaveAs('" + saved + "')))\n");

  const std::vector<std::string> argv = {std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra",
                                         "--stresstestenable",
                                         "70962",
                                         "--stresstestconfig",
                                         home.file("monkey.txt"),
                                         "--runluascript",
                                         home.file("run.lua"),
                                         "--nouserinteraction",
                                         "--autoexit"};
  ASSERT_EQ(RunProgram(argv, 240), 0) << "the program did not exit by itself within 240 s";
  const std::string log = ReadFile(home.file("data/Log64.txt"));
  const std::vector<std::string> printed = Printed(log);
  ASSERT_EQ(printed.size(), 3u) << log;
  EXPECT_EQ(printed[0], "done true") << "the queued actions did not all run\n" << log;
  size_t last = 0;
  for (const char* action : {"DO:NEWENTRY", "DO:SETATTR", "DO:CREATEXREF", "DO:DELETEENTRY", "DO:EXPORT_TEXT"}) {
    const size_t at = log.find(action);
    ASSERT_NE(at, std::string::npos) << action << "\n" << log;
    EXPECT_LT(last, at) << action;
    last = at;
  }
  EXPECT_NE(log.find("|NUMTICKS=5 RUNTIME 0d "), std::string::npos) << log;
  EXPECT_EQ(log.find("REFCACHECHECKFAIL"), std::string::npos) << log;
  EXPECT_EQ(log.find("ASSERT: "), std::string::npos) << log;
  EXPECT_EQ(log.find("FATAL EXCEPTION"), std::string::npos) << log;

  EXPECT_EQ(printed[2], "saved true");

  // The export, and the saved document read back with what the walk saw.
  EXPECT_FALSE(ReadFile(home.file("Documents/_zvStressTestExport_/MonkeyDelmeTestExport.txt")).empty());
  const std::string bytes = ReadFile(saved);
  ASSERT_FALSE(bytes.empty());
  tcDocument reread;
  std::wstring error;
  ASSERT_TRUE(tHalvorFileRead(std::vector<uint8_t>(bytes.begin(), bytes.end()), reread, error)) << tToUTF8(error);
  int entries = 0, nodes = 0;
  std::vector<tcNode*> all;
  for (int s = 0; s < reread.GetNumSections(); ++s) {
    tcLanguage* section = reread.GetSection(s);
    for (int i = 0; i < section->GetNumEntries(); ++i) {
      ++entries;
      all.clear();
      section->GetEntry(i)->GetAllDescendants(all);
      nodes += 1 + static_cast<int>(all.size());
    }
  }
  EXPECT_EQ(printed[1], "entries=" + std::to_string(entries) + " nodes=" + std::to_string(nodes));
}
