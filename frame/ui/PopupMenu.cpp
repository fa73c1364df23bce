/*
 * Shows a wxMenu modally and turns the chosen item's command id back into its index by subtracting
 * the base added when the item was appended.
 */
#include "frame/ui/PopupMenu.h"

#include <wx/menu.h>
#include <wx/window.h>

#include "fendcore/log/Debug.h"
#include "common/CommandIds.h"
#include "frame/MenuPlan.h"

int tPopupMenu(wxWindow* window, const std::vector<std::wstring>& labels, const std::vector<uint32_t>* checks) {
  tcDebugInfo scope("tPopupMenu");
  if (!window) return -1;
  wxMenu menu(wxString(""));
  for (size_t i = 0; i < labels.size(); ++i) {
    const int id = frameid::kPopupFirst + (int)i;
    if (checks) {
      menu.AppendCheckItem(id, wxString(labels[i]), wxString());
      menu.Check(id, tPopupItemChecked(*checks, i));
    } else {
      menu.Append(id, wxString(labels[i]), wxString());
    }
  }
  int result = -1;
  wxEvtHandler* handler = new wxEvtHandler;
  handler->Bind(wxEVT_MENU, [&result](wxCommandEvent& e) {
    tcDebugInfo helper("tPopupMenuHelper");
    result = e.GetId() - frameid::kPopupFirst;
  });
  // The handler writes to the local result, so it must come off before this function returns.
  // Passing false leaves the deletion to us.
  window->PushEventHandler(handler);
  window->PopupMenu(&menu);
  window->PopEventHandler(false);
  delete handler;
  return result;
}
