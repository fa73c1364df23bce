#pragma once
// The Tools menu's extension commands: open the extensions web page, install
// extension files into the user's Plugins folder, and show what is loaded,
// installed and found.
void Tools_GetExtensions();
void Tools_InstallExtensions();
void Tools_ShowExtensions();
