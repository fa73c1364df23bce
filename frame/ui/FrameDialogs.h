#pragma once
// The file choosers of the main window (the file-chooser service with the
// main window as parent). filter in the wildcard form "Text (*.x)|*.x|...".
#include <string>
#include <vector>

// A file to open, or "" when cancelled.
std::wstring tDlgFileOpen(const std::wstring& filter, const std::wstring& folder, const std::wstring& title = L"",
                          const std::wstring& defaultName = L"");
// Files to open, several at once (wildcard as "*.json"), in the dialog's
// order; empty when cancelled or without user interaction.
std::vector<std::wstring> tDlgFileOpenMulti(const std::wstring& wildcard, const std::wstring& folder,
                                            const std::wstring& prompt);
// A file to save to (asks before overwriting), or "" when cancelled.
std::wstring tDlgFileSave(const std::wstring& filter, const std::wstring& folder, const std::wstring& defaultName = L"");

// A short notice while something runs (the progress service's busy
// notice; nothing while a document opens without user interaction).
class tcBusyNotice {
 public:
  explicit tcBusyNotice(const std::wstring& text);
  ~tcBusyNotice();
  tcBusyNotice(const tcBusyNotice&) = delete;
  tcBusyNotice& operator=(const tcBusyNotice&) = delete;

 private:
  void* m_pNotice = nullptr;
  bool m_bShown = false;
};
