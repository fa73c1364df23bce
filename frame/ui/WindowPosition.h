#pragma once
// Where dialogs go and how they remember it: read, write and repair a
// window's position and size in a group of the settings store that the
// caller has selected. GUI thread.
class wxConfigBase;
class wxWindow;

// The geometry for a dialog over parent: centred on the parent at the
// default size unless the store says otherwise; sizes at least half the
// default and at most the display's work area; positions off the work area
// replaced (see tComputeWindowPosition). A default of 0 or less is
// reported as a failed assertion.
void tReadWindowPosition(wxWindow* parent, wxConfigBase* config, int& x, int& y, int& w, int& h, int defaultW,
                         int defaultH);
// Stores the window's current position and size (negative values are not
// written).
void tWriteWindowPosition(wxConfigBase* config, wxWindow* window);
// Moves a window whose x or y is 0 or less so that both are at least 1.
void tFixWindowPosition(wxWindow* window);
