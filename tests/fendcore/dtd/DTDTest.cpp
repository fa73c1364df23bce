#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"

namespace {
// P takes one A, then any number of B, then at most one C. The pointers lead into dtd, so they
// hold only while it lives and until their element type is deleted.
struct Fixture {
  tcDTD dtd;
  tcElement *parent, *a, *b, *c;
  Fixture() {
    parent = dtd.AddElement(L"P");
    a = dtd.AddElement(L"A");
    b = dtd.AddElement(L"B");
    c = dtd.AddElement(L"C");
    parent->AddChildElement(a, CHILD_ONE);
    parent->AddChildElement(b, CHILD_ZEROORMORE);
    parent->AddChildElement(c, CHILD_ZEROORONE);
  }
};
}  // namespace

TEST(DTD, ChildRelationFitFollowsOrderAndConstraints) {
  Fixture f;
  tcElement *A = f.a, *B = f.b, *C = f.c;
  struct Case {
    std::vector<tcElement*> seq;
    // How many items from the front fit the relations in their order; counting stops at the first
    // that does not. {C, A} gives 1, because after C the place for A has passed.
    int fit;
  } cases[] = {
      {{}, 0},
      {{A}, 1},
      {{A, B, B, B, C}, 5},
      {{A, C}, 2},
      {{B, B}, 2},          // a missing required child does not break the order fit
      {{A, A}, 1},          // CHILD_ONE takes one
      {{A, C, B}, 2},       // B after C is out of order
      {{A, C, C}, 2},       // zero-or-one takes one
      {{C, A}, 1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(f.parent->FindChildElementInChildNodes(f.parent->GetNumChildElements(), k.seq), k.fit)
        << "case with " << k.seq.size() << " items, expected " << k.fit;
  }
  // Only the first relation considered.
  EXPECT_EQ(f.parent->FindChildElementInChildNodes(1, {A, B}), 1);
}

TEST(DTD, ChildRelationsRefuseDuplicatesAndBadConstraints) {
  Fixture f;
  EXPECT_FALSE(f.parent->AddChildElement(f.a, CHILD_ONE));
  // CHILD_MAXIMUM is the bound of the constraints and is itself refused.
  EXPECT_FALSE(f.a->AddChildElement(f.b, CHILD_MAXIMUM));
  EXPECT_FALSE(f.a->AddChildElement(nullptr));
  EXPECT_TRUE(f.parent->SwopChildElements(0, 2));
  // The order is now C, B, A. The constraint moves with its relation, so A still has CHILD_ONE.
  EXPECT_EQ(f.parent->FindChildByID(f.c->GetID()), 0);
  EXPECT_EQ(f.parent->GetChildByID(f.a->GetID()).nConstraint, CHILD_ONE);
  // An unknown ID gives a relation with a null element, so callers test pElement.
  EXPECT_EQ(f.parent->GetChildByID(9999).pElement, nullptr);
  // Deleting an element type removes the relations that name it.
  EXPECT_TRUE(f.dtd.DeleteElement(f.b));
  EXPECT_EQ(f.parent->GetNumChildElements(), 2);
}

// An element with many child relations (an entry with a language each)
// finds each by its index, as a look through them would, after every kind
// of change of the relations and in a copy of the structure; a repeated
// relation is found where it first stands.
TEST(DTD, ManyChildRelationsAreFoundWhereTheyStand) {
  tcDTD dtd;
  tcElement* entry = dtd.AddElement(L"Entry");
  std::vector<tcElement*> kinds;
  // Only the first 142 become children. The others stay without a relation, so lookups that must
  // give -1 are tested as well.
  for (int i = 0; i < 150; ++i) kinds.push_back(dtd.AddElement(L"lang" + std::to_wstring(i)));
  tcElement* unrelated = dtd.AddElement(L"Unrelated");
  // The plain search that FindChild is measured against: it gives the first match, or -1.
  const auto lookedThrough = [](const tcElement* parent, const tcElement* e) {
    for (int i = 0; i < parent->GetNumChildElements(); ++i)
      if (parent->GetChildElement(i).pElement == e) return i;
    return -1;
  };
  // Finds the parent by name in the structure passed in, so the same check works on a copy, whose
  // elements are other objects.
  const auto expectAllFound = [&](const tcDTD& d, const char* after) {
    const tcElement* parent = d.FindElementByName(L"Entry");
    // A failed ASSERT leaves only this lambda; the test itself goes on.
    ASSERT_NE(parent, nullptr);
    for (int i = 0; i < d.GetNumElements(); ++i) {
      const tcElement* e = d.GetElement(i);
      EXPECT_EQ(parent->FindChild(e), lookedThrough(parent, e)) << after << ", element type " << i;
    }
    EXPECT_EQ(parent->FindChild(nullptr), -1) << after;
  };
  for (size_t i = 0; i < 5; ++i) entry->AddChildElement(kinds[i]);
  expectAllFound(dtd, "a few relations");
  for (size_t i = 5; i < 140; ++i) entry->AddChildElement(kinds[i]);
  expectAllFound(dtd, "appended");
  // Inserting at the front moves every relation already there by one, so all positions known
  // before are out of date.
  entry->AddChildElementAt(0, kinds[140]);
  entry->AddChildElementAt(70, kinds[141]);
  expectAllFound(dtd, "inserted");
  EXPECT_TRUE(entry->SwopChildElements(1, 120));
  expectAllFound(dtd, "swopped");
  EXPECT_TRUE(entry->RemoveChildElement(kinds[3]));
  // Position 0 still holds kinds[140], which was inserted there; the swap left it alone.
  EXPECT_TRUE(entry->RemoveChildElementAt(0));
  expectAllFound(dtd, "removed");
  EXPECT_EQ(entry->FindChild(kinds[3]), -1);
  EXPECT_EQ(entry->FindChild(unrelated), -1);
  // A repeated relation: the first one counts.
  const int first = entry->FindChild(kinds[10]);
  // AddChildElement refuses an element that is already a child, so a repeated relation needs its
  // own call.
  EXPECT_TRUE(entry->AddRepeatedChildElement(kinds[10]));
  EXPECT_EQ(entry->FindChild(kinds[10]), first);
  expectAllFound(dtd, "repeated");
  EXPECT_TRUE(entry->RemoveChildElementAt(first));
  // The repeated relation was appended, so once the first is gone the search has to find the one
  // at the end.
  EXPECT_EQ(entry->FindChild(kinds[10]), entry->GetNumChildElements() - 1) << "the repeated one stands alone now";
  // Deleting an element type removes its relation from the index too.
  EXPECT_TRUE(dtd.DeleteElement(kinds[20]));
  expectAllFound(dtd, "an element type deleted");
  tcDTD copy;
  copy.CopyFrom(dtd);
  expectAllFound(copy, "the copy");
  // Back to a few: looked through again.
  while (entry->GetNumChildElements() > 3) entry->RemoveChildElementAt(0);
  expectAllFound(dtd, "back to a few");
}

TEST(DTD, CountersNeverWrapAndIDsStayUnique) {
  tcDTD dtd;
  EXPECT_NE(dtd.AddElement(L"x", NODE_NODE, 5), nullptr);
  EXPECT_EQ(dtd.AddElement(L"y", NODE_NODE, 5), nullptr);  // ID in use
  // An ID given by the caller moves the counter past it, here from 5 to 6.
  EXPECT_EQ(dtd.GetNextTypeID(), 6u);
  dtd.SetNextTypeID(0xFFFFFFFFu);
  // The highest 32-bit value is still handed out. After it the result is 0, meaning no ID, since
  // wrapping round would give out IDs already in use.
  EXPECT_EQ(dtd.AssignTypeID(), 0xFFFFFFFFu);
  EXPECT_EQ(dtd.AssignTypeID(), 0u);  // exhausted, stays exhausted
  EXPECT_EQ(dtd.AssignTypeID(), 0u);
  // Without an ID of its own the element needs a new one, and none is left.
  EXPECT_EQ(dtd.AddElement(L"z"), nullptr);

  tcAttrList* l = dtd.AddAttrList(L"L");
  uint32_t i1 = l->AddListItem(L"one");
  tcAttrList* l2 = dtd.AddAttrList(L"M");
  uint32_t i2 = l2->AddListItem(L"two");
  // Lists and items share one counter.
  std::set<uint32_t> ids = {l->GetID(), l2->GetID(), i1, i2};
  EXPECT_EQ(ids.size(), 4u);
  // 0 means refused: i2 belongs to an item of another list, but IDs are unique across the lists of
  // the structure.
  EXPECT_EQ(l->AddListItem(L"clash", i2), 0u);
  EXPECT_EQ(dtd.CalculateNextListID(), std::max({l->GetID(), l2->GetID(), i1, i2}) + 1);
}

TEST(DTD, ListEditsKeepLabelSetsInStepAndNotify) {
  tcDTD dtd;
  tcAttrList* l = dtd.AddAttrList(L"POS");
  uint32_t n = l->AddListItem(L"noun"), v = l->AddListItem(L"verb");
  tcLabelSet* s = dtd.AddLabelSet(l, L"German");
  s->SetLabel(n, L"Substantiv");
  s->SetLabel(v, L"Verb");
  int removed = 0, labels = 0;
  // The address of the counter is both the object passed to the handler and the key that removes
  // it again. It is a local variable, so the handler has to be gone before the test returns.
  Evt_ListItemRemoved.AddHandler(&removed, [](tcEvent*, void* o, void*, void*) { ++*static_cast<int*>(o); });
  Evt_LabelRemoved.AddHandler(&labels, [](tcEvent*, void* o, void*, void*) { ++*static_cast<int*>(o); });
  EXPECT_TRUE(l->SwopListItems(0, 1, true));
  EXPECT_EQ(l->GetItemText(0), L"verb");
  EXPECT_EQ(s->GetLabel(v), L"Verb");  // labels follow their items
  // The removal raises one event for the item and one for its label in the single label set. The
  // second try finds nothing and raises none, so both counts stay at 1.
  EXPECT_TRUE(l->RemoveListItem(n));
  EXPECT_FALSE(l->RemoveListItem(n));
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(labels, 1);
  EXPECT_FALSE(s->HasLabel(n));
  Evt_ListItemRemoved.RemoveHandler(&removed);
  Evt_LabelRemoved.RemoveHandler(&labels);
  EXPECT_TRUE(dtd.DeleteAttrList(l));
  // The label set belongs to the list and goes with it.
  EXPECT_EQ(dtd.GetNumLabelSets(), 0);
}

TEST(DTD, EntityExpansionIsBounded) {
  tcDTD dtd;
  CreateDefaultEntities(&dtd);
  std::wstring t = L"a &amp; b &nbsp;&unknown;";
  // An unknown entity is left as written and does not count as a failure.
  EXPECT_TRUE(dtd.ExpandEntities(t));
  EXPECT_EQ(t, L"a & b \u00A0&unknown;");
  // The classic exponential blow-up: each level doubles ten times.
  dtd.AddEntity(L"e0", L"xxxxxxxxxx");
  // e0 has 10 characters and each level holds ten of the one below, so e11 would come to 10^12
  // characters.
  for (int i = 1; i < 12; ++i) {
    std::wstring v;
    for (int k = 0; k < 10; ++k) v += L"&e" + std::to_wstring(i - 1) + L";";
    dtd.AddEntity(L"e" + std::to_wstring(i), v);
  }
  std::wstring bomb = L"&e11;";
  EXPECT_FALSE(dtd.ExpandEntities(bomb));
  // The text may have been partly expanded when the call fails, but it stays within 2^21
  // characters.
  EXPECT_LE(bomb.size(), (size_t)(1u << 21));
  // Self reference ends at the depth cap.
  dtd.AddEntity(L"self", L"&self;");
  std::wstring loop = L"&self;";
  // The text never grows here, so a limit on size alone would not end the expansion.
  EXPECT_FALSE(dtd.ExpandEntities(loop));
}

TEST(DTD, XMLNames) {
  struct {
    const wchar_t* name;
    bool valid;
  } cases[] = {{L"Lemma", true}, {L"_x", true}, {L"xml:lang", true}, {L"a-b.c1", true}, {L"\u00E9t\u00E9", true},
               {L"", false},     {L"1a", false}, {L"a b", false},     {L"-a", false},   {L"a<b", false}};
  for (auto& c : cases) {
    EXPECT_EQ(tIsValidXMLName(c.name), c.valid) << c.name;
    // Every input has to give a valid name, even the empty one.
    EXPECT_TRUE(tIsValidXMLName(tMakeValidXMLName(c.name))) << c.name;
  }
  // A digit can't start a name, so "_" is put before it; the space becomes "_" as well.
  EXPECT_EQ(tMakeValidXMLName(L"1 a"), L"_1_a");
  EXPECT_TRUE(tCheckReservedXMLName(L"XMLthing"));
  // Names that start with "xml" in any case are reserved, but xml:lang is a defined attribute and
  // passes.
  EXPECT_FALSE(tCheckReservedXMLName(L"xml:lang"));
  EXPECT_FALSE(tCheckReservedXMLName(L"lemma"));
  // The region after the hyphen and the case of the letters make no difference.
  EXPECT_TRUE(tIsRightToLeftLanguage(L"ar-EG"));
  EXPECT_TRUE(tIsRightToLeftLanguage(L"HE"));
  EXPECT_FALSE(tIsRightToLeftLanguage(L"en"));
}

TEST(DTD, DefaultStructuresHaveTheFixedIDs) {
  tcDTD dtd;
  CreateEmptyPlovDTD(&dtd);
  ASSERT_NE(dtd.GetElementByID(4), nullptr);
  EXPECT_EQ(dtd.GetElementByID(4)->GetName(), L"Lemma");
  EXPECT_NE(dtd.GetElementByID(4)->FindAttributeByName(L"LemmaSign"), nullptr);
  EXPECT_EQ(dtd.GetElementByID(6)->GetClass(), NODE_REFERENCES);
  EXPECT_EQ(dtd.GetElementByID(1)->GetClass(), NODE_DICTIONARY);
  EXPECT_EQ(dtd.GetElementByID(2)->GetClass(), NODE_SECTION);
  // Works on a structure that is already filled and replaces it: ID 4 was Lemma and is now an
  // entry.
  CreateEmptyTermDTD(&dtd);
  EXPECT_EQ(dtd.GetElementByID(4)->GetClass(), NODE_ENTRY);
  EXPECT_EQ(dtd.GetElementByID(4)->FindAttributeByID(7), nullptr);
  // The ID 7 is free in this structure, as the line before shows, so it can be asked for by
  // number.
  EXPECT_NE(dtd.GetElementByID(4)->AddAttribute(L"Notes", ATTR_CDATA, ATTRDEF_IMPLIED, 7), nullptr);
  CreateDefaultPlovDTD(&dtd);
  EXPECT_TRUE(tIsSpecialElement(&dtd, dtd.GetElementByID(4), SPECIAL_LEX_LEMMASIGN));
  EXPECT_EQ(tFindSpecialAttributes(&dtd, SPECIAL_LEX_LEMMASIGN).size(), 1u);
  EXPECT_TRUE(tFindSpecialAttributes(&dtd, 999).empty());
  // Copies are deep and keep list links inside the copy.
  tcDTD copy;
  copy.CopyFrom(dtd);
  tcAttribute* pos = copy.GetElementByID(4)->FindAttributeByName(L"POS");
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(pos->GetList(), copy.FindListByName(L"POS"));
  EXPECT_NE(pos->GetList(), dtd.FindListByName(L"POS"));
}

// Readers keep what a name found while the change count stays: every edit
// that changes which element a name finds moves it.
TEST(DTD, EditsThatChangeWhatANameFindsMoveTheChangeCount) {
  Fixture f;
  // The edits run in this order on one fixture. The copy comes last because it replaces the
  // elements that the fixture's pointers lead to.
  const std::function<void()> edits[] = {
      [&] { f.a->SetName(L"A2"); },
      [&] { f.dtd.AddElement(L"D"); },
      [&] { f.dtd.SwopElements(1, 2); },
      [&] { f.dtd.DeleteElement(f.c); },
      [&] {
        tcDTD other;
        other.AddElement(L"X");
        f.dtd.CopyFrom(other);
      },
  };
  for (const auto& edit : edits) {
    const uint32_t before = f.dtd.GetChangeCount();
    edit();
    // Only a different value is asked for; an edit may move the count by more than one.
    EXPECT_NE(f.dtd.GetChangeCount(), before);
  }
  // The structure copied from is gone by now, so the element found must be the copy's own.
  EXPECT_EQ(f.dtd.FindElementByName(L"X")->GetName(), L"X");
}

// An element of many attributes (a table's columns kept in the entry's)
// finds each by ID and by name through its index as a look through them
// would: the first of a name or an ID, names compared as written, after
// every kind of change of the attributes (added, adopted at a place,
// deleted, swopped, renamed, given another ID) and in a copy.
TEST(DTD, ManyAttributesAreFoundAsALookThroughFindsThem) {
  tcDTD dtd;
  tcElement* entry = dtd.AddElement(L"Entry");
  const auto expectAllFound = [](const tcElement* e, const char* after) {
    std::vector<std::wstring> names = {L"", L"none", L"Col7", L"col", L"col1000"};
    std::vector<uint32_t> ids = {0, 99999};
    for (int i = 0; i < e->GetNumAttributes(); ++i) {
      names.push_back(e->GetAttribute(i)->GetName());
      ids.push_back(e->GetAttribute(i)->GetID());
    }
    for (const std::wstring& name : names) {
      const tcAttribute* want = nullptr;
      for (int i = 0; i < e->GetNumAttributes() && !want; ++i)
        if (e->GetAttribute(i)->GetName() == name) want = e->GetAttribute(i);
      EXPECT_EQ(e->FindAttributeByName(name), want) << after << ", the name " << std::string(name.begin(), name.end());
    }
    for (uint32_t id : ids) {
      const tcAttribute* want = nullptr;
      for (int i = 0; i < e->GetNumAttributes() && !want; ++i)
        if (e->GetAttribute(i)->GetID() == id) want = e->GetAttribute(i);
      EXPECT_EQ(e->FindAttributeByID(id), want) << after << ", the ID " << id;
    }
  };
  for (int i = 0; i < 5; ++i) entry->AddAttribute(L"col" + std::to_wstring(i));
  expectAllFound(entry, "a few");
  for (int i = 5; i < 300; ++i) entry->AddAttribute(L"col" + std::to_wstring(i));
  expectAllFound(entry, "appended");
  ASSERT_EQ(entry->FindAttributeByName(L"col299"), entry->GetAttribute(299));
  EXPECT_TRUE(entry->AdoptAttribute(new tcAttribute(nullptr, 0, L"front"), 0));
  EXPECT_TRUE(entry->AdoptAttribute(new tcAttribute(nullptr, 0, L"col7"), 100));  // a second col7, after the first
  EXPECT_TRUE(entry->AdoptAttribute(new tcAttribute(nullptr, 0, L"Col7")));       // another name: case counts
  expectAllFound(entry, "adopted");
  EXPECT_EQ(entry->FindAttributeByName(L"col7"), entry->GetAttribute(8));
  EXPECT_TRUE(entry->SwopAttributes(8, 100));
  expectAllFound(entry, "swopped");
  EXPECT_EQ(entry->FindAttributeByName(L"col7")->GetAttributeIndex(), 8);
  tcAttribute* renamed = entry->GetAttribute(200);
  renamed->RenameAttribute(L"renamed");
  entry->GetAttribute(250)->RenameAttribute(L"col3");  // a name standing earlier: the earlier stays found
  expectAllFound(entry, "renamed");
  EXPECT_EQ(entry->FindAttributeByName(L"renamed"), renamed);
  const uint32_t firstID = entry->GetAttribute(1)->GetID();
  entry->GetAttribute(260)->SetID(firstID);  // an ID standing earlier
  entry->GetAttribute(5)->SetID(77777);
  expectAllFound(entry, "given other IDs");
  EXPECT_EQ(entry->FindAttributeByID(77777), entry->GetAttribute(5));
  EXPECT_TRUE(entry->DeleteAttribute(entry->GetAttribute(1)));  // the first of firstID
  EXPECT_TRUE(entry->DeleteAttribute(entry->FindAttributeByName(L"col3")));
  expectAllFound(entry, "deleted");
  EXPECT_NE(entry->FindAttributeByID(firstID), nullptr) << "the later attribute of the ID is found now";
  tcDTD copy;
  copy.CopyFrom(dtd);
  expectAllFound(copy.FindElementByName(L"Entry"), "the copy");
  while (entry->GetNumAttributes() > 3) entry->DeleteAttribute(entry->GetAttribute(0));
  expectAllFound(entry, "back to a few");
}

// A structure of many element types (a termbase of hundreds of languages)
// finds each by ID and by name as a look through them would, after every
// change of its types: added, adopted, deleted, swopped, renamed, given
// another ID, copied, cleared.
TEST(DTD, ManyElementTypesAreFoundAsALookThroughFindsThem) {
  tcDTD dtd;
  const auto expectAllFound = [](const tcDTD& d, const char* after) {
    std::vector<std::wstring> names = {L"", L"none", L"EN", L"lang"};
    std::vector<uint32_t> ids = {0, 99999};
    for (int i = 0; i < d.GetNumElements(); ++i) {
      names.push_back(d.GetElement(i)->GetName());
      ids.push_back(d.GetElement(i)->GetID());
    }
    for (const std::wstring& name : names) {
      const tcElement* want = nullptr;
      for (int i = 0; i < d.GetNumElements() && !want; ++i)
        if (d.GetElement(i)->GetName() == name) want = d.GetElement(i);
      EXPECT_EQ(d.FindElementByName(name), want) << after << ", the name " << std::string(name.begin(), name.end());
    }
    for (uint32_t id : ids) {
      const tcElement* want = nullptr;
      for (int i = 0; i < d.GetNumElements() && !want; ++i)
        if (d.GetElement(i)->GetID() == id) want = d.GetElement(i);
      EXPECT_EQ(d.GetElementByID(id), want) << after << ", the ID " << id;
    }
  };
  for (int i = 0; i < 5; ++i) dtd.AddElement(L"lang" + std::to_wstring(i));
  expectAllFound(dtd, "a few");
  for (int i = 5; i < 200; ++i) dtd.AddElement(L"lang" + std::to_wstring(i));
  dtd.AddElement(L"en");
  expectAllFound(dtd, "appended");
  EXPECT_EQ(dtd.FindElementByName(L"EN"), nullptr) << "names compare as written";
  tcElement* adopted = new tcElement(nullptr, 0, L"adopted");
  EXPECT_TRUE(dtd.AdoptElement(adopted));
  expectAllFound(dtd, "adopted");
  EXPECT_EQ(dtd.FindElementByName(L"adopted"), adopted);
  EXPECT_TRUE(dtd.SwopElements(3, 150));
  expectAllFound(dtd, "swopped");
  tcElement* renamed = dtd.GetElement(100);
  renamed->SetName(L"renamed");
  dtd.GetElement(120)->SetName(L"lang7");  // a name standing earlier: the earlier stays found
  expectAllFound(dtd, "renamed");
  EXPECT_EQ(dtd.FindElementByName(L"renamed"), renamed);
  dtd.GetElement(130)->SetID(77777);
  expectAllFound(dtd, "given another ID");
  EXPECT_EQ(dtd.GetElementByID(77777), dtd.GetElement(130));
  EXPECT_TRUE(dtd.DeleteElement(dtd.FindElementByName(L"lang7")));
  EXPECT_TRUE(dtd.DeleteElement(dtd.GetElement(0)));
  expectAllFound(dtd, "deleted");
  EXPECT_NE(dtd.FindElementByName(L"lang7"), nullptr) << "the later type of the name is found now";
  tcDTD copy;
  copy.CopyFrom(dtd);
  expectAllFound(copy, "the copy");
  dtd.Clear();
  expectAllFound(dtd, "cleared");
  EXPECT_EQ(dtd.FindElementByName(L"en"), nullptr);
}
