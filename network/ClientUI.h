#pragma once
// What the document-server client needs from the windows beyond the common
// services: the server chooser's form and the logon prompt. network/ui
// installs them at start-up; without a hook the prompt counts as cancelled.
#include <functional>
#include <string>
#include <vector>

#include "common/TextInput.h"

struct tsClientUIHooks {
  // The form prompt: fields, note, title, image path; false on cancel.
  std::function<bool(std::vector<tcTextInputField>& fields, const std::wstring& note, const std::wstring& title,
                     const std::wstring& image)>
      textInput;
  // The logon prompt; false on cancel. The caller wipes the password.
  std::function<bool(const std::wstring& title, std::wstring& user, std::wstring& password)> logon;
};
tsClientUIHooks& tClientUIHooks();
