// Small edits of a concept as a terminologist makes them in the attribute
// pane: a changed English term heads the concept in the tree at once, and
// ticking Incomplete on a concept the filter shows keeps the filter bar's
// counts true.
#include <wx/checkbox.h>

#include "DailyFixture.h"
#include "section/ui/SectionControls.h"
#include "common/CommandIds.h"
#include "common/ui/TextCtrl.h"
#include "editing/ui/AttrPanes.h"
#include "fendcore/app/AppContext.h"
#include "section/ui/SectionAttributes.h"
#include "section/ui/SectionFilter.h"
#include "section/ui/SectionPreview.h"
#include "section/ui/SectionTags.h"

namespace daily {
namespace {

// Drives the attribute pane with simulated clicks and typing, then checks that the edit reached
// the tree, the list, the model and the preview. Both tests open the same termbase and select a
// concept by its row first, because the pane's fields are looked up for the selected entry. The
// term field is found by the text it shows, so it has to be fetched before typing changes that
// text.
class EntryEditsTest : public DailyFixture {
 protected:
  // The F1 text field that shows the value.
  CTextCtrl* FieldShowing(const wxString& value) {
    CAttributes1* f1 = tShownAttributePane(Window());
    // Rows without a text control are passed over; the first match wins, and null means no field
    // shows exactly this value.
    for (const tsAttrControl& r : f1->GetRows())
      if (r.pText && r.pText->GetValue() == value) return r.pText;
    return nullptr;
  }
};

TEST_F(EntryEditsTest, AnEditedTermHeadsTheConceptInTheTree) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ClickRow(RowOf(L"acoustic bearing"));
  ASSERT_NE(Joined(TreeLabels()).find("LemmaSign=acoustic bearing"), std::string::npos) << Joined(TreeLabels());
  CTextCtrl* term = FieldShowing("acoustic bearing");
  ASSERT_NE(term, nullptr);
  ClickAt(term, wxPoint(term->GetSize().x - 10, term->GetSize().y / 2));
  ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == term; }, 5000)) << "the field took no focus";
  // The click may leave the caret inside the text; at the end, " housing" is appended to the term.
  term->SetInsertionPointEnd();
  Type(" housing");
  ASSERT_EQ(term->GetValue(), "acoustic bearing housing");
  const std::string tree = Joined(TreeLabels());
  EXPECT_NE(tree.find("Entry: acoustic bearing housing"), std::string::npos) << tree;
  EXPECT_NE(tree.find("LemmaSign=acoustic bearing housing"), std::string::npos) << tree;
  // The comma ends the old term: without it, "acoustic bearing" would also match the start of
  // "acoustic bearing housing".
  EXPECT_EQ(tree.find("LemmaSign=acoustic bearing,"), std::string::npos) << tree;
  EXPECT_GE(RowOf(L"acoustic bearing housing"), 0) << Joined(Column());
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

TEST_F(EntryEditsTest, TickingIncompleteOnAFilteredConceptKeepsTheFilterCounts) {
  OpenFile(Write("plant.tbx", TermbaseTBX()));
  ClickRow(RowOf(L"acoustic bearing"));
  // Tagging the one concept leaves a single row under the tag filter, hence row 0 below.
  Menu(frameid::kEditTag);
  Window()->Filters().FilterTagged();
  Settle();
  ASSERT_EQ(Column().size(), 1u) << Joined(Column());
  ClickRow(0);
  wxCheckBox* incomplete = tShownAttributePane(Window())->GetIncompleteBox();
  ASSERT_NE(incomplete, nullptr);
  ASSERT_FALSE(incomplete->GetValue());
  // Near the left edge, where the box itself is drawn.
  ClickAt(incomplete, wxPoint(8, incomplete->GetSize().y / 2));
  ASSERT_TRUE(uitest::PumpUntil([&] { return incomplete->GetValue(); }, 5000)) << "the box was not ticked";
  Settle();
  EXPECT_EQ(Window()->Model().Selection().SelectedEntry()->GetAttributeIByID(8), 1);
  EXPECT_EQ(Column().size(), 1u);
  // The concept was already listed by the filter, so editing it must not count it as an added one.
  EXPECT_EQ(Window()->Model().List().Rows().m_nAddedUnderFilter, 0);
  Window()->Preview().Refresh();
  Settle();
  const std::string page = Window()->Preview().GetPreviewPage();
  EXPECT_EQ(page.find("Shown although not matching"), std::string::npos) << page;
}

}  // namespace
}  // namespace daily
