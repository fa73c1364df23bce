#include "storage/ui/DlgDocLock.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

#include "common/DialogCommands.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/base/System.h"

namespace {

// "Force logoff" runs on the dialog that chose it (its button, a script's
// or the stress tester's run in its scope): an administrator's only, as the
// rule and the handler both ask.
void DeclareDocLockCommands(tcCommandDeclarations& d) {
  d.Add("database.force_logoff").Label("DOCLOCK_FORCE_LOGOFF");
  tOnDialog<CDlgDocLock>(
      d, [](const CDlgDocLock& dialog) { return dialog.CanForceLogoff(); },
      [](CDlgDocLock& dialog) { dialog.ForceLogoff(); });
}

// The command comes with the first dialog and goes with the last.
tcDialogCommands& DocLockCommands() {
  static tcDialogCommands commands(&DeclareDocLockCommands);
  return commands;
}

}  // namespace

CDlgDocLock::CDlgDocLock(wxWindow* parent, tsForceLogoff forceLogoff)
    : wxDialog(parent, wxID_ANY, loc::Tr("DOCLOCK_TITLE"), wxDefaultPosition, wxSize(300, 400),
               wxDEFAULT_DIALOG_STYLE | wxCLIP_CHILDREN),
      m_ForceLogoff(std::move(forceLogoff)) {
  DocLockCommands().Made();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  const int flags = wxALL | wxEXPAND;
  sizer->Add(new wxStaticText(this, wxID_ANY, loc::Tr("DOCLOCK_USERS_TO_LOG_OUT")),
             0, flags, 5);
  m_pList = new wxListBox(this, wxID_ANY);
  sizer->Add(m_pList, 1, flags, 5);
  sizer->Add(new wxStaticText(this, wxID_ANY, loc::Tr("DOCLOCK_STALE_LOGINS")),
             0, flags, 5);
  auto* force = new wxButton(this, wxID_ANY, loc::Tr("DOCLOCK_FORCE_LOGOFF"));
  m_pForce = force;
  m_nForceId = force->GetId();
  sizer->Add(force, 0, flags, 5);
  SetSizer(sizer);
  // Wide enough for its title beside the frame's icon and buttons (300 px
  // cut it to "Request Lock: ... Still Logged In"), over the main window.
  SetSize(std::max(300, GetTextExtent(GetTitle()).x + 140), 400);
  Centre();
  force->Bind(wxEVT_BUTTON, &CDlgDocLock::OnForceLogoff, this);
  Bind(wxEVT_BUTTON, &CDlgDocLock::OnCancel, this, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &CDlgDocLock::OnClose, this);
  UpdateButtonState();
}

CDlgDocLock::~CDlgDocLock() { DocLockCommands().Destroyed(); }

void CDlgDocLock::SetNames(const std::vector<std::wstring>& names) {
  m_pList->Clear();
  for (const std::wstring& n : names) m_pList->Append(n);
  UpdateButtonState();
}

bool CDlgDocLock::CanForceLogoff() const {
  return m_pList && m_pList->GetCount() > 0 && m_ForceLogoff.allowed && m_ForceLogoff.allowed();
}

void CDlgDocLock::ForceLogoff() {
  // The rule asks it too: a run that comes anyway forces nobody off (and
  // the storage, asking again, tells the user why).
  if (!m_ForceLogoff.run || !m_ForceLogoff.allowed || !m_ForceLogoff.allowed()) return;
  m_ForceLogoff.run(GetNames());
}

void CDlgDocLock::UpdateButtonState() {
  if (!m_pForce) return;
  // Enabled as the command's rule says on this dialog.
  m_pForce->Enable(tcDialogCommands::EnabledOn(this, "database.force_logoff"));
}

// The list box is the only store of the names, so they are read back from it.
std::vector<std::wstring> CDlgDocLock::GetNames() const {
  std::vector<std::wstring> names;
  for (unsigned i = 0; i < m_pList->GetCount(); ++i) names.push_back(m_pList->GetString(i).ToStdWstring());
  return names;
}

void CDlgDocLock::OnCancel(wxCommandEvent&) {
  tcDebugInfo scope("DlgDLock_Cancel");
  // The event is not skipped, so wxDialog's own Cancel handling, which would hide the window, does
  // not run.
  m_bClosed = true;
}

void CDlgDocLock::OnClose(wxCloseEvent& e) {
  tcDebugInfo scope("DlgDLock_Close");
  m_bClosed = true;
  // The window stays until the lock request lets it go.
  e.Veto();
}

void CDlgDocLock::OnForceLogoff(wxCommandEvent&) {
  // The command, run through the registry on this dialog.
  tcDialogCommands::RunOn(this, "database.force_logoff");
}

namespace {
// The one document-lock wait window of the process, while it is shown.
tcDocLockDialogWindow* g_pCurrent = nullptr;
}

tcDocLockDialogWindow* tcDocLockDialogWindow::GetCurrent() { return g_pCurrent; }

tcDocLockDialogWindow::tcDocLockDialogWindow(tsForceLogoff forceLogoff)
    : m_pDialog(new CDlgDocLock(nullptr, std::move(forceLogoff))) {
  m_pDialog->Show();
  g_pCurrent = this;
}

tcDocLockDialogWindow::~tcDocLockDialogWindow() {
  // A window created later may have taken the pointer over; then it must stay.
  if (g_pCurrent == this) g_pCurrent = nullptr;
  m_pDialog->Hide();
  // Destroy, not delete: wxWidgets puts off freeing a top-level window until its pending events
  // are done.
  m_pDialog->Destroy();
}

void tcDocLockDialogWindow::SetNames(const std::vector<std::wstring>& names) { m_pDialog->SetNames(names); }

bool tcDocLockDialogWindow::IsClosed() const { return m_pDialog->IsClosedByUser(); }

// Events are dispatched at least once, even for 0 milliseconds, and closing the dialog ends the
// pause early. wxSafeYield disables the program's other windows meanwhile, so the user can reach
// only this dialog.
void tcDocLockDialogWindow::Pause(int milliseconds) {
  tcStopWatch watch;
  do {
    wxSafeYield(m_pDialog, true);
    if (m_pDialog->IsClosedByUser()) return;
    wxMilliSleep(20);
  } while (watch.Time() < milliseconds);
}
