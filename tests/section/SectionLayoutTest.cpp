#include <gtest/gtest.h>

#include <algorithm>

#include "section/SectionLayout.h"

namespace {

tsRect Rc(int x, int y, int w, int h) { return tsRect(x, y, w, h); }

tsSectionLayoutInput Base() {
  tsSectionLayoutInput in;
  in.clientW = 1000;
  in.clientH = 600;
  in.sidePanelWidth = 200;
  in.previewWidth = 0.5;
  in.editPanelsHeight = 0.5;
  in.treeTitleHeight = 16;
  in.frameWidth = 1200;
  return in;
}

// The widths laid out: the side panel at the left, the notebook right of
// it, the preview ending at the window's right edge.
void ExpectWidths(const tsSectionLayout& l, int side, int preview, int notebook, int right) {
  EXPECT_EQ(l.sidePanel.w, side);
  EXPECT_EQ(l.preview.w, preview);
  EXPECT_EQ(l.notebook.x, side);
  EXPECT_EQ(l.notebook.w, notebook);
  EXPECT_EQ(l.preview.x + l.preview.w, right);
}

TEST(SectionLayout, BesideWithTreeStacksTreeOverNotebookAndPreviewAtRight) {
  tsSectionLayout l = tComputeSectionLayout(Base());
  EXPECT_TRUE(l.beside);
  // R = 800, preview 400 at x 600, middle column 400 wide.
  EXPECT_EQ(l.sidePanel, Rc(0, 0, 200, 600));
  EXPECT_EQ(l.treeHeader, Rc(200, 0, 400, 16));
  EXPECT_EQ(l.tree, Rc(200, 16, 400, 284));
  EXPECT_EQ(l.notebook, Rc(200, 300, 400, 300));
  EXPECT_EQ(l.preview, Rc(600, 0, 400, 600));

  tsSectionLayoutInput wide = Base();
  wide.wideToolsWindow = true;
  l = tComputeSectionLayout(wide);
  EXPECT_EQ(l.notebook, Rc(200, 300, 800, 300));
  EXPECT_EQ(l.preview, Rc(600, 0, 400, 300));
}

// One window in a narrow main window: the side panel and the preview give
// way in proportion to what each has above its least, so that the tree and
// the edit panels keep their least width; their stored widths are kept. A
// side panel the user widened past its first width keeps it, the preview
// alone giving way, and a wider window keeps the preview's proportion
// (PreviewWidthBounds).
TEST(SectionLayout, BesideInANarrowWindowKeepsTheEditPanelsLeastWidth) {
  struct Case {
    int clientW;
    bool hasTree;
    int storedSide;
    int side, preview, middle;  // as laid out
  };
  const Case cases[] = {
      // A main window 640 wide: 280 and 195 before, the middle 161.
      {636, true, kDefaultSidePanelWidth, 244, 172, kLeastEditPanelsWidth},
      {636, false, kDefaultSidePanelWidth, 244, 172, kLeastEditPanelsWidth},
      // 280 and 63 before, the middle 53.
      {396, true, kDefaultSidePanelWidth, 132, 44, kLeastEditPanelsWidth},
      // Laid out 320 wide: the preview has nothing above its least.
      {300, true, kDefaultSidePanelWidth, 90, 10, kLeastEditPanelsWidth},
      // A side panel made narrower gives way the same.
      {636, true, 200, 190, 226, kLeastEditPanelsWidth},
      // The entry list widened by the user: the preview goes to its least.
      {636, true, 400, 400, 30, 206},
      // Room enough: as before.
      {860, true, kDefaultSidePanelWidth, 280, 319, 261},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clientW << " wide, the side panel stored " << c.storedSide);
    tsSectionLayoutInput in = Base();
    in.clientW = c.clientW;
    in.hasTree = c.hasTree;
    in.sidePanelWidth = c.storedSide;
    in.previewWidth = 0.55;
    const tsSectionLayout l = tComputeSectionLayout(in);
    ExpectWidths(l, c.side, c.preview, c.middle, std::max(c.clientW, 320));
    EXPECT_EQ(l.notebook.x + l.notebook.w, l.preview.x);
    if (c.hasTree) EXPECT_EQ(l.tree.w, l.notebook.w);
    EXPECT_EQ(l.sidePanelWidth, c.storedSide);
    EXPECT_DOUBLE_EQ(l.previewWidth, 0.55);
  }
}

// The least widths of the notebook and of the preview as the window
// measures them in the toolkit: however far the user widens the entry
// list, the notebook keeps its least width, the preview beside giving way
// first down to its own least, then the side panel; in the wide tools
// window the notebook spans the width right of the side panel, and with
// two tiled windows the notebook spans it too. With room enough nothing
// moves, and the stored width and proportion are kept.
TEST(SectionLayout, TheNotebookKeepsItsLeastWidthHoweverWideTheEntryList) {
  struct Case {
    const char* what;
    int storedSide;
    int leastNotebook;
    bool wideTools;
    int windows;
    int side, preview, notebook;  // as laid out
  };
  const Case cases[] = {
      {"the entry list dragged to the window's edge", 1200, 206, false, 1, 951, 43, 206},
      {"the entry list wide, the preview at its least", 900, 290, false, 1, 867, 43, 290},
      {"the entry list wide, the preview giving way", 900, 206, false, 1, 900, 80, 220},
      {"room enough", 400, 290, false, 1, 400, 440, 360},
      {"the wide tools window", 1200, 290, true, 1, 910, 43, 290},
      {"two tiled windows", 1200, 290, false, 2, 910, 290, 290},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tsSectionLayoutInput in = Base();
    in.clientW = 1200;
    in.sidePanelWidth = c.storedSide;
    in.previewWidth = 0.55;
    in.wideToolsWindow = c.wideTools;
    in.numDocWindows = c.windows;
    in.leastNotebookWidth = c.leastNotebook;
    in.leastPreviewWidth = 43;
    const tsSectionLayout l = tComputeSectionLayout(in);
    ExpectWidths(l, c.side, c.preview, c.notebook, 1200);
    EXPECT_EQ(l.sidePanelWidth, std::min(c.storedSide, 1160));
    EXPECT_DOUBLE_EQ(l.previewWidth, 0.55);
  }
}

TEST(SectionLayout, BesideWithoutTree) {
  tsSectionLayoutInput in = Base();
  in.hasTree = false;
  tsSectionLayout l = tComputeSectionLayout(in);
  EXPECT_FALSE(l.treeSet);
  EXPECT_EQ(l.notebook, Rc(200, 0, 400, 600));
  EXPECT_EQ(l.preview, Rc(600, 0, 400, 600));
  in.wideToolsWindow = true;
  l = tComputeSectionLayout(in);
  EXPECT_EQ(l.preview, Rc(200, 0, 800, 300));
  EXPECT_EQ(l.notebook, Rc(200, 300, 800, 300));
}

TEST(SectionLayout, TwoTiledWindowsStackPreviewTreeAndNotebook) {
  tsSectionLayoutInput in = Base();
  in.numDocWindows = 2;
  in.wasBeside = true;
  in.previewWidth = 7.0;  // not used, not repaired in this mode
  tsSectionLayout l = tComputeSectionLayout(in);
  EXPECT_FALSE(l.beside);
  EXPECT_TRUE(l.modeChanged);
  EXPECT_DOUBLE_EQ(l.previewWidth, 7.0);
  // T3 = 200, Eh = 200, Th = 200.
  EXPECT_EQ(l.preview, Rc(200, 0, 800, 200));
  EXPECT_EQ(l.treeHeader, Rc(200, 200, 800, 16));
  EXPECT_EQ(l.tree, Rc(200, 216, 800, 184));
  EXPECT_EQ(l.notebook, Rc(200, 400, 800, 200));

  in.hasTree = false;
  l = tComputeSectionLayout(in);
  EXPECT_EQ(l.preview, Rc(200, 0, 800, 300));
  EXPECT_EQ(l.notebook, Rc(200, 300, 800, 300));

  // Two windows tiled in a main window 900 pixels wide: the side panel
  // gives way to keep the edit panels' least width, and keeps its width for
  // a wider window.
  in.hasTree = true;
  in.clientW = 446;
  in.sidePanelWidth = kDefaultSidePanelWidth;
  l = tComputeSectionLayout(in);
  EXPECT_EQ(l.sidePanel.w, 446 - kLeastEditPanelsWidth);
  EXPECT_EQ(l.notebook.x, 446 - kLeastEditPanelsWidth);
  EXPECT_EQ(l.notebook.w, kLeastEditPanelsWidth);
  EXPECT_EQ(l.preview.w, kLeastEditPanelsWidth);
  EXPECT_EQ(l.tree.w, kLeastEditPanelsWidth);
  EXPECT_EQ(l.sidePanelWidth, kDefaultSidePanelWidth);
  in.clientW = 300;  // laid out as 320 wide at least
  EXPECT_EQ(tComputeSectionLayout(in).notebook.w, kLeastEditPanelsWidth);
  in.clientW = 600;
  EXPECT_EQ(tComputeSectionLayout(in).sidePanel.w, kDefaultSidePanelWidth);
  EXPECT_EQ(tComputeSectionLayout(in).notebook.w, 600 - kDefaultSidePanelWidth);
  in.clientW = 1000;
  in.sidePanelWidth = 200;

  // Tabs, or a third window, switch back to beside mode.
  in.frameHasTabs = true;
  in.wasBeside = false;
  EXPECT_TRUE(tComputeSectionLayout(in).beside);
  EXPECT_TRUE(tComputeSectionLayout(in).modeChanged);
  EXPECT_TRUE(tSectionLayoutIsBeside(3, false));
  EXPECT_TRUE(tSectionLayoutIsBeside(1, false));
}

TEST(SectionLayout, Repairs) {
  struct Case {
    int clientW, clientH, side;
    double preview, edit;
    int wantSide;
    double wantPreview, wantEdit;
  } cases[] = {
      {300, 400, 400, 0.5, 0.5, 280, 0.5, 0.5},       // side cut to max(w,320) - 40
      {1000, 600, 0, 0.5, 0.5, 120, 0.5, 0.5},        // 0: a tenth of the frame width
      {1000, 600, 5, 0.5, 0.5, 20, 0.5, 0.5},         // at least 20
      {1000, 600, 200, 0.99, 0.01, 200, 0.55, 0.5},   // proportions out of range
      {-1, -1, 200, 0.5, 0.5, 200, 0.5, 0.5},         // unreadable size: 20 x 20, then minimums
  };
  for (const Case& c : cases) {
    tsSectionLayoutInput in = Base();
    in.clientW = c.clientW;
    in.clientH = c.clientH;
    in.sidePanelWidth = c.side;
    in.previewWidth = c.preview;
    in.editPanelsHeight = c.edit;
    tsSectionLayout l = tComputeSectionLayout(in);
    EXPECT_EQ(l.sidePanelWidth, c.wantSide) << c.clientW << " " << c.side;
    EXPECT_DOUBLE_EQ(l.previewWidth, c.wantPreview);
    EXPECT_DOUBLE_EQ(l.editPanelsHeight, c.wantEdit);
  }
  // Unreadable size: W = 320, H = 280; the side panel (200) and the preview
  // (60) give way to the edit panels' least width, the stored width kept.
  tsSectionLayoutInput in = Base();
  in.clientW = in.clientH = -1;
  EXPECT_EQ(tComputeSectionLayout(in).sidePanel, Rc(0, 0, 63, 280));
  EXPECT_EQ(tComputeSectionLayout(in).notebook.w, kLeastEditPanelsWidth);
  EXPECT_EQ(tComputeSectionLayout(in).sidePanelWidth, 200);
}

TEST(SectionLayout, PreviewWidthBounds) {
  tsSectionLayoutInput in = Base();
  in.hasTree = false;
  in.previewWidth = 0.9;
  in.sidePanelWidth = 200;
  in.clientW = 1200;  // 1000 right of the side panel
  EXPECT_EQ(tComputeSectionLayout(in).preview.w, 900);
  in.clientW = 370;  // 50 pixels right of the side panel
  in.sidePanelWidth = 320;
  tsSectionLayout l = tComputeSectionLayout(in);
  EXPECT_EQ(l.sidePanelWidth, 320);
  EXPECT_EQ(l.preview.w, 20);  // max(30, 45) then at most R - 30
}

TEST(SectionLayout, SashDragsAndStoredValues) {
  double v = 0;
  EXPECT_FALSE(tPreviewWidthFromDrag(100, 0, 200, v));
  ASSERT_TRUE(tPreviewWidthFromDrag(400, 1000, 200, v));
  EXPECT_DOUBLE_EQ(v, 0.5);
  ASSERT_TRUE(tPreviewWidthFromDrag(400, 40, 20, v));  // client not wider than 50
  EXPECT_DOUBLE_EQ(v, 0.05);
  ASSERT_TRUE(tPreviewWidthFromDrag(5000, 1000, 200, v));
  EXPECT_DOUBLE_EQ(v, 0.95);

  EXPECT_FALSE(tEditPanelsHeightFromDrag(10, 0, false, true, v));
  ASSERT_TRUE(tEditPanelsHeightFromDrag(300, 600, false, true, v));
  EXPECT_DOUBLE_EQ(v, 0.5);
  ASSERT_TRUE(tEditPanelsHeightFromDrag(200, 600, true, true, v));  // reference 400
  EXPECT_DOUBLE_EQ(v, 0.5);

  EXPECT_EQ(tRepairStoredSidePanelWidth(5), 20);
  EXPECT_EQ(tRepairStoredSidePanelWidth(0), kDefaultSidePanelWidth);
  EXPECT_EQ(tRepairStoredSidePanelWidth(20000), kDefaultSidePanelWidth);
  EXPECT_EQ(tRepairStoredSidePanelWidth(333), 333);
  EXPECT_DOUBLE_EQ(tRepairStoredPreviewWidth(0.99), 0.55);
  EXPECT_DOUBLE_EQ(tRepairStoredEditHeight(0.01), 0.5);
  int w = 0;
  EXPECT_FALSE(tClampSidePanelWidthOption(0, w));
  ASSERT_TRUE(tClampSidePanelWidthOption(5, w));
  EXPECT_EQ(w, 20);

  EXPECT_EQ(tEntryListColumnWidth(1, 0, 140), 320);
  EXPECT_EQ(tEntryListColumnWidth(0, 0, 140), 90);
  EXPECT_EQ(tEntryListColumnWidth(0, 0, 30), 70);
  EXPECT_EQ(tEntryListColumnWidth(0, 5000, 900), 500);
  EXPECT_EQ(tEntryListColumnWidth(0, 250, 900), 250);
}

}  // namespace
