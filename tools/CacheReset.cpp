#include "tools/CacheReset.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <wx/dir.h>
#include <wx/filename.h>

#include "common/PreferenceStore.h"
#include "common/Services.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/props/Properties.h"
#include "storage/cache/CacheFile.h"
#include "tools/ToolCommon.h"

namespace {

const wchar_t* const kOldCache = L"_ODBCCache_";
const wchar_t* const kCache = L"ODBCCache64__";

std::wstring Join(const std::wstring& folder, const wchar_t* name) {
  return wxFileName(wxString(folder), wxString(name)).GetFullPath().ToStdWstring();
}

// Guards the recursive removal by looking at the last path component alone. A path with a trailing
// slash has an empty last component and is rejected.
bool IsCacheFolder(const std::wstring& path) {
  const wxString name = wxFileName(wxString(path)).GetFullName();
  return name == kOldCache || name == kCache;
}

// The first cache file below folder that another copy of the program has
// open (its lock on the file), or "": a database document open there
// writes into it, and nothing of the folder is removed from under it. No
// link is followed, the folder itself being one neither.
std::wstring CacheFileInUse(const std::wstring& folder) {
  std::error_code error;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(tToUTF8(folder), error))) return std::wstring();
  for (std::filesystem::recursive_directory_iterator it(tToUTF8(folder), error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    const std::wstring file = tFromUTF8(it->path().string());
    if (tcCacheFile::IsLockedElsewhere(file)) return file;
  }
  return std::wstring();
}

}  // namespace

// Only the parent folders are tested here; the cache folders listed may not exist. With an empty
// cache root, "ODBCCache64__" below the local folder appears twice.
std::vector<std::wstring> tCacheFolders(const std::wstring& localDataFolder, const std::wstring& cacheRoot) {
  std::vector<std::wstring> folders;
  if (!localDataFolder.empty() && wxDir::Exists(wxString(localDataFolder))) {
    folders.push_back(Join(localDataFolder, kOldCache));
    folders.push_back(Join(localDataFolder, kCache));
  }
  const std::wstring root = cacheRoot.empty() ? localDataFolder : cacheRoot;
  if (!root.empty() && wxDir::Exists(wxString(root))) folders.push_back(Join(root, kCache));
  return folders;
}

int tResetCacheFolders(const std::wstring& localDataFolder, const std::wstring& cacheRoot) {
  int removed = 0;
  const std::vector<std::wstring> folders = tCacheFolders(localDataFolder, cacheRoot);
  for (size_t i = 0; i < folders.size(); ++i) {
    const std::wstring& path = folders[i];
    kwLog(L"RESETCACHES: Removing cache folder: %ls", path.c_str());
    // The same folder twice (no cache root of its own): what stayed of it
    // was told the first time.
    if (std::find(folders.begin(), folders.begin() + i, path) != folders.begin() + i) continue;
    if (!wxDir::Exists(wxString(path))) continue;
    kwLog(L"RESETCACHES: Folder exists");
    const std::wstring inUse = IsCacheFolder(path) ? CacheFileInUse(path) : std::wstring();
    if (!inUse.empty()) {
      kwLog(L"RESETCACHES: %ls is in use by another copy of the program: the folder stays", inUse.c_str());
      tToolMessage(teReportSeverity::Warning, loc::TrFill("CACHE_RESET_FOLDER_IN_USE", {path, inUse}),
                   "MESSAGETITLE_WARNING");
      continue;
    }
    // Only the cache's own files go: a link (the folder itself too) is not
    // followed and stays with what it leads to, and so does a file another
    // copy opened since the check above.
    std::vector<tcCacheFile::tsKept> kept;
    if (IsCacheFolder(path) && tcCacheFile::RemoveFolder(path, kept)) {
      ++removed;
      continue;
    }
    if (i == 2) kwLog(L"RESETCACHES: Error removing cache folder: %ls", path.c_str());
    for (const tcCacheFile::tsKept& k : kept) kwLog(L"RESETCACHES: left in place: %ls", k.path.c_str());
    const auto link = std::find_if(kept.begin(), kept.end(),
                                   [](const tcCacheFile::tsKept& k) { return k.why == tcCacheFile::tsKept::LINK; });
    const auto held = std::find_if(kept.begin(), kept.end(),
                                   [](const tcCacheFile::tsKept& k) { return k.why == tcCacheFile::tsKept::HELD; });
    if (held != kept.end())
      tToolMessage(teReportSeverity::Warning, loc::TrFill("CACHE_RESET_FOLDER_IN_USE", {path, held->path}),
                   "MESSAGETITLE_WARNING");
    else if (link != kept.end() && link->path == path)
      tToolMessage(teReportSeverity::Warning, loc::TrFill("CACHE_RESET_FOLDER_IS_LINK", {path}),
                   "MESSAGETITLE_WARNING");
    else if (link != kept.end())
      tToolMessage(teReportSeverity::Warning, loc::TrFill("CACHE_RESET_FOLDER_HOLDS_LINK", {path, link->path}),
                   "MESSAGETITLE_WARNING");
    else
      tToolMessage(teReportSeverity::Warning, loc::TrFill("TOOL_CACHE_FOLDER_NOT_REMOVED", {path}), "MESSAGETITLE_WARNING");
  }
  if (folders.empty() || removed == 0) kwLog(L"RESETCACHES: No cache folder to remove");
  tcLog::LogStr("RESETCACHES: DONE");
  return removed;
}

void Tools_ResetCaches(tcDocument* open) {
  tcLog::LogStr("Tools_ResetCaches");
  if (open) {
    tToolInfo(loc::Tr("TOOL_CACHE_CLOSE_DOCUMENT_FIRST"));
    return;
  }
  if (!tToolConfirm(loc::Tr("TOOL_CACHE_RESET_CONFIRM") + L"\r\n\r\n" + loc::Tr("TOOL_CACHE_RESET_EXPLAINED"),
                    "MESSAGETITLE_CONFIRM"))
    return;
  std::wstring local = tGetUserCacheFolder();
  while (local.size() > 1 && local.back() == L'/') local.pop_back();
  const std::wstring root = tPreferenceStore()->GetString(L"/ODBC", L"CachePath", L"");
  // The run ends without a word: only what could not be removed is told.
  tResetCacheFolders(local, root);
}
