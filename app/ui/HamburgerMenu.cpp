#include "app/ui/HamburgerMenu.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <cstdlib>

#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/DocController.h"
#include "app/HamburgerMenu.h"
#include "app/SectionWindowOps.h"
#include "app/ui/CommandMenus.h"
#include "common/CommandRegistry.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/log/Log.h"

int tAddQuickSettingsEntry(wxMenu* root, wxMenu* target, const std::string& name, bool checkable, bool checked) {
  if (!target) return wxID_NONE;
  tcCommandRegistry& registry = tCommands();
  const tsCommand* command = registry.Find(name);
  if (!command) {
    kwLog(L"Quick settings: no command %s", name.c_str());
    return wxID_NONE;
  }
  const int id = command->id;
  wxMenuItem* item = target->Append(id, wxString(command->label), wxString(command->help),
                                    checkable ? wxITEM_CHECK : wxITEM_NORMAL);
  if (checkable && checked) item->Check(true);
  item->Enable(registry.Enabled(*command));
  if (root)
    root->Bind(
        wxEVT_MENU,
        [](wxCommandEvent& e) {
          if (tCommands().Run(e.GetId(), true) == teCommandRun::Unknown) e.Skip();
        },
        id);
  return id;
}

std::vector<int> tMenuCommandIds(wxMenu* menu) {
  std::vector<int> ids;
  if (!menu) return ids;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    if (item->IsSubMenu()) {
      const std::vector<int> sub = tMenuCommandIds(item->GetSubMenu());
      ids.insert(ids.end(), sub.begin(), sub.end());
    } else {
      ids.push_back(item->GetId());
    }
  }
  return ids;
}

std::vector<int> tMenuCommandIdsNotWaiting(wxMenu* menu) {
  std::vector<int> ids;
  for (int id : tMenuCommandIds(menu)) {
    const tsCommand* command = tCommands().Find(id);
    if (!command || !command->popup) ids.push_back(id);
  }
  return ids;
}

wxWindow* tMainWxWindow() {
  tcController* c = tController();
  if (wxWindow* w = c ? dynamic_cast<wxWindow*>(c->GetFrame()) : nullptr) return w;
  return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

namespace {

void tFillHamburgerMenu(wxMenu* root, wxMenu* target, tcEvtHandlerTest* handler,
                        const std::vector<tsHamburgerEntry>& entries) {
  for (const tsHamburgerEntry& e : entries) {
    switch (e.m_eKind) {
      case tsHamburgerEntry::kSeparator:
        target->AppendSeparator();
        break;
      case tsHamburgerEntry::kEntry:
        tAddQuickSettingsEntry(root, target, e.m_sCommand, e.m_bCheckable, e.m_bChecked);
        break;
      case tsHamburgerEntry::kSubmenu: {
        wxMenu* sub = new wxMenu;
        tFillHamburgerMenu(root, sub, handler, e.m_aChildren);
        target->AppendSubMenu(sub, wxString(e.m_sLabel), wxString());
        break;
      }
      case tsHamburgerEntry::kTreeViewItems: {
        wxMenu* sub = new wxMenu;
        tCreateCommandMenuItems2(sub, e.m_aItems, handler);
        target->AppendSubMenu(sub, wxString(e.m_sLabel), wxString());
        break;
      }
      case tsHamburgerEntry::kAttributesMenu: {
        wxMenu* sub = new wxMenu;
        if (tcSectionWindowOps* w = tSectionOps(tSelectedSectionWindow())) w->PopulateAttributesMenu(sub, handler);
        target->AppendSubMenu(sub, wxString(e.m_sLabel), wxString());
        break;
      }
    }
  }
}

}  // namespace

void tcController::PopulateHamburgerMenuItems(wxMenu* menu, tcEvtHandlerTest* handler) {
  if (!menu || !handler) return;
  // The entries show their registered commands (registered again: a plan
  // entry may have come or gone since).
  tRegisterQuickSettingsCommands(tCommands());
  tFillHamburgerMenu(menu, menu, handler, tHamburgerMenuPlan());
}

void tcController::PopupHamburgerMenu() {
  tcLog::LogStr("HAMBURGERMENU");
  wxWindow* main = tMainWxWindow();
  tcEvtHandlerTest* handler = new tcEvtHandlerTest;
  if (main) main->PushEventHandler(handler);
  wxMenu* menu = new wxMenu;
  menu->AppendSeparator();
  PopulateHamburgerMenuItems(menu, handler);
  menu->AppendSeparator();
  tAddQuickSettingsEntry(menu, menu, kQuickSettingsCancel, false, false);

  if (tIsStressTestRunning()) {
    // An entry that waits for the user (the print dialog) would hold the
    // run there: it is not chosen.
    const std::vector<int> ids = tMenuCommandIdsNotWaiting(menu);
    for (int i = 0; i < 5 && !ids.empty(); ++i) {
      const int id = ids[std::rand() % ids.size()];
      tcLog::LogStr("HamburgerMenu.ProcessEvent");
      // Entries of the configuration submenus are routed by the handler on
      // the main window rather than by the menu.
      tChooseMenuItem(menu, main, id);
      tcLog::LogStr("HamburgerMenu.ProcessEvent done");
    }
  } else if (main && !(tApp() && tApp()->GetNoUserInteraction())) {
    main->PopupMenu(menu);
  }

  if (main) main->RemoveEventHandler(handler);
  delete menu;
  delete handler;
}
