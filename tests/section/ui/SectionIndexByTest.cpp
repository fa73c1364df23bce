// The preview toolbar of a section window in the main window, and the entry
// list following the main toolbar's index-by choice.
#include <gtest/gtest.h>

#include <functional>

#include "fendcore/events/Events.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Language.h"
#include "frame/ToolbarPlan.h"
#include "frame/ui/Toolbar.h"
#include "preview/Format.h"
#include "common/DocumentHelpers.h"
#include "SampleInMainWindow.h"

TEST(SectionIndexBy, PreviewHasItsToolbarAndTheListFollowsTheIndexByChoice) {
  tsSampleInMainWindow sample;
  CSection* w = sample.window;
  ASSERT_NE(w, nullptr);
  EXPECT_NE(tFindWindowOfType<CZVHTMLToolbar>(w), nullptr);

  tcDocument* doc = w->GetDocument();
  tcAttribute* term = tTermbaseSortAttribute(doc, 0);
  // With a null term the first switch below would equal the switch back to no index, and the
  // checks after it would prove nothing.
  ASSERT_NE(term, nullptr);
  // Rows count from 0, so this is the third one: a selection that fell back to the top row would
  // show as a different ID.
  tcEntry* selected = w->Model().List().RowEntry(2);
  ASSERT_NE(selected, nullptr);
  w->Model().Selection().SelectEntry(selected->GetID(), false);

  // The document's choice is stored before the event is triggered, so a handler that reads it back
  // finds the new term.
  tSetIndexByOfDocument(doc, term);
  Evt_IndexBy.Trigger(nullptr, term);
  EXPECT_EQ(w->Model().List().SortBy(), term);
  EXPECT_GT(w->Model().List().NumRows(), 0);
  ASSERT_NE(w->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_EQ(w->Model().Selection().SelectedEntry()->GetID(), selected->GetID());

  tSetIndexByOfDocument(doc, nullptr);
  Evt_IndexBy.Trigger(nullptr, nullptr);
  EXPECT_EQ(w->Model().List().SortBy(), nullptr);
  // Without an index attribute the row count must match the section's entries exactly; the cast is
  // unchecked and relies on the node being a tcLanguage.
  EXPECT_EQ(w->Model().List().NumRows(), static_cast<tcLanguage*>(w->GetSectionNode())->GetNumEntries());
  ASSERT_NE(w->Model().Selection().SelectedEntry(), nullptr);
  EXPECT_EQ(w->Model().Selection().SelectedEntry()->GetID(), selected->GetID());
}
