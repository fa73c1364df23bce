#pragma once
// Menus from command items (common/CommandItem.h): tPlanCommandMenu turns
// a list of items into menu entries as data, which the menu builder (app/ui/CommandMenus.h) turns into wxWidgets entries.
#include <map>
#include <string>
#include <vector>

#include "app/CommandRouting.h"
#include "common/CommandItem.h"
#include "fendcore/props/Variant.h"

// How a planned entry's id is bound.
enum teCommandBinding { tBindNone, tBindCommand };

struct tsCommandMenuEntry {
  enum teKind { kSeparator, kSubmenu, kNormal, kCheck };
  teKind m_eKind = kNormal;
  std::wstring m_sText;  // the entry's text (submenus: label + " ...")
  std::wstring m_sTitle; // submenus: the submenu's own title (the label)
  std::wstring m_sHelp;
  std::wstring m_sIcon;  // empty: no bitmap
  bool m_bChecked = false;
  teCommandBinding m_eBinding = tBindNone;
  const tcCommandItem* m_pItem = nullptr;  // the item the entry came from
  std::vector<tsCommandMenuEntry> m_aChildren;
};

// The text of a check entry: "[OFF] label", "[ON] label", or "[✔ ON] label"
// where the system's version code is 16 or more.
std::wstring tCheckEntryText(const std::wstring& label, bool checked, int osVersion);

// The entries the items give, in order, recursively. osVersion as
// tGetOSVersion. The entries point into items: keep items alive while the
// entries are used.
std::vector<tsCommandMenuEntry> tPlanCommandMenu(const std::vector<tcCommandItem>& items, int osVersion);

// Binds one planned leaf entry's id in tables; logs the warning for an
// entry that names nothing to run.
void tBindCommandEntry(tcCommandTables& tables, int id, const tsCommandMenuEntry& entry);
