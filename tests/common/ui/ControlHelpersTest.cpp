// Button pictures, tooltips, fonts and held painting on named controls;
// the first room of a book's scrolled page.
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"
#include "common/ui/ControlHelpers.h"
#include "fendcore/misc/UIControlMap.h"

namespace {

// Four controls registered under the names the tests use. Each test gets its own frame and picture
// folder, with one readable PNG and one file that has the extension but no picture in it.
class ControlHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "controls");
    ok = new wxButton(frame, wxID_ANY, "ok");
    missing = new wxButton(frame, wxID_ANY, "missing");
    broken = new wxButton(frame, wxID_ANY, "broken");
    label = new wxStaticText(frame, wxID_ANY, "label");
    controls.AddControl(L"ok", ok, ok->GetId());
    controls.AddControl(L"missing", missing, missing->GetId());
    controls.AddControl(L"broken", broken, broken->GetId());
    controls.AddControl(L"label", label, label->GetId());
    // Saving and loading PNG both need the handler. wxWidgets keeps its handlers for the whole
    // process, so it is added just once however many tests run.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxImage picture(16, 16);
    picture.SetRGB(wxRect(0, 0, 16, 16), 200, 10, 10);
    ASSERT_TRUE(picture.SaveFile(wxString(dir.path()) + "/Good.png", wxBITMAP_TYPE_PNG));
    FILE* f = fopen((dir.path() + "/Broken.png").c_str(), "wb");
    ASSERT_TRUE(f);
    fputs("not a picture", f);
    fclose(f);
  }
  // The frame owns its controls and takes them along, so the tests must not delete them.
  void TearDown() override { frame->Destroy(); }

  testsupport::TempDir dir;
  wxFrame* frame = nullptr;
  wxButton* ok = nullptr;
  wxButton* missing = nullptr;
  wxButton* broken = nullptr;
  wxStaticText* label = nullptr;
  tcUIControlMap controls;
};

TEST_F(ControlHelpersTest, ButtonImagesOnlyForButtonsWithReadablePictures) {
  const std::wstring folder = wxString(dir.path()).ToStdWstring();
  const std::map<std::wstring, std::wstring> byName = {{L"ok", L"Good.png"},
                                                       {L"missing", L"Absent.png"},
                                                       {L"broken", L"Broken.png"},
                                                       {L"label", L"Good.png"},
                                                       {L"nobody", L"Good.png"}};
  // Five entries, one success: the others fail on an absent file, an unreadable file, a control
  // that is no button and a name without a control. None of them stops the rest.
  EXPECT_EQ(1, tApplyButtonImages(folder, byName, controls));
  EXPECT_TRUE(ok->GetBitmap().IsOk());
  EXPECT_FALSE(missing->GetBitmap().IsOk());
  EXPECT_FALSE(broken->GetBitmap().IsOk());

  const std::map<int, std::wstring> byId = {{missing->GetId(), L"Good.png"}, {12345, L"Good.png"}};
  const std::map<int, wxWindow*> windows = {{missing->GetId(), missing}, {broken->GetId(), broken}};
  // The same by id: 12345 has no window, and the broken button has no picture in the map, which
  // leaves one.
  EXPECT_EQ(1, tApplyButtonImages(folder, byId, windows));
  EXPECT_TRUE(missing->GetBitmap().IsOk());
  EXPECT_FALSE(broken->GetBitmap().IsOk());
}

// The toolkit sets a button's picture right against its label: a labelled
// button's picture keeps a clear strip after it, a picture-only button's is
// the file's own.
TEST_F(ControlHelpersTest, ALabelledButtonsPictureLeavesRoomBeforeItsLabel) {
  wxButton* bare = new wxButton(frame, wxID_ANY, "");
  controls.AddControl(L"bare", bare, bare->GetId());
  const std::wstring folder = wxString(dir.path()).ToStdWstring();
  ASSERT_EQ(2, tApplyButtonImages(folder, {{L"ok", L"Good.png"}, {L"bare", L"Good.png"}}, controls));
  EXPECT_EQ(wxSize(16, 16), bare->GetBitmap().GetSize());
  const wxImage labelled = ok->GetBitmap().ConvertToImage();
  ASSERT_EQ(16, labelled.GetHeight());
  ASSERT_GT(labelled.GetWidth(), 16);
  ASSERT_TRUE(labelled.HasAlpha());
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(200, labelled.GetRed(15, y)) << y;  // the picture itself, unmoved
    EXPECT_EQ(255, labelled.GetAlpha(0, y)) << y;
    for (int x = 16; x < labelled.GetWidth(); ++x) EXPECT_EQ(0, labelled.GetAlpha(x, y)) << x << "," << y;
  }
}

TEST_F(ControlHelpersTest, TooltipsGoToTheNamedControlsThatExist) {
  // The count covers the controls found, so the unknown "x" is left out: 3 entries give 2.
  EXPECT_EQ(2, tApplyControlTooltipsByName(controls, {{L"ok", L"Applies it"}, {L"label", L"Says it"}, {L"x", L"-"}}));
  EXPECT_EQ("Applies it", ok->GetToolTipText());
  EXPECT_EQ("Says it", label->GetToolTipText());
  EXPECT_EQ("", missing->GetToolTipText());
}

TEST_F(ControlHelpersTest, FontAdjustments) {
  const wxFont before = label->GetFont();
  ASSERT_TRUE(before.IsOk());
  EXPECT_FALSE(tTryAdjustFont(nullptr, true, 2));
  ASSERT_TRUE(tTryAdjustFont(label, true, 2));
  EXPECT_EQ(wxFONTWEIGHT_BOLD, label->GetFont().GetWeight());
  EXPECT_EQ(before.GetPointSize() + 2, label->GetFont().GetPointSize());
  // The size change is relative and stops at 1 point: 10 - 1000 would be negative, yet the font
  // stays valid. Without the bold flag the weight is not raised.
  ASSERT_TRUE(tTryAdjustFont(missing, false, -1000));
  EXPECT_EQ(1, missing->GetFont().GetPointSize());
  EXPECT_NE(wxFONTWEIGHT_BOLD, missing->GetFont().GetWeight());
}

TEST_F(ControlHelpersTest, PaintFreezersNestAndSurviveTheirWindow) {
  {
    tcWindowPaintFreezer outer(label);
    EXPECT_TRUE(label->IsFrozen());
    {
      tcWindowPaintFreezer inner(label);
      // A holder for a null window does nothing, here or when it goes out of scope.
      tcWindowPaintFreezer none(nullptr);
    }
    // wxWidgets counts nested freezes, so the end of the inner holder must leave the outer one's
    // in force.
    EXPECT_TRUE(label->IsFrozen());
  }
  EXPECT_FALSE(label->IsFrozen());

  tcWindowPaintFreezer gone(ok);
  // A child control is deleted at once, while the holder's destructor runs at the end of the test;
  // it must not thaw the dead button by then.
  ok->Destroy();  // the holder forgets a destroyed window
  ok = nullptr;
}

// A book's page that scrolls, given its first room by tRoomForScrollBars,
// holds its book no larger the way it scrolls than the book's tab row and
// the page's bars: a page that took its room of 200 x 120 as what it asked
// the toolkit for held a book lower or narrower than that (the format page
// in low edit panels), and GTK warned each time it laid the book out. Its
// list keeps its least size in the area the page scrolls over.
TEST_F(ControlHelpersTest, AScrolledPageAsksNothingOfItsBookTheWayItScrolls) {
  const struct {
    int stepX, stepY;
    wxSize book;
  } cases[] = {{0, 10, wxSize(320, 100)}, {10, 10, wxSize(150, 100)}};
  frame->SetSize(500, 400);
  frame->Show();
  ASSERT_TRUE(uitest::PumpUntil([&] { return frame->IsShownOnScreen(); }, 5000)) << "the frame came up";
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scrolling " << c.stepX << "x" << c.stepY << " in a book of " << c.book.x
                                    << "x" << c.book.y);
    testsupport::ToolkitWatch watch;
    wxPanel* holder = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(480, 380));
    wxNotebook* book = new wxNotebook(holder, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    wxScrolledWindow* page = new wxScrolledWindow(book, wxID_ANY);
    wxListBox* list = new wxListBox(page, wxID_ANY);
    for (int i = 0; i < 30; ++i) list->Append(wxString::Format("row %d", i));
    list->SetMinSize(wxSize(110, 260));
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list, 1, wxEXPAND | wxALL, 2);
    page->SetSizer(sizer);
    page->SetScrollRate(c.stepX, c.stepY);
    book->AddPage(page, "page", true);
    tRoomForScrollBars(page);
    page->FitInside();
    ASSERT_TRUE(uitest::PumpUntil([&] { return page->IsShownOnScreen(); }, 5000)) << "the page came up";
    book->SetSize(c.book);
    ASSERT_TRUE(uitest::PumpUntil([&] { return uitest::ToolkitRect(book).GetSize() == c.book; }, 5000))
        << "the toolkit drew the book " << uitest::ToolkitRect(book).width << "x" << uitest::ToolkitRect(book).height;
    uitest::PumpUntil([] { return !wxTheApp->HasPendingEvents(); }, 2000);
    EXPECT_LE(page->GetSize().y, c.book.y) << "the page is higher than its book";
    EXPECT_GE(list->GetSize().y, 260) << "the list squeezed into the page";
    if (c.stepX) EXPECT_GE(list->GetSize().x, 110) << "the list squeezed across";
    holder->Destroy();
    uitest::PumpUntil([] { return !wxTheApp->HasPendingEvents(); }, 2000);
  }
}

}  // namespace
