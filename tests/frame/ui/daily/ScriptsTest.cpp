// A termbase whose terms are written in ten scripts, as a localisation team
// keeps them: every character shows with a glyph in the list, the tree, the
// attribute pane and the preview (no boxes of hex digits), and the
// missing-glyph report says that nothing is missing.
#include <wx/dcmemory.h>

#include <algorithm>

#include "DailyFixture.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "preview/Format.h"
#include "editing/ui/AttrPanes.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/SectionControls.h"
#include "fendcore/base/StrUtil.h"
#include "tools/MissingGlyphs.h"

namespace daily {
namespace {

struct Language {
  const char* code;
  const char* script;
  std::vector<std::string> terms;  // bearing, valve, pump
};

const std::vector<Language>& Languages() {
  static const std::vector<Language> languages = {
      {"en", "Latin", {"bearing", "valve", "pump"}},
      {"ru", "Cyrillic", {"\xD0\xBF\xD0\xBE\xD0\xB4\xD1\x88\xD0\xB8\xD0\xBF\xD0\xBD\xD0\xB8\xD0\xBA",
                          "\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xBF\xD0\xB0\xD0\xBD", "\xD0\xBD\xD0\xB0\xD1\x81\xD0\xBE\xD1\x81"}},
      {"el", "Greek", {"\xCF\x81\xCE\xBF\xCF\x85\xCE\xBB\xCE\xB5\xCE\xBC\xCE\xAC\xCE\xBD",
                       "\xCE\xB2\xCE\xB1\xCE\xBB\xCE\xB2\xCE\xAF\xCE\xB4\xCE\xB1",
                       "\xCE\xB1\xCE\xBD\xCF\x84\xCE\xBB\xCE\xAF\xCE\xB1"}},
      {"ar", "Arabic", {"\xD9\x85\xD8\xAD\xD9\x85\xD9\x84", "\xD8\xB5\xD9\x85\xD8\xA7\xD9\x85",
                        "\xD9\x85\xD8\xB6\xD8\xAE\xD8\xA9"}},
      {"he", "Hebrew", {"\xD7\x9E\xD7\x99\xD7\xA1\xD7\x91", "\xD7\xA9\xD7\xA1\xD7\xAA\xD7\x95\xD7\x9D",
                        "\xD7\x9E\xD7\xA9\xD7\x90\xD7\x91\xD7\x94"}},
      {"hi", "Devanagari", {"\xE0\xA4\xAC\xE0\xA5\x87\xE0\xA4\xAF\xE0\xA4\xB0\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\x97",
                            "\xE0\xA4\xB5\xE0\xA4\xBE\xE0\xA4\xB2\xE0\xA5\x8D\xE0\xA4\xB5",
                            "\xE0\xA4\xAA\xE0\xA4\x82\xE0\xA4\xAA"}},
      {"bn", "Bengali", {"\xE0\xA6\xAC\xE0\xA6\xBF\xE0\xA6\xAF\xE0\xA6\xBC\xE0\xA6\xBE\xE0\xA6\xB0\xE0\xA6\xBF\xE0\xA6\x82",
                         "\xE0\xA6\xAD\xE0\xA6\xBE\xE0\xA6\xB2\xE0\xA6\xAD", "\xE0\xA6\xAA\xE0\xA6\xBE\xE0\xA6\xAE\xE0\xA7\x8D\xE0\xA6\xAA"}},
      {"ta", "Tamil", {"\xE0\xAE\xA4\xE0\xAE\xBE\xE0\xAE\x99\xE0\xAF\x8D\xE0\xAE\x95\xE0\xAE\xBF",
                       "\xE0\xAE\xB5\xE0\xAE\xBE\xE0\xAE\xB2\xE0\xAF\x8D\xE0\xAE\xB5\xE0\xAF\x81",
                       "\xE0\xAE\xAA\xE0\xAE\xAE\xE0\xAF\x8D\xE0\xAE\xAA\xE0\xAF\x8D"}},
      {"am", "Ethiopic", {"\xE1\x89\xB0\xE1\x88\xB8\xE1\x8A\xAB\xE1\x88\x9A", "\xE1\x89\xAB\xE1\x88\x8D\xE1\x89\xAD",
                          "\xE1\x8D\x93\xE1\x88\x9D\xE1\x8D\x95"}},
      {"zh", "Han", {"\xE8\xBD\xB4\xE6\x89\xBF", "\xE9\x98\x80\xE9\x97\xA8", "\xE6\xB3\xB5"}},
  };
  return languages;
}

std::string TenScriptsTBX() {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\">\n"
      "<martifHeader><fileDesc><sourceDesc><p>plant terms in ten scripts</p></sourceDesc></fileDesc>"
      "</martifHeader>\n<text><body>\n";
  for (size_t i = 0; i < 3; ++i) {
    x += "<termEntry id=\"s" + std::to_string(i + 1) + "\">";
    for (const Language& l : Languages())
      x += std::string("<langSet xml:lang=\"") + l.code + "\"><tig><term>" + l.terms[i] + "</term></tig></langSet>";
    x += "</termEntry>\n";
  }
  return x + "</body></text></martif>\n";
}

// Whether the character is drawn in the font as a box: ink on all four
// sides of what it draws, as the box of hex digits that stands for a
// character no font has.
bool DrawnAsBox(const wxFont& font, wchar_t character) {
  wxBitmap bitmap(120, 120);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetFont(font);
  dc.SetTextForeground(*wxBLACK);
  dc.DrawText(wxString(1, character), 10, 10);
  dc.SelectObject(wxNullBitmap);
  const wxImage image = bitmap.ConvertToImage();
  auto ink = [&](int x, int y) { return image.GetRed(x, y) < 128; };
  int left = 120, right = -1, top = 120, bottom = -1;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x)
      if (ink(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0 || right - left < 4 || bottom - top < 4) return false;
  auto column = [&](int x) {
    int n = 0;
    for (int y = top; y <= bottom; ++y) n += ink(x, y) || ink(x + (x == left ? 1 : -1), y);
    return double(n) / (bottom - top + 1);
  };
  auto row = [&](int y) {
    int n = 0;
    for (int x = left; x <= right; ++x) n += ink(x, y) || ink(x, y + (y == top ? 1 : -1));
    return double(n) / (right - left + 1);
  };
  return column(left) > 0.9 && column(right) > 0.9 && row(top) > 0.9 && row(bottom) > 0.9;
}

class ScriptsTest : public DailyFixture {};

TEST_F(ScriptsTest, TermsInTenScriptsShowWithGlyphsAndNoneIsMissing) {
  OpenFile(Write("ten-scripts.tbx", TenScriptsTBX()));
  ASSERT_NE(Window(), nullptr);
  ClickRow(RowOf(L"bearing"));
  const std::string tree = Joined(TreeLabels());
  for (const Language& l : Languages())
    EXPECT_NE(tree.find(l.terms[0]), std::string::npos) << l.script << " is not in the tree:\n" << tree;
  uitest::Screenshot(frame, "daily-ten-scripts.png");
  // The lower half of the tree and the pane, and the list wide enough for
  // the terms of the other languages.
  CLemmaTree* entryTree = tShownEntryTree(Window());
  ASSERT_NE(entryTree, nullptr);
  wxTreeItemId last = entryTree->GetRootItem();
  while (entryTree->GetChildrenCount(last, false) > 0) last = entryTree->GetLastChild(last);
  entryTree->EnsureVisible(last);
  tShownAttributePane(Window())->ScrollToControl(static_cast<int>(tShownAttributePane(Window())->GetRows().size()) - 1);
  Settle();
  uitest::Screenshot(frame, "daily-ten-scripts-lower.png");
  // The list indexed by the terms of each language.
  tcDocument* doc = tApp()->GetCurrentDoc();
  for (const Language& l : Languages()) {
    tcElement* element = doc->GetDTD()->FindElementByName(tFromUTF8(l.code));
    ASSERT_NE(element, nullptr) << l.code;
    tcAttribute* term = element->FindAttributeByName(L"Term");
    ASSERT_NE(term, nullptr) << l.code;
    tSetIndexByOfDocument(doc, term);
    Evt_IndexBy.Trigger(nullptr, term);
    Settle();
    std::vector<std::string> rows;
    // A right-to-left term's row is set apart by direction isolates, after
    // a left-to-right mark.
    for (std::wstring r : Column()) {
      r.erase(std::remove_if(r.begin(), r.end(), [](wchar_t c) { return c == 0x200E || (c >= 0x2066 && c <= 0x2069); }),
              r.end());
      rows.push_back(tToUTF8(r.substr(0, r.find(L"  "))));
    }
    std::vector<std::string> wanted = l.terms;
    std::sort(rows.begin(), rows.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(rows, wanted) << l.script;
    if (std::string(l.code) == "am") uitest::Screenshot(frame, "daily-ten-scripts-list-ethiopic.png");
  }
  tSetIndexByOfDocument(doc, nullptr);
  Evt_IndexBy.Trigger(nullptr, nullptr);

  // The detector knows a box when it sees one.
  ASSERT_TRUE(DrawnAsBox(List()->GetFont().Scaled(3.0f), 0xE000)) << "a character no font has is drawn as a box";
  // Every character of every term, in the list's font and the panes' font.
  std::string boxes;
  for (const wxFont& font : {List()->GetFont().Scaled(3.0f), Window()->GetFont().Scaled(3.0f)})
    for (const Language& l : Languages())
      for (const std::string& term : l.terms)
        for (wchar_t c : tFromUTF8(term))
          if (DrawnAsBox(font, c)) boxes += std::string(l.script) + " U+" + tToUTF8(tStrFormat(L"%04X", c)) + "\n";
  EXPECT_EQ(boxes, "") << "drawn as boxes: no installed font for them (scripts/install-deps installs fonts-noto-core)";

  // Tools > List missing character glyphs.
  services->html->popups.clear();
  Tools_ListMissingFontGlyphs(tApp()->GetCurrentDoc());
  ASSERT_EQ(services->html->popups.size(), 1u);
  const std::wstring& page = services->html->popups[0].html;
  EXPECT_NE(page.find(L"none is missing"), std::wstring::npos) << tToUTF8(page);
  EXPECT_EQ(page.find(L"Scripts without a font"), std::wstring::npos) << tToUTF8(page);
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

}  // namespace
}  // namespace daily
