/*
 * Builds one entry with two senses and checks which nodes a compare operator reports for it. A row
 * fills a tcOperandCompare, whose CompileConfig must succeed before a tcOperandCompareQuery made
 * from it searches the entry. The left side is an attribute or an expression, the right side a
 * second attribute or a fixed value.
 */
#include <gtest/gtest.h>

#include "DocFixture.h"
#include "fendcore/search/OperandCompare.h"

namespace {

class OperandCompareTest : public DocFixture {};

TEST_F(OperandCompareTest, OperatorsAndOperands) {
  tcEntry* e = AddEntry(L"river");
  tcNode* a = AddSense(e, L"", L"a river bank");
  tcNode* b = AddSense(e, L"", L"bank");
  // As text "10" sorts before "9.5", so the first row would lose this sense; as numbers 10 > 9.5
  // holds and 9 > 9.5 does not.
  a->SetAttributeS(level, L"10");
  b->SetAttributeS(level, L"9");
  tcEntry* bare = AddEntry(L"bare");

  struct Case {
    tcAttribute* attr1;
    std::wstring expr1;
    int op;
    tcAttribute* attr2;
    std::wstring value;
    std::vector<tcNode*> nodes;  // results on e
  };
  // The contained-in rows turn the direction round: the gloss "bank" must lie inside the value
  // "the bank", which "a river bank" does not.
  const std::vector<Case> cases = {
      {level, L"", OPCMP_GREATER, nullptr, L"9.5", {a}},  // numbers compare as numbers
      {level, L"", OPCMP_LESSEQUAL, nullptr, L"9", {b}},
      {gloss, L"", OPCMP_EQUAL, nullptr, L"bank", {b}},
      {gloss, L"", OPCMP_NOTEQUAL, nullptr, L"bank", {a}},
      {gloss, L"", OPCMP_CONTAINS, nullptr, L"bank", {a, b}},
      {gloss, L"", OPCMP_NOTCONTAINS, nullptr, L"river", {b}},
      {gloss, L"", OPCMP_CONTAINEDIN, nullptr, L"the bank", {b}},
      {gloss, L"", OPCMP_NOTCONTAINEDIN, nullptr, L"the bank", {a}},
      {gloss, L"", OPCMP_NOTEMPTY, nullptr, L"", {a, b}},
      {gloss, L"", OPCMP_EMPTY, nullptr, L"", {}},
      {gloss, L"", OPCMP_LESS, level, L"", {}},  // text against "10"/"9": letters sort after digits
      {nullptr, L"@LemmaSign", OPCMP_EQUAL, nullptr, L"river", {e}},
      {nullptr, L"@LemmaSign", OPCMP_GREATER, nullptr, L"zebra", {}},
  };
  for (const Case& c : cases) {
    tcOperandCompare cfg;
    cfg.m_pAttr1 = c.attr1;
    cfg.m_sExpr1 = c.expr1;
    cfg.m_nOperator = c.op;
    cfg.m_pAttr2 = c.attr2;
    cfg.m_sValue = c.value;
    ASSERT_TRUE(cfg.CompileConfig());
    std::vector<tsSearchResult> results;
    // The return value must agree with the list. The row number in the message comes from the
    // address, so c has to stay a reference.
    EXPECT_EQ(tcOperandCompareQuery(cfg).FindMatches(e, results), !c.nodes.empty()) << (&c - &cases[0]);
    std::vector<tcNode*> nodes;
    for (const tsSearchResult& r : results) {
      nodes.push_back(r.pNode);
      EXPECT_GE(r.nStart, 0);
    }
    EXPECT_EQ(nodes, c.nodes) << (&c - &cases[0]);
  }

  // An entry without the field counts as one empty value.
  tcOperandCompare empty;
  empty.m_pAttr1 = gloss;
  empty.m_nOperator = OPCMP_EMPTY;
  ASSERT_TRUE(empty.CompileConfig());
  std::vector<tsSearchResult> results;
  EXPECT_TRUE(tcOperandCompareQuery(empty).FindMatches(bare, results));
  EXPECT_EQ(results[0].pNode, bare);

  // Unusable configurations find nothing.
  tcOperandCompare none;
  EXPECT_FALSE(none.CompileConfig());
  none.m_pAttr1 = gloss;
  none.m_nOperator = 12;
  // The same attribute compiled with OPCMP_EMPTY above, so here it is the operator that is
  // refused.
  EXPECT_FALSE(none.CompileConfig());
  EXPECT_FALSE(tcOperandCompareQuery(none).FindMatches(e, results));
}

}  // namespace
