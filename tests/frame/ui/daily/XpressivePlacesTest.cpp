// The regular-expression importer opened from a maximised main window, as
// the program starts, under a window manager: the main window stands
// beside the importer and the right-hand rule editors right under its foot,
// all on its screen.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/frame.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DailyFixture.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "import/ui/XpressiveImporter.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {
using daily::DailyFixture;

std::string PlaceText(const wxRect& r) {
  std::ostringstream s;
  s << r.x << "," << r.y << " " << r.width << "x" << r.height;
  return s.str();
}

class XpressivePlacesTest : public DailyFixture {};

TEST_F(XpressivePlacesTest, TheRuleEditorsStandUnderTheFootOfAMaximisedMainWindow) {
  if (!daily::g_noWindowManager.empty()) NOMYRA_SKIP_WITHOUT("a window manager (openbox): " + daily::g_noWindowManager);
  const size_t windowsBefore = wxTopLevelWindows.GetCount();
  const wxRect screen = wxDisplay(0u).GetClientArea();
  wxFrame* main = frame;
  main->Maximize();
  ASSERT_TRUE(uitest::PumpUntil([&] { return main->IsMaximized() && main->GetSize().x >= screen.width - 2; }, 30000))
      << "the main window was never maximised";
  Init_Xpressive(main, [] { return tApp()->GetCurrentDoc(); });
  tcXpressiveImporter* w = tFindXpressiveImporter();
  ASSERT_NE(nullptr, w);
  const std::optional<wxRect> place = tXpressiveMainWindowPlace(screen, w->GetSize(), main->GetMinSize());
  if (!place) {
    Done_Xpressive();
    GTEST_SKIP() << "no room beside the importer on a work area of " << PlaceText(screen);
  }
  // The window manager frames and places the windows in its own time, and
  // tells each window's place after it: on a busy machine the editors'
  // places came after the importer's activation, and an editor read at
  // once still stood where the importer's first, guessed place put it
  // (past the screen's foot). So the wait is for every window at its
  // place; the checks after it say which one is not.
  const std::vector<wxWindow*> windows = {w, w->m_pPreProcessDlg, w->m_pSegmentDlg, main};
  const auto onScreen = [&](wxWindow* window) { return wxRect(screen).Inflate(1).Contains(window->GetScreenRect()); };
  // Standing at its corner (where the window manager leaves it there), the
  // importer has the right editors' column beside it, its top at the main
  // window's foot.
  const auto atCorner = [&] {
    const wxRect importer = w->GetScreenRect();
    return importer.x <= screen.x + 32 && importer.y <= screen.y + 32;
  };
  const auto placed = [&] {
    if (main->IsMaximized() || main->GetScreenRect() != *place || !w->IsActive()) return false;
    if (atCorner() && w->m_pSegmentDlg->GetScreenRect().y != place->GetBottom() + 1) return false;
    if (main->GetScreenRect().Intersects(w->m_pSegmentDlg->GetScreenRect())) return false;
    return std::all_of(windows.begin(), windows.end(), onScreen);
  };
  EXPECT_TRUE(uitest::PumpUntil(placed, 30000))
      << "main window at " << PlaceText(main->GetScreenRect()) << (main->IsMaximized() ? " (maximised)" : "")
      << ", asked " << PlaceText(*place) << "; segment rules at " << PlaceText(w->m_pSegmentDlg->GetScreenRect())
      << "; the importer at " << PlaceText(w->GetScreenRect()) << (w->IsActive() ? " (active)" : "");
  if (atCorner())
    EXPECT_EQ(place->GetBottom() + 1, w->m_pSegmentDlg->GetScreenRect().y)
        << "segment rules at " << PlaceText(w->m_pSegmentDlg->GetScreenRect());
  for (wxWindow* window : windows)
    EXPECT_TRUE(onScreen(window)) << window->GetLabel() << " at " << PlaceText(window->GetScreenRect()) << " on "
                                  << PlaceText(screen);
  EXPECT_FALSE(main->GetScreenRect().Intersects(w->m_pSegmentDlg->GetScreenRect())) << "the editor covers the main window";

  Done_Xpressive();
  EXPECT_TRUE(uitest::PumpUntil([&] { return wxTopLevelWindows.GetCount() == windowsBefore; }, 30000))
      << "the importer's windows are still there";
}

}  // namespace
