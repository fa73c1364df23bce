// The regular-expression importer window on a real display: one window
// however often it is asked for, its editors, the input folder pattern and
// the rule texts saved into and loaded from the current document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "common/ui/DialogHelpers.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "import/ui/XpressiveImporter.h"
#include "support/ScopedTranslation.h"
#include "support/WxTestEnvironment.h"

namespace {

// The window's words are the English catalogue's.
void UseEnglishCatalogue() {
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
}

bool HasButton(wxWindow* w, const wxString& label) {
  for (wxWindow* c : w->GetChildren())
    if (dynamic_cast<wxButton*>(c) && c->GetLabel() == label) return true;
  return false;
}

// Counts the direct children of a window that are buttons; nested ones are left out. The test
// below uses it on the importer window, then saves rule texts, overwrites them and loads them back
// through the current document. Init_Xpressive comes first and Done_Xpressive last, after which
// the window can no longer be found.
int CountButtons(wxWindow* w) {
  int n = 0;
  for (wxWindow* c : w->GetChildren()) n += dynamic_cast<wxButton*>(c) ? 1 : 0;
  return n;
}

TEST(XpressiveWindowTest, OneWindowWithItsEditorsAndStoredRules) {
  UseEnglishCatalogue();
  const size_t windowsBefore = wxTopLevelWindows.GetCount();
  tApp()->SetNoUserInteraction(true);
  Init_Xpressive(nullptr, [] { return tApp()->GetCurrentDoc(); });
  tcXpressiveImporter* w = tFindXpressiveImporter();
  ASSERT_NE(nullptr, w);
  Init_Xpressive(nullptr, [] { return tApp()->GetCurrentDoc(); });
  EXPECT_EQ(w, tFindXpressiveImporter()) << "a second call changes nothing";
  EXPECT_EQ("Generic Xpressive based importer", w->GetTitle());
  EXPECT_EQ(19, CountButtons(w));
  EXPECT_TRUE(HasButton(w, wxT("Postprocess lua now")));
  EXPECT_TRUE(w->m_pPreProcessDlg->IsShown());
  EXPECT_TRUE(w->m_pSegmentDlg->IsShown());
  EXPECT_FALSE(w->m_pParseDlg->IsShown());
  EXPECT_EQ("Entry parse rules", w->m_pParseDlg->GetTitle());
  // The editors belong to the importer and stay above it: made without a
  // parent they went behind it, or behind the main window, at a click.
  for (wxDialog* editor : std::initializer_list<wxDialog*>{w->m_pPreProcessDlg, w->m_pPostProcessDlg,
                                                          w->m_pPostProcessLuaDlg, w->m_pSegmentDlg, w->m_pParseDlg,
                                                          w->m_pRegexTester})
    EXPECT_EQ(editor->GetParent(), w) << editor->GetTitle();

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

std::string Text(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// The main window stands beside the importer, above the editors on the
// right, where that leaves it at least its minimum and 640x400; on a
// smaller work area (800x600 left it 200 pixels high) it keeps its place
// and size. The importer is 340x500 with its frame.
TEST(XpressiveWindowTest, TheMainWindowStandsBesideTheImporterWhereItHasRoom) {
  UseEnglishCatalogue();
  const wxSize importer(340, 500), minimum(640, 480);
  struct Case {
    const char* screen;
    wxRect area;
    const char* place;  // "" for none
  } cases[] = {
      {"800x600", wxRect(0, 0, 800, 600), ""},
      {"1024x768 (368 high, under the minimum)", wxRect(0, 0, 1024, 768), ""},
      {"1280x1024", wxRect(0, 0, 1280, 1024), "340,0 940x624"},
      {"1920x1080", wxRect(0, 0, 1920, 1080), "340,0 1580x680"},
      {"1280x1024, a panel of 32 at the top", wxRect(0, 32, 1280, 992), "340,32 940x592"},
      {"1920x1080, a dock of 64 at the left", wxRect(64, 0, 1856, 1080), "404,0 1516x680"},
      {"1280x900 (500 high, over the minimum)", wxRect(0, 0, 1280, 900), "340,0 940x500"},
      {"1280x860 (460 high, under the minimum)", wxRect(0, 0, 1280, 860), ""},
      {"960x1200 (620 wide, under 640)", wxRect(0, 0, 960, 1200), ""},
  };
  for (const Case& c : cases) {
    const std::optional<wxRect> place = tXpressiveMainWindowPlace(c.area, importer, minimum);
    EXPECT_EQ(c.place, place ? Text(*place) : std::string()) << c.screen;
  }
  // A main window larger at its least than 640x400 has that as its floor.
  EXPECT_FALSE(tXpressiveMainWindowPlace(wxRect(0, 0, 1280, 1024), importer, wxSize(1000, 480)));
  EXPECT_FALSE(tXpressiveMainWindowPlace(wxRect(0, 0, 1280, 1024), importer, wxSize(640, 700)));
  // One with no minimum of its own still needs 640x400.
  EXPECT_FALSE(tXpressiveMainWindowPlace(wxRect(0, 0, 1024, 768), importer, wxDefaultSize));
  EXPECT_TRUE(tXpressiveMainWindowPlace(wxRect(0, 0, 1280, 1024), importer, wxDefaultSize));
}

// The rule editors stand below the importer and beside it, from its
// frame's rectangle, never on each other; where the screen leaves no room
// around it they share what room there is, side by side or one over the
// other. On an 800x600 screen the window manager frames the importer at
// 342x396: the editors placed from a guess of its frame stood on its last
// row and right edge.
TEST(XpressiveWindowTest, TheEditorsStandAroundTheImporterNeverOnEachOther) {
  struct Case {
    const char* screen;
    wxRect area, importer;
    int rightTop;
    const char *left, *right;
  } cases[] = {
      {"800x600", wxRect(0, 0, 800, 600), wxRect(0, 0, 342, 396), 200, "0,396 342x204", "342,200 458x400"},
      {"1024x768", wxRect(0, 0, 1024, 768), wxRect(0, 0, 342, 396), 368, "0,396 342x372", "342,368 682x400"},
      {"1280x1024, under the main window's foot", wxRect(0, 0, 1280, 1024), wxRect(0, 0, 340, 500), 624,
       "0,500 340x524", "340,624 940x400"},
      {"1024x768, a panel of 32 at the top", wxRect(0, 32, 1024, 736), wxRect(0, 32, 340, 500), 368,
       "0,532 340x236", "340,368 684x400"},
      {"the importer put off the corner", wxRect(0, 0, 800, 600), wxRect(20, 30, 342, 396), 200, "20,426 342x174",
       "362,200 438x400"},
      {"a column top above the work area", wxRect(0, 40, 800, 560), wxRect(0, 40, 342, 396), 10, "0,436 342x164",
       "342,40 458x560"},
      {"a column top too near the foot", wxRect(0, 0, 800, 600), wxRect(0, 0, 342, 396), 580, "0,396 342x204",
       "342,440 458x160"},
      {"no room beside: both below, side by side", wxRect(0, 0, 640, 480), wxRect(0, 0, 600, 300), 80,
       "0,300 320x180", "320,300 320x180"},
      {"no room below: both beside, one over the other", wxRect(0, 0, 800, 480), wxRect(0, 0, 340, 400), 80,
       "340,280 460x200", "340,80 460x200"},
      {"room for neither: the lower half, over the importer", wxRect(0, 0, 400, 400), wxRect(0, 0, 340, 380), 100,
       "0,200 200x200", "200,200 200x200"},
  };
  for (const Case& c : cases) {
    const tsXpressiveEditorPlaces p = tXpressiveEditorPlaces(c.area, c.importer, c.rightTop);
    EXPECT_EQ(c.left, Text(p.left)) << c.screen;
    EXPECT_EQ(c.right, Text(p.right)) << c.screen;
    EXPECT_FALSE(p.left.Intersects(p.right)) << c.screen;
    EXPECT_TRUE(c.area.Contains(p.left) && c.area.Contains(p.right)) << c.screen;
  }
}

// On the test's display the main window the importer is opened from is
// laid out as tXpressiveMainWindowPlace says (beside the importer on
// 1280x1024; where it was on a small screen), and the importer's windows
// lie on the work area, the editors of the right-hand column under the
// main window's foot whenever they are chosen. The importer belongs to the
// main window whose command opened it, handed in: another main window, the
// application's first, keeps its place.
TEST(XpressiveWindowTest, TheMainWindowIsLaidOutBesideTheImporterWhereItHasRoom) {
  UseEnglishCatalogue();
  const size_t windowsBefore = wxTopLevelWindows.GetCount();
  tApp()->SetNoUserInteraction(true);
  const wxRect screen = wxDisplay(0u).GetClientArea();
  wxFrame* main = new wxFrame(nullptr, wxID_ANY, "Nomyra", screen.GetPosition() + wxPoint(20, 20),
                              wxSize(std::min(760, screen.width - 40), std::min(560, screen.height - 40)));
  main->SetMinSize(wxSize(640, 480));
  wxFrame* first = new wxFrame(nullptr, wxID_ANY, "Nomyra", screen.GetPosition() + wxPoint(40, 40), wxSize(600, 400));
  wxTheApp->SetTopWindow(first);
  first->Show();
  main->Show();
  uitest::PumpUntil([] { return false; }, 200);
  const wxRect before = main->GetScreenRect(), firstBefore = first->GetScreenRect();
  // Opened from a section window of main, a child of it.
  wxPanel* section = new wxPanel(main);
  Init_Xpressive(section, [] { return tApp()->GetCurrentDoc(); });
  tcXpressiveImporter* w = tFindXpressiveImporter();
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(w->GetParent(), main) << "the importer belongs to another window than its opener's";
  uitest::PumpUntil([] { return false; }, 200);
  const std::optional<wxRect> place = tXpressiveMainWindowPlace(screen, w->GetSize(), main->GetMinSize());
  if (screen.width >= 1280 && screen.height >= 1024) EXPECT_TRUE(place) << "on a work area of " << Text(screen);
  const wxRect expected = place ? *place : before;
  EXPECT_EQ(Text(expected), Text(main->GetScreenRect())) << "on a work area of " << Text(screen);
  wxCommandEvent e;
  const auto onTheScreen = [&](wxWindow* window, const char* name) {
    EXPECT_TRUE(wxRect(screen).Inflate(1).Contains(window->GetScreenRect()))
        << name << " at " << Text(window->GetScreenRect()) << " on a work area of " << Text(screen);
  };
  onTheScreen(w, "the importer");
  onTheScreen(w->m_pPreProcessDlg, "the pre-process rules");
  onTheScreen(w->m_pSegmentDlg, "the segment rules");
  const wxPoint right = w->m_pSegmentDlg->GetPosition();
  if (place) EXPECT_EQ(main->GetScreenRect().GetBottom() + 1, right.y) << "the segment rules under the main window";
  w->OnSelectParse(e);
  EXPECT_EQ(right, w->m_pParseDlg->GetPosition());
  onTheScreen(w->m_pParseDlg, "the parse rules, chosen");
  w->OnSelectSegment(e);
  EXPECT_EQ(right, w->m_pSegmentDlg->GetPosition());
  onTheScreen(w->m_pSegmentDlg, "the segment rules, chosen again");
  EXPECT_EQ(Text(expected), Text(main->GetScreenRect()));
  EXPECT_EQ(Text(firstBefore), Text(first->GetScreenRect())) << "the application's first window was laid out";

  Done_Xpressive();
  first->Destroy();
  main->Destroy();
  wxTheApp->SetTopWindow(nullptr);
  tApp()->SetNoUserInteraction(false);
  EXPECT_TRUE(uitest::PumpUntil([&] { return wxTopLevelWindows.GetCount() == windowsBefore; }, 10000))
      << "the importer's windows or the main window are still there";
}

}  // namespace

// Under a chosen catalogue the window's title and buttons are its texts.
TEST(XpressiveWindowTest, TitleAndButtonsAreTheChosenCataloguesTexts) {
  UseEnglishCatalogue();
  testsupport::tcScopedTranslation localised({
      {"XPRESSIVE_TITLE", L"Regelbasierter Import"},
      {"XPRESSIVE_PARSE_NOW", L"Jetzt zerlegen"},
      {"XPRESSIVE_INPUT_FILES", L"Eingabedateien"},
      {"XPRESSIVE_EDITOR_PARSE", L"Zerlegeregeln des Eintrags"},
      {"XPRESSIVE_EDITOR_REGEX_TESTER", L"Regul\u00e4re Ausdr\u00fccke testen"},
  });
  const size_t windowsBefore = wxTopLevelWindows.GetCount();
  tApp()->SetNoUserInteraction(true);
  Init_Xpressive(nullptr, [] { return tApp()->GetCurrentDoc(); });
  tcXpressiveImporter* w = tFindXpressiveImporter();
  ASSERT_NE(nullptr, w);
  EXPECT_EQ("Regelbasierter Import", w->GetTitle());
  EXPECT_TRUE(HasButton(w, wxT("Jetzt zerlegen")));
  EXPECT_TRUE(HasButton(w, wxT("Eingabedateien")));
  EXPECT_FALSE(HasButton(w, wxT("Parse now")));
  // The rule editors' titles too; one not translated keeps its English.
  EXPECT_EQ(wxString(L"Zerlegeregeln des Eintrags"), w->m_pParseDlg->GetTitle());
  EXPECT_EQ(wxString(L"Regul\u00e4re Ausdr\u00fccke testen"), w->m_pRegexTester->GetTitle());
  EXPECT_EQ(wxString("Entry segment rules"), w->m_pSegmentDlg->GetTitle());
  EXPECT_EQ(19, CountButtons(w));
  uitest::Screenshot(w, "xpressive-translated.png");
  Done_Xpressive();
  EXPECT_EQ(nullptr, tFindXpressiveImporter());
  tApp()->SetNoUserInteraction(false);
  EXPECT_TRUE(uitest::PumpUntil([&] { return wxTopLevelWindows.GetCount() == windowsBefore; }, 10000))
      << "the importer's windows are still there";
  UseEnglishCatalogue();
}

// The importer stands at the corner of the work area, where its editors and
// the main window are laid out around it: the program's placement of its
// dialogs, which centres one that stands at the screen's corner on its
// owner, leaves it there.
TEST(XpressiveWindowTest, ItStaysAtTheCornerWhereTheProgramCentresItsDialogs) {
  UseEnglishCatalogue();
  tInstallDialogCentring();
  const size_t windowsBefore = wxTopLevelWindows.GetCount();
  tApp()->SetNoUserInteraction(true);
  const wxRect screen = wxDisplay(0u).GetClientArea();
  wxFrame* main = new wxFrame(nullptr, wxID_ANY, "Nomyra", screen.GetPosition() + wxPoint(300, 200),
                              wxSize(std::min(700, screen.width - 320), std::min(500, screen.height - 220)));
  main->Show();
  uitest::PumpUntil([] { return false; }, 200);
  Init_Xpressive(new wxPanel(main), [] { return tApp()->GetCurrentDoc(); });
  tcXpressiveImporter* w = tFindXpressiveImporter();
  ASSERT_NE(nullptr, w);
  ASSERT_TRUE(uitest::PumpUntil([&] { return w->IsShown(); }, 5000)) << "the importer did not show";
  uitest::PumpUntil([] { return false; }, 300);
  const wxRect at = w->GetScreenRect(), over = main->GetScreenRect();
  EXPECT_LE(at.x, screen.x + 32) << Text(at) << " on a work area of " << Text(screen);
  EXPECT_LE(at.y, screen.y + 32) << Text(at) << " on a work area of " << Text(screen);
  const wxPoint centre(at.x + at.width / 2, at.y + at.height / 2);
  const wxPoint mainCentre(over.x + over.width / 2, over.y + over.height / 2);
  EXPECT_FALSE(std::abs(centre.x - mainCentre.x) <= 2 && std::abs(centre.y - mainCentre.y) <= 2)
      << "centred on the main window at " << Text(over);
  EXPECT_FALSE(at.Intersects(w->m_pSegmentDlg->GetScreenRect())) << "the segment rules stand on it";
  Done_Xpressive();
  main->Destroy();
  tApp()->SetNoUserInteraction(false);
  EXPECT_TRUE(uitest::PumpUntil([&] { return wxTopLevelWindows.GetCount() == windowsBefore; }, 10000))
      << "the importer's windows or the main window are still there";
}
