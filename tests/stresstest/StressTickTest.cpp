// The stress-test step, the consistency checks and the worker threads.
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <memory>
#include <thread>

#include "support/TestSupport.h"
#include "LogCapture.h"
#include "RecordingWindows.h"
#include "app/Preferences.h"
#include "common/ErrorReport.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "stresstest/ActionTable.h"
#include "stresstest/ConsistencyChecks.h"
#include "stresstest/StressFramework.h"
#include "stresstest/StressTestTick.h"
#include "stresstest/StressTests.h"
#include "stresstest/TestThreads.h"

namespace {


// Waits (at most about ten seconds) until done() holds.
template <class F>
bool WaitFor(F done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

// A tester that finishes at its first tick and counts its deletion.
class FinishingTester : public tcStressTest {
 public:
  explicit FinishingTester(int& deleted) : m_deleted(deleted) {}
  ~FinishingTester() override { ++m_deleted; }
  int Tick() override { return -1; }

 private:
  int& m_deleted;
};

// A small termbase: entries in one section and a cross-reference node.
struct RefDoc {
  tcDocument doc;
  tcLanguage* section = nullptr;
  tcElement *lemma = nullptr, *refs = nullptr;
  RefDoc() {
    doc.CreateEmptyPlovDTD();
    lemma = doc.GetDTD()->FindElementByID(4);
    refs = doc.GetDTD()->FindElementByID(6);
    doc.CreateDoc(L"Checks");
    section = doc.GetDictionary()->AddLanguage(L"en");
  }
  tcEntry* Entry(const std::wstring& hw) {
    auto* e = static_cast<tcEntry*>(doc.AllocateElement(lemma));
    e->SetLemmaSign(hw);
    section->InsertEntry(e);
    return e;
  }
};

// The runs of this program have no windows: the stress tester's window
// service is the one that does nothing.
class NoWindowsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { tInstallService<tiStressTestWindows>(std::make_shared<tiStressTestWindows>()); }
  void TearDown() override { tInstallNamedService(tiStressTestWindows::kServiceName, nullptr); }
};
const auto* const g_noWindows = ::testing::AddGlobalTestEnvironment(new NoWindowsEnvironment);

// Starts a run in this process's state (no windows).
void EnableAndRun() {
  InitStressTestSystem(L"", true);
  tStressRun().nMonkeySpeedPercent = 100;
  tStressRun().nStressTestTicks = 0;
  tStressRun().aProgrammedActions.clear();
  tStressTestClearStack();
}

}  // namespace

TEST(StressTick, BusyStepsOnlyLogAndSubTestersLeaveOnMinusOne) {
  LogCapture log;
  EnableAndRun();
  tStressRun().bStressTestsRunning = true;
  tStressRun().bMonkeyBusy = true;
  tStressRun().nMonkeyAction = 27;
  StressTestTick();
  EXPECT_NE(log.Text().find("MONKEYBUSY:SAVE"), std::string::npos);
  EXPECT_EQ(tStressRun().nStressTestTicks, 0);
  tStressRun().bMonkeyBusy = false;

  int deleted = 0;
  tStressTestPush(new FinishingTester(deleted));
  StressTestTick();
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(tStressRun().StackModalSubStressTests.empty());
  EXPECT_EQ(tStressRun().nStressTestTicks, 1);

  // Popping a tester that is not on top changes nothing.
  FinishingTester other(deleted);
  tStressTestPush(new FinishingTester(deleted));
  tStressTestPop(&other);
  EXPECT_EQ(tStressRun().StackModalSubStressTests.size(), 1u);
  tStressTestClearStack();
  EXPECT_EQ(deleted, 2);
  tStressRun().bStressTestsRunning = false;
}

// While a database reconnects the step does nothing, not even the
// sub-tester's tick; it goes on once the reconnect ends. An end without a
// begin does not take the count below zero.
TEST(StressTick, NoStepWhileADatabaseReconnects) {
  LogCapture log;
  EnableAndRun();
  tStressRun().bStressTestsRunning = true;
  int deleted = 0;
  tStressTestPush(new FinishingTester(deleted));
  tBeginStressTestReconnect();
  tBeginStressTestReconnect();
  tEndStressTestReconnect();
  StressTestTick();
  EXPECT_EQ(deleted, 0) << "a step ran during the reconnect";
  EXPECT_EQ(tStressRun().nStressTestTicks, 0);
  EXPECT_EQ(log.Text().find("StressTestTick["), std::string::npos) << log.Text();
  tEndStressTestReconnect();
  tEndStressTestReconnect();
  EXPECT_EQ(tGetStressTestReconnects(), 0);
  StressTestTick();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(tStressRun().nStressTestTicks, 1);
  tStressTestClearStack();
  tStressRun().bStressTestsRunning = false;
}

TEST(StressTick, ProgrammedActionsAreAnnouncedPerformedAndChecked) {
  LogCapture log;
  EnableAndRun();
  RefDoc d;
  auto windows = std::make_shared<RecordingWindows>();
  windows->shown = &d.doc;
  tcScopedService<tiStressTestWindows> scoped(windows);
  tStressRun().bStressTestsRunning = true;
  tStressTests_AddProgrammedAction(0, L"SAVE", L"");
  tStressTests_AddProgrammedAction(0, L"NEWTE", L"");
  StressTestTick();
  StressTestTick();
  tStressRun().bStressTestsRunning = false;
  EXPECT_EQ(windows->performed, (std::vector<int>{27, 19}));
  EXPECT_EQ(windows->shown_names, (std::vector<std::wstring>{L"SAVE", L"NEWTE"}));
  const std::string t = log.Text();
  EXPECT_NE(t.find("DO:SAVE"), std::string::npos);
  EXPECT_NE(t.find("DO:NEWTE"), std::string::npos);
  EXPECT_EQ(log.Count("DoRefCacheConsistencyChecks{"), 2u);
  EXPECT_EQ(tStressRun().nStressTestTicks, 2);
  EXPECT_EQ(tStressRun().sMonkeyLastAction, L"NEWTE");

  // With speed 0 a step only logs its line and runs the thread tests.
  tStressRun().nMonkeySpeedPercent = 0;
  tStressRun().bStressTestsRunning = true;
  StressTestTick();
  tStressRun().bStressTestsRunning = false;
  EXPECT_EQ(tStressRun().nStressTestTicks, 2);
  EXPECT_EQ(log.Count("StressTestTick["), 3u);

  // Nothing to draw: no action, a log line.
  tStressRun().nMonkeySpeedPercent = 100;
  for (SMonkeyAction& a : tStressRun().aActions) a.weight = 0;
  tStressRun().bStressTestsRunning = true;
  StressTestTick();
  tStressRun().bStressTestsRunning = false;
  EXPECT_NE(log.Text().find("MONKEY: no weighted action"), std::string::npos);
}

// The step works on the document the windows show at that moment: each
// action is handed the one shown when its step began, the checks after it
// run on the one shown once it is over (none when the action closed it),
// and a step without a shown document is the no-document step. The title's
// status counts the shown document's entries.
TEST(StressTick, EachStepFollowsTheShownDocument) {
  LogCapture log;
  EnableAndRun();
  for (SMonkeyAction& a : tStressRun().aActions) a.weight = 0;
  RefDoc first, second;
  first.Entry(L"alpha");
  first.Entry(L"beta");
  second.Entry(L"gamma");
  auto windows = std::make_shared<RecordingWindows>();
  tcScopedService<tiStressTestWindows> scoped(windows);
  auto step = [](const wchar_t* action) {
    tStressTests_AddProgrammedAction(0, action, L"");
    tStressRun().bStressTestsRunning = true;
    StressTestTick();
    tStressRun().bStressTestsRunning = false;
  };

  windows->shown = &first.doc;
  EXPECT_NE(tStressTestGetStatusText().find(L"|entries=2|"), std::wstring::npos) << tToUTF8(tStressTestGetStatusText());
  step(L"SAVE");
  windows->shown = &second.doc;  // the user opened another document
  EXPECT_NE(tStressTestGetStatusText().find(L"|entries=1|"), std::wstring::npos) << tToUTF8(tStressTestGetStatusText());
  step(L"SAVE");
  EXPECT_EQ(windows->handed, (std::vector<tcDocument*>{&first.doc, &second.doc}));
  EXPECT_EQ(log.Count("DoRefCacheConsistencyChecks{"), 2u);

  // An action that closes the shown document: no checks run on it.
  windows->onPerform = [&](int) { windows->shown = nullptr; };
  step(L"CLOSE");
  EXPECT_EQ(windows->handed.back(), &second.doc);
  EXPECT_EQ(log.Count("DoRefCacheConsistencyChecks{"), 2u) << "the checks ran on a closed document";
  EXPECT_EQ(tStressTestGetStatusText().find(L"|entries="), std::wstring::npos);

  // Nothing shown: the next step is the no-document step, and the
  // programmed action waits for a document.
  const size_t before = windows->performed.size();
  tStressRun().bStressTestsRunning = true;
  StressTestTick();
  tStressRun().bStressTestsRunning = false;
  EXPECT_EQ(log.Count("MONKEY:NO_DOC"), 1u);
  EXPECT_EQ(windows->performed.size(), before);
  tStressRun().aProgrammedActions.clear();
}

TEST(StressChecks, ACacheWithNodesNotInTheTreeIsReportedAndRebuilt) {
  LogCapture log;
  RefDoc d;
  tcEntry* a = d.Entry(L"alpha");
  tcEntry* b = d.Entry(L"beta");
  auto* r = static_cast<tcReferences*>(d.doc.AllocateElement(d.refs));
  a->AddChildLast(r);
  r->AddRefEntry(b, 0);
  d.section->RebuildRefCache(true);
  DoRefCacheConsistencyChecks(&d.doc, true);
  EXPECT_EQ(log.Text().find("REFCACHECHECKFAIL"), std::string::npos);

  auto* stray = static_cast<tcReferences*>(d.doc.AllocateElement(d.refs));
  d.section->m_apRefCache.push_back(stray);
  d.section->m_apRefCache.push_back(stray);
  tOptions()->SetBool(L"/StressTest/Checks", L"RefCacheChecksDebugBreak", false);
  DoRefCacheConsistencyChecks(&d.doc, false);
  EXPECT_EQ(log.Count("REFCACHECHECKFAIL:\n"), 1u);
  EXPECT_EQ(log.Count("REFInCacheThatShouldntBe:["), 2u);
  EXPECT_NE(log.Text().find("NUM(apRefsInCacheThatShouldNotBe)=2"), std::string::npos);
  ASSERT_EQ(d.section->m_apRefCache.size(), 1u);
  EXPECT_EQ(d.section->m_apRefCache[0], r);

  // A referenced entry that now stands in another section is reported.
  tcLanguage* other = d.doc.GetDictionary()->AddLanguage(L"fr");
  b->RemoveNode();
  other->InsertEntry(b);
  DoRefCacheConsistencyChecks(&d.doc, true);
  EXPECT_NE(log.Text().find("REFCACHECHECKFAIL:MISSING_REFENTRY:ID="), std::string::npos);
  d.doc.DeleteTreeFromMem(stray);

  // A document from a file has no check-out block.
  DoCheckoutChecks(&d.doc, nullptr);
  EXPECT_EQ(log.Text().find("DoCheckoutChecks"), std::string::npos);
}

TEST(StressThreads, NoneForZeroHardwareThreads) {
  LogCapture log;
  tcTestThreads::ThreadsStart(0);
  EXPECT_TRUE(tStressRun().aTestThreads.empty());
  tcTestThreads::ThreadsStop();
  EXPECT_EQ(log.Count("StressTests:Start thread"), 0u);
  EXPECT_EQ(log.Count("Thread start DONE"), 1u);
}

TEST(StressThreads, StartStopAndAWorkerAssertionStopsFromTheGUIThread) {
  LogCapture log;
  tcAssertHandlerApp handler;
  tcErrorHandlers::RegisterAssertHandler(&handler);
  EnableAndRun();
  // A worker for each processor the process may use, not for each of the
  // machine's: confined to at most two, it starts as many.
  cpu_set_t all, some;
  CPU_ZERO(&all);
  CPU_ZERO(&some);
  ASSERT_EQ(0, sched_getaffinity(0, sizeof all, &all));
  unsigned n = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && n < 2; ++cpu)
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &some), ++n;
  ASSERT_EQ(0, sched_setaffinity(0, sizeof some, &some));
  tStressTestsStart();
  EXPECT_EQ(0, sched_setaffinity(0, sizeof all, &all));
  ASSERT_TRUE(tStressTestsIsRunning());
  EXPECT_TRUE(tIsStressTestRunning());
  EXPECT_EQ(tStressRun().aTestThreads.size(), n);
  EXPECT_EQ(log.Count("StressTests:Start thread"), n);
  EXPECT_EQ(log.Count("Thread start DONE"), 1u);
  EXPECT_TRUE(tApp()->GetNoUserInteraction());

  // A failed check on another thread reaches the handler on this thread,
  // which asks for a stop; the next step carries it out.
  std::thread worker([] { tAssert("StressTests", 4924, "s==s2"); });
  worker.join();
  EXPECT_EQ(tDeliverQueuedAssertions(), 1u);
  StressTestTick();
  EXPECT_FALSE(tStressTestsIsRunning());
  EXPECT_TRUE(tStressRun().aTestThreads.empty());
  EXPECT_EQ(log.Count("THREADEXIT"), n);
  EXPECT_FALSE(tApp()->GetNoUserInteraction());
  tcErrorHandlers::RegisterAssertHandler(nullptr);
  tApp()->SetAssertionReportMark(false);

  // The summary between two separator lines.
  const std::string sep = "|" + std::string(35, '-');
  const std::string t = log.Text();
  const size_t at = t.find("|NUMTICKS=0 RUNTIME 0d ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(t.rfind(sep + "\n", at), std::string::npos);
  EXPECT_NE(t.find(sep, at), std::string::npos);

  // Starting or stopping twice only logs.
  tStressTestsStop();
  EXPECT_EQ(log.Count("|NUMTICKS="), 1u);
}

// Two workers run their tests while the GUI thread steps and logs: every
// check holds (no assertion reaches the GUI thread) and the stop ends them.
// scripts/tsan runs this under ThreadSanitizer.
TEST(StressThreads, WorkersRunTheirChecksBesideTheGUIThread) {
  LogCapture log;
  tcAssertHandlerApp handler;
  tcErrorHandlers::RegisterAssertHandler(&handler);
  EnableAndRun();
  tStressSeed(7);
  for (SMonkeyAction& a : tStressRun().aActions) a.weight = 0;
  tStressRun().bStressTestsRunning = true;
  tSetStressTestRunning(true);
  const size_t n = 2;
  tcTestThreads::ThreadsStart(n);
  // A worker's cycle ends with its log test, whose first line is "[<number>]test".
  auto logTests = [&] {
    const std::string t = log.Text();
    size_t count = 0;
    for (size_t at = t.find("]test\n"); at != std::string::npos; at = t.find("]test\n", at + 1)) {
      const size_t start = t.rfind('\n', at) + 1;
      if (t[start] == '[' && t.find_first_not_of("-0123456789", start + 1) == at) ++count;
    }
    return count;
  };
  size_t cycles = 0;
  for (int i = 0; i < 1200 && cycles < n; ++i) {  // about two minutes at most
    StressTestTick();
    EXPECT_EQ(tDeliverQueuedAssertions(), 0u) << "a worker's check failed";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cycles = logTests();
  }
  EXPECT_GE(cycles, n) << "the workers did not get through their tests";
  tStressRun().bStressTestsRunning = false;
  tSetStressTestRunning(false);
  tcTestThreads::ThreadsStop();
  tcErrorHandlers::RegisterAssertHandler(nullptr);
  EXPECT_EQ(tDeliverQueuedAssertions(), 0u);
  EXPECT_FALSE(tApp()->GetAssertionReportMark());
  EXPECT_TRUE(tStressRun().aTestThreads.empty());
  EXPECT_EQ(log.Count("THREADEXIT"), n);
}

TEST(StressStop, RestoresTheLayoutStoredAtStartUnlessAnAssertionWasReported) {
  EnableAndRun();
  tOptions()->SetDouble(L"/UserInterface/Section", L"PreviewWidth", 0.4);
  tStressTestsStart();
  tOptions()->SetDouble(L"/UserInterface/Section", L"PreviewWidth", 1.3);
  tStressTestsStop();
  EXPECT_DOUBLE_EQ(tOptions()->GetDouble(L"/UserInterface/Section", L"PreviewWidth", 0), 0.4);

  tStressTestsStart();
  tOptions()->SetDouble(L"/UserInterface/Section", L"PreviewWidth", 1.2);
  tApp()->SetAssertionReportMark(true);
  tStressTestsStop();
  tApp()->SetAssertionReportMark(false);
  EXPECT_DOUBLE_EQ(tOptions()->GetDouble(L"/UserInterface/Section", L"PreviewWidth", 0), 1.2);
}
