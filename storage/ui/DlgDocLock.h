#pragma once
// The window of the document-lock wait: the users who still have to log
// off, "Force logoff" for stale logons, and Escape or the close box to give
// the wait up. It never closes itself: the waiting lock request notices the
// closed flag.
#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

#include "storage/StorageUI.h"

class wxListBox;

class CDlgDocLock : public wxDialog {
 public:
  explicit CDlgDocLock(wxWindow* parent);
  ~CDlgDocLock() override;
  bool IsClosedByUser() const { return m_bClosed; }
  void SetNames(const std::vector<std::wstring>& names);
  std::vector<std::wstring> GetNames() const;
  // "Force logoff" hands the listed names to this.
  std::function<void(const std::vector<std::wstring>&)> onForceLogoff;
  // The button's id, for tests.
  int GetForceLogoffId() const { return m_nForceId; }

 private:
  void OnCancel(wxCommandEvent&);
  void OnClose(wxCloseEvent&);
  void OnForceLogoff(wxCommandEvent&);
  bool m_bClosed = false;
  wxListBox* m_pList = nullptr;
  int m_nForceId = 0;
};

// The lock request's window: the dialog shown without blocking.
class tcDocLockDialogWindow : public tcDocLockWindow {
 public:
  explicit tcDocLockDialogWindow(std::function<void(const std::vector<std::wstring>&)> forceLogoff);
  ~tcDocLockDialogWindow() override;
  void SetNames(const std::vector<std::wstring>& names) override;
  bool IsClosed() const override;
  void Pause(int milliseconds) override;
  CDlgDocLock* GetDialog() const { return m_pDialog; }
  // The window of the wait going on now (null when none), for tests.
  static tcDocLockDialogWindow* GetCurrent();

 private:
  CDlgDocLock* m_pDialog;
};
