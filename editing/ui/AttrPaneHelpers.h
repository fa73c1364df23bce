#pragma once
// What the attribute panes' files share (AttrPanes.cpp, AttrPane2.cpp): the
// scroll events they follow and the deferred destruction of row windows.
#include <wx/app.h>
#include <wx/event.h>

namespace attrpanes {

inline const wxEventTypeTag<wxScrollWinEvent> kScrollEvents[] = {
    wxEVT_SCROLLWIN_TOP,    wxEVT_SCROLLWIN_BOTTOM,   wxEVT_SCROLLWIN_LINEUP,     wxEVT_SCROLLWIN_LINEDOWN,
    wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE};

// Windows of rows go at the next idle time: a row may be replaced from
// inside an event of its own control.
template <class W>
void DestroyLater(W*& w) {
  if (!w) return;
  w->Hide();
  if (wxTheApp)
    wxTheApp->ScheduleForDestruction(w);
  else
    delete w;
  w = nullptr;
}

}  // namespace attrpanes
