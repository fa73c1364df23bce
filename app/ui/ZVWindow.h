#pragma once
// The base panel of every document window. The window list and the
// window-independent operations are CZVWindowBase's (app/ZVWindowList.h).
#include <wx/panel.h>

#include "app/ZVWindowList.h"

class CZVWindow : public wxPanel, public CZVWindowBase {
 public:
  CZVWindow(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
            const wxString& name = wxASCII_STR(wxPanelNameStr));

  // The panel behind a listed window, or null for another kind of window.
  static CZVWindow* FromBase(CZVWindowBase* w) { return dynamic_cast<CZVWindow*>(w); }

  // Logs "OnSetFocus", tells the window, and lets default handling go on.
  void OnSetFocus(wxFocusEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};
