#pragma once
// The desktop keyring: the Secret Service of the session (through libsecret).
// Secrets are stored under the attribute "name" of the schema
// "org.nomyra.Credential". Used by the credential functions of Config.h when
// a session bus offers the service; otherwise they keep the credential file.
#include <string>

// True when a session bus is there and a Secret Service answers on it
// (checked once, and again after the keyring is allowed anew).
bool tKeyringAvailable();
// Switches the keyring off for this process (tests); the credential file is
// used. Allowing it again makes the next question ask the session anew.
void tSetKeyringAllowed(bool allowed);

bool tKeyringStore(const std::wstring& name, const std::wstring& secret);
// found false (and true returned) when the keyring holds no such secret.
bool tKeyringLookup(const std::wstring& name, std::wstring& secret, bool& found);
bool tKeyringClear(const std::wstring& name);
