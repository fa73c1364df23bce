#pragma once
// The hamburger menu's wxWidgets side (the controller's PopupHamburgerMenu
// and PopulateHamburgerMenuItems are defined with it).
#include <string>
#include <vector>

#include "app/CommandRouting.h"

class tcEvtHandlerTest;
class tiCommandTarget;
class wxMenu;
class wxWindow;

// Appends the entry of the registered command to target (the root menu or
// one of its submenus): the command's id, its label and help (or the
// entry's own, label and help, when a label is given), enabled by the
// registry's enabled check, a check entry when checkable (checked as
// given). Choosing it on the root menu runs the command through the
// registry (its usage line written), on chooser (the section window of the
// main window that shows the menu; null: the host's). Nothing without a
// target or for a name no command has. Returns the id, or wxID_NONE.
int tAddQuickSettingsEntry(wxMenu* root, wxMenu* target, const std::string& command, bool checkable, bool checked,
                           tiCommandTarget* chooser, const std::wstring& label = std::wstring(),
                           const std::wstring& help = std::wstring());

// The ids of the menu's command entries, submenus included, in menu order
// (separators and submenu entries themselves left out).
std::vector<int> tMenuCommandIds(wxMenu* menu);
// Those of them whose command does not wait for the user (in a popup menu
// or a window of the system's, the print dialog): the ones an unattended
// run may choose.
std::vector<int> tMenuCommandIdsNotWaiting(wxMenu* menu);
