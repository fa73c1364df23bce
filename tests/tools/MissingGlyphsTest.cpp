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

// The scripts people keep terms in are drawn on this machine (the Noto
// fonts scripts/install-deps installs): nothing of them is reported, and
// the page says that none is missing. A character no installed font has is
// reported, and the page names its script (a character of no script by its
// block) for the user to install a font for.
// A field the user may not see is not read for the tally: its characters
// are not counted, or the report would tell something of what it holds.
TEST_F(MissingGlyphsTest, AFieldTheUserMayNotSeeIsNotTallied) {
  tcStyleAttribute* signStyle = new tcStyleAttribute(lemma->GetID(), lemmaSign->GetID());
  signStyle->SetFont(kFace);
  set->AddStyle(signStyle);
  tcEntry* e = AddEntry(L"x" + std::wstring(1, static_cast<wchar_t>(kHan)));
  for (const auto who : testsupport::kFieldViewers) {
    SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)));
    testsupport::LogOnAsFieldViewer(doc, who, lemma->GetID(), lemmaSign->GetID());
    tcGlyphTally tally;
    tCheckForMissingGlyphs(&doc, kFace, e, tally);
    EXPECT_EQ(tally.count(kHan), who == testsupport::teFieldViewer::MayNotSeeIt ? 0u : 1u);
  }
  testsupport::LogOnAsFieldViewer(doc, testsupport::teFieldViewer::NoUsers, 0, 0);
}

TEST_F(MissingGlyphsTest, TheScriptsOfTermsAreDrawnAndAScriptWithoutAFontIsNamed) {
  const struct {
    const char* script;
    std::wstring term;
  } terms[] = {
      {"Latin", L"bearing"},
      {"Cyrillic", L"\u043f\u043e\u0434\u0448\u0438\u043f\u043d\u0438\u043a"},
      {"Greek", L"\u03c1\u03bf\u03c5\u03bb\u03b5\u03bc\u03b1\u03bd"},
      {"Arabic", L"\u0645\u062d\u0645\u0644"},
      {"Hebrew", L"\u05de\u05d9\u05e1\u05d1"},
      {"Devanagari", L"\u092c\u0947\u092f\u0930\u093f\u0902\u0917"},
      {"Bengali", L"\u09ac\u09bf\u09af\u09bc\u09be\u09b0\u09bf\u0982"},
      {"Gujarati", L"\u0aac\u0ac7\u0ab0\u0abf\u0a82\u0a97"},
      {"Kannada", L"\u0cac\u0cc7\u0cb0\u0cbf\u0c82\u0c97\u0ccd"},
      {"Tamil", L"\u0ba4\u0bbe\u0b99\u0bcd\u0b95\u0bbf"},
      {"Telugu", L"\u0c2c\u0c47\u0c30\u0c3f\u0c02\u0c17\u0c4d"},
      {"Malayalam", L"\u0d2c\u0d46\u0d2f\u0d31\u0d3f\u0d02\u0d17\u0d4d"},
      {"Sinhala", L"\u0daf\u0dbb\u0dd4\u0dc0"},
      {"Thai", L"\u0e15\u0e25\u0e31\u0e1a\u0e25\u0e39\u0e01\u0e1b\u0e37\u0e19"},
      {"Khmer", L"\u1794\u17d2\u179b\u1780"},
      {"Myanmar", L"\u1018\u1031\u101a\u102c"},
      {"Ethiopic", L"\u1218\u12eb\u12e3"},
      {"Georgian", L"\u10e1\u10d0\u10d9\u10d8\u10e1\u10e0\u10d8"},
      {"Armenian", L"\u0561\u057c\u0561\u0576\u0581\u0584"},
      {"Han", L"\u8f74\u627f"},
      {"Hangul", L"\ubca0\uc5b4\ub9c1"},
      {"Kana", L"\u30d9\u30a2\u30ea\u30f3\u30b0"},
  };
  tcGlyphTally none;
  for (const auto& t : terms) {
    tcGlyphTally tally;
    tCheckForMissingGlyphs(&doc, L"Arial", Text(AddEntry(L"e"), t.term), tally);
    EXPECT_TRUE(tally.empty()) << t.script << ": no installed font draws U+" << std::hex << tally.begin()->first
                               << " (scripts/install-deps installs fonts-noto-core)";
  }
  const std::wstring clean = tMissingGlyphPage(none);
  EXPECT_NE(clean.find(L"none is missing"), std::wstring::npos) << tToUTF8(clean);

  // A Han character beyond the fonts, two of private use areas and a hole
  // in the Bengali block (U+09A9, which Unicode leaves unassigned): Bengali
  // has a font, and is not named as a script without one.
  const tcGlyphTally missing = {{kHan, 2}, {0xE000, 1}, {0xF0000, 1}, {0x09A9, 1}};
  for (const auto& row : missing) ASSERT_FALSE(tFontContainsCharacter(L"Arial", row.first)) << row.first;
  const std::wstring page = tMissingGlyphPage(missing);
  EXPECT_NE(page.find(L"Scripts without a font: Han (1 character), Private Use Area (1 character), Supplementary "
                      L"Private Use Area A (1 character). Install a font that covers them."),
            std::wstring::npos)
      << tToUTF8(page);
  EXPECT_NE(page.find(L"Unassigned characters (1 character): Unicode gives these code points no character"),
            std::wstring::npos)
      << tToUTF8(page);
  EXPECT_EQ(page.find(L"Bengali"), std::wstring::npos) << tToUTF8(page);
  EXPECT_EQ(page.find(L"none is missing"), std::wstring::npos);

  // Only holes (in the Bengali and the Ethiopic blocks): no script lacks a
  // font, and the page does not tell the reader to install one.
  const std::wstring holes = tMissingGlyphPage({{0x09A9, 3}, {0x1249, 1}});
  EXPECT_NE(holes.find(L"Unassigned characters (2 characters)"), std::wstring::npos) << tToUTF8(holes);
  for (const wchar_t* untrue : {L"Scripts without a font", L"Install a font", L"Bengali", L"Ethiopic"})
    EXPECT_EQ(holes.find(untrue), std::wstring::npos) << tToUTF8(untrue) << " in " << tToUTF8(holes);
}

}  // namespace
