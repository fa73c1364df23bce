// A termbase whose concepts stand among comments and processing
// instructions, opened and looked at: the attribute pane and the tree show
// the concept's fields, none of the markup the file keeps around it, until
// hidden attributes are asked for.
#include <algorithm>

#include <wx/stattext.h>

#include "DailyFixture.h"
#include "app/Options.h"
#include "common/ui/TextCtrl.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "section/ui/SectionAttributes.h"
#include "section/ui/SectionControls.h"
#include "support/HtmlViewText.h"

namespace daily {
namespace {

class InterchangeKeptMarkupLookTest : public DailyFixture {
 protected:
  // What the attribute pane shows: its labels, headings and fields (an
  // XML field's as its editor holds it).
  std::string PaneText() {
    std::string out;
    CAttributes1* f1 = tShownAttributePane(Window());
    if (!f1) return out;
    for (const tsAttrControl& r : f1->GetRows()) {
      if (r.pLabel) out += r.pLabel->GetLabel().utf8_string() + "\n";
      if (r.pHeading) out += r.pHeading->GetLabel().utf8_string() + "\n";
      if (r.pText) out += r.pText->GetValue().utf8_string() + "\n";
      if (r.pXML) out += tToUTF8(r.pXML->GetWholeText()) + "\n";
    }
    return out;
  }

  // The interchange fixture opened and the list's row of that text
  // clicked; false when the list has no such row.
  bool OpenAt(const char* file, const wchar_t* text) {
    OpenFile(Write(file, testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + file)));
    const long row = RowOf(text);
    EXPECT_GE(row, 0) << Joined(Column());
    if (row < 0) return false;
    ClickRow(row);
    return true;
  }

  // The fixture opened, the row of the entry with that term clicked: the
  // pane shows each text of shown and the pane and the tree none of kept;
  // with hidden attributes shown the pane shows hiddenShows (if given).
  // The pane's text.
  std::string LookAt(const char* file, const wchar_t* term, std::initializer_list<const char*> shown,
                     std::initializer_list<const char*> kept, const char* screenshot, const char* hiddenShows) {
    if (!OpenAt(file, term)) return "";
    const std::string pane = PaneText();
    for (const char* s : shown) EXPECT_NE(pane.find(s), std::string::npos) << s << " not in\n" << pane;
    for (const char* k : kept) {
      EXPECT_EQ(pane.find(k), std::string::npos) << k << " in\n" << pane;
      EXPECT_EQ(Joined(TreeLabels()).find(k), std::string::npos) << k << " in the tree";
    }
    uitest::Screenshot(frame, screenshot, 300);
    if (hiddenShows) {
      Window()->Attributes().ShowHiddenAttributes();
      Settle();
      EXPECT_NE(PaneText().find(hiddenShows), std::string::npos) << "asked for, hidden attributes show";
      Window()->Attributes().ShowHiddenAttributes();
      Settle();
    }
    EXPECT_TRUE(log.boxes.empty()) << Told();
    return pane;
  }
};

TEST_F(InterchangeKeptMarkupLookTest, ThePaneShowsTheConceptNotTheCommentsAroundIt) {
  LookAt("comments.tbx", L"distant signal", {"distant signal"}, {"<!--", "<?", "nomyra-", "Section B", "desk-review"},
         "tbx-kept-markup-pane.png", "<!-- Section B: signals -->");
}

// Comments and instructions inside a concept (before its fields, in a
// language set, around a term in its tig and termGrp) and a term written
// as a CDATA section: the pane and the tree show the term's text as it
// reads, none of the markup.
TEST_F(InterchangeKeptMarkupLookTest, ThePaneShowsTheTermsNotTheCommentsInsideTheConcept) {
  const std::string pane =
      LookAt("comments-inside.tbx", L"brake disc <rotor>", {"Bremsscheibe", "brake disc <rotor>"},
             {"<!--", "<?", "<![CDATA[", "nomyra-", "braking", "supplier's", "qa-tool", "&lt;"},
             "tbx-kept-inner-markup-pane.png", nullptr);
  // The note written as a CDATA section shows as a note of text does.
  EXPECT_NE(pane.find("note#\nsee R&D note 7"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("CDATA"), std::string::npos) << pane;
  CAttributes1* f1 = tShownAttributePane(Window());
  ASSERT_NE(f1, nullptr);
  const std::vector<tsAttrControl>& rows = f1->GetRows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].pText && rows[i].pText->GetValue() == "see R&D note 7") f1->ScrollToControl(static_cast<int>(i));
  Settle();
  uitest::Screenshot(frame, "tbx-cdata-note-pane.png", 300);
}

// Terms holding inline markup (a subscript, italics): the pane and the
// tree show the terms as they read; the markup kept to write them back
// ("termMarkup") shows only with hidden attributes.
TEST_F(InterchangeKeptMarkupLookTest, ThePaneShowsTermsWithoutTheirInlineMarkup) {
  LookAt("term-markup.tbx", L"H2O", {"H2O & Wasser"}, {"termMarkup", "<hi", "&lt;hi", "subscript", "italics"},
         "tbx-term-markup-pane.png", "termMarkup");
}

// Comments and instructions inside a term's and a field's own text: the
// pane and the tree show the term and the definition as they read, none
// of the markup kept to write them back.
TEST_F(InterchangeKeptMarkupLookTest, ThePaneShowsTermsAndFieldsWithoutTheCommentsInTheirText) {
  LookAt("comments-in-text.tbx", L"database", {"database", "Datenbank"},
         {"<!--", "<?", "nomyra-", "termMarkup", "reviewer", "style guide", "qa-tool"}, "tbx-comments-in-text-pane.png",
         "checked by the reviewer");
  EXPECT_NE(Joined(TreeLabels()).find("'A collection  of data that a program keeps.'"), std::string::npos)
      << Joined(TreeLabels());
}

// Comments and instructions among a field's inline elements and inside
// them (a definition's bold label, a note's key code): the pane and the tree
// show the fields' texts as they read, none of the markup kept to write them
// back.
TEST_F(InterchangeKeptMarkupLookTest, ThePaneShowsFieldsWithoutTheCommentsAmongTheirInlineElements) {
  LookAt("comments-in-inline.tbx", L"save", {"save", "speichern", "Use ", " to keep the file."},
         {"<!--", "<?", "nomyra-", "label as on screen", "help-tool", "as in the dialog"},
         "tbx-comments-in-inline-pane.png", "label as on screen");
}

// Comments and instructions inside an XLIFF unit's source and target,
// beside and inside their inline codes: the pane and the tree show the
// segments' texts as they read, none of the markup kept to write them back.
TEST_F(InterchangeKeptMarkupLookTest, ThePaneShowsSegmentsWithoutTheCommentsInTheirText) {
  LookAt("comments-in-segments12.xlf", L"Hello world[x 2] again", {"Hello", "world"},
         {"<!--", "<?", "nomyra-", "planet", "sdl-rev", "fuzzy"}, "xliff-comments-in-segments-pane.png",
         "the planet, not the game");
}

// A memory's segments holding a tool's codes (bold and a link as RTF, a
// variable, a key in a highlight): the unit shows its segments as they
// read, the codes in place and out of sight, as does the preview.
TEST_F(InterchangeKeptMarkupLookTest, ASegmentsCodesStandInPlaceAmongItsText) {
  LookAt("comments-in-segments.tmx", L"Submit your", {"Submit your"}, {"<!--", "<?", "nomyra-", "bold kept"},
         "tmx-inline-codes-pane.png", nullptr);
  const long row = RowOf(L"See ");
  ASSERT_GE(row, 0) << Joined(Column());
  ClickRow(row);
  uitest::Screenshot(frame, "tmx-inline-codes-link-pane.png", 300);
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// A unit's segments in the attribute pane read as the file has them: the
// field of a segment's codes shows them with the file's names, prefix,
// empty elements and escaping, none of the names the program keeps them
// by ("id-attribute") and no hidden ID.
TEST_F(InterchangeKeptMarkupLookTest, ASegmentsFieldReadsAsTheFileHasIt) {
  const struct {
    const char* file;
    const wchar_t* row;
    std::vector<const char*> fields;  // fields of the pane, exactly
    const char* screenshot;
  } cases[] = {
      {"placeholders12.xlf", L"Press",
       {"<bx id=\"1\" ctype=\"bold\"/>Start<ex id=\"1\"/> to begin.<x id=\"2\" ctype=\"lb\"/>It takes "
        "<ph id=\"3\" ctype=\"x-var\">{0}</ph> minutes.",
        "Press "},
       "xliff12-segment-fields-pane.png"},
      {"prefixed-extensions12.xlf", L"[bx 1]Start",
       {"<xlf:bx id=\"1\" ctype=\"bold\"/>Start<xlf:ex id=\"1\"/> the <xlf:mrk mtype=\"term\" okp:ref=\"t7\">wizard"
        "</xlf:mrk> &amp; wait &lt;5 s&gt;.<xlf:x id=\"2\" ctype=\"lb\"/>"},
       "xliff12-prefixed-segment-fields-pane.png"},
      {"codes21.xlf", L"Welcome",
       {"<pc id=\"1\" dataRefStart=\"d1\" dataRefEnd=\"d2\" canOverlap=\"no\">back, <pc id=\"2\" type=\"fmt\" "
        "subType=\"xlf:i\">dear</pc> user</pc><ph id=\"3\" dataRef=\"d3\"/> to  <mrk id=\"m1\" "
        "translate=\"no\">Nomyra</mrk>!"},
       "xliff20-segment-fields-pane.png"},
      {"tools14b.tmx", L"Submit your",
       {"<bpt i=\"1\" type=\"bold\" x=\"1\">{\\b </bpt>claim<ept i=\"1\">}</ept> within <ph x=\"2\" "
        "type=\"x-var\">{0}</ph> days."},
       "tmx-segment-fields-pane.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(OpenAt(c.file, c.row));
    CAttributes1* f1 = tShownAttributePane(Window());
    ASSERT_NE(f1, nullptr);
    std::vector<std::string> fields;
    for (const tsAttrControl& r : f1->GetRows())
      if (r.pXML) fields.push_back(tToUTF8(r.pXML->GetWholeText()));
    const std::string pane = PaneText();
    for (const char* f : c.fields)
      EXPECT_NE(std::find(fields.begin(), fields.end(), f), fields.end()) << f << " not a field of\n" << pane;
    for (const char* own : {"id-attribute", "nomyra-", "></"})
      EXPECT_EQ(pane.find(own), std::string::npos) << own << " in\n" << pane;
    uitest::Screenshot(frame, c.screenshot, 300);
    EXPECT_TRUE(log.boxes.empty()) << Told();
  }
}

// A memory as a CAT tool writes it, its segments holding RTF codes (bold,
// a link and a picture with subflows, italics): the entry list's lines show
// each code by its marker, the subflows' text kept, none of the RTF.
TEST_F(InterchangeKeptMarkupLookTest, TheListShowsASegmentsCodesByTheirMarkers) {
  OpenFile(Write("tools14b.tmx", testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/tools14b.tmx")));
  const std::string lines = Joined(Column());
  for (const char* raw : {"{\\b", "\\field", "fldinst", "{\\pict", "{\\i", "{0}"})
    EXPECT_EQ(lines.find(raw), std::string::npos) << raw << " in\n" << lines;
  for (const char* shown : {"Submit your [bpt 1]claim[ept 1] within [ph 2] days.",
                            "See [bpt 1: https://example.org/terms]the terms[ept 1] and [ph 3: Logo of the company]"
                            "[it 4]more"})
    EXPECT_NE(lines.find(shown), std::string::npos) << shown << " not in\n" << lines;
  const long row = RowOf(L"See ");
  ASSERT_GE(row, 0) << lines;
  ClickRow(row);
  uitest::Screenshot(frame, "tmx-tool-codes-list.png", 300);
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// Files as tools write them, a row clicked: the preview shows the unit's
// segments (or the concept's fields) as they read, each code by its marker
// in its place, a highlight as its type says, none of the tool's codes.
TEST_F(InterchangeKeptMarkupLookTest, ThePreviewShowsCodesByTheirMarkers) {
  const struct {
    const char* file;
    const wchar_t* row;
    std::vector<const char*> shown;  // in the preview's text
    std::vector<const char*> codes;  // the tools' codes: not in it
    const char* screenshot;
  } cases[] = {
      {"tools14b.tmx", L"Submit your", {"Submit your", "bpt 1", "claim", "ept 1", "ph 2", "demande", "jours."},
       {"{\\b", "{0}", "[bpt"}, "preview-tmx-code-markers.png"},
      {"placeholders12.xlf", L"Press", {"Press", "bx 1", "Start", "ex 1", "x 2", "It takes", "ph 3", "Minuten."},
       {"{0}", "[bx", "okp"}, "preview-xliff12-code-markers.png"},
      {"codes21.xlf", L"Welcome", {"Welcome", "pc 1", "dear", "/pc 1", "ph 3", "Nomyra"}, {"<b>", "<br", "[pc"},
       "preview-xliff20-code-markers.png"},
      {"codes-ntig.tbx", L"claim", {"A claim is filed with", "bpt 1", "Form C", "ept 1", "bpt 2", "30 days", "ept 2"},
       {"{\\i", "<b>", "[bpt"}, "preview-tbx-code-markers.png"},
      {"hi-types.tbx", L"rest energy", {"The energy of a body at rest, E = mc2", "H2O bonds"}, {"bold", "italics", "superscript"},
       "preview-tbx-highlight-types.png"},
  };
  // The preview as the program starts it: not edited in place (which
  // shows the elements' tags).
  ASSERT_FALSE(tOptions()->GetBool(L"/Preview", L"EditPreview", false));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(OpenAt(c.file, c.row));
    const std::string text = uitest::HtmlViewText(tShownPreview(Window())).utf8_string();
    for (const char* s : c.shown) EXPECT_NE(text.find(s), std::string::npos) << s << " not in\n" << text;
    for (const char* k : c.codes) EXPECT_EQ(text.find(k), std::string::npos) << k << " in\n" << text;
    uitest::Screenshot(frame, c.screenshot, 300);
    EXPECT_TRUE(log.boxes.empty()) << Told();
  }
}

}  // namespace
}  // namespace daily
