/*
 * Tests how assertions travel from the code that raises them to a registered handler, and what the
 * debug break does without a debugger. The fixture registers a recorder that copies each delivered
 * assertion, with the thread it arrived on. Assertions raised on the test's own thread arrive at
 * once, while those of a worker are queued until tDeliverQueuedAssertions runs on the main thread.
 * The debug break test uses no handler and reads the log file instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"

namespace {

struct Seen {
  std::string expr;
  std::wstring msg;
  bool hadMsg;
  int line;
  std::thread::id thread;
};

class Recorder : public tcAssertHandler {
 public:
  // A null msg is stored as empty text, and hadMsg keeps the two apart. The push comes before the
  // nested tAssert, so the outer assertion is already recorded when the handler is entered again.
  void HandleAssert(const char* file, int line, const char* expr, const wchar_t* msg) override {
    seen.push_back({expr, msg ? msg : L"", msg != nullptr, line, std::this_thread::get_id()});
    if (reenter) tAssert(file, line, "inside the handler");
  }
  std::vector<Seen> seen;
  bool reenter = false;
};

class AssertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Empty the queue while this recorder is not yet registered, so that leftovers of an earlier
    // test do not count as its own.
    tDeliverQueuedAssertions();
    tcErrorHandlers::RegisterAssertHandler(&m_rec);
  }
  void TearDown() override { tcErrorHandlers::RegisterAssertHandler(nullptr); }
  Recorder m_rec;
};

TEST_F(AssertTest, SoftAndHardAssertionsReachTheHandler) {
  EXPECT_FALSE(tSoftAssert(true, "a.cpp", 1, "x > 0", L"unused"));
  EXPECT_TRUE(tSoftAssert(false, "a.cpp", 2, "x > 0", L"{guid}"));
  EXPECT_TRUE(tSOFTASSERT(1 == 2, nullptr));
  tAssert("b.cpp", 3, "p != nullptr");
  tASSERT(2 + 2 == 4);
  // Five assertions were raised but only the three failing ones are recorded; the soft ones carry
  // the prefix "[Soft]".
  ASSERT_EQ(m_rec.seen.size(), 3u);
  EXPECT_EQ(m_rec.seen[0].expr, "[Soft]x > 0");
  EXPECT_EQ(m_rec.seen[0].msg, L"{guid}");
  EXPECT_EQ(m_rec.seen[1].expr, "[Soft]1 == 2");
  EXPECT_FALSE(m_rec.seen[1].hadMsg);
  EXPECT_EQ(m_rec.seen[2].expr, "p != nullptr");
  EXPECT_EQ(m_rec.seen[2].line, 3);
}

TEST_F(AssertTest, AnAssertionInsideTheHandlerIsOnlyLogged) {
  m_rec.reenter = true;
  tAssert("c.cpp", 4, "first");
  ASSERT_EQ(m_rec.seen.size(), 1u);
}

TEST_F(AssertTest, WorkerThreadAssertionsWaitForTheMainThread) {
  bool softResult = false;
  std::thread worker([&] {
    softResult = tSoftAssert(false, "w.cpp", 10, "worker soft", L"m");
    tAssert("w.cpp", 11, "worker hard");
    EXPECT_EQ(tDeliverQueuedAssertions(), 0u);  // never delivered on a worker
  });
  // The join also makes softResult, written by the worker, readable here.
  worker.join();
  EXPECT_TRUE(softResult);
  EXPECT_TRUE(m_rec.seen.empty());
  EXPECT_EQ(tDeliverQueuedAssertions(), 2u);
  ASSERT_EQ(m_rec.seen.size(), 2u);
  EXPECT_EQ(m_rec.seen[0].expr, "[Soft]worker soft");
  EXPECT_EQ(m_rec.seen[0].msg, L"m");
  EXPECT_EQ(m_rec.seen[1].expr, "worker hard");
  for (const Seen& s : m_rec.seen) EXPECT_EQ(s.thread, std::this_thread::get_id());
  EXPECT_EQ(tDeliverQueuedAssertions(), 0u);
}

TEST(DebugBreakTest, WithoutADebuggerItOnlyLogs) {
  testsupport::TempDir dir;
  if (tcDev::IsDebuggerAttached()) GTEST_SKIP() << "runs under a debugger";
  ASSERT_TRUE(kwLogInit(dir.wpath() + L"/Log64.txt"));
  tcDev::DebugBreak();  // would end the test with SIGTRAP if it raised
  kwLogDone();
  EXPECT_NE(testsupport::ReadFile(dir.file("Log64.txt")).find("DebugBreak"), std::string::npos);
}

}  // namespace
