// The main window's three timers, power mode and the ways out of the
// program (closing the window, File > Exit).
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
#include "frame/ui/SectionHost.h"
#include "frame/ui/Toolbar.h"
#include "network/ServerLog.h"
#include "section/ui/Section.h"
#include "statistics/WordCounts.h"

using namespace frameid;

namespace {
// Events after which the entry count of the status bar is counted again.
tcEvent* const kEntryCountEvents[] = {&Evt_LemmaInserted, &Evt_LemmasInserted, &Evt_EntryPreDelete,
                                      &Evt_NodeInserted,  &Evt_NodeRemoved,    &Evt_DocumentLoaded,
                                      &Evt_DeleteDoc};
// Events after which the selected entry's words are counted again.
tcEvent* const kWordCountEvents[] = {&Evt_EntryChanged, &Evt_NodeModified, &Evt_AttributeModified,
                                     &Evt_CLang_SelectedNodeChanged};

template <size_t N>
bool Contains(tcEvent* const (&events)[N], const tcEvent* evt) {
  for (tcEvent* e : events)
    if (e == evt) return true;
  return false;
}
}  // namespace

void CFrameWindow::BindBarsHandlers() {
  for (tcEvent* e : kEntryCountEvents) e->AddHandler(&m_pBarsEventOwner, &CFrameWindow::OnBarsCoreEvent);
  for (tcEvent* e : kWordCountEvents)
    if (!Contains(kEntryCountEvents, e)) e->AddHandler(&m_pBarsEventOwner, &CFrameWindow::OnBarsCoreEvent);
}

void CFrameWindow::UnbindBarsHandlers() {
  for (tcEvent* e : kWordCountEvents) e->RemoveHandler(&m_pBarsEventOwner);
  for (tcEvent* e : kEntryCountEvents) e->RemoveHandler(&m_pBarsEventOwner);
}

void CFrameWindow::OnBarsCoreEvent(tcEvent* evt, void* owner, void*, void*) {
  CFrameWindow* frame = owner ? *static_cast<CFrameWindow**>(owner) : nullptr;
  if (!frame) return;
  if (Contains(kEntryCountEvents, evt)) {
    frame->InvalidateEntryCount();
    frame->m_bStatusBarRefreshPending = true;
  }
  // Any change may touch the selected entry's text.
  frame->m_bWordCountStale = true;
}

long long CFrameWindow::GetEntryCount() {
  if (!g_pDoc) return 0;
  // The sections' counts cost one call each: counted every time, so that an
  // entry added or removed without a notice (a new entry of the New entry
  // dialog) shows too. The text (for translation units a walk over the
  // document) is made again only when a count changed or a notice came.
  long long total = 0;
  for (int i = 0; i < g_pDoc->GetNumSections(); ++i)
    if (const tcLanguage* section = g_pDoc->GetSection(i)) total += section->GetNumEntries();
  if (m_nCachedEntryCount < 0 || total != m_nCachedEntryCount) {
    m_nCachedEntryCount = total;
    m_sEntryCountsText = tEntryCountsText(g_pDoc);
  }
  return m_nCachedEntryCount;
}

int CFrameWindow::GetTimerPeriod(int timerId) const {
  const wxTimer* timer = timerId == kTimerMain       ? &m_TimerMain
                         : timerId == kTimerUserIdle ? &m_TimerUserIdle
                         : timerId == kTimerEditQueue ? &m_TimerEditQueue
                                                      : nullptr;
  return timer && timer->IsRunning() ? timer->GetInterval() : 0;
}

void CFrameWindow::ApplyPowerMode() {
  tcDebugInfo scope("CFrameWindow::ApplyPowerMode");
  tcTimers::SetTimerPeriod(tApp()->Switches().bLowPowerMode ? 0 : 1);
  const bool dev = tIsDevBuild();
  m_TimerMain.Start(tFrameTimerPeriod(teFrameTimer::Main, tApp()->Switches().bLowPowerMode, dev));
  m_TimerUserIdle.Start(tFrameTimerPeriod(teFrameTimer::UserIdle, tApp()->Switches().bLowPowerMode, dev));
  m_TimerEditQueue.Start(tFrameTimerPeriod(teFrameTimer::EditQueue, tApp()->Switches().bLowPowerMode, dev));
  UpdateTitle();
}

// ---------------------------------------------------------------- main tick

void CFrameWindow::PowerCheck() {
  m_swPowerCheck.Start();
  g_PowerStatus.CheckSystemPowerStatus();
  // Going on battery enters low-power mode; mains power does not leave it.
  if (tEnterLowPowerMode(g_PowerStatus.IsOnBattery(), tApp()->Switches().bLowPowerMode)) {
    kwLog(L"Running on battery: low-power mode");
    tApp()->Switches().bLowPowerMode = true;
    ApplyPowerMode();
  }
  UpdateTitle();
}

void CFrameWindow::WordCountStep() {
  CZVWindow* window = g_pDoc ? GetSelectedSectionWindow() : nullptr;
  int count = -1;
  if (window && g_Options.ShowWordCount) {
    // Rows of a list indexed by a term field select the term's node.
    const tcNode* entry = tSectionWindowCurrentEntry(window);
    if (!entry)
      if (tcSectionWindowOps* ops = tSectionOps(window)) entry = tGetNodeEntry(ops->GetSelectedNode());
    if (entry != m_pWordCountEntry || m_bWordCountStale) {
      m_pWordCountEntry = entry;
      m_bWordCountStale = false;
      m_nWordCount = -1;
      if (entry) {
        tsWordCounts counts;
        tStatsCountWords(counts, entry);
        m_nWordCount = (int)counts.nDataWords;
      }
    }
    count = m_nWordCount;
  } else {
    m_pWordCountEntry = nullptr;
    m_bWordCountStale = true;
  }
  const std::wstring text = tWordCountText(g_Options.ShowWordCount, g_pDoc != nullptr, window != nullptr, count);
  const bool changed = text != m_sWordCountText;
  if (changed) m_sWordCountText = text;
  if (tStatusBarRefreshDue(changed, m_bStatusBarRefreshPending, m_swStatusBarRefresh.Time())) {
    m_swStatusBarRefresh.Start();
    m_bStatusBarRefreshPending = false;
    UpdateStatusBar2();
  }
}

void CFrameWindow::OnMainTick(wxTimerEvent&) {
  tcDebugInfo scope("FrmTimer");
  const int interval = m_TimerMain.GetInterval();

  if (tPowerCheckDue(m_swPowerCheck.Time())) PowerCheck();

  if (!g_bInRequestLoad && tService<tiStressTester>().Tick()) UpdateTitle();
  if (m_bClosing) return;  // a step above closed the window
  if (!m_Documents.IsLoading()) tWatchFolderStep(g_pDoc, (uint32_t)interval);
  // The queue of the document server's visible log lines is emptied.
  tServerLogTakeVisible();

  // The automatic backup and its message in the status bar.
  m_Documents.MainTick(interval);

  WordCountStep();
}

// ---------------------------------------------------------------- user idle

void CFrameWindow::OnUserIdleTick(wxTimerEvent&) {
  tcDebugInfo scope("UIdle");
  tcAppContext* app = tApp();
  if (!app->CanBackgroundProcess()) return;
  app->PreventBackgroundProcess();
  const wxDateTime& last = app->GetLastActivity();
  const long seconds = last.IsValid() ? (wxDateTime::Now() - last).GetSeconds().ToLong() : 0;
  if (tUserIdleDue(seconds)) {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop && loop->IsYielding()) {
      app->SetLastActivity();
    } else if (tcIO* io = app->GetCurrentIO()) {
      CZVWindow* window = GetSelectedSectionWindow();
      tcNode* entry = window ? tSectionWindowCurrentEntry(window) : nullptr;
      if (!io->ProcessUserIdle(last, entry)) {
        kwLog(L"ProcessUserIdle false");
        if (tcSectionWindowOps* ops = tSectionOps(window)) ops->SetSelectedEntry(0, false);
      }
    }
  }
  app->AllowBackgroundProcess();
}

// ---------------------------------------------------------------- edit queue

void CFrameWindow::OnEditQueueTick(wxTimerEvent&) {
  tcDebugInfo scope("CFrameWindow::OnTimerQ");
  tProcessEditEvents(tEditQueueElapsed(tApp()->Switches().bLowPowerMode));
}

// ---------------------------------------------------------------- closing

void CFrameWindow::OnQuit(wxCommandEvent&) {
  GetImprovementProgram().LogUsageEvent("ui,CFrameWindow::OnQuit");
  tcDebugInfo scope("OnQuit");
  if (!m_Documents.CloseApplication()) kwLog(L"OnQuit: Could not exit the application");
}

void CFrameWindow::OnClose(wxCloseEvent& e) {
  tcDebugInfo scope("OnCloseWindow");
  tcBackgroundProcessingLocker background;
  if (g_bInRequestLoad) {
    kwLog(L"Abandoning OnCloseWindow as we are in the middle of a LoadAll and can't abandon it safely");
    if (e.CanVeto()) e.Veto();
    return;
  }
  // An online-publishing upload still running ends first.
  tWaitForExistingExportToFinish();
  m_TimerMain.Stop();
  m_bClosing = true;
  tHTMLPopupClose();
  if (!m_Documents.TakeCareOfDirtyDocument(this)) {
    kwLog(L"OnCloseWindow: Cancelled");
    m_bClosing = false;
    m_TimerMain.Start(tFrameTimerPeriod(teFrameTimer::Main, tApp()->Switches().bLowPowerMode, tIsDevBuild()));
    if (e.CanVeto()) e.Veto();
    return;
  }
  tService<tiStressTester>().Stop();
  if (g_pDoc) {
    tcDebugInfo close("CloseDoc");
    m_Documents.CloseDoc(g_pDoc);
  }
  m_Documents.SaveRecentList();
  if (g_pConfig) {
    // The geometry that start-up reads back; position and size only of a
    // window that is not maximised.
    const bool maximized = IsMaximized();
    if (!maximized) {
      const wxRect r = GetRect();
      g_pConfig->Write(wxString("/Window/x"), (long)r.x);
      g_pConfig->Write(wxString("/Window/y"), (long)r.y);
      g_pConfig->Write(wxString("/Window/width"), (long)r.width);
      g_pConfig->Write(wxString("/Window/height"), (long)r.height);
    }
    g_pConfig->Write(wxString("/Window/maximized"), maximized);
    g_pConfig->Write(wxString("/Window/StatusBar"), m_bStatusBarVisible);
    g_pConfig->Flush();
  }
  Destroy();
}
