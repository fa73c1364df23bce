/*
 * Turns the commands generated for a text into a menu, either inside a caller's context menu or as
 * a popup. The popup path builds its item list first, pushes a temporary event handler onto the
 * parent window, and shows the menu built by the same submenu function. Menu and handler live only
 * for that one call.
 */
#include "app/ui/TextCommandMenus.h"

#include <wx/menu.h>
#include <wx/window.h>

#include "app/LaunchInterfaces.h"
#include "app/ui/CommandMenus.h"
#include "common/CommandRegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "terminology/TextCommands.h"

wxMenu* tCreateTextCommandSubmenu(wxMenu* parentMenu, const std::wstring& text, const std::wstring& language,
                                  const std::vector<tcCommandItem>& list, tcEvtHandlerTest* handler) {
  tcDebugInfo scope("tCreateTextCommandSubmenu");
  if (list.empty()) return nullptr;
  return tCreateCommandSubmenu(parentMenu, tTextCommandsTitle(text, language), list, handler);
}

std::vector<tcCommandItem> tTextCommandPopupItems(const std::wstring& text, const std::wstring& language) {
  std::vector<tcCommandItem> items;
  tGenerateTextCommands(items, text, language);
  // Without commands the list stays empty, with no lone "Cancel", so the submenu builder returns
  // null and no popup appears.
  if (items.empty()) return items;
  items.emplace_back();
  items.push_back(tcCommandItem::Command(kCancelMenuCommand, loc::Tr("DIALOG_CANCEL")));
  return items;
}

void DoGeneralTextCommandMenuHelper(wxWindow* parent, const std::wstring& text, const std::wstring& language) {
  tcDebugInfo scope("DoGeneralTextCommandMenuHelper");
  if (text.empty()) return;
  if (!parent) {
    tAssert(__FILE__, __LINE__, "pEventHandlingParent!=NULL");
    return;
  }
  const std::vector<tcCommandItem> items = tTextCommandPopupItems(text, language);
  tcEvtHandlerTest* handler = new tcEvtHandlerTest;
  // The chosen command runs once the popup has closed, for the host the
  // menu was shown for (the main window whose window asked for it), not
  // for whichever main window is the host by then.
  const void* host = tCommands().Host();
  handler->SetCommandRunner([host](const std::string& name, const std::vector<std::wstring>& arguments) {
    tcCommandRegistry::tcHostScope scope(tCommands(), host);
    tcCommandTables::RunChosenCommand(name, arguments);
  });
  // From here to PopEventHandler there must be no early return, or the window would keep the
  // handler in its chain.
  parent->PushEventHandler(handler);
  wxMenu* menu = tCreateTextCommandSubmenu(nullptr, text, language, items, handler);
  if (menu) parent->PopupMenu(menu);
  delete menu;
  // False leaves deletion to the next line; unhooking must come first, or the window would point
  // to a freed handler.
  parent->PopEventHandler(false);
  delete handler;
}
