/*
 * Builds small documents with the fixture's helpers and checks two kinds of query on them: tallies
 * of which attributes, values and child sequences the nodes of one type carry, and the search for
 * entries that share an equivalent with a given entry. The tallies are read from one entry at a
 * time. The fan-out search first collects an entry's equivalents as the section describes them,
 * then looks for those texts in other entries.
 */
#include "ProtocolFixture.h"
#include "common/ValuePatterns.h"

namespace {

class ValuePatternsTest : public ProtocolFixture {};

TEST_F(ValuePatternsTest, AttributePatterns) {
  tcEntry* e = AddEntry(L"w");
  tcNode* both = Add(e, sense);
  both->SetAttributeS(gloss, L"g");
  both->SetAttributeS(note, L"n");
  Add(e, sense)->SetAttributeS(note, L"n2");
  Add(e, sense);
  tAttrPatternCounts counts;
  GetAttrPatternCounts(&doc, e, sense, counts);
  const tAttrPatternCounts expected = {{{gloss, note}, 1}, {{note}, 1}, {{}, 1}};
  EXPECT_EQ(counts, expected);
  GetAttrPatternCounts(&doc, e, sense, counts);  // counts add up
  // The one node with just a note is met once in each of the two calls, 1 + 1 = 2, so a caller
  // wanting fresh figures must pass an empty map.
  EXPECT_EQ(counts[std::vector<const tcAttribute*>{note}], 2);
  std::vector<std::wstring> values;
  GetAttrValues(e, sense, gloss, values);
  // A sense without a gloss still yields an empty string, so the values stay in step with the
  // three senses.
  EXPECT_EQ(values, (std::vector<std::wstring>{L"g", L"", L""}));
}

TEST_F(ValuePatternsTest, ChildSequences) {
  tcElement* y = doc.GetDTD()->AddElement(L"Y");
  sense->AddChildElement(y, CHILD_ZEROORMORE);
  tcEntry* e = AddEntry(L"w");
  tcNode* s1 = Add(e, sense);
  Add(s1, example);
  Add(s1, example);
  Add(s1, y);
  Add(s1, example);
  tcNode* s2 = Add(e, sense);
  Add(s2, example);
  s2->AddChildLast(doc.AllocateTextNodeWithValue(L"t"));
  Add(s2, example);
  Add(e, sense);  // no children: the empty sequence
  // Neighbours of the same type count once: example, example, y, example becomes {example, y,
  // example}. In s2 the text between the two examples is passed over unless includeText is set, so
  // they merge into {example}; with it, nullptr stands for the text and keeps them apart.
  struct Case {
    bool includeText;
    tChildPatternCounts expected;
  } cases[] = {
      {false, {{{example, y, example}, 1}, {{example}, 1}, {{}, 1}}},
      {true, {{{example, y, example}, 1}, {{example, nullptr, example}, 1}, {{}, 1}}},
  };
  for (const Case& c : cases) {
    tChildPatternCounts counts;
    GetChildPatternCounts(&doc, e, sense, counts, c.includeText);
    EXPECT_EQ(counts, c.expected) << c.includeText;
  }
}

TEST_F(ValuePatternsTest, FanoutsByEquivalents) {
  section->m_aTEDesc.push_back(tcAttributeDesc(sense->GetID(), gloss->GetID()));
  section->m_aTEDesc.push_back(tcAttributeDesc(example->GetID(), 0));
  section->m_aTEDesc.push_back(tcAttributeDesc(99999, 0));  // unknown type: skipped
  tcEntry* a = AddEntry(L"a");
  tcNode* sa = Add(a, sense);
  sa->SetAttributeS(gloss, L"house");
  Add(sa, example, L"ex1");
  Add(a, sense);  // an empty equivalent
  tcEntry* b = AddEntry(L"b");
  Add(b, sense)->SetAttributeS(gloss, L"house");
  tcEntry* c = AddEntry(L"c");
  Add(Add(c, sense), example, L"ex1");
  tcEntry* d = AddEntry(L"d");
  Add(d, sense);  // only an empty value: no fan-out
  tcEntry* f = AddEntry(L"f");
  Add(f, sense)->SetAttributeS(gloss, L"House");  // case matters

  std::vector<std::wstring> tes;
  FindAllTEs(&doc, section, a, tes);
  // The order follows the descriptors, not the nodes: both gloss values come before "ex1", though
  // that example sits in the first sense.
  EXPECT_EQ(tes, (std::vector<std::wstring>{L"house", L"", L"ex1"}));
  std::vector<tcEntry*> out = {b};  // kept, not repeated
  EXPECT_TRUE(FindFanouts(&doc, nullptr, a, out));
  // b shares "house" and c shares "ex1"; a itself is not listed.
  EXPECT_EQ(out, (std::vector<tcEntry*>{b, c}));
}

TEST_F(ValuePatternsTest, TermbaseNeedsFanoutFields) {
  doc.SetDocumentType(L"Terminology");
  tcEntry* a = AddEntry(L"a");
  tcEntry* b = AddEntry(L"b");
  Add(a, sense)->SetAttributeS(gloss, L"x");
  Add(b, sense)->SetAttributeS(gloss, L"x");
  std::vector<tcEntry*> out;
  EXPECT_FALSE(FindFanouts(&doc, nullptr, a, out));
  EXPECT_TRUE(out.empty());
  // In a Terminology document the search fails until this special names the field to compare, here
  // the gloss of a sense.
  doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(tcAttributeDesc(sense->GetID(), gloss->GetID()));
  EXPECT_TRUE(FindFanouts(&doc, nullptr, a, out));
  EXPECT_EQ(out, std::vector<tcEntry*>{b});
  EXPECT_FALSE(FindFanouts(nullptr, nullptr, a, out));
}

}  // namespace
