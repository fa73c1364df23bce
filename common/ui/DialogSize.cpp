/*
 * Passes the screen's current pixel size to the shared dialog sizing rules.
 */
#include "common/ui/DialogSize.h"

#include <wx/settings.h>

#include <algorithm>

#include "common/TextProbes.h"

namespace {
// GetMetric returns -1 for a metric it can't supply; without the floor the cast would turn that
// into a huge size.
unsigned Screen(wxSystemMetric m) { return static_cast<unsigned>(std::max(wxSystemSettings::GetMetric(m), 0)); }
}  // namespace

unsigned tCalcDialogHeight(double fraction, unsigned minimum) {
  return tCalcDialogHeightFor(Screen(wxSYS_SCREEN_Y), fraction, minimum);
}

unsigned tCalcDialogWidth(double fraction, unsigned minimumHeight, double aspect) {
  return tCalcDialogWidthFor(Screen(wxSYS_SCREEN_X), Screen(wxSYS_SCREEN_Y), fraction, minimumHeight, aspect);
}
