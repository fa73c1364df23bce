#pragma once
// Ready-made tester actions on the child controls of a window. Each finds
// its control by id when it runs; a window without that control (or with
// a control of another kind) makes the action do nothing.
#include <string>

#include "stresstest/StressFramework.h"

class wxWindow;

class tcAction_wxWidgetsControl : public tcActionFunc {
 public:
  tcAction_wxWidgetsControl(wxWindow* window, int controlId) : m_pWindow(window), m_nControlId(controlId) {}
  // The control with the id among the window's descendants, or null.
  wxWindow* FindControl() const;

 protected:
  wxWindow* m_pWindow;
  int m_nControlId;
};

// List control: selects (and focuses) a random row.
class tcAction_wxListCtrlRandomSelect : public tcAction_wxWidgetsControl {
 public:
  using tcAction_wxWidgetsControl::tcAction_wxWidgetsControl;
  void DoAction() override;
};

// List control: activates a random row, as a double click does.
class tcAction_wxListCtrlDoubleClick : public tcAction_wxWidgetsControl {
 public:
  using tcAction_wxWidgetsControl::tcAction_wxWidgetsControl;
  void DoAction() override;
};

// Notebook: selects page; -1 selects a random page.
class tcAction_wxNotebookSelect : public tcAction_wxWidgetsControl {
 public:
  tcAction_wxNotebookSelect(wxWindow* window, int controlId, int page)
      : tcAction_wxWidgetsControl(window, controlId), m_nPage(page) {}
  void DoAction() override;

 private:
  int m_nPage;
};

// Choice: selects a random item and sends the selection event.
class tcActionRandomChoiceSelect : public tcAction_wxWidgetsControl {
 public:
  using tcAction_wxWidgetsControl::tcAction_wxWidgetsControl;
  void DoAction() override;
};

// Text field: sets a random text of least to greatest characters drawn
// from chars (raises the text-changed event).
class tcActionRandomText : public tcAction_wxWidgetsControl {
 public:
  tcActionRandomText(wxWindow* window, int controlId, int least, int greatest, const std::wstring& chars)
      : tcAction_wxWidgetsControl(window, controlId), m_nLeast(least), m_nGreatest(greatest), m_sChars(chars) {}
  void DoAction() override;

 private:
  int m_nLeast, m_nGreatest;
  std::wstring m_sChars;
};

// Button: presses it (sends its command event) when it is enabled.
class tcActionPressButton : public tcAction_wxWidgetsControl {
 public:
  using tcAction_wxWidgetsControl::tcAction_wxWidgetsControl;
  void DoAction() override;
};

// Check box: toggles it and sends its event, when it is enabled.
class tcActionToggleCheckbox : public tcAction_wxWidgetsControl {
 public:
  using tcAction_wxWidgetsControl::tcAction_wxWidgetsControl;
  void DoAction() override;
};
