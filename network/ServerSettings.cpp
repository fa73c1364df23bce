#include "network/ServerSettings.h"

#include "common/PreferenceStore.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/props/Properties.h"

void tDeclareServerSettings() {
  tcProperties* p = tPreferenceStore();
  p->AddProperty(1, L"/Server/Network", L"Port", std::to_wstring(kDefaultServerPort), L"");
  p->AddProperty(2, L"/Server/Log", L"ServerLogBaseFilename", L"ServerLog", L"");
  p->AddProperty(0, L"/Server/Permissions", L"GuestAllowEntryList", L"OFF", L"");
  p->AddProperty(0, L"/Server/Permissions", L"GuestAllowSearchByID", L"OFF", L"");
  p->AddProperty(0, L"/Server/Log", L"VisibleLogging", L"OFF", L"");
  p->AddProperty(1, L"/Server/Network", L"SessionIdleHours", L"12", L"");
}

bool tServerSettingBool(const wchar_t* group, const wchar_t* key, bool def) {
  return tPreferenceStore()->GetBool(group, key, def);
}

int tServerSettingInt(const wchar_t* group, const wchar_t* key, int def) {
  return (int)tPreferenceStore()->GetInt(group, key, (uint32_t)def);
}

std::wstring tServerSettingString(const wchar_t* group, const wchar_t* key, const std::wstring& def) {
  return tPreferenceStore()->GetString(group, key, def);
}

bool tParseCommandLineServerSetting(const std::wstring& setting) {
  std::wstring s = setting;
  tStrTrim(s);
  size_t eq = s.find(L'=');
  if (eq == std::wstring::npos) return false;
  std::wstring key = s.substr(0, eq), value = s.substr(eq + 1);
  tStrTrim(key);
  tStrTrim(value);
  key = tStrToLower(key);
  tcProperties* p = tPreferenceStore();
  if (key == L"port") {
    p->SetProperty(1, L"/Server/Network", L"Port", std::to_wstring(tStringToInt(value)));
  } else if (key == L"serverlogbasefilename") {
    p->SetProperty(2, L"/Server/Log", L"ServerLogBaseFilename", value);
  } else if (key == L"guestallowentrylist") {
    p->SetProperty(0, L"/Server/Permissions", L"GuestAllowEntryList", value);
  } else if (key == L"guestallowsearchbyid") {
    p->SetProperty(0, L"/Server/Permissions", L"GuestAllowSearchByID", value);
  } else {
    return false;
  }
  return true;
}
