#include "stresstest/StressTestTick.h"

#include "app/Preferences.h"
#include "fendcore/app/AppContext.h"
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
  if (tStressRand() % 10 >= 2) return;
  tService<tiStressTestWindows>().NoDocument();
}

void PerformAction() {
  const int picked = tActionPickIndex(g_aActions, static_cast<unsigned>(tStressRand()));
  int id = picked >= 0 ? g_aActions[picked].id : -1;
  const int programmed = tTakeDueProgrammedAction(static_cast<uint32_t>(g_StressTestRunTime.Time()));
  if (programmed >= 0) id = programmed;
  if (id < 0) {
    tcLog::LogStr("MONKEY: no weighted action");
    return;
  }

  g_nMonkeyAction = id;
  kwLogN(L"[%d]", id);
  std::wstring name;
  if (const SMonkeyAction* a = tActionFindByID(id)) {
    name = a->name;
  } else {
    name = L"? ERROR [" + std::to_wstring(id) + L"]";
    g_nMonkeyAction = -1;
  }
  ++g_nStressTestTicks;
  g_sMonkeyLastAction = name;
  const std::string name8 = tToUTF8(name);
  tcLog::LogStr(("DO:" + name8).c_str());
  tService<tiStressTestWindows>().ShowActionName(name);
  {
    tcDebugContext scope(name8.c_str());
    tcLog::LogStr("{");
    kwLogIndentInc();
    if (g_nMonkeyAction >= 0) tService<tiStressTestWindows>().Perform(g_nMonkeyAction);
    kwLogIndentDec();
    tcLog::LogStr("}");
  }
  if (tcDocument* doc = tApp()->GetCurrentDoc()) {
    if (tOptions()->GetBool(L"/StressTest/Checks", L"RefCacheChecks", true)) DoRefCacheConsistencyChecks(doc, true);
    DoCheckoutChecks(doc, tApp()->GetCurrentIO());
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
  if (!tStressTestsIsRunning() || g_nStressTestOptionsOpen > 0 || g_aActions.empty()) return;
  tcDebugInfo scope("StressTestTick");
  const long idle = tService<tiStressTestWindows>().IdleMs();
  kwLog(L"StressTestTick[%d/%d][%d][threads=%d]", static_cast<int>(idle), static_cast<int>(g_nFakeIdleMS),
        static_cast<int>(g_StackModalSubStressTests.size()), static_cast<int>(g_aTestThreads.size()));

  if (tStressRand() % 100 < 10) tStresstestThreadsafeness_Log(4);
  tStresstestThreadsafeness_StrHelpers(50);
  tStresstestThreadsafeness_Stream(50);

  if (!g_StackModalSubStressTests.empty()) {
    ++g_nStressTestTicks;
    tcStressTest* top = g_StackModalSubStressTests.back();
    if (top->Tick() == -1) tStressTestPop(top);
    return;
  }
  if (g_nFakeIdleMS > 0) {
    if (g_FakeIdleTimer.Time() >= g_nFakeIdleMS) {
      g_nFakeIdleMS = -1;
      g_FakeIdleTimer.Pause();
    }
    return;
  }

  tcBackgroundProcessingLocker lock;
  if (tStressRand() % 100 >= g_nMonkeySpeedPercent) return;
  if (g_bMonkeyBusy) {
    kwLog(L"MONKEYBUSY:%ls", ActionName(g_nMonkeyAction).c_str());
    return;
  }
  g_bMonkeyBusy = true;
  if (!tApp()->GetCurrentDoc())
    NoDocumentStep();
  else
    PerformAction();
  g_bMonkeyBusy = false;
  g_nMonkeyAction = -1;
}
