/*
 * Routes the panel's focus event to OnZVSetFocus, then skips it so that the default focus handling
 * still runs.
 */
#include "app/ui/ZVWindow.h"

#include "fendcore/log/Log.h"

wxBEGIN_EVENT_TABLE(CZVWindow, wxPanel)
  EVT_SET_FOCUS(CZVWindow::OnSetFocus)
wxEND_EVENT_TABLE()

CZVWindow::CZVWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                     const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {}

void CZVWindow::OnSetFocus(wxFocusEvent& event) {
  tcLog::LogStr("OnSetFocus", true);
  OnZVSetFocus();
  event.Skip();
}
