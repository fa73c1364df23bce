#include "app/Preferences.h"

#include "fendcore/base/StrUtil.h"
#include "fendcore/log/Log.h"
#include "fendcore/settings/Config.h"

namespace {
wxString ConfigPath(const std::wstring& path) { return path.empty() ? wxString("/") : wxString(path); }

}  // namespace

tcOptions* tOptions() {
  static tcOptions s_options;
  return &s_options;
}

std::wstring tcOptions::CredentialName(const std::wstring& path, const std::wstring& key) {
  return L"Preference:" + path + L"/" + key;
}

void tcOptions::WriteToConfig(const tcVar& var, const std::wstring& value) {
  if (var.GetMetatype() == tMETATYPE_PASSWORD) {
    // Kept out of the settings file; with no credential file it lives for the session only.
    const std::wstring name = CredentialName(var.GetPath(), var.GetName());
    if (value.empty()) tDeleteCredential(name);
    else tSetCredential(name, value);
    return;
  }
  if (!g_pConfig) return;
  g_pConfig->SetPath(ConfigPath(var.GetPath()));
  const wxString key(var.GetName());
  switch (var.GetType()) {
    case tTYPE_BOOL: g_pConfig->Write(key, tStrIsTrueHelper(value)); break;
    case tTYPE_INTEGER: g_pConfig->Write(key, tStringToLong(value)); break;
    case tTYPE_STRING: g_pConfig->Write(key, wxString(value)); break;
    case tTYPE_DOUBLE: g_pConfig->Write(key, tStringToDouble(value)); break;
    default: break;
  }
  g_pConfig->SetPath("/");
}

void tcOptions::OnPropertyValueChanged(uint32_t index) {
  // The base runs the change listeners; hold them back while a declaration loads.
  const bool wasLoading = IsLoading();
  if (m_bAddingProperty) SetLoading(true);
  tcProperties::OnPropertyValueChanged(index);
  SetLoading(wasLoading);
  tcVar var = GetPropertyVar(index);
  WriteToConfig(var, GetPropertyValue(index));
}

void tcOptions::OnPropertyAdded(uint32_t index) {
  tcProperties::OnPropertyAdded(index);
  tcVar var = GetPropertyVar(index);
  m_bAddingProperty = true;
  if (var.GetMetatype() == tMETATYPE_PASSWORD) {
    std::wstring secret;
    if (tGetCredential(CredentialName(var.GetPath(), var.GetName()), secret)) SetPropertyValue(index, secret);
    m_bAddingProperty = false;
    return;
  }
  if (!g_pConfig) {
    m_bAddingProperty = false;
    return;
  }
  g_pConfig->SetPath(ConfigPath(var.GetPath()));
  const wxString key(var.GetName());
  bool read = false;
  std::wstring text;
  switch (var.GetType()) {
    case tTYPE_BOOL: {
      bool b = false;
      if ((read = g_pConfig->Read(key, &b))) text = b ? L"true" : L"false";
      break;
    }
    case tTYPE_INTEGER: {
      long l = 0;
      if ((read = g_pConfig->Read(key, &l))) text = std::to_wstring(static_cast<int>(l));
      break;
    }
    case tTYPE_STRING: {
      wxString s;
      if ((read = g_pConfig->Read(key, &s))) text = s.ToStdWstring();
      break;
    }
    case tTYPE_DOUBLE: {
      double d = 0;
      if ((read = g_pConfig->Read(key, &d))) text = wxString::FromCDouble(d, 6).ToStdWstring();
      break;
    }
    default:
      m_bAddingProperty = false;
      g_pConfig->SetPath("/");
      return;
  }
  if (read) {
    SetPropertyValue(index, text);
  } else {
    if (g_pConfig->HasEntry(key)) {
      wxString raw;
      g_pConfig->Read(key, &raw);
      kwLog(L"Preference %ls/%ls: stored value \"%ls\" is not of the declared kind (%ls); using the default \"%ls\"",
            var.GetPath().c_str(), var.GetName().c_str(), raw.ToStdWstring().c_str(),
            tGetTypeName(var.GetType()).c_str(), GetPropertyValue(index).c_str());
    }
    OnPropertyValueChanged(index);
  }
  g_pConfig->SetPath("/");
  m_bAddingProperty = false;
}
