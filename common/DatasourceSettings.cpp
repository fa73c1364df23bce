#include "common/DatasourceSettings.h"

#include <cstdint>

#include "fendcore/io/IO.h"
#include "fendcore/model/Node.h"
#include "fendcore/settings/Config.h"

std::wstring tPerDatasourceSettingsPath(const std::wstring& datasource, const tcNode* section) {
  // Counted in UTF-16 units: a character outside the BMP takes two.
  std::wstring units;
  units.reserve(datasource.size());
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
