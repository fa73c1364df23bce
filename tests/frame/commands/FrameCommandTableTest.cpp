// The main window's display options, zoom, style sets, the
// HTML engine choice, dropped files and stored dialog geometry.
#include <gtest/gtest.h>

#include "app/Options.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Document.h"
#include "fendcore/settings/Config.h"
#include "fendcore/styles/Styles.h"
#include "frame/FrameCommandTable.h"
#include "common/CommandIds.h"
#include "frame/WindowPosition.h"
#include "fendcore/app/AppContext.h"
#include "support/ProgramState.h"
#include "support/TestContext.h"

using namespace frameid;

// Checks the tables and small functions behind the main window's commands, mostly without a
// window. A menu ID is looked up to find an option, a zoom step or an HTML engine, and the
// function then changes the state it was handed and reports whether something changed. The option
// test needs this fixture because flipping touches program-wide options and the settings store;
// the other tests work on local switches, documents or configurations held in memory.
class FrameOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { m_context.UseSettings(); }
  tcTestContext m_context;
  tsProgramStateForTest m_state;  // fresh options and the rest for each test
};

TEST_F(FrameOptionsTest, StoredOptionsSurviveARestartAndTheOthersStartOff) {
  const tsFrameOption* click = tFindFrameOption(kFormatClickToSelect);
  const tsFrameOption* all = tFindFrameOption(kFormatShowAll);
  ASSERT_TRUE(click && all);
  tInterfaceOptions().ClickToSelect = true;
  tInterfaceOptions().ShowAll = false;
  // The return value is the new state: click-to-select was on and is now off, show-all was off and
  // is now on.
  EXPECT_FALSE(tFlipFrameOption(*click));
  EXPECT_TRUE(tFlipFrameOption(*all));
  EXPECT_FALSE(all->save);
  // Loading stands in for a restart. Click-to-select stays off because the flip stored it;
  // show-all was on but is not a saved option, so it falls back to off.
  LoadOptions();
  EXPECT_FALSE(tInterfaceOptions().ClickToSelect);
  EXPECT_FALSE(tInterfaceOptions().ShowAll);
}

TEST(FrameCommandTable, EachOptionTriggersItsEvent) {
  struct {
    int id;
    tcEvent* event;
  } cases[] = {
      {kViewAttributeColours, &Evt_OptionsFontsChanged}, {kViewWideToolsWindow, &Evt_OptionsLayoutChanged},
      {kViewTreeDragAndDrop, nullptr},                    {kFormatHighlightDuplicates, &Evt_PreviewOptionChanged},
      {kEditShowTagged, &Evt_PreviewOptionChanged},      {kFormatPreviewAllStyleSets, &Evt_PreviewOptionChanged},
  };
  for (const auto& c : cases) {
    const tsFrameOption* o = tFindFrameOption(c.id);
    ASSERT_NE(nullptr, o) << c.id;
    // A null event is a valid entry: flipping that option triggers none.
    EXPECT_EQ(c.event, o->event) << c.id;
  }
  // The count has to be adjusted whenever an option is added to the table or removed.
  EXPECT_EQ(15u, tFrameOptions().size());
  EXPECT_EQ(nullptr, tFindFrameOption(kViewZoomIn));
}

// The zoom moves the switches it is handed, never past their limits, and
// leaves the program's own alone.
TEST(FrameCommandTable, ZoomStaysWithinItsLimits) {
  const int program = tApp()->Switches().nZoom;
  tsCoreSwitches sw;
  sw.nZoom = sw.nZoomMax;
  // False means that the zoom did not move, as here at the upper limit and below when the default
  // is already set.
  EXPECT_FALSE(tFrameZoom(kViewZoomIn, sw));
  EXPECT_EQ(sw.nZoomMax, sw.nZoom);
  EXPECT_TRUE(tFrameZoom(kViewZoomOut, sw));
  EXPECT_EQ(sw.nZoomMax - 1, sw.nZoom);
  EXPECT_TRUE(tFrameZoom(kViewZoomDefault, sw));
  EXPECT_EQ(sw.nZoomDefault, sw.nZoom);
  EXPECT_EQ(100, tGetZoomLevelPercentage(sw));
  EXPECT_FALSE(tFrameZoom(kViewZoomDefault, sw));
  sw.nZoom = sw.nZoomMin;
  EXPECT_FALSE(tFrameZoom(kViewZoomOut, sw));
  EXPECT_TRUE(tFrameZoom(kViewZoomIn, sw));
  // Each step is worth ten percent around the default's 100, so one step above the minimum gives
  // 100 + 10 * (nZoomMin + 1).
  EXPECT_EQ(100 + 10 * (sw.nZoomMin + 1), tGetZoomLevelPercentage(sw));
  EXPECT_EQ(program, tApp()->Switches().nZoom);
}

TEST(FrameCommandTable, StyleSetToggleCyclesOnlyWithSeveralSets) {
  tcDocument doc;
  // With no set, no document or a single set there is nothing to switch to, and the call returns
  // false.
  EXPECT_FALSE(tToggleStyleSet(&doc));
  EXPECT_FALSE(tToggleStyleSet(nullptr));
  doc.AddStyleSet(new tcStyles(L"one"));
  EXPECT_FALSE(tToggleStyleSet(&doc));
  EXPECT_EQ(0, doc.GetCurrentStyleSet());
  doc.AddStyleSet(new tcStyles(L"two"));
  doc.AddStyleSet(new tcStyles(L"three"));
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(tToggleStyleSet(&doc));
    seen.push_back(doc.GetCurrentStyleSet());
  }
  // Starting at set 0, three toggles visit 1 and 2 and wrap round to 0.
  EXPECT_EQ((std::vector<int>{1, 2, 0}), seen);
}

TEST(FrameCommandTable, HtmlEngineChoiceIsStored) {
  EXPECT_EQ(0, tHtmlEngineForMenuId(kViewHtmlWX));
  EXPECT_EQ(2, tHtmlEngineForMenuId(kViewHtmlWebView));
  EXPECT_EQ(1, tHtmlEngineForMenuId(kViewHtmlIE));
  EXPECT_EQ(-1, tHtmlEngineForMenuId(kViewZoomIn));
  auto config = tcConfig::CreateInMemory();
  EXPECT_FALSE(tStoreHtmlEngineChoice(nullptr, 0));
  EXPECT_TRUE(tStoreHtmlEngineChoice(config.get(), 0));
  // The start value differs from the stored 0, so the 0 checked below must have come from the
  // configuration.
  long stored = -1;
  EXPECT_TRUE(config->Read("/WebLayoutEngine/SelectedBrowserComponent", &stored));
  EXPECT_EQ(0, stored);
}

TEST(FrameCommandTable, OnlyTheFirstDroppedFileCountsAndScriptsAreKnownInAnyCase) {
  struct {
    std::vector<std::wstring> files;
    teDropAction action;
    std::wstring file;
  } cases[] = {
      {{}, tDropNothing, L""},
      {{L"/d/Terms.nomyra", L"/d/run.lua"}, tDropOpenDocument, L"/d/Terms.nomyra"},
      {{L"/d/run.lua", L"/d/Terms.nomyra"}, tDropRunScript, L"/d/run.lua"},
      {{L"/d/RUN.LUA"}, tDropRunScript, L"/d/RUN.LUA"},
      {{L"/d/lua"}, tDropOpenDocument, L"/d/lua"},
      {{L"/d/notes.lua.txt"}, tDropOpenDocument, L"/d/notes.lua.txt"},
  };
  for (const auto& c : cases) {
    // The old text must be overwritten in each case, even for an empty list, where the file name
    // comes back empty.
    std::wstring file = L"stale";
    EXPECT_EQ(c.action, tDroppedFileAction(c.files, file));
    EXPECT_EQ(c.file, file);
  }
  EXPECT_EQ(L"Sure?\n\n/d/run.lua", tDroppedScriptQuestion(L"Sure?", L"/d/run.lua"));
}

TEST(WindowPosition, StoredGeometryReadsWhatIsThereAndWritesNoNegatives) {
  auto config = tcConfig::CreateInMemory();
  EXPECT_FALSE(tReadStoredGeometry(nullptr).x.has_value());
  config->SetPath("/Find/WindowSize");
  // The negative x comes back as absent, while the zero height is kept as a real value.
  tWriteStoredGeometry(config.get(), -3, 40, 500, 0);
  const tsStoredGeometry g = tReadStoredGeometry(config.get());
  EXPECT_FALSE(g.x.has_value());
  EXPECT_EQ(40, g.y.value_or(-1));
  EXPECT_EQ(500, g.w.value_or(-1));
  EXPECT_EQ(0, g.h.value_or(-1));
  // A stored width below half the default is raised to it; the rest is
  // centred on the parent.
  config->Write("w", 100L);
  config->DeleteEntry("h");
  // Width 100 is below half of 460 and becomes 230. The missing x is centred using the default
  // width: 100 + (1000 - 460) / 2 = 370. The stored y of 40 is used, and the missing height takes
  // the default 400.
  const tsRect r = tComputeWindowPosition(1920, 1080, {100, 100, 1000, 800}, tReadStoredGeometry(config.get()), 460,
                                          400);
  EXPECT_EQ((tsRect{370, 40, 230, 400}), r);
  // Other groups are untouched.
  config->SetPath("/Other");
  // Reading follows the configuration's current path, so the caller must set the window's group
  // first.
  EXPECT_FALSE(tReadStoredGeometry(config.get()).y.has_value());
  // A window at the screen's corner keeps its size, not that place.
  config->SetPath("/Corner");
  tWriteStoredGeometry(config.get(), 0, 0, 500, 300);
  const tsStoredGeometry corner = tReadStoredGeometry(config.get());
  EXPECT_FALSE(corner.x.has_value());
  EXPECT_FALSE(corner.y.has_value());
  EXPECT_EQ(500, corner.w.value_or(-1));
}
