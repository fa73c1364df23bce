// The tool windows part of the main window: find and replace,
// administration, the localisation editor, multi-document search, the
// word-processor integration, the character helper and the styles dialog,
// with their commands, and the two commands over every section window
// (statistics, error check). The word counts are in WordCount.cpp.
#include "frame/ui/ToolWindowsPart.h"
#include "common/ui/DialogHelpers.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <string>

#include "app/Preferences.h"
#include "fendcore/app/AppContext.h"
#include "app/ZVWindowList.h"
#include "common/RequestLoad.h"
#include "common/UsageLog.h"
#include "app/ui/CharacterHelperDialog.h"
#include "app/ui/LocaliseDialog.h"
#include "common/Privileges.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "fendcore/settings/Config.h"
#include "common/CommandIds.h"
#include "frame/ui/DlgAdmin.h"
#include "frame/ui/DlgMultiDocumentManager.h"
#include "frame/ui/DlgSearchAndReplace.h"
#include "frame/ui/FrameCommands.h"
#include "docconfig/ui/DlgDTD.h"
#include "app/Controller.h"
#include "app/DocController.h"
#include "common/ui/StressTestDialogs.h"
#include "frame/ui/FrameWindow.h"
#include "terminology/ui/DlgWord.h"
#include "frame/ui/Toolbar.h"
#include "frame/WindowPosition.h"
#include "frame/ui/WindowPosition.h"
#include "frame/ui/SectionCalls.h"
#include "section/ui/Section.h"

using namespace frameid;
using namespace framecalls;

namespace {

// Takes the member by reference so that it is null as soon as the window is told to go. Destroy()
// on a top-level window only queues the deletion for idle time; when the destroy event comes
// later, the handler bound in KeepToolWindow finds a different value in the member and leaves it
// alone.
void DestroyToolWindow(wxWindow*& w) {
  if (w) w->Destroy();
  w = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- find and replace

void CToolWindowsPart::OpenFindDialog(int mode) { OpenFindDialog(Host().Documents().Document(), mode); }

// Mode 1 opens the dialog for replacing, any other value for finding. An open find dialog is not
// reused: CloseDocumentDialogs destroys it first, and with it the administration and compare
// dialogs, so opening find closes those too.
void CToolWindowsPart::OpenFindDialog(tcDocument* doc, int mode) {
  tcDebugInfo scope("CFrameWindow::OpenFindDialog");
  tcConfig* cfg = tApp()->Settings();
  kwLog(L"CFrameWindow::OpenFindDialog");
  if (!doc) return;
  CloseDocumentDialogs();
  int x = 0, y = 0, w = 0, h = 0;
  // Both geometry reads below run with this group as the current path. The path goes back to the
  // root afterwards, or later relative reads from the shared settings would land in this group.
  if (cfg) cfg->SetPath("/Find/WindowSize");
  tReadWindowPosition(&Host(), cfg, x, y, w, h, 460, 400);
  // Where the user left it, when that place is still good.
  const tsStoredGeometry stored = tReadStoredGeometry(cfg);
  // Only the position is compared, not the size. If 100,80 is stored and 100,80 came back, the
  // user's place stands; if the read gave another position, the two differ and the dialog is
  // centred on the main window instead.
  const bool userPlace = stored.x == x && stored.y == y;
  if (cfg) cfg->SetPath("/");
  CDlgSearchAndReplace* dialog =
      new CDlgSearchAndReplace(&Host(), doc, mode == 1, wxPoint(x, y), wxSize(w, h));
  KeepToolWindow(m_pFindDialog, dialog);
  // Else centred at the size its controls took (more than the default).
  if (!userPlace) tCentreDialogOnOwner(dialog);
  dialog->Show();
}

// ---------------------------------------------------------------- administration

void CToolWindowsPart::OpenAdministration(tcDocument* doc) {
  if (!doc) return;
  // An open dialog is shown again and keeps the document it was made with; doc counts only when a
  // new one is made. This is why CloseDocumentDialogs has to run before the document changes.
  if (!m_pAdminDialog) KeepToolWindow(m_pAdminDialog, new CDlgAdmin(&Host(), doc));
  m_pAdminDialog->Show();
}

// ---------------------------------------------------------------- localisation editor

void CToolWindowsPart::OpenLocalisationEditor(bool newCatalog) {
  GetImprovementProgram().LogUsageEvent("ui,CToolWindowsPart::OpenLocalisationEditor");
  m_pLocaliseDialog = nullptr;  // the editor replaces an open one itself
  // A null result is stored as it is, and no destroy handler is bound for it.
  KeepToolWindow(m_pLocaliseDialog, tOpenLocalisationEditor(&Host(), newCatalog));
}

// ---------------------------------------------------------------- multi-document search

void CToolWindowsPart::OpenMultiDocumentManager(int giveFocus) {
  tcDebugInfo scope("CFrameWindow::OpenMultiDocumentManager");
  kwLog(L"CFrameWindow::OpenMultiDocumentManager");
  const bool made = !m_pMultiDocumentManager;
  // It searches the document this main window shows.
  CFrameWindow* frame = &Host();
  if (made)
    KeepToolWindow(m_pMultiDocumentManager,
                   new CDlgMultiDocumentManager(frame, [frame] { return frame->Documents().Document(); }));
  wxTopLevelWindow* window = static_cast<wxTopLevelWindow*>(m_pMultiDocumentManager);
  if (made) {
    tCentreWindowOnOwner(window);
    tCloseOnEscape(window);
  }
  window->Show();
  if (giveFocus) window->SetFocus();
  if (window->IsIconized()) window->Iconize(false);
  window->Raise();
}

// ---------------------------------------------------------------- character helper

void CToolWindowsPart::ShowCharacterTool(const std::wstring& text, int width, int height) {
  // No member of this class holds the helper, so CloseAll has nothing to destroy for it.
  tShowCharacterHelper(&Host(), text, width, height);
}

// ---------------------------------------------------------------- statistics and error check

bool CToolWindowsPart::ShowStatistics(const tcDocument* doc, bool full) {
  tcDebugInfo scope("ShowStats");
  if (!doc) return false;
  wxBusyCursor busy;
  wxStopWatch watch;
  bool shown = false;
  ForEachSection(Host().SectionWindows(), [full, &shown](CSection* s) {
    if (s->Statistics().ShowStatistics(full)) shown = true;
  });
  kwLog(L"STATS: TOTAL: Took %d ms", static_cast<int>(watch.Time()));
  return shown;
}

bool CToolWindowsPart::ErrorCheck(tcDocument* doc) {
  if (!doc) return false;
  tcDebugInfo scope("ErrorCheck");
  // A refused or cancelled load ends the command; the request has said why.
  if (tRequestLoadAll(doc, nullptr, true, nullptr, nullptr) <= 0) return false;
  bool shown = false;
  ForEachSection(Host().SectionWindows(), [&shown](CSection* s) {
    if (s->ErrorCheck().DoErrorCheck()) shown = true;
  });
  return shown;
}

// ---------------------------------------------------------------- word-processor integration

void CToolWindowsPart::ToggleWordIntegration() {
  tcDebugInfo scope("ToggleWord");
  tcProperties* store = tOptions();
  // The window itself is the state that is toggled, not the stored option. Without an options
  // store the window still opens and closes, but the choice is not kept. CloseAll destroys the
  // window without writing the option, so the choice outlives the main window.
  if (m_pWordWindow) {
    if (store) store->SetBool(L"/MSWordIntegration", L"EnableWordIntegration", false);
    DestroyToolWindow(m_pWordWindow);
  } else {
    // The dialog gets a function rather than a document, so it asks for the current one each time
    // it needs it. It can therefore stay open while documents change, and CloseDocumentDialogs
    // leaves it out.
    if (store) store->SetBool(L"/MSWordIntegration", L"EnableWordIntegration", true);
    // The window shows itself; the window manager's close leaves it open.
    KeepToolWindow(m_pWordWindow, new CDlgWord(&Host(), [this] { return Host().Documents().Document(); }));
  }
}

// ---------------------------------------------------------------- styles dialog

void CToolWindowsPart::ShowStylesDialog(tcDocument* doc, tcElement* preselect, int width, int height) {
  if (!doc) return;
  tcDocController* dc = tController() ? tController()->GetDocController(doc) : nullptr;
  CDlgDTD* dialog = new CDlgDTD(&Host(), doc, wxSize(width, height), CDlgDTD::MODE_STYLES, preselect,
                                dc ? dc->GetDocInfo().GetDocDTDInfo() : nullptr);
  tShowModalUnderStressTest(dialog, "dtd");
  // Gone at once, not at the next idle pass: its pages follow the
  // document's events, and a document closed and another opened before
  // then (a script, a test) would reach them with the closed document.
  delete dialog;
}

// ---------------------------------------------------------------- keeping and closing

void CToolWindowsPart::KeepToolWindow(wxWindow*& member, wxWindow* window) {
  member = window;
  if (!window) return;
  wxWindow** slot = &member;
  CFrameWindow* frame = &Host();
  window->Bind(wxEVT_DESTROY, [frame, slot, window](wxWindowDestroyEvent& e) {
    // The main window may be gone already when a tool window goes last;
    // another main window made since has no say in it.
    if (e.GetEventObject() == window && tFrameWindowOfHost(frame) == frame && *slot == window) *slot = nullptr;
    e.Skip();
  });
}

// Covers the windows tied to one document. The other tool windows stay open across a change of
// document.
void CToolWindowsPart::CloseDocumentDialogs() {
  for (wxWindow** w : {&m_pAdminDialog, &m_pFindDialog}) DestroyToolWindow(*w);
  Host().ExportImport().CloseCompareDialog();
}

// Leaves m_pWordWindow out, so the word-processor window survives; CloseAll is the one that takes
// it too.
void CToolWindowsPart::CloseOpenDialogs() {
  for (wxWindow** w : {&m_pAdminDialog, &m_pMultiDocumentManager, &m_pLocaliseDialog, &m_pFindDialog})
    DestroyToolWindow(*w);
  Host().Help().CloseHelpWindows();
  Host().ExportImport().CloseCompareDialog();
}

// Works on this part's own members only; the help and compare windows are not closed here.
void CToolWindowsPart::CloseAll() {
  for (wxWindow** w : {&m_pAdminDialog, &m_pMultiDocumentManager, &m_pLocaliseDialog, &m_pWordWindow, &m_pFindDialog})
    DestroyToolWindow(*w);
}

// ---------------------------------------------------------------- commands

namespace {
// The tool windows part of the main window a command runs for (null: none).
CToolWindowsPart* ToolWindowsOf(CFrameWindow* frame) { return frame ? &frame->ToolWindows() : nullptr; }
}  // namespace

// Declared once, by the first main window's part, for every main window:
// each opens its tool window over the main window its context names.
void CToolWindowsPart::Init() {
  if (!Host().DeclaresCommands()) return;
  tcCommandDeclarations d(tCommands(), tMainWindowCommandsOwner());
  const teCommandNeed doc = teCommandNeed::Document;
  d.Add("edit.find", kEditFind).Label("MENU_EDIT_FIND").Icon(L"Search.png").Shortcut(L"Ctrl+F").Needs(doc);
  d.Usage(tFrameUsage("OnEditFind")).Scope("Find").Run([](const tsCommandContext& c, int) {
    CToolWindowsPart* p = ToolWindowsOf(tCommandFrame(c));
    if (!p) return;
    p->OpenFindDialog(c.document, 0);
  });
  d.Add("edit.replace", kEditReplace).Label("MENU_EDIT_SEARCHANDREPLACE").Shortcut(L"Ctrl+H").Needs(doc);
  // A user who may not edit entries only finds with it.
  d.Tool(L"Search.png", L"SHORT_REPLACE").ToolWithout(kRightEditEntries, L"MENU_EDIT_FIND", L"SHORT_FIND");
  d.Usage(tFrameUsage("OnEditReplace")).Scope("Replace").Run([](const tsCommandContext& c, int) {
    CToolWindowsPart* p = ToolWindowsOf(tCommandFrame(c));
    if (!p) return;
    // He is told why the dialog only finds, before it opens.
    const std::wstring why = tEntryEditsRefusedText(c.document);
    if (!why.empty() && c.reporter)
      c.reporter->Message(teReportSeverity::Info, why + L" " + loc::Tr("FIND_REPLACE_ONLY_FINDS"),
                          loc::Tr("MESSAGETITLE_INFO"));
    p->OpenFindDialog(c.document, 1);
  });
  d.Add("tools.administration", kToolsAdministration).Label("MENU_TOOLS_ADMIN").Needs(doc);
  d.Usage(tFrameUsage("OnToolsAdministration")).Run([](const tsCommandContext& c, int) {
    CToolWindowsPart* p = ToolWindowsOf(tCommandFrame(c));
    if (!p) return;
    p->OpenAdministration(c.document);
  });
  d.Add("tools.word_integration", kToolsWordIntegration).Label("MENU_TOOLS_MICROSOFT_WORD_INTEGRATION");
  d.Check([](const tsCommandContext& c) {
     CToolWindowsPart* p = ToolWindowsOf(tCommandFrame(c));
     return p && p->m_pWordWindow != nullptr;
   }).Usage(tFrameUsage("OnToolsMSWordIntegration"));
  d.Run([](const tsCommandContext& c, int) {
    CToolWindowsPart* p = ToolWindowsOf(tCommandFrame(c));
    if (!p) return;
    p->ToggleWordIntegration();
  });
  d.Add("file.multi_document", kFileMultiDocument).Label("MENU_FILE_MULTIDOC");
  d.Icon(L"MultiDocument.png").Run([](const tsCommandContext& c, int) {
    CToolWindowsPart* p = ToolWindowsOf(tCommandFrame(c));
    if (!p) return;
    p->OpenMultiDocumentManager(0);
  });
  d.Add("edit.multi_document_search").Label("CMD_EDIT_MULTI_DOCUMENT_SEARCH").Icon(L"MultiDocument.png");
  d.Tool(L"MultiDocument.png", L"TOOLBAR_MULTI_DOC_SEARCH");
  d.Run([](const tsCommandContext& c, int) {
    CToolWindowsPart* p = ToolWindowsOf(tCommandFrame(c));
    if (!p) return;
    p->OpenMultiDocumentManager(0);
  });
  d.Add("tools.word_count", kToolsWordCount).Label("MENU_TOOLS_WORDCOUNT").Needs(doc).Usage(tFrameUsage("OnToolsWordCount"));
  d.Run([](const tsCommandContext& c, int) {
    CToolWindowsPart* p = ToolWindowsOf(tCommandFrame(c));
    if (!p) return;
    p->WordCount(c.document);
  });
  // No menu's: a script's CloseOpenDialogs and the stress tester's step
  // close the tool windows and dialogs the main window keeps open.
  d.Add("window.close_dialogs").Label("COMMAND_CLOSE_OPEN_DIALOGS").Run([](const tsCommandContext& c, int) {
    if (CToolWindowsPart* p = ToolWindowsOf(tCommandFrame(c))) p->CloseOpenDialogs();
  });
  d.Add("tools.word_count_tagged", kToolsWordCountTagged).Label("MENU_TOOLS_WORDCOUNT_TAGGED").Needs(doc);
  d.Usage("cmd,WordCountTagged").Run([](const tsCommandContext& c, int) {
    CToolWindowsPart* p = ToolWindowsOf(tCommandFrame(c));
    if (!p) return;
    p->WordCountTagged(c.document);
  });
}
