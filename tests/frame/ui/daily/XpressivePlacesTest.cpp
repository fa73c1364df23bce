// The regular-expression importer opened from a maximised main window, as
// the program starts, under a window manager: the main window stands
// beside the importer and the right-hand rule editors right under its foot,
// all on its screen.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/frame.h>

#include <optional>
#include <sstream>
#include <string>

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
  ASSERT_TRUE(uitest::PumpUntil([&] { return main->IsMaximized() && main->GetSize().x >= screen.width - 2; }, 10000))
      << "the main window was never maximised";
  Init_Xpressive(main, [] { return tApp()->GetCurrentDoc(); });
  tcXpressiveImporter* w = tFindXpressiveImporter();
  ASSERT_NE(nullptr, w);
  const std::optional<wxRect> place = tXpressiveMainWindowPlace(screen, w->GetSize(), main->GetMinSize());
  if (!place) {
    Done_Xpressive();
    GTEST_SKIP() << "no room beside the importer on a work area of " << PlaceText(screen);
  }
  // The window manager frames and places the windows in its own time.
  const auto settled = [&] { return !main->IsMaximized() && main->GetScreenRect() == *place && w->IsActive(); };
  EXPECT_TRUE(uitest::PumpUntil(settled, 10000))
      << "main window at " << PlaceText(main->GetScreenRect()) << (main->IsMaximized() ? " (maximised)" : "")
      << ", asked " << PlaceText(*place) << "; segment rules at " << PlaceText(w->m_pSegmentDlg->GetScreenRect())
      << "; the importer at " << PlaceText(w->GetScreenRect()) << (w->IsActive() ? " (active)" : "");
  // Standing at its corner (where the window manager leaves it there), the
  // importer has the right editors' column beside it, its top at the main
  // window's foot.
  const wxRect importer = w->GetScreenRect();
  if (importer.x <= screen.x + 32 && importer.y <= screen.y + 32)
    EXPECT_EQ(place->GetBottom() + 1, w->m_pSegmentDlg->GetScreenRect().y)
        << "segment rules at " << PlaceText(w->m_pSegmentDlg->GetScreenRect());
  for (wxWindow* window : {static_cast<wxWindow*>(w), static_cast<wxWindow*>(w->m_pPreProcessDlg),
                           static_cast<wxWindow*>(w->m_pSegmentDlg), static_cast<wxWindow*>(main)})
    EXPECT_TRUE(wxRect(screen).Inflate(1).Contains(window->GetScreenRect()))
        << window->GetLabel() << " at " << PlaceText(window->GetScreenRect()) << " on " << PlaceText(screen);
  EXPECT_FALSE(main->GetScreenRect().Intersects(w->m_pSegmentDlg->GetScreenRect())) << "the editor covers the main window";

  Done_Xpressive();
  EXPECT_TRUE(uitest::PumpUntil([&] { return wxTopLevelWindows.GetCount() == windowsBefore; }, 10000))
      << "the importer's windows are still there";
}

}  // namespace
