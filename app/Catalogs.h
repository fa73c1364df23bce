#pragma once
// Interface catalogs: the shipped catalogs ("*.lang" in the catalog folder),
// the user's own catalogs, the chosen catalog (setting "/Localisation"
// "CatalogFile") and the load order: English first, the chosen one over it.
#include <string>
#include <vector>

// The catalog files of the program (g_Catalogs; GUI thread).
struct tsInterfaceCatalogs {
  // The shipped-catalog folder (ends with "/") and the user-catalog folder.
  std::wstring sFolder;
  std::wstring sFolderUser;
  // Shipped catalog names without ".lang", in listing order.
  std::vector<std::wstring> aNames;
  // Full paths of the user catalogs, sorted.
  std::vector<std::wstring> aUserCatalogs;
  // A shipped name, a user catalog's full path, or "" for English only.
  std::wstring sChosen;
};
extern tsInterfaceCatalogs g_Catalogs;

void tLocalisationInit();
void tLocalisationRefreshCatalogsList();
void tLocalisationLoadSettings();
void tLocalisationSaveSettings();
void tLocalisationDone();

// The file to load over English for a chosen catalog: "" when none is
// chosen or it is English (any case); the chosen text itself when a file
// exists there; else the catalog folder + chosen + ".lang".
std::wstring tChosenCatalogFile(const std::wstring& chosen, const std::wstring& catalogFolder);

// Start-up: "English.lang" from the catalog folder, then the chosen catalog
// over it.
void tLoadInterfaceCatalogs();
