#include "frame/AppServices.h"

#include <wx/filename.h>

#include "app/AppProperties.h"
#include "app/AppStartup.h"
#include "app/Preferences.h"
#include "common/Services.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Shell.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/props/Properties.h"
#include "fendcore/props/Variant.h"
#include "fendcore/registry/Interface.h"

namespace {
void OpenXpressiveImporter() { tWindowRequests().Open(tWindow::XpressiveImporter, {}); }

std::vector<tGUID>& Registered() {
  static std::vector<tGUID> list;
  return list;
}

std::vector<std::wstring> Lines(std::wstring text) {
  tStrReplace(text, L"\r", L"\n");
  return tcStrTok::StrTokFast(text, L'\n');
}
}  // namespace

std::map<tPLUGIN_HANDLER, std::wstring>& tToolPluginIcons() {
  static std::map<tPLUGIN_HANDLER, std::wstring> icons;
  return icons;
}

bool tRegisterToolPlugin(tPLUGIN_HANDLER handler, const std::wstring& name, const std::wstring& iconPath,
                         const tGUID* guid) {
  tcDebugInfo scope("tRegisterToolPlugin");
  if (!g_pPluginRegistry || !handler) return false;
  const tGUID g = guid ? *guid : tCreateGUID();
  if (g.IsNull()) return false;
  if (!g_pPluginRegistry->RegisterToolPlugin(g, name, std::wstring(), handler)) return false;
  if (!iconPath.empty()) tToolPluginIcons()[handler] = iconPath;
  Registered().push_back(g);
  return true;
}

void tUnregisterToolPluginsGeneric() {
  tcDebugInfo scope("tUnregisterToolPluginsGeneric");
  kwLog(L"tUnregisterToolPluginsGeneric");
  std::vector<tGUID>& list = Registered();
  while (!list.empty()) {
    if (g_pPluginRegistry) g_pPluginRegistry->UnregisterPlugin(list.back());
    list.pop_back();
  }
}

void tRegisterToolPlugins() {
  tRegisterToolPlugin(&tOpenDocumentFolder, L"Open document folder", L"");
  tRegisterToolPlugin(&tOpenLogFolder, L"Open application log folder", L"");
  if (tOptions()->GetBool(L"/App", L"Experimental", false))
    tRegisterToolPlugin(&OpenXpressiveImporter, L"[Experimental] Xpressive importer", L"");
}

void tUnregisterToolPlugins() { tUnregisterToolPluginsGeneric(); }

void tGetAI_Servers(std::vector<std::string>& out) {
  tcDebugInfo scope("tGetAI_Servers");
  out.clear();
  tcProperties* o = tOptions();
  if (!o) return;
  for (const std::wstring& line : Lines(o->GetValue(L"/AI", L"Servers", L""))) out.push_back(tToUTF8(line));
}

void tGetOpenAI_CustomPrompts(std::vector<std::wstring>& out) {
  tcDebugInfo scope("tGetOpenAI_CustomPrompts");
  out.clear();
  tcProperties* o = tOptions();
  if (!o) return;
  out = Lines(o->GetValue(L"/OpenAI", L"CustomPrompts", L""));
}

void tOpenDocumentFolder() {
  const std::wstring folder = tGetDefaultAppDocumentsFolder();
  if (!folder.empty() && tFolderExists(folder)) tShellExecute(folder);
}

void tOpenLogFolder() {
  if (g_sLogFilename.empty()) return;
  wxFileName f{wxString(g_sLogFilename)};
  f.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE);
  const std::wstring folder = f.GetPath().ToStdWstring();
  if (!folder.empty() && tFolderExists(folder)) tShellExecute(folder);
}

void tShowHelpTopic(const std::wstring& topic) {
  tcInterface* controller = tcInterfaceRegistry::FindNamedInterface("controller");
  if (controller) controller->ICallMethodNew1("ShowHelp", tcVariant(topic));
}

void tLuaBreakpoint(const std::wstring& text) {
  kwLog(L"LuaBreakpoint: %ls", text.c_str());
  tcDev::DebugBreak();
}
