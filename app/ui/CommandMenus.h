#pragma once
// wxWidgets side of command items: the routing event handler that runs the
// bound calls, the menu builders, and the command-item popup menu.
#include <functional>
#include <string>
#include <vector>

#include <wx/accel.h>
#include <wx/event.h>

#include "app/CommandItem.h"
#include "app/CommandRouting.h"
#include "common/CommandRegistry.h"
#include "common/ui/CommandKeys.h"

class wxMenu;
class wxMenuItem;
class wxWindow;
class wxBitmap;

// Routes the menu events of bound ids to the registered commands they name;
// events of other ids travel on to the next handler.
class tcEvtHandlerTest : public wxEvtHandler {
 public:
  tcEvtHandlerTest() = default;
  ~tcEvtHandlerTest() override = default;

  tcCommandTables& GetTables() { return m_tables; }

  // What runs a registered command chosen in the menu (after the menu has
  // closed); by default tcCommandTables::RunChosenCommand. The window that
  // showed the menu sets one to run the command on itself.
  typedef std::function<void(const std::string& name, const std::vector<std::wstring>& arguments)> tCommandRunner;
  void SetCommandRunner(tCommandRunner runner) { m_runner = std::move(runner); }

  void OnRegisteredCommand(wxCommandEvent& evt);

 private:
  tcCommandTables m_tables;
  tCommandRunner m_runner;
};

// Appends one entry per item (submenus for items with children) and binds
// the entries' new ids on handler.
void tCreateCommandMenuItems2(wxMenu* menu, const std::vector<tcCommandItem>& items, tcEvtHandlerTest* handler);
// A new menu with the title and the items; appended to parent as a submenu
// when parent is given.
wxMenu* tCreateCommandSubmenu(wxMenu* parent, const std::wstring& title, const std::vector<tcCommandItem>& items,
                              tcEvtHandlerTest* handler);

// Menu item builders; labels go through ProcessMenuString. A bare bitmap
// name is looked up under "Images/Menu/" of the user data folder, then of
// the data folder; a name with "/" is used as given.
wxMenuItem* AppendMenuItem(wxMenu* menu, int id, const wxString& label, const wxString& help,
                           const wxString& bitmap = wxString(), bool check = false,
                           const wxString& checkedBitmap = wxString());
wxMenuItem* AppendCheckItem(wxMenu* menu, int id, const wxString& label, const wxString& help,
                            const wxString& bitmap = wxString(), const wxString& checkedBitmap = wxString());
wxMenuItem* AppendMenuItem2(wxMenu* menu, int id, const wxString& label, const wxBitmap& bitmap);
wxMenuItem* AppendMenuItem3(wxMenu* menu, int id, const std::wstring& label, const std::wstring& help,
                            const std::wstring& bitmap = std::wstring(), bool check = false,
                            const std::wstring& checkedBitmap = std::wstring());
wxMenuItem* tAppendMenuItem(wxMenu* menu, int id, const wxString& label, const wxString& help,
                            const wxString& bitmapPath);
// The full path AppendMenuItem loads a bitmap name from.
wxString tMenuBitmapPath(const wxString& name);
// The menu image of that name (none when it is empty or its file is missing).
wxBitmap tMenuBitmap(const wxString& name);


// Chooses the item of a menu the program shows as the user's click does
// (for the stress tester and tests, which choose without the pointer): its
// menu event, with the menu as its object, goes to the menu's own handler
// (its command items), then to the window's (its commands). True when a
// handler took it.
bool tChooseMenuItem(wxMenu* menu, wxWindow* window, int id);

class tcMenuHelper {
 public:
  // Shows the items as a popup menu at the mouse position and runs the
  // chosen one. Nothing without a window.
  static void PopupMenuHelper(wxWindow* window, const std::vector<tcCommandItem>& items, const std::wstring& title);
};
