/*
 * Performs one stress-test step per call, on the GUI thread. A tick passes a series of gates in
 * order: a pending stop, the conditions for running at all, the top modal tester, a fake idle
 * wait, the speed draw and the busy flag. Only then does it act on the shown document, or take the
 * step for having none. The gates and the action share their state through tStressRun().
 */
#include "stresstest/StressTestTick.h"

#include "app/Preferences.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/work/Locks.h"
#include "stresstest/ActionTable.h"
#include "stresstest/ConsistencyChecks.h"
#include "stresstest/StressFramework.h"
#include "stresstest/StressTests.h"
#include "stresstest/TestThreads.h"

namespace {

std::wstring ActionName(int id) {
  const SMonkeyAction* a = tActionFindByID(id);
  return a ? a->name : std::wstring(L"? ERROR");
}

void NoDocumentStep() {
  tcLog::LogStr("MONKEY:NO_DOC");
  // Goes on only for remainders 0 and 1, about two steps in ten.
  if (tStressRand() % 10 >= 2) return;
  tService<tiStressTestWindows>().NoDocument();
}

void PerformAction(tcDocument* doc) {
  // The weighted draw is made even when a programmed action then replaces it, so this step uses
  // one random number either way. A programmed action also runs when the table has nothing to
  // pick.
  const int picked = tActionPickIndex(tStressRun().aActions, static_cast<unsigned>(tStressRand()));
  int id = picked >= 0 ? tStressRun().aActions[picked].id : -1;
  const int programmed = tTakeDueProgrammedAction(static_cast<uint32_t>(tStressRun().StressTestRunTime.Time()));
  if (programmed >= 0) id = programmed;
  if (id < 0) {
    tcLog::LogStr("MONKEY: no weighted action");
    return;
  }

  tStressRun().nMonkeyAction = id;
  kwLogN(L"[%d]", id);
  std::wstring name;
  if (const SMonkeyAction* a = tActionFindByID(id)) {
    name = a->name;
  } else {
    name = L"? ERROR [" + std::to_wstring(id) + L"]";
    // An id without a table row is still logged and counted as a tick, but the -1 keeps it from
    // reaching Perform.
    tStressRun().nMonkeyAction = -1;
  }
  ++tStressRun().nStressTestTicks;
  tStressRun().sMonkeyLastAction = name;
  const std::string name8 = tToUTF8(name);
  tcLog::LogStr(("DO:" + name8).c_str());
  tService<tiStressTestWindows>().ShowActionName(name);
  {
    // name8 is declared outside this block, so the text passed here outlives the scope object.
    tcDebugContext scope(name8.c_str());
    tcLog::LogStr("{");
    kwLogIndentInc();
    if (tStressRun().nMonkeyAction >= 0) tService<tiStressTestWindows>().Perform(doc, tStressRun().nMonkeyAction);
    kwLogIndentDec();
    tcLog::LogStr("}");
  }
  // The checks run on the document shown after the action: it may have
  // closed the one it was handed.
  if (tcDocument* shown = tService<tiStressTestWindows>().ShownDocument()) {
    if (tOptions()->GetBool(L"/StressTest/Checks", L"RefCacheChecks", true)) DoRefCacheConsistencyChecks(shown, true);
    DoCheckoutChecks(shown, tDocumentIO(shown));
  }
}

}  // namespace

void StressTestTick() {
  // A stop asked for by an assertion or a fatal error (perhaps on another
  // thread) is carried out here, on the GUI thread.
  if (tTakeStressTestStopRequest() && tStressTestsIsRunning()) {
    tStressTestsStop();
    return;
  }
  // Nothing while the options are open or a database reconnects.
  const tsStressRunState& run = tStressRun();
  if (!tStressTestsIsRunning() || run.nStressTestOptionsOpen > 0 || run.aActions.empty() ||
      tGetStressTestReconnects() > 0)
    return;
  tcDebugInfo scope("StressTestTick");
  const long idle = tService<tiStressTestWindows>().IdleMs();
  kwLog(L"StressTestTick[%d/%d][%d][threads=%d]", static_cast<int>(idle), static_cast<int>(run.nFakeIdleMS),
        static_cast<int>(run.StackModalSubStressTests.size()), static_cast<int>(run.aTestThreads.size()));

  // The log test runs in about one tick in ten, the two after it in each tick that gets this far,
  // including those spent on a modal tester or a fake idle wait.
  if (tStressRand() % 100 < 10) tStresstestThreadsafeness_Log(4);
  tStresstestThreadsafeness_StrHelpers(50);
  tStresstestThreadsafeness_Stream(50);

  if (!tStressRun().StackModalSubStressTests.empty()) {
    ++tStressRun().nStressTestTicks;
    // Only the top tester gets the tick; those beneath it and the monkey wait. The pointer is kept
    // because Tick may change the stack, and the tester to pop is the one that returned -1.
    tcStressTest* top = tStressRun().StackModalSubStressTests.back();
    if (top->Tick() == -1) tStressTestPop(top);
    return;
  }
  if (tStressRun().nFakeIdleMS > 0) {
    if (tStressRun().FakeIdleTimer.Time() >= tStressRun().nFakeIdleMS) {
      // -1 marks that no wait is active. The tick that ends the wait still returns, so the monkey
      // acts on a later one at the earliest.
      tStressRun().nFakeIdleMS = -1;
      tStressRun().FakeIdleTimer.Pause();
    }
    return;
  }

  tcBackgroundProcessingLocker lock;
  // With a speed of 30, draws 0 to 29 go on and 30 to 99 return; 0 stops each tick here and 100
  // lets them all through.
  if (tStressRand() % 100 >= tStressRun().nMonkeySpeedPercent) return;
  // The flag is still set when a tick arrives while an action is running, for instance from a
  // nested event loop. Without this test a second action would start inside the first.
  if (tStressRun().bMonkeyBusy) {
    kwLog(L"MONKEYBUSY:%ls", ActionName(tStressRun().nMonkeyAction).c_str());
    return;
  }
  tStressRun().bMonkeyBusy = true;
  if (tcDocument* doc = tService<tiStressTestWindows>().ShownDocument())
    PerformAction(doc);
  else
    NoDocumentStep();
  // Cleared only after the action and its checks have returned, so a nested tick can still log the
  // name of the running action.
  tStressRun().bMonkeyBusy = false;
  tStressRun().nMonkeyAction = -1;
}
