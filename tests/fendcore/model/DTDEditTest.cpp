#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/styles/Styles.h"

TEST(DTDEdit, DefaultDatabaseStructure) {
  tcDocument doc;
  tCreateDefaultDTDDorvik(&doc);
  tcDTD* d = doc.GetDTD();
  EXPECT_EQ(doc.GetNumStyleSets(), 1);
  EXPECT_EQ(d->GetNumElements(), 3);
  EXPECT_EQ(d->GetNumAttributes(), 11);
  tcElement* entry = d->GetElementByID(4);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->FindAttributeByName(L"Modified")->GetID(), 5u);
  EXPECT_EQ(entry->FindAttributeByName(L"Created")->GetID(), 6u);
  EXPECT_EQ(d->GetElementByID(1)->GetChildByID(2).nConstraint, CHILD_ONEORMORE);
  EXPECT_TRUE(doc.GetStyleSet(0)->FindElementStyle(4)->GetParagraph());
  EXPECT_EQ(tDoDocumentConsistencyChecks(&doc), 0);
}

TEST(DTDEdit, ConsistencyChecksCountBrokenNodes) {
  // Each case breaks one node of a sound tree; the checks find it, also
  // in the last of many entries.
  enum Fault { kNone, kSharedID, kUnindexed, kForeignElement };
  for (int others : {0, 20000})
  for (Fault fault : {kNone, kSharedID, kUnindexed, kForeignElement}) {
    SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(fault) << ", other entries " << others);
    tsModelFixture f;
    f.sec->BeginBulkInsert();
    for (int i = 0; i < others; ++i) f.Add(f.NewEntry(L"w" + std::to_wstring(i)), f.sense);
    f.sec->EndBulkInsert();
    tcEntry* e = f.NewEntry(L"zz");  // the last entry
    tcNode* s = f.Add(e, f.sense);
    tcNode* te = f.Add(s, f.te);
    tcElement stray(f.doc.GetDTD(), 999, L"Stray");
    tcNode* strayNode = f.Add(s, f.ex);
    const uint32_t teID = te->GetID();
    switch (fault) {
      case kNone: break;
      case kSharedID:
        // te takes the sense's ID while the sense is out of the index.
        f.doc.UnindexNode(s);
        ASSERT_TRUE(te->SetID(s->GetID()));
        break;
      case kUnindexed: f.doc.UnindexNode(te); break;
      case kForeignElement: strayNode->SetElement(&stray); break;
    }
    EXPECT_EQ(tDoDocumentConsistencyChecks(&f.doc) > 0, fault != kNone);
    // Mended, so the document is freed as it was made.
    switch (fault) {
      case kNone: break;
      case kSharedID:
        ASSERT_TRUE(te->SetID(teID));
        f.doc.IndexNode(s);
        break;
      case kUnindexed: f.doc.IndexNode(te); break;
      case kForeignElement: strayNode->SetElement(f.ex); break;
    }
    EXPECT_EQ(tDoDocumentConsistencyChecks(&f.doc), 0);
  }
}

TEST(DTDEdit, ConsistencyChecksOfALargeDocumentCountEveryBrokenNode) {
  // Enough entries for the checks to go in parts on several threads: nodes
  // broken at the first and last entry and around the parts' bounds are
  // each counted once, none twice or left out.
  constexpr int kEntries = 80003;
  tsModelFixture f;
  f.sec->BeginBulkInsert();
  for (int i = 0; i < kEntries; ++i) f.Add(f.Add(f.NewEntry(L"w" + std::to_wstring(i)), f.sense), f.te);
  f.sec->EndBulkInsert();
  ASSERT_EQ(f.sec->GetNumEntries(), kEntries);
  EXPECT_EQ(tDoDocumentConsistencyChecks(&f.doc), 0);
  std::vector<tcNode*> broken;
  for (int at : {0, kEntries / 4 - 1, kEntries / 4, kEntries / 2, kEntries / 2 + 1, 3 * kEntries / 4, kEntries - 1})
    broken.push_back(f.sec->GetEntry(at)->GetChild(0)->GetChild(0));
  for (tcNode* n : broken) f.doc.UnindexNode(n);
  EXPECT_EQ(tDoDocumentConsistencyChecks(&f.doc), static_cast<int>(broken.size()));
  for (tcNode* n : broken) f.doc.IndexNode(n);
  EXPECT_EQ(tDoDocumentConsistencyChecks(&f.doc), 0);
}

TEST(DTDEdit, StructureEditsFollowIntoNodes) {
  tsModelFixture f;
  tcEntry* e = f.NewEntry(L"e");
  tcNode* s = f.Add(e, f.sense);
  tcNode* te = f.Add(s, f.te);
  te->SetAttributeSByID(1, L"alpha");
  tcNode* ex = f.Add(s, f.ex);
  ex->SetAttributeSByID(3, L"book, page 4");

  // Text to list: items are created from the values.
  tcAttrList* l = tEnsureListExists(&f.doc, L"Sources");
  tcAttribute* src = f.ex->FindAttributeByID(3);
  EXPECT_TRUE(tChangeAttributeType(&f.doc, f.ex, src, ATTR_LIST, l));
  EXPECT_EQ(ex->GetAttributeS(src), L"book, page 4");
  EXPECT_GE(l->FindByText(L"book, page 4"), 0);

  // Deleting an attribute clears the values.
  tcAttribute* teAttr = f.te->FindAttributeByID(1);
  EXPECT_TRUE(DeleteAttributeHelper(&f.doc, f.te, teAttr));
  EXPECT_FALSE(te->HasAttribute(1));

  // Deleting an element type deletes its nodes first.
  tcNodeSet set;
  set.AddNode(te);
  EXPECT_TRUE(DeleteElementHelper(&f.doc, f.te));
  EXPECT_TRUE(set.NodeNotInSet(te));
  EXPECT_EQ(f.doc.GetDTD()->FindElementByName(L"TE"), nullptr);
  EXPECT_FALSE(DeleteElementHelper(&f.doc, f.doc.GetDTD()->GetElementByID(2)));  // sections stay
  EXPECT_EQ(tDoDocumentConsistencyChecks(&f.doc), 0);

  // Bulk renames are all or nothing.
  struct {
    const wchar_t* table;
    bool ok;
  } cases[] = {{L"Example=Sample\nSense/@Number=Num", true},
               {L"Sample=Definition", false},  // clash
               {L"Nope=X", false},
               {L"Sample=bad name", false},
               {L"Sample", false}};
  for (auto& c : cases) {
    std::wstring err;
    EXPECT_EQ(tBulkElemAndAttrRename(&f.doc, c.table, &err), c.ok) << c.table;
    EXPECT_EQ(err.empty(), c.ok);
  }
  EXPECT_EQ(ex->GetElementName(), L"Sample");
  EXPECT_NE(f.sense->FindAttributeByName(L"Num"), nullptr);
  EXPECT_NE(f.doc.GetDTD()->FindElementByName(L"Definition"), nullptr);
}
