#include "fendcore/script/Trust.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"

namespace {

std::mutex s_mutex;
bool s_trustAll = false;
std::wstring s_path;

std::wstring PathLocked() {
  return s_path.empty() ? tGetUserConfigFolder() + L"NomyraTrustedDocuments.txt" : s_path;
}

std::map<std::wstring, bool> LoadLocked() {
  std::map<std::wstring, bool> m;
  FILE* f = fopen(tToUTF8(PathLocked()).c_str(), "rb");
  if (!f) return m;
  std::string line;
  int c;
  auto take = [&]() {
    if (line.size() > 2 && line[1] == '\t' && (line[0] == 'Y' || line[0] == 'N'))
      m[tFromUTF8(line.substr(2))] = line[0] == 'Y';
    line.clear();
  };
  while ((c = fgetc(f)) != EOF) {
    if (c == '\n')
      take();
    else if (c != '\r')
      line.push_back(static_cast<char>(c));
  }
  take();
  fclose(f);
  return m;
}

bool SaveLocked(const std::map<std::wstring, bool>& m) {
  std::wstring path = PathLocked();
  size_t slash = path.rfind(L'/');
  if (slash != std::wstring::npos) tEnsureFolderTreeExists(path.substr(0, slash));
  std::string text;
  for (const auto& kv : m) text += std::string(kv.second ? "Y\t" : "N\t") + tToUTF8(kv.first) + "\n";
  std::wstring error;
  return tWriteFileAtomically(path, text, error);
}

bool Storable(const std::wstring& s) {
  return !s.empty() && s.find_first_of(L"\r\n") == std::wstring::npos;
}

}  // namespace

void tcLuaTrust::SetTrustAllDocuments(bool on) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_trustAll = on;
}

bool tcLuaTrust::GetTrustAllDocuments() {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_trustAll;
}

void tcLuaTrust::SetStorePath(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_path = path;
}

std::wstring tcLuaTrust::GetStorePath() {
  std::lock_guard<std::mutex> lock(s_mutex);
  return PathLocked();
}

tcLuaTrust::teAnswer tcLuaTrust::GetRemembered(const std::wstring& dataSource) {
  std::lock_guard<std::mutex> lock(s_mutex);
  if (!Storable(dataSource)) return ANSWER_UNKNOWN;
  auto m = LoadLocked();
  auto it = m.find(dataSource);
  if (it == m.end()) return ANSWER_UNKNOWN;
  return it->second ? ANSWER_YES : ANSWER_NO;
}

bool tcLuaTrust::Remember(const std::wstring& dataSource, bool trusted) {
  std::lock_guard<std::mutex> lock(s_mutex);
  if (!Storable(dataSource)) return false;
  auto m = LoadLocked();
  m[dataSource] = trusted;
  return SaveLocked(m);
}

bool tcLuaTrust::Forget(const std::wstring& dataSource) {
  std::lock_guard<std::mutex> lock(s_mutex);
  auto m = LoadLocked();
  if (!m.erase(dataSource)) return false;
  return SaveLocked(m);
}

bool tcLuaTrust::IsTrusted(const std::wstring& dataSource) {
  if (GetTrustAllDocuments()) return true;
  teAnswer known = GetRemembered(dataSource);
  if (known != ANSWER_UNKNOWN) return known == ANSWER_YES;
  // Nobody to ask: not trusted, and nothing remembered.
  if (tApp() && tApp()->GetNoUserInteraction()) return false;
  const int answer = tService<tiScriptTrustQuestion>().Ask(dataSource);
  if (answer != ANSWER_YES && answer != ANSWER_NO) return false;
  const bool yes = answer == ANSWER_YES;
  Remember(dataSource, yes);
  kwLog(L"Document scripts of %ls: %ls", dataSource.c_str(), yes ? L"trusted" : L"not trusted");
  return yes;
}
