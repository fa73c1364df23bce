#pragma once
// Geometry of the main window's client area: how the section windows, the
// tab strip and dialogs are placed. Pure functions, so that the window code
// only applies what they compute.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "section/SectionLayout.h"

class tcDocument;

// Whether the open document is shown with a tab strip: more than two
// sections always, exactly two when the user chose tabs.
bool tFrameUsesTabs(bool documentOpen, int numSections, bool tabbedMode);

// Places of n section windows in a client area of w x h:
//   one window: the whole area;
//   side by side (no strip): equal columns with a 2-pixel margin, the last
//     column taking the remainder of the integer division;
//   tabbed (stripHeight >= 0): every window below the strip, whose height is
//     taken as at least 23.
std::vector<tsRect> tFrameSectionRects(int w, int h, int n, int stripHeight = -1);

// Height of the tab strip for a font of the given pixel height.
int tFrameTabStripHeight(int fontPixelHeight);

// The stored selected section, when it names one of the windows (negative
// values included as unsigned), else 0.
int tFrameRepairSelectedSection(long stored, int numWindows);

// Width of each of n tabs on a strip cw pixels wide: (cw - 20) / n within
// 40..300.
int tTabWidth(int controlWidth, size_t numTabs);
// The tab under (mx, my): the first drawn rectangle that holds the point
// (edges included); -1 when none does or the index names no label.
int tTabHitTest(const std::map<unsigned, tsRect>& rects, int mx, int my,
                size_t numLabels);

// The tab title of section i: "%d. " + name + " [lang]" (the language only
// when set); empty without a document or for an index out of range.
std::wstring tFrameTabTitle(const tcDocument* doc, int i);

// Where a dialog goes: centred on its parent with the default size, unless a
// stored position and size say otherwise; sizes are raised to half the
// default and capped to the work area, positions off the work area are
// replaced by the parent-centred ones (and then by the work-area-centred
// ones).
struct tsStoredGeometry {
  std::optional<int> x, y, w, h;
};
tsRect tComputeWindowPosition(int workWidth, int workHeight,
                                   const tsRect& parent,
                                   const tsStoredGeometry& stored,
                                   int defaultWidth, int defaultHeight);

// A position with x or y at 0 or below moved to at least 1.
void tFixWindowPositionValues(int& x, int& y);
