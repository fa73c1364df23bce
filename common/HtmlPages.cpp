#include "common/HtmlPages.h"

#include <cwctype>

#include <wx/ffile.h>

#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/render/Render.h"
#include "fendcore/settings/Config.h"
#include "fendcore/work/Locks.h"

int g_nWebLayoutEngine = 2;

int tMapWebLayoutEngine(long stored) { return stored == 0 ? 0 : 2; }

bool tInitWebLayoutEngineSelection() {
  if (!g_pConfig) return false;
  long stored = 2;
  g_pConfig->Read(wxT("/WebLayoutEngine/SelectedBrowserComponent"), &stored, 2L);
  g_nWebLayoutEngine = tMapWebLayoutEngine(stored);
  return true;
}

bool tIsMailtoLink(const std::wstring& url) {
  static const wchar_t kPrefix[] = L"mailto:";
  for (size_t i = 0; kPrefix[i]; ++i)
    if (i >= url.size() || static_cast<wchar_t>(towlower(url[i])) != kPrefix[i]) return false;
  return true;
}

tcPageFileStore::~tcPageFileStore() { Clear(); }

void tcPageFileStore::Clear() {
  for (const std::wstring& f : m_Files) wxRemoveFile(wxString(f));
  m_Files.clear();
}

bool tcPageFileStore::Write(const std::string& page8, std::wstring& path) {
  path.clear();
  std::wstring name;
  if (!tCreateTempFile(L"zvTmp", L".html", name)) return false;
  // The file was created empty and exclusively; open it without recreating.
  wxFFile f(wxString(name), wxT("r+b"));
  bool ok = f.IsOpened() && f.Write(page8.data(), page8.size()) == page8.size();
  ok = f.Close() && ok;
  if (!ok) {
    wxRemoveFile(wxString(name));
    return false;
  }
  m_Files.push_back(name);
  while (m_Files.size() > kMaxFiles) {
    wxRemoveFile(wxString(m_Files.front()));
    m_Files.pop_front();
  }
  path = name;
  return true;
}

tcPageFileStore& tPageFiles() {
  static tcPageFileStore store;
  return store;
}

std::wstring tScriptForSetElementContent(const std::wstring& id, const std::string& html8) {
  return L"document.getElementById('" + tEscapeScriptString(id) + L"').innerHTML='" +
         tEscapeScriptString(tFromUTF8(html8)) + L"';";
}
