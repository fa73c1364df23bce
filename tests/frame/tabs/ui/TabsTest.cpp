// The section tab strip on a real display: drawing records the tab areas,
// clicks select and notify, relabelling repairs the selection.
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "frame/ui/Tabs.h"
#include "support/WxTestEnvironment.h"

namespace {
const auto* const g_envTabsTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

struct tsStrip {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "tabs", wxDefaultPosition, wxSize(1200, 300));
  CTabs* tabs = new CTabs(frame, wxPoint(0, 0), wxSize(420, 25));
  std::vector<std::pair<int, int>> calls;
  CTabs::tCallbackHandle handle;
  tsStrip() {
    tabs->SetSize(0, 0, 420, 25);
    handle = tabs->AddCallback([this](int o, int n) { calls.emplace_back(o, n); });
  }
  ~tsStrip() { frame->Destroy(); }
  void Draw() {
    wxBitmap bmp(420, 25);
    wxMemoryDC dc(bmp);
    tabs->Draw(dc);
  }
  void Click(int x, int y) {
    wxMouseEvent e(wxEVT_LEFT_DOWN);
    e.SetEventObject(tabs);
    e.m_x = x;
    e.m_y = y;
    tabs->GetEventHandler()->ProcessEvent(e);
  }
};
}  // namespace

TEST(Tabs, ClicksSelectAndNotifyOnlyForAnotherTab) {
  tsStrip s;
  s.tabs->InitTabs({L"1. English [en]", L"2. French [fr]", L"3. German"}, 5);
  EXPECT_EQ(0, s.tabs->GetSelectedTab());
  EXPECT_TRUE(s.calls.empty());
  s.Draw();  // (420 - 20) / 3 = 133 pixels a tab
  EXPECT_EQ(0, s.tabs->HitTest(132, 5));
  EXPECT_EQ(1, s.tabs->HitTest(133, 5));

  s.Click(140, 10);
  ASSERT_EQ(1u, s.calls.size());
  EXPECT_EQ(std::make_pair(0, 1), s.calls[0]);
  EXPECT_EQ(1, s.tabs->GetSelectedTab());

  s.Click(140, 10);   // the selected tab
  s.Click(410, 10);   // right of the last tab
  EXPECT_EQ(1u, s.calls.size());

  s.tabs->SetSelectedTab(2, false);
  EXPECT_EQ(1u, s.calls.size());
  s.tabs->SetSelectedTab(0, true);
  ASSERT_EQ(2u, s.calls.size());
  EXPECT_EQ(std::make_pair(2, 0), s.calls[1]);
  s.tabs->SetSelectedTab(7, true);
  EXPECT_EQ(0, s.tabs->GetSelectedTab());

  s.tabs->RemoveCallback(s.handle);
  s.Click(300, 10);
  EXPECT_EQ(2u, s.calls.size());
  EXPECT_EQ(2, s.tabs->GetSelectedTab());
}

TEST(Tabs, FewerLabelsResetTheSelectionWithoutNotifying) {
  tsStrip s;
  s.tabs->InitTabs({L"a", L"b", L"c"}, 2);
  EXPECT_EQ(2, s.tabs->GetSelectedTab());
  s.Draw();
  s.tabs->UpdateTabLabels({L"a", L"b"});
  EXPECT_EQ(0, s.tabs->GetSelectedTab());
  EXPECT_TRUE(s.calls.empty());
  // The third tab's old area is still recorded but no longer acted on.
  EXPECT_EQ(-1, s.tabs->HitTest(300, 5));
}
