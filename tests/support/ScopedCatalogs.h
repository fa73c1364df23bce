#pragma once
// The interface catalogues of one test: the catalogue's process state
// (app/Catalogs.h) starts empty with the test's shipped and user folders,
// the test chooses a catalogue through Choose, and all the state held
// before comes back when the object goes, also when a failed assertion ends
// the test early.
//
//   tcScopedCatalogs catalogs(shippedFolder, userFolder);
//   catalogs.Choose(L"Deutsch");
#include <string>

#include "app/Catalogs.h"

class tcScopedCatalogs {
 public:
  // folder: the shipped catalogues (ends with "/"); userFolder: the user's.
  tcScopedCatalogs(const std::wstring& folder, const std::wstring& userFolder) : m_old(g_Catalogs) {
    g_Catalogs = tsInterfaceCatalogs();
    g_Catalogs.sFolder = folder;
    g_Catalogs.sFolderUser = userFolder;
  }
  ~tcScopedCatalogs() { g_Catalogs = m_old; }
  tcScopedCatalogs(const tcScopedCatalogs&) = delete;
  tcScopedCatalogs& operator=(const tcScopedCatalogs&) = delete;

  // The user's choice as the options page makes it: a shipped name, a user
  // catalogue's path, or "" for English only.
  void Choose(const std::wstring& chosen) { g_Catalogs.sChosen = chosen; }

 private:
  tsInterfaceCatalogs m_old;
};
