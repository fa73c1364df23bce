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

class tcProperties;
class tcVar;

// A shared document's local settings (tIsLocalDocumentSetting,
// fendcore/io/DocumentTrust.h: its watch folders and XSLT transforms) are
// the user's own: kept in the preference store under the data source's
// path, "/PerDatasource/<name>/<group>" (the group without its leading
// "/"), never in the document.
std::wstring tLocalDocumentSettingsPath(const std::wstring& datasource, const std::wstring& group);
// The user's value of one, def when the user set none.
std::wstring tLocalDocumentSetting(const std::wstring& datasource, const std::wstring& group, const std::wstring& key,
                                   const std::wstring& def);
// Keeps the user's value of one.
void tSetLocalDocumentSetting(const std::wstring& datasource, const tcVar& var, const std::wstring& value);
// Gives the local settings the shared document's properties declare the
// user's values (the declared default where the user set none), so that
// the properties dialog shows and edits them; marks nothing changed.
void tShowLocalDocumentSettings(tcProperties* props, const std::wstring& datasource);
