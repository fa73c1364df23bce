// The regular-expression importer window on a real display: one window
// however often it is asked for, its editors, the input folder pattern and
// the rule texts saved into and loaded from the current document.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "fendcore/app/AppContext.h"
#include "fendcore/model/Document.h"
#include "import/ui/XpressiveImporter.h"
#include "support/WxTestEnvironment.h"

namespace {

int CountButtons(wxWindow* w) {
  int n = 0;
  for (wxWindow* c : w->GetChildren()) n += dynamic_cast<wxButton*>(c) ? 1 : 0;
  return n;
}

TEST(XpressiveWindowTest, OneWindowWithItsEditorsAndStoredRules) {
  const size_t windowsBefore = wxTopLevelWindows.GetCount();
  tApp()->SetNoUserInteraction(true);
  Init_Xpressive([] { return tApp()->GetCurrentDoc(); });
  tcXpressiveImporter* w = tFindXpressiveImporter();
  ASSERT_NE(nullptr, w);
  Init_Xpressive([] { return tApp()->GetCurrentDoc(); });
  EXPECT_EQ(w, tFindXpressiveImporter()) << "a second call changes nothing";
  EXPECT_EQ("Generic Xpressive based importer", w->GetTitle());
  EXPECT_EQ(19, CountButtons(w));
  EXPECT_TRUE(w->m_pPreProcessDlg->IsShown());
  EXPECT_TRUE(w->m_pSegmentDlg->IsShown());
  EXPECT_FALSE(w->m_pParseDlg->IsShown());
  EXPECT_EQ("Entry parse rules", w->m_pParseDlg->GetTitle());

  w->SetInputFolder(L"C:\\data\\in");
  EXPECT_EQ("C:/data/in/*.*", w->m_pInputFiles->GetValue());

  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"t");
  tApp()->AppSetDoc(&doc);
  w->m_pParseDlg->SetText(L"entry:e=.*");
  w->m_pPreProcessDlg->SetText(L"a->b");
  wxCommandEvent e;
  w->OnSave(e);
  w->m_pParseDlg->SetText(L"changed");
  w->m_pInputFiles->SetValue("");
  w->OnLoad(e);
  EXPECT_EQ(L"entry:e=.*", w->m_pParseDlg->GetText());
  EXPECT_EQ(L"a->b", w->m_pPreProcessDlg->GetText());
  EXPECT_EQ("C:/data/in/*.*", w->m_pInputFiles->GetValue());
  w->OnSelectParse(e);
  EXPECT_TRUE(w->m_pParseDlg->IsShown());
  EXPECT_FALSE(w->m_pSegmentDlg->IsShown());
  tApp()->AppDeleteDoc();

  // The tester's two editors stand apart, so that they read as two.
  tcRegexTester* tester = w->m_pRegexTester;
  ASSERT_NE(nullptr, tester);
  tester->SetSize(wxSize(400, 300));
  tester->Layout();
  const wxRect top = tester->m_pSTCTop->GetRect(), bottom = tester->m_pSTCBottom->GetRect();
  EXPECT_GE(bottom.y - top.GetBottom() - 1, tester->FromDIP(6))
      << "top " << top.y << "+" << top.height << ", bottom at " << bottom.y;

  Done_Xpressive();
  EXPECT_EQ(nullptr, tFindXpressiveImporter());
  tApp()->SetNoUserInteraction(false);
  // Its windows go at the next idle time: the test waits for them, so that
  // a later test's dialog is not made on one of them (the application's top
  // window) and destroyed with it.
  EXPECT_TRUE(uitest::PumpUntil([&] { return wxTopLevelWindows.GetCount() == windowsBefore; }, 10000))
      << "the importer's windows are still there";
}

// The main window the importer is opened from keeps its place and size
// (on an 800x600 screen it was laid out beside the importer 200 pixels
// high), and the importer's windows lie on the screen, the editors of the
// right-hand column where they came up whenever they are chosen again.
TEST(XpressiveWindowTest, TheMainWindowKeepsItsPlaceAndSize) {
  const size_t windowsBefore = wxTopLevelWindows.GetCount();
  tApp()->SetNoUserInteraction(true);
  const wxRect screen = wxDisplay(0u).GetClientArea();
  wxFrame* main = new wxFrame(nullptr, wxID_ANY, "Nomyra", screen.GetPosition() + wxPoint(20, 20),
                              wxSize(std::min(760, screen.width - 40), std::min(560, screen.height - 40)));
  wxTheApp->SetTopWindow(main);
  main->Show();
  uitest::PumpUntil([] { return false; }, 200);
  const wxRect before = main->GetScreenRect();
  Init_Xpressive([] { return tApp()->GetCurrentDoc(); });
  tcXpressiveImporter* w = tFindXpressiveImporter();
  ASSERT_NE(nullptr, w);
  uitest::PumpUntil([] { return false; }, 200);
  const auto text = [](const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
  };
  EXPECT_EQ(text(before), text(main->GetScreenRect()));
  wxCommandEvent e;
  const auto onTheScreen = [&](wxWindow* window, const char* name) {
    EXPECT_TRUE(wxRect(screen).Inflate(1).Contains(window->GetScreenRect()))
        << name << " at " << text(window->GetScreenRect()) << " on a work area of " << text(screen);
  };
  onTheScreen(w, "the importer");
  onTheScreen(w->m_pPreProcessDlg, "the pre-process rules");
  onTheScreen(w->m_pSegmentDlg, "the segment rules");
  const wxPoint right = w->m_pSegmentDlg->GetPosition();
  w->OnSelectParse(e);
  EXPECT_EQ(right, w->m_pParseDlg->GetPosition());
  onTheScreen(w->m_pParseDlg, "the parse rules, chosen");
  w->OnSelectSegment(e);
  onTheScreen(w->m_pSegmentDlg, "the segment rules, chosen again");
  EXPECT_EQ(text(before), text(main->GetScreenRect()));

  Done_Xpressive();
  main->Destroy();
  wxTheApp->SetTopWindow(nullptr);
  tApp()->SetNoUserInteraction(false);
  EXPECT_TRUE(uitest::PumpUntil([&] { return wxTopLevelWindows.GetCount() == windowsBefore; }, 10000))
      << "the importer's windows or the main window are still there";
}

}  // namespace
