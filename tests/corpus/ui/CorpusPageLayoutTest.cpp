// The corpus page in the room its window gives it: alone in frames low and
// narrow enough to wrap its row of controls, and in the windows of a
// database document in a main window as large as the screen (the two
// sections of the menu walk's database tiled side by side, also in a main
// window as small as the walk's; the sample termbase's one window), with a
// search's results shown. The row of controls keeps the
// height GTK draws each control at (where the page is lower than that, the
// results lie below out of sight for the moment), and GTK complains of
// nothing. Tiled in a main window of 1024 by 768, and alone, each page
// shows its controls and its first result whole without the edit panels'
// sash dragged.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/ZVWindowList.h"
#include "common/CommandIds.h"
#include "corpus/Corpus.h"
#include "corpus/CorpusSearch.h"
#include "corpus/ui/DlgCorpSearch.h"
#include "fendcore/base/Text.h"
#include "frame/ui/SectionWindowsPart.h"
#include "frame/ui/FrameTestFixture.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "storage/DatabaseSupport.h"
#include "storage/LoadFixture.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

// The page's controls that GTK was given less room than they need, with
// the room given and needed, and those the page's sizer placed past its
// right edge; empty when none.
std::string SqueezedControls(CDlgCorpSearch* page) {
  std::ostringstream out;
  for (wxWindow* c : page->GetChildren()) {
    if (!c->IsShown()) continue;
    const wxRect given = uitest::ToolkitRect(c);
    const wxSize needed = c->GetEffectiveMinSize();
    const std::string name = wxString(c->GetClassInfo()->GetClassName()).ToStdString() + " \"" + c->GetLabel().ToStdString() + "\"";
    if (given.width < needed.x || given.height < needed.y)
      out << name << ": " << given.width << "x" << given.height << " < " << needed.x << "x" << needed.y << "\n";
    if (c->GetRect().GetRight() >= page->GetClientSize().x)
      out << name << ": right edge " << c->GetRect().GetRight() << " of " << page->GetClientSize().x << "\n";
  }
  return out.str();
}

// What keeps a user from reading the first results (rows of them) without
// dragging the edit panels' divider: a control below the page's foot, the
// last of the rows not whole in sight; empty when nothing.
std::string ResultsOutOfSight(CDlgCorpSearch* page, int rows) {
  std::ostringstream out;
  const int foot = page->GetClientSize().y;
  for (wxWindow* c : page->GetChildren())
    if (c->IsShown() && c != page->GetGrid() && c->GetRect().GetBottom() >= foot)
      out << wxString(c->GetClassInfo()->GetClassName()).ToStdString() << " \"" << c->GetLabel().ToStdString()
          << "\": bottom " << c->GetRect().GetBottom() << " of " << foot << "\n";
  wxGrid* grid = page->GetGrid();
  const wxRect row = grid->CellToRect(rows - 1, 0);
  const int rowFoot = grid->GetPosition().y + grid->GetGridWindow()->GetPosition().y + row.GetBottom();
  if (rowFoot >= foot || row.GetBottom() >= grid->GetGridWindow()->GetClientSize().y)
    out << "row " << rows << " ends at " << rowFoot << ", the page at " << foot << ", the grid's rows at "
        << grid->GetGridWindow()->GetClientSize().y << "\n";
  return out.str();
}

// Whether the toolkit has placed the page at its size in the window.
bool PlacedAtItsSize(CDlgCorpSearch* page) {
  const wxRect placed = uitest::ToolkitRect(page);
  return page->IsShownOnScreen() && placed.width == page->GetSize().x && placed.height == page->GetSize().y;
}

// A frame sized in turn from low and narrow (the row of controls wrapped
// to three rows, higher than the page) to roomy and back: made at the
// first size, then narrowed from wide sizes where the row was one line.
TEST(CorpusPageLayout, AFrameLowerThanTheControlsSqueezesNone) {
  struct Case {
    int width, height;
  };
  const Case cases[] = {{360, 90}, {900, 500}, {360, 160}, {900, 60}, {520, 120}, {360, 90}};
  testsupport::ToolkitWatch toolkit;
  tcCorpus corpus(nullptr, nullptr, L"");
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("Corpus"), wxDefaultPosition, wxDefaultSize);
  CDlgCorpSearch* page = new CDlgCorpSearch(&corpus, frame, nullptr, nullptr);
  page->Init();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    frame->SetClientSize(c.width, c.height);
    frame->Show();
    ASSERT_TRUE(uitest::PumpUntil([&] {
      return PlacedAtItsSize(page) && page->GetSize() == wxSize(c.width, c.height) &&
             uitest::ToolkitRect(page->GetQueryBox()).height > 1;
    })) << "the page was not placed in the frame";
    ASSERT_TRUE(uitest::RunPosted());
    EXPECT_EQ(SqueezedControls(page), "");
    // The results' columns share the grid's width as it is laid out.
    int columns = 0;
    for (int col = 0; col < 4; ++col) columns += page->GetGrid()->GetColSize(col);
    const int room = page->GetGrid()->GetClientSize().x - page->GetGrid()->GetRowLabelSize();
    EXPECT_LE(columns, room);
    EXPECT_GE(columns, room - 40);
  }
  frame->Destroy();
  wxYield();
}

class CorpusPageInDatabaseWindows : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    // The main window as large as the screen lets it be.
    frame->SetSize(wxDisplay(0u).GetClientArea());
    ASSERT_TRUE(uitest::PumpUntil([&] {
      return frame->IsShownOnScreen() && frame->GetSize() == wxDisplay(0u).GetClientArea().GetSize();
    })) << "the main window did not come up at the screen's size";
    ASSERT_TRUE(dbtest::HaveSQLite(m_dir.wpath())) << "no SQLite ODBC driver";
    testsupport::WriteFile(m_dir.file("harbour.txt"),
                           "The harbour light was red. A harbour wall stood there.\nEvery harbour needs a keeper.\n");
  }
  void TearDown() override {
    if (tApp()->GetCurrentDoc()) {
      tApp()->GetCurrentDoc()->ClearDirty();
      frame->Documents().TryCloseCurrentDocument();
    }
    FrameTestFixture::TearDown();
  }

  // Each document window shows its corpus page with a search's results;
  // the search starts as the page is chosen, before GTK has placed it (as
  // the automatic search of the selected entry may), and the gauge shows
  // and hides meanwhile.
  void ShowCorpusPages() {
    ASSERT_GT(tGetNumZVWindows(), 0);
    for (int i = 0; i < tGetNumZVWindows(); ++i) {
      auto* window = dynamic_cast<CSection*>(tGetZVWindow(i));
      ASSERT_NE(window, nullptr);
      CDlgCorpSearch* page = tShownCorpusPage(window);
      ASSERT_NE(page, nullptr);
      window->SetSelectedTab(page, false);
      tcCorpus* corpus = window->Corpus().GetCorpus();
      ASSERT_NE(corpus, nullptr);
      corpus->AddText(m_dir.wpath() + L"/harbour.txt", L"harbour.txt");
      page->SearchFor(wxT("harbour"));
      ASSERT_TRUE(uitest::PumpUntil([&] {
        page->Poll();
        return corpus->GetCurrentSearch()->GetWorker()->IsFinished() && page->GetGrid()->GetNumberRows() == 3 &&
               !page->GetGauge()->IsShown();
      })) << "the search never showed its three rows and ended";
      m_pages.push_back(page);
    }
  }

  // The main window at the size; no page's control is squeezed, and the
  // window is screenshot. Each page shows its controls and its first rows
  // results whole.
  void CheckPagesAt(const wxSize& size, const std::string& shot, int rows = 0) {
    frame->SetSize(size);
    ASSERT_TRUE(uitest::PumpUntil([&] { return frame->GetSize() == size; })) << "the main window kept its size";
    for (CDlgCorpSearch* page : m_pages) {
      // Placed in the notebook's new room, not still at the size before.
      ASSERT_TRUE(uitest::PumpUntil([&] {
        const wxSize room = page->GetParent()->GetClientSize();
        return PlacedAtItsSize(page) && page->GetRect().GetRight() < room.x && page->GetRect().GetBottom() < room.y;
      })) << "the corpus page was not placed";
      ASSERT_TRUE(uitest::RunPosted());
      EXPECT_EQ(SqueezedControls(page), "") << "the main window at " << size.x << "x" << size.y;
      // The keyword shows whole in its column; the file's name gives way
      // to the contexts, which keep half of the room beside the row numbers.
      wxGrid* grid = page->GetGrid();
      wxClientDC dc(grid->GetGridWindow());
      dc.SetFont(grid->GetDefaultCellFont());
      EXPECT_GT(grid->GetColSize(1), dc.GetTextExtent(grid->GetCellValue(0, 1)).x);
      const int contexts = grid->GetColSize(0) + grid->GetColSize(2);
      const int room = contexts + grid->GetColSize(1) + grid->GetColSize(3);
      EXPECT_GE(contexts, room / 2 - 1) << "the contexts " << contexts << " of " << room;
      if (rows > 0)
        EXPECT_EQ(ResultsOutOfSight(page, rows), "")
            << "the main window at " << size.x << "x" << size.y << ", the page " << page->GetClientSize().x << "x"
            << page->GetClientSize().y;
    }
    uitest::Screenshot(frame, (shot + "_" + std::to_string(size.x) + "x" + std::to_string(size.y) + ".png").c_str());
  }

  std::vector<CDlgCorpSearch*> m_pages;
};

// The walk's database: an English and a German section, tiled side by side.
TEST_F(CorpusPageInDatabaseWindows, TwoTiledWindows) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/tiled.sqlite|zv_";
  {
    dbtest::ScopedSettings settings;
    ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
  }
  ASSERT_NE(OpenDatabaseWindow(frame, ds, L"anna:secret"), nullptr);
  ASSERT_EQ(tGetNumZVWindows(), 2);
  if (frame->SectionWindows().IsTabbedMode()) {
    wxCommandEvent sideBySide(wxEVT_MENU, frameid::kWindowTabbed);
    sideBySide.SetEventObject(frame);
    frame->ProcessWindowEvent(sideBySide);
  }
  auto shown = [](int i) {
    auto* window = dynamic_cast<CSection*>(tGetZVWindow(i));
    return window && window->IsShownOnScreen();
  };
  ASSERT_TRUE(uitest::PumpUntil([&] { return shown(0) && shown(1); })) << "the two windows were not tiled";
  testsupport::ToolkitWatch toolkit;
  ASSERT_NO_FATAL_FAILURE(ShowCorpusPages());
  // As large as the screen, as large as a small screen, and as small as
  // the menu walk has it (its pages about 220 pixels wide). Where the row
  // of controls would leave no room for results, the options after the
  // query are behind the "..." button, and the results take the page's
  // height: the three show whole in the smallest window, where the options
  // took it all.
  const wxSize screen = wxDisplay(0u).GetClientArea().GetSize();
  CheckPagesAt(screen, "corpus_page_tiled", screen.y >= 768 ? 3 : 0);
  CheckPagesAt(wxSize(1024, 768), "corpus_page_tiled", 3);
  CheckPagesAt(wxSize(900, 600), "corpus_page_tiled", 3);
  for (CDlgCorpSearch* page : m_pages) {
    EXPECT_FALSE(page->OptionsShown());
    EXPECT_TRUE(page->GetOptionsButton()->IsShown());
    EXPECT_FALSE(page->GetSampleControl()->IsShown());
    // The button shows them, wrapped below the query, and hides them again.
    page->ToggleOptions();
    ASSERT_TRUE(uitest::PumpUntil([&] {
      return page->GetSampleControl()->IsShownOnScreen() && uitest::ToolkitRect(page->GetSampleControl()).height > 1;
    })) << "the options did not show";
    ASSERT_TRUE(uitest::RunPosted());
    EXPECT_EQ(SqueezedControls(page), "");
    page->ToggleOptions();
    ASSERT_TRUE(uitest::PumpUntil([&] { return !page->OptionsShown(); })) << "the options did not hide";
  }
}

// The sample termbase's one window.
TEST_F(CorpusPageInDatabaseWindows, OneWindow) {
  ASSERT_NE(OpenSampleDatabase(frame, L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/sample.sqlite", L"anna:secret"),
            nullptr);
  ASSERT_EQ(tGetNumZVWindows(), 1);
  testsupport::ToolkitWatch toolkit;
  ASSERT_NO_FATAL_FAILURE(ShowCorpusPages());
  CheckPagesAt(wxDisplay(0u).GetClientArea().GetSize(), "corpus_page_alone", 3);
  // Its page has room for the whole row and results: no "..." button.
  EXPECT_TRUE(m_pages.front()->OptionsShown());
  EXPECT_FALSE(m_pages.front()->GetOptionsButton()->IsShown());
}

}  // namespace
