// The search page (F3) in the room a narrow main window gives it: the
// sample termbase searched, the main window then sized in steps from 480
// pixels wide (GTK keeps it no narrower than about 464, its menu bar's
// width) to 1040, with either of the views the results page may be
// shown in. At each width the pane's controls and its results view lie
// inside the pane, GTK gave each the room wxWidgets placed it in, and of
// the results page nothing stands past the view's right edge that the user
// cannot scroll to: the web view wraps the page's text and scrolls a wide
// table in a box of its own, wxHtmlWindow scrolls the page sideways.
#include <memory>
#include <sstream>

#include "common/ui/HtmlProvider.h"
#include "daily/DailyFixture.h"
#include "support/HtmlViewText.h"

namespace daily {
namespace {

class SearchPageWidthTest : public DailyFixture, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    m_engine = tApp()->Switches().nWebLayoutEngine;
    tApp()->Switches().nWebLayoutEngine = GetParam();
    DailyFixture::SetUp();
  }
  void TearDown() override {
    DailyFixture::TearDown();
    tApp()->Switches().nWebLayoutEngine = m_engine;
  }
  // The pane's shown controls that stand past its right edge, or that GTK
  // gave less room than wxWidgets placed them in; empty when none.
  static std::string OutOfThePane(wxWindow* pane) {
    std::ostringstream out;
    const int width = pane->GetClientSize().x;
    for (wxWindow* c : pane->GetChildren()) {
      if (!c->IsShown()) continue;
      // The query's controls, inside the area they stand in.
      if (c->GetName() == "query") out << OutOfThePane(c);
      const wxRect placed = c->GetRect(), given = uitest::ToolkitRect(c);
      const std::string name =
          wxString(c->GetClassInfo()->GetClassName()).ToStdString() + " \"" + c->GetLabel().ToStdString() + "\"";
      if (placed.x < 0 || placed.GetRight() >= width)
        out << name << ": " << placed.x << ".." << placed.GetRight() << " of " << width << "\n";
      if (given.width < placed.width || given.height < placed.height)
        out << name << ": given " << given.width << "x" << given.height << " of " << placed.width << "x"
            << placed.height << "\n";
    }
    return out.str();
  }
  int m_engine = 0;
};

TEST_P(SearchPageWidthTest, TheSearchPageFitsItsPaneAtEveryWidth) {
  OpenFile(sample);
  // What the preview told as the sample opened is not the search page's.
  log.boxes.clear();
  // GTK complains of nothing from now on, the main window up at its size:
  // neither as the page first shows (its results view, made as the page
  // came up, was allocated at its default size, lower than its scroll
  // bars) nor at any width after.
  ASSERT_TRUE(uitest::PumpUntil([&] { return frame->IsShownOnScreen() && frame->GetClientSize().x > 600; }))
      << "the main window did not come up at its size";
  auto toolkit = std::make_unique<testsupport::ToolkitWatch>();
  CSearch* pane = ShowSearchPage();
  ASSERT_NE(pane, nullptr);
  CHtmlProvider* view = pane->GetResultsView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->CanRunScripts(), GetParam() == 2) << "the results page in the other view";
  // A text with nowhere to break a line (no blank, hyphen or slash) as the
  // heading's, then the sample's "file".
  const wxString longText = "customer_glossary_2026_terms_and_definitions_of_the_user_interface_file";
  SearchFor(pane, longText);
  ASSERT_TRUE(uitest::HtmlViewText(view).Contains("customer_glossary"));
  bool shownLong = true;
  const std::string engine = GetParam() == 2 ? "web" : "html";
  for (int width = 480; width <= 1040; width += 40) {
    SCOPED_TRACE(testing::Message() << "main window " << width << " wide");
    frame->SetSize(width, 760);
    Settle();
    ASSERT_TRUE(uitest::PumpUntil([&] {
      return frame->GetSize().x == width && view->GetWindow()->GetSize().x == pane->GetClientSize().x &&
             uitest::ToolkitRect(view->GetWindow()).width == view->GetWindow()->GetSize().x;
    })) << "the results view did not take the pane's width: " << view->GetWindow()->GetSize().x << " of "
        << pane->GetClientSize().x << ", given " << uitest::ToolkitRect(view->GetWindow()).width
        << " by the toolkit; the main window " << frame->GetSize().x;
    EXPECT_EQ(OutOfThePane(pane), "");
    EXPECT_EQ(uitest::HtmlPageCut(view), "") << (shownLong ? "the long text's page" : "the page of \"file\"");
    if (shownLong && width == 480) {
      uitest::Screenshot(frame, ("f3-long-text-480-" + engine + ".png").c_str(), 300);
      // The rest with the sample's results.
      SearchFor(pane, "file");
      ASSERT_TRUE(uitest::HtmlViewText(view).Contains("fichier"));
      shownLong = false;
      EXPECT_EQ(uitest::HtmlPageCut(view), "") << "the page of \"file\"";
    }
    if (width == 640 || width == 1000)
      uitest::Screenshot(frame, ("f3-" + std::to_string(width) + "-" + engine + ".png").c_str(), 300);
  }
  toolkit.reset();
  EXPECT_EQ(Told(), "");
}

INSTANTIATE_TEST_SUITE_P(Views, SearchPageWidthTest, testing::Values(2, 0),
                         [](const testing::TestParamInfo<int>& p) { return p.param == 2 ? "WebView" : "HtmlWindow"; });

}  // namespace
}  // namespace daily
