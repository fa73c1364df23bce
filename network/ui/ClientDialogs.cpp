/*
 * Fills the client's hook table with wxWidgets dialogs, so that code calling the hooks can ask for
 * text or a logon. The hooks convert between the std::wstring of the table and the dialogs' wx
 * strings.
 */
#include "network/ui/ClientDialogs.h"

#include <wx/utils.h>

#include "common/ui/SmallDialogs.h"
#include "common/ui/TextInputDialogs.h"
#include "network/ClientUI.h"

void tInstallClientUI() {
  tsClientUIHooks& hooks = tClientUIHooks();
  hooks.textInput = [](std::vector<tcTextInputField>& fields, const std::wstring& note, const std::wstring& title,
                       const std::wstring& image) {
    // An image path that is empty or names no existing file is passed on as an empty string.
    return tGetTextInputFromUser(nullptr, fields, note.c_str(), title.c_str(),
                                 !image.empty() && wxFileExists(image) ? wxString(image) : wxString());
  };
  hooks.logon = [](const std::wstring& title, std::wstring& user, std::wstring& password) {
    wxString u, p;
    const bool ok = GetUserNameAndPassword(nullptr, u, p, title.c_str());
    user = u.ToStdWstring();
    password = p.ToStdWstring();
    for (size_t i = 0; i < p.length(); ++i) p[i] = 'D';
    return ok;
  };
}
