#pragma once
// Clears the local caches in which the database storage keeps copies of
// entries, so that the next opening reloads them from the server. Refused
// while a document is open.
#include <string>
#include <vector>

class tcDocument;

// The cache folders in the order they are tried: "_ODBCCache_" and
// "ODBCCache64__" below the user's local data folder (when it exists), then
// "ODBCCache64__" below the cache root (when it exists; an empty root is
// the local data folder).
std::vector<std::wstring> tCacheFolders(const std::wstring& localDataFolder, const std::wstring& cacheRoot);
// Removes the cache folders that exist, logging each attempt; a folder whose
// last component is not one of the two cache names is never removed.
// Returns the number removed.
int tResetCacheFolders(const std::wstring& localDataFolder, const std::wstring& cacheRoot);

// The Tools-menu entry: the user's cache folder (tGetUserCacheFolder) and
// "/ODBC" "CachePath".
void Tools_ResetCaches(tcDocument* open);
