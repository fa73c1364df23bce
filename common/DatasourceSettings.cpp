/*
 * Builds the settings-store paths of a data source, and reads and writes the user's values of
 * local document settings through them. Reading and writing share one path builder, so a value
 * written is looked up in the same place. Without a store or a data-source name, reads give the
 * default and writes do nothing.
 */
#include "common/DatasourceSettings.h"

#include <cstdint>

#include "common/PreferenceStore.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "fendcore/settings/Config.h"

std::wstring tPerDatasourceSettingsPath(const std::wstring& datasource, const tcNode* section) {
  // Counted in UTF-16 units: a character outside the BMP takes two.
  std::wstring units;
  units.reserve(datasource.size());
  // Where wchar_t has 32 bits, U+1F600 is one element and gets a "_" added to make two; with 16
  // bits it is already a surrogate pair and the test never holds.
  for (wchar_t c : datasource) {
    units.push_back(c);
    if ((uint32_t)c > 0xFFFF) units.push_back(L'_');
  }
  std::wstring path = tGetPerDatasourcePath(units);
  if (section) path += L"/SectionID" + std::to_wstring(section->GetID());
  return path;
}

bool GetPerDatasourceSettingsPath(const tcIO* io, std::wstring& path, const tcNode* section) {
  if (!io) return false;
  const std::wstring name = io->GetDatasource();
  if (name.empty()) return false;
  path = tPerDatasourceSettingsPath(name, section);
  return true;
}

std::wstring tLocalDocumentSettingsPath(const std::wstring& datasource, const std::wstring& group) {
  // Leading slashes go because the join adds its own: "//A/B" becomes "A/B".
  std::wstring g = group;
  while (!g.empty() && g[0] == L'/') g.erase(0, 1);
  return tPerDatasourceSettingsPath(datasource) + L"/" + g;
}

std::wstring tLocalDocumentSetting(const std::wstring& datasource, const std::wstring& group, const std::wstring& key,
                                   const std::wstring& def) {
  tcProperties* store = tPreferenceStore();
  return store && !datasource.empty() ? store->GetValue(tLocalDocumentSettingsPath(datasource, group), key, def) : def;
}

void tSetLocalDocumentSetting(const std::wstring& datasource, const tcVar& var, const std::wstring& value) {
  tcProperties* store = tPreferenceStore();
  if (!store || datasource.empty()) return;
  store->SetProperty(var.GetType(), tLocalDocumentSettingsPath(datasource, var.GetPath()), var.GetName(), value);
}

void tShowLocalDocumentSettings(tcProperties* props, const std::wstring& datasource) {
  if (!props) return;
  // Restored at the end rather than cleared, so a call made during a load leaves the load's state
  // on.
  const bool wasLoading = props->IsLoading();
  props->SetLoading(true);
  for (uint32_t i = 0; i < props->GetNumProperties(); ++i) {
    const tcVar v = props->GetPropertyVar(i);
    if (!tIsLocalDocumentSetting(v.GetPath(), v.GetName())) continue;
    // Replaces whatever value the document itself carried, even when the user has set none.
    props->SetPropertyValue(i, tLocalDocumentSetting(datasource, v.GetPath(), v.GetName(), v.GetDefault()));
  }
  props->SetLoading(wasLoading);
}
