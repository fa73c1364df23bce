#pragma once
// The server settings in the program's preference store (see
// common/PreferenceStore.h): declared by every document-server start, read
// with the defaults given.
#include <string>

// Declares the settings (a stored value is kept, else the default is written):
// /Server/Network Port (8080), SessionIdleHours (12) and
// ListenOnAllInterfaces (off: the server listens on 127.0.0.1 only),
// /Server/Log ServerLogBaseFilename ("ServerLog") and VisibleLogging (off),
// /Server/Permissions GuestAllowEntryList and GuestAllowSearchByID (off).
void tDeclareServerSettings();

bool tServerSettingBool(const wchar_t* group, const wchar_t* key, bool def);
int tServerSettingInt(const wchar_t* group, const wchar_t* key, int def);
std::wstring tServerSettingString(const wchar_t* group, const wchar_t* key, const std::wstring& def);

// One "--serversetting key=value": port, serverlogbasefilename,
// guestallowentrylist, guestallowsearchbyid (key in any case, spaces around
// "=" ignored). Anything else is ignored. True when a setting changed.
// The value holds for this run: it is kept apart from the preference store,
// ahead of what the store holds or loads later, and is not saved.
bool tParseCommandLineServerSetting(const std::wstring& setting);
// Forgets the command line's settings.
void tClearCommandLineServerSettings();

constexpr int kDefaultServerPort = 8080;
