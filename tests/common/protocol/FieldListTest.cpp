/*
 * Exercises the list of fields reachable from an element type, where a field is a path of element
 * steps that may end in an attribute, and the functions that search this list or build nodes from
 * one of its paths. The tests shape a DTD, build the list and compare the paths as text such as
 * Root>X>@A. Recursive types, the depth limit and excluded types decide where a path ends. A path
 * found by its IDs is then used to create nodes in an entry.
 */
#include "ProtocolFixture.h"
#include "common/FieldList.h"
#include "common/PreferenceStore.h"
#include "fendcore/props/Properties.h"

namespace {

class FieldListTest : public ProtocolFixture {
 protected:
  // An attribute step shows only the attribute, since the element that owns it is the step before.
  // The steps Lemma, Sense and Note thus give Lemma>Sense>@Note.
  static std::wstring Text(const tcFieldsList& f) {
    std::wstring s;
    for (const tcField& st : f.aFields) {
      if (!s.empty()) s += L">";
      s += st.pAttribute ? L"@" + st.pAttribute->GetName() : st.pElement->GetName();
    }
    return s;
  }
  std::vector<std::wstring> Texts(tcElement* root, bool el, bool at, int limit) {
    std::vector<tcFieldsList> out;
    tBuildFieldsList(out, root, el, at, limit);
    std::vector<std::wstring> t;
    for (const tcFieldsList& f : out) t.push_back(Text(f));
    return t;
  }
};

TEST_F(FieldListTest, OrderAttributesAndCycles) {
  tcDTD* dtd = doc.GetDTD();
  tcElement* root = dtd->AddElement(L"Root");
  root->AddAttribute(L"R");
  tcElement* x = dtd->AddElement(L"X");
  x->AddAttribute(L"A");
  x->AddAttribute(L"B");
  tcElement* y = dtd->AddElement(L"Y");
  root->AddChildElement(x, CHILD_ZEROORMORE);
  x->AddChildElement(x, CHILD_ZEROORMORE);     // X nests in itself
  x->AddChildElement(root, CHILD_ZEROORMORE);  // and holds the root type
  x->AddChildElement(y, CHILD_ZEROORMORE);
  // The order is depth first, with an element's attributes before its children. A limit of 3 would
  // leave room for Root>X>Root>X, so that path is missing because of the repetition, not the
  // depth. Root>X>X is left out for the same reason: a type directly inside itself adds no field,
  // while the root type is listed once more below X but not descended into.
  const std::vector<std::wstring> expected = {
      L"Root",      L"Root>@R",      L"Root>X",           L"Root>X>@A",
      L"Root>X>@B", L"Root>X>Root",  L"Root>X>Root>@R",   L"Root>X>Y",
  };
  EXPECT_EQ(Texts(root, true, true, 3), expected);
  const std::vector<std::wstring> elementsOnly = {L"Root", L"Root>X", L"Root>X>Root", L"Root>X>Y"};
  EXPECT_EQ(Texts(root, true, false, 3), elementsOnly);
  EXPECT_TRUE(Texts(root, false, false, 3).empty());
  // Every step of a field carries the depth it was produced at.
  std::vector<tcFieldsList> out;
  tBuildFieldsList(out, root, true, false, 3);
  // The last field is Root>X>Y, so even its Root step carries 2, not 0.
  for (const tcField& st : out.back().aFields) EXPECT_EQ(st.nDepth, 2);
}

TEST_F(FieldListTest, DepthClamps) {
  // A chain E0 > E1 > ... > E119 to see the upper clamp.
  std::vector<tcElement*> chain;
  for (int i = 0; i < 120; ++i) chain.push_back(doc.GetDTD()->AddElement(L"E" + std::to_wstring(i)));
  for (int i = 0; i + 1 < 120; ++i) chain[i]->AddChildElement(chain[i + 1], CHILD_ZEROORMORE);
  // Pairs of limit and expected number of fields. On a plain chain a limit of n gives n + 1
  // fields, so 3 gives E0 to E3. Limits below 1 count as 1 and those above 100 as 100, hence 2
  // fields for -5 and 101 for 500.
  const std::pair<int, size_t> cases[] = {{0, 2}, {-5, 2}, {1, 2}, {3, 4}, {100, 101}, {500, 101}};
  for (const auto& c : cases) EXPECT_EQ(Texts(chain[0], true, false, c.first).size(), c.second) << c.first;
  // The default form reads the preference.
  tcProperties prefs;
  // The store pointer is global while prefs is local, so the old store must be put back before
  // prefs goes out of scope.
  tcProperties* const before = tPreferenceStore();
  tSetPreferenceStore(&prefs);
  // The preference goes through the same clamp as an argument: 0 becomes 1, which gives two
  // fields.
  prefs.SetString(L"/TreeView", L"MaxDepth", L"0");
  std::vector<tcFieldsList> out;
  tBuildFieldsList(out, chain[0], true, false);
  EXPECT_EQ(out.size(), 2u);
  tSetPreferenceStore(before);
  // Excluded types are not descended into.
  std::set<const tcElement*> excluded = {chain[2]};
  out.clear();
  // The excluded E2 gets no field of its own either, so only E0 and E0>E1 remain although the
  // limit is 10.
  tBuildFieldsList(out, chain[0], true, false, 10, &excluded);
  EXPECT_EQ(out.size(), 2u);
}

TEST_F(FieldListTest, FindFields) {
  std::vector<tcFieldsList> list;
  tBuildFieldsList(list, lemma, true, true, 3);
  // Attribute ID 0 asks for the field of the element itself.
  const int senseField = tFindField(list, sense->GetID(), 0);
  ASSERT_GE(senseField, 0);
  EXPECT_EQ(Text(list[senseField]), L"Lemma>Sense");
  EXPECT_EQ(Text(list[tFindField(list, sense->GetID(), note->GetID())]), L"Lemma>Sense>@Note");
  EXPECT_EQ(tFindField(list, 9999, 0), -1);
  const std::vector<int> all = tFindFields(list, sense->GetID(), 0);
  ASSERT_EQ(all.size(), 3u);  // the element field and its two attribute fields
  EXPECT_EQ(all[0], senseField);
  EXPECT_EQ(tFindFields(list, sense->GetID(), gloss->GetID()).size(), 1u);
  EXPECT_TRUE(tFindFields(list, 9999, 0).empty());
}

TEST_F(FieldListTest, BuildTreeReusesRequiredChild) {
  tcElement* group = doc.GetDTD()->AddElement(L"Group");
  tcElement* item = doc.GetDTD()->AddElement(L"Item");
  lemma->AddChildElement(group, CHILD_ZEROORMORE);
  // Item is required in Group, so creating a Group already brings one Item with it. The build must
  // step into that one. Adding its own would leave two, and the count of 1 below would fail.
  group->AddChildElement(item, CHILD_ONEORMORE);
  std::vector<tcFieldsList> list;
  tBuildFieldsList(list, lemma, true, false, 3);
  const int f = tFindField(list, item->GetID(), 0);
  ASSERT_GE(f, 0);
  tcEntry* e = AddEntry(L"w");
  const std::vector<tcField>& steps = list[f].aFields;
  tcNode* made = tBuildTreeFromFieldList(e, steps, (int)steps.size(), false, true, false, -1);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(e->GetNumChildrenOfElementType(group->GetID()), 1);
  tcNode* g = e->GetNthChildOfElementType(group->GetID(), 0);
  EXPECT_EQ(g->GetNumChildrenOfElementType(item->GetID()), 1);
  EXPECT_EQ(made->GetParent(), g);
  // A second build adds a new group (zero or more) with its own item.
  tBuildTreeFromFieldList(e, steps, (int)steps.size(), false, false, true, -1);
  EXPECT_EQ(e->GetNumChildrenOfElementType(group->GetID()), 2);
  // A length of 1 covers just the Lemma step, which is the entry itself, so there is nothing to
  // create and the result is null.
  EXPECT_EQ(tBuildTreeFromFieldList(e, steps, 1, false, false, false, -1), nullptr);
}

}  // namespace
