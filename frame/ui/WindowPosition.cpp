/*
 * Gathers the live values that the geometry rules need, namely the display's work area, the
 * parent's screen rectangle and the stored numbers, and hands them to functions that work on plain
 * numbers. Reading passes the result back through four references, while writing and repairing act
 * on the window itself.
 */
#include "frame/ui/WindowPosition.h"

#include <wx/confbase.h>
#include <wx/display.h>
#include <wx/window.h>

#include "frame/FrameLayout.h"
#include "frame/WindowPosition.h"

namespace {
// The work area of the display that shows the window (the first display
// when it shows on none).
wxRect WorkArea(const wxWindow* window) {
  int index = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
  if (index == wxNOT_FOUND) index = 0;
  return wxDisplay(static_cast<unsigned>(index)).GetClientArea();
}
}  // namespace

void tReadWindowPosition(wxWindow* parent, wxConfigBase* config, int& x, int& y, int& w, int& h, int defaultW,
                         int defaultH) {
  const wxRect work = WorkArea(parent);
  tsRect p{0, 0, 0, 0};
  if (parent) {
    const wxRect r = parent->GetScreenRect();
    p = tsRect{r.x, r.y, r.width, r.height};
  }
  const tsRect r = tComputeWindowPosition(work.width, work.height, p, tReadStoredGeometry(config), defaultW, defaultH);
  x = r.x;
  y = r.y;
  w = r.w;
  h = r.h;
}

void tWriteWindowPosition(wxConfigBase* config, wxWindow* window) {
  if (!config || !window) return;
  const wxRect r = window->GetRect();
  tWriteStoredGeometry(config, r.x, r.y, r.width, r.height);
}

void tFixWindowPosition(wxWindow* window) {
  if (!window) return;
  int x = 0, y = 0;
  window->GetPosition(&x, &y);
  // A window at 0, 50 fails this test and is moved; one at 1, 1 stays put.
  if (x > 0 && y > 0) return;
  tFixWindowPositionValues(x, y);
  window->Move(x, y);
}
