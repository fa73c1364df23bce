// The error check's report on the search page (F3) in the room a small
// main window gives it: the sample termbase with a fault in it, checked
// through Database > Error check in main windows of 800x600, 900x600 and
// 1024x768. In each the results view takes the height the query controls
// leave, and the report's count line ("Problems found: ...") stands whole
// inside the view, the page and the main window's client area, where the
// user reads it without scrolling or dragging a sash.
#include <sstream>

#include <wx/scrolwin.h>

#include "common/ui/ControlHelpers.h"
#include "common/ui/HtmlProvider.h"
#include "daily/DailyFixture.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "section/ui/SearchPane.h"
#include "support/HtmlViewText.h"

namespace daily {
namespace {

class SearchPageHeightTest : public DailyFixture {
 protected:
  void SetUp() override {
    m_engine = tApp()->Switches().nWebLayoutEngine;
    tApp()->Switches().nWebLayoutEngine = 2;
    DailyFixture::SetUp();
  }
  void TearDown() override {
    DailyFixture::TearDown();
    tApp()->Switches().nWebLayoutEngine = m_engine;
  }
  // The count line's rect in the results view's client area, and the
  // view's client height: "left,top,right,bottom,height"; "" while the
  // page shows no count line.
  static std::wstring CountLine(CHtmlProvider* view) {
    return view->RunScriptWithResult(
        L"(function(){var w=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT),n;"
        L"while((n=w.nextNode())){if(n.nodeValue.indexOf('Problems found:')<0)continue;"
        L"var r=document.createRange();r.selectNodeContents(n);var b=r.getBoundingClientRect();"
        L"return Math.floor(b.left)+','+Math.floor(b.top)+','+Math.ceil(b.right)+','+Math.ceil(b.bottom)+','+"
        L"document.documentElement.clientHeight;}return '';})()");
  }
  int m_engine = 0;
};

TEST_F(SearchPageHeightTest, TheErrorChecksCountLineIsShownWhole) {
  OpenFile(sample);
  ASSERT_NE(Window(), nullptr);
  ASSERT_NE(tPutRedundantSpaceInFirstNote(tApp()->GetCurrentDoc()), nullptr);
  const wxRect screen = wxDisplay(0u).GetClientArea();
  const wxSize sizes[] = {wxSize(800, 600), wxSize(900, 600), wxSize(1024, 768)};
  for (const wxSize& size : sizes) {
    const std::string name = std::to_string(size.x) + "x" + std::to_string(size.y);
    SCOPED_TRACE("a main window of " + name);
    frame->SetSize(wxRect(screen.GetPosition(), size));
    ASSERT_TRUE(uitest::PumpUntil([&] { return frame->GetSize() == size; }, 5000)) << "the window kept its size";
    Settle();
    Menu(tCommands().Find("database.error_check")->id);
    CSection* w = Window();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->GetNotebook()->GetSelection(), 2) << "the report is not shown";
    CSearch* pane = tShownSearchPane(w);
    ASSERT_NE(pane, nullptr);
    CHtmlProvider* view = pane->GetResultsView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->CanRunScripts());
    wxWindow* shown = view->GetWindow();
    std::wstring line;
    ASSERT_TRUE(uitest::PumpUntil(
        [&] {
          line = CountLine(view);
          return !line.empty() && uitest::ToolkitRect(shown).height == shown->GetSize().y;
        },
        20000))
        << "the report shows no count line: " << uitest::HtmlViewText(view).ToStdString(wxConvUTF8);
    int left = 0, top = 0, right = 0, bottom = 0, height = 0;
    char comma;
    std::istringstream(wxString(line).ToStdString()) >> left >> comma >> top >> comma >> right >> comma >> bottom >>
        comma >> height;
    // Whole in the view's client area ...
    EXPECT_GE(top, 0) << wxString(line);
    EXPECT_LE(bottom, height) << wxString(line);
    EXPECT_LE(bottom, shown->GetClientSize().y) << wxString(line);
    // ... and the view whole on the page and in the main window's client
    // area, above the status bar.
    const wxRect count(shown->ClientToScreen(wxPoint(left, top)), wxSize(right - left, bottom - top));
    const wxRect page(pane->GetScreenPosition(), pane->GetClientSize());
    const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
    EXPECT_TRUE(page.Contains(count)) << "the count line at " << count.y << ".." << count.GetBottom()
                                      << " on a page at " << page.y << ".." << page.GetBottom();
    EXPECT_TRUE(client.Contains(page)) << "the page at " << page.y << ".." << page.GetBottom()
                                       << " in a client area at " << client.y << ".." << client.GetBottom();
    // Room for the report's lines below the count line too.
    EXPECT_GE(shown->GetClientSize().y, 3 * (bottom - top)) << "the results view " << shown->GetClientSize().y << " high";
    // A query taller than the room the results leave it scrolls, its
    // scroll bar shown: none of its controls is out of the user's reach.
    wxWindow* query = pane->FindWindow("query");
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->GetRect().GetBottom() + 1, shown->GetRect().y) << "the results not right below the query";
    const bool scrolls = query->GetVirtualSize().y > query->GetClientSize().y;
    EXPECT_TRUE(uitest::PumpUntil([&] { return uitest::ToolkitShowsScrollbar(query, wxVERTICAL) == scrolls; }, 5000))
        << "the query " << query->GetVirtualSize().y << " high in an area of " << query->GetClientSize().y
        << (scrolls ? " shows no scroll bar" : " shows a scroll bar");
    EXPECT_TRUE(tScrollBarsInSight(query)) << "the query's bar shows only under the pointer";
    for (wxWindow* c : query->GetChildren())
      EXPECT_LE(c->GetRect().GetRight(), query->GetClientSize().x) << c->GetLabel() << " under the scroll bar";
    if (scrolls) {
      // Scrolled to its foot, the last options in sight, also once the
      // pane lays itself out again.
      auto* area = dynamic_cast<wxScrolledWindow*>(query);
      ASSERT_NE(area, nullptr);
      const wxRect inSight(wxPoint(0, 0), query->GetClientSize());
      for (int pass = 0; pass < 2; ++pass) {
        area->Scroll(0, query->GetVirtualSize().y);
        if (pass == 1) pane->SendSizeEvent();
        Settle();
        for (int id : {ID_SEARCH_USEFILTERS, ID_SEARCH_QUICKSETS, ID_SEARCH_HELP}) {
          wxWindow* c = query->FindWindow(SearchPaneId(id));
          ASSERT_NE(c, nullptr);
          EXPECT_TRUE(inSight.Contains(c->GetRect()))
              << c->GetLabel() << " at " << c->GetRect().y << ".." << c->GetRect().GetBottom() << " of "
              << inSight.height << (pass ? ", laid out again" : "");
        }
      }
      area->Scroll(0, 0);
    }
    frame->Raise();
    uitest::Screenshot(frame, ("error-check-report-" + name + ".png").c_str(), 300);
  }
  tApp()->GetCurrentDoc()->ClearDirty();
}

}  // namespace
}  // namespace daily
