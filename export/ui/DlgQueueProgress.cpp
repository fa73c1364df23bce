/*
 * Shows the progress of one upload and ends it. The constructor starts a 100 ms timer and
 * registers the window in g_pDialog; OnTimer polls the monitor and, once it is done, clears both
 * the current upload and g_pDialog, tells the user the outcome and deletes the monitor. Cancel and
 * the close box leave that ending to the timer. tWaitForExistingExportToFinish depends on it too:
 * it pumps events until OnTimer has cleared the current upload, so it belongs on the GUI thread.
 */
#include "export/ui/DlgQueueProgress.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "common/Reporters.h"
#include "export/OnlineUpload.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"

namespace {
// The one queue progress window of the process, while it is shown.
CDlgQueueProgress* g_pDialog = nullptr;
}

CDlgQueueProgress* tCurrentQueueProgressDialog() { return g_pDialog; }

CDlgQueueProgress::CDlgQueueProgress(tcOnlineUploadMonitor* monitor)
    : wxDialog(nullptr, wxID_ANY, wxString(g_LocEngine.FindTranslation("PUBLISH_PROGRESS_TITLE")), wxDefaultPosition,
               wxSize(500, 160),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_pMonitor(monitor),
      m_Timer(this) {
  const unsigned total = monitor ? monitor->GetTotal() : 0;
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  // The range is the number of transfers, at least 1 so that the gauge has a valid range without
  // any: 5 transfers give 5, none gives 1.
  m_pGauge = new wxGauge(this, wxID_ANY, (int)std::max(total, 1u), wxDefaultPosition, wxSize(-1, 36), wxGA_HORIZONTAL);
  sizer->Add(m_pGauge, 0, wxEXPAND | wxALL, 1);
  m_pStatus = new wxTextCtrl(this, wxID_ANY, monitor ? monitor->GetStatusText(0) : wxString(), wxDefaultPosition,
                             wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
  sizer->Add(m_pStatus, 1, wxEXPAND | wxALL, 1);
  wxButton* cancel = new wxButton(this, wxID_CANCEL, wxString(g_LocEngine.FindTranslation("DIALOG_CANCEL")));
  sizer->Add(cancel, 0, wxALIGN_RIGHT | wxALL, 2);
  SetSizer(sizer);
  Bind(wxEVT_TIMER, &CDlgQueueProgress::OnTimer, this, m_Timer.GetId());
  Bind(wxEVT_BUTTON, &CDlgQueueProgress::OnCancel, this, wxID_CANCEL);
  // Closing the window only hides it: the upload goes on and still reports.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& evt) {
    // A forced close cannot be vetoed and goes on to wxDialog's own handling, as does one after
    // the upload has ended.
    if (evt.CanVeto() && !m_bEnded) {
      Hide();
      evt.Veto();
    } else {
      evt.Skip();
    }
  });
  if (total) m_Timer.Start(100);
  g_pDialog = this;
}

CDlgQueueProgress::~CDlgQueueProgress() {
  m_Timer.Stop();
  if (g_pDialog == this) g_pDialog = nullptr;
}

void CDlgQueueProgress::OnCancel(wxCommandEvent&) {
  // The event is not skipped, so wxDialog's own cancel handling does not close the window. It
  // stays until OnTimer sees the monitor done.
  if (m_pMonitor && !m_bEnded) {
    kwLog(L"Upload cancelled by the user");
    m_pMonitor->Cancel();
  }
}

void CDlgQueueProgress::OnTimer(wxTimerEvent&) {
  if (!m_pMonitor || m_bEnded || !m_pGauge || !m_pMonitor->GetTotal()) return;
  // Poll runs on each tick. IsDone is asked only when Poll returns false, so the final count is
  // shown even if the last poll brought no change.
  if (m_pMonitor->Poll() || m_pMonitor->IsDone()) {
    const unsigned f = m_pMonitor->GetNumFinished();
    m_pGauge->SetValue((int)f);
    const wxString text = m_pMonitor->GetStatusText(f);
    // Unchanged text is left alone, and ChangeValue sends no text event, unlike SetValue.
    if (m_pStatus->GetValue() != text) m_pStatus->ChangeValue(text);
  }
  if (!m_pMonitor->IsDone()) return;
  m_Timer.Stop();
  // Set before the report below, which may let events through: a late tick or Cancel then returns
  // at once.
  m_bEnded = true;
  SetTitle(m_pMonitor->GetCompletionTitle());
  tcOnlineUploadMonitor* monitor = m_pMonitor;
  m_pMonitor = nullptr;
  // The upload is over for anyone waiting before the user is told.
  tCurrentUploadMonitor() = nullptr;
  g_pDialog = nullptr;
  // wxWidgets puts off deleting a top-level window, so this method can still finish. The report
  // works on the local pointer, as the member is already null.
  Destroy();
  monitor->ReportCompletion(tMessagesReporter());
  delete monitor;
}

bool tOpenOnlineUploadProgress() {
  tcOnlineUploadMonitor* monitor = tCurrentUploadMonitor();
  if (!monitor) return false;
  // Created with new and shown modeless, because OnTimer ends it through Destroy().
  CDlgQueueProgress* dlg = new CDlgQueueProgress(monitor);
  dlg->Show();
  return true;
}

void tWaitForExistingExportToFinish() {
  if (!tCurrentUploadMonitor()) return;
  kwLog(L"tWaitForExistingExportToFinish");
  // wxYield delivers the timer ticks that end the upload, the sleep keeps the loop from using a
  // full core. Other events get through as well, so a caller must be ready for handlers running
  // during the wait.
  while (tCurrentUploadMonitor()) {
    wxYield();
    wxMilliSleep(10);
    if (wxTheApp) wxTheApp->ProcessIdle();
  }
}
