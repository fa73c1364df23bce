#pragma once
// Plug-in libraries: every "*.zvplugin" file of the application folder's
// "Plugins" folder is loaded at start-up and freed at exit. Nothing is looked
// up or called in a plug-in: it sets itself up when it is loaded (for example
// by registering with the core registries) and withdraws when it is freed.
#include <string>

// Loads every plug-in of <appFolder>/Plugins; a file that fails to load is
// logged ("Plugins_Load: Failed to load plugin: ...") and skipped.
void Plugins_Load(const std::wstring& appFolder);
// Frees every loaded plug-in, in load order.
void Plugins_Unload();
// How many plug-ins are loaded.
size_t Plugins_Count();

// Installs one plug-in file into <appFolder>/Plugins (under its ".zvplugin"
// name) after the user said Yes (tAskYesNo: without user interaction nothing
// is installed); the question says when the copy replaces an installed
// plug-in of that name with other contents, and No keeps it. Every plug-in
// is freed around the copy and loaded again afterwards; reports the outcome
// with a message box. True when the file was copied.
bool Plugin_Install(const std::wstring& file, const std::wstring& appFolder);
