// A termbase whose concepts stand among comments and processing
// instructions, opened and looked at: the attribute pane and the tree show
// the concept's fields, none of the markup the file keeps around it, until
// hidden attributes are asked for.
#include <wx/stattext.h>

#include "DailyFixture.h"
#include "common/ui/TextCtrl.h"
#include "editing/ui/AttrPanes.h"
#include "section/ui/SectionAttributes.h"
#include "section/ui/SectionControls.h"

namespace daily {
namespace {

class InterchangeKeptMarkupLookTest : public DailyFixture {
 protected:
  // What the attribute pane shows: its labels, headings and fields.
  std::string PaneText() {
    std::string out;
    CAttributes1* f1 = tShownAttributePane(Window());
    if (!f1) return out;
    for (const tsAttrControl& r : f1->GetRows()) {
      if (r.pLabel) out += r.pLabel->GetLabel().utf8_string() + "\n";
      if (r.pHeading) out += r.pHeading->GetLabel().utf8_string() + "\n";
      if (r.pText) out += r.pText->GetValue().utf8_string() + "\n";
    }
    return out;
  }
};

TEST_F(InterchangeKeptMarkupLookTest, ThePaneShowsTheConceptNotTheCommentsAroundIt) {
  const std::string fixture = std::string(NOMYRA_TESTDATA_DIR) + "/interchange/comments.tbx";
  OpenFile(Write("comments.tbx", testsupport::ReadFile(fixture)));
  const long row = RowOf(L"distant signal");
  ASSERT_GE(row, 0) << Joined(Column());
  ClickRow(row);
  const std::string pane = PaneText();
  ASSERT_NE(pane.find("distant signal"), std::string::npos) << pane;
  for (const char* kept : {"<!--", "<?", "nomyra-", "Section B", "desk-review"}) {
    EXPECT_EQ(pane.find(kept), std::string::npos) << kept << " in\n" << pane;
    EXPECT_EQ(Joined(TreeLabels()).find(kept), std::string::npos) << kept << " in the tree";
  }
  uitest::Screenshot(frame, "tbx-kept-markup-pane.png", 300);

  Window()->Attributes().ShowHiddenAttributes();
  Settle();
  EXPECT_NE(PaneText().find("<!-- Section B: signals -->"), std::string::npos) << "asked for, hidden attributes show";
  Window()->Attributes().ShowHiddenAttributes();
  Settle();
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// Comments and instructions inside a concept (before its fields, in a
// language set, around a term in its tig and termGrp) and a term written
// as a CDATA section: the pane and the tree show the term's text as it
// reads, none of the markup.
TEST_F(InterchangeKeptMarkupLookTest, ThePaneShowsTheTermsNotTheCommentsInsideTheConcept) {
  const std::string fixture = std::string(NOMYRA_TESTDATA_DIR) + "/interchange/comments-inside.tbx";
  OpenFile(Write("comments-inside.tbx", testsupport::ReadFile(fixture)));
  const long row = RowOf(L"brake disc <rotor>");
  ASSERT_GE(row, 0) << Joined(Column());
  ClickRow(row);
  const std::string pane = PaneText();
  ASSERT_NE(pane.find("Bremsscheibe"), std::string::npos) << pane;
  ASSERT_NE(pane.find("brake disc <rotor>"), std::string::npos) << pane;
  for (const char* kept : {"<!--", "<?", "<![CDATA[", "nomyra-", "braking", "supplier's", "qa-tool", "&lt;"}) {
    EXPECT_EQ(pane.find(kept), std::string::npos) << kept << " in\n" << pane;
    EXPECT_EQ(Joined(TreeLabels()).find(kept), std::string::npos) << kept << " in the tree";
  }
  uitest::Screenshot(frame, "tbx-kept-inner-markup-pane.png", 300);
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

}  // namespace
}  // namespace daily
