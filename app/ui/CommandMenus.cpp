/*
 * Builds wxWidgets menus from command lists and carries a chosen entry back to its command. A list
 * is first planned into entries, then tFillMenu makes the items and records each item's id in the
 * handler's tables, where OnRegisteredCommand looks it up when the menu event arrives. The popup
 * helper keeps such a handler on the window just while the menu is open. The append functions
 * serve menus put together by hand and share the picture lookup.
 */
#include "app/ui/CommandMenus.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/window.h>

#include "common/CommandRegistry.h"
#include "common/MenuStrings.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/System.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"

// Turns the event's id back into a command name and arguments. An id missing from the tables is
// skipped, so that other handlers still get the event.
void tcEvtHandlerTest::OnRegisteredCommand(wxCommandEvent& evt) {
  const auto it = m_tables.GetCommands().find(evt.GetId());
  if (it == m_tables.GetCommands().end()) {
    evt.Skip();
    return;
  }
  // After the popup menu has closed: the command may rebuild the window
  // that showed the menu.
  const std::string name = it->second;
  const std::vector<std::wstring> arguments = m_tables.GetCommandArguments(evt.GetId());
  const tCommandRunner runner = m_runner;
  // Captures copies, not the handler: PopupMenuHelper deletes the handler as soon as the menu has
  // closed, which can be before the queued call runs. Without an application object there is no
  // queue, and the command runs at once.
  auto run = [runner, name, arguments] {
    if (runner)
      runner(name, arguments);
    else
      tcCommandTables::RunChosenCommand(name, arguments);
  };
  if (wxTheApp)
    wxTheApp->CallAfter(run);
  else
    run();
}

namespace {

// Adds the entries in order and calls itself for submenus, passing the same handler, so one set of
// tables covers the whole tree. With a null handler the items appear but nothing is bound to them.
void tFillMenu(wxMenu* menu, const std::vector<tsCommandMenuEntry>& entries, tcEvtHandlerTest* handler) {
  for (const tsCommandMenuEntry& e : entries) {
    switch (e.m_eKind) {
      case tsCommandMenuEntry::kSeparator:
        menu->AppendSeparator();
        continue;
      case tsCommandMenuEntry::kSubmenu: {
        wxMenu* sub = new wxMenu(wxString(e.m_sTitle));
        tFillMenu(sub, e.m_aChildren, handler);
        menu->Append(wxID_ANY, wxString(e.m_sText), sub, wxString());
        continue;
      }
      default:
        break;
    }
    const bool check = e.m_eKind == tsCommandMenuEntry::kCheck;
    // wxID_ANY makes wxWidgets pick a fresh id, which is read back below to tie the entry to its
    // command.
    wxMenuItem* item = new wxMenuItem(menu, wxID_ANY, wxString(e.m_sText), wxString(e.m_sHelp),
                                      check ? wxITEM_CHECK : wxITEM_NORMAL);
    if (!e.m_sIcon.empty()) {
      if (wxFileName::FileExists(e.m_sIcon)) {
        wxImage img;
        // A file that exists but does not decode leaves the entry without a picture and still
        // usable; just a missing file is logged here.
        if (img.LoadFile(wxString(e.m_sIcon), wxBITMAP_TYPE_PNG)) item->SetBitmap(wxBitmap(img));
      } else {
        kwLog(L"WARNING: Image file not found: %ls", e.m_sIcon.c_str());
      }
    }
    menu->Append(item);
    if (check && e.m_bChecked) item->Check(true);
    if (e.m_eBinding == tBindCommand) {
      // Greyed while its command may not run, or not with the row's
      // arguments (a row of no selected documents).
      tcCommandRegistry& registry = tCommands();
      const tsCommand* command = registry.Find(e.m_pItem->m_sCommand);
      // A name the registry does not know gives null, and the entry is greyed as well.
      item->Enable(command && registry.EnabledWith(*command, tsCommandArguments(e.m_pItem->m_aParameters)));
    }
    if (handler) {
      const int id = item->GetId();
      tBindCommandEntry(handler->GetTables(), id, e);
      // Bound for this id alone, and only for command entries; entries with another binding go no
      // further than the tables.
      if (e.m_eBinding == tBindCommand) handler->Bind(wxEVT_MENU, &tcEvtHandlerTest::OnRegisteredCommand, handler, id);
    }
  }
}

}  // namespace

void tCreateCommandMenuItems2(wxMenu* menu, const std::vector<tcCommandItem>& items, tcEvtHandlerTest* handler) {
  if (!menu) return;
  // The plan is a temporary that lives until tFillMenu returns, so the references to its entries
  // hold throughout the fill.
  tFillMenu(menu, tPlanCommandMenu(items, tGetOSVersion()), handler);
}

// With a parent, the new menu is attached and belongs to it, and the returned pointer is only for
// further use. With a null parent the caller owns the menu.
wxMenu* tCreateCommandSubmenu(wxMenu* parent, const std::wstring& title, const std::vector<tcCommandItem>& items,
                              tcEvtHandlerTest* handler) {
  wxMenu* menu = new wxMenu(wxString(title));
  tCreateCommandMenuItems2(menu, items, handler);
  if (parent) parent->Append(wxID_ANY, wxString(title), menu, wxString());
  return menu;
}

// Finds the file for a picture name. A name containing "/" is taken as a path already. Otherwise a
// file in the user's data folder wins over the program's: "Open.png" gives sAppDataPath +
// "/Images/Menu/Open.png" if that exists, else the same name under sDataPath. That last path is
// returned without a check, so loading may still fail.
wxString tMenuBitmapPath(const wxString& name) {
  if (name.Contains("/")) return name;
  const wxString user = wxString(g_AppFolders.sAppDataPath) + "/Images/Menu/" + name;
  if (wxFileName::FileExists(user)) return user;
  wxFileName f(wxString(g_AppFolders.sDataPath), "");
  return f.GetPathWithSep() + "Images/Menu/" + name;
}

namespace {
// Missing and undecodable files both give an invalid bitmap, which callers can detect with IsOk.
wxBitmap tLoadPNG(const wxString& path) {
  wxImage img;
  if (wxFileName::FileExists(path) && img.LoadFile(path, wxBITMAP_TYPE_PNG)) return wxBitmap(img);
  return wxBitmap();
}
}  // namespace

wxBitmap tMenuBitmap(const wxString& name) { return name.empty() ? wxBitmap() : tLoadPNG(tMenuBitmapPath(name)); }

// Runs the label through ProcessMenuString, resolves the picture name with tMenuBitmapPath and
// returns the item, which the menu owns. A null menu gives null.
wxMenuItem* AppendMenuItem(wxMenu* menu, int id, const wxString& label, const wxString& help, const wxString& bitmap,
                           bool check, const wxString& checkedBitmap) {
  if (!menu) return nullptr;
  wxMenuItem* item = new wxMenuItem(menu, id, wxString(ProcessMenuString(label.ToStdWstring())), help,
                                    check ? wxITEM_CHECK : wxITEM_NORMAL);
  if (!bitmap.empty()) {
    const wxString path = tMenuBitmapPath(bitmap);
    const wxBitmap first = tLoadPNG(path);
    if (check && !checkedBitmap.empty()) {
#ifdef __WXMSW__
      // Cuts the name off the path to get the folder where the first picture was found, so both
      // pictures come from the same place. For "A.png" found at "/d/Images/Menu/A.png" this leaves
      // "/d/Images/Menu/". If the name was itself a path, nothing is left and checkedBitmap is
      // used as it stands.
      const wxString folder = path.Left(path.length() - bitmap.length());
      // SetBitmaps takes the checked picture first, then the unchecked one.
      item->SetBitmaps(tLoadPNG(folder + checkedBitmap), first);
#else
      item->SetBitmap(first);  // this platform shows one bitmap per entry
#endif
    } else if (first.IsOk()) {
      item->SetBitmap(first);
    }
  }
  menu->Append(item);
  return item;
}

wxMenuItem* AppendCheckItem(wxMenu* menu, int id, const wxString& label, const wxString& help, const wxString& bitmap,
                            const wxString& checkedBitmap) {
  return AppendMenuItem(menu, id, label, help, bitmap, true, checkedBitmap);
}

// Uses the label as given, without ProcessMenuString, and takes a bitmap already loaded.
wxMenuItem* AppendMenuItem2(wxMenu* menu, int id, const wxString& label, const wxBitmap& bitmap) {
  if (!menu) return nullptr;
  wxMenuItem* item = new wxMenuItem(menu, id, label, wxString());
  if (bitmap.IsOk()) item->SetBitmap(bitmap);
  menu->Append(item);
  return item;
}

wxMenuItem* AppendMenuItem3(wxMenu* menu, int id, const std::wstring& label, const std::wstring& help,
                            const std::wstring& bitmap, bool check, const std::wstring& checkedBitmap) {
  return AppendMenuItem(menu, id, wxString(label), wxString(help), wxString(bitmap), check, wxString(checkedBitmap));
}

// Unlike AppendMenuItem, loads the picture from exactly the path given, with no folder lookup.
wxMenuItem* tAppendMenuItem(wxMenu* menu, int id, const wxString& label, const wxString& help,
                            const wxString& bitmapPath) {
  if (!menu) return nullptr;
  wxMenuItem* item = new wxMenuItem(menu, id, wxString(ProcessMenuString(label.ToStdWstring())), help);
  if (!bitmapPath.empty()) {
    const wxBitmap bmp = tLoadPNG(bitmapPath);
    if (bmp.IsOk()) item->SetBitmap(bmp);
  }
  menu->Append(item);
  return item;
}

void tcMenuHelper::PopupMenuHelper(wxWindow* window, const std::vector<tcCommandItem>& items,
                                   const std::wstring& title) {
  tcDebugInfo scope("tcMenuHelper::PopupMenuHelper");
  if (!window) return;
  tcEvtHandlerTest* handler = new tcEvtHandlerTest;
  // On top of the window's handlers while the menu is open, so the choice reaches it first.
  window->PushEventHandler(handler);
  wxMenu* menu = new wxMenu(wxString(title));
  tCreateCommandMenuItems2(menu, items, handler);
  window->PopupMenu(menu);
  // False leaves the handler's deletion to this function; it must be off the window's handler
  // chain before it is deleted.
  window->PopEventHandler(false);
  delete menu;
  delete handler;
}

// Sends the event a user's choice of this id would raise, first to the menu, then to the window's
// handler chain, including pushed handlers. A handler that skips the event counts as not having
// taken it, so the window still gets its turn.
bool tChooseMenuItem(wxMenu* menu, wxWindow* window, int id) {
  wxCommandEvent choose(wxEVT_MENU, id);
  choose.SetEventObject(menu);
  if (menu && menu->ProcessEvent(choose)) return true;
  return window && window->GetEventHandler()->ProcessEvent(choose);
}

