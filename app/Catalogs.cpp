/*
 * Finds the interface catalogs, remembers the user's choice and loads the texts. All functions
 * share g_Catalogs: tLocalisationInit sets the folder and lists the files,
 * tLocalisationLoadSettings fills in the choice, and tLoadInterfaceCatalogs reads both.
 * g_AppFolders.sDataPath must be set before the first of these, unless sFolder is already filled.
 */
#include "app/Catalogs.h"

#include <algorithm>

#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/settings/Config.h"

// Where the interface catalogues are and which one the user chose.
tsInterfaceCatalogs g_Catalogs;

void tLocalisationInit() {
  // This forgets the choice, so tLocalisationLoadSettings has to run after it, not before.
  g_Catalogs.sChosen.clear();
  if (g_Catalogs.sFolder.empty()) {
    g_Catalogs.sFolder = tPathCombine(g_AppFolders.sDataPath, L"Catalogs/");
  }
  tLocalisationRefreshCatalogsList();
}

void tLocalisationRefreshCatalogsList() {
  // Both lists are emptied first, so a repeated refresh doesn't list a catalog twice.
  g_Catalogs.aNames.clear();
  g_Catalogs.aUserCatalogs.clear();
  if (!g_Catalogs.sFolderUser.empty() && tFolderExists(g_Catalogs.sFolderUser)) {
    std::vector<std::wstring> found;
    tFindAllFilesW(found, g_Catalogs.sFolderUser, L"*.lang");
    for (const std::wstring& p : found) {
      kwLog(L"tLocalisationInit: Found user catalog: \"%ls\"", p.c_str());
      g_Catalogs.aUserCatalogs.push_back(p);
    }
    std::sort(g_Catalogs.aUserCatalogs.begin(), g_Catalogs.aUserCatalogs.end());
  }
  std::vector<std::wstring> shipped;
  tFindAllFilesW(shipped, g_Catalogs.sFolder, L"*.lang");
  for (const std::wstring& p : shipped) {
    size_t slash = p.find_last_of(L'/');
    std::wstring name = slash == std::wstring::npos ? p : p.substr(slash + 1);
    // Cuts the five characters of ".lang", which the search pattern ensures are there:
    // "German.lang" becomes "German".
    name.erase(name.size() - 5);
    kwLog(L"tLocalisationInit: Found catalog: \"%ls.lang\"", name.c_str());
    g_Catalogs.aNames.push_back(name);
  }
}

void tLocalisationLoadSettings() {
  tcConfig* cfg = tApp()->Settings();
  if (!cfg) return;
  wxString chosen;
  cfg->SetPath("/Localisation");
  cfg->Read("CatalogFile", &chosen, wxString());
  cfg->SetPath("/");
  g_Catalogs.sChosen = chosen.ToStdWstring();
  // The choice may be a full path or a shipped name, so both are tried. When neither file exists
  // any more the choice falls back to English only, and the next save stores that empty choice.
  if (!g_Catalogs.sChosen.empty() && !tFileExists(g_Catalogs.sChosen) &&
      !tFileExists(g_Catalogs.sFolder + g_Catalogs.sChosen + L".lang"))
    g_Catalogs.sChosen.clear();
  kwLog(L"CATALOG: %ls", g_Catalogs.sChosen.c_str());
}

void tLocalisationSaveSettings() {
  tcConfig* cfg = tApp()->Settings();
  if (!cfg) return;
  cfg->SetPath("/Localisation");
  cfg->Write("CatalogFile", wxString(g_Catalogs.sChosen));
  cfg->SetPath("/");
}

void tLocalisationDone() {
  g_Catalogs.aNames.clear();
  g_Catalogs.aUserCatalogs.clear();
}

std::wstring tChosenCatalogFile(const std::wstring& chosen, const std::wstring& catalogFolder) {
  if (chosen.empty() || tMakeLower(chosen) == L"english") return std::wstring();
  if (tFileExists(chosen)) return chosen;
  return catalogFolder + chosen + L".lang";
}

void tLoadInterfaceCatalogs() {
  // English goes in first as the base; loaded after the chosen catalog, it would no longer lie
  // beneath it.
  g_LocEngine.LoadLocStrings(g_Catalogs.sFolder + L"English.lang", true, true);
  std::wstring over = tChosenCatalogFile(g_Catalogs.sChosen, g_Catalogs.sFolder);
  if (!over.empty()) g_LocEngine.LoadLocStrings(over, false, false);
}
