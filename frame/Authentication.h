#pragma once
// Logging the user on to a document that has user management.
//
// A document whose user management is on and that has active users needs a
// logged-on user before it opens: the credentials come from the document
// name or the command line, then from the logon prompt. Without user
// interaction there is no prompt: the open fails with a message (logged)
// unless the given credentials log on. The user name that worked is
// remembered per data source ("Username" under its settings path + "/User").
#include <functional>
#include <string>

class tcDocument;

struct tsLogonHooks {
  // The logon prompt: fills user and password (user pre-filled); false when
  // the user cancelled. Unset: cancelled.
  std::function<bool(std::wstring& user, std::wstring& password)> prompt;
  // True while the stress tester runs; it then logs on with its configured
  // user, or the fall-back user setting.
  std::wstring stressUser, stressPassword;
};
tsLogonHooks& tLogonHooks();

// The stress tester's fall-back user: settings "/App/StressTest"
// "FallbackUser" (default "Bob") and "FallbackPassword" (default empty).
void tStressFallbackUser(std::wstring& user, std::wstring& password);

// True when the document may stay open: no user management, no active
// users, a user already logged on, or a successful logon. With user
// interaction, cancelling the prompt keeps the document only when its user
// manager allows working without logging on. settingsPath: the document's
// per-data-source settings path ("" when there is none).
bool tDoDocumentAuthentication(tcDocument* doc, const std::wstring& user, const std::wstring& password,
                               const std::wstring& settingsPath, bool interactive);
