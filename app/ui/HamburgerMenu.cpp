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
#include "app/ZVWindowList.h"
#include "app/ui/CommandMenus.h"
#include "common/CommandRegistry.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/log/Log.h"

int tAddQuickSettingsEntry(wxMenu* root, wxMenu* target, const std::string& name, bool checkable, bool checked,
                           tiCommandTarget* chooser, const std::wstring& label, const std::wstring& help) {
  if (!target) return wxID_NONE;
  tcCommandRegistry& registry = tCommands();
  const tsCommand* command = registry.Find(name);
  if (!command) {
    kwLog(L"Quick settings: no command %s", name.c_str());
    return wxID_NONE;
  }
  const int id = command->id;
  // Without a label of the menu's own, the command's from the catalogue
  // (its key, never the key itself).
  const bool own = !label.empty();
  wxMenuItem* item = target->Append(id, wxString(own ? label : tCommandLabel(*command)),
                                    wxString(own ? help : tCommandHelp(*command)),
                                    checkable ? wxITEM_CHECK : wxITEM_NORMAL);
  if (checkable && checked) item->Check(true);
  {
    tcCommandRegistry::tcTargetScope scope(registry, chooser);
    item->Enable(registry.Enabled(*command));
  }
  // The registry asks whether the chooser still lives when the entry is
  // chosen: an entry chosen before may have rebuilt the section windows.
  if (root)
    root->Bind(
        wxEVT_MENU,
        [chooser](wxCommandEvent& e) {
          if (tCommands().RunOn(e.GetId(), chooser) == teCommandRun::Unknown) e.Skip();
        },
        id);
  return id;
}

// Walks the menu depth first: A, a separator, a submenu of B and C, then D gives the ids of A, B,
// C, D.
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

namespace {

// section: the selected section window of the main window that shows the
// menu; its entries run on it.
void tFillHamburgerMenu(wxMenu* root, wxMenu* target, tcEvtHandlerTest* handler, CZVWindowBase* section,
                        const std::vector<tsHamburgerEntry>& entries) {
  for (const tsHamburgerEntry& e : entries) {
    switch (e.m_eKind) {
      case tsHamburgerEntry::kSeparator:
        target->AppendSeparator();
        break;
      case tsHamburgerEntry::kEntry:
        tAddQuickSettingsEntry(root, target, e.m_sCommand, e.m_bCheckable, e.m_bChecked,
                               dynamic_cast<tiCommandTarget*>(section), e.m_sLabel, e.m_sHelp);
        break;
      case tsHamburgerEntry::kSubmenu: {
        wxMenu* sub = new wxMenu;
        tFillHamburgerMenu(root, sub, handler, section, e.m_aChildren);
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
        if (tcSectionWindowOps* w = tSectionOps(section)) w->PopulateAttributesMenu(sub, handler);
        target->AppendSubMenu(sub, wxString(e.m_sLabel), wxString());
        break;
      }
    }
  }
}

}  // namespace

void tcController::PopulateHamburgerMenuItems(wxMenu* menu, tcEvtHandlerTest* handler, CZVWindowBase* section) {
  if (!menu || !handler) return;
  // The entries show their registered commands (registered again: a plan
  // entry may have come or gone since).
  tRegisterQuickSettingsCommands(tCommands());
  // The entries are greyed as they would run: on the section window.
  tcCommandRegistry::tcTargetScope scope(tCommands(), dynamic_cast<tiCommandTarget*>(section));
  tFillHamburgerMenu(menu, menu, handler, section, tHamburgerMenuPlan(section));
}

void tcController::PopupHamburgerMenu(wxWindow* owner, CZVWindowBase* section) {
  tcLog::LogStr("HAMBURGERMENU");
  // What the menu's window routes (the configuration submenus' entries)
  // runs on the section window too while the menu shows.
  tcCommandRegistry::tcTargetScope scope(tCommands(), dynamic_cast<tiCommandTarget*>(section));
  tcEvtHandlerTest* handler = new tcEvtHandlerTest;
  if (owner) owner->PushEventHandler(handler);
  wxMenu* menu = new wxMenu;
  menu->AppendSeparator();
  PopulateHamburgerMenuItems(menu, handler, section);
  menu->AppendSeparator();
  tAddQuickSettingsEntry(menu, menu, kQuickSettingsCancel, false, false, nullptr);

  if (tIsStressTestRunning()) {
    // An entry that waits for the user (the print dialog) would hold the
    // run there: it is not chosen.
    const std::vector<int> ids = tMenuCommandIdsNotWaiting(menu);
    for (int i = 0; i < 5 && !ids.empty(); ++i) {
      const int id = ids[std::rand() % ids.size()];
      tcLog::LogStr("HamburgerMenu.ProcessEvent");
      // Entries of the configuration submenus are routed by the handler on
      // the menu's window rather than by the menu.
      tChooseMenuItem(menu, owner, id);
      tcLog::LogStr("HamburgerMenu.ProcessEvent done");
    }
  } else if (owner && !(tApp() && tApp()->GetNoUserInteraction())) {
    owner->PopupMenu(menu);
  }

  if (owner) owner->RemoveEventHandler(handler);
  delete menu;
  delete handler;
}
