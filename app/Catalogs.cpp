#include "app/Catalogs.h"

#include <algorithm>

#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/settings/Config.h"

std::wstring g_sCatalogFolder;
std::wstring g_sCatalogFolderUser;
std::vector<std::wstring> g_aCatalogNames;
std::vector<std::wstring> g_aUserCatalogs;
std::wstring g_sCatalogChosen;

void tLocalisationInit() {
  g_sCatalogChosen.clear();
  if (g_sCatalogFolder.empty()) {
    g_sCatalogFolder = tPathCombine(g_sDataPath, L"Catalogs/");
  }
  tLocalisationRefreshCatalogsList();
}

void tLocalisationRefreshCatalogsList() {
  g_aCatalogNames.clear();
  g_aUserCatalogs.clear();
  if (!g_sCatalogFolderUser.empty() && tFolderExists(g_sCatalogFolderUser)) {
    std::vector<std::wstring> found;
    tFindAllFilesW(found, g_sCatalogFolderUser, L"*.lang");
    for (const std::wstring& p : found) {
      kwLog(L"tLocalisationInit: Found user catalog: \"%ls\"", p.c_str());
      g_aUserCatalogs.push_back(p);
    }
    std::sort(g_aUserCatalogs.begin(), g_aUserCatalogs.end());
  }
  std::vector<std::wstring> shipped;
  tFindAllFilesW(shipped, g_sCatalogFolder, L"*.lang");
  for (const std::wstring& p : shipped) {
    size_t slash = p.find_last_of(L'/');
    std::wstring name = slash == std::wstring::npos ? p : p.substr(slash + 1);
    name.erase(name.size() - 5);
    kwLog(L"tLocalisationInit: Found catalog: \"%ls.lang\"", name.c_str());
    g_aCatalogNames.push_back(name);
  }
}

void tLocalisationLoadSettings() {
  if (!g_pConfig) return;
  wxString chosen;
  g_pConfig->SetPath("/Localisation");
  g_pConfig->Read("CatalogFile", &chosen, wxString());
  g_pConfig->SetPath("/");
  g_sCatalogChosen = chosen.ToStdWstring();
  if (!g_sCatalogChosen.empty() && !tFileExists(g_sCatalogChosen) &&
      !tFileExists(g_sCatalogFolder + g_sCatalogChosen + L".lang"))
    g_sCatalogChosen.clear();
  kwLog(L"CATALOG: %ls", g_sCatalogChosen.c_str());
}

void tLocalisationSaveSettings() {
  if (!g_pConfig) return;
  g_pConfig->SetPath("/Localisation");
  g_pConfig->Write("CatalogFile", wxString(g_sCatalogChosen));
  g_pConfig->SetPath("/");
}

void tLocalisationDone() {
  g_aCatalogNames.clear();
  g_aUserCatalogs.clear();
}

std::wstring tChosenCatalogFile(const std::wstring& chosen, const std::wstring& catalogFolder) {
  if (chosen.empty() || tMakeLower(chosen) == L"english") return std::wstring();
  if (tFileExists(chosen)) return chosen;
  return catalogFolder + chosen + L".lang";
}

void tLoadInterfaceCatalogs() {
  g_LocEngine.LoadLocStrings(g_sCatalogFolder + L"English.lang", true, true);
  std::wstring over = tChosenCatalogFile(g_sCatalogChosen, g_sCatalogFolder);
  if (!over.empty()) g_LocEngine.LoadLocStrings(over, false, false);
}
