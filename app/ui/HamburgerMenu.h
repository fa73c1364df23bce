#pragma once
// The hamburger menu's wxWidgets side (the controller's PopupHamburgerMenu
// and PopulateHamburgerMenuItems are defined with it).
#include <string>
#include <vector>

#include "app/CommandRouting.h"

class tcEvtHandlerTest;
class wxMenu;
class wxWindow;

// Appends an entry with a new id to target (the root menu or one of its
// submenus), checks it when checkable and checked, stores id -> callback in
// the handler's callback table and routes the id's menu events on the root
// menu to the handler. Nothing without target or handler. Returns the id,
// or wxID_NONE.
int tAddHamburgerMenuEntry(wxMenu* root, wxMenu* target, tcEvtHandlerTest* handler, const std::wstring& label,
                           const std::wstring& help, bool checkable, bool checked, tPROC_COMMANDCALLBACK callback);

// The ids of the menu's command entries, submenus included, in menu order
// (separators and submenu entries themselves left out).
std::vector<int> tMenuCommandIds(wxMenu* menu);

// The main window as a window: the controller's main window, else the
// application's top window; null before there is one.
wxWindow* tMainWxWindow();
