// The format page (F4) and the filter page (F5) of the sample termbase in a
// main window as large as the screen lets it be, as a new user first sees
// them: every control whole inside its parent, none on another, every text
// whole, and what runs past a list's edge reached by a scroll bar in sight.
// The pages lay themselves out by the room they have: ctest runs
// these tests once more on a 1024 x 768 screen (small-screen-1024.*), where
// the format page's label sets cut "(Do not use alternatives)" and the
// filter page's conditions ran past their lists with no bar in sight.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/checklst.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/treectrl.h>

#include "SampleInMainWindow.h"
#include "app/Preferences.h"
#include "common/ui/ControlHelpers.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "frame/ui/DialogLayout.h"
#include "preview/ui/FormatPane.h"
#include "section/ui/FilterPane.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

// The sample in a main window of the size a user's has on this screen: 1200
// by 860 where the work area has room for it, else the whole work area.
class PagesOnTheScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The panes' heights, the preview's and the side panel's widths a new
    // user starts with (a test before may have dragged a sash).
    tOptions()->SetDouble(L"/UserInterface/Section", L"EditPanelsHeight", 0.6);
    tOptions()->SetDouble(L"/UserInterface/Section", L"PreviewWidth", 0.55);
    tOptions()->SetInt(L"/UserInterface/Section", L"SidePanelWidth", 280);
    sample = std::make_unique<tsSampleInMainWindow>();
    ASSERT_NE(nullptr, sample->window);
    const wxRect screen = wxDisplay(0u).GetClientArea();
    size = wxSize(std::min(1200, screen.width), std::min(860, screen.height));
    sample->frame->SetSize(screen.x, screen.y, size.x, size.y);
    tag = std::to_string(screen.width) + "x" + std::to_string(screen.height);
  }
  void TearDown() override { sample.reset(); }
  // The page of the notebook shown, once it is on the screen in the window
  // at its size and the toolkit has nothing more to do.
  void Show(int page, wxWindow* (*shown)(CSection*)) {
    sample->window->GetNotebook()->SetSelection(page);
    wxWindow* pane = shown(sample->window);
    ASSERT_NE(nullptr, pane);
    // The main window says its new size at once, and its windows take
    // theirs as the toolkit lays them out, the outer ones first: until
    // then the page stood as wide as in the main window's first size (on
    // a 1024 px screen, 80 px wider than it stays).
    const auto inside = [&] {
      for (wxWindow* w = pane; w && w != sample->frame; w = w->GetParent())
        if (w->GetParent() && w->GetSize().x > w->GetParent()->GetClientSize().x) return false;
      return true;
    };
    ASSERT_TRUE(uitest::PumpUntil(
        [&] {
          return sample->frame->GetSize() == size && pane->IsShownOnScreen() && pane->GetSize().x > 100 && inside();
        },
        5000))
        << "the main window took its size " << size.x << "x" << size.y << " with page " << page
        << " shown, each window inside its parent";
    uitest::PumpUntil([] { return !wxTheApp->HasPendingEvents(); }, 2000);
    wxYield();
  }

  testsupport::TempDir home;
  testsupport::ScopedEnv h{"HOME", home.path()}, x{"XDG_CONFIG_HOME", home.path()};
  std::unique_ptr<tsSampleInMainWindow> sample;
  wxSize size;
  std::string tag;
};

wxWindow* FormatPage(CSection* w) { return tShownFormatPane(w); }
wxWindow* FilterPage(CSection* w) { return tShownFilterPane(w); }

// F4's attribute lists and label sets show each name whole, the labels and
// choices whole beside or above each other.
TEST_F(PagesOnTheScreen, TheFormatPageShowsEveryNameWhole) {
  // An attribute list of the structure with a set of alternative labels,
  // each named as a terminologist would.
  tcDTD* dtd = sample->window->GetDocument()->GetDTD();
  tcAttrList* gender = dtd->AddAttrList(L"Grammatical gender");
  ASSERT_NE(nullptr, gender);
  ASSERT_NE(nullptr, dtd->AddLabelSet(gender, L"Labels in German"));
  Show(3, FormatPage);
  CFormat* f4 = tShownFormatPane(sample->window);
  f4->Rebuild_FormatLabelSets();
  ASSERT_TRUE(uitest::PumpUntil([&] { return f4->GetLabelSetsCtrl()->GetItemCount() > 1; }, 5000))
      << "the first list's label sets came up";
  uitest::PumpUntil([] { return !wxTheApp->HasPendingEvents(); }, 2000);
  wxYield();
  EXPECT_EQ("", uitest::Lines(uitest::LayoutFaults(f4)));
  for (wxListCtrl* list : {f4->GetListsCtrl(), f4->GetLabelSetsCtrl()}) {
    ASSERT_GT(list->GetItemCount(), 0);
    for (long i = 0; i < list->GetItemCount(); ++i) {
      const int need = list->GetTextExtent(list->GetItemText(i)).x + 12;
      EXPECT_LE(need, list->GetClientSize().x) << "\"" << list->GetItemText(i) << "\" is cut";
    }
  }
  // Each list framed as the program's other lists are: down its left
  // edge the theme's frame, darker than the list's white and the page's
  // grey (unframed, they floated on the page). GTK draws the frame just
  // outside the rows' area, where wxWidgets places the list.
  const auto lightOnLeftEdge = [](wxWindow* list) {
    const wxRect r = list->GetScreenRect();
    std::vector<unsigned char> rgb;
    if (!testsupport::CaptureScreen(r.x - 1, r.y, 1, r.height, rgb)) return -1;
    int light = 0;
    for (int y = r.height / 4; y < 3 * r.height / 4; ++y)
      if ((rgb[3 * y] + rgb[3 * y + 1] + rgb[3 * y + 2]) / 3 >= 230) ++light;
    return light;
  };
  for (wxListCtrl* list : {f4->GetListsCtrl(), f4->GetLabelSetsCtrl()}) {
    // Drawn some moments after the layout.
    uitest::PumpUntil([&] { return lightOnLeftEdge(list) == 0; }, 3000);
    EXPECT_EQ(0, lightOnLeftEdge(list)) << uitest::Describe(list) << ": no frame down its left edge";
  }
  uitest::Screenshot(sample->frame, ("format-page-" + tag + ".png").c_str(), 300);
}

// F5's modes, lists and buttons whole and apart; a condition wider than its
// list is reached by the list's own scroll bar, in sight; and only the list
// scrolls sideways: the columns around it showed a second bar under the
// list's, at the foot of the page.
TEST_F(PagesOnTheScreen, TheFilterPageReachesEveryConditionByOneBarInSight) {
  Show(4, FilterPage);
  CFilter* f5 = tShownFilterPane(sample->window);
  // The lists' bars come once the pane is on the screen with its lists at
  // their size.
  for (wxTreeCtrl* tree : {f5->GetTreeI(), f5->GetTreeE()}) {
    tree->ExpandAll();
    EXPECT_TRUE(uitest::PumpUntil([&] { return tScrollBarsInSight(tree); }, 5000))
        << "a condition list without its scroll bars in sight";
  }
  uitest::PumpUntil([] { return !wxTheApp->HasPendingEvents(); }, 2000);
  wxYield();
  EXPECT_EQ("", uitest::Lines(uitest::LayoutFaults(f5)));
  auto* columns = dynamic_cast<wxScrolledWindow*>(f5->GetTreeI()->GetParent());
  ASSERT_NE(nullptr, columns);
  // Each list inside the columns' width, so that they need not scroll
  // sideways to show its edge and its own bar.
  for (wxTreeCtrl* tree : {f5->GetTreeI(), f5->GetTreeE()})
    EXPECT_LE(tree->GetRect().GetRight(), columns->GetClientSize().x)
        << "a list ends at " << tree->GetRect().GetRight() << " in columns of " << columns->GetClientSize().x;
  EXPECT_LE(columns->GetVirtualSize().x, columns->GetClientSize().x)
      << "the columns scroll sideways over " << columns->GetVirtualSize().x << " px in "
      << columns->GetClientSize().x << ", a second bar below the lists' own";
  uitest::Screenshot(sample->frame, ("filter-page-" + tag + ".png").c_str(), 300);
}

// F4 lays itself out by its own width, not the screen's: in a main window
// that leaves the edit panels about 400 px, the lists stand side by side
// and the labels beside their choices (on a 1024 px screen they stood one
// above the other in a pane of that width), and in one that leaves them
// about 220 px, one above the other (on a large screen they stood side by
// side there, their names cut). The page lays itself out again as the
// window is sized, each way, and every name stays whole.
TEST_F(PagesOnTheScreen, TheFormatPageFollowsItsOwnWidth) {
  Show(3, FormatPage);
  CFormat* f4 = tShownFormatPane(sample->window);
  testsupport::ToolkitWatch watch;
  struct tsCase {
    int frameWidth;
    bool sideBySide;
  };
  for (const tsCase& c : {tsCase{1024, true}, tsCase{640, false}, tsCase{1024, true}}) {
    SCOPED_TRACE(testing::Message() << "main window " << c.frameWidth << " wide");
    sample->frame->SetSize(c.frameWidth, size.y);
    // Side by side: the lists on one row, the label set's right of the
    // lists', the sort-by choice above them; else one above the other.
    const auto arranged = [&] {
      const wxRect lists = f4->GetListsCtrl()->GetRect(), sets = f4->GetLabelSetsCtrl()->GetRect();
      if (c.sideBySide)
        return lists.y == sets.y && sets.x > lists.GetRight() && f4->GetSortByChoice()->GetRect().y < lists.y;
      return sets.y > lists.GetBottom() && lists.x == sets.x;
    };
    // The toolkit sizes the pane some moments after the window.
    EXPECT_TRUE(uitest::PumpUntil(arranged, 5000))
        << (c.sideBySide ? "the lists one above the other" : "the lists side by side") << " in a page "
        << f4->GetSize().x << " wide";
    uitest::PumpUntil([] { return !wxTheApp->HasPendingEvents(); }, 2000);
    wxYield();
    EXPECT_EQ("", uitest::Lines(uitest::LayoutFaults(f4)));
    for (wxListCtrl* list : {f4->GetListsCtrl(), f4->GetLabelSetsCtrl()})
      for (long i = 0; i < list->GetItemCount(); ++i)
        EXPECT_LE(list->GetTextExtent(list->GetItemText(i)).x + 12, list->GetClientSize().x)
            << "\"" << list->GetItemText(i) << "\" is cut";
    uitest::Screenshot(sample->frame,
                       ("format-page-" + tag + "-window-" + std::to_string(c.frameWidth) + ".png").c_str(), 300);
  }
}

// The width the page needs side by side follows the names the lists are
// filled with, not the ones of its first filling: an attribute list or a
// label set renamed to a name too long for half the page stacks the lists
// (the long name's list then scrolls sideways), and named shortly again
// they stand side by side again, every name whole, the window's size
// unchanged meanwhile.
TEST_F(PagesOnTheScreen, TheFormatPageMeasuresTheNamesItIsFilledWith) {
  tcDTD* dtd = sample->window->GetDocument()->GetDTD();
  tcAttrList* gender = dtd->AddAttrList(L"Gender");
  ASSERT_NE(nullptr, gender);
  tcLabelSet* labels = dtd->AddLabelSet(gender, L"German");
  ASSERT_NE(nullptr, labels);
  Show(3, FormatPage);
  CFormat* f4 = tShownFormatPane(sample->window);
  const auto sideBySide = [&] {
    const wxRect lists = f4->GetListsCtrl()->GetRect(), sets = f4->GetLabelSetsCtrl()->GetRect();
    return lists.y == sets.y && sets.x > lists.GetRight();
  };
  f4->Rebuild_FormatLabelSets();
  if (!uitest::PumpUntil([&] { return f4->GetLabelSetsCtrl()->GetItemCount() > 1 && sideBySide(); }, 3000))
    GTEST_SKIP() << "a page " << f4->GetSize().x << " wide on this screen stacks even the short names";
  const std::wstring longName = L"Grammatical gender of the term as the source's style guide names it";
  struct tsCase {
    const char* what;
    std::wstring list, set;
    bool sideBySide;
  };
  int shot = 0;
  for (const tsCase& c : {tsCase{"a long list name", longName, L"German", false},
                          tsCase{"short again", L"Gender", L"German", true},
                          tsCase{"a long label set name", L"Gender", longName, false},
                          tsCase{"short at last", L"Gender", L"German", true}}) {
    SCOPED_TRACE(c.what);
    gender->SetName(c.list);
    labels->SetName(c.set);
    f4->Rebuild_FormatLabelSets();
    EXPECT_TRUE(uitest::PumpUntil(
        [&] { return f4->GetLabelSetsCtrl()->GetItemCount() > 1 && sideBySide() == c.sideBySide; }, 5000))
        << (c.sideBySide ? "the lists one above the other" : "the lists side by side") << " in a page "
        << f4->GetSize().x << " wide";
    uitest::PumpUntil([] { return !wxTheApp->HasPendingEvents(); }, 2000);
    wxYield();
    if (c.sideBySide)
      for (wxListCtrl* list : {f4->GetListsCtrl(), f4->GetLabelSetsCtrl()})
        for (long i = 0; i < list->GetItemCount(); ++i)
          EXPECT_LE(list->GetTextExtent(list->GetItemText(i)).x + 12, list->GetClientSize().x)
              << "\"" << list->GetItemText(i) << "\" is cut";
    uitest::Screenshot(sample->frame, ("format-page-" + tag + "-names-" + std::to_string(++shot) + ".png").c_str(), 300);
  }
}

}  // namespace
