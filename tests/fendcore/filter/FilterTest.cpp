/*
 * Checks the document filters against a tiny document of three entries, comparing which entries
 * pass and which nodes get highlighted. The tests work outwards: single filters first, then the
 * combinators and the filter tool that builds trees from ticked conditions, then the text form
 * that is parsed and written back, and last the effect of field rights on what a filter can see.
 * The tests in FilterTest share the entries built in SetUp, and expected results are given as
 * three flags in the order cat, dog, bird.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DocFixture.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/filter/FilterExpr.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/model/Users.h"
#include "fendcore/search/NodeCondition.h"
#include "support/TestSupport.h"

namespace {

// The three entries differ just enough to tell filters apart: cat has one sense with a gloss, a
// noun; dog has no sense at all; bird has a verb sense without a gloss, and under it a sub-sense.
// A filter about senses therefore leaves dog out, and one about nesting picks bird.
class FilterTest : public DocFixture {
 protected:
  // The base SetUp has to run first, since the document and the element and attribute handles used
  // below come from it.
  void SetUp() override {
    DocFixture::SetUp();
    cat = AddEntry(L"cat");
    catSense = AddSense(cat, L"A cat.", L"small cat", L"noun");
    catSense->AddChildLast(doc.AllocateTextNodeWithValue(L" More."));  // two adjacent text nodes
    dog = AddEntry(L"dog");
    bird = AddEntry(L"bird");
    birdSense = AddSense(bird, L"", L"", L"verb");
    birdSub = AddSense(birdSense, L"flies");
    entries = {cat, dog, bird};
  }
  // Passes null for the highlight list, so this also exercises each filter's path without
  // highlighting. The result follows the order of entries, not of IDs.
  std::vector<bool> Passes(tcFilter& f) {
    std::vector<bool> r;
    for (tcEntry* e : entries) r.push_back(f.Pass(e, nullptr));
    return r;
  }
  // Ignores whether the entry passed, so an empty result means only that nothing was highlighted.
  // Nodes come in the order the filter reported them, repeats included.
  std::vector<tcNode*> HighlightNodes(tcFilter& f, tcEntry* e) {
    std::vector<tsHighlight> h;
    f.Pass(e, &h);
    std::vector<tcNode*> nodes;
    for (const tsHighlight& x : h) nodes.push_back(x.pNode);
    return nodes;
  }
  tcEntry *cat = nullptr, *dog = nullptr, *bird = nullptr;
  tcNode *catSense = nullptr, *birdSense = nullptr, *birdSub = nullptr;
  std::vector<tcEntry*> entries;
};

TEST_F(FilterTest, CoreFiltersPassAndHighlight) {
  // Hiding inverts the search: "CAT" matches cat when case is ignored, so cat fails and the other
  // two pass. The case-sensitive twin finds no capital CAT anywhere, so it passes nothing.
  tcFilterSearchSection hide;
  hide.m_sText = L"CAT";
  hide.m_bHideMatches = true;
  tcFilterSearchSection caseSearch;
  caseSearch.m_sText = L"CAT";
  caseSearch.m_Context.bCaseSensitive = true;
  struct Case {
    std::unique_ptr<tcFilter> filter;
    std::vector<bool> passes;  // cat, dog, bird
    std::vector<tcNode*> catHighlights;
  };
  std::vector<Case> cases;
  auto add = [&](tcFilter* f, std::vector<bool> p, std::vector<tcNode*> h) {
    // The case takes ownership of the filter, so callers hand in a bare new.
    cases.push_back({std::unique_ptr<tcFilter>(f), p, h});
  };
  add(new tcFilterElement(sense), {true, false, true}, {catSense});
  add(new tcFilterNotElement(sense), {false, true, false}, {});
  add(new tcFilterAttribute(sense, gloss, false), {true, false, false}, {catSense});
  // The "empty" form is not the opposite of the one above: it needs a sense whose gloss is empty.
  // Dog has no sense and so fails both.
  add(new tcFilterAttribute(sense, gloss, true), {false, false, true}, {});
  // Three hits in cat: the headword on the entry node, the gloss on the sense, and the first text
  // node "A cat.". The second text node " More." has none.
  add(new tcFilterText(L"CAT"), {true, false, false}, {cat, catSense, catSense->GetFirstChild()});
  // Cat's text nodes do lie under a sense, yet cat fails, so text nodes do not count here. Only
  // bird's sub-sense qualifies.
  add(new tcFilterHasParent(sense), {false, false, true}, {});
  add(new tcFilterFirstChild(), {true, false, true}, {catSense});
  // The entry is depth 0, its sense 1 and bird's sub-sense 2. Cat's text nodes, also two levels
  // down, are not counted.
  add(new tcFilterNodeDepth(2), {false, false, true}, {});
  add(new tcFilterNodeID(birdSub->GetID()), {false, false, true}, {});
  add(new tcFilterEntrySetID({dog->GetID()}), {false, true, false}, {});
  // Of two adjacent text nodes only the first is highlighted.
  add(tNewAdjacentTextNodesFilter(), {true, false, false}, {catSense->GetFirstChild()});
  add(new tcFilterNodeGeneric(), {false, false, false}, {});
  add(new tcFilterMissingFile(&doc), {false, false, false}, {});
  tcAttrList* pos = doc.GetDTD()->FindListByName(L"POS");
  // ID 0 stands for any value of the list; the next case asks for one value by its ID.
  add(new tcFilterList(pos, 0), {true, false, true}, {catSense});
  add(new tcFilterList(pos, pos->FindIDByText(L"verb")), {false, false, true}, {});
  for (Case& c : cases) {
    const std::wstring label = c.filter->GetFilterString();
    EXPECT_EQ(Passes(*c.filter), c.passes) << std::string(label.begin(), label.end());
    EXPECT_EQ(HighlightNodes(*c.filter, cat), c.catHighlights) << std::string(label.begin(), label.end());
  }
  EXPECT_EQ(Passes(hide), (std::vector<bool>{false, true, true}));
  EXPECT_TRUE(HighlightNodes(hide, dog).empty());
  EXPECT_EQ(Passes(caseSearch), (std::vector<bool>{false, false, false}));

  // Highlights of attribute filters name the attribute; search hits carry
  // their range.
  std::vector<tsHighlight> h;
  tcFilterAttribute withGloss(sense, gloss, false);
  ASSERT_TRUE(withGloss.Pass(cat, &h));
  EXPECT_EQ(h[0].pAttr, gloss);
  h.clear();
  ASSERT_TRUE(tcFilterText(L"cat").Pass(cat, &h));
  EXPECT_EQ(h[1].pAttr, gloss);
  // h[0] is the headword hit and h[1] the one in the gloss "small cat", where "cat" starts after
  // the six characters of "small ".
  EXPECT_EQ(h[1].nStart, 6);
  EXPECT_EQ(h[1].nLength, 3);
  EXPECT_EQ(tcFilterElement(sense).GetGUID(), tGUIDFromString(L"{6892120E-10E7-4B24-A5D6-DB5E8E0EE661}"));
  EXPECT_EQ(withGloss.GetGUID(), tGUIDFromString(L"{12146484-FE89-4000-A46B-7DBC5F9DE69A}"));
  h.clear();
  ASSERT_TRUE(tcFilterList(pos, 0).Pass(cat, &h));
  EXPECT_EQ(h[0].pAttr, posAttr);
}

TEST_F(FilterTest, CombinatorsAndFilterTool) {
  tcFilterElement hasSense(sense);
  tcFilterAttribute hasGloss(sense, gloss, false);
  tcFilterHasParent underSense(sense);
  tcFilterEntrySetID isDog({dog->GetID()});

  struct Case {
    std::vector<tcFilter*> include;
    // As the cases show, 1 combines by any, 2 by all and 3 by all on one and the same node. Mode 0
    // with several excludes excludes nothing.
    int modeI;
    std::vector<tcFilter*> exclude;
    int modeE;
    std::vector<bool> passes;
  };
  const std::vector<Case> cases = {
      {{}, 0, {}, 0, {true, true, true}},                          // nothing ticked: all
      {{&hasSense}, 0, {}, 0, {true, false, true}},                // one include, whatever the mode
      {{&hasGloss, &isDog}, 1, {}, 0, {true, true, false}},        // any
      {{&hasSense, &hasGloss}, 2, {}, 0, {true, false, false}},    // all
      {{}, 1, {}, 0, {false, false, false}},                       // an empty Or passes nothing
      {{}, 0, {&hasGloss}, 3, {false, true, true}},                // one exclude: not, whatever the mode
      {{}, 0, {&hasSense, &isDog}, 1, {false, false, false}},      // hide any
      {{}, 0, {&hasSense, &hasGloss}, 2, {false, true, true}},     // hide all
      {{&hasSense}, 0, {&hasSense, &hasGloss}, 0, {true, false, true}},  // exclude mode 0: no exclusion
      // All on one node: bird's sense has no gloss and its sub-sense has no
      // gloss either, so only cat has a sense node with a gloss.
      {{&hasSense, &hasGloss}, 3, {}, 0, {true, false, false}},
      {{&hasSense, &underSense}, 3, {}, 0, {false, false, true}},
      {{&hasSense}, 0, {&hasSense, &underSense}, 3, {true, false, false}},
  };
  for (const Case& c : cases) {
    tcFilterTool tool;
    for (tcFilter* f : c.include) tool.SelectFilterConditionI(f, true);
    for (tcFilter* f : c.exclude) tool.SelectFilterConditionE(f, true);
    // A null condition must be ignored, or the first case would no longer have an empty include
    // list.
    tool.SelectFilterConditionI(nullptr, true);
    tool.m_nModeI = c.modeI;
    tool.m_nModeE = c.modeE;
    std::vector<tcFilter*> built;
    tcFilter* f = tool.BuildFilterTree(built);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Passes(*f), c.passes) << "case " << (&c - &cases[0]);
    // Only what BuildFilterTree listed in built is deleted. The operands are locals of this test,
    // and with a single include the tree may be nothing more than that operand.
    for (tcFilter* b : built) delete b;  // combinators leave their operands alone
  }
  EXPECT_EQ(Passes(hasSense), (std::vector<bool>{true, false, true}));

  // Selecting twice keeps one; deselecting removes it.
  tcFilterTool tool;
  tool.SelectFilterConditionI(&hasSense, true);
  tool.SelectFilterConditionI(&hasSense, true);
  EXPECT_EQ(tool.m_FilterConditionsI.size(), 1u);
  tool.SelectFilterConditionI(&hasSense, false);
  EXPECT_TRUE(tool.m_FilterConditionsI.empty());

  // Optimise flattens nested combinators of one kind.
  tcFilterAnd inner, outer;
  inner.AddFilter(&hasSense);
  inner.AddFilter(&hasGloss);
  outer.AddFilter(&inner);
  outer.AddFilter(&isDog);
  // The inner And's operands take its place in order, ahead of isDog.
  outer.Optimise();
  EXPECT_EQ(outer.GetFilters(), (std::vector<tcFilter*>{&hasSense, &hasGloss, &isDog}));
  std::set<uint32_t> ids;
  tcFilterOr either;
  either.AddFilter(&isDog);
  either.AddFilter(&hasSense);
  // Only dog's ID is collected, although cat and bird would pass hasSense: that operand needs
  // loaded entries and adds no IDs here, which is why the Or as a whole reports that it requires
  // them.
  either.CalcAllPasses(ids);
  EXPECT_EQ(ids, (std::set<uint32_t>{dog->GetID()}));
  EXPECT_FALSE(isDog.RequiresLoadedEntries());
  EXPECT_TRUE(either.RequiresLoadedEntries());
  std::wstring html;
  int counter = 0;
  either.GenerateHTMLTree(html, 0, counter);
  // One for the Or and one for each of its two operands.
  EXPECT_EQ(counter, 3);
}

TEST_F(FilterTest, ExpressionsRoundTrip) {
  const std::wstring dogID = std::to_wstring(dog->GetID());
  // These are already in the exact form the writer produces, with quoted leaf operands and ", "
  // between them, so the parsed filter must give back the same string.
  const std::vector<std::wstring> texts = {
      L"[Element:Sense]",
      L"[Text:say \"hi\" \\ [x]]",
      L"NOT()",
      L"AND()",
      L"NOT(\"[Element:Sense]\")",
      L"OR(\"[Attribute:Sense@Gloss]\", \"[Entry IDs:" + dogID + L",1000000]\")",
      L"AND(OR(\"[Attribute:Sense@Gloss empty]\", \"[No element:Sense]\"), NOT(\"[Text:cat]\"), "
      L"SAMENODE(\"[Element:Sense]\", \"[Has parent:Sense]\"))",
      L"AND(\"[Search:cwrlh:^c.t$]\", \"[First child]\", \"[Last child]\", \"[Node ID:3]\", "
      L"\"[Node depth:2]\", \"[Missing file]\", \"[Adjacent text nodes]\")",
      L"OR(\"[List:POS]\", \"[List:POS=verb]\", \"[Reference type:see]\")",
  };
  for (const std::wstring& text : texts) {
    // The parser puts the filters it creates into this list, nested ones too, and the caller
    // deletes them from there rather than through the returned root.
    std::vector<tcFilter*> made;
    std::wstring error;
    tcFilter* f = tParseFilterExpression(text, &doc, made, &error);
    ASSERT_NE(f, nullptr) << std::string(error.begin(), error.end());
    EXPECT_EQ(f->GetFilterString(), text);
    // And back again from what it writes.
    std::vector<tcFilter*> again;
    tcFilter* g = tParseFilterExpression(f->GetFilterString(), &doc, again);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Passes(*g), Passes(*f));
    for (tcFilter* x : made) delete x;
    for (tcFilter* x : again) delete x;
  }
  // White space around operands is allowed.
  std::vector<tcFilter*> made;
  tcFilter* f = tParseFilterExpression(L"  OR ( \"[Element:Sense]\" ,NOT( ) ) ", &doc, made);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetFilterString(), L"OR(\"[Element:Sense]\", NOT())");
  // The OR, the element filter and the empty NOT.
  EXPECT_EQ(made.size(), 3u);
  for (tcFilter* x : made) delete x;
}

TEST_F(FilterTest, BadExpressionsAreRefused) {
  // Covers unknown names, malformed numbers and patterns, missing commas, quotes and brackets, an
  // unquoted leaf inside a combinator, a NOT with two operands, and text left over after a
  // complete expression.
  const std::vector<std::wstring> bad = {
      L"",
      L"[Element:NoSuchElement]",
      L"[Attribute:Sense@Nothing]",
      L"[Node ID:-1]",
      L"[Entry IDs:1,,2]",
      L"[Search:q:x]",
      L"[List:POS=adverb]",
      L"[Reference type:nothing]",
      L"AND(\"[Element:Sense]\"",
      L"AND(\"[Element:Sense]\" \"[Element:Sense]\")",
      L"AND(\"[Element:Sense])",
      L"AND([Element:Sense])",
      L"NOT(\"[Element:Sense]\", \"[Element:Sense]\")",
      L"AND() x",
  };
  std::vector<std::wstring> bad2 = bad;
  std::wstring deep;
  // The brackets balance and NOT() is valid by itself, so depth is the only ground for refusing
  // this one.
  for (int i = 0; i < 300; ++i) deep += L"NOT(";
  for (int i = 0; i < 300; ++i) deep += L")";
  bad2.push_back(deep);  // nested too deeply
  for (const std::wstring& text : bad2) {
    std::vector<tcFilter*> made;
    std::wstring error;
    EXPECT_EQ(tParseFilterExpression(text, &doc, made, &error), nullptr) << std::string(text.begin(), text.end());
    // A failed parse must leave nothing for the caller to delete, even when an operand was read
    // before the error, as in the AND without its closing bracket.
    EXPECT_TRUE(made.empty());
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace

// A filter tells the user at work nothing of a field he may not see: to
// "limited", who may not see the senses' glosses and parts of speech, the
// cat's gloss ("small cat") and every part of speech are no values, so the
// filters on them, and the searches for a text standing only there, pass
// as they would without them; "reader" sees them all.
TEST_F(FilterTest, AFieldTheUserMayNotSeeHoldsNoValueForAFilter) {
  tcAttrList* pos = doc.GetDTD()->FindListByName(L"POS");
  tcFilterSearchSection search;
  search.m_sText = L"small";
  struct tsCase {
    std::unique_ptr<tcFilter> filter;
    std::vector<bool> reader, limited;  // cat, dog, bird
  };
  std::vector<tsCase> cases;
  auto add = [&](tcFilter* f, std::vector<bool> reader, std::vector<bool> limited) {
    cases.push_back({std::unique_ptr<tcFilter>(f), reader, limited});
  };
  add(new tcFilterAttribute(sense, gloss, false), {true, false, false}, {false, false, false});
  // Hiding the gloss turns cat from a miss into a match, because its sense now counts as having an
  // empty one. Dog still has no sense to match.
  add(new tcFilterAttribute(sense, gloss, true), {false, false, true}, {true, false, true});
  add(new tcFilterText(L"small"), {true, false, false}, {false, false, false});
  add(new tcFilterText(L"cat"), {true, false, false}, {true, false, false});  // its headword and text
  add(new tcFilterList(pos, 0), {true, false, true}, {false, false, false});
  // The same filter objects serve both users, so a result has to follow whoever is logged on when
  // Pass runs and not be remembered from the reader's round.
  for (const bool sees : {true, false}) {
    SCOPED_TRACE(sees ? "reader" : "limited");
    testsupport::LogOnWithFieldRights(doc, sees ? L"reader" : L"limited",
                                      sees ? std::vector<testsupport::tsFieldRight>{}
                                           : std::vector<testsupport::tsFieldRight>{{sense->GetID(), gloss->GetID(), 0},
                                                                                   {sense->GetID(), posAttr->GetID(), 0}});
    for (tsCase& c : cases) {
      const std::wstring label = c.filter->GetFilterString();
      EXPECT_EQ(Passes(*c.filter), sees ? c.reader : c.limited) << std::string(label.begin(), label.end());
    }
    // "small" stands only in cat's gloss, so cat passes exactly when the user may see that field.
    EXPECT_EQ(Passes(search), (std::vector<bool>{sees, false, false}));
  }
  doc.GetUserManager()->Logoff();
  doc.GetUserManager()->SetEnabled(false);
}
