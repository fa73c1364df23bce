#include "app/LaunchInterfaces.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

#include <wx/filename.h>

#include "common/Clipboard.h"
#include "common/CommandRegistry.h"
#include "common/Services.h"
#include "common/WebSearch.h"
#include "terminology/TextCommands.h"
#include "network/LinkedMode.h"
#include "network/LinkedModeQueues.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"

const char* const kCancelMenuCommand = "menu.cancel";

const wchar_t* const kCorpusToolMissingMessage =
    L"Unable to locate Sarvio. This functionality requires Sarvio to be installed. You can download it from "
    L"https://www.quennell.example/sarvio/download";

namespace {

std::wstring Utf8ToWide(const char* text) { return wxString::FromUTF8(text ? text : "").ToStdWstring(); }

bool StartsWith(const std::wstring& s, const wchar_t* prefix) { return s.compare(0, wcslen(prefix), prefix) == 0; }

tiLaunchWindows& Launch() { return tService<tiLaunchWindows>(); }

const wchar_t* const kNoDocument = L"No document open; please first open or create a new document to add entries to";


bool Confirmed(const std::wstring& text) {
  if (tApp() && tApp()->GetNoUserInteraction()) return true;
  return tMessages().Ask(text, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT,
                         nullptr) == wxYES;
}

bool CorpusToolPath(std::wstring& path) {
  path = Launch().FindCorpusToolPath();
  if (path.empty() || !wxFileName::FileExists(path)) {
    tMessageBox(kCorpusToolMissingMessage);
    return false;
  }
  return true;
}

bool StartCorpusTool(const std::wstring& path, const std::vector<std::wstring>& args) {
  if (Launch().StartProgram(path, args)) return true;
  kwLogVisibleWarning(
      L"Sorry, was unable to launch Sarvio. Please open Sarvio via the Start Menu shortcut or Dock shortcut "
      L"instead.");
  return false;
}

std::vector<std::pair<std::string, std::unique_ptr<tcInterface>>> g_Registered;

}  // namespace



bool tLaunch_Sarvio() {
  tcLog::Log(L"tLaunch_Sarvio");
  std::wstring path;
  return CorpusToolPath(path) && StartCorpusTool(path, {});
}

bool tLaunch_SarvioLinked() {
  tcLog::Log(L"tLaunch_SarvioLinked");
  if (!Launch().StartLinkedServer()) {
    kwLogVisibleWarning(L"Failed to start the Sarvio linked-mode interface server");
    return false;
  }
  std::wstring path;
  // The tool learns where the interface is and where its secret lies.
  return CorpusToolPath(path) && StartCorpusTool(path, tLinkedModeToolArguments());
}

std::wstring tAutoAddSelectedPrompt(const tsParams& paths) {
  std::wstring text = wxString::Format(L"Auto-add all entries from the following %d file(s):", (int)paths.size())
                          .ToStdWstring();
  for (size_t i = 0; i < paths.size() && i < 30; ++i) text += L"\r\n" + paths[i];
  if (paths.size() > 30) text += L"\r\n... more not shown";
  return text;
}

bool tcInterfaceControllerTmpWasFrm::ICallMethod(const char* method, const tsParams& params) {
  if (!method) return false;
  tiLaunchWindows& h = Launch();
  const std::string m = method;
  if (m == "mdm/open") {
    h.OpenMultiDocumentManager();
    return true;
  }
  if (m == "mdm/search") {
    h.OpenMultiDocumentManager();
    h.MultiDocSearch(params);
    return true;
  }
  if (m == "documenttools.edit_sections") {
    h.EditSections();
    return true;
  }
  if (m.compare(0, 5, "word/") == 0) {
    h.WordCommand(Utf8ToWide(method + 5), params);
    return true;
  }
  // The methods on a text: it comes first.
  const std::wstring w = Utf8ToWide(method);
  static const char* const kOnText[] = {"excel/inserttext", "section/new_entry", "search_f3", "search_f6",
                                        "character_info"};
  const bool onText = StartsWith(w, L"linkedmode_corpus/") ||
                      std::any_of(std::begin(kOnText), std::end(kOnText), [&m](const char* k) { return m == k; });
  if (onText && params.empty()) return tInterfaceCallRefused("TmpWasFrm", method, 1, 0);
  if (m == "excel/inserttext") {
    h.ExcelInsertText(params[0]);
    return true;
  }
  if (w == L"section/new_entry") {
    h.SectionNewEntry(params[0]);
    return true;
  }
  if (w == L"section/LoadTagged") {
    h.SectionLoadTagged();
    return true;
  }
  if (StartsWith(w, L"section/")) return true;
  if (w == L"search_f3") {
    h.SearchF3(params[0]);
    return true;
  }
  if (w == L"search_f6") {
    h.SearchF6(params[0]);
    return true;
  }
  if (w == L"character_info") {
    h.CharacterInfo(params[0]);
    return true;
  }
  if (StartsWith(w, L"linkedmode_corpus/")) {
    tCorpusCommandQueue().Push(w.substr(w.find(L'/') + 1), params[0]);
    return true;
  }
  return false;
}

bool tcInterfaceLaunch::ICallMethod(const char* method, const tsParams&) {
  if (!method) return false;
  if (strcmp(method, "Sarvio") == 0) {
    tLaunch_Sarvio();
    return true;
  }
  if (strcmp(method, "SarvioLinked") == 0) {
    tLaunch_SarvioLinked();
    return true;
  }
  return false;
}

bool tcInterfaceWebsearch::ICallMethod(const char* method, const tsParams& params) {
  if (!method) return false;
  if (params.empty()) return tInterfaceCallRefused("websearch", method, 1, 0);
  Launch().WebSearch(params[0], Utf8ToWide(method));
  return true;
}

bool tcInterfaceMultiDoc::ICallMethod(const char* method, const tsParams& params) {
  if (!method) return false;
  kwLog(L"multidoc:%hs", method);
  tiLaunchWindows& h = Launch();
  const std::string m = method;
  if (m == "show_all") {
    h.MultiDocShowAll();
    return true;
  }
  // The entries go into the calling script's document (the open one when
  // the multi-document window calls). Without a document to add to, or not
  // confirmed, nothing is added: false.
  tcDocument* into = tScriptDocument();
  if (m == "auto_add_all_from_all_documents") {
    if (!into) {
      kwLogVisibleWarning(kNoDocument);
      return false;
    }
    const std::vector<std::wstring> docs = h.MultiDocPaths();
    if (!Confirmed(wxString::Format(L"Auto-add all entries from all %d file(s)", (int)docs.size()).ToStdWstring()))
      return false;
    for (const std::wstring& d : docs) h.AutoAddFromDocument(into, d);
    return true;
  }
  if (m == "auto_add_all_from_selected_documents") {
    if (params.empty()) return tInterfaceCallRefused("multidoc", method, 1, 0);
    if (!into) {
      kwLogVisibleWarning(kNoDocument);
      return false;
    }
    if (!Confirmed(tAutoAddSelectedPrompt(params))) return false;
    const std::vector<std::wstring> docs = h.MultiDocPaths();
    for (const std::wstring& p : params) {
      bool found = false;
      for (const std::wstring& d : docs) found = found || d == p;
      if (!found) {
        tMessageBox(L"Document not found");
        break;
      }
      h.AutoAddFromDocument(into, p);
    }
    return true;
  }
  return false;
}

void tRegisterTextCommands(tcCommandRegistry& commands) {
  static const char kTextCommandsOwner = 0;
  typedef void (*tTextHandler)(tiLaunchWindows&, const std::wstring&);
  const struct {
    const char* name;
    tTextHandler handler;
  } rows[] = {
      {"text.multi_document_search",
       [](tiLaunchWindows& h, const std::wstring& text) {
         h.OpenMultiDocumentManager();
         h.MultiDocSearch({text});
       }},
      {"text.search_f6", [](tiLaunchWindows& h, const std::wstring& text) { h.SearchF6(text); }},
      {"text.search_f3", [](tiLaunchWindows& h, const std::wstring& text) { h.SearchF3(text); }},
      {"text.linked_corpus_search",
       [](tiLaunchWindows&, const std::wstring& text) {
         tCorpusCommandQueue().Push(L"search", text);
         // Sarvio takes the search when it connects in linked mode.
         if (!tSarvioInterfaceServerRunning())
           tMessageBox(L"Sarvio is not connected in linked mode: the search waits until it is (Tools > Start Sarvio "
                       L"Linked-Mode server).",
                       g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION);
       }},
      {"text.character_info", [](tiLaunchWindows& h, const std::wstring& text) { h.CharacterInfo(text); }},
      {"text.web_search.duckduckgo", [](tiLaunchWindows& h, const std::wstring& text) { h.WebSearch(text, L"duckduckgo"); }},
      {"text.web_search.bing", [](tiLaunchWindows& h, const std::wstring& text) { h.WebSearch(text, L"bing"); }},
      {"text.web_search.google", [](tiLaunchWindows& h, const std::wstring& text) { h.WebSearch(text, L"google"); }},
      {"text.web_search.bing_images",
       [](tiLaunchWindows& h, const std::wstring& text) { h.WebSearch(text, L"bing_images"); }},
      {"text.web_search.google_images",
       [](tiLaunchWindows& h, const std::wstring& text) { h.WebSearch(text, L"google_images"); }},
      {"text.word_insert", [](tiLaunchWindows& h, const std::wstring& text) { h.WordCommand(L"inserttext", {text}); }},
      {"text.excel_insert", [](tiLaunchWindows& h, const std::wstring& text) { h.ExcelInsertText(text); }},
      {"text.new_entry", [](tiLaunchWindows& h, const std::wstring& text) { h.SectionNewEntry(text); }},
      {"text.copy", [](tiLaunchWindows&, const std::wstring& text) { tCopyTextToClipboard(text); }},
  };
  if (commands.HasOwner(&kTextCommandsOwner)) return;
  tcCommandDeclarations d(commands, &kTextCommandsOwner);
  for (const auto& r : rows) {
    const tTextHandler handler = r.handler;
    // An empty text leaves nothing to act on.
    d.Add(r.name).Usage(std::string("cmd,") + r.name);
    d.RunWith(
        [handler](const tsCommandArguments& texts) {
          if (!texts[0].empty()) handler(Launch(), texts[0]);
        },
        {teArgumentKind::Text}, 1);
  }
  // The site's page for the text: opened as it stands.
  d.Add(kWebsiteTextCommand).Usage(std::string("cmd,") + kWebsiteTextCommand);
  d.RunWith(
      [](const tsCommandArguments& texts) {
        if (!texts[0].empty()) Launch().WebSearch(texts[0], kWebSearchWebsite);
      },
      {teArgumentKind::Text}, 1);
  // The text-command popup's last row: it closes the popup, nothing else.
  d.Add(kCancelMenuCommand).Run([](int) {});
}

void tRegisterFrameLaunchInterfaces() {
  if (!g_Registered.empty()) return;
  g_Registered.emplace_back("Launch", std::make_unique<tcInterfaceLaunch>());
  g_Registered.emplace_back("TmpWasFrm", std::make_unique<tcInterfaceControllerTmpWasFrm>());
  g_Registered.emplace_back("websearch", std::make_unique<tcInterfaceWebsearch>());
  g_Registered.emplace_back("multidoc", std::make_unique<tcInterfaceMultiDoc>());
  for (auto& r : g_Registered) tcInterfaceRegistry::RegisterNamedInterface(r.first, r.second.get());
}

void tUnregisterFrameLaunchInterfaces() {
  for (auto it = g_Registered.rbegin(); it != g_Registered.rend(); ++it)
    tcInterfaceRegistry::UnregisterNamedInterface(it->first);
  g_Registered.clear();
}
