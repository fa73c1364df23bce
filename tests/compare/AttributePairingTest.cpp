// How the fields of two structures pair in a verdict.
#include <gtest/gtest.h>

#include "CompareFixture.h"

namespace {

// With CompareAttributesByName off, the attributes of two structures made
// apart pair by their place, not by IDs each structure numbered itself: the
// same values in the same fields are the same.
TEST(ComparePairing, AttributesOfStructuresMadeApartPairByTheirPlace) {
  tsCompareSessionFixture f;
  // The same field, numbered otherwise in the other structure.
  f.left.notes->AddAttribute(L"Register", ATTR_CDATA, ATTRDEF_IMPLIED, 900);
  f.right.notes->AddAttribute(L"Register", ATTR_CDATA, ATTRDEF_IMPLIED, 901);
  tcEntry* l = f.left.Add(L"cool", {L"cold"});
  tcEntry* r = f.right.Add(L"cool", {L"cold"});
  f.left.SetNotes(l, L"informal");
  f.right.SetNotes(r, L"informal");
  l->GetNthChildOfElementType(f.left.notes->GetID(), 0)->SetAttributeSByName(L"Register", L"slang");
  r->GetNthChildOfElementType(f.right.notes->GetID(), 0)->SetAttributeSByName(L"Register", L"slang");
  f.Compare();
  ASSERT_FALSE(f.session->m_CompareMerge.m_BaseContext.bAttrsByName);
  tsCompareItem* item = f.ItemOf(L"cool");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->nResult, 0);
  EXPECT_EQ(item->nOnlyLeft + item->nOnlyRight + item->nChanged, 0);
  // A value that differs is one difference, not a field on each side.
  r->GetNthChildOfElementType(f.right.notes->GetID(), 0)->SetAttributeSByName(L"Register", L"formal");
  f.session->Recompare(item, l, r);
  EXPECT_EQ(item->nChanged, 1);
  EXPECT_EQ(item->nOnlyLeft + item->nOnlyRight, 0);
}

}  // namespace
