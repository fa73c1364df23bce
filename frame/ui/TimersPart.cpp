// The timers part of the main window: the three timers, the power mode and
// what each tick does.
#include <wx/evtloop.h>
#include <wx/statusbr.h>

#include "export/ui/DlgQueueProgress.h"
#include "app/AppStartup.h"
#include "editing/EditQueue.h"
#include "app/Options.h"
#include "common/EntryList.h"
#include "common/ErrorReport.h"
#include "common/RequestLoad.h"
#include "common/StressTester.h"
#include "common/UsageLog.h"
#include "app/RecentDocuments.h"
#include "app/SectionWindowOps.h"
#include "app/ui/MessageBoxDialog.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/System.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/settings/Config.h"
#include "fendcore/work/Locks.h"
#include "common/CommandIds.h"
#include "frame/ExportImport.h"
#include "frame/FrameTimers.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/TimersPart.h"
#include "frame/ui/SectionHost.h"
#include "frame/ui/Toolbar.h"
#include "network/ServerLog.h"
#include "section/ui/Section.h"
#include "statistics/WordCounts.h"
#include "fendcore/io/SharedStorage.h"

using namespace frameid;

// The host window owns all three timers, so their events arrive there under separate ids and
// nothing handles them until Init has bound the handlers. No timer runs yet; ApplyPowerMode starts
// them.
CTimersPart::CTimersPart(CFrameWindow& host)
    : CFramePart(host),
      m_TimerEditQueue(&host, kTimerEditQueue),
      m_TimerMain(&host, kTimerMain),
      m_TimerUserIdle(&host, kTimerUserIdle) {
  // The first power check falls due counting from here, not from the first tick.
  m_swPowerCheck.Start();
}

// The timers stop before the members go, so no tick can reach a part that is being destroyed.
// Stopping again after an earlier StopAll does no harm.
CTimersPart::~CTimersPart() { StopAll(); }

void CTimersPart::Init() {
  CFrameWindow& host = Host();
  host.Bind(wxEVT_TIMER, &CTimersPart::OnMainTick, this, kTimerMain);
  host.Bind(wxEVT_TIMER, &CTimersPart::OnEditQueueTick, this, kTimerEditQueue);
  host.Bind(wxEVT_TIMER, &CTimersPart::OnUserIdleTick, this, kTimerUserIdle);
}

void CTimersPart::StopAll() {
  m_TimerEditQueue.Stop();
  m_TimerUserIdle.Stop();
  m_TimerMain.Stop();
}

void CTimersPart::StopMainTick() { m_TimerMain.Stop(); }

// The period is worked out anew, so a power mode that changed while the tick was stopped takes
// effect here.
void CTimersPart::RestartMainTick() {
  m_TimerMain.Start(tFrameTimerPeriod(teFrameTimer::Main, tApp()->Switches().bLowPowerMode, tIsDevBuild()));
}

int CTimersPart::GetTimerPeriod(int timerId) const {
  const wxTimer* timer = timerId == kTimerMain       ? &m_TimerMain
                         : timerId == kTimerUserIdle ? &m_TimerUserIdle
                         : timerId == kTimerEditQueue ? &m_TimerEditQueue
                                                      : nullptr;
  // A stopped wxTimer still remembers its last interval, so IsRunning must be asked before a
  // period is reported.
  return timer && timer->IsRunning() ? timer->GetInterval() : 0;
}

void CTimersPart::ApplyPowerMode() {
  tcDebugInfo scope("CFrameWindow::ApplyPowerMode");
  tcTimers::SetTimerPeriod(tApp()->Switches().bLowPowerMode ? 0 : 1);
  const bool dev = tIsDevBuild();
  // Starting a running wxTimer restarts it with the new period, so this may be called at any time,
  // also from within the main tick through PowerCheck.
  m_TimerMain.Start(tFrameTimerPeriod(teFrameTimer::Main, tApp()->Switches().bLowPowerMode, dev));
  m_TimerUserIdle.Start(tFrameTimerPeriod(teFrameTimer::UserIdle, tApp()->Switches().bLowPowerMode, dev));
  m_TimerEditQueue.Start(tFrameTimerPeriod(teFrameTimer::EditQueue, tApp()->Switches().bLowPowerMode, dev));
  Host().Status().UpdateTitle();
}

// ---------------------------------------------------------------- main tick

void CTimersPart::PowerCheck() {
  m_swPowerCheck.Start();
  g_PowerStatus.CheckSystemPowerStatus();
  // Going on battery enters low-power mode; mains power does not leave it.
  if (tEnterLowPowerMode(g_PowerStatus.IsOnBattery(), tApp()->Switches().bLowPowerMode)) {
    kwLog(L"Running on battery: low-power mode");
    tApp()->Switches().bLowPowerMode = true;
    // The mode is the program's: every main window's timers follow it.
    for (CFrameWindow* frame : tFrameWindows()) frame->Timers().ApplyPowerMode();
  }
  Host().Status().UpdateTitle();
}

void CTimersPart::OnMainTick(wxTimerEvent&) {
  tcDebugInfo scope("FrmTimer");
  const int interval = m_TimerMain.GetInterval();

  if (tPowerCheckDue(m_swPowerCheck.Time())) PowerCheck();

  CFrameWindow& frame = Host();
  if (!tApp()->IsInRequestLoad() && tService<tiStressTester>().Tick(&frame)) frame.Status().UpdateTitle();
  if (frame.IsClosing()) return;  // a step above closed the window
  if (!frame.Documents().IsLoading()) tWatchFolderStep(Host().Documents().Document(), (uint32_t)interval);
  // The queue of the document server's visible log lines is emptied.
  tServerLogTakeVisible();

  // The automatic backup and its message in the status bar.
  frame.Documents().MainTick(interval);

  frame.Status().WordCountStep();
}

// ---------------------------------------------------------------- user idle

void CTimersPart::OnUserIdleTick(wxTimerEvent&) {
  tcDebugInfo scope("UIdle");
  tcAppContext* app = tApp();
  if (!app->CanBackgroundProcess()) return;
  app->PreventBackgroundProcess();
  const wxDateTime& last = app->GetLastActivity();
  const long seconds = last.IsValid() ? (wxDateTime::Now() - last).GetSeconds().ToLong() : 0;
  // Inside a yield (a long task's progress, a page's script run) the
  // document is in the middle of that task's work: the idle work waits for
  // a tick after it. The user's last activity stays as it was, so that the
  // time he sat still in there counts once the yield is over.
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (tUserIdleDue(seconds) && !(loop && loop->IsYielding())) {
    if (tcIO* io = Host().Documents().IO()) {
      CZVWindow* window = Host().SectionWindows().GetSelectedSectionWindow();
      tcNode* entry = window ? tSectionWindowCurrentEntry(window) : nullptr;
      tiSharedStorage* shared = tSharedStorage(io);
      if (shared && !shared->ProcessUserIdle(last, entry)) {
        kwLog(L"ProcessUserIdle false");
        if (tcSectionWindowOps* ops = tSectionOps(window)) ops->SetSelectedEntry(0, false);
      }
    }
  }
  app->AllowBackgroundProcess();
}

// ---------------------------------------------------------------- edit queue

void CTimersPart::OnEditQueueTick(wxTimerEvent&) {
  tcDebugInfo scope("CFrameWindow::OnTimerQ");
  // The elapsed time is derived from the power mode, not measured between ticks.
  tProcessEditEvents(tEditQueueElapsed(tApp()->Switches().bLowPowerMode));
}

