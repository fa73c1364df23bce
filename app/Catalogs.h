#pragma once
// Interface catalogs: the shipped catalogs ("*.lang" in the catalog folder),
// the user's own catalogs, the chosen catalog (setting "/Localisation"
// "CatalogFile") and the load order: English first, the chosen one over it.
#include <string>
#include <vector>

#include "fendcore/loc/Localisation.h"  // teLocLoadFault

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
// chosen or it is English (any case); else its file as
// tLocaliseCatalogFile finds it (a bare name is the catalog folder's).
std::wstring tChosenCatalogFile(const std::wstring& chosen, const std::wstring& catalogFolder);

// Loads the chosen catalog (g_Catalogs.sChosen, tChosenCatalogFile) over
// the texts in force. "" when it loaded or none is chosen; else the message
// for the user, naming the file: the texts stay as they were (English) and
// the choice is kept, for a catalog put back to be used at the next start.
std::wstring tLoadChosenCatalog();

// The message for the user when the English catalog at path could not be
// used (fault as LoadLocStrings gives it; None: it holds no text). English
// text in code: the catalog it would come from is the one missing.
std::wstring tEnglishCatalogMissingText(const std::wstring& path, teLocLoadFault fault);

// What start-up's load of the catalogs must tell the user (one message,
// already logged), shown once the messages service is installed.
struct tsCatalogsProblem {
  std::wstring sText;     // "" when English and the chosen catalog are in force
  bool bEnglish = false;  // the English catalog itself could not be used
};

// Start-up: "English.lang" from the catalog folder, then the chosen catalog
// over it.
tsCatalogsProblem tLoadInterfaceCatalogs();
