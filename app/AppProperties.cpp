/*
 * Keeps one property store for the whole program, fills a store from a key=value text file, and
 * works out the default documents folder. The loader writes into whichever store it is given, so a
 * DefaultUserDocumentsFolder setting must be in tAppProperties() before the folder is asked for.
 */
#include "app/AppProperties.h"

#include <wx/string.h>

#include "fendcore/base/AppFolders.h"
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
}  // namespace

tcProperties* tAppProperties() { return &AppPropertiesStore(); }

bool tLoadAppProperties(tcProperties* props, const wxString& path) {
  if (!props) return false;
  int encoding = 0;
  FILE* f = tOpenTextFile(path.ToStdWstring(), encoding, kwDEFAULT_ENCODING);
  if (!f) return false;
  tcTextFileLineReader reader(f, encoding, kwDEFAULT_ENCODING);
  tcStrBufManager buf(65536);
  while (buf.szBuf && reader.ReadLineIntoStr(buf)) {
    std::wstring line(buf.szBuf);
    if (!line.empty() && line[0] == L'#') continue;
    size_t eq = line.find(L'=');
    if (eq == std::wstring::npos || eq == 0) continue;
    // Only the first "=" splits the line: "a=b=c" gives key "a" and value "b=c", and "a=" gives
    // "a" an empty text.
    props->SetProperty(tTYPE_STRING, L"", line.substr(0, eq), line.substr(eq + 1));
  }
  tCloseTextFile(f);
  return true;
}

std::wstring tGetDefaultAppDocumentsFolder() {
  std::wstring personal = tGetUserDocumentsFolder();
  // The slash is added only when sAppPath lacks one, so "/opt/app" and "/opt/app/" both give
  // "/opt/app/Projects".
  if (personal.empty()) return g_AppFolders.sAppPath + (g_AppFolders.sAppPath.empty() || g_AppFolders.sAppPath.back() != L'/' ? L"/" : L"") + L"Projects";
  std::wstring sub = tAppProperties()->GetValue(L"", L"DefaultUserDocumentsFolder", L"");
  if (!sub.empty()) tStrPathAppend(personal, sub);
  return personal;
}

wxString GetDefaultAppDocumentsFolder() { return wxString(tGetDefaultAppDocumentsFolder()); }
