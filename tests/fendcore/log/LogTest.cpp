/*
 * Runs the log and the debug context chain for real and compares the text that results, mostly by
 * reading log files back from a temporary folder. The log is one state for the whole process:
 * kwLogInit opens it, the logging calls write to it from whichever thread runs them, and kwLogDone
 * completes a pending line and ends it. LogTest does this around its tests, while the LogFileTest
 * cases call both themselves, because what lies at the log's path beforehand is what they vary.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"

namespace {

// A last line without a line end counts like one with it, and empty lines are kept: "a\n\nb" gives
// "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kwLogInit(m_dir.wpath() + L"/Log64.txt")); }
  // Some tests have called kwLogDone themselves by now to complete the file before reading it, so
  // a second call must do no harm.
  void TearDown() override { kwLogDone(); }
  std::vector<std::string> Read() { return Lines(testsupport::ReadFile(m_dir.file("Log64.txt"))); }
  testsupport::TempDir m_dir;
};

TEST_F(LogTest, ManyThreadsWriteWholeLinesAndLoseNone) {
  const int kThreads = 8, kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        // Each thread takes the three ways of writing in turn, 100 lines each, so that they also
        // compete with one another.
        switch (i % 3) {
          case 0: kwLog(L"T%d line %d %ls", t, i, L"ŵide"); break;
          case 1:
            // Other threads can log between this call and the next, so a fragment kept in common
            // would end up in a foreign line and fail the pattern below.
            kwLogN(L"T%d ", t);  // a fragment starts this thread's next line
            tcLog::LogStr(("line " + std::to_string(i) + " ŵide").c_str());
            break;
          default: tcLog::Log(L"T%d line %d ŵide", t, i); break;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  std::map<int, std::set<int>> seen;
  for (const std::string& line : Read()) {
    int t = -1, i = -1;
    char wide[16] = {0};
    ASSERT_EQ(std::sscanf(line.c_str(), "T%d line %d %15s", &t, &i, wide), 3) << line;
    EXPECT_EQ(std::string(wide), "ŵide") << line;
    // A number met twice fails here, and the count of 300 per thread below shows a lost one;
    // together they prove that each line came through once.
    EXPECT_TRUE(seen[t].insert(i).second) << line;
  }
  ASSERT_EQ(seen.size(), static_cast<size_t>(kThreads));
  for (auto& s : seen) EXPECT_EQ(s.second.size(), static_cast<size_t>(kLines));
}

TEST_F(LogTest, PrefixesIndentationAndVisibleWarnings) {
  // Earlier tests in the same process may have logged warnings, so positions are taken relative to
  // this count.
  const size_t firstWarning = kwVisibleWarningCount();
  kwLogError(L"FATAL %ls", L"EXCEPTION");
  {
    tcLogIndentHelper scope("Checks");
    kwLogN(L"ArgLuaExec:%ls{", L"a.lua");
    tcLog::LogStr("}end-script");
    kwLogIndentInc();
    kwLogVisibleWarning(L"No document open");
    kwLogIndentDec();
    kwLogIndentDec();  // one too many: indentation stops at zero
    kwLog(L"flat");
    // Brings the depth from zero back to one. The scope's end takes that step away before it
    // writes its brace, which is therefore expected without indentation.
    kwLogIndentInc();
  }
  // The depth is zero already, and going below it would upset the indentation of what follows;
  // "also kept" must start at the margin.
  kwLogIndentDec();
  kwLogVisibleWarning(L"also kept");
  kwLogN(L"dangling");  // completed by kwLogDone
  kwLogDone();
  EXPECT_EQ(Read(), (std::vector<std::string>{"ERROR: FATAL EXCEPTION", "Checks{",
                                              "  ArgLuaExec:a.lua{}end-script",
                                              "    WARNING: No document open", "flat", "}",
                                              "WARNING: also kept", "dangling"}));
  // The log keeps the texts of the visible warnings, without the prefix.
  size_t next = 0;
  EXPECT_EQ(kwVisibleWarnings(firstWarning, &next), (std::vector<std::wstring>{L"No document open", L"also kept"}));
  // The position handed back is where the next reading starts: passed in again, it yields nothing
  // until another warning is logged.
  EXPECT_EQ(next, firstWarning + 2);
  EXPECT_EQ(kwVisibleWarningCount(), next);
  EXPECT_TRUE(kwVisibleWarnings(next).empty());
}

TEST_F(LogTest, KeepsTheLatestVisibleWarnings) {
  const size_t first = kwVisibleWarningCount();
  // With 1000 kept, 1005 are logged as w0 to w1004; w0 to w4 drop out and w5 becomes the oldest.
  const size_t logged = kKeptVisibleWarnings + 5;
  for (size_t i = 0; i < logged; ++i) kwLogVisibleWarning(L"w%d", static_cast<int>(i));
  size_t next = 0;
  const std::vector<std::wstring> kept = kwVisibleWarnings(first, &next);
  // Positions count the warnings logged, not those kept, so a reader that fell behind the limit
  // still ends at the right place.
  EXPECT_EQ(next, first + logged);
  ASSERT_EQ(kept.size(), kKeptVisibleWarnings) << "the oldest are gone";
  EXPECT_EQ(kept.front(), L"w5");
  EXPECT_EQ(kept.back(), L"w" + std::to_wstring(logged - 1));
  EXPECT_EQ(kwVisibleWarnings(first + logged - 2), (std::vector<std::wstring>{L"w1003", L"w1004"}));
}

TEST_F(LogTest, ErrorLogCopiesTheLogUnderASafeUniqueName) {
  testsupport::TempDir data;
  // Sends the error logs to the temporary folder. Being declared after that folder, the variable
  // is put back before the folder goes.
  testsupport::ScopedEnv env("NOMYRA_USER_DATA_DIR", data.path());
  kwLog(L"before the crash");
  tcDebugContext ctx("Monkey_Load");
  const time_t when = 1700000000;
  // The title tries to climb out of the folder and the identifier has braces. The file name must
  // carry neither, while the title inside the file stays as given.
  std::wstring first = kwSaveErrorLog(when, L"../Exception", L"{01234567-89AB-CDEF-0123-456789ABCDEF}");
  std::wstring second = kwSaveErrorLog(when, L"../Exception", L"{01234567-89AB-CDEF-0123-456789ABCDEF}");
  std::wstring bare = kwSaveErrorLog();
  for (const std::wstring& f : {first, second, bare}) {
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.rfind(data.wpath() + L"/ErrorLogs/ErrorLog_", 0), 0u) << tToUTF8(f);
  }
  // Time, title and identifier are the same for both, so the name needs something more to keep the
  // second from replacing the first.
  EXPECT_NE(first, second);
  EXPECT_NE(first.find(L"_Exception_01234567-89AB-CDEF-0123-456789ABCDEF"), std::wstring::npos);
  EXPECT_EQ(first.find(L".."), std::wstring::npos);
  std::string text = testsupport::ReadFile(tToUTF8(first));
  EXPECT_NE(text.find("Title: ../Exception\n"), std::string::npos);
  EXPECT_NE(text.find("Context: Monkey_Load\n"), std::string::npos);
  EXPECT_NE(text.find("\n----\nbefore the crash\n"), std::string::npos);
}

TEST(DebugScopeTest, ChainIsPerThreadAndSkipsPausedScopes) {
  EXPECT_EQ(tDebugContextString(), L"");
  tcDebugInfo a("CFrame::Open");
  {
    tcDebugContext b(std::wstring(L"Lädt"));
    // What counts is the switch at the moment a scope is made: "skipped" is still alive when the
    // chain is read below, yet does not appear in it.
    ++g_DebugSwitches.uPauseDebugContexts;
    tcDebugInfo skipped("Parser::Parse");
    --g_DebugSwitches.uPauseDebugContexts;
    tcDebugInfo c("CSection::Fill");
    EXPECT_EQ(tDebugContextString(), L"CFrame::Open > Lädt > CSection::Fill");
    std::wstring other;
    std::thread([&other] {
      tcDebugContext w("Worker");
      other = tDebugContextString();
    }).join();
    EXPECT_EQ(other, L"Worker");
  }
  EXPECT_EQ(tDebugContextString(), L"CFrame::Open");
}

}  // namespace

namespace {

TEST(LogFileTest, LogIsReadableByItsOwnerOnlyAlsoWhenAnOlderOneWasWider) {
  testsupport::TempDir dir;
  const std::string path = dir.file("Log64.txt");
  testsupport::WriteFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  // The first round opens the existing 0644 file, whose mode has to be narrowed; the second finds
  // none and tests the mode a new file gets.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(kwLogInit(tFromUTF8(path)));
    kwLog(L"line");
    kwLogDone();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "round " << round;
    ::unlink(path.c_str());  // the second round makes a fresh file
  }
}

// A link put at the log's name, to a file of the user's or to none, is
// refused: its target is neither cut nor made, and the program goes on
// without a log.
TEST(LogFileTest, ALinkAtTheLogsNameIsRefusedAndItsTargetLeftWhole) {
  testsupport::TempDir dir;
  const std::string path = dir.file("Log64.txt"), mine = dir.file("thesis.txt"), none = dir.file("none.txt");
  testsupport::WriteFile(mine, "a year's work");
  for (const std::string& target : {mine, none}) {
    SCOPED_TRACE(target);
    ::unlink(path.c_str());
    ASSERT_EQ(0, ::symlink(target.c_str(), path.c_str()));
    EXPECT_FALSE(kwLogInit(tFromUTF8(path)));
    EXPECT_TRUE(kwLogPath().empty());
    // With no log open, logging and closing must still be harmless calls.
    kwLog(L"line");
    kwLogDone();
  }
  EXPECT_EQ("a year's work", testsupport::ReadFile(mine));
  struct stat st {};
  EXPECT_NE(0, ::lstat(none.c_str(), &st)) << "a file was made where the link points";
}

// A second instance that starts while the first still runs writes a log
// of its own beside the first one's, which goes on whole; once the first
// has ended, its log is taken again.
TEST(LogFileTest, ASecondInstanceLeavesTheRunningInstancesLogWhole) {
  testsupport::TempDir dir;
  const std::string path = dir.file("Log64.txt");
  testsupport::WriteFile(path, "the first instance's log\n");
  // The lock the running instance holds on its log (flock: one per open
  // file, as in another process).
  const int other = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(other, 0);
  // The lock belongs to this open file, so the separate open in kwLogInit meets it as a foreign
  // one even within one process.
  ASSERT_EQ(0, ::flock(other, LOCK_EX | LOCK_NB));
  ASSERT_TRUE(kwLogInit(tFromUTF8(path)));
  EXPECT_EQ(kwLogPath(), tFromUTF8(dir.file("Log64 (2).txt")));
  kwLog(L"second");
  kwLogDone();
  EXPECT_EQ("the first instance's log\n", testsupport::ReadFile(path));
  EXPECT_NE(std::string::npos, testsupport::ReadFile(dir.file("Log64 (2).txt")).find("second"));
  ::close(other);  // the first instance ends
  ASSERT_TRUE(kwLogInit(tFromUTF8(path)));
  EXPECT_EQ(kwLogPath(), tFromUTF8(path));
  kwLog(L"third");
  kwLogDone();
  // Taking the log again starts it afresh: the earlier text is gone, not continued.
  EXPECT_EQ(std::string::npos, testsupport::ReadFile(path).find("first instance"));
}

}  // namespace
