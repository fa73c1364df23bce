#include "storage/ui/StorageDialogs.h"

#include <wx/utils.h>

#include "common/ui/SmallDialogs.h"
#include "common/ui/TextInputDialogs.h"
#include "storage/StorageUI.h"
#include "storage/ui/DlgDocLock.h"

void tInstallStorageUI() {
  tsStorageUIHooks& hooks = tStorageUIHooks();
  hooks.textInput = [](std::vector<tcTextInputField>& fields, const std::wstring& note, const std::wstring& title,
                       const std::wstring& image) {
    return tGetTextInputFromUser(nullptr, fields, note.c_str(), title.c_str(),
                                 wxFileExists(image) ? wxString(image) : wxString());
  };
  hooks.docLockWindow = [](std::function<void(const std::vector<std::wstring>&)> forceLogoff) -> tcDocLockWindow* {
    return new tcDocLockDialogWindow(std::move(forceLogoff));
  };
  hooks.logon = [](const std::wstring& title, std::wstring& user, std::wstring& password) {
    wxString u = user, p = password;
    const bool ok = GetUserNameAndPassword(nullptr, u, p, title.c_str());
    user = u.ToStdWstring();
    password = p.ToStdWstring();
    return ok;
  };
}
