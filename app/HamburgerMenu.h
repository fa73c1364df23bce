#pragma once
// The hamburger menu as data: quick settings and tools, each entry bound to
// a plain callback that flips a preference or switch and refreshes what
// depends on it. The check states are read when the plan is made, so a
// menu built from it shows the current values. The window layer
// (app/ui/HamburgerMenu.cpp) turns the plan into a popup menu.
#include <string>
#include <vector>

#include "app/CommandItem.h"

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
  std::wstring m_sLabel;  // submenus: their label
  std::wstring m_sHelp;
  bool m_bCheckable = false;
  bool m_bChecked = false;
  tPROC_COMMANDCALLBACK m_pCallback = nullptr;
  std::vector<tsHamburgerEntry> m_aChildren;  // kSubmenu
  std::vector<tcCommandItem> m_aItems;        // kTreeViewItems
};

// The address the "[AI]" entry opens.
extern const char* const kChatPageAddress;

// The entries, in menu order. The two configuration submenus at the end are
// there only while the main window has a selected section window.
std::vector<tsHamburgerEntry> tHamburgerMenuPlan();
