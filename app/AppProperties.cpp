#include "app/AppProperties.h"

#include <wx/string.h>

#include <cstdlib>

#include "fendcore/app/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/props/Properties.h"

namespace {
tcProperties& AppPropertiesStore() {
  static tcProperties s_props;
  return s_props;
}

std::wstring EnvW(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? tFromUTF8(v) : std::wstring();
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs, with "$HOME" expanded;
// "" when it is not set there.
std::wstring ReadXDGDocumentsDir(const std::wstring& home) {
  std::wstring cfg = EnvW("XDG_CONFIG_HOME");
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

tcProperties* tAppProperties() { return &AppPropertiesStore(); }

bool tLoadAppProperties(tcProperties* props, const wxString& path) {
  if (!props) return false;
  int encoding = 0;
  FILE* f = tOpenTextFile(path.ToStdWstring(), encoding, g_nEncoding);
  if (!f) return false;
  tcTextFileLineReader reader(f, encoding, g_nEncoding);
  tcStrBufManager buf(65536);
  while (buf.szBuf && reader.ReadLineIntoStr(buf)) {
    std::wstring line(buf.szBuf);
    if (!line.empty() && line[0] == L'#') continue;
    size_t eq = line.find(L'=');
    if (eq == std::wstring::npos || eq == 0) continue;
    props->SetProperty(tTYPE_STRING, L"", line.substr(0, eq), line.substr(eq + 1));
  }
  tCloseTextFile(f);
  return true;
}

std::wstring tGetUserDocumentsFolder() {
  std::wstring home = EnvW("HOME");
  std::wstring docs = ReadXDGDocumentsDir(home);
  if (!docs.empty() && tFolderExists(docs)) return docs;
  return home;
}

std::wstring tGetDefaultAppDocumentsFolder() {
  std::wstring personal = tGetUserDocumentsFolder();
  if (personal.empty()) return g_sAppPath + (g_sAppPath.empty() || g_sAppPath.back() != L'/' ? L"/" : L"") + L"Projects";
  std::wstring sub = tAppProperties()->GetValue(L"", L"DefaultUserDocumentsFolder", L"");
  if (!sub.empty()) tStrPathAppend(personal, sub);
  return personal;
}

wxString GetDefaultAppDocumentsFolder() { return wxString(tGetDefaultAppDocumentsFolder()); }
