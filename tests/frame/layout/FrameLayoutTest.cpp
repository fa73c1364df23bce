// The main window's geometry: section-window arrangement, tab strip and
// dialog placement.
#include <gtest/gtest.h>

#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Query.h"
#include "frame/FrameLayout.h"

// Checks the window geometry helpers with plain numbers, so no real window is created. The tests
// follow the layout from outside in: whether tabs are used, where the section windows and strip
// go, which tab a point hits, and where a dialog opens. The functions take sizes and stored values
// and return rectangles, indexes or text, except the last one, which corrects its arguments in
// place. Bad stored values are expected to be replaced by usable ones rather than reported.
TEST(FrameLayout, TabsForMoreThanTwoSectionsAlwaysAndForTwoOnlyWhenChosen) {
  struct { bool open; int sections; bool tabbed; bool tabs; } cases[] = {
      {false, 5, true, false}, {true, 1, true, false}, {true, 2, false, false},
      {true, 2, true, true},   {true, 3, false, true}, {true, 0, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.tabs, tFrameUsesTabs(c.open, c.sections, c.tabbed))
        << c.open << " " << c.sections << " " << c.tabbed;
}

TEST(FrameLayout, SideBySideColumnsShareTheRemainderWithTheLastWindow) {
  // Each column is 1001 / 2 = 500 wide with a margin of 2 on both sides, giving 496. The last
  // column takes the odd pixel: 1001 - 500 - 4 = 497.
  auto r = tFrameSectionRects(1001, 600, 2);
  ASSERT_EQ(2u, r.size());
  EXPECT_EQ((tsRect{2, 2, 496, 596}), r[0]);
  EXPECT_EQ((tsRect{502, 2, 497, 596}), r[1]);

  // A lone window fills the whole area without margins.
  EXPECT_EQ((tsRect{0, 0, 800, 600}), tFrameSectionRects(800, 600, 1)[0]);
  EXPECT_TRUE(tFrameSectionRects(800, 600, 0).empty());

  // Tabbed: every window below the strip, the strip at least 23 high.
  for (const auto& rect : tFrameSectionRects(800, 600, 3, 10))
    EXPECT_EQ((tsRect{0, 23, 800, 577}), rect);
  EXPECT_EQ((tsRect{0, 28, 800, 572}), tFrameSectionRects(800, 600, 2, 28)[1]);
}

TEST(FrameLayout, StripHeightAndTabWidths) {
  EXPECT_EQ(23, tFrameTabStripHeight(10));
  EXPECT_EQ(28, tFrameTabStripHeight(16));
  // One tab stops at 300 instead of filling the strip, and thirty tabs stay at 40 although an even
  // share would be 33.
  EXPECT_EQ(300, tTabWidth(1000, 1));
  EXPECT_EQ(40, tTabWidth(1000, 30));
  EXPECT_EQ(293, tTabWidth(900, 3));
}

TEST(FrameLayout, TabHitTestIncludesEdgesAndIgnoresStaleRectangles) {
  std::map<unsigned, tsRect> rects;
  for (unsigned i = 0; i < 4; ++i) rects[i] = {static_cast<int>(i) * 100, 0, 99, 22};
  // The right edge counts as inside: the first tab starts at 0 and is 99 wide, so x = 99 still
  // hits it.
  EXPECT_EQ(0, tTabHitTest(rects, 99, 5, 4));
  EXPECT_EQ(1, tTabHitTest(rects, 100, 5, 4));
  EXPECT_EQ(-1, tTabHitTest(rects, 450, 5, 4));   // right of the last tab
  EXPECT_EQ(-1, tTabHitTest(rects, 350, 5, 3));   // a tab that no longer has a label
  EXPECT_EQ(-1, tTabHitTest(rects, 50, 30, 4));   // below the strip
}

TEST(FrameLayout, StoredSelectedSectionIsRepairedAgainstTheWindows) {
  EXPECT_EQ(2, tFrameRepairSelectedSection(2, 3));
  // Valid indexes run from 0 to count - 1; anything else falls back to 0, even when there are no
  // windows.
  EXPECT_EQ(0, tFrameRepairSelectedSection(5, 3));
  EXPECT_EQ(0, tFrameRepairSelectedSection(-1, 3));
  EXPECT_EQ(0, tFrameRepairSelectedSection(0, 0));
}

TEST(FrameLayout, TabTitlesNumberNameAndLanguage) {
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"");
  doc.GetDictionary()->AddLanguage(L"English");
  tcLanguage* fr = doc.GetDictionary()->AddLanguage(L"French");
  tcLanguage* third = doc.GetDictionary()->AddLanguage(L"");
  if (tcAttribute* lang = tGetXMLLangAttr(fr->GetElement())) fr->SetAttributeS(lang, L"fr");
  third->SetAttributeSByID(1, L"");
  // The index is zero-based but the printed number starts at 1. Without a language code the
  // brackets disappear, and an index past the last language gives an empty title.
  EXPECT_EQ(L"2. French [fr]", tFrameTabTitle(&doc, 1));
  EXPECT_EQ(L"3. ", tFrameTabTitle(&doc, 2));
  EXPECT_EQ(L"", tFrameTabTitle(&doc, 3));
  EXPECT_EQ(L"", tFrameTabTitle(nullptr, 0));
}

TEST(FrameLayout, DialogPositionFromDefaultsAndRepairedStoredValues) {
  const tsRect parent{100, 100, 1000, 800};
  // Centred on the parent: x = 100 + 1000 / 2 - 460 / 2 = 370 and y = 100 + 800 / 2 - 400 / 2 =
  // 300.
  EXPECT_EQ((tsRect{370, 300, 460, 400}),
            tComputeWindowPosition(1920, 1080, parent, {}, 460, 400));

  tsStoredGeometry narrow;
  narrow.w = 100;
  // A stored width that is too small is raised to half the default, 460 / 2 = 230.
  EXPECT_EQ(230, tComputeWindowPosition(1920, 1080, parent, narrow, 460, 400).w);

  tsStoredGeometry offRight;
  offRight.x = 1915;
  offRight.y = 50;
  const auto r = tComputeWindowPosition(1920, 1080, parent, offRight, 460, 400);
  // The axes are repaired separately: x falls back to the centred value while the stored y is
  // kept.
  EXPECT_EQ(370, r.x);
  EXPECT_EQ(50, r.y);

  tsStoredGeometry huge;
  huge.w = 5000;
  huge.h = 5000;
  const auto capped = tComputeWindowPosition(1920, 1080, parent, huge, 460, 400);
  EXPECT_EQ(1920, capped.w);
  EXPECT_EQ(1080, capped.h);

  // A stored place at the screen's corner is none: the dialog is centred.
  tsStoredGeometry corner;
  corner.x = 0;
  corner.y = 0;
  corner.w = 500;
  const auto atCorner = tComputeWindowPosition(1920, 1080, parent, corner, 460, 400);
  // The stored width of 500 survives, yet x is still centred with the default width of 460; using
  // 500 would give 350.
  EXPECT_EQ(370, atCorner.x);
  EXPECT_EQ(300, atCorner.y);
  EXPECT_EQ(500, atCorner.w);

  // A parent placed so that even its centre is off the work area.
  const auto centred = tComputeWindowPosition(1920, 1080, {3000, 3000, 100, 100}, {}, 460, 400);
  EXPECT_EQ(1920 / 2 - 230, centred.x);
  EXPECT_EQ(1080 / 2 - 200, centred.y);
}

TEST(FrameLayout, FixWindowPositionOnlyMovesWindowsAtOrAboveTheEdge) {
  int x = -5, y = 200;
  tFixWindowPositionValues(x, y);
  EXPECT_EQ(1, x);
  EXPECT_EQ(200, y);
  x = 30, y = 40;
  tFixWindowPositionValues(x, y);
  EXPECT_EQ(30, x);
  EXPECT_EQ(40, y);
}
