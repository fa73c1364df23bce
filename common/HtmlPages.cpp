#include "common/HtmlPages.h"

#include <cwctype>

#include <wx/ffile.h>
#include <wx/log.h>

#include "common/CommandRegistry.h"
#include "fendcore/base/Files.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/render/Render.h"
#include "fendcore/settings/Config.h"
#include "fendcore/work/Locks.h"
#include "fendcore/app/AppContext.h"


int tMapWebLayoutEngine(long stored) { return stored == 0 ? 0 : 2; }

bool tInitWebLayoutEngineSelection() {
  tcConfig* cfg = tApp()->Settings();
  if (!cfg) return false;
  long stored = 2;
  cfg->Read(wxT("/WebLayoutEngine/SelectedBrowserComponent"), &stored, 2L);
  tApp()->Switches().nWebLayoutEngine = tMapWebLayoutEngine(stored);
  return true;
}

bool tIsMailtoLink(const std::wstring& url) {
  static const wchar_t kPrefix[] = L"mailto:";
  for (size_t i = 0; kPrefix[i]; ++i)
    if (i >= url.size() || static_cast<wchar_t>(towlower(url[i])) != kPrefix[i]) return false;
  return true;
}

namespace {
const char kCommonLinksOwner = 0;
const char kCommonLinksPage[] = "common_links";
const std::wstring kOpenLinkPrefix = L"plov://openlink:";

// Whether the text begins with a scheme of its own ("https:", "mailto:",
// "javascript:"): letters up to a ":". A host with a port
// ("www.example.org:8080") names none.
bool NamesAScheme(const std::wstring& text) {
  const size_t colon = text.find(L':');
  if (colon == 0 || colon == std::wstring::npos) return false;
  for (size_t i = 0; i < colon; ++i)
    if (!iswalpha(text[i])) return false;
  return true;
}
}  // namespace

std::wstring tOpenLinkAddress(const std::wstring& text) { return NamesAScheme(text) ? text : L"http://" + text; }

std::wstring tOpenLinkTarget(const std::wstring& link) {
  if (link.compare(0, kOpenLinkPrefix.size(), kOpenLinkPrefix) != 0) return std::wstring();
  return tOpenLinkAddress(link.substr(kOpenLinkPrefix.size()));
}

void tDeclareCommonLinks(tcCommandRegistry& commands) {
  if (commands.HasOwner(&kCommonLinksOwner)) return;
  tcCommandDeclarations d(commands, &kCommonLinksOwner);
  // The address as the link names it, "http://" in front unless it names a
  // scheme; only web and mail addresses are opened (never a local file the
  // text happens to name).
  d.Add("page.open_link").Label("PAGE_OPEN_LINK").Link(kCommonLinksPage, L"openlink");
  d.RunWith(
      [](const tsCommandContext& c, const tsCommandArguments& a) {
        const std::wstring address = tOpenLinkAddress(a.Text(0));
        if (!tIsWebOrMailAddress(address) || !tShellExecuteW(address, std::wstring()))
          c.NotDone(L"not an address the browser opens");
      },
      {teArgumentKind::Text}, 1);
}

bool tHandleCommonLink(const std::wstring& link) {
  if (link.compare(0, kOpenLinkPrefix.size(), kOpenLinkPrefix) != 0) return false;
  // Opened by its command, as the user's choice, like every page's link.
  tcCommandRegistry& commands = tCommands();
  tDeclareCommonLinks(commands);
  tRunPageLink(commands, link, nullptr, kCommonLinksPage);
  return true;
}

std::string tEscapeHTMLUTF8(const std::wstring& text) { return tToUTF8(tEscapeHTMLChars(text)); }

std::string tHTMLNonBreakingSpaces(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ' ')
      out += "&nbsp;";
    else
      out += c;
  }
  return out;
}

std::string loc::TrHtml(const char* key) { return tEscapeHTMLUTF8(g_LocEngine.FindTranslation(key)); }

std::wstring tMakeHTMLFileURLFor(const std::wstring& path, int engine) {
  std::wstring url = path;
  if (engine != 0 && url.compare(0, 8, L"file:///") != 0) url = L"file:///" + url;
  tStrReplace(url, L" ", L"%20");
  tStrReplace(url, L"\\", L"/");
  if (url.compare(0, 9, L"file:////") == 0) url.replace(0, 9, L"file:///");
  return url;
}

std::wstring tMakeHTMLFileURL(const std::wstring& path) { return tMakeHTMLFileURLFor(path, tApp()->Switches().nWebLayoutEngine); }

std::wstring tWebViewURLForTarget(const std::wstring& target) {
  if (target.compare(0, 8, L"https://") == 0 || target.compare(0, 7, L"http://") == 0 ||
      target.compare(0, 7, L"file://") == 0)
    return target;
  std::wstring url = L"file:///" + target;
  tStrReplace(url, L"\\", L"/");
  // An absolute path already brings its own slash.
  if (url.compare(0, 9, L"file:////") == 0) url.replace(0, 9, L"file:///");
  return url;
}

tcPageFileStore::~tcPageFileStore() { Clear(); }

void tcPageFileStore::Clear() {
  wxLogNull quiet;  // the private temporary folder may be gone already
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
  if (!f.Close()) {
    // fclose has released the stream even though its flush failed (a full
    // disk); wxFFile keeps the pointer then and would close it again.
    f.Detach();
    ok = false;
  }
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
  // The element is marked as one whose content the program writes: the
  // page's edit observer (editing in the preview,
  // preview/PreviewEditController.cpp) takes the program's own change of
  // it for no deletion of the user's, whenever the observer sees it.
  return L"(function(){var e=document.getElementById('" + tEscapeScriptString(id) +
         L"');e.setAttribute('data-nomyra-content','1');e.innerHTML='" + tEscapeScriptString(tFromUTF8(html8)) +
         L"';})();";
}
