#pragma once
// Placement of a section window's four areas (side panel, tree view with its
// header, notebook of editing panes, preview) as a pure function of the
// window's size, the shared proportions and the window count. The window
// (section/ui) applies the result; the repaired proportions go back into its
// members.

struct tsRect {
  tsRect() = default;
  tsRect(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const tsRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

struct tsSectionLayoutInput {
  // Client size; a negative value means it could not be read (both become 20).
  int clientW = -1, clientH = -1;
  // Number of open document windows and whether the main window has tabs.
  int numDocWindows = 1;
  bool frameHasTabs = false;
  int frameWidth = 0;  // the main window's width (for a side panel of 0)
  // Stored state, repaired by the computation.
  int sidePanelWidth = 140;
  double previewWidth = 0.55;
  double editPanelsHeight = 0.5;
  bool wasBeside = false;  // the stored mode before this layout
  // Panes.
  bool hasTree = true;
  bool hasTreeHeader = true;  // header panel and title exist
  int treeTitleHeight = 0;    // the title's best height
  bool wideToolsWindow = false;
  // The least width of the edit panels' column as the toolkit measures its
  // notebook (with the frame around it), 0 when unknown: the widest of its
  // pages' least widths and its tabs' row with the scroll arrows. However
  // far the user widens the side panel or the preview, the column keeps it
  // as long as the window has room: the preview gives way down to its
  // least, then the side panel down to 20 (for this layout; the stored
  // width and proportion are kept). Narrower, GTK drew the notebook wider
  // than its place, cut on the right, and printed a critical warning at
  // each layout.
  int leastNotebookWidth = 0;
  // The least width of the preview beside the tools as the toolkit
  // measures its toolbar (with the frame around it); the preview is never
  // narrower than that or 30 pixels, whichever is more.
  int leastPreviewWidth = 0;
};

struct tsSectionLayout {
  bool beside = true;
  bool modeChanged = false;  // the preview must be rebuilt
  // Repaired values (to be stored back).
  int sidePanelWidth = 0;
  double previewWidth = 0;
  double editPanelsHeight = 0;
  // Placements; the *Set flags tell which areas are placed.
  tsRect sidePanel, treeHeader, tree, notebook, preview;
  bool treeHeaderSet = false, treeSet = false;
};

// Beside when 1 or more than 2 document windows are open or the main window
// shows tabs; above when exactly two are tiled.
bool tSectionLayoutIsBeside(int numDocWindows, bool frameHasTabs);

tsSectionLayout tComputeSectionLayout(const tsSectionLayoutInput& in);

// Proportions from sash drags. The preview width: the dragged width over the
// client width minus max(side panel, 50), limited to 0.05..0.95; false (no
// change) when the client width is 0 or less.
bool tPreviewWidthFromDrag(int dragWidth, int clientW, int sidePanelWidth, double& out);
// The edit-panels height: the dragged height over the reference height
// (client height, minus a third of it in above mode with the tree view),
// limited to 0.05..0.95; false when there is no height to divide by.
bool tEditPanelsHeightFromDrag(int dragHeight, int clientH, bool above, bool hasTree, double& out);

// Repairs of the stored layout preferences when a window is built.
// The entry-list side panel's width on first start: room for long headwords.
constexpr int kDefaultSidePanelWidth = 280;
// The least width of the edit panels' column: GTK draws the notebook of the
// edit panels no narrower than its widest tab and its scroll arrows (168
// pixels with the default theme and font; narrower, it printed a critical
// warning at each layout), and the attribute pane lays its rows out down to
// 219 pixels before it scrolls sideways.
constexpr int kLeastEditPanelsWidth = 220;
int tRepairStoredSidePanelWidth(long stored);    // 0 or >10000 → kDefaultSidePanelWidth, <20 → 20
double tRepairStoredPreviewWidth(double stored);  // outside 0.05..0.95 → 0.55
double tRepairStoredEditHeight(double stored);    // outside 0.05..0.95 → 0.5
// Re-reads after a preference change (other windows' drags): nothing for
// a width of 0 or less, else limited to 20..10000; proportions limited to
// 0.05..0.95.
bool tClampSidePanelWidthOption(long value, int& out);
double tClampProportionOption(double value);

// Entry-list column width: a stored width between 20 and 2000 is used;
// otherwise column 1 gets 320 and column 0 the side-panel width minus 50,
// within 70..500.
int tEntryListColumnWidth(int column, long stored, int sidePanelWidth);
