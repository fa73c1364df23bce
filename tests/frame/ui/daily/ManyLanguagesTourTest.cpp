// What a translator meets every day in a termbase of many languages, on a
// small screen as on a large one: Arabic and Hebrew terms that read right to
// left, Chinese, Japanese and Korean, Hindi, and terms whose letters carry
// combining marks (typed decomposed, as some tools write them), looked at in
// the entry tree, the attribute pane, the preview and the search results.
// Pictures of each go to the build folder's "screenshots" ("small-..." on a
// display narrower than 1200 px).
#include <algorithm>
#include <cstdio>

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "DailyFixture.h"
#include "../DialogLayout.h"
#include "editing/ui/AttrPanes.h"
#include "common/CommandIds.h"
#include "common/ui/HtmlProvider.h"
#include "frame/Termbase.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SearchPane.h"
#include "tools/MissingGlyphs.h"

namespace daily {
namespace {

struct Term {
  const char* lang;
  std::string term, definition;
};

// "spark plug" and "ignition coil" in nine languages; the Vietnamese and
// the German terms carry their marks as combining characters.
const std::vector<std::vector<Term>>& Concepts() {
  static const std::vector<std::vector<Term>> concepts = {
      {{"en", "spark plug", "A device that ignites the fuel in the cylinder"},
       {"ar", "\xD8\xB4\xD9\x85\xD8\xB9\xD8\xA9 \xD8\xA7\xD9\x84\xD8\xA5\xD8\xB4\xD8\xB9\xD8\xA7\xD9\x84",
        "\xD8\xAC\xD9\x87\xD8\xA7\xD8\xB2 \xD9\x8A\xD8\xB4\xD8\xB9\xD9\x84 \xD8\xA7\xD9\x84\xD9\x88\xD9\x82\xD9\x88\xD8\xAF "
        "\xD9\x81\xD9\x8A \xD8\xA7\xD9\x84\xD8\xA3\xD8\xB3\xD8\xB7\xD9\x88\xD8\xA7\xD9\x86\xD8\xA9 (M14)"},
       {"he", "\xD7\x9E\xD7\xA6\xD7\xaa", "\xD7\x94\xD7\xaa\xD7\xa7\xD7\x9F \xD7\xa9\xD7\x9E\xD7\xa6\xD7\xa9\xD7\x99\xD7\x9C 12V"},
       {"zh", "\xE7\x81\xAB\xE8\x8A\xB1\xE5\xA1\x9E", "\xE7\x82\xB9\xE7\x87\x83\xE6\xB0\x94\xE7\xBC\xB8\xE5\x86\x85\xE7\x87\x83\xE6\x96\x99\xE7\x9A\x84\xE8\xA3\x85\xE7\xBD\xAE"},
       {"ja", "\xE7\x82\xB9\xE7\x81\xAB\xE3\x83\x97\xE3\x83\xA9\xE3\x82\xB0", ""},
       {"ko", "\xEC\xA0\x90\xED\x99\x94 \xED\x94\x8C\xEB\x9F\xAC\xEA\xB7\xB8", ""},
       {"hi", "\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xAA\xE0\xA4\xBE\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\x95 \xE0\xA4\xAA\xE0\xA5\x8D\xE0\xA4\xB2\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\x97", ""},
       {"vi", "bugi \xC4\x91\x61\xCC\x80nh l\x75\xCC\x9B\xCC\xA3\x61", ""},
       {"de", "Zu\xCC\x88ndkerze", ""}},
      {{"en", "ignition coil", "A transformer that feeds the spark plugs"},
       {"ar", "\xD9\x85\xD9\x84\xD9\x81 \xD8\xA7\xD9\x84\xD8\xA5\xD8\xB4\xD8\xB9\xD8\xA7\xD9\x84", ""},
       {"he", "\xD7\xA1\xD7\x9C\xD7\x99\xD7\x9C \xD7\x94\xD7\xa6\xD7\xaa\xD7\xAA", ""},
       {"zh", "\xE7\x82\xB9\xE7\x81\xAB\xE7\xBA\xBF\xE5\x9C\x88", ""},
       {"ja", "\xE3\x82\xA4\xE3\x82\xB0\xE3\x83\x8B\xE3\x83\x83\xE3\x82\xB7\xE3\x83\xA7\xE3\x83\xB3\xE3\x82\xB3\xE3\x82\xA4\xE3\x83\xAB", ""},
       {"ko", "\xEC\xA0\x90\xED\x99\x94 \xEC\xBD\x94\xEC\x9D\xBC", ""},
       {"hi", "\xE0\xA4\x87\xE0\xA4\x97\xE0\xA5\x8D\xE0\xA4\xA8\xE0\xA4\xBF\xE0\xA4\xB6\xE0\xA4\xA8 \xE0\xA4\x95\xE0\xA5\x89\xE0\xA4\xAF\xE0\xA4\xB2", ""},
       {"vi", "cu\xC3\xB4\x6E \xC4\x91\x61\xCC\x81nh l\x75\xCC\x9B\xCC\xA3\x61", ""},
       {"de", "Zu\xCC\x88ndspule", ""}},
  };
  return concepts;
}

std::string ManyLanguagesTBX() {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\">\n"
      "<martifHeader><fileDesc><sourceDesc><p>engine terms</p></sourceDesc></fileDesc></martifHeader>\n"
      "<text><body>\n";
  int id = 0;
  for (const auto& concept : Concepts()) {
    x += "<termEntry id=\"c" + std::to_string(++id) + "\">";
    for (const Term& t : concept) {
      x += std::string("<langSet xml:lang=\"") + t.lang + "\">";
      if (!t.definition.empty()) x += "<descrip type=\"definition\">" + Xml(t.definition) + "</descrip>";
      x += "<tig><term>" + Xml(t.term) + "</term></tig></langSet>";
    }
    x += "</termEntry>\n";
  }
  return x + "</body></text></martif>\n";
}

class ManyLanguagesTourTest : public TourFixture {
 protected:
  std::string Shot(const std::string& name) {
    return (wxDisplay(0u).GetClientArea().width < 1200 ? "small-" : "") + name + ".png";
  }
};

TEST_F(ManyLanguagesTourTest, TheTreeThePanesThePreviewAndTheSearchResults) {
  OpenFile(Write("engine.tbx", ManyLanguagesTBX()));
  ASSERT_NE(Window(), nullptr);
  ASSERT_GE(RowOf(L"spark plug"), 0) << Joined(Column());
  ClickRow(RowOf(L"spark plug"));
  Settle();
  uitest::Screenshot(frame, Shot("many-languages").c_str());
  // The Hebrew definition ends in "12V": the tree sets the whole value right
  // to left, the number and the letter after it.
  const std::string tree = Joined(TreeLabels());
  EXPECT_NE(tree.find("'\xE2\x81\xA7" + Concepts()[0][2].definition + "\xE2\x81\xA9'"), std::string::npos) << tree;
  // The preview sets the Hebrew definition apart, right to left.
  const std::string page = Window()->Preview().GetPreviewPage();
  EXPECT_NE(page.find("<bdi dir=\"rtl\">" + Concepts()[0][2].definition + "</bdi>"), std::string::npos) << page;
  // The list's term column reads left to right, its Arabic and Hebrew
  // terms right to left inside it.
  const std::wstring terms = Window()->Entries().ShownText(RowOf(L"spark plug"), 1);
  EXPECT_EQ(terms.substr(0, 3), L"\x200E[\x2067") << tToUTF8(terms);
  CAttributes1* f1 = tShownAttributePane(Window());
  ASSERT_NE(f1, nullptr);
  f1->ScrollToControl(static_cast<int>(f1->GetRows().size()) - 1);
  Settle();
  uitest::Screenshot(frame, Shot("many-languages-f1-lower").c_str());

  // F3: a search for the Arabic word for "ignition".
  List()->SetFocus();
  Settle();
  Press(WXK_F3);
  auto* text = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(SearchPaneId(ID_SEARCH_TEXT), Window()));
  ASSERT_NE(text, nullptr);
  text->SetValue(wxString::FromUTF8("\xD8\xA7\xD9\x84\xD8\xA5\xD8\xB4\xD8\xB9\xD8\xA7\xD9\x84"));
  text->SetFocus();
  Press(WXK_RETURN);
  ASSERT_TRUE(uitest::PumpUntil([&] { return Window()->Search().LastResults().m_nEntriesFound > 0; }, 10000))
      << "no results";
  Settle();
  uitest::Screenshot(frame, Shot("many-languages-search").c_str(), 2500);
  EXPECT_EQ(Told(), "");

  // Every character has a glyph in an installed font.
  services->html->popups.clear();
  Tools_ListMissingFontGlyphs(tApp()->GetCurrentDoc());
  ASSERT_EQ(services->html->popups.size(), 1u);
  EXPECT_NE(services->html->popups[0].html.find(L"none is missing"), std::wstring::npos)
      << tToUTF8(services->html->popups[0].html);
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// A termbase of English and German terms declares Tibetan, Myanmar and
// Ethiopic too, whose fonts stand much higher than a Latin one, and holds
// terms of them in one concept far down the list: the rows keep the
// Latin font's height while the rows shown hold none of them (no font is
// opened for a language no row shows), and grow to hold those terms whole
// once that row comes into sight, and stay so scrolled back.
TEST_F(ManyLanguagesTourTest, TheRowsGrowWithTheTallerScriptsTheyShow) {
  const std::string tall[] = {"\xE0\xBD\x96\xE0\xBD\xBC\xE0\xBD\x91",                                   // Tibetan "bod"
                              "\xE1\x80\x99\xE1\x80\xBC\xE1\x80\x94\xE1\x80\xBA\xE1\x80\x99\xE1\x80\xAC",  // Myanmar
                              "\xE1\x8A\xA0\xE1\x88\x9B\xE1\x88\xAD\xE1\x8A\x9B"};                          // Ethiopic
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><text><body>\n";
  const int concepts = 200, far = 150;
  for (int i = 0; i < concepts; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "%03d", i);
    x += std::string("<termEntry id=\"c") + n + "\"><langSet xml:lang=\"en\"><tig><term>valve " + n +
         "</term></tig></langSet><langSet xml:lang=\"de\"><tig><term>Ventil " + n + "</term></tig></langSet>";
    const char* langs[] = {"bo", "my", "am"};
    for (int l = 0; l < 3; ++l)
      if (i == far || i == 0) {
        // The first concept declares the languages with terms in no script
        // of theirs (a code list's placeholder), the far one in theirs.
        x += std::string("<langSet xml:lang=\"") + langs[l] + "\"><tig><term>" + (i == far ? tall[l] : std::string("n/a")) +
             "</term></tig></langSet>";
      }
    x += "</termEntry>\n";
  }
  OpenFile(Write("tall-scripts.tbx", x + "</body></text></martif>\n"));
  ASSERT_NE(List(), nullptr);
  ASSERT_EQ(List()->GetItemCount(), concepts);
  Settle();
  wxClientDC dc(List());
  dc.SetFont(List()->GetFont());
  wxCoord w = 0, latin = 0, highest = 0;
  dc.GetTextExtent("H", &w, &latin);
  for (const std::string& t : tall) {
    wxCoord h = 0;
    dc.GetTextExtent(wxString::FromUTF8(t), &w, &h);
    highest = std::max(highest, h);
  }
  wxRect before, shown, back;
  ASSERT_TRUE(List()->GetItemRect(0, before));
  ASSERT_LT(List()->GetTopItem() + List()->GetCountPerPage(), far) << "the far row is in sight from the start";
  // A row sized for Latin letters only, though the termbase declares the
  // taller scripts.
  EXPECT_LT(before.height, highest) << "rows of " << before.height << " px before a taller script was shown";
  uitest::Screenshot(frame, Shot("tall-scripts-top").c_str());
  // The far row chosen by the program (as a search's hit is): the rows
  // grow as it comes into sight, and it stays in sight.
  Window()->Model().Selection().ShowRow(far);
  Settle();
  ASSERT_TRUE(List()->GetItemRect(far, shown));
  EXPECT_LE(highest, shown.height) << "rows of " << before.height << " px before, " << shown.height << " shown";
  EXPECT_GE(shown.y, 0);
  EXPECT_LE(shown.GetBottom(), List()->GetClientSize().y) << "the chosen row went out of sight as the rows grew";
  EXPECT_NE(Window()->Entries().ShownText(far, 1).find(tFromUTF8(tall[2])), std::wstring::npos);
  // The terms' column in sight in the picture.
  List()->SetColumnWidth(0, 80);
  Settle();
  uitest::Screenshot(frame, Shot("tall-scripts-shown").c_str());
  // A text wider than its column is painted cut to it, its ellipsis at the
  // end: the toolkit's list, cutting it itself, placed the cut text by the
  // height of the whole, and a text that went on in a taller script stood
  // at the top of the row while the others stood in its middle. A text
  // that fits is painted whole; the cell's text stays whole.
  List()->SetColumnWidth(1, 70);
  Window()->Model().Selection().ShowRow(far + 1);
  Settle();
  {
    const wxString whole = wxString(Window()->Entries().ShownText(far, 1));
    const wxString painted = List()->GetItemText(far, 1);
    EXPECT_NE(whole.find(wxString::FromUTF8(tall[2])), wxString::npos) << "the cell's text is whole";
    EXPECT_LT(painted.length(), whole.length());
    wxString head;
    EXPECT_TRUE(painted.EndsWith(wxT("..."), &head)) << painted;
    EXPECT_TRUE(whole.StartsWith(head)) << painted;
    EXPECT_EQ(painted.find(wxString::FromUTF8(tall[0])), wxString::npos) << "the taller script is cut off";
    int width = 0;
    List()->GetTextExtent(painted, &width, nullptr);
    EXPECT_LE(width, List()->GetColumnWidth(1) - 8) << painted;
    EXPECT_EQ(List()->GetItemText(far, 0), wxString(Window()->Entries().ShownText(far, 0)));
    // Cut again where its room or the list's font changes: in a wider
    // column it shows more of itself, in a larger font less, each within
    // the column, and back at the first room and font as first cut.
    const auto within = [&](const wxString& text) {
      int w = 0;
      List()->GetTextExtent(text, &w, nullptr);
      return w <= List()->GetColumnWidth(1) - 8;
    };
    List()->SetColumnWidth(1, 140);
    const wxString wider = List()->GetItemText(far, 1);
    EXPECT_GT(wider.length(), painted.length()) << wider;
    EXPECT_TRUE(within(wider)) << wider;
    const wxFont font = List()->GetFont();
    List()->SetFont(font.Scaled(1.6f));
    const wxString larger = List()->GetItemText(far, 1);
    EXPECT_LT(larger.length(), wider.length()) << larger;
    EXPECT_TRUE(within(larger)) << larger;
    List()->SetFont(font);
    List()->SetColumnWidth(1, 70);
    EXPECT_EQ(List()->GetItemText(far, 1), painted);
    Settle();
  }
  uitest::Screenshot(frame, Shot("tall-scripts-cut").c_str());
  List()->EnsureVisible(0);
  Settle();
  ASSERT_TRUE(List()->GetItemRect(0, back));
  EXPECT_EQ(shown.height, back.height);
  EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(Window())), "");
  EXPECT_EQ(Told(), "");
}

// A termbase of code lists translated into every language (a hundred and
// more, as a publications office's), its largest concept chosen: the
// list, the tree, the attribute pane and the preview on the screen the
// test runs on (1024x768 too: ctest runs it there as
// small-screen-1024.ManyLanguagesTour), every control whole and every
// character with a glyph.
TEST_F(ManyLanguagesTourTest, AConceptInAHundredLanguages) {
  // As a new user's main window comes up: maximised.
  frame->Maximize();
  ASSERT_TRUE(uitest::PumpUntil([&] { return frame->IsMaximized(); }, 5000)) << "the main window was not maximised";
  Settle();
  OpenFile(WriteManyLanguageTermbase("code-lists.tbx", 400));
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(Window()->Model().List().NumRows(), 400);
  const auto [largest, most] = LargestConceptRow();
  ASSERT_GE(most, 60) << "no concept of many languages";
  ClickRow(largest);
  Settle();
  uitest::Screenshot(frame, Shot("hundred-languages").c_str());
  EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(Window())), "");
  CAttributes1* f1 = tShownAttributePane(Window());
  ASSERT_NE(f1, nullptr);
  f1->ScrollToControl(static_cast<int>(f1->GetRows().size()) - 1);
  Settle();
  uitest::Screenshot(frame, Shot("hundred-languages-f1-lower").c_str());
  EXPECT_EQ(uitest::Lines(uitest::LayoutFaults(Window())), "");
  // The preview scrolled down through the languages' scripts.
  CHtmlProvider* preview = tShownPreview(Window());
  ASSERT_NE(preview, nullptr);
  if (preview->CanRunScripts()) {
    for (int part = 1; part <= 3; ++part) {
      preview->RunScript(L"window.scrollTo(0, document.body.scrollHeight * " + std::to_wstring(part) + L" / 4)",
                         L"scroll");
      Settle();
      uitest::Screenshot(frame, Shot("hundred-languages-preview-" + std::to_string(part)).c_str());
    }
  }

  // The statistics of the termbase: a row for each of its languages, the
  // tables no wider than the preview.
  Menu(frameid::kDatabaseFullStatistics);
  Settle();
  if (preview->CanRunScripts()) {
    const std::wstring beyond = PageBeyondThePreview(preview);
    ASSERT_FALSE(beyond.empty()) << "the statistics show no table";
    EXPECT_LE(std::stoi(beyond), 0) << "the statistics are " << tToUTF8(beyond) << " px wider than the preview";
    // Where the preview has room for them (a 1024 px screen's main window,
    // not an 800 px one's), the names of the elements and fields and the
    // figures are whole, none broken across lines (a line may end after a
    // hyphen or before a bracket, as in "sr-Latn(13)").
    const std::wstring broken = preview->RunScriptWithResult(
        L"document.documentElement.clientWidth < 360 ? '' : "
        L"Array.from(document.querySelectorAll('td:first-child, span.tFigure')).flatMap(td => {"
        L"  const walk = document.createTreeWalker(td, NodeFilter.SHOW_TEXT), out = [];"
        L"  for (let n = walk.nextNode(); n; n = walk.nextNode())"
        L"    for (const m of n.data.matchAll(/\\(?[^\\s(-]+-?/g)) {"
        L"      const r = document.createRange();"
        L"      r.setStart(n, m.index);"
        L"      r.setEnd(n, m.index + m[0].length);"
        L"      if (Array.from(r.getClientRects()).filter(b => b.width > 0).length > 1)"
        L"        out.push(m[0] + ' in \"' + td.textContent.trim().slice(0, 40) + '\"');"
        L"    }"
        L"  return out;"
        L"}).slice(0, 3).join(', ')");
    EXPECT_EQ(tToUTF8(broken), "") << "names broken across lines in the statistics";
  }
  uitest::Screenshot(frame, Shot("hundred-languages-statistics").c_str());
  for (int part = 1; part <= 2; ++part) {
    preview->RunScript(L"window.scrollTo(0, document.body.scrollHeight * " + std::to_wstring(part) + L" / 3)",
                       L"scroll");
    Settle();
    uitest::Screenshot(frame, Shot("hundred-languages-statistics-" + std::to_string(part)).c_str());
  }

  services->html->popups.clear();
  Tools_ListMissingFontGlyphs(tApp()->GetCurrentDoc());
  ASSERT_EQ(services->html->popups.size(), 1u);
  EXPECT_NE(services->html->popups[0].html.find(L"none is missing"), std::wstring::npos)
      << tToUTF8(services->html->popups[0].html);
  EXPECT_EQ(Told(), "");
}

}  // namespace
}  // namespace daily
