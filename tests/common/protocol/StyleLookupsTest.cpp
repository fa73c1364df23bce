/*
 * Exercises lookups of colours and fonts in a style set, of an element type's parent, and the
 * adding of an element type together with its style. The colour test starts with no styles and
 * adds them one by one, so each check shows which fallback level answers next; its steps depend on
 * that order. The helper variants look only at the style asked for and return an empty string,
 * while the full lookups go on to ancestors and defaults. A handler counts the structure events
 * raised when a type is added.
 */
#include "ProtocolFixture.h"
#include "common/StyleLookups.h"
#include "fendcore/events/Events.h"
#include "fendcore/styles/Styles.h"

namespace {

class StyleLookupsTest : public ProtocolFixture {
 protected:
  void SetUp() override {
    ProtocolFixture::SetUp();
    set = new tcStyles(L"s");
    doc.AddStyleSet(set);
  }
  // Only the foreground colour is set, so background lookups find nothing in these styles.
  void ElementColour(tcElement* e, const std::wstring& c) {
    auto* st = new tcStyleElement((int32_t)e->GetID());
    st->sColourF = c;
    set->AddStyle(st);
  }
  void AttrColour(tcElement* e, tcAttribute* a, const std::wstring& c) {
    auto* st = new tcStyleAttribute((int32_t)e->GetID(), (int32_t)a->GetID());
    st->sColourF = c;
    set->AddStyle(st);
  }
  tcStyles* set = nullptr;
};

TEST_F(StyleLookupsTest, ColourFallBacks) {
  const int s = (int)sense->GetID(), g = (int)gloss->GetID(), ex = (int)example->GetID();
  // Example's parent is Sense, whose parent is the entry type 4.
  ASSERT_EQ(GetParentID(doc.GetDTD(), ex), s);
  ASSERT_EQ(GetParentID(doc.GetDTD(), s), 4);
  tcAttribute* exGloss = example->AddAttribute(L"Gloss");
  const int eg = (int)exGloss->GetID();

  EXPECT_EQ(GetStyleColour(set, ex, eg, "DEFAUL", true), "DEFAUL");  // nothing anywhere
  ElementColour(lemma, L"444444");
  EXPECT_EQ(GetStyleColour(set, ex, eg, "DEFAUL", true), "444444");  // element type 4
  ElementColour(sense, L"555555");
  // The walk up looks for the same attribute ID on the ancestors, not their element colour.
  EXPECT_EQ(GetStyleColour(set, ex, eg, "DEFAUL", true), "444444");
  // With -1 there is no attribute to look for, so the walk compares element colours and meets
  // Sense, the direct parent, before the entry type.
  EXPECT_EQ(GetStyleColour(set, ex, -1, "DEFAUL", true), "555555");
  ElementColour(example, L"abc");  // three digits count as missing
  // The helper does not walk up. With the full lookup this unusable colour would be passed over,
  // but here it gives an empty string.
  EXPECT_EQ(GetStyleColourHelper(set, ex, -1, true), "");
  // This second style for Example takes effect in place of the one with the short colour.
  ElementColour(example, L"123456");
  EXPECT_EQ(GetStyleColour(set, ex, eg, "DEFAUL", true), "123456");  // the element's own style
  AttrColour(example, exGloss, L"654321");
  EXPECT_EQ(GetStyleColour(set, ex, eg, "DEFAUL", true), "654321");
  // The last argument chooses foreground (true) or background (false).
  EXPECT_EQ(GetStyleColour(set, ex, eg, "DEFAUL", false), "DEFAUL");  // no background anywhere
  // Without a style set the result is empty, not the default passed in.
  EXPECT_EQ(GetStyleColour(nullptr, ex, eg, "DEFAUL", true), "");
  AttrColour(sense, gloss, L"0000ff");
  EXPECT_EQ(GetStyleColourHelper(set, s, g, true), "0000ff");
  EXPECT_EQ(GetStyleColourHelper(set, s, 9999, true), "");  // unknown attribute
}

TEST_F(StyleLookupsTest, FontFallBacks) {
  auto* st = new tcStyleElement((int32_t)sense->GetID());
  st->sFont = L"No Such Font Anywhere 42";
  set->AddStyle(st);
  // A font that is not installed counts as missing: the helper returns an empty string, and
  // GetStyleFont ends at Arial, as it does without a style set. The test relies on a name that no
  // machine has.
  EXPECT_EQ(GetStyleFontHelper(set, (int)sense->GetID(), -1), "");
  EXPECT_EQ(GetStyleFont(set, (int)sense->GetID(), (int)gloss->GetID()), "Arial");
  EXPECT_EQ(GetStyleFont(nullptr, 4, -1), "Arial");
}

TEST_F(StyleLookupsTest, ParentIDs) {
  tcElement* orphan = doc.GetDTD()->AddElement(L"Orphan");
  const std::pair<int, int> cases[] = {
      {2, -1},  // the section type has no parent here, though the root lists it
      {(int)orphan->GetID(), -1},
      {123456, -1},
      {(int)example->GetID(), (int)sense->GetID()},
  };
  for (const auto& c : cases) EXPECT_EQ(GetParentID(doc.GetDTD(), c.first), c.second) << c.first;
  EXPECT_EQ(GetParentID(nullptr, (int)example->GetID()), -1);  // no structure
  EXPECT_EQ(GetIOFlags(nullptr), 0);
}

int g_nStructureEvents = 0;
void OnStructure(tcEvent*, void*, void*, void*) { ++g_nStructureEvents; }

TEST_F(StyleLookupsTest, AddElementOnce) {
  // The counter's address serves as the key of the handler, so the same pointer must be given to
  // RemoveHandler. The event outlives the test, and a handler left in place would go on counting.
  Evt_DTDStructureHasChanged.AddHandler(&g_nStructureEvents, OnStructure);
  g_nStructureEvents = 0;
  tcElement* a = tAddElement(&doc, L"Usage", true);
  ASSERT_NE(a, nullptr);
  // The second call finds the type by its name and returns it. It changes no structure, so the
  // event count stays at 1.
  EXPECT_EQ(tAddElement(&doc, L"Usage", true), a);
  EXPECT_EQ(g_nStructureEvents, 1);
  ASSERT_NE(set->FindElementStyle((int32_t)a->GetID()), nullptr);
  EXPECT_EQ(set->FindElementStyle((int32_t)a->GetID())->sBetween, L",");
  EXPECT_EQ(tAddElement(nullptr, L"Usage", true), nullptr);
  Evt_DTDStructureHasChanged.RemoveHandler(&g_nStructureEvents);
}

}  // namespace
