/*
 * Drives a main window on behalf of the stress run and lets the rest of the program start, stop
 * and step that run. Starting records which main window is driven, and tStressTestFrame consults
 * that record whenever the window is needed, so a closed window shows up as null. Tick first
 * collects finished background work and then steps the run; an action id comes back to
 * tPerformMonkeyAction, which turns it into a registry command or a direct call. Commands are run
 * or posted under a host scope for the driven window.
 */
#include "stresstest/ui/StressTesterWindows.h"

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/evtloop.h>
#include <wx/stopwatch.h>
#include <wx/weakref.h>

#include <optional>

#include "app/ControllerCommands.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "common/RequestLoad.h"
#include "common/StressTester.h"
#include "common/ui/PropertiesDialogs.h"
#include "corpus/Corpus.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/MemoryCache.h"
#include "frame/DocumentName.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "section/ui/Section.h"
#include "section/ui/SectionPart.h"
#include "stresstest/Monkey.h"
#include "stresstest/StressTestTick.h"
#include "stresstest/StressTests.h"
#include "stresstest/TestThreads.h"
#include "stresstest/TickActions.h"
#include "stresstest/ui/DialogTesters.h"
#include "common/CommandRegistry.h"

namespace {

// The main window a start through the service named (named: there was such
// a start since the last stop).
struct tsDrivenFrame {
  // Separates a run with no window of its own, which falls back to tFrameWindow(), from one whose
  // window has gone, which gets null.
  bool named = false;
  wxWeakRef<CFrameWindow> frame;
};
tsDrivenFrame& Driven() {
  static tsDrivenFrame driven;
  return driven;
}

// The save a user makes before he closes: only where he may save (a reader
// closes without one).
void SaveBeforeClosing() {
  const tsCommand* save = tCommands().Find("file.save");
  if (save && tCommands().Enabled(*save)) tTickRunCommand("file.save");
}

// A configured data source reached over the network opens only when the
// settings allow it.
bool DatasourceAllowed(const CFrameWindow& frame, const std::wstring& name) {
  if (!frame.Documents().IsNetworkDatasource(name)) return true;
  if (tOptions()->GetBool(L"/StressTest", L"AllowNetworkDatasources", false)) return true;
  kwLog(L"MONKEY: the data source is reached over the network and \"AllowNetworkDatasources\" is off");
  return false;
}

void NoDocument() {
  CFrameWindow* f = tStressTestFrame();
  if (!f) return;
  // A recorded data source is opened, an empty one means a new document. AutoSaved overwrites this
  // path, so the next load after an autosave takes the path given there.
  const bool load = !tStressRun().sMonkeyDatasource.empty();
  // Asked before the close below, so that a refused source leaves the open document as it is.
  if (load && !DatasourceAllowed(*f, tStressRun().sMonkeyDatasource)) return;
  // The open document is closed first by File > Close (asked about once,
  // its closing script run), so that the load or the new document finds
  // none to ask about again; kept open (the user cancelled), the step ends.
  if (f->Documents().Document()) {
    tTickRunCommand("file.close");
    if (f->Documents().Document()) return;
  }
  if (load) {
    tcLog::LogStr("MONKEY:DO:LOAD_DOC");
    tcDebugContext ctx("Monkey_Load");
    f->Documents().OpenDocument(tStressRun().sMonkeyDatasource, true, true);
    tcLog::LogStr("MONKEY:LOAD_DOC:DONE");
  } else {
    tcLog::LogStr("MONKEY:DO:NEW_DOC");
    tcDebugContext ctx("Monkey_New");
    f->Documents().DoFileNew();
    tcLog::LogStr("MONKEY:NEW_DOC:DONE");
  }
}

void SectionAction(tcDocument* doc, int id) {
  if (!GetSectionWindowForAction()) return;
  CSection* w = GetSectionWindowForAction();
  // The tester lives for this one action and is set up by Init before the action runs.
  tcMonkeySection tester(doc, w);
  tester.Init();
  tcDebugInfo scope("tcMonkeySection::DoMonkeySectionAction");
  tester.DoMonkeySectionAction(id);
}

void Corpora(std::vector<tsStressStatusFacts::Corpus>& out) {
  const std::vector<CSection*> windows = tStressTestSectionWindows();
  for (int i = 0; i < static_cast<int>(windows.size()); ++i) {
    CSection* s = windows[i];
    tcCorpus* corpus = s ? s->Corpus().GetCorpus() : nullptr;
    if (!corpus) continue;
    tsStressStatusFacts::Corpus c;
    // The place in tStressTestSectionWindows, not a running number of corpora: with corpora in the
    // first and third of three windows the entries carry 0 and 2.
    c.window = i;
    c.texts = corpus->GetNumTexts();
    // Without a cache, hasCache and the three figures keep the values a new Corpus starts with, so
    // hasCache has to be tested before the figures are used.
    if (tcMemoryCache* cache = corpus->GetMemoryCache()) {
      c.hasCache = true;
      c.cached = cache->GetNumItems();
      c.memUsed = cache->GetMemoryUsage();
      c.memLimit = cache->GetMaxMemoryUsage();
    }
    out.push_back(c);
  }
}

void ShowOptions() {
  CDlgProperties dlg(nullptr, tOptions(), wxString(L"Stresstest Options"), L"/StressTest", L"", L"");
  dlg.ShowModal();
}

}  // namespace

CFrameWindow* tStressTestFrame() {
  const tsDrivenFrame& driven = Driven();
  if (!driven.named) return tFrameWindow();
  CFrameWindow* f = driven.frame.get();
  // (still one of the open main windows, not one being destroyed)
  return f && tFrameWindowOfHost(f) == f ? f : nullptr;
}

std::vector<CSection*> tStressTestSectionWindows() {
  // When the driven window has gone but another main window is open, neither branch below runs and
  // the list stays empty.
  std::vector<CSection*> out;
  if (CFrameWindow* f = tStressTestFrame()) {
    for (int i = 0; i < f->SectionWindows().NumWindows(); ++i)
      if (CSection* s = dynamic_cast<CSection*>(f->SectionWindows().WindowAt(i))) out.push_back(s);
  } else if (!tFrameWindow()) {
    // No main window at all: the document windows no main window made.
    for (int i = 0; i < tGetNumZVWindows(); ++i) {
      CZVWindowBase* base = tGetZVWindow(static_cast<uint32_t>(i));
      if (CSection* s = base && base->GetWindowType() == 0 ? dynamic_cast<CSection*>(base) : nullptr) out.push_back(s);
    }
  }
  return out;
}

void tPerformMonkeyAction(tcDocument* doc, int id) {
  // May be null when the driven window has gone. The cases that use f directly test it, the others
  // leave that to what they call.
  CFrameWindow* f = tStressTestFrame();
  // Three ways out: tTickRunCommand runs the command before it returns, tTickPostCommand only
  // queues it, and the remaining cases call the tester's own functions. The first two go through
  // the registry's rules for a user, so a greyed command has no effect.
  switch (id) {
    case MA_LOADALL:
      if (CSection* w = GetSectionWindowForAction()) tTickRunCommand("section.load_all", w);
      break;
    case MA_NEXTWINDOW: tTickPostCommand("window.next"); break;
    case MA_TOGGLE_TABBEDVIEW: tTickPostCommand("window.tabbed"); break;
    case MA_SELECTENTRY: tTickSelectEntry(); break;
    // These ids share one route: SectionAction builds a tcMonkeySection for the window and hands
    // the id on, so an id added here must be known there as well.
    case MA_SECTION_SELECTENTRY:
    case MA_SECTION_QUICKSEARCH:
    case MA_SECTION_MRU:
    case MA_SECTION_BILINGUALREFS:
    case MA_SECTION_DELETE_MULTI:
    case MA_NEWENTRY:
    case MA_NEWENTRY_COMPLEX: SectionAction(doc, id); break;
    case MA_SELECT_FIRST_ENTRY: tTickSelectFirstEntry(doc); break;
    case MA_SELECT_LAST_ENTRY: tTickSelectLastEntry(doc); break;
    case MA_DELETEENTRY: tTickDeleteEntry(); break;
    case MA_TOGGLEINCOMPLETE:
      if (CSection* w = GetSectionWindowForAction()) tTickRunCommand("entry.toggle_incomplete", w);
      break;
    case MA_CREATEXREF: Test_AddRef(doc, false); break;
    case MA_ADDREFSENSE: Test_AddRef(doc, true); break;
    case MA_DELETE_REFERENCED_ENTRY: tStressRun().monkey.DeleteReferenced(doc, true); break;
    case MA_DELETE_REFERENCED_NODE: tStressRun().monkey.DeleteReferenced(doc, false); break;
    case MA_NEWTE:
    case MA_NEWDEF: break;
    case MA_SETATTR: tStressRun().monkey.DoSetAttr(); break;
    case MA_F1ATTR: tStressRun().monkey.DoF1Attr(); break;
    case MA_F2ATTR: tTickF2Attr(); break;
    case MA_TRIM_LONG_LEMMASIGNS: tStressRun().monkey.TrimLongLemmaSigns(); break;
    case MA_SELECTSUBELEMENT: tTickSelectSubElement(); break;
    case MA_DELETESUBELEMENT: tTickDeleteSubElement(); break;
    case MA_SAVE: tTickRunCommand("file.save"); break;
    case MA_CLOSE:
      SaveBeforeClosing();
      tTickRunCommand("file.close");
      break;
    case MA_QUEUE_SCRIPTED: tQueueScriptedActions(); break;
    case MA_CLOSE_APPLICATION:
      // The order matters: the save needs the document still open, and the exit follows the close
      // so that the close has already dealt with the document. The results are not looked at, so
      // the exit is tried even after a close that was refused.
      SaveBeforeClosing();
      tTickRunCommand("file.close");
      tTickRunCommand("file.exit");
      break;
    case MA_FILTER_CLEAR_CONDITIONS: tTickFilterClearConditions(); break;
    case MA_FILTER_TICK_CONDITIONS_I: tTickFilterTickConditions(true); break;
    case MA_FILTER_TICK_CONDITIONS_E: tTickFilterTickConditions(false); break;
    case MA_FILTER_INCLUDE: tTickFilterInclude(); break;
    case MA_FILTER_EXCLUDE: tTickFilterExclude(); break;
    case MA_FILTER_UNAPPLY: tTickFilterUnapply(); break;
    case MA_FILTER_GOTO: tTickFilterGoto(); break;
    case MA_FILTER_TAG: tTickFilterTag(); break;
    case MA_FILTER_UNTAG: tTickFilterUntag(); break;
    case MA_FILTER_TOGGLE_AUTOCHECK: tTickFilterToggleAutocheck(); break;
    case MA_F3_SEARCH: tTickF3Search(); break;
    case MA_SORTBY: tTickSortBy(); break;
    case MA_SORTBY_CLEAR: tTickSortByClear(); break;
    case MA_DLGFIND: tStressRun().monkey.DlgFind(); break;
    case MA_DLGREPLACE: tStressRun().monkey.DlgReplace(); break;
    case MA_DLGREPLACE_ATTACHONLY: tStressRun().monkey.DlgReplaceAttachOnly(); break;
    case MA_F6_SEARCH: tTickF6Search(); break;
    case MA_F6_CREATE_FILE: tTickF6CreateFile(); break;
    case MA_CORPUS_REMOVE_FILE: tTickCorpusRemoveFile(); break;
    case MA_F6_TOGGLE_AUTOSEARCH: tTickF6ToggleAutosearch(); break;
    case MA_MENUCOMMAND: tTickMenuCommand(); break;
    case MA_SECTIONCMD: tStressRun().monkey.SectionCmd(); break;
    case MA_PREVIEWCLICK: tStressRun().monkey.PreviewClick(); break;
    case MA_INDEXBY: tStressRun().monkey.IndexBy(doc); break;
    case MA_CHANGEOPTION: tStressRun().monkey.ChangeOption(); break;
    case MA_CLOSEOPENDIALOGS:
      if (f) tTickRunCommand("window.close_dialogs");
      break;
    case MA_FRAME_MAXIMIZE:
      // The state is tested first here and in the next three cases, so an action drawn twice in a
      // row does nothing the second time.
      if (f && !f->IsMaximized()) f->Maximize(true);
      break;
    case MA_FRAME_UNMAXIMIZE:
      if (f && f->IsMaximized()) f->Maximize(false);
      break;
    case MA_FRAME_MINIMIZE:
      if (f && !f->IsIconized()) f->Iconize(true);
      break;
    case MA_FRAME_UNMINIMIZE:
      if (f && f->IsIconized()) f->Iconize(false);
      break;
    case MA_EXPORTXML: tTickExportXML(doc); break;
    case MA_EXPORTHTML: tTickExportHTML(); break;
    case MA_EXPORTRTF: tTickExportRTF(); break;
    case MA_EXPORT_TEXT: tStressRun().monkey.ExportText(doc); break;
    case MA_EXPORT_INDEX: tStressRun().monkey.ExportIndex(doc); break;
    case MA_EXPORT_LEMMASIGNS: tStressRun().monkey.ExportLemmaSigns(doc); break;
    case MA_TREEVIEW_TOGGLE: tTickPostCommand("view.tree"); break;
    case MA_TREEVIEW_RIGHTCLICK: tTickNodeMenu(false); break;
    case MA_TREEVIEW_DRAGANDDROP: tStressRun().monkey.TreeViewDragAndDrop(); break;
    case MA_NODE_EDITMENU: tTickNodeMenu(true); break;
    case MA_FAKE_IDLE: tTickFakeIdle(); break;
    case MA_STYLES: tTickStyles(doc); break;
    case MA_SORT_FUZZTEST: tTest_SortFuzztest(doc); break;
    case MA_SET_ZERO_ID: tTickSetZeroID(); break;
    case MA_USERS_PRIVILEGE: tTickUsersPrivilege(doc); break;
    case MA_USERS_CHECKOUT: tTickUsersCheckout(doc); break;
    case MA_F1_XML: tStressRun().monkey.Test_F1XML(); break;
    case MA_ADD_TEXT_NODE: tStressRun().monkey.Test_AddTextNode(); break;
    default: break;
  }
}

bool tTickRunCommand(const std::string& name, CSection* on, const tsCommandArguments& arguments) {
  // For the main window the tester drives (or the one of the window it
  // chose).
  tcCommandRegistry::tcHostScope host(tCommands(), tStressTestFrame());
  // Optional, so that the scope is made only for a given window and yet lasts until the function
  // returns, past the run of the command.
  std::optional<tcSectionChoosingScope> chosen;
  if (on) chosen.emplace(on);
  const teCommandRun run = tCommands().RunAsUser(name, arguments);
  // Ran is the only result that counts as success. A handler that did nothing and a refusal both
  // give false and differ just in the log text.
  if (run == teCommandRun::Ran) return true;
  // Its handler ran and did nothing (a save that did not go, told to the
  // user): no refusal.
  if (run == teCommandRun::NotDone)
    kwLog(L"MONKEY: %ls ran and did nothing", tFromUTF8(name).c_str());
  else
    kwLog(L"MONKEY: %ls did not run (%d)", tFromUTF8(name).c_str(), static_cast<int>(run));
  return false;
}

void tTickPostCommand(const std::string& name) {
  tcCommandRegistry::tcHostScope host(tCommands(), tStressTestFrame());
  if (!tCommands().PostAsUser(name)) kwLog(L"MONKEY: %ls is no command: nothing posted", tFromUTF8(name).c_str());
}

bool tInstallStressTester(const std::wstring& configPath, bool force) {
  // The enabled state is read after the set-up and then passed on to the shared flag; force and
  // the configuration reach it only through InitStressTestSystem.
  InitStressTestSystem(configPath, force);
  tSetStressTestEnabled(tStressTestsIsEnabled());
  return tStressTestsIsEnabled();
}

namespace {

// The service side of the run. It keeps no state of its own: the driven window is in Driven() and
// the rest in tStressRun(), so a second instance would steer the same run.
class tcStressTester : public tiStressTester {
 public:
  const char* ImplementationName() const override { return "window"; }
  bool Start() override {
    // For the main window whose command or script starts it; one no main
    // window ran drives the main window it acts in.
    CFrameWindow* f = tCommandFrame();
    // Set even when no window is found. The run then has no frame, and Tick returns false at once
    // instead of stepping on a window it was not started from.
    Driven().named = true;
    Driven().frame = f ? f : dynamic_cast<CFrameWindow*>(tCommandMainWindow());
    // Started last, so that the run finds its window already recorded.
    tStressTestsStart();
    return true;
  }
  bool Stop() override {
    // An action's background work keeps its results.
    tTickCollectBackgroundWork(true);
    tStressTestsStop();
    // Cleared last: the collection and the stop above still see the driven window. Afterwards
    // tStressTestFrame falls back to tFrameWindow().
    Driven() = tsDrivenFrame();
    return true;
  }
  void MainWindowClosing(const void* mainWindow) override {
    CFrameWindow* driven = tStressTestFrame();
    // Closing another main window leaves the run alone. With no driven window left, whichever main
    // window closes next ends it.
    if (!driven || static_cast<const void*>(driven) == mainWindow) Stop();
  }
  bool Options() override {
    tStressTestOptions();
    return true;
  }
  bool AddProgrammedAction(uint32_t dueMs, const std::wstring& name, const std::wstring& parameter) override {
    tStressTests_AddProgrammedAction(dueMs, name, parameter);
    return true;
  }
  bool Tick(const void* mainWindow) override {
    // Stepped by the main tick of the main window it drives alone: a second
    // main window's timer would step it again, on the same windows.
    CFrameWindow* driven = tStressTestFrame();
    if (!driven || static_cast<const void*>(driven) != mainWindow) return false;
    tTickCollectBackgroundWork(false);
    StressTestTick();
    return tStressTestsIsRunning();
  }
  int WaitUntilDone(uint32_t ms) override {
    // The program's own loop when one runs, else one of this wait's. Each
    // round hands out a few events only, then looks again: a loop that is
    // drained until nothing is pending never returns while the main timer
    // fires again during each (slow) step.
    std::unique_ptr<wxGUIEventLoop> own;
    // Declared after own and so destroyed before it: the loop is still there when its activation
    // is undone.
    std::unique_ptr<wxEventLoopActivator> active;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop) {
      own = std::make_unique<wxGUIEventLoop>();
      active = std::make_unique<wxEventLoopActivator>(own.get());
      loop = own.get();
    }
    wxStopWatch watch;
    for (;;) {
      tTickCollectBackgroundWork(false);
      // Looked at before the time, so a wait of 0 ms still returns 1 when nothing is left. An
      // empty queue alone is not enough, since an action's worker may still be running.
      if (!tTickBackgroundWorkPending() && tStressTestsQueueDone()) return 1;
      // Widened before the multiplication: 5,000,000 ms is 5,000,000,000 microseconds, more than
      // 32 bits hold. A driven window that goes during the wait ends it with 0 as well.
      if (watch.TimeInMicro() >= static_cast<wxLongLong>(ms) * 1000 || !tStressTestFrame()) {
        kwLog(L"tStressTests_WaitUntilDone: after %u ms %d actions are still queued%ls", ms,
              static_cast<int>(tStressRun().aProgrammedActions.size()),
              tTickBackgroundWorkPending() ? L", background work still pending" : L"");
        return 0;
      }
      if (wxTheApp) wxTheApp->ProcessPendingEvents();
      for (int i = 0; i < 8 && loop->Pending(); ++i) loop->Dispatch();
      if (wxTheApp) wxTheApp->ProcessIdle();
      wxMilliSleep(5);
    }
  }
  std::wstring StatusText(const void* mainWindow) override {
    const bool drives = tStressTestsIsRunning() && static_cast<const void*>(tStressTestFrame()) == mainWindow;
    return drives ? tStressTestGetStatusText() : std::wstring();
  }
  void CreateTestUsers(tcDocument* doc) override { tCreateSomeMonkeyUsers(doc); }
  void AutoSaved(const std::wstring& path) override { tStressRun().sMonkeyDatasource = path; }
  bool LogonUser(std::wstring& user, std::wstring& password) override {
    // No configured user name means no logon from here, and both arguments stay as they came.
    if (tStressRun().sMonkeyUsername.empty()) return false;
    user = tStressRun().sMonkeyUsername;
    password = tStressRun().sMonkeyPassword;
    return true;
  }
  void* AttachDialogTester(const std::string& kind, wxDialog* dialog) override {
    return tAttachStressDialogTester(kind, dialog);
  }
  void DetachDialogTester(void* tester) override { tDetachStressDialogTester(tester); }
};

// The other direction: the run reaches its main window through this class. The methods that touch
// the frame look it up anew on each call and do nothing without one, because the window can close
// between two steps.
class tcStressTestWindows : public tiStressTestWindows {
 public:
  explicit tcStressTestWindows(std::function<tcDocument*()> shownDocument)
      : m_ShownDocument(std::move(shownDocument)) {}
  const char* ImplementationName() const override { return "window"; }
  // Asked anew each time and not kept, since the shown document changes when the run closes or
  // opens one. An empty function counts as no document.
  tcDocument* ShownDocument() override { return m_ShownDocument ? m_ShownDocument() : nullptr; }
  void RefreshMainWindow() override {
    if (CFrameWindow* f = tStressTestFrame()) {
      f->Status().UpdateTitle();
      f->Refresh();
    }
  }
  void RestoreMainWindow() override {
    if (CFrameWindow* f = tStressTestFrame())
      if (f->IsIconized()) f->Iconize(false);
  }
  void ShowOptionsDialog() override { ShowOptions(); }
  // The leading :: reaches the function above; without it the name would find this method, which
  // would call itself without end. NoDocument below needs it for the same reason.
  void Corpora(std::vector<tsStressStatusFacts::Corpus>& out) override { ::Corpora(out); }
  long IdleMs() override {
    return static_cast<long>((wxDateTime::Now() - tApp()->GetLastActivity()).GetMilliseconds().ToLong());
  }
  void NoDocument() override { ::NoDocument(); }
  void Perform(tcDocument* doc, int id) override { tPerformMonkeyAction(doc, id); }
  void ShowActionName(const std::wstring& name) override {
    if (CFrameWindow* f = tStressTestFrame())
      if (f->GetStatusBar()) f->Status().SetStatusTextSafe(name, 0);
  }

 private:
  std::function<tcDocument*()> m_ShownDocument;
};

}  // namespace

std::shared_ptr<tiStressTester> tMakeStressTester() { return std::make_shared<tcStressTester>(); }

std::shared_ptr<tiStressTestWindows> tMakeStressTestWindows(std::function<tcDocument*()> shownDocument) {
  return std::make_shared<tcStressTestWindows>(std::move(shownDocument));
}
