#include "storage/ui/StorageDialogs.h"

#include <wx/progdlg.h>
#include <wx/utils.h>

#include "common/ui/SmallDialogs.h"
#include "common/ui/TextInputDialogs.h"
#include "storage/StorageUI.h"

wxProgressDialog* tCreateReconnectDialog(const wxString& title, const wxString& message) {
  // The placeholder text gives the dialog its size.
  auto* dialog = new wxProgressDialog(title, wxString('\n', 10) + wxString(' ', 172), 100, nullptr,
                                      wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME |
                                          wxPD_SMOOTH);
  dialog->Update(0, message);
  return dialog;
}

void tInstallStorageUI() {
  tsStorageUIHooks& hooks = tStorageUIHooks();
  hooks.textInput = [](std::vector<tcTextInputField>& fields, const std::wstring& note, const std::wstring& title,
                       const std::wstring& image) {
    return tGetTextInputFromUser(nullptr, fields, note.c_str(), title.c_str(),
                                 wxFileExists(image) ? wxString(image) : wxString());
  };
  hooks.logon = [](const std::wstring& title, std::wstring& user, std::wstring& password) {
    wxString u = user, p = password;
    const bool ok = GetUserNameAndPassword(nullptr, u, p, title.c_str());
    user = u.ToStdWstring();
    password = p.ToStdWstring();
    return ok;
  };
  hooks.reconnectBegin = [](const std::wstring& title, const std::wstring& message) -> void* {
    return tCreateReconnectDialog(title, message);
  };
  hooks.reconnectPulse = [](void* dialog) {
    auto* d = static_cast<wxProgressDialog*>(dialog);
    if (!d->Pulse(wxString())) return false;
    wxSafeYield(d);
    return !d->WasCancelled();
  };
  hooks.reconnectEnd = [](void* dialog) { static_cast<wxProgressDialog*>(dialog)->Destroy(); };
}
