#pragma once
// The online-publishing settings record: filled by the export command from
// the preferences of "/Exporters/OnlinePublishing" and the document's chosen
// publishing profile, shown on the online options page and handed to the
// online exporter.
#include <string>

struct SOnlineExportOptions {
  std::wstring sStyleSet;
  int nTitleID = 1;
  int nEntryIDBase = 0;
  int nEntryIDMax = 9999999;
  bool bDropTables = false;
  bool bCreateTables = false;
  std::wstring sCharset = L"utf8mb4";
  std::wstring sTableCharset = L"utf8mb4";
  std::wstring sTableCollation = L"utf8mb4_general_ci";
  bool bDeleteEntries = true;
  bool bUpdateIndexes = true;
  std::wstring sPublishURL;
  std::wstring sOutputFolder;
  std::wstring sTablePrefix = L"t";
  std::wstring sStopWords;
  std::wstring sEntryIDQuery;
  std::wstring sTitleIDQuery;
  std::wstring sOverridePathImages;
  // The chosen profile (1 and up) and its publishing password. The password
  // comes from the credential store, never from the preferences, and is
  // never logged.
  int nProfile = 1;
  std::wstring sPassword;
};
