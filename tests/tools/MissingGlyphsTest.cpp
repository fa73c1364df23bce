// The missing-glyph report with an installed face and one that is not: one row per missing
// character (outside the BMP too), counts, fonts of element and attribute
// styles, escaping.
#include "support/TestSupport.h"
#include "ToolsFixture.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/unicode/Fonts.h"
#include "tools/MissingGlyphs.h"

namespace {

const wchar_t* const kFace = L"DejaVu Sans";
const uint32_t kHan = 0x20000;  // a CJK extension B character, far beyond DejaVu

class MissingGlyphsTest : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    if (!kwFontExists(kFace)) NOMYRA_SKIP_WITHOUT("the DejaVu fonts (fonts-dejavu-core)");
    set = new tcStyles(L"Glyphs");
    doc.AddStyleSet(set);
    doc.SetCurrentStyleSet(doc.GetNumStyleSets() - 1);
  }
  tcNode* Text(tcNode* parent, const std::wstring& text) {
    tcNode* t = doc.AllocateTextNodeWithValue(text);
    parent->AddChildLast(t);
    return t;
  }
  tcStyles* set = nullptr;
};

TEST_F(MissingGlyphsTest, MissingCharactersCountedOncePerCodePoint) {
  ASSERT_FALSE(tFontContainsCharacter(kFace, kHan));
  ASSERT_TRUE(tFontContainsCharacter(kFace, L'a'));
  tcStyleElement* notesStyle = new tcStyleElement(doc.GetDTD()->FindElementByName(L"Notes")->GetID());
  notesStyle->SetFont(kFace);
  set->AddStyle(notesStyle);
  tcElement* notes = doc.GetDTD()->FindElementByName(L"Notes");
  const std::wstring han(1, static_cast<wchar_t>(kHan));
  tcEntry* e = AddEntry(L"a");
  tcNode* n = Add(e, notes);
  Text(n, L"ab" + han);
  Text(Add(e, notes), han + L"<&");
  // A text outside any element that names a font: the carried face is not
  // installed, and the font that stands in for it (fontconfig's default)
  // lacks the character too.
  Text(e, han);
  // The headword's attribute style names the face; TE has no attribute style.
  tcStyleAttribute* signStyle = new tcStyleAttribute(lemma->GetID(), lemmaSign->GetID());
  signStyle->SetFont(kFace);
  set->AddStyle(signStyle);
  AddEntry(L"x" + han);
  EntryWithTEs(L"b", {han});

  tcGlyphTally tally;
  for (int k = 0; k < section->GetNumEntries(); ++k)
    tCheckForMissingGlyphs(&doc, L"No Such Face 123", section->GetEntry(k), tally);
  ASSERT_EQ(tally.size(), 1u);
  EXPECT_EQ(tally[kHan], 4);
  const std::wstring page = tMissingGlyphPage(tally);
  EXPECT_NE(page.find(L"<td>20000 (131072)</td>"), std::wstring::npos) << page;
  EXPECT_NE(page.find(L"<td>4</td></tr>"), std::wstring::npos);

  // The face a document names most often is not installed here: the font
  // that draws it is asked, not taken to have every glyph.
  EXPECT_FALSE(tFontContainsCharacter(L"No Such Face 123", kHan));
  EXPECT_TRUE(tFontContainsCharacter(L"No Such Face 123", L'a'));

  // Markup characters, when missing, are escaped.
  tcGlyphTally markup = {{L'<', 1}, {L'&', 2}};
  const std::wstring escaped = tMissingGlyphPage(markup);
  EXPECT_NE(escaped.find(L"<tr><td>&lt;</td>"), std::wstring::npos);
  EXPECT_NE(escaped.find(L"<tr><td>&amp;</td>"), std::wstring::npos);
}

}  // namespace
