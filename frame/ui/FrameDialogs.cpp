#include "frame/ui/FrameDialogs.h"

#include <wx/busyinfo.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "frame/ui/FrameWindow.h"

namespace {
tFilePromptFn& OpenPrompt() {
  static tFilePromptFn fn;
  return fn;
}
tFilePromptFn& SavePrompt() {
  static tFilePromptFn fn;
  return fn;
}

class tcWxProgressWindow : public tcProgressWindow {
 public:
  ~tcWxProgressWindow() override {
    if (m_pDialog) m_pDialog->Destroy();
  }
  void Show(const std::wstring& title, const std::wstring& message, int maximum, int) override {
    m_pDialog = new wxProgressDialog(wxString(title), wxString(message), maximum > 0 ? maximum : 100, tFrameWindow(),
                                     wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_SMOOTH);
  }
  bool Update(int position, const std::wstring& message) override {
    if (!m_pDialog) return true;
    if (position > m_pDialog->GetRange()) position = m_pDialog->GetRange();
    return message.empty() ? m_pDialog->Update(position) : m_pDialog->Update(position, wxString(message));
  }

 private:
  wxProgressDialog* m_pDialog = nullptr;
};

tcProgressWindow* MakeProgressWindow() { return new tcWxProgressWindow; }
}  // namespace

std::wstring tDlgFileOpen(const std::wstring& filter, const std::wstring& folder, const std::wstring& title,
                          const std::wstring& defaultName, bool mustExist) {
  if (OpenPrompt()) return OpenPrompt()(filter, folder);
  if (tApp()->GetNoUserInteraction()) return std::wstring();
  long style = wxFD_OPEN | (mustExist ? wxFD_FILE_MUST_EXIST : 0);
  wxFileDialog dlg(tFrameWindow(), title.empty() ? wxString(wxFileSelectorPromptStr) : wxString(title),
                   wxString(folder), wxString(defaultName), wxString(filter), style);
  return dlg.ShowModal() == wxID_OK ? dlg.GetPath().ToStdWstring() : std::wstring();
}

std::wstring tDlgFileSave(const std::wstring& filter, const std::wstring& folder, const std::wstring& defaultName) {
  if (SavePrompt()) return SavePrompt()(filter, folder);
  if (tApp()->GetNoUserInteraction()) return std::wstring();
  wxFileDialog dlg(tFrameWindow(), wxString(wxFileSelectorPromptStr), wxString(folder), wxString(defaultName),
                   wxString(filter), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  return dlg.ShowModal() == wxID_OK ? dlg.GetPath().ToStdWstring() : std::wstring();
}

void tSetFilePrompts(tFilePromptFn open, tFilePromptFn save) {
  OpenPrompt() = std::move(open);
  SavePrompt() = std::move(save);
}

void tInstallProgressWindow() {
  if (!tcProgressDialog::GetWindowFactory()) tcProgressDialog::SetWindowFactory(&MakeProgressWindow);
}

tcBusyNotice::tcBusyNotice(const std::wstring& text) {
  if (tApp()->GetNoUserInteraction() || tNoUserInteraction()) return;
  m_pCursor = new wxBusyCursor;
  m_pInfo = new wxBusyInfo(wxString(text), tFrameWindow());
}

tcBusyNotice::~tcBusyNotice() {
  delete m_pInfo;
  delete m_pCursor;
}
