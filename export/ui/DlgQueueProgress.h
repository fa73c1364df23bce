#pragma once
// The progress window of an online-publishing upload: a gauge and the
// running count of finished transfers with the problems found. It polls the
// current upload every 100 ms, reports the outcome once the last transfer
// has finished and then closes. Cancel drops the transfers not yet started.
#include <wx/dialog.h>
#include <wx/timer.h>

class tcOnlineUploadMonitor;
class wxGauge;
class wxTextCtrl;


class CDlgQueueProgress : public wxDialog {
 public:
  explicit CDlgQueueProgress(tcOnlineUploadMonitor* monitor);
  ~CDlgQueueProgress() override;

  void OnTimer(wxTimerEvent& evt);
  void OnCancel(wxCommandEvent& evt);
  wxGauge* GetGauge() const { return m_pGauge; }
  wxTextCtrl* GetStatus() const { return m_pStatus; }

 private:
  tcOnlineUploadMonitor* m_pMonitor;
  wxGauge* m_pGauge = nullptr;
  wxTextCtrl* m_pStatus = nullptr;
  wxTimer m_Timer;
  bool m_bEnded = false;
};

// The window request's opener: shows the progress window of the current
// upload; false when there is none.
bool tOpenOnlineUploadProgress();
// The dialog following the current upload, or null.
CDlgQueueProgress* tCurrentQueueProgressDialog();
// Keeps events and idle work going until the current upload has ended.
void tWaitForExistingExportToFinish();
