#pragma once
// Small application services other parts call by name: Tools-menu plug-ins
// registered by the program itself, the AI server and prompt lists, the
// document and log folder actions, help topics and script breakpoints.
// The bitmap list and list-control scrolling are in frame/ui/AppBitmaps.h.
#include <map>
#include <string>
#include <vector>

#include "fendcore/base/Guid.h"
#include "fendcore/misc/PluginRegistry.h"

// Tool plug-in icons: handler -> full path of its icon file.
std::map<tPLUGIN_HANDLER, std::wstring>& tToolPluginIcons();

// Registers a tool plug-in (a new GUID when guid is null) with its name and
// description, its icon file (may be "") and remembers it for
// tUnregisterToolPluginsGeneric. Nothing without the plug-in registry,
// without a handler, or when the GUID is taken. True when registered.
bool tRegisterToolPlugin(tPLUGIN_HANDLER handler, const std::wstring& name, const std::wstring& description,
                         const std::wstring& iconPath, const tGUID* guid = nullptr);
// Unregisters what tRegisterToolPlugin registered, last first.
void tUnregisterToolPluginsGeneric();
// The GUIDs registered by tRegisterToolPlugin and not yet unregistered, in
// registration order.
const std::vector<tGUID>& tRegisteredToolPluginGUIDs();
// Runs the first tool plug-in whose name equals name exactly (case and all,
// an accelerator part after a tab included) and that has a handler. False
// when none matches.
bool tRunToolPluginByName(const std::wstring& name);

// "/AI" "Servers" and "/OpenAI" "CustomPrompts": one entry per line
// (carriage returns count as line ends).
void tGetAI_Servers(std::vector<std::string>& out);
void tGetOpenAI_CustomPrompts(std::vector<std::wstring>& out);

// Opens the default documents folder, or the folder of the log file, with
// the desktop's file manager (nothing when the folder does not exist).
void tOpenDocumentFolder();
void tOpenLogFolder();
// Asks the controller's "ShowHelp" method to show the topic.
void tShowHelpTopic(const std::wstring& topic);
// Logs "LuaBreakpoint: <text>" and breaks into an attached debugger.
void tLuaBreakpoint(const std::wstring& text);
