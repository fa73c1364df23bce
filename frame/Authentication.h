#pragma once
// Logging the user on to a document that has user management.
//
// A document whose user management is on and that has active users needs a
// logged-on user before it opens: the credentials come from the document
// name or the command line, then, while a stress test runs, from the
// stress tester (common/StressTester.h) or its fall-back user, then from the
// logon question of the message service ("LOGON_TITLE", user pre-filled).
// Without user interaction there is no question: the open fails with a
// message (logged) unless the given credentials log on. The user name that
// worked is remembered per data source ("Username" under its settings path +
// "/User").
#include <string>

#include "common/Reporters.h"

class tcDocument;

// The stress tester's fall-back user: settings "/App/StressTest"
// "FallbackUser" (default "Bob") and "FallbackPassword" (default empty).
void tStressFallbackUser(std::wstring& user, std::wstring& password);

// True when the document may stay open: no user management, no active
// users, a user already logged on, or a successful logon. With user
// interaction, cancelling the prompt keeps the document only when its user
// manager allows working without logging on. settingsPath: the document's
// per-data-source settings path ("" when there is none).
// The log-on question and the refusal go to the reporter.
bool tDoDocumentAuthentication(tcDocument* doc, const std::wstring& user, const std::wstring& password,
                               const std::wstring& settingsPath, bool interactive,
                               tiReporter& reporter);
