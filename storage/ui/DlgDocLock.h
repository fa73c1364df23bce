#pragma once
// The window of the document-lock wait: the users who still have to log
// off, "Force logoff" for stale logons, and Escape or the close box to give
// the wait up. It never closes itself: the waiting lock request notices the
// closed flag.
#include <wx/dialog.h>

#include <string>
#include <vector>

#include "common/CommandRegistry.h"
#include "storage/StorageUI.h"

class wxButton;
class wxListBox;

// The dialog is what its command acts on ("database.force_logoff": its
// button runs it through the registry, scripts and the stress tester name
// it); it is part of no document window.
class CDlgDocLock : public wxDialog, public tiCommandTarget {
 public:
  CDlgDocLock(wxWindow* parent, tsForceLogoff forceLogoff);
  ~CDlgDocLock() override;
  bool IsClosedByUser() const { return m_bClosed; }
  void SetNames(const std::vector<std::wstring>& names);
  std::vector<std::wstring> GetNames() const;
  // The button's id, for tests.
  int GetForceLogoffId() const { return m_nForceId; }
  // Whether "Force logoff" may run now (its command's rule: names listed,
  // and the user may force logons off); the listed names forced off, when
  // the user may (its command's handler); the button enabled as the rule
  // says.
  bool CanForceLogoff() const;
  void ForceLogoff();
  void UpdateButtonState();
  tiCommandTarget* OwningWindow() override { return nullptr; }

 private:
  void OnCancel(wxCommandEvent&);
  void OnClose(wxCloseEvent&);
  void OnForceLogoff(wxCommandEvent&);
  tsForceLogoff m_ForceLogoff;
  bool m_bClosed = false;
  wxListBox* m_pList = nullptr;
  wxButton* m_pForce = nullptr;
  int m_nForceId = 0;
};

// The lock request's window: the dialog shown without blocking.
class tcDocLockDialogWindow : public tcDocLockWindow {
 public:
  explicit tcDocLockDialogWindow(tsForceLogoff forceLogoff);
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
