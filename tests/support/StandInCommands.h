#pragma once
// Stand-ins for a page's tests of the commands its links run: each declared
// as the window declares it, by name and under the catalogue key it gives
// it (the help the key's "2" text), and as the page's link word where it is
// one; none does anything.
//
//   tDeclareStandInCommands(registry, {{"edit.restore", "MENU_EDIT_RESTORE"},
//                                      {"search.tag_all", "SEARCH_LINK_TAG_ALL", L"SEARCH_TAG_ALL"}});
#include <initializer_list>
#include <string>

#include "common/CommandRegistry.h"

struct tsStandInCommand {
  const char* name;
  const char* labelKey;
  // The link word of the page ("section" unless named) that runs it; null:
  // none.
  const wchar_t* word = nullptr;
  const char* page = "section";
};

inline void tDeclareStandInCommands(tcCommandRegistry& registry, std::initializer_list<tsStandInCommand> commands) {
  static const char owner = 0;
  tcCommandDeclarations d(registry, &owner);
  for (const tsStandInCommand& c : commands) {
    d.Add(c.name).Label(c.labelKey);
    if (c.word) d.Link(c.page, c.word);
    d.RunWith([](const tsCommandContext&, const tsCommandArguments&) {}, {}, 0);
  }
}
