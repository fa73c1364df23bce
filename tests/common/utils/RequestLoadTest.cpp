/*
 * Drives tRequestLoad, tRequestLoadSafe and tRequestLoadAll against an IO whose answers each test
 * sets, and checks what comes back and what the IO saw. The fixture ties a document, a check-out
 * controller and that IO together, and a request reaches the IO through the document of its entry
 * or section. Requests share one in-load flag on the application object: it is set while the IO
 * works, refuses a second request, and has to be down again afterwards. Collected warnings are
 * shared too, so tests clear them before counting afresh.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/RequestLoad.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/work/Locks.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"

namespace {

// Loads on demand and answers as told; records what it saw while loading,
// and can start a nested request from inside the load.
class tcOnDemandIO : public tcIO {
 public:
  bool LoadEntry(tcNode* entry, bool& invalidated, bool checkUpToDate) override {
    ++calls;
    lastCheck = checkUpToDate;
    // Both signs of a running load must be up at once here; LoadAll below checks the application's
    // flag alone.
    sawFlag = tApp()->IsInRequestLoad() && tcBackgroundProcessingLocker::IsLoadAllRunning();
    sawLock = tcBackgroundProcessingLocker::GetLockDepth() > 0;
    // The nested requests run while the outer one still holds the flag, so both should be refused.
    // nestedOne stays set, so if tRequestLoad let the inner request through, it would come back
    // here and recurse without end.
    if (nested)
      nestedResult = tRequestLoadAll(GetDoc(), nullptr, true);
    if (nestedOne)
      nestedOneResult = tRequestLoad(entry);
    // Written either way, while LoadAll only ever raises its flag; that lets a test see the
    // caller's own starting value survive a LoadAll.
    invalidated = invalidate;
    return answer;
  }
  bool LoadAll(tcLanguage* section, bool force, tcNode* root, bool& invalidated, bool& cancelled) override {
    ++calls;
    lastSection = section;
    lastForce = force;
    lastRoot = root;
    sawFlag = tApp()->IsInRequestLoad();
    sawLock = tcBackgroundProcessingLocker::GetLockDepth() > 0;
    // Has to be read before the next step can overwrite it.
    startInvalidated = invalidated;
    if (invalidate)
      invalidated = true;
    cancelled = cancel;
    return answer;
  }
  int calls = 0;
  bool answer = true, invalidate = false, cancel = false, nested = false, nestedOne = false;
  bool lastCheck = false, lastForce = false, sawFlag = false, sawLock = false, startInvalidated = false;
  // 99 is none of the results 1, 0 and -1 expected in these tests, so a nested request that never
  // ran can't pass for a refused one. nestedOneResult starts as true for the same reason, a
  // refusal being false.
  int nestedResult = 99;
  bool nestedOneResult = true;
  tcLanguage* lastSection = nullptr;
  tcNode* lastRoot = nullptr;
};

class RequestLoadTest : public testing::Test {
 protected:
  void SetUp() override {
    doc.CreateEmptyPlovDTD();
    ASSERT_TRUE(doc.CreateDoc(L"Test"));
    section = doc.GetDictionary()->AddLanguage(L"English");
    entry = doc.AllocateElementByID(4);
    ASSERT_NE(entry, nullptr);
    // The IO keeps the document: its check-out controller holds it.
    io.AttachDoc(&doc);
    controller.reset(new tcCheckoutController(&doc));
    controller->SetIO(&io);
    tsCollectedWarnings::StartCollecting();
  }
  void TearDown() override {
    tsCollectedWarnings::StopCollecting();
    // The flag lives on the application object, not in the fixture. A test that stops at a failed
    // ASSERT while the flag is up would otherwise have the next test's requests refused.
    tApp()->SetInRequestLoad(false);
    // The controller goes first, while the document and the IO it refers to still exist; then the
    // entry is taken out of the document before its memory is freed.
    controller.reset();
    doc.DeleteTreeFromDoc(entry);
    doc.DeleteTreeFromMem(entry);
  }
  tcDocument doc;
  tcLanguage* section = nullptr;
  tcNode* entry = nullptr;
  tcOnDemandIO io;
  std::unique_ptr<tcCheckoutController> controller;
};
}  // namespace

TEST_F(RequestLoadTest, WithoutIOEverythingSucceedsWithoutTouchingTheFlag) {
  controller->SetIO(nullptr);
  EXPECT_TRUE(tRequestLoad(entry));
  EXPECT_TRUE(tRequestLoadSafe(entry));
  EXPECT_EQ(tRequestLoadAll(&doc, nullptr, true), 1);
  // A null entry fails even with no IO, where a real one counts as loaded.
  EXPECT_FALSE(tRequestLoad(nullptr));
  EXPECT_FALSE(tRequestLoadSafe(nullptr));
  EXPECT_EQ(io.calls, 0);
  EXPECT_FALSE(tApp()->IsInRequestLoad());
}

TEST_F(RequestLoadTest, SingleEntryResults) {
  // An invalidated entry fails whatever the IO answered: {true, true} gives false from both calls.
  // Only tRequestLoadSafe warns about it, once; a plain failed load, {false, false}, is silent in
  // both.
  struct Case {
    bool answer, invalidate, expectLoad, expectSafe;
    size_t safeWarnings;
  } cases[] = {
      {true, false, true, true, 0},
      {false, false, false, false, 0},
      {true, true, false, false, 1},  // replaced entry: silent for one, warned for the other
      {false, true, false, false, 1},
  };
  tcTestReporter reporter;
  io.SetReporter(&reporter);
  for (const Case& c : cases) {
    io.answer = c.answer;
    io.invalidate = c.invalidate;
    tsCollectedWarnings::Warnings().clear();
    // The reporter keeps its texts across cases, so only the growth counts: the third case goes
    // from 0 to 1, the fourth from 1 to 2.
    const size_t toldBefore = reporter.Texts(teReportSeverity::Warning).size();
    EXPECT_EQ(tRequestLoad(entry), c.expectLoad);
    // tRequestLoad asks the IO to check that the entry is up to date; tRequestLoadSafe, further
    // down, asks it not to.
    EXPECT_TRUE(io.lastCheck);
    EXPECT_TRUE(io.sawFlag);
    EXPECT_TRUE(io.sawLock);
    EXPECT_TRUE(tsCollectedWarnings::Warnings().empty());
    EXPECT_EQ(tRequestLoadSafe(entry), c.expectSafe);
    EXPECT_FALSE(io.lastCheck);
    // The log line, and the warning through the IO's reporter.
    const std::vector<std::wstring> told = reporter.Texts(teReportSeverity::Warning);
    ASSERT_EQ(told.size() - toldBefore, c.safeWarnings);
    ASSERT_GE(tsCollectedWarnings::Warnings().size(), c.safeWarnings);
    if (c.safeWarnings) {
      EXPECT_EQ(tsCollectedWarnings::Warnings()[0].find(L"Entry invalidated inside 'tRequestLoadSafe'"), 0u) << tsCollectedWarnings::Warnings()[0];
      EXPECT_EQ(told.back(), tsCollectedWarnings::Warnings()[0]);
    }
    // Flag and lock must be released after failed and invalidated loads as well as good ones.
    EXPECT_FALSE(tApp()->IsInRequestLoad());
    EXPECT_EQ(tcBackgroundProcessingLocker::GetLockDepth(), 0);
  }
  // The reporter is local to this test and ends before the fixture's IO does.
  io.SetReporter(nullptr);
}

// The warning of an entry invalidated inside the load is the catalogue's, in
// the interface language, in the log and through the reporter alike.
TEST_F(RequestLoadTest, TheInvalidatedEntryWarningSpeaksTheInterfaceLanguage) {
  const testsupport::tcScopedTranslation german("ENTRY_INVALIDATED_IN_LOAD", L"Eintrag beim Laden ung\u00fcltig");
  tcTestReporter reporter;
  io.SetReporter(&reporter);
  io.invalidate = true;
  tsCollectedWarnings::Warnings().clear();
  EXPECT_FALSE(tRequestLoadSafe(entry));
  // Detached before the ASSERT below, which may leave the test early.
  io.SetReporter(nullptr);
  EXPECT_EQ(reporter.Texts(teReportSeverity::Warning), std::vector<std::wstring>{L"Eintrag beim Laden ung\u00fcltig"});
  ASSERT_FALSE(tsCollectedWarnings::Warnings().empty());
  EXPECT_EQ(tsCollectedWarnings::Warnings()[0], L"Eintrag beim Laden ung\u00fcltig");
}

TEST_F(RequestLoadTest, ProtectedEntryCountsAsLoadedForTheSafeRequestOnly) {
  // With an IO that refuses, a true result can only come from the protection; after PopProtected
  // the same request fails.
  io.answer = false;
  tApp()->PushProtected(entry);
  EXPECT_TRUE(tRequestLoadSafe(entry));
  EXPECT_EQ(io.calls, 0);
  EXPECT_FALSE(tRequestLoad(entry));
  tApp()->PopProtected();
  EXPECT_FALSE(tRequestLoadSafe(entry));
}

TEST_F(RequestLoadTest, LoadAllResultsAndPassThrough) {
  struct Case {
    bool answer, cancel;
    // 1 is loaded, -1 failed, 0 cancelled. Cancelling outweighs the IO's answer, so {true, true}
    // gives 0.
    int expect;
  } cases[] = {{true, false, 1}, {false, false, -1}, {false, true, 0}, {true, true, 0}};
  for (const Case& c : cases) {
    io.answer = c.answer;
    io.cancel = c.cancel;
    EXPECT_EQ(tRequestLoadAll(&doc, section, false, entry), c.expect);
    EXPECT_EQ(io.lastSection, section);
    EXPECT_FALSE(io.lastForce);
    EXPECT_EQ(io.lastRoot, entry);
    EXPECT_TRUE(io.sawFlag);
    EXPECT_TRUE(io.sawLock);
    EXPECT_FALSE(tApp()->IsInRequestLoad());
  }
}

TEST_F(RequestLoadTest, LoadAllNodeInvalidatedFlag) {
  bool invalidated = true;  // the caller's value reaches the IO unchanged
  EXPECT_EQ(tRequestLoadAll(&doc, nullptr, true, entry, &invalidated), 1);
  EXPECT_TRUE(io.startInvalidated);
  invalidated = false;
  io.invalidate = true;
  // Unlike a single entry, an invalidated root leaves the result at 1; the out-parameter alone
  // tells the caller.
  EXPECT_EQ(tRequestLoadAll(&doc, nullptr, true, entry, &invalidated), 1);
  EXPECT_TRUE(invalidated);
  // Without an out-parameter the IO starts from false.
  io.invalidate = false;
  EXPECT_EQ(tRequestLoadAll(&doc, nullptr, true, entry, nullptr), 1);
  EXPECT_FALSE(io.startInvalidated);
}

TEST_F(RequestLoadTest, ReentryIsRefusedWithTheWarning) {
  tApp()->SetInRequestLoad(true);  // as a script may set it
  EXPECT_FALSE(tRequestLoad(entry));
  EXPECT_FALSE(tRequestLoadSafe(entry));
  EXPECT_EQ(tRequestLoadAll(&doc, nullptr, true), -1);
  EXPECT_EQ(io.calls, 0);
  // One warning per refused request; tRequestLoadSafe's carries the same text as tRequestLoad's.
  ASSERT_EQ(tsCollectedWarnings::Warnings().size(), 3u);
  EXPECT_EQ(tsCollectedWarnings::Warnings()[0], L"tRequestLoad[All] re-entry occurred in tRequestLoad");
  EXPECT_EQ(tsCollectedWarnings::Warnings()[1], L"tRequestLoad[All] re-entry occurred in tRequestLoad");
  EXPECT_EQ(tsCollectedWarnings::Warnings()[2], L"tRequestLoad[All] re-entry occurred");
  EXPECT_TRUE(tApp()->IsInRequestLoad());  // a refused request leaves the flag alone

  // A request from inside the IO's loading is refused; the outer one goes on.
  tApp()->SetInRequestLoad(false);
  tsCollectedWarnings::Warnings().clear();
  io.nested = true;
  io.nestedOne = true;
  EXPECT_TRUE(tRequestLoad(entry));
  EXPECT_EQ(io.nestedResult, -1);
  EXPECT_FALSE(io.nestedOneResult);
  EXPECT_EQ(tsCollectedWarnings::Warnings().size(), 2u);
  EXPECT_FALSE(tApp()->IsInRequestLoad());
}

// Two documents, each kept by an IO of its own: an entry is loaded through
// the IO of its own document, never through another's, and a section names
// its own document whatever document the caller passes.
TEST_F(RequestLoadTest, AnEntryLoadsThroughTheIOOfItsOwnDocument) {
  tcDocument other;
  other.CreateEmptyPlovDTD();
  ASSERT_TRUE(other.CreateDoc(L"Other"));
  tcLanguage* otherSection = other.GetDictionary()->AddLanguage(L"French");
  tcNode* there = other.AllocateElementByID(4);
  ASSERT_NE(there, nullptr);
  tcOnDemandIO otherIO;
  otherIO.AttachDoc(&other);
  auto otherController = std::make_unique<tcCheckoutController>(&other);
  otherController->SetIO(&otherIO);
  // The two IOs answer differently, so a result also shows which of them was asked.
  otherIO.answer = false;

  EXPECT_FALSE(tRequestLoad(there));
  EXPECT_FALSE(tRequestLoadSafe(there));
  EXPECT_EQ(otherIO.calls, 2);
  EXPECT_EQ(io.calls, 0);
  EXPECT_TRUE(tRequestLoad(entry));
  EXPECT_EQ(io.calls, 1);
  // The section belongs to the other document and outweighs the &doc passed with it; with a null
  // section, as in the next request, the document passed decides.
  EXPECT_EQ(tRequestLoadAll(&doc, otherSection, false), -1);
  EXPECT_EQ(otherIO.lastSection, otherSection);
  EXPECT_EQ(io.calls, 1);
  EXPECT_EQ(tRequestLoadAll(&other, nullptr, false), -1);
  EXPECT_EQ(otherIO.lastSection, nullptr);
  EXPECT_EQ(io.calls, 1);

  // Once no IO keeps that document, its entries are all in memory.
  otherController->SetIO(nullptr);
  EXPECT_TRUE(tRequestLoad(there));
  EXPECT_EQ(tRequestLoadAll(&other, nullptr, false), 1);
  // Two single and two whole loads make 4; the requests after SetIO(nullptr) added none.
  EXPECT_EQ(otherIO.calls, 4);
  otherController.reset();
  other.DeleteTreeFromDoc(there);
  other.DeleteTreeFromMem(there);
}
