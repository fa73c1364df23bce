/*
 * Answers reads of the server settings from two layers: values given on the command line, then the
 * preference store. A parsed command line value goes into a map guarded by a mutex, and the typed
 * readers look there first, turning to the store with the caller's default only when the map has
 * no entry. Nothing here copies the map into the store, so an override lasts until it is cleared
 * or the process ends.
 */
#include "network/ServerSettings.h"

#include <map>
#include <mutex>
#include <utility>

#include "common/PreferenceStore.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/props/Properties.h"

namespace {

// The command line's values by group and key: read ahead of the store,
// which start-up fills from the configuration file after the command line
// was read.
std::mutex s_SettingsMutex;
std::map<std::pair<std::wstring, std::wstring>, std::wstring> s_CommandLine;

bool CommandLineValue(const wchar_t* group, const wchar_t* key, std::wstring& value) {
  std::lock_guard<std::mutex> lock(s_SettingsMutex);
  auto it = s_CommandLine.find({group, key});
  if (it == s_CommandLine.end()) return false;
  // Copied out while the lock is held, so the caller keeps no reference into a map that another
  // thread may change or clear.
  value = it->second;
  return true;
}

}  // namespace

void tDeclareServerSettings() {
  tcProperties* p = tPreferenceStore();
  p->AddProperty(1, L"/Server/Network", L"Port", std::to_wstring(kDefaultServerPort), L"");
  p->AddProperty(2, L"/Server/Log", L"ServerLogBaseFilename", L"ServerLog", L"");
  p->AddProperty(0, L"/Server/Permissions", L"GuestAllowEntryList", L"OFF", L"");
  p->AddProperty(0, L"/Server/Permissions", L"GuestAllowSearchByID", L"OFF", L"");
  p->AddProperty(0, L"/Server/Log", L"VisibleLogging", L"OFF", L"");
  p->AddProperty(1, L"/Server/Network", L"SessionIdleHours", L"12", L"");
  p->AddProperty(0, L"/Server/Network", L"ListenOnAllInterfaces", L"OFF", L"");
}

bool tServerSettingBool(const wchar_t* group, const wchar_t* key, bool def) {
  std::wstring value;
  if (CommandLineValue(group, key, value)) return tStrIsTrueHelper(value);
  return tPreferenceStore()->GetBool(group, key, def);
}

int tServerSettingInt(const wchar_t* group, const wchar_t* key, int def) {
  std::wstring value;
  if (CommandLineValue(group, key, value)) return tStringToInt(value);
  return (int)tPreferenceStore()->GetInt(group, key, (uint32_t)def);
}

std::wstring tServerSettingString(const wchar_t* group, const wchar_t* key, const std::wstring& def) {
  std::wstring value;
  if (CommandLineValue(group, key, value)) return value;
  return tPreferenceStore()->GetString(group, key, def);
}

bool tParseCommandLineServerSetting(const std::wstring& setting) {
  std::wstring s = setting;
  tStrTrim(s);
  // The first "=" splits, so a value may contain more of them. " Port = 9000 " gives the key
  // "port" and the value "9000". An empty value is accepted for the text settings and then hides
  // the store's.
  size_t eq = s.find(L'=');
  if (eq == std::wstring::npos) return false;
  std::wstring key = s.substr(0, eq), value = s.substr(eq + 1);
  tStrTrim(key);
  tStrTrim(value);
  key = tStrToLower(key);
  // Holds the group and key in the exact spelling the map is searched with, as that lookup minds
  // case: "PORT=9000" is kept under L"Port".
  std::pair<std::wstring, std::wstring> where;
  if (key == L"port") {
    where = {L"/Server/Network", L"Port"};
    value = std::to_wstring(tStringToInt(value));
  } else if (key == L"serverlogbasefilename") {
    where = {L"/Server/Log", L"ServerLogBaseFilename"};
  } else if (key == L"guestallowentrylist") {
    where = {L"/Server/Permissions", L"GuestAllowEntryList"};
  } else if (key == L"guestallowsearchbyid") {
    where = {L"/Server/Permissions", L"GuestAllowSearchByID"};
  } else {
    return false;
  }
  std::lock_guard<std::mutex> lock(s_SettingsMutex);
  s_CommandLine[where] = value;
  return true;
}

void tClearCommandLineServerSettings() {
  std::lock_guard<std::mutex> lock(s_SettingsMutex);
  s_CommandLine.clear();
}
