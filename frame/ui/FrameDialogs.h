#pragma once
// The file prompts of the main window and the progress window behind
// tcProgressDialog. Both can be replaced (tests and scripted runs answer
// without a dialog).
#include <functional>
#include <string>

class wxWindow;

// A file to open, or "" when cancelled. filter in the wildcard form
// "Text (*.x)|*.x|...".
std::wstring tDlgFileOpen(const std::wstring& filter, const std::wstring& folder, const std::wstring& title = L"",
                          const std::wstring& defaultName = L"", bool mustExist = true);
// A file to save to, or "" when cancelled.
std::wstring tDlgFileSave(const std::wstring& filter, const std::wstring& folder, const std::wstring& defaultName = L"");

// Replaces the two prompts (null: the real dialogs). Each gets the filter
// and the folder and returns the answer.
typedef std::function<std::wstring(const std::wstring& filter, const std::wstring& folder)> tFilePromptFn;
void tSetFilePrompts(tFilePromptFn open, tFilePromptFn save);

// Installs the wxWidgets progress window for tcProgressDialog.
void tInstallProgressWindow();

// A short notice while something runs (nothing without user interaction).
class tcBusyNotice {
 public:
  explicit tcBusyNotice(const std::wstring& text);
  ~tcBusyNotice();

 private:
  class wxBusyInfo* m_pInfo = nullptr;
  class wxBusyCursor* m_pCursor = nullptr;
};
