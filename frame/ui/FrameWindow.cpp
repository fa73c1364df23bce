#include "frame/ui/FrameWindow.h"

#include "common/CommandRegistry.h"
#include "frame/ui/StartPage.h"
#include "frame/ui/WindowSteps.h"
#include "app/ui/MessageBoxDialog.h"
#include "common/StressTester.h"
#include "common/UsageLog.h"
#include "export/ui/DlgQueueProgress.h"

#include <algorithm>
#include <vector>

#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "app/AppStartup.h"
#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/DocController.h"
#include "docconfig/ui/DlgDTD.h"
#include "app/Preferences.h"
#include "app/RecentDocuments.h"
#include "app/ZVWindowList.h"
#include "app/ui/CommandMenus.h"
#include "app/ui/ZVWindow.h"
#include "common/ui/StressTestDialogs.h"
#include "common/DatasourceSettings.h"
#include "common/DocumentHelpers.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/model/Users.h"
#include "fendcore/app/Progress.h"
#include "common/ErrorReport.h"
#include "common/RequestLoad.h"
#include "fendcore/base/Files.h"
#include "fendcore/work/Locks.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/ModuleManager.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/misc/PluginRegistry.h"
#include "fendcore/settings/Config.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "common/ui/SmallDialogs.h"
#include "frame/AppServices.h"
#include "frame/ui/ToolPlugins.h"
#include "common/CommandIds.h"
#include "frame/MarkupKeys.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameDialogs.h"
#include "frame/ui/SectionHost.h"
#include "section/SectionWindowNodes.h"
#include "section/ui/Section.h"
#include "section/ui/SectionPart.h"

using namespace frameid;

namespace {
// The main windows of the process, in the order they were made: the
// program makes one; the last one still open is tFrameWindow().
std::vector<CFrameWindow*> g_aFrameWindows;
// The one main window of the process (tFrameWindow()).
CFrameWindow* g_pFrameWindow = nullptr;

// Logs "InitTime[<step>]:<n>ms" and restarts the watch.
void Step(wxStopWatch& watch, const wchar_t* name) {
  kwLog(L"InitTime[%ls]:%dms", name, (int)watch.Time());
  // Start() sets the watch back to zero, so the next figure covers one step and not the time since
  // the constructor began.
  watch.Start();
}

// The events the main window follows, in registration order.
tcEvent* const* FrameEvents(int& count) {
  // RegisterEvents and UnregisterEvents both walk this table, so an event added here is also
  // removed at exit. It needs a branch in OnCoreEventImpl as well, or it arrives and does nothing.
  static tcEvent* const events[] = {&Evt_SpecialsChanged,       &Evt_InterfaceLanguageChanged,
                                    &Evt_DirtyStateChanged,     &Evt_CLang_SelectedNodeChanged,
                                    &Evt_DTDStructureHasChanged, &Evt_PluginRegistered,
                                    &Evt_PluginUnregistered,    &Evt_StyleSetDeleted,
                                    &Evt_StyleSetAdded,         &Evt_UserLogon,
                                    &Evt_UserLogoff,            &Evt_PrivilegesChanged,
                                    &Evt_UserManagementStatusChanged, &Evt_CreateDoc};
  count = (int)(sizeof(events) / sizeof(events[0]));
  return events;
}
}  // namespace

wxBEGIN_EVENT_TABLE(CFrameWindow, wxFrame)
  EVT_CLOSE(CFrameWindow::OnClose)
  EVT_DROP_FILES(CFrameWindow::OnDropFiles)
wxEND_EVENT_TABLE()

// ---------------------------------------------------------------- interfaces

// ---------------------------------------------------------------- free functions

CFrameWindow* tFrameWindow() { return g_pFrameWindow; }

std::vector<CFrameWindow*> tFrameWindows() {
  std::vector<CFrameWindow*> open;
  for (CFrameWindow* frame : g_aFrameWindows)
    if (!frame->IsClosing()) open.push_back(frame);
  return open;
}

CFrameWindow* tFrameWindowHolding(const tcDocument* doc) {
  if (!doc) return nullptr;
  for (CFrameWindow* frame : g_aFrameWindows)
    if (!frame->IsClosing() && frame->Documents().Document() == doc) return frame;
  return nullptr;
}

CFrameWindow* tFrameWindowOf(const wxWindow* window) {
  for (const wxWindow* w = window; w; w = w->GetParent())
    if (w->IsTopLevel()) {
      auto found = std::find(g_aFrameWindows.begin(), g_aFrameWindows.end(), w);
      return found == g_aFrameWindows.end() ? nullptr : *found;
    }
  return nullptr;
}

CFrameWindow* tFrameWindowOfHost(const void* host) {
  if (!host) return nullptr;
  for (CFrameWindow* w : g_aFrameWindows)
    if (static_cast<const void*>(w) == host) return w;
  return nullptr;
}

CFrameWindow* tFrameWindowOfCommand(const tsCommandContext& context) {
  if (CSection* s = tSectionCommandTarget(context))
    if (CFrameWindow* frame = tFrameWindowOf(s)) return frame;
  if (CFrameWindow* frame = tFrameWindowOfHost(context.host)) return frame;
  if (CFrameWindow* frame = tFrameWindowHolding(context.document)) return frame;
  return dynamic_cast<CFrameWindow*>(tCommandMainWindow());
}

tcDocument* tFrameDocument() { return g_pFrameWindow ? g_pFrameWindow->Documents().Document() : nullptr; }

tcIO* tFrameIO() { return g_pFrameWindow ? g_pFrameWindow->Documents().IO() : nullptr; }

bool tNoUserInteraction() { return tAppUnattended(); }

// Rounds up to whole 10 ms steps: 1 to 10 give 1, 11 gives 2, 25 gives (25 - 1) / 10 + 1 = 3.
// Subtracting first, instead of adding 9, keeps values near the int maximum from overflowing.
int tFakeIdleRounds(int milliseconds) { return milliseconds > 0 ? (milliseconds - 1) / 10 + 1 : 0; }

// Handlers run from inside this loop can destroy the main window, so the global pointer is tested
// again after each call that dispatches events and is never kept in a local variable.
void tFakeIdleProcessMessageLoop(int milliseconds) {
  if (!g_pFrameWindow || milliseconds <= 0) return;
  const int rounds = tFakeIdleRounds(milliseconds);
  for (int i = 0; i < rounds && g_pFrameWindow; ++i) {
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    wxMilliSleep(10);
    if (!g_pFrameWindow) break;
    // wxSafeYield disables input to the program's other windows while it runs; the main window,
    // passed here, stays enabled.
    wxSafeYield(g_pFrameWindow, false);
    if (!g_pFrameWindow) break;
    wxIdleEvent idle;
    // The result, whether more idle time is wanted, is ignored, so the number of rounds stays as
    // computed.
    g_pFrameWindow->SendIdleEvents(idle);
  }
}

// ---------------------------------------------------------------- construction

CFrameWindow::CFrameWindow(tcIORegistry& formats, const wxString& title, const wxPoint& pos, const wxSize& size,
                           const tsFrameWindowOptions& made)
    : wxFrame(nullptr, kFrameWindowId, title, pos, size, wxDEFAULT_FRAME_STYLE), m_Formats(formats) {
#ifdef __WXGTK__
  // Shown at once, not when the window manager has said how wide its
  // frame is: wxWidgets holds a window it waits for realized at 2 by 1
  // pixels, and when the answer comes while the program is busy (opening
  // the document named on the command line) GTK lays the menu bar out in
  // those 2 pixels and complains. The frame's size is put right once the
  // answer comes, as it is under a window manager that gives none.
  m_deferShow = false;
#endif
  wxStopWatch total, step;
  m_pModuleManager.reset(new tcModuleManager);

  m_bDeclaresCommands = !tMainWindowCommandsDeclared();
  g_aFrameWindows.push_back(this);
  g_pFrameWindow = this;
  // Script values of the main window fail once it is gone.
  tcLiveObjects::Register(this, tLiveDocWindow);
  if (tController()) tController()->ControllerFrameInit(this);

  SetAppIcon();
  Step(step, L"SetIcon");

  tcProperties* options = tOptions();
  tInstallDefaultMarkupKeys();

  m_Documents.Init();
  m_DatabaseMenu.Init();
  Step(step, L"MRU");
  m_bFullScreen = false;

  m_SectionWindows.Init();
  m_Help.Init();
  m_ToolWindows.Init();
  m_Status.Init();
  m_Timers.Init();
  BindCommandHandlers();
  m_ExportImport.Init();

  // Menu events of ids bound to interface calls go there first.
  m_pEvtHandler = new tcEvtHandlerTest;
  PushEventHandler(m_pEvtHandler);
  m_Menus.Init();
  Step(step, L"Menu");
  OnDocumentChanged(nullptr);
  Step(step, L"OnDocumentChanged");
  m_Status.UpdateTitle();
  Step(step, L"UpdateTitle");
  if (m_Status.IsStatusBarVisible()) {
    m_Status.InitStatusBar();
    Step(step, L"StatusBar");
  }
  // The integration window the user left open opens again: the program's
  // own run of Tools > its command, which tells a refusal.
  if (!m_ToolWindows.GetWordWindow() && options &&
      options->GetBool(L"/MSWordIntegration", L"EnableWordIntegration", false))
    tCommands().RunAsProgram("tools.word_integration");
  Step(step, L"DlgWord");
  Step(step, L"StartTimer");

  if (!made.startPageLater) {
    kwLog(L"<Frm:ShowStartPage>");
    m_SectionWindows.ShowStartPage();
    Step(step, L"StartPage");
  }
  kwLog(L"<Frm:DragAcceptFiles>");
  DragAcceptFiles(true);
  kwLog(L"<Frm:RegisterEvents>");
  RegisterEvents();

  kwLog(L"<Frm:RegisterToolPlugins>");
  // The tools are the program's: registered with its first main window,
  // removed with its last.
  if (g_aFrameWindows.size() == 1) {
    Evt_PluginRegistered.Suppress();
    tRegisterToolPlugins();
    Evt_PluginRegistered.Allow();
  }
  m_Menus.UpdateToolsPluginsMenu();
  Step(step, L"RegisterToolPlugins");

  kwLog(L"<Frm:StartWinTimers>");
  m_Timers.ApplyPowerMode();
  kwLog(L"InitTime[FRAME_CTOR]:%dms", (int)total.Time());
  kwLog(L"<Frm:/CTOR>");
}

CFrameWindow::~CFrameWindow() {
  kwLog(L"CFrameWindow::~CFrameWindow");
  tcLiveObjects::Unregister(this, tLiveDocWindow);
  if (m_pEvtHandler) {
    tcDebugInfo scope("PopFrmEvtHandler");
    PopEventHandler(false);
    delete m_pEvtHandler;
    m_pEvtHandler = nullptr;
  }
  m_SectionWindows.Done();
  tUnregisterFrameCommands(this, g_aFrameWindows.size() == 1);
  g_aFrameWindows.erase(std::remove(g_aFrameWindows.begin(), g_aFrameWindows.end(), this), g_aFrameWindows.end());
  g_pFrameWindow = g_aFrameWindows.empty() ? nullptr : g_aFrameWindows.back();
  m_Timers.StopAll();
  m_bClosing = true;

  if (g_aFrameWindows.empty()) {
    Evt_PluginUnregistered.Suppress();
    tUnregisterToolPlugins();
    Evt_PluginUnregistered.Allow();
  }
  UnregisterEvents();

  m_SectionWindows.CloseStartPage();
  m_ToolWindows.CloseAll();
  m_Help.CloseHelpWindows();
  if (m_pModuleManager) m_pModuleManager->CleanUp();
  m_pModuleManager.reset();
  m_ExportImport.CloseCompareDialog();
  // Dialogs still open on the document (the structure dialog, for one),
  // even one already asked to close, go before the document does: their
  // destructors write into it. (A window deleted now leaves the list of
  // windows waiting to be destroyed.)
  std::vector<wxWindow*> dialogs;
  for (wxWindow* child : GetChildren())
    if (child->IsTopLevel()) dialogs.push_back(child);
  for (wxWindow* dialog : dialogs) delete dialog;
  if (tcDocument* doc = m_Documents.Document()) m_Documents.CloseDoc(doc);
  if (tController() && tController()->GetFrame() == this) tController()->ControllerFrameInit(nullptr);
  // The main window left, when there is one, is the main window again.
  if (g_pFrameWindow) g_pFrameWindow->TakeOver();
}

void CFrameWindow::TakeOver() {
  BecomeCommandHost();
  if (tController()) tController()->ControllerFrameInit(this);
  m_Documents.HandOutAgain();
  m_SectionWindows.PublishSelection();
  m_Menus.UpdateMenuStates();
}

void CFrameWindow::RegisterEvents() {
  int n = 0;
  tcEvent* const* events = FrameEvents(n);
  for (int i = 0; i < n; ++i) events[i]->AddHandler(this, &CFrameWindow::OnCoreEvent);
}

void CFrameWindow::UnregisterEvents() {
  int n = 0;
  tcEvent* const* events = FrameEvents(n);
  // Removal runs in the reverse of the registration order and is keyed by the owner pointer given
  // to AddHandler.
  for (int i = n - 1; i >= 0; --i) events[i]->RemoveHandler(this);
}

void CFrameWindow::OnCoreEvent(tcEvent* evt, void* owner, void* p1, void* p2) {
  // The cast relies on RegisterEvents passing this as a CFrameWindow pointer. The class has two
  // bases, so a CFrameWindowBase pointer could hold a different address and must not be registered
  // as owner.
  if (owner) static_cast<CFrameWindow*>(owner)->OnCoreEventImpl(evt, p1, p2);
}

// Events are told apart by address. The meaning of p1 depends on the event: it is compared with a
// document for the dirty state and with a user for privileges.
void CFrameWindow::OnCoreEventImpl(tcEvent* evt, void* p1, void* p2) {
  if (evt == &Evt_SpecialsChanged) {
    // The sort-by fields or termbase languages changed.
    if (m_Documents.Document() && m_Toolbar.GetMainToolbar()) m_Toolbar.Create();
  } else if (evt == &Evt_InterfaceLanguageChanged) {
    m_Menus.UILangChanged();
  } else if (evt == &Evt_DirtyStateChanged) {
    if (p1 == m_Documents.Document()) m_Status.UpdateTitle();
  } else if (evt == &Evt_CLang_SelectedNodeChanged) {
    m_Menus.UpdateMenuStates();
  } else if (evt == &Evt_DTDStructureHasChanged) {
    m_Menus.UpdateMenuStates();
    // While a document's setup is pending, neither its windows nor the toolbar are refreshed. The
    // toolbar also waits until loading has ended and needs an open document.
    if (!m_Documents.IsSetupPending()) tRefreshAllZVWindows();
    if (!m_Documents.IsSetupPending() && !m_Documents.IsLoading() && m_Documents.Document()) m_Toolbar.Create();
  } else if (evt == &Evt_PluginRegistered || evt == &Evt_PluginUnregistered) {
    m_Menus.UpdateToolsPluginsMenu();
  } else if (evt == &Evt_StyleSetDeleted || evt == &Evt_StyleSetAdded) {
    m_Menus.UpdateMenuStates();
  } else if (evt == &Evt_UserLogon || evt == &Evt_UserLogoff || evt == &Evt_UserManagementStatusChanged) {
    m_Menus.UpdateMenuStates();
    m_Status.UpdateStatusBar1();
  } else if (evt == &Evt_PrivilegesChanged) {
    // A change to another user's rights is ignored, since the menus depend on the current user.
    if (m_Documents.Document() && m_Documents.Document()->GetUserManager() && p1 == m_Documents.Document()->GetUserManager()->GetCurrentUser())
      m_Menus.UpdateMenuStates();
  } else if (evt == &Evt_CreateDoc) {
    m_Documents.RestartBackupClock();
  }
  (void)p2;
}

// ---------------------------------------------------------------- windows

CZVWindowBase* CFrameWindow::GetSelectedSectionWindowBase() { return m_SectionWindows.GetSelectedSectionWindow(); }

tcModuleManager* CFrameWindow::GetFrameModuleManager() { return m_pModuleManager.get(); }

// The cast gives null for a null window or one that is not a CSection, and the call then does
// nothing. The two filter methods below behave the same way.
void CFrameWindow::SectionStatisticsPage(CZVWindowBase* window, const tsStatsLink& page) {
  if (CSection* s = dynamic_cast<CSection*>(window)) s->Statistics().OpenPage(page);
}

void CFrameWindow::SectionElementFilter(CZVWindowBase* window, int elementId) {
  CSection* s = dynamic_cast<CSection*>(window);
  if (!s) return;
  tsLink filter;
  filter.word = LINK_FILTER_ELEMENT;
  filter.args = std::to_wstring(elementId);
  s->QuickFilters().QuickFilter(filter);
}

void CFrameWindow::SectionChildFilter(CZVWindowBase* window, int parentId, int childId) {
  CSection* s = dynamic_cast<CSection*>(window);
  if (!s) return;
  tsLink filter;
  filter.word = LINK_FILTER_CHILD;
  filter.args = std::to_wstring(parentId) + L"," + std::to_wstring(childId);
  s->QuickFilters().QuickFilter(filter);
}

void CFrameWindow::GetFrameSize(int& width, int& height) const { GetSize(&width, &height); }

void CFrameWindow::OnDocumentChanged(tcDocument* doc) {
  tcDebugInfo scope("OnDocumentChanged");
  tcConfig* cfg = tApp()->Settings();
  wxStopWatch watch;
  if (doc && doc->GetDictionary()) {
    m_SectionWindows.CreateSectionWindows(doc);
    tcProperties* options = tOptions();
    // The expanded view the settings ask for is the program's own run of
    // Window > Expanded view, for a document that has one: a refusal when
    // it runs is told, not passed over.
    int expanded = options ? (int)options->GetInt(L"/UserInterface", L"ExpandedViewDefault", 0) : 0;
    if (!tExpandedViewApplies(doc->GetNumSections(), tIsWholeDocumentView(doc))) expanded = 0;
    // For this window's document, whichever main window was made last.
    tcCommandRegistry::tcHostScope host(tCommands(), this);
    if (expanded == 1) {
      tCommands().PostAsProgram("window.expanded");
    } else if (expanded == 2) {
      std::wstring path;
      bool on = false;
      if (cfg && GetPerDatasourceSettingsPath(tDocumentIO(doc), path) &&
          cfg->Read(wxString(path + L"/UserInterface/ExpandedView"), &on) && on)
        tCommands().PostAsProgram("window.expanded");
    }
  } else {
    m_SectionWindows.DestroySectionWindows();
    Refresh();
  }
  kwLog(L"Load time CREATE SECTION WINDOWS: %d ms", (int)watch.Time());
  m_Menus.UpdateMenuStates();
  m_Status.UpdateDatasourceName();
  m_SectionWindows.RepositionWindows();
}

// ---------------------------------------------------------------- quitting and closing

void CFrameWindow::OnClose(wxCloseEvent& e) {
  tcDebugInfo scope("OnCloseWindow");
  tcConfig* cfg = tApp()->Settings();
  tcBackgroundProcessingLocker background;
  if (tApp()->IsInRequestLoad()) {
    kwLog(L"Abandoning OnCloseWindow as we are in the middle of a LoadAll and can't abandon it safely");
    if (e.CanVeto()) e.Veto();
    return;
  }
  // An online-publishing upload still running ends first.
  tWaitForExistingExportToFinish();
  m_Timers.StopMainTick();
  m_bClosing = true;
  tHTMLPopupClose();
  if (!m_Documents.SettleForClose(this)) {
    kwLog(L"OnCloseWindow: Cancelled");
    m_bClosing = false;
    m_Timers.RestartMainTick();
    if (e.CanVeto()) e.Veto();
    return;
  }
  tService<tiStressTester>().MainWindowClosing(this);
  if (m_Documents.Document()) {
    tcDebugInfo close("CloseDoc");
    m_Documents.CloseDoc(m_Documents.Document());
  }
  m_Documents.Recent().Save();
  if (cfg) {
    // The geometry that start-up reads back; position and size only of a
    // window that is not maximised.
    const bool maximized = IsMaximized();
    if (!maximized) {
      const wxRect r = GetRect();
      cfg->Write(wxString("/Window/x"), (long)r.x);
      cfg->Write(wxString("/Window/y"), (long)r.y);
      cfg->Write(wxString("/Window/width"), (long)r.width);
      cfg->Write(wxString("/Window/height"), (long)r.height);
    }
    cfg->Write(wxString("/Window/maximized"), maximized);
    cfg->Write(wxString("/Window/StatusBar"), m_Status.IsStatusBarVisible());
    cfg->Flush();
  }
  Destroy();
}

void CFrameWindow::OnDropFiles(wxDropFilesEvent& e) {
  std::vector<std::wstring> files;
  // The names are copied because the array belongs to the event. The drop position is not used.
  for (int i = 0; i < e.GetNumberOfFiles(); ++i) files.push_back(e.GetFiles()[i].ToStdWstring());
  HandleDroppedFiles(files);
}

