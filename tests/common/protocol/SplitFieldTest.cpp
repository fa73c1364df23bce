/*
 * Exercises the splitting of one field value into several elements, one for each part. Each test
 * fills an attribute or the text of a sense, calls tSplitField on a start node, and compares the
 * resulting siblings or children in order. The parts become new elements of the same type, or of a
 * replacement type that either takes the sense's place or goes inside it. The check-out controller
 * can refuse the change, in which case the values must stay as they were.
 */
#include "ProtocolFixture.h"
#include "common/SplitField.h"

namespace {

class SplitFieldTest : public ProtocolFixture {
 protected:
  // The Gloss values of the entry's senses, in order.
  std::vector<std::wstring> Glosses(const tcEntry* e, const tcAttribute* a) {
    std::vector<std::wstring> v;
    for (const tcNode* c : e->GetChildren())
      if (c->GetElement() == sense) v.push_back(c->GetAttributeS(a));
    return v;
  }
};

TEST_F(SplitFieldTest, DelimitersBracketsQuotesAndIgnore) {
  // In delims, {|} separates alternatives, so ",{|};" splits at a comma or a semicolon, while "; "
  // is a single delimiter that includes the blank. Parts are not trimmed, which is why " b" keeps
  // its blank, and empty parts are dropped, so "a,,b" gives two. An ignore pattern that matches
  // leaves the whole value alone. A quote that is not closed protects everything up to the end.
  struct Case {
    const char* what;
    std::wstring value, delims, ignore;
    bool skipBracketed, skipQuoted;
    std::vector<std::wstring> expected;
  } cases[] = {
      {"semicolon-blank", L"one; two; three", L"; ", L"", false, false, {L"one", L"two", L"three"}},
      {"two delimiters", L"a,b;c", L",{|};", L"", false, false, {L"a", L"b", L"c"}},
      {"bracketed protected", L"a (x, y), b", L",", L"", true, false, {L"a (x, y)", L" b"}},
      {"bracketed not protected", L"a (x, y), b", L",", L"", false, false, {L"a (x", L" y)", L" b"}},
      {"no delimiter", L"single", L",", L"", false, false, {L"single"}},
      {"ignore pattern", L"a,b", L",", L"^a", false, false, {L"a,b"}},
      {"consecutive delimiters", L"a,,b", L",", L"", false, false, {L"a", L"b"}},
      {"quoted protected", L"\"a,b\",c", L",", L"", false, true, {L"\"a,b\"", L"c"}},
      {"unbalanced quote", L"a,\"b,c", L",", L"", false, true, {L"a", L"\"b,c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tcEntry* e = AddEntry(L"w");
    tcNode* s = Add(e, sense);
    s->SetAttributeS(gloss, c.value);
    // The result is true even where nothing is split, as for "single" or an ignored value. False
    // is not a sign that no delimiter was found.
    EXPECT_TRUE(tSplitField(&doc, e, sense, gloss, c.delims, c.ignore, nullptr, nullptr, c.skipBracketed,
                            c.skipQuoted, false));
    EXPECT_EQ(Glosses(e, gloss), c.expected);
  }
}

TEST_F(SplitFieldTest, OwnTextAndChildrenMove) {
  tcEntry* e = AddEntry(L"w");
  tcNode* s = Add(e, sense, L"x;y");
  tcNode* ex = Add(s, example, L"sample");
  // A null attribute selects the element's own text as the value to split.
  ASSERT_TRUE(tSplitField(&doc, e, sense, nullptr, L";", L"", nullptr, nullptr, false, false, false));
  ASSERT_EQ(e->GetNumChildren(), 2);
  EXPECT_EQ(e->GetChild(0)->GetText(), L"x");
  EXPECT_EQ(e->GetChild(1)->GetText(), L"y");
  // The element's children go to the new element of the last part.
  EXPECT_EQ(ex->GetParent(), e->GetChild(1));
}

TEST_F(SplitFieldTest, TwoAttributesShareTheParts) {
  tcEntry* e = AddEntry(L"w");
  tcNode* s = Add(e, sense);
  s->SetAttributeS(gloss, L"g1,g2");
  s->SetAttributeS(note, L"n1");
  // The parts of both attributes are lined up one after the other, not paired: g1, g2 and n1 give
  // three senses. Each sense has only the attribute its part came from, so the first one has an
  // empty Note.
  ASSERT_TRUE(tSplitField(&doc, e, sense, std::vector<tcAttribute*>{gloss, note}, L",", L"", nullptr, nullptr, false,
                          false, false));
  ASSERT_EQ(e->GetNumChildren(), 3);
  EXPECT_EQ(e->GetChild(0)->GetAttributeS(gloss), L"g1");
  EXPECT_EQ(e->GetChild(0)->GetAttributeS(note), L"");
  EXPECT_EQ(e->GetChild(1)->GetAttributeS(gloss), L"g2");
  EXPECT_EQ(e->GetChild(2)->GetAttributeS(note), L"n1");
}

TEST_F(SplitFieldTest, ReplacementAndRefusal) {
  tcElement* term = doc.GetDTD()->AddElement(L"Term");
  tcAttribute* value = term->AddAttribute(L"Value");
  // Term is allowed under the entry as well as under Sense, because the test places it in both
  // positions.
  lemma->AddChildElement(term, CHILD_ZEROORMORE);
  sense->AddChildElement(term, CHILD_ZEROORMORE);
  tcEntry* e = AddEntry(L"w");
  tcNode* s = Add(e, sense);
  s->SetAttributeS(gloss, L"a,b");
  // Replaced in place: the emptied sense goes.
  ASSERT_TRUE(tSplitField(&doc, e, sense, gloss, L",", L"", term, value, false, false, false));
  ASSERT_EQ(e->GetNumChildren(), 2);
  EXPECT_EQ(e->GetChild(0)->GetAttributeS(value), L"a");
  EXPECT_EQ(e->GetChild(1)->GetAttributeS(value), L"b");
  // As children: the sense stays and holds them.
  tcNode* s2 = Add(e, sense);
  s2->SetAttributeS(gloss, L"c");
  // The last argument turns replacement into adding children. The start node is the sense itself,
  // so the split covers the start node and not just what lies below it. The value "c" has no
  // delimiter, yet its single part still moves into a Term and the Gloss is emptied.
  ASSERT_TRUE(tSplitField(&doc, s2, sense, gloss, L",", L"", term, value, false, false, true));
  EXPECT_EQ(s2->GetNumChildrenOfElementType(term->GetID()), 1);
  EXPECT_EQ(s2->GetAttributeS(gloss), L"");
  // A refused check-out changes nothing.
  tcEntry* e2 = AddEntry(L"v");
  tcNode* s3 = Add(e2, sense);
  s3->SetAttributeS(gloss, L"p,q");
  // Unlike a value with nothing to split, a refused check-out is reported as false.
  controller->answer = false;
  EXPECT_FALSE(tSplitField(&doc, e2, sense, gloss, L",", L"", nullptr, nullptr, false, false, false));
  EXPECT_EQ(Glosses(e2, gloss), std::vector<std::wstring>{L"p,q"});
}

}  // namespace
