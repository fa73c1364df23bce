#pragma once
// The spreadsheet program's active cell, as the integration window's tick
// and the text command "Insert into ... (if open)" use it: made, attached
// with Init, asked, and let go with Done (or its destructor). Init never
// starts the program: it attaches to the running one or reports itself not
// ready. GUI thread only.
#include <memory>
#include <string>

class tiSpreadsheetApplication;

class tcControlExcel {
 public:
  // pipe: the office's pipe (tOfficePipeName() when empty).
  explicit tcControlExcel(std::wstring pipe = std::wstring());
  ~tcControlExcel();
  tcControlExcel(const tcControlExcel&) = delete;
  tcControlExcel& operator=(const tcControlExcel&) = delete;

  // Attaches to the running spreadsheet program; false (and not ready) when
  // none answers.
  bool Init();
  bool IsReady() const { return m_pApp != nullptr; }
  // The active cell's text as the sheet shows it; "" when not ready or the
  // spreadsheet has gone.
  std::wstring GetActiveCellValue();
  // Puts text into the active cell; false when it could not.
  bool InsertText(const std::wstring& text);
  // Lets the program go.
  void Done();
  // Why the last call failed, in words ("" after a call that worked).
  const std::wstring& GetProblem() const { return m_sProblem; }

 private:
  std::wstring m_sPipe;
  std::unique_ptr<tiSpreadsheetApplication> m_pApp;
  std::wstring m_sProblem;
};
