#pragma once
// The testers of three dialogs, driven by the stress-test tick while they
// sit on the stack of modal sub-testers: the structure dialog (closes
// itself with OK now and then), the find-and-replace dialog (modeless,
// ends itself after a time limit, sometimes closing the dialog) and the
// cross-reference editor (closes itself with OK now and then). Each
// performs one weighted random action on its dialog's controls per tick.
#include <cstdint>
#include <functional>
#include <string>

#include <wx/stopwatch.h>

#include "stresstest/StressFramework.h"

class wxDialog;
class CDlgSearchAndReplace;

// The 14 characters the structure dialog's style texts share, and the 63
// letters and marks of search texts.
extern const wchar_t kStressSharedStyleChars[];
extern const wchar_t kStressLetters[];

class tcStressTest_DlgDTD : public tcStressTestGenericActionList {
 public:
  explicit tcStressTest_DlgDTD(wxDialog* dialog);
  int Tick() override;
  void InitTester();
  void InitTester_Styles();
  wxDialog* GetDialog() const { return m_pDlg; }

 private:
  wxDialog* m_pDlg;
};

class tcStressTestDlgReplace : public tcStressTestGenericActionList {
 public:
  tcStressTestDlgReplace();
  ~tcStressTestDlgReplace() override;
  // Attaches to the dialog and registers the actions (once).
  void InitTester(CDlgSearchAndReplace* dialog);
  int Tick() override;
  void TextFind();
  void TextReplace();
  CDlgSearchAndReplace* GetDialog() const { return m_pDlg; }
  // The time since the actions were registered, in ms (tests give a clock
  // of their own).
  void SetClock(std::function<int64_t()> clock) { m_Clock = std::move(clock); }

  int64_t m_nMaxTimeMS = 30000;
  // -1 once the tester cancelled the dialog.
  int m_nResult = 0;

 private:
  CDlgSearchAndReplace* m_pDlg = nullptr;
  wxStopWatch m_StopWatch;
  std::function<int64_t()> m_Clock;
};

class tcStressTest_RefEdit : public tcStressTestGenericActionList {
 public:
  explicit tcStressTest_RefEdit(wxDialog* dialog);
  ~tcStressTest_RefEdit() override;
  int Tick() override;
  void InitTester();
  wxDialog* GetDialog() const { return m_pDlg; }

 private:
  wxDialog* m_pDlg;
};

// The tester of the open cross-reference editor, or null, is the run
// state's (tStressRun().pRefEditTester).

// A modal dialog that opens while stress testing runs gets the tester of
// its kind ("dtd": the structure dialog, "refedit": the cross-reference
// editor), pushed on the stack of modal sub-testers; null for any other
// kind or when no stress test runs.
void* tAttachStressDialogTester(const std::string& kind, wxDialog* dialog);
// Removes the tester when it is still the stack's current one (a stop that
// emptied the stack has deleted it already); null does nothing.
void tDetachStressDialogTester(void* tester);
