#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// An order of many items (an entry's type with an item for each of a
// hundred languages) finds a child type's items through a table of its
// own: after each kind of change every type's every occurrence is where a
// look through the items finds it, past the size the table begins at and
// back below it.
TEST(OutputOrder, ManyItemsAreFoundWhereALookThroughFindsThem) {
  const auto lookThrough = [](const tcElementOrderItems& e, int32_t id, int occurrence) {
    int seen = 0;
    for (int i = 0; i < e.GetNumOrderItems(); ++i) {
      const tcOrderItem* p = e.GetOrderItem(i);
      if (p->GetType() == ORDER_ELEMENT && static_cast<const tcOrderElement*>(p)->GetElementID() == id &&
          ++seen == std::max(occurrence, 1))
        return i;
    }
    return -1;
  };
  const auto expectFound = [&](const tcElementOrderItems& e, const char* after) {
    SCOPED_TRACE(after);
    for (int32_t id = 0; id < 70; ++id)
      for (int occurrence = 0; occurrence <= 3; ++occurrence)
        ASSERT_EQ(lookThrough(e, id, occurrence), e.FindIndexElement(id, occurrence)) << id << " " << occurrence;
  };
  tcOrder o;
  o.AddElementOrderChild(1, 5);
  expectFound(*o.GetOrderElement(1), "one item");
  // Types backwards and twice, with attributes and the text between.
  for (int32_t id = 60; id > 2; id -= 3) {
    o.AddElementOrderChild(1, id);
    if (id % 2) o.AddElementOrderAttribute(1, id);
    if (id % 9 == 0) o.AddElementOrderChild(1, 5);
  }
  o.AddElementOrderPCDATA(1, true);
  tcElementOrderItems* e = o.GetOrderElement(1);
  ASSERT_GE(e->GetNumOrderItems(), 30);
  expectFound(*e, "added");
  e->SwopItems(0, e->GetNumOrderItems() - 1);
  e->SwopItems(3, 4);
  expectFound(*e, "swopped");
  o.RemoveElementOrderChild(1, 5, 2);
  e->RemoveOrderItem(0);
  expectFound(*e, "removed");
  e->SetChildElementID(2, 5);  // a type renamed to one before it in the list
  e->SetChildElementID(e->FindIndexElement(5), 66);
  e->SetChildElementID(e->FindIndexPCDATA(), 67);  // not an element's: ignored
  expectFound(*e, "renamed");
  EXPECT_EQ(-1, e->FindIndexElement(67));
  const tcElementOrderItems copy(*e);
  expectFound(copy, "copied");
  tcElementOrderItems assigned;
  assigned = *e;
  o.AddElementOrderChild(1, 69);
  expectFound(assigned, "assigned, the original changed after");
  EXPECT_EQ(-1, assigned.FindIndexElement(69));
  expectFound(*e, "added once more");
  tcOrder copied(o);
  o.RemoveElementCompletely(66);
  expectFound(*o.GetOrderElement(1), "a type removed completely");
  expectFound(*copied.GetOrderElement(1), "the order copied before");
  while (e->GetNumOrderItems() > 3) e->RemoveOrderItem(1);
  expectFound(*e, "few again");
  o.AddElementOrderChild(1, 7);
  expectFound(*e, "few, one added");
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


// The look-ups as a look through the set and the order find them: the
// first style of the target, the first element order of the type.
tcStyleElement* FirstElementStyle(const tcStyles& set, int32_t e) {
  for (int i = 0; i < set.GetNumStyles(); ++i)
    if (set.GetStyle(i)->GetType() == STYLE_ELEMENT && static_cast<tcStyleElement*>(set.GetStyle(i))->GetElementID() == e)
      return static_cast<tcStyleElement*>(set.GetStyle(i));
  return nullptr;
}
tcStyleAttribute* FirstAttributeStyle(const tcStyles& set, int32_t e, int32_t a) {
  for (int i = 0; i < set.GetNumStyles(); ++i) {
    if (set.GetStyle(i)->GetType() != STYLE_ATTRIBUTE) continue;
    tcStyleAttribute* s = static_cast<tcStyleAttribute*>(set.GetStyle(i));
    if (s->GetElementID() == e && s->GetAttributeID() == a) return s;
  }
  return nullptr;
}
tcElementOrderItems* FirstOrder(const tcOrder& o, int32_t e) {
  for (int i = 0; i < o.GetNumElements(); ++i)
    if (o.GetOrderElementByIndex(i)->GetElementID() == e) return o.GetOrderElementByIndex(i);
  return nullptr;
}

// Every look-up of the types -1..kTypes and attributes -1..3 against the look through.
constexpr int32_t kTypes = 130;
void ExpectLookUpsAsLookThrough(const tcStyles& set, const std::string& step) {
  SCOPED_TRACE(step);
  int wrong = 0;
  for (int32_t e = -1; e <= kTypes; ++e) {
    wrong += set.FindElementStyle(e) != FirstElementStyle(set, e);
    wrong += set.GetOrder().GetOrderElement(e) != FirstOrder(set.GetOrder(), e);
    for (int32_t a = -1; a <= 3; ++a) wrong += set.FindAttributeStyle(e, a) != FirstAttributeStyle(set, e, a);
  }
  EXPECT_EQ(wrong, 0);
}

// A set of a many-language termbase (an element type, its two attributes'
// styles and its output order for each of 120 languages) changed in every
// way a style or an order can change: through the set, through a style or
// an order it holds (as the structure editor, the merge and scripts do),
// by assignment, copy and clone. After each change every look-up finds
// what a look through the set finds.
TEST(StyleSet, LookUpsFollowEveryChangeOfTheSetAsALookThrough) {
  tcStyles set(L"Languages");
  for (int32_t e = 10; e < 130; ++e) {
    set.AddStyleOfNewTarget(new tcStyleElement(e));
    set.AddStyleOfNewTarget(new tcStyleAttribute(e, 1));
    set.AddStyleOfNewTarget(new tcStyleAttribute(e, 2));
    set.GetOrder().AddElementOrderAttribute(e, 1);
    set.GetOrder().AddElementOrderChild(4, e);
  }
  ExpectLookUpsAsLookThrough(set, "made");
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"a style replaced", [&] { set.AddStyle(new tcStyleElement(50)); }},
      {"a second style of a target, the first still found",
       [&] { set.AddStyleOfNewTarget(new tcStyleAttribute(60, 1)); }},
      {"an element style given another type",
       [&] { set.FindElementStyle(20)->SetElementID(3); }},
      {"an element style given the type of one before it",
       [&] { set.FindElementStyle(100)->SetElementID(11); }},
      {"an attribute style given another attribute",
       [&] { set.FindAttributeStyle(30, 2)->SetAttributeID(3); }},
      {"an attribute style given another type",
       [&] { set.FindAttributeStyle(31, 1)->SetElementID(32); }},
      {"an attribute style given the second style's target's first one's place",
       [&] { FirstAttributeStyle(set, 60, 1)->SetAttributeID(0); }},
      {"an element style assigned another's (its target too)",
       [&] { *set.FindElementStyle(40) = tcStyleElement(125); }},
      {"an attribute style assigned another's",
       [&] { *set.FindAttributeStyle(41, 2) = tcStyleAttribute(0, 0); }},
      {"a style's formatting taken, its target kept",
       [&] {
         tcStyleAttribute other(7, 7);
         other.sBetween = L"; ";
         set.FindAttributeStyle(42, 1)->SetFormattingOf(other);
         static_cast<tcStyle&>(*set.FindElementStyle(43)) = other;
       }},
      {"an element type's styles and order dropped", [&] { set.RemoveElementCompletely(70); }},
      {"an attribute's styles dropped", [&] { set.RemoveAttributeCompletely(71, 1); }},
      {"an order given another type, through the order", [&] { FirstOrder(set.GetOrder(), 80)->SetElementID(2); }},
      {"an order given the type of one before it", [&] { FirstOrder(set.GetOrder(), 90)->SetElementID(12); }},
      {"an order assigned another's", [&] { *FirstOrder(set.GetOrder(), 91) = tcElementOrderItems(1); }},
      {"an order dropped by its place", [&] { set.GetOrder().RemoveOrderElement(5); }},
      {"an order made", [&] { set.GetOrder().AddElementOrderPCDATA(0, true); }},
      {"the order replaced by a copy of itself", [&] { set.SetOrder(tcOrder(set.GetOrder())); }},
      {"an order of the copy renumbered", [&] { FirstOrder(set.GetOrder(), 95)->SetElementID(96); }},
  };
  for (const auto& step : steps) {
    step.second();
    ExpectLookUpsAsLookThrough(set, step.first);
  }
  // A clone finds its own styles, and follows its own changes only.
  std::unique_ptr<tcStyles> clone(set.Clone(L"Copy"));
  ExpectLookUpsAsLookThrough(*clone, "cloned");
  clone->FindElementStyle(110)->SetElementID(111);
  FirstOrder(clone->GetOrder(), 110)->SetElementID(112);
  ExpectLookUpsAsLookThrough(*clone, "the clone changed");
  ExpectLookUpsAsLookThrough(set, "the set after its clone changed");
  EXPECT_NE(set.FindElementStyle(110), nullptr);
  // A style outside a set keeps its target to itself.
  tcStyleElement loose(*set.FindElementStyle(110));
  EXPECT_EQ(loose.GetOwner(), nullptr);
  loose.SetElementID(1);
  EXPECT_EQ(set.FindElementStyle(1), nullptr);
  ExpectLookUpsAsLookThrough(set, "a copy outside the set changed");
}

}  // namespace
