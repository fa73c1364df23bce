#pragma once
// The Tools menu's extension commands: open the extensions web page, install
// extension files into the user's Plugins folder, and show what is loaded,
// installed and found.
#include <string>
#include <vector>

class wxWindow;

void Tools_GetExtensions();
// Asks for dictionary files and installs them; its questions stand over
// owner, the window whose command asked.
void Tools_InstallExtensions(wxWindow* owner);
// The install of the chosen files into pluginsFolder: a dictionary installed
// already with other content is replaced only when the user says so; what
// could not be installed and what was are told.
void Tools_InstallExtensionFiles(const std::wstring& pluginsFolder, const std::vector<std::wstring>& files,
                                 wxWindow* parent);
void Tools_ShowExtensions();
