#include "app/Plugins.h"

#include "app/CommandLine.h"
#include "common/Services.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/ModuleManager.h"

namespace {
// The function-local static is built on first use and shared by every function below.
tcModuleManager& Loaded() {
  static tcModuleManager modules;
  return modules;
}
}  // namespace

void Plugins_Load(const std::wstring& appFolder) {
  tcDebugInfo scope("Plugins_Load");
  kwLog(L"Plugins_Load(\"%ls\")", appFolder.c_str());
  for (const std::wstring& path : tcModuleManager::FindModuleFiles(tPathCombine(appFolder, L"Plugins"))) {
    kwLog(L"Plugins_Load: Loading plugin: \"%ls\"", path.c_str());
    if (!Loaded().LoadModule(path, false)) kwLogError(L"Plugins_Load: Failed to load plugin: \"%ls\"", path.c_str());
  }
}

void Plugins_Unload() {
  tcDebugInfo scope("Plugins_Unload");
  tcLog::LogStr("Plugins_Unload");
  Loaded().CleanUp();
}

size_t Plugins_Count() { return Loaded().GetNumModules(); }

bool Plugin_Install(const std::wstring& file, const std::wstring& appFolder) {
  tcDebugInfo scope("Plugin_Install");
  const std::wstring name = tPluginInstallFileName(file);
  const std::wstring target = tPathCombine(tPathCombine(appFolder, L"Plugins"), name);
  // An installed plug-in of that name with other contents goes when this
  // one is copied: the question says so, and No keeps it.
  const bool there = tFileExists(target);
  const bool replaces = there && !tFilesHaveSameContent(file, target);
  const std::wstring question =
      (replaces ? loc::TrFill("PLUGIN_INSTALL_REPLACES", {name}) + L"\n\n" : std::wstring()) +
      g_LocEngine.FindTranslation("PLUGIN_INSTALL_ARE_YOU_SURE") + L"\n\n" + file;
  if (!tAskYesNo(question, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"))) return false;

  // A plug-in being replaced must not be in use while it is overwritten.
  Plugins_Unload();
  // None was there to ask about: a plug-in installed there meanwhile (while
  // the question was up, say) is kept.
  tcNewFileOnly fresh(there ? std::wstring() : target);
  std::wstring why;
  const bool copied = tCopyFileAtomically(file, target, why);
  if (fresh.Refused()) why = loc::Tr("PLUGIN_INSTALLED_MEANWHILE");
  Plugins_Load(appFolder);
  if (copied) {
    tMessageBox(loc::TrFill("PLUGIN_INSTALLED", {g_AppFolders.sAppName}),
                g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION);
  } else {
    tMessageBox(g_LocEngine.FindTranslation("PLUGIN_INSTALL_FAILED") + L"\n\n" + target + L"\n" + why,
                g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"), tMB_ICON_ERROR);
  }
  return copied;
}
