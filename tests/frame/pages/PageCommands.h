#pragma once
// A registry for the start page's tests: the page's own link commands, and
// the main window's commands the page links to, declared under the
// catalogue keys the windows give them (the live ones are the main
// window's, which the window tests build).
#include "common/CommandRegistry.h"
#include "frame/StartPage.h"

inline const tcCommandRegistry& tStartPageTestCommands() {
  static tcCommandRegistry* registry = [] {
    tcCommandRegistry* r = new tcCommandRegistry;
    tDeclareStartPageLinks(*r);
    static const char owner = 0;
    tcCommandDeclarations d(*r, &owner);
    const struct {
      const char* name;
      const char* key;
    } named[] = {{"file.new", "MENU_FILE_NEW"},
                 {"file.multi_document", "MENU_FILE_MULTIDOC"},
                 {"tools.corpus_tool", "MENU_TOOLS_CORPUS_TOOL"},
                 {"tools.corpus_tool_linked", "MENU_TOOLS_CORPUS_TOOL_LINKED"},
                 {"tools.extensions.show", "MENU_TOOLS_EXTENSIONS_SHOW"},
                 {"tools.extensions.get", "MENU_TOOLS_EXTENSIONS_GET"},
                 {"tools.extensions.install", "MENU_TOOLS_EXTENSIONS_INSTALL"},
                 {"help.videos", "MENU_HELP_VIDEOS"},
                 {"help.user_guide", "MENU_HELP_USERGUIDE"},
                 {"help.faq", "MENU_HELP_FAQ"},
                 {"help.support", "MENU_HELP_SUPPORT"},
                 {"help.website", "MENU_HELP_WEBSITE"},
                 {"help.check_for_updates", "MENU_HELP_UPDATES"}};
    for (const auto& c : named) d.Add(c.name).Label(c.key).Run([](const tsCommandContext&, int) {});
    return r;
  }();
  return *registry;
}
