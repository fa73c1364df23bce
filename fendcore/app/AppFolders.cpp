/*
 * Builds the user data, user configuration and application folders from environment variables and
 * the file system. The folders it returns end in a slash, so a file name can be appended directly.
 * An environment variable that is set but empty counts as unset.
 */
#include "fendcore/app/AppFolders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "fendcore/base/Text.h"

std::wstring g_sAppPath;
std::wstring g_sDataPath;
std::wstring g_sAppDataPath;
std::wstring g_sLibDataPath;
std::wstring g_sAppName = L"Nomyra";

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

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
bool IsDir(const std::wstring& p) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(tToUTF8(p)), ec);
}

}  // namespace

std::wstring tGetUserDataFolder() {
  const char* over = std::getenv("NOMYRA_USER_DATA_DIR");
  if (over && *over) return WithSlash(tFromUTF8(over));
  std::wstring base = EnvOr("XDG_DATA_HOME", WithSlash(Home()) + L".local/share");
  return WithSlash(base) + L"Quennell/Nomyra/";
}

std::wstring tGetUserConfigFolder() {
  std::wstring base = EnvOr("XDG_CONFIG_HOME", WithSlash(Home()) + L".config");
  return WithSlash(base) + L"Quennell/";
}

std::wstring tFindApplicationFolder(const std::wstring& exeFolder) {
  std::wstring exe = WithSlash(exeFolder);
  if (IsDir(exe + L"Data")) return exe;
  // The first parent_path() only drops the trailing slash: "/opt/x/bin/" becomes "/opt/x/bin", and
  // the second gives "/opt/x".
  std::filesystem::path parent = std::filesystem::path(tToUTF8(exe)).parent_path().parent_path();
  std::wstring par = WithSlash(tFromUTF8(parent.string()));
  if (IsDir(par + L"Data")) return par;
  return exe;
}
