#pragma once
// The section window's pop-up menus as rows, so that what a menu offers can
// be read without showing it: the entry-list context menu and the preview
// configuration menu. A row is a separator, a plain or check item with a
// menu id (routed like any menu command of the window), or a command item
// (a registered command by its name, with its arguments; a submenu when it
// has children).
#include <string>
#include <vector>

#include "app/CommandItem.h"

class wxMenu;
class wxWindow;
class CSection;
class tcEvtHandlerTest;
class tcCommandDeclarations;

struct tsSectionMenuRow {
  enum teKind { kSeparator, kItem, kCheck, kCommand, kSubmenu };
  teKind kind = kSeparator;
  int id = 0;
  std::wstring label;
  std::wstring help;
  std::wstring icon;         // unchecked icon name (menu icon or path)
  std::wstring checkedIcon;  // check items
  bool enabled = true;
  bool checked = false;
  tcCommandItem command;     // kCommand; kSubmenu: command.m_aChildren
  std::vector<tsSectionMenuRow> children;  // kSubmenu of id rows
  // A pop-up menu too tall for the screen keeps this row and the rows after
  // it in sight: the rows before it go into "More..." first.
  bool keptInSight = false;
};

// Builds the rows into the menu; command items are bound on handler.
void tAppendSectionMenuRows(wxMenu* menu, const std::vector<tsSectionMenuRow>& rows, tcEvtHandlerTest* handler);
// Builds the rows into the menu as the window pops them up: fitted into room
// pixels (0: the work area of the window's display) as the tree's row menu
// is (tFitMenuIntoHeight), every item kept, the rows before the first one
// kept in sight going into "More..." first, rows as high as a menu line of
// the window.
void tBuildSectionPopup(wxMenu* menu, const std::vector<tsSectionMenuRow>& rows, tcEvtHandlerTest* handler,
                        wxWindow& window, int room = 0);
// The rows of the window's menus: a separator, an item of a menu id (a
// command's id: tSectionCommandId of its name), a check item, an item of a
// registered command by its name.
tsSectionMenuRow tSectionMenuSeparator();
tsSectionMenuRow tSectionMenuItem(int id, const std::wstring& label, const std::wstring& help,
                                  const std::wstring& icon = L"", bool enabled = true);
tsSectionMenuRow tSectionMenuCheck(int id, const std::wstring& label, const std::wstring& help, bool checked,
                                   const std::wstring& icon = L"", const std::wstring& checkedIcon = L"");
tsSectionMenuRow tSectionMenuCommand(const char* name, const std::wstring& label, const wchar_t* icon = nullptr);
// An item that runs the registered command, with its arguments when it
// takes some (icon: a file of the data folder's Images/Menu).
tcCommandItem tSectionMenuCommandItem(const char* name, const std::wstring& label,
                                      const std::vector<std::wstring>& arguments = {}, const wchar_t* icon = nullptr);
int tSectionCommandId(const char* name);
// Shows the rows as a pop-up menu on window; the commands chosen in it run
// on chooser (the section window of the part that shows the menu).
void tPopupSectionRows(CSection* chooser, wxWindow& window, const std::vector<tsSectionMenuRow>& rows);
// The windows a batch action over the entries of "allsections:" runs in:
// the section windows of the main window.
std::vector<CSection*> tEntryActionWindows();
// How many entries the batch action's arguments (the action's words, then
// the scope word) name for the window, as the entry list's menu counts
// them (tScopeEntriesShown), summed over the windows of every section for
// "allsections:". any: 1 at the first found.
size_t tEntryActionScopeEntries(CSection& window, const std::vector<std::wstring>& arguments, bool any = false);
// The labels of the rows, in order, with submenus' rows after their label
// indented by two blanks; separators are "-" (for tests and the log).
std::vector<std::wstring> tSectionMenuLabels(const std::vector<tsSectionMenuRow>& rows);

class CSection;
class tcInterface;

// The tree view's settings items; the expand and collapse items only with
// the tree's interface, the snapshot and rebuild items only with a window.
void tPopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items, const void* tree, CSection* window);
// The attribute-pane settings items; "Attributes F1 Show hidden attributes"
// only with a window.
void tPopulateAttributesMenuItems(std::vector<tcCommandItem>& items, CSection* window);
// Shows the items as a pop-up menu of the window, closed by a Cancel row;
// the commands chosen in it run on the window.
void tPopupSectionItems(CSection& window, const std::vector<tcCommandItem>& items);
// The attribute-pane settings menu of the window (its tcSectionWindowOps
// answer): the items of tPopulateAttributesMenuItems, bound on handler.
void tPopulateSectionAttributesMenu(wxMenu* menu, tcEvtHandlerTest* handler, CSection* window);
// The commands of the window's pop-up menus and of its tree and attribute
// settings menus that are not the window's toolbar or quick-filter commands.
void tDeclareSectionMenuCommands(tcCommandDeclarations& d);
