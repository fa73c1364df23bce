#pragma once
// A dialog's stored position and size: the four integers "x", "y", "w" and
// "h" in the group of the settings store that the caller has selected
// (for example "/Find/WindowSize"). The window wrappers are in
// frame/ui/WindowPosition.h; where a dialog goes is tComputeWindowPosition
// (frame/FrameLayout.h). wxBase only.
#include "frame/FrameLayout.h"

class wxConfigBase;

// The stored values of the current group; a missing or unreadable key
// stays unset. Nothing without a store.
tsStoredGeometry tReadStoredGeometry(wxConfigBase* config);
// Writes each of the four values into the current group, except negative
// ones (a window partly off the screen keeps its last good value).
void tWriteStoredGeometry(wxConfigBase* config, int x, int y, int w, int h);
