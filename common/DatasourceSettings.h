#pragma once
// Where the settings of one data source (and of its sections) are kept in
// the settings store.
#include <string>

class tcIO;
class tcNode;

// "/PerDatasource/" + the IO's data-source name with every UTF-16 unit
// other than A-Z, a-z, 0-9 as "_" (a character outside the Basic
// Multilingual Plane counts two); with a section node, + "/SectionID<id>".
// False (path untouched) without an IO or with an empty name.
bool GetPerDatasourceSettingsPath(const tcIO* io, std::wstring& path, const tcNode* section = nullptr);
// The same for a given data-source name.
std::wstring tPerDatasourceSettingsPath(const std::wstring& datasource, const tcNode* section = nullptr);
