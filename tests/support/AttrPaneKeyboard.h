#pragma once
// A keyboard user going through the attribute pane's fields with Tab or
// Shift+Tab, as the display delivers the keys: where each key took the
// keyboard, and whether that window shows whole in the pane.
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/ui/TextCtrl.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "support/WxTestEnvironment.h"

namespace uitest {

// The pane's windows that take the keyboard, in its rows' order: each
// row's enabled field (a group's members first) and browse button.
inline std::vector<wxWindow*> PaneKeyboardOrder(const CAttributes1* f1) {
  std::vector<wxWindow*> order;
  const auto add = [&order](const tsAttrControl& c) {
    wxWindow* field = c.pText ? static_cast<wxWindow*>(c.pText)
                      : c.pXML ? static_cast<wxWindow*>(c.pXML)
                      : c.pCombo ? static_cast<wxWindow*>(c.pCombo)
                                 : static_cast<wxWindow*>(c.pChoice);
    if (field && field->IsEnabled()) order.push_back(field);
    if (c.pBrowse) order.push_back(c.pBrowse);
  };
  for (const tsAttrControl& r : f1->GetRows()) {
    for (const tsAttrControl& m : r.members) add(m);
    add(r);
  }
  return order;
}

// Presses Tab (Shift+Tab when back) keys times from the window that has
// the keyboard in top, and tells what went wrong: a key that left the
// pane's windows (order) or moved nothing, a window it reached that does
// not show whole in the pane's client area or is drawn elsewhere than the
// pane put it, rows scrolled sideways (a label cut at the pane's left
// edge). shot(n) is called after the nth key. Every window reached goes
// into reached.
inline std::string TabThroughPane(wxWindow* top, CAttributes1* f1, const std::vector<wxWindow*>& order, size_t keys,
                                  bool back, std::set<wxWindow*>& reached,
                                  const std::function<void(size_t)>& shot = nullptr) {
  const auto where = [](const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
  };
  const auto name = [](const wxWindow* w) {
    return w ? wxString(w->GetClassInfo()->GetClassName()).utf8_string() : std::string("nothing");
  };
  const std::string key = back ? "Shift+Tab " : "Tab ";
  std::string faults;
  for (size_t i = 0; i < keys; ++i) {
    // The toolkit's focus: wxWidgets sees none for a choice.
    wxWindow* before = ToolkitFocusIn(top);
    wxUIActionSimulator().Char(WXK_TAB, back ? wxMOD_SHIFT : wxMOD_NONE);
    if (!PumpUntil([&] { return ToolkitFocusIn(top) != before; }, 5000))
      return faults + key + std::to_string(i + 1) + " left the keyboard in the " + name(before) + "\n";
    wxWindow* now = ToolkitFocusIn(top);
    const auto at = std::find(order.begin(), order.end(), now);
    if (at == order.end()) return faults + key + std::to_string(i + 1) + " took the keyboard to a " + name(now) + "\n";
    reached.insert(now);
    if (!RunPosted(5000)) return faults + key + std::to_string(i + 1) + ": what the pane posted did not run\n";
    const std::string field = key + std::to_string(i + 1) + ": the " + name(now) + " #" +
                              std::to_string(at - order.begin());
    const wxRect shown(wxPoint(0, 0), f1->GetClientSize());
    const wxRect r = now->GetRect();
    if (!shown.Contains(r))
      faults += field + " at " + where(r) + " in a client area of " + where(shown) + "\n";
    if (!PumpUntil([&] { return ToolkitRect(now) == now->GetRect(); }, 5000))
      faults += field + " put at " + where(r) + " is drawn at " + where(ToolkitRect(now)) + "\n";
    // The rows never scroll sideways: no label starts left of the pane.
    for (const wxWindow* c : f1->GetChildren())
      if (c->IsShown() && c->GetRect().x < 0) {
        faults += field + ": the rows are scrolled sideways by " + std::to_string(-c->GetRect().x) + "\n";
        break;
      }
    if (shot) shot(i + 1);
  }
  return faults;
}

}  // namespace uitest
