/*
 * Exercises a tcStyles set on its own, without a document: adding, replacing and removing styles,
 * editing the output order, and cloning. Styles and masks are created with new and handed to the
 * set, so the raw pointers kept here serve for comparison and for edits while the set still holds
 * the object. Element and attribute IDs are plain numbers that need not exist anywhere else.
 */
#include <gtest/gtest.h>

#include <memory>

#include "fendcore/styles/Styles.h"

namespace {

TEST(StyleSet, AddStyleReplacesSameTargetAndRefusesUnbound) {
  tcStyles set(L"Print");
  tcStyleElement* first = new tcStyleElement(4);
  first->sBetween = L"; ";
  EXPECT_TRUE(set.AddStyle(first));
  EXPECT_TRUE(set.AddStyle(new tcStyleAttribute(4, 7)));
  tcStyleElement* second = new tcStyleElement(4);
  EXPECT_TRUE(set.AddStyle(second));  // replaces (and deletes) the first
  EXPECT_EQ(set.GetNumStyles(), 2);
  // The pointer first is dangling from here on, so the replacement is checked by looking up
  // element 4 again.
  EXPECT_EQ(set.FindElementStyle(4), second);
  EXPECT_EQ(second->GetOwner(), &set);
  EXPECT_EQ(set.FindAttributeStyle(4, 7)->GetType(), STYLE_ATTRIBUTE);
  EXPECT_EQ(set.FindAttributeStyle(4, 8), nullptr);
  EXPECT_EQ(set.FindElementStyleByID(5), nullptr);
  EXPECT_FALSE(set.AddStyle(new tcStyleElement()));  // no element: refused, not leaked
  EXPECT_FALSE(set.AddStyle(nullptr));
  // Indexes start at 0 and the set holds two styles, so 2 is the first index past the end.
  EXPECT_EQ(set.GetStyle(2), nullptr);
  EXPECT_EQ(set.GetStyle(-1), nullptr);
}

TEST(StyleSet, RemoveElementCompletelyDropsStylesAndOrderReferences) {
  tcStyles set(L"S");
  set.AddStyle(new tcStyleElement(4));
  set.AddStyle(new tcStyleElement(9));
  set.AddStyle(new tcStyleAttribute(9, 1));
  set.AddStyle(new tcStyleAttribute(4, 1));
  tcOrder& o = set.GetOrder();
  // Element 4 gets three items: child 9, attribute 1, and child 9 again but hidden. Removing
  // element 9 must take both child items, which leaves attribute 1 as the single item counted
  // below.
  o.AddElementOrderChild(4, 9);
  o.AddElementOrderAttribute(4, 1);
  o.AddElementOrderChild(4, 9, false);
  o.AddElementOrderAttribute(9, 1);
  // The mask names neither element, so it must survive both removals.
  set.GetMasks().push_back(new tcMask(3, false));

  set.RemoveElementCompletely(9);
  EXPECT_EQ(set.FindElementStyle(9), nullptr);
  EXPECT_EQ(set.FindAttributeStyle(9, 1), nullptr);
  EXPECT_NE(set.FindAttributeStyle(4, 1), nullptr);
  EXPECT_EQ(o.GetOrderElement(9), nullptr);
  ASSERT_NE(o.GetOrderElement(4), nullptr);
  EXPECT_EQ(o.GetOrderElement(4)->GetNumOrderItems(), 1);
  EXPECT_EQ(o.GetOrderElement(4)->FindIndexElement(9), -1);

  set.RemoveAttributeCompletely(4, 1);
  EXPECT_EQ(set.FindAttributeStyle(4, 1), nullptr);
  // The order entry for element 4 stays in place even when its last item is gone.
  EXPECT_EQ(o.GetOrderElement(4)->GetNumOrderItems(), 0);
  EXPECT_EQ(set.GetMasks().size(), 1u);
}

TEST(OutputOrder, ItemsKindsVisibilityAndOccurrences) {
  tcOrder o;
  EXPECT_TRUE(o.AddElementOrderChild(1, 2)->IsVisible());
  EXPECT_FALSE(o.AddElementOrderChild(1, 3, false)->IsVisible());
  o.AddElementOrderChild(1, 2);  // second occurrence of child 2
  o.AddElementOrderPCDATA(1, true);
  o.AddElementOrderAttribute(1, 5);
  o.AddElementOrderAttribute(1, 6);
  o.AddElementOrderAttribute(1, 5, false);  // one item per attribute: moved to the end
  // Seven additions leave six items: 0 child 2, 1 hidden child 3, 2 child 2 again, 3 PCDATA, 4
  // attribute 6, 5 attribute 5. Adding attribute 5 again took out its earlier item, which moved
  // attribute 6 from index 5 to 4.
  tcElementOrderItems* e = o.GetOrderElement(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetNumOrderItems(), 6);
  EXPECT_EQ(e->FindIndexElement(2), 0);
  // The second argument is the occurrence wanted, counted from 1.
  EXPECT_EQ(e->FindIndexElement(2, 2), 2);
  EXPECT_EQ(e->FindIndexElement(2, 3), -1);
  EXPECT_EQ(e->FindIndexPCDATA(), 3);
  EXPECT_EQ(e->FindIndexAttribute(6), 4);
  EXPECT_EQ(e->FindIndexAttribute(5), 5);
  EXPECT_FALSE(e->GetOrderItem(5)->IsVisible());
  EXPECT_EQ(e->GetOrderItem(3)->GetType(), ORDER_PCDATA);

  // Only the second occurrence of child 2 goes; the first keeps index 0 and five items remain.
  o.RemoveElementOrderChild(1, 2, 2);
  EXPECT_EQ(e->FindIndexElement(2), 0);
  EXPECT_EQ(e->FindIndexElement(2, 2), -1);
  e->SwopItems(0, 1);
  EXPECT_EQ(e->FindIndexElement(3), 0);
  e->SwopItems(0, 99);  // ignored
  e->RemoveOrderItem(-1);
  // Still five, since neither the swap with index 99 nor the removal at -1 changed anything.
  EXPECT_EQ(e->GetNumOrderItems(), 5);
  o.RemoveElementOrderPCDATA(1);
  EXPECT_EQ(e->FindIndexPCDATA(), -1);
  EXPECT_EQ(e->GetOrderItem(42), nullptr);
}

TEST(StyleSet, CloneIsDeepAndIndependent) {
  tcStyles set(L"A");
  tcStyleAttribute* a = new tcStyleAttribute(4, 2);
  a->aAutoNumber.push_back({AUTONUMBER_ROMANL, true, false, true});
  a->sBeforeO = L" ";
  set.AddStyle(a);
  set.GetOrder().AddElementOrderAttribute(4, 2);
  tcMask* m = new tcMask(8, false);
  m->AddItem(3);
  m->AddItem(3);
  set.GetMasks().push_back(m);
  // The value 3 was added twice but is held once.
  EXPECT_EQ(m->aItems.size(), 1u);

  // The clone belongs to the caller until it is given to a document, hence the unique_ptr.
  std::unique_ptr<tcStyles> c(set.Clone(L"B"));
  EXPECT_EQ(c->GetName(), L"B");
  tcStyleAttribute* ca = c->FindAttributeStyle(4, 2);
  ASSERT_NE(ca, nullptr);
  EXPECT_NE(ca, a);
  EXPECT_EQ(ca->GetOwner(), c.get());
  EXPECT_TRUE(ca->SameFormatting(*a));
  EXPECT_EQ(ca->aAutoNumber, a->aAutoNumber);
  // Style, order and mask of the source are each changed after cloning. A part shared between the
  // two sets would show its new value in the clone checks below.
  a->sBeforeO = L"x";
  set.GetOrder().RemoveAttributeCompletely(4, 2);
  set.GetMasks()[0]->AddItem(4);
  EXPECT_EQ(ca->sBeforeO, L" ");
  EXPECT_EQ(c->GetOrder().GetOrderElement(4)->FindIndexAttribute(2), 0);
  EXPECT_EQ(c->GetMasks()[0]->aItems.size(), 1u);
}

}  // namespace
