/*
 * Finds the interface catalogs, remembers the chosen one in the shared g_Catalogs and loads the
 * texts into g_LocEngine. tLocalisationInit has to run first, since it fills in the catalog folder
 * that the later calls build paths from and also empties the choice that tLocalisationLoadSettings
 * then restores. Loading takes English first and lays the chosen catalog over it, and failures
 * come back as text for the user rather than stopping the program.
 */
#include "app/Catalogs.h"

#include <algorithm>

#include "common/LocaliseCatalog.h"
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
  g_Catalogs.sChosen.clear();
  // A folder set beforehand is kept; otherwise g_AppFolders.sDataPath must already be filled in.
  if (g_Catalogs.sFolder.empty()) {
    g_Catalogs.sFolder = tPathCombine(g_AppFolders.sDataPath, L"Catalogs/");
  }
  tLocalisationRefreshCatalogsList();
}

void tLocalisationRefreshCatalogsList() {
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
    // Cuts ".lang", five characters, which the search pattern ensures are there: "German.lang"
    // becomes "German".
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
  // A choice whose file is gone falls back to English in memory only; the stored setting keeps the
  // old name until tLocalisationSaveSettings writes.
  if (!g_Catalogs.sChosen.empty() && !tFileExists(tLocaliseCatalogFile(g_Catalogs.sFolder, g_Catalogs.sChosen)))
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

// The folders and the choice stay, so the settings can still be saved after this.
void tLocalisationDone() {
  g_Catalogs.aNames.clear();
  g_Catalogs.aUserCatalogs.clear();
}

std::wstring tChosenCatalogFile(const std::wstring& chosen, const std::wstring& catalogFolder) {
  // English is already loaded as the base, so choosing it needs no second file.
  if (chosen.empty() || tMakeLower(chosen) == L"english") return std::wstring();
  return tLocaliseCatalogFile(catalogFolder, chosen);
}

std::wstring tLoadChosenCatalog() {
  const std::wstring file = tChosenCatalogFile(g_Catalogs.sChosen, g_Catalogs.sFolder);
  teLocLoadFault fault = teLocLoadFault::None;
  // An empty result covers both nothing to load and a successful load; fault is looked at only
  // after a failure.
  if (file.empty() || g_LocEngine.LoadLocStrings(file, false, false, &fault)) return std::wstring();
  // A translation without the marker still names the file.
  const std::wstring format = loc::Tr(fault == teLocLoadFault::NotACatalog || fault == teLocLoadFault::NoTexts
                                          ? "OPTIONS_LANGUAGE_NOT_A_CATALOG"
                                          : "OPTIONS_LANGUAGE_UNREADABLE");
  const std::wstring text = tFormatArgumentKinds(format.c_str()).empty() ? format + L" " + file
                                                                         : tFormatCatalogText(format, {file});
  kwLogWarning(L"Interface catalog not used: %ls", text.c_str());
  return text;
}

std::wstring tEnglishCatalogMissingText(const std::wstring& path, teLocLoadFault fault) {
  // This wording stands for NoTexts and also for None, which arrives when the load succeeded but
  // left the engine without entries.
  const wchar_t* why = L"it holds no interface texts";
  if (fault == teLocLoadFault::Unreadable)
    why = tFileExists(path) ? L"the file could not be read" : L"there is no such file";
  else if (fault == teLocLoadFault::NotACatalog)
    why = L"the file is not an interface language file";
  return L"The interface texts could not be read from \"" + path + L"\" (" + why +
         L"), so menus and pages show the names of their texts instead. Start " + g_AppFolders.sAppName +
         L" from the folder it was installed in, the one that holds its \"Data\" folder, or install it again.";
}

tsCatalogsProblem tLoadInterfaceCatalogs() {
  const std::wstring english = g_Catalogs.sFolder + L"English.lang";
  teLocLoadFault fault = teLocLoadFault::None;
  const bool read = g_LocEngine.LoadLocStrings(english, true, true, &fault);
  tsCatalogsProblem problem;
  // A load can succeed and still leave no entries to show, so the count is checked as well.
  if (!read || g_LocEngine.GetNumEntries() == 0) {
    problem.bEnglish = true;
    problem.sText = tEnglishCatalogMissingText(english, fault);
    kwLogWarning(L"%ls", problem.sText.c_str());
  }
  // Tried even when English failed, so a working translation can still supply its texts; bEnglish
  // stays true then, and the English message is still returned.
  const std::wstring chosen = tLoadChosenCatalog();
  // Without English the chosen catalog's message has no text of its own:
  // its file is named in the one message.
  if (!chosen.empty() && problem.bEnglish)
    problem.sText += L" The chosen interface language, \"" +
                     tChosenCatalogFile(g_Catalogs.sChosen, g_Catalogs.sFolder) + L"\", could not be used either.";
  else if (!chosen.empty())
    problem.sText = chosen;
  return problem;
}
