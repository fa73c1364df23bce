// The program-wide bitmap list and scrolling a list control to an item.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/listctrl.h>

#include "fendcore/base/Text.h"
#include "frame/ui/AppBitmaps.h"
#include "support/TestSupport.h"

TEST(AppBitmaps, NumbersAndNames) {
  testsupport::TempDir dir;
  wxInitAllImageHandlers();
  wxImage img(4, 3);
  ASSERT_TRUE(img.SaveFile(dir.file("a.png"), wxBITMAP_TYPE_PNG));
  EXPECT_FALSE(tGetBitmap(0).IsOk());  // 0: none, even with an empty list
  const int first = tLoadBitmap(tFromUTF8(dir.file("a.png")));
  EXPECT_EQ(first, tGetNumBitmaps());
  EXPECT_EQ(tGetBitmap(first).GetWidth(), 4);
  // An upper-case extension adds nothing but still answers the next number.
  EXPECT_EQ(tLoadBitmap(tFromUTF8(dir.file("a.PNG"))), first + 1);
  EXPECT_EQ(tGetNumBitmaps(), first);
  // A missing file is added as an invalid bitmap.
  const int missing = tLoadBitmap(tFromUTF8(dir.file("missing.png")));
  EXPECT_EQ(missing, first + 1);
  EXPECT_FALSE(tGetBitmap(missing).IsOk());
  EXPECT_FALSE(tGetBitmap(missing + 5).IsOk());
}

TEST(AppBitmaps, ListScrollsWithContext) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "t", wxDefaultPosition, wxSize(300, 200));
  wxListCtrl* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 200), wxLC_REPORT);
  list->InsertColumn(0, "c");
  for (int i = 0; i < 200; ++i) list->InsertItem(i, wxString::Format("row %d", i));
  frame->Show();
  tListCtrlEnsureVisible(list, 150);
  const long top = list->GetTopItem();
  EXPECT_LE(top, 150);
  EXPECT_GT(top + list->GetCountPerPage(), 150);
  tListCtrlEnsureVisible(list, -1);  // out of range: nothing
  tListCtrlEnsureVisible(list, 500);
  EXPECT_EQ(list->GetTopItem(), top);
  frame->Destroy();
}
