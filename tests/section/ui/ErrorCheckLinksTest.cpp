// The error check's links in a document window: the filters of the markup
// and whitespace checks by class name, and fixing redundant spaces in one
// entry or in all of them.
#include <gtest/gtest.h>

#include <algorithm>

#include "search/MarkupChecks.h"
#include "DictWindow.h"
#include "support/WxTestEnvironment.h"

// Drives the window through its links alone. Two of the four entries have redundant spaces: a
// double one inside "two  words" and a trailing one in "beta ".
TEST(ErrorCheckLinks, FilterByClassAndFixWhitespace) {
  DictWindow dw({L"alpha", L"two  words", L"beta ", L"gamma"});
  CSection* w = dw.w;
  const auto& filters = w->Filters().ConditionFilters();
  EXPECT_TRUE(std::any_of(filters.begin(), filters.end(),
                          [](tcFilter* f) { return dynamic_cast<tcFilterRedundantWhitespace*>(f) != nullptr; }));
  EXPECT_TRUE(std::any_of(filters.begin(), filters.end(),
                          [](tcFilter* f) { return dynamic_cast<tcFilterMarkupOrBracketError*>(f) != nullptr; }));

  w->DispatchLink(L"plov://FILTER/tcFilterRedundantWhitespace/", false);
  EXPECT_EQ(2, w->Model().List().NumRows());
  // The count stays at 2 because the filter applied before remains in force.
  w->DispatchLink(L"plov://FILTER/tcFilterNoSuchCheck/", false);
  EXPECT_EQ(2, w->Model().List().NumRows()) << "an unknown class builds no filter";
  w->Filters().UnapplyFilterIfAny();

  tcEntry* two = dw.d.Find(L"two  words");
  ASSERT_NE(nullptr, two);
  w->DispatchLink(L"plov://FIX_REDUNDANTWHITESPACE:" + std::to_wstring(two->GetID()) + L"/", false);
  EXPECT_EQ(L"two words", two->GetLemmaSignL());
  EXPECT_TRUE(two->HasChanged());
  // The check returns true as long as some entry in the section has redundant whitespace; "beta "
  // still does, so the link with an ID fixed just that entry.
  EXPECT_TRUE(tCheckRedundantWhitespace(dw.d.doc.get(), dw.d.section, false)) << "the other entry is left";
  w->DispatchLink(L"plov://FIX_REDUNDANTWHITESPACE:ALL/", false);
  EXPECT_FALSE(tCheckRedundantWhitespace(dw.d.doc.get(), dw.d.section, false));
  // Applied afresh after the fix, the same filter now finds nothing, so the list is empty.
  w->DispatchLink(L"plov://FILTER/tcFilterRedundantWhitespace/", false);
  EXPECT_EQ(0, w->Model().List().NumRows());
}
