#pragma once
// Text-command menus: a text's command list (terminology/TextCommands.h)
// as a submenu of a caller's context menu, or as a popup of its own that
// runs the chosen command. GUI thread only.
#include <string>
#include <vector>

#include "common/CommandItem.h"

class tcEvtHandlerTest;
class wxMenu;
class wxWindow;

// The text-commands menu of list, its entries bound on handler, titled for
// the text and language; appended to parentMenu when given. Null, and
// nothing built, when list is empty.
wxMenu* tCreateTextCommandSubmenu(wxMenu* parentMenu, const std::wstring& text, const std::wstring& language,
                                  const std::vector<tcCommandItem>& list, tcEvtHandlerTest* handler);

// Pops up the text commands for text on parent at the mouse and runs the
// chosen one. Nothing for an empty text.
void DoGeneralTextCommandMenuHelper(wxWindow* parent, const std::wstring& text, const std::wstring& language);

// The command list DoGeneralTextCommandMenuHelper shows: the text's
// commands, a separator and "Cancel".
std::vector<tcCommandItem> tTextCommandPopupItems(const std::wstring& text, const std::wstring& language);
