#pragma once
// Where the running program is installed and the per-user folders.
#include <string>

#include "fendcore/base/Files.h"  // tEnsureFolderTreeExists

// The program's folders, its name and the files of this run: set once by
// start-up, read everywhere (g_AppFolders).
struct tsAppFolders {
  std::wstring sAppPath;             // application folder, ends with "/"
  std::wstring sDataPath;            // "<app>/Data/"
  std::wstring sAppDataPath;         // product data: "<app>/Data/Nomyra/"
  std::wstring sLibDataPath;         // "<app>/../LibraryData/" when present, else ""
  std::wstring sAppName = L"Nomyra";
  std::wstring sAppPathFull;         // the executable's full path
  std::wstring sExecPath;            // the executable's folder, ends with "/"
  std::wstring sLogFilename;         // the log file of this run
};
extern tsAppFolders g_AppFolders;

// The per-user data folder (log, usage log, backups of settings...):
// $NOMYRA_USER_DATA_DIR when set (tests), else $XDG_DATA_HOME/Quennell/Nomyra,
// else ~/.local/share/Quennell/Nomyra. Ends with "/". Not created here.
std::wstring tGetUserDataFolder();
// The per-user cache folder (local copies that can always be rebuilt, such
// as the cache files of database documents): $NOMYRA_USER_CACHE_DIR when set
// (tests), else $XDG_CACHE_HOME/Quennell/Nomyra, else
// ~/.cache/Quennell/Nomyra. Ends with "/". Not created here.
std::wstring tGetUserCacheFolder();
// The per-user configuration folder: $XDG_CONFIG_HOME/Quennell (or
// ~/.config/Quennell). Ends with "/".
std::wstring tGetUserConfigFolder();
// The user's personal documents folder: the XDG documents folder
// (XDG_DOCUMENTS_DIR of "user-dirs.dirs" in the XDG configuration folder)
// when it exists, else the home folder; "" when neither is known.
std::wstring tGetUserDocumentsFolder();

// The application folder rule: the executable's folder, or its parent when
// only the parent has a "Data" folder. Both end with "/".
std::wstring tFindApplicationFolder(const std::wstring& exeFolder);
