#pragma once
// Small application services other parts call by name: Tools-menu plug-ins
// registered by the program itself, the AI server and prompt lists, the
// document and log folder actions, help topics and script breakpoints.
// The bitmap list and list-control scrolling are in frame/ui/AppBitmaps.h.
#include <map>
#include <string>
#include <vector>

#include "common/CommandRegistry.h"
#include "fendcore/base/Guid.h"
#include "fendcore/misc/PluginRegistry.h"

// Tool plug-in icons: handler -> full path of its icon file.
std::map<tPLUGIN_HANDLER, std::wstring>& tToolPluginIcons();
// The submenu of the Tools menu a tool plug-in stands in (its title), by
// handler; a tool not listed stands in the Tools menu itself.
std::map<tPLUGIN_HANDLER, std::wstring>& tToolPluginGroups();
// The English names of the built-in tools, by handler: the command line
// names a tool by it under any catalogue.
std::map<tPLUGIN_HANDLER, std::wstring>& tToolPluginEnglishNames();
// What a tool plug-in needs before it can act (the open document, its
// selected entry, rights on it), by handler; a tool not listed needs
// nothing. The Tools menu greys a tool while it would do nothing.
struct tsToolPluginNeeds {
  teCommandNeed need = teCommandNeed::Nothing;
  unsigned rights = 0;
  // What else must hold in the state for the tool to act (a server running
  // for the tool that stops it, none for the one that starts it, a log
  // folder to open); null: nothing.
  bool (*when)(const tsCommandState&) = nullptr;
};
std::map<tPLUGIN_HANDLER, tsToolPluginNeeds>& tToolPluginNeeds();
// Whether the tool plug-in's needs are met in the state.
bool tToolPluginNeedsMet(const tcPlugin& plugin, const tsCommandState& state);

// A built-in tool's work, handed the context of the Tools menu's command
// that runs it ("tools.plugin", one id a tool, whatever chose it: the menu,
// the command line's --tool, a script or the stress tester), by its plug-in
// handler. The command runs a tool listed here on its context; any other
// plug-in through its own handler.
typedef void (*tToolRun)(const tsCommandContext&);
std::map<tPLUGIN_HANDLER, tToolRun>& tToolPluginRuns();
// What the Tools menu's command does for the plug-in, on its context.
void tInvokeToolPlugin(const tcPlugin& plugin, const tsCommandContext& context);
// Runs the Tools menu's command of the tool plug-in (the first with that
// handler) through the registry: its needs and rights checked, the context
// of the window at work handed in, a refusal told when chosen. A plug-in
// past the menu's last row runs through the command of those past it
// ("tools.plugin.more"), checked the same. True when the tool ran. False
// when the plug-in is not registered, lies past both blocks (the user is
// told, through the reporter of the window at work), the program declares
// no Tools menu (no main window), or its needs, rule or the user's rights
// refuse it (a chosen run tells the user why): then nothing ran.
bool tRunToolPluginCommand(const tcPlugin& plugin, bool chosen);
bool tRunToolPluginCommand(tPLUGIN_HANDLER handler, bool chosen);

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
// Runs, as the user's choice, the Tools menu's command of the first tool
// plug-in whose name equals name exactly (case and all, an accelerator
// part after a tab included) and that has a handler; failing that, of the
// built-in tool whose English name it is (a chosen catalogue shows
// another). False when none matches or nothing ran
// (tRunToolPluginCommand: a refusal is told).
bool tRunToolPluginByName(const std::wstring& name);

// "/AI" "Servers" and "/OpenAI" "CustomPrompts": one entry per line
// (carriage returns count as line ends).
void tGetAI_Servers(std::vector<std::string>& out);
void tGetOpenAI_CustomPrompts(std::vector<std::wstring>& out);

// Opens the default documents folder, or the folder of the log file, with
// the desktop's file manager; without such a folder the user is told.
void tOpenDocumentFolder();
void tOpenLogFolder();
// Whether the run writes a log file whose folder is there to open.
bool tHasLogFolder();
// Asks the controller's "ShowHelp" method to show the topic.
void tShowHelpTopic(const std::wstring& topic);
// Logs "LuaBreakpoint: <text>" and breaks into an attached debugger.
void tLuaBreakpoint(const std::wstring& text);
