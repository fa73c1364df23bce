// The search page (F3) of a short main window gone through with the
// keyboard, as the display delivers the keys: from the search box, Tab
// after Tab reaches each of the query's controls, and each it reaches
// stands whole in sight in the query's area, which scrolls to it, then the
// same back with Shift+Tab.
#include <wx/scrolwin.h>
#include <wx/uiaction.h>

#include <set>
#include <string>

#include "common/ui/TextCtrl.h"
#include "DailyFixture.h"
#include "section/ui/SearchPane.h"

namespace daily {
namespace {

class SearchPaneKeyboardTest : public DailyFixture {};

std::string Where(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

TEST_F(SearchPaneKeyboardTest, TabScrollsEachControlOfAShortPaneIntoSight) {
  OpenFile(sample);
  CSearch* pane = ShowSearchPage();
  ASSERT_NE(pane, nullptr);
  wxScrolledWindow* query = dynamic_cast<wxScrolledWindow*>(pane->FindWindow("query"));
  ASSERT_NE(query, nullptr);
  // A main window 800 wide and short enough that the query has a
  // scrolling strip of the page (the results keep their least height).
  const wxRect screen = wxDisplay(0u).GetClientArea();
  // On a small screen the main window opens maximised, held at the screen's
  // size.
  if (frame->IsMaximized()) {
    frame->Maximize(false);
    ASSERT_TRUE(uitest::PumpUntil([&] { return !frame->IsMaximized(); }, 5000)) << "the window stayed maximised";
  }
  bool scrolls = false;
  for (int height : {600, 540, 480}) {
    frame->SetSize(wxRect(screen.GetPosition(), wxSize(800, height)));
    ASSERT_TRUE(uitest::PumpUntil([&] { return frame->GetSize() == wxSize(800, height); }, 5000))
        << "the window kept its size";
    Settle();
    scrolls = query->GetVirtualSize().y > query->GetClientSize().y;
    if (scrolls) break;
  }
  ASSERT_TRUE(scrolls) << "the query " << query->GetVirtualSize().y << " high in an area of "
                       << query->GetClientSize().y << " does not scroll";
  // The query's controls the keyboard goes through.
  std::set<wxWindow*> controls = {pane->GetTextCtrl()};
  for (int id : {ID_SEARCH_BUTTON, ID_SEARCH_FIELDS, ID_SEARCH_CASE, ID_SEARCH_WHOLEWORD, ID_SEARCH_REGEX,
                 ID_SEARCH_USEFILTERS, ID_SEARCH_QUICKSETS, ID_SEARCH_HELP})
    if (wxWindow* c = query->FindWindow(SearchPaneId(id)); c && c->IsShown() && c->IsEnabled()) controls.insert(c);
  pane->GetTextCtrl()->ChangeValue("language");  // the Search button enabled
  pane->GetTextCtrl()->SetFocus();
  ASSERT_TRUE(uitest::PumpUntil([&] { return uitest::ToolkitFocusIn(frame) == pane->GetTextCtrl(); }, 5000))
      << "the search box did not take the keyboard";
  std::string faults;
  for (bool back : {false, true}) {
    std::set<wxWindow*> reached;
    if (controls.count(uitest::ToolkitFocusIn(frame))) reached.insert(uitest::ToolkitFocusIn(frame));
    const std::string key = back ? "Shift+Tab " : "Tab ";
    // The search box's icon, the results and the other pages may take keys
    // of their own between them.
    for (size_t i = 0; i < 2 * controls.size() + 2 && reached.size() < controls.size(); ++i) {
      wxWindow* before = uitest::ToolkitFocusIn(frame);
      wxUIActionSimulator().Char(WXK_TAB, back ? wxMOD_SHIFT : wxMOD_NONE);
      if (!uitest::PumpUntil([&] { return uitest::ToolkitFocusIn(frame) != before; }, 5000)) {
        faults += key + std::to_string(i + 1) + " moved nothing\n";
        break;
      }
      wxWindow* now = uitest::ToolkitFocusIn(frame);
      if (!controls.count(now)) continue;
      reached.insert(now);
      // In sight once the area has scrolled to it (the search box's text
      // inside the box).
      const wxRect shown(wxPoint(0, 0), query->GetClientSize());
      const auto at = [&] { return wxRect(query->ScreenToClient(now->GetScreenPosition()), now->GetSize()); };
      uitest::PumpUntil([&] { return shown.Contains(at()); }, 2000);
      if (!shown.Contains(at()))
        faults += key + std::to_string(i + 1) + ": the " + wxString(now->GetClassInfo()->GetClassName()).utf8_string() +
                  " \"" + now->GetLabel().utf8_string() + "\" at " + Where(at()) + " in an area of " + Where(shown) +
                  "\n";
    }
    if (reached.size() < controls.size())
      faults += key + "reached " + std::to_string(reached.size()) + " of the " + std::to_string(controls.size()) +
                " controls\n";
  }
  EXPECT_EQ(faults, "");
  uitest::Screenshot(frame, "search-pane-keyboard.png", 300);
}

}  // namespace
}  // namespace daily
