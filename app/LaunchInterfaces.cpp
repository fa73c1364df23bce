#include "app/LaunchInterfaces.h"

#include <cstring>
#include <memory>

#include <wx/filename.h>

#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"

const wchar_t* const kCorpusToolMissingMessage =
    L"Unable to locate Sarvio. This functionality requires Sarvio to be installed. You can download it from "
    L"https://www.quennell.example/sarvio/download";

namespace {

std::wstring Utf8ToWide(const char* text) { return wxString::FromUTF8(text ? text : "").ToStdWstring(); }

bool StartsWith(const std::wstring& s, const wchar_t* prefix) { return s.compare(0, wcslen(prefix), prefix) == 0; }

template <class F, class... A>
void Call(const F& fn, A&&... args) {
  if (fn) fn(std::forward<A>(args)...);
}

// First parameter, when the call carries one.
template <class F>
void WithFirst(const F& fn, const tsParams& params) {
  if (!params.empty()) Call(fn, params[0]);
}

const wchar_t* const kNoDocument = L"No document open; please first open or create a new document to add entries to";

bool HaveCurrentDocument() { return tApp() && tApp()->GetCurrentDoc(); }

bool Confirmed(const std::wstring& text) {
  if (tApp() && tApp()->GetNoUserInteraction()) return true;
  return tMessages().Ask(text, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT,
                         nullptr) == wxYES;
}

bool CorpusToolPath(std::wstring& path) {
  const auto& find = tFrameLaunchHooks().FindCorpusToolPath;
  path = find ? find() : std::wstring();
  if (path.empty() || !wxFileName::FileExists(path)) {
    tMessageBox(kCorpusToolMissingMessage);
    return false;
  }
  return true;
}

bool StartCorpusTool(const std::wstring& path, const std::wstring& args) {
  const auto& start = tFrameLaunchHooks().StartProgram;
  if (start && start(path, args)) return true;
  kwLogVisibleWarning(
      L"Sorry, was unable to launch Sarvio. Please open Sarvio via the Start Menu shortcut or Dock shortcut "
      L"instead.");
  return false;
}

std::vector<std::pair<std::string, std::unique_ptr<tcInterface>>> g_Registered;

}  // namespace

tsFrameLaunchHooks& tFrameLaunchHooks() {
  static tsFrameLaunchHooks hooks;
  return hooks;
}

void tcCorpusCommandQueue::Push(const std::wstring& command, const std::wstring& param) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_queue.emplace_back(command, param);
}

bool tcCorpusCommandQueue::Fetch(std::wstring& command, std::wstring& param) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (m_queue.empty()) return false;
  command = m_queue.front().first;
  param = m_queue.front().second;
  m_queue.pop_front();
  return true;
}

size_t tcCorpusCommandQueue::Size() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_queue.size();
}

void tcCorpusCommandQueue::Clear() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_queue.clear();
}

tcCorpusCommandQueue& tCorpusCommandQueue() {
  static tcCorpusCommandQueue queue;
  return queue;
}

bool tLaunch_Sarvio() {
  tcLog::Log(L"tLaunch_Sarvio");
  std::wstring path;
  return CorpusToolPath(path) && StartCorpusTool(path, L"");
}

bool tLaunch_SarvioLinked() {
  tcLog::Log(L"tLaunch_SarvioLinked");
  const auto& server = tFrameLaunchHooks().StartLinkedServer;
  if (!server || !server()) {
    kwLogVisibleWarning(L"Failed to start the Sarvio linked-mode interface server");
    return false;
  }
  std::wstring path;
  return CorpusToolPath(path) && StartCorpusTool(path, L"--linked 127.0.0.1");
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
  const tsFrameLaunchHooks& h = tFrameLaunchHooks();
  const std::string m = method;
  if (m == "mdm/open") {
    Call(h.OpenMultiDocumentManager);
    return true;
  }
  if (m == "mdm/search") {
    Call(h.OpenMultiDocumentManager);
    Call(h.MultiDocSearch, params);
    return true;
  }
  if (m == "documenttools.edit_sections") {
    Call(h.EditSections);
    return true;
  }
  if (m.compare(0, 5, "word/") == 0) {
    Call(h.WordCommand, Utf8ToWide(method + 5), params);
    return true;
  }
  if (m == "excel/inserttext") {
    WithFirst(h.ExcelInsertText, params);
    return true;
  }
  const std::wstring w = Utf8ToWide(method);
  if (w == L"section/new_entry") {
    WithFirst(h.SectionNewEntry, params);
    return true;
  }
  if (w == L"section/LoadTagged") {
    Call(h.SectionLoadTagged);
    return true;
  }
  if (StartsWith(w, L"section/")) return true;
  if (w == L"search_f3") {
    WithFirst(h.SearchF3, params);
    return true;
  }
  if (w == L"search_f6") {
    WithFirst(h.SearchF6, params);
    return true;
  }
  if (w == L"character_info") {
    WithFirst(h.CharacterInfo, params);
    return true;
  }
  if (StartsWith(w, L"linkedmode_corpus/")) {
    if (!params.empty()) tCorpusCommandQueue().Push(w.substr(w.find(L'/') + 1), params[0]);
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
  if (!params.empty()) Call(tFrameLaunchHooks().WebSearch, params[0], Utf8ToWide(method));
  return true;
}

bool tcInterfaceMultiDoc::ICallMethod(const char* method, const tsParams& params) {
  if (!method) return false;
  kwLog(L"multidoc:%hs", method);
  const tsFrameLaunchHooks& h = tFrameLaunchHooks();
  const std::string m = method;
  if (m == "show_all") {
    Call(h.MultiDocShowAll);
    return true;
  }
  if (m == "auto_add_all_from_all_documents") {
    if (!HaveCurrentDocument()) {
      kwLogVisibleWarning(kNoDocument);
      return true;
    }
    const std::vector<std::wstring> docs = h.MultiDocPaths ? h.MultiDocPaths() : std::vector<std::wstring>();
    if (!Confirmed(wxString::Format(L"Auto-add all entries from all %d file(s)", (int)docs.size()).ToStdWstring()))
      return true;
    for (const std::wstring& d : docs) Call(h.AutoAddFromDocument, d);
    return true;
  }
  if (m == "auto_add_all_from_selected_documents") {
    if (!HaveCurrentDocument()) {
      kwLogVisibleWarning(kNoDocument);
      return true;
    }
    if (!Confirmed(tAutoAddSelectedPrompt(params))) return true;
    const std::vector<std::wstring> docs = h.MultiDocPaths ? h.MultiDocPaths() : std::vector<std::wstring>();
    for (const std::wstring& p : params) {
      bool found = false;
      for (const std::wstring& d : docs) found = found || d == p;
      if (!found) {
        tMessageBox(L"Document not found");
        break;
      }
      Call(h.AutoAddFromDocument, p);
    }
    return true;
  }
  return false;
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
