// The main window's tool windows (find and replace, administration,
// localisation editor, multi-document search, word-processor integration,
// character helper) and its two commands over every section window
// (statistics, error check). A tool window whose subsystem is not part of
// this program yet is a small window that says so.
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <string>

#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "common/RequestLoad.h"
#include "common/UsageLog.h"
#include "app/ui/CharacterHelperDialog.h"
#include "app/ui/LocaliseDialog.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/props/Properties.h"
#include "fendcore/settings/Config.h"
#include "common/CommandIds.h"
#include "frame/ui/DlgAdmin.h"
#include "frame/ui/DlgMultiDocumentManager.h"
#include "frame/ui/DlgSearchAndReplace.h"
#include "frame/ui/FrameWindow.h"
#include "terminology/ui/DlgWord.h"
#include "frame/ui/Toolbar.h"
#include "frame/ui/WindowPosition.h"
#include "frame/ui/SectionCalls.h"
#include "section/ui/Section.h"

using namespace frameid;
using namespace framecalls;

namespace {

void DestroyToolWindow(wxWindow*& w) {
  if (w) w->Destroy();
  w = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- find and replace

void CFrameWindow::OpenFindDialog(int mode) {
  tcDebugInfo scope("CFrameWindow::OpenFindDialog");
  kwLog(L"CFrameWindow::OpenFindDialog");
  if (!g_pDoc) return;
  CloseDocumentDialogs();
  int x = 0, y = 0, w = 0, h = 0;
  if (g_pConfig) g_pConfig->SetPath("/Find/WindowSize");
  tReadWindowPosition(this, g_pConfig, x, y, w, h, 460, 400);
  if (g_pConfig) g_pConfig->SetPath("/");
  wxWindow* dialog = new CDlgSearchAndReplace(this, g_pDoc, mode == 1, wxPoint(x, y), wxSize(w, h));
  KeepToolWindow(m_pFindDialog, dialog);
  dialog->Show();
}

// ---------------------------------------------------------------- administration

void CFrameWindow::OpenAdministration() {
  if (!g_pDoc) return;
  if (!m_pAdminDialog) KeepToolWindow(m_pAdminDialog, new CDlgAdmin(this, g_pDoc));
  m_pAdminDialog->Show();
}

// ---------------------------------------------------------------- localisation editor

void CFrameWindow::OpenLocalisationEditor(bool newCatalog) {
  GetImprovementProgram().LogUsageEvent("ui,CFrameWindow::OpenLocalisationEditor");
  m_pLocaliseDialog = nullptr;  // the editor replaces an open one itself
  KeepToolWindow(m_pLocaliseDialog, tOpenLocalisationEditor(this, newCatalog));
}

// ---------------------------------------------------------------- multi-document search

void CFrameWindow::OpenMultiDocumentManager(int giveFocus) {
  tcDebugInfo scope("CFrameWindow::OpenMultiDocumentManager");
  kwLog(L"CFrameWindow::OpenMultiDocumentManager");
  if (!m_pMultiDocumentManager) KeepToolWindow(m_pMultiDocumentManager, new CDlgMultiDocumentManager(this));
  wxTopLevelWindow* window = static_cast<wxTopLevelWindow*>(m_pMultiDocumentManager);
  window->Show();
  if (giveFocus) window->SetFocus();
  if (window->IsIconized()) window->Iconize(false);
  window->Raise();
}

// ---------------------------------------------------------------- character helper

void CFrameWindow::ShowCharacterTool(const std::wstring& text, int width, int height) {
  tShowCharacterHelper(this, text, width, height);
}

// ---------------------------------------------------------------- statistics and error check

void CFrameWindow::ShowStatistics(bool full) {
  GetImprovementProgram().LogUsageEvent("ui,CFrameWindow::ShowStatistics");
  tcDebugInfo scope("ShowStats");
  if (!g_pDoc) return;
  wxBusyCursor busy;
  wxStopWatch watch;
  ForEachSection([full](CSection* s) { s->ShowStatistics(full); });
  kwLog(L"STATS: TOTAL: Took %d ms", static_cast<int>(watch.Time()));
}

void CFrameWindow::ErrorCheck() {
  GetImprovementProgram().LogUsageEvent("cmd,CFrameWindow::ErrorCheck");
  if (!g_pDoc) return;
  tcDebugInfo scope("ErrorCheck");
  // A refused or cancelled load ends the command; the request has said why.
  if (tRequestLoadAll(nullptr, true, nullptr, nullptr) <= 0) return;
  ForEachSection([](CSection* s) { s->ErrorCheck().DoErrorCheck(); });
}

// ---------------------------------------------------------------- word-processor integration

void CFrameWindow::ToggleWordIntegration() {
  GetImprovementProgram().LogUsageEvent("cmd,CFrameWindow::ToggleWordIntegration");
  tcDebugInfo scope("ToggleWord");
  tcProperties* store = tOptions();
  if (m_pWordWindow) {
    if (store) store->SetBool(L"/MSWordIntegration", L"EnableWordIntegration", false);
    DestroyToolWindow(m_pWordWindow);
  } else {
    if (store) store->SetBool(L"/MSWordIntegration", L"EnableWordIntegration", true);
    // The window shows itself; the window manager's close leaves it open.
    KeepToolWindow(m_pWordWindow, new CDlgWord(this));
  }
}
