#pragma once
// The hamburger (quick-settings) menu as data: quick settings and tools,
// each entry a command of the registry (common/CommandRegistry.h) whose
// handler flips a preference or switch and refreshes what depends on it.
// The check states are read when the plan is made, so a menu built from it
// shows the current values. The window layer (app/ui/HamburgerMenu.cpp)
// turns the plan into a popup menu that shows each entry's registered
// command.
#include <string>
#include <vector>

#include "app/CommandItem.h"

class CZVWindowBase;
class tcCommandRegistry;

struct tsHamburgerEntry {
  enum teKind {
    kSeparator,
    kEntry,
    kSubmenu,
    // The selected section window's tree-view configuration items.
    kTreeViewItems,
    // The selected section window's attribute-pane entries.
    kAttributesMenu,
  };
  teKind m_eKind = kEntry;
  // kEntry: the name of its registered command ("quick.server.stop").
  std::string m_sCommand;
  std::wstring m_sLabel;  // submenus: their label
  std::wstring m_sHelp;
  bool m_bCheckable = false;
  bool m_bChecked = false;
  std::vector<tsHamburgerEntry> m_aChildren;  // kSubmenu
  std::vector<tcCommandItem> m_aItems;        // kTreeViewItems
};

// The address the "[AI]" entry opens.
extern const char* const kChatPageAddress;

// The entries, in menu order. section is the selected section window of
// the main window that shows the menu: the two configuration submenus at
// the end are its, there only with one.
std::vector<tsHamburgerEntry> tHamburgerMenuPlan(CZVWindowBase* section);

// The preview's print, a command of the section windows the menu names
// while it has one ("preview_area.print").
extern const char* const kPreviewPrintCommand;

// The name of the menu's closing "Cancel" entry (a command that does
// nothing).
extern const char* const kQuickSettingsCancel;

// Registers every quick setting the plan shows, and the Cancel entry, as a
// command of the registry (label, help, handler); commands registered
// before are replaced, their ids kept. Scripts run them by name.
void tRegisterQuickSettingsCommands(tcCommandRegistry& registry);
