#include "fendcore/base/AppFolders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"

// Where the running program is installed and logs, fixed at start.
tsAppFolders g_AppFolders;

namespace {

std::wstring WithSlash(std::wstring s) {
  if (s.empty() || s.back() != L'/') s.push_back(L'/');
  return s;
}

std::wstring EnvOr(const char* name, const std::wstring& fallback) {
  const char* v = std::getenv(name);
  if (v && *v) return tFromUTF8(v);
  return fallback;
}

std::wstring Home() { return EnvOr("HOME", L"/tmp"); }

bool IsDir(const std::wstring& p) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(tToUTF8(p)), ec);
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs, with "$HOME" expanded;
// "" when it is not set there.
std::wstring ReadXDGDocumentsDir(const std::wstring& home) {
  std::wstring cfg = EnvOr("XDG_CONFIG_HOME", std::wstring());
  if (cfg.empty()) {
    if (home.empty()) return std::wstring();
    cfg = tPathCombine(home, L".config");
  }
  std::string text;
  if (!tLoadFileIntoString(tPathCombine(cfg, L"user-dirs.dirs"), text)) return std::wstring();
  std::wstring all = tFromUTF8(text), line, result;
  size_t pos = 0;
  while (pos <= all.size()) {
    size_t nl = all.find(L'\n', pos);
    line = all.substr(pos, nl == std::wstring::npos ? std::wstring::npos : nl - pos);
    pos = nl == std::wstring::npos ? all.size() + 1 : nl + 1;
    const std::wstring key = L"XDG_DOCUMENTS_DIR=";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::wstring v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == L'"' && v.back() == L'"') v = v.substr(1, v.size() - 2);
    if (v.compare(0, 5, L"$HOME") == 0) v = home + v.substr(5);
    result = v;
  }
  return result;
}

}  // namespace

std::wstring tGetUserDataFolder() {
  const char* over = std::getenv("NOMYRA_USER_DATA_DIR");
  if (over && *over) return WithSlash(tFromUTF8(over));
  std::wstring base = EnvOr("XDG_DATA_HOME", WithSlash(Home()) + L".local/share");
  return WithSlash(base) + L"Quennell/Nomyra/";
}

std::wstring tGetUserCacheFolder() {
  const char* over = std::getenv("NOMYRA_USER_CACHE_DIR");
  if (over && *over) return WithSlash(tFromUTF8(over));
  std::wstring base = EnvOr("XDG_CACHE_HOME", WithSlash(Home()) + L".cache");
  return WithSlash(base) + L"Quennell/Nomyra/";
}

std::wstring tGetUserConfigFolder() {
  std::wstring base = EnvOr("XDG_CONFIG_HOME", WithSlash(Home()) + L".config");
  return WithSlash(base) + L"Quennell/";
}

std::wstring tGetUserDocumentsFolder() {
  const std::wstring home = EnvOr("HOME", std::wstring());
  std::wstring docs = ReadXDGDocumentsDir(home);
  if (!docs.empty() && tFolderExists(docs)) return docs;
  return home;
}

std::wstring tFindApplicationFolder(const std::wstring& exeFolder) {
  std::wstring exe = WithSlash(exeFolder);
  if (IsDir(exe + L"Data")) return exe;
  std::filesystem::path parent = std::filesystem::path(tToUTF8(exe)).parent_path().parent_path();
  std::wstring par = WithSlash(tFromUTF8(parent.string()));
  if (IsDir(par + L"Data")) return par;
  return exe;
}
