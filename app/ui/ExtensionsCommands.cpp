/*
 * Carries out the extension commands of the Tools menu. Installing runs in two steps: the first
 * settles the target folder and lets the user pick dictionary files, the second hands both to
 * tInstallExtensions and reports the outcome. The second step takes its folder and files as
 * arguments, so it can run without the file chooser. The other commands just open a page.
 */
#include "app/ui/ExtensionsCommands.h"

#include "app/DocController.h"
#include "common/Http.h"


#include "app/AppProperties.h"
#include "app/ControllerCommands.h"
#include "common/Services.h"
#include "app/ui/MessageBoxDialog.h"
#include "common/Extensions.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"

void Tools_GetExtensions() {
  kwLog(L"Tools_GetExtensions");
  tOpenEndpointPage(L"Extensions", L"the extensions page");
}

void Tools_InstallExtensions(wxWindow* parent) {
  kwLog(L"Tools_InstallExtensions");
  std::wstring folder = tGetUserDocumentsFolder();
  if (folder.empty()) {
    kwLogVisibleWarning(L"Error getting UserDocumentsFolder");
    tMessageBox(loc::Tr("EXTENSIONS_NO_DOCUMENTS_FOLDER"),
                g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"), tMB_ICON_WARNING);
    tSoftAssert(false, __FILE__, __LINE__, "!sFolderExtensions.empty()");
    return;
  }
  // For an application named App this gives Documents/App/Plugins.
  folder = tPathCombine(tPathCombine(folder, g_AppFolders.sAppName), L"Plugins");
  // Comes after the folder check, so a missing documents folder is logged in an unattended run
  // too.
  if (tAppUnattended()) return;  // no one to choose the files
  const std::vector<std::wstring> files =
      tFileChoosers().OpenFiles(g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), std::wstring(),
                                loc::Tr("FILETYPE_SPELL_DICTIONARIES") + L" (*.aff;*.dic)|*.aff;*.dic", parent);
  if (files.empty()) return;
  Tools_InstallExtensionFiles(folder, files, parent);
}

void Tools_InstallExtensionFiles(const std::wstring& pluginsFolder, const std::vector<std::wstring>& files,
                                 wxWindow* parent) {
  std::vector<std::wstring> failed;
  // Only an explicit Yes replaces a dictionary; No is the default button, so pressing Enter keeps
  // the installed one.
  const auto replace = [parent](const std::wstring& name) {
    return tMessages().Ask(loc::TrFill("EXTENSION_DICTIONARY_REPLACE_QUESTION", {name}),
                           g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"),
                           wxYES_NO | wxNO_DEFAULT | tMB_ICON_QUESTION, parent) == wxYES;
  };
  // One run can both fail and succeed: with three files, one of them failing, the error box comes
  // first and the list of installed names follows.
  const std::vector<std::wstring> names = tInstallExtensions(pluginsFolder, files, &failed, replace);
  if (!failed.empty()) {
    std::wstring text = loc::Tr("EXTENSIONS_NOT_INSTALLED") + L"\n\n";
    for (const std::wstring& f : failed) text += f + L"\n";
    tMessageBox(text, g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"), tMB_ICON_ERROR);
  }
  // With nothing installed there is no reason to ask for a restart.
  if (names.empty()) return;
  std::wstring text = loc::Tr("EXTENSIONS_INSTALLED") + L"\r\n\r\n";
  for (const std::wstring& n : names) text += n + L"\r\n";
  text += L"\r\n" + loc::Tr("EXTENSIONS_RESTART");
  tMessageBox(text, g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), 2048);
}

void Tools_ShowExtensions() {
  kwLog(L"Tools_ShowExtensions");
  // The page is built as UTF-8 bytes and must be decoded as such, or text outside ASCII could come
  // out garbled.
  tHTMLPopup(dynamic_cast<wxWindow*>(tCommandMainWindow()), loc::Tr("EXTENSIONS_PAGE_TITLE"), wxString::FromUTF8(tExtensionsPageHTML()).ToStdWstring(), 800, 100, 900, 600);
}
