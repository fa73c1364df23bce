// The attribute pane as the main window gives it, at the size the program
// opens it unmaximized and filling the screen the test runs on (1024 x 768
// and 1280 x 1024 alike): a concept of a termbase shows every field ending
// inside the pane where the toolkit draws it, without a side scroll bar.
// With the keyboard the user goes from field to field, also in a pane he
// made as narrow as the window lets him, narrower than a label, a field and
// a browse button.
#include "DailyFixture.h"
#include "app/AppStartup.h"
#include "common/ui/ControlHelpers.h"
#include "section/SectionLayout.h"
#include "editing/ui/AttrPanes.h"
#include "section/ui/SectionControls.h"
#include "support/AttrPaneKeyboard.h"

namespace daily {
namespace {

class AttributePaneWidthTest : public DailyFixture {};

std::string Text(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// The shown windows of the pane that the toolkit draws past the right edge
// of its client area, or elsewhere than the pane put them.
std::string Misplaced(CAttributes1* f1) {
  std::string out;
  const int right = f1->GetClientSize().x;
  for (wxWindow* c : f1->GetChildren()) {
    if (!c->IsShown()) continue;
    const wxRect asked(c->GetPosition(), c->GetSize());
    const wxRect drawn = uitest::ToolkitRect(c);
    if (asked.x + asked.width > right || drawn != asked)
      out += wxString(c->GetClassInfo()->GetClassName()).utf8_string() + " \"" + c->GetLabel().utf8_string() +
             "\" put at " + Text(asked) + ", drawn at " + Text(drawn) + "; ";
  }
  return out.empty() ? out : out + "the pane's client area is " + std::to_string(right) + " px wide";
}

TEST_F(AttributePaneWidthTest, EveryFieldEndsInsideThePane) {
  const wxRect screen = wxDisplay(0u).GetClientArea();
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  WatchToolkit();
  ClickRow(RowOf(L"acoustic bearing"));
  CAttributes1* f1 = tShownAttributePane(Window());
  ASSERT_NE(f1, nullptr);
  int fields = 0;
  for (const tsAttrControl& r : f1->GetRows()) fields += r.pText || r.pXML || r.pCombo || r.pChoice;
  ASSERT_GE(fields, 3) << "the concept shows too few fields to tell";
  // The window as the program opens it when not maximized, and filling the
  // screen's work area.
  const tsWindowGeometry unmaximized = tFirstWindowGeometry(screen.x, screen.y, screen.width, screen.height);
  const wxSize sizes[] = {wxSize(unmaximized.width, unmaximized.height), screen.GetSize()};
  for (const wxSize& size : sizes) {
    const std::string name = std::to_string(size.x) + "x" + std::to_string(size.y);
    SCOPED_TRACE("a main window of " + name + " on a screen of " + std::to_string(screen.width) + "x" +
                 std::to_string(screen.height));
    frame->SetSize(wxRect(screen.GetPosition(), size));
    ASSERT_TRUE(uitest::PumpUntil([&] { return frame->GetSize() == size; }, 5000)) << "the window kept its size";
    Settle();
    EXPECT_TRUE(uitest::PumpUntil([&] { return Misplaced(f1).empty(); }, 5000)) << Misplaced(f1);
    EXPECT_TRUE(uitest::PumpUntil([&] { return !uitest::ToolkitShowsScrollbar(f1, wxHORIZONTAL); }, 5000))
        << "the pane shows a side scroll bar";
    uitest::Screenshot(frame, ("daily-attribute-pane-" + name + ".png").c_str(), 500);
  }
  EndToolkitWatch();
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// The user widens the entry list as far as the window lets him: the edit
// panels' notebook keeps the least width the toolkit lays it out in, and
// GTK complains of nothing on the way; the attribute pane is then narrower
// than its rows' labels need, the labels narrowed to leave their fields
// room. He goes through a concept's fields with Tab and back with
// Shift+Tab: each key takes him to the next field, not out of the pane,
// and each one he lands in shows whole. The format page shows at that
// width too.
TEST_F(AttributePaneWidthTest, TabbingThroughANarrowPaneShowsEachField) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ASSERT_NE(Window(), nullptr);
  ClickRow(RowOf(L"acoustic bearing"));
  CAttributes1* f1 = tShownAttributePane(Window());
  ASSERT_NE(f1, nullptr);
  WatchToolkit();
  wxNotebook* notebook = Window()->GetNotebook();
  ASSERT_NE(notebook, nullptr);
  // The side panel's sash dragged to the window's right edge, then a step
  // further.
  CSectionSashes& sashes = Window()->Sashes();
  sashes.SetSidePanelWidth(Window()->GetClientSize().x);
  Settle();
  sashes.StepSidePanelWidth(10);
  Settle();
  EXPECT_TRUE(uitest::PumpUntil([&] { return notebook->GetSize().x >= tToolkitLeastWidth(notebook); }, 5000))
      << "the notebook is " << notebook->GetSize().x << " px wide, the toolkit lays it out in "
      << tToolkitLeastWidth(notebook) << " px at least";
  ASSERT_TRUE(uitest::PumpUntil([&] { return f1->GetSize().x < kLeastEditPanelsWidth; }, 5000))
      << "the pane is " << f1->GetSize().x << " px wide, wide enough for its labels";
  Settle();
  const std::vector<wxWindow*> order = uitest::PaneKeyboardOrder(f1);
  ASSERT_GE(order.size(), 3u) << "the concept shows too few fields to tell";
  order.front()->SetFocus();
  ASSERT_TRUE(uitest::PumpUntil([&] { return uitest::ToolkitFocusIn(frame) == order.front(); }, 5000))
      << "the first field took the keyboard";
  std::set<wxWindow*> reached{order.front()};
  const size_t keys = order.size() - 1;
  const auto shot = [&](size_t key) {
    if (key == keys) uitest::Screenshot(frame, "daily-attribute-pane-tabbed.png", 500);
  };
  EXPECT_EQ(uitest::TabThroughPane(frame, f1, order, keys, false, reached, shot), "");
  EXPECT_EQ(uitest::TabThroughPane(frame, f1, order, keys, true, reached), "");
  EXPECT_EQ(reached.size(), order.size()) << "every field and browse button was reached";
  notebook->SetSelection(3);
  Settle();
  uitest::Screenshot(frame, "daily-format-pane-narrowest.png", 500);
  EndToolkitWatch();
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

}  // namespace
}  // namespace daily
