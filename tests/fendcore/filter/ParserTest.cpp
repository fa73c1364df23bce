/*
 * Loads small rule sets from text, parses them against the children of one entry and compares the
 * matches with expected strings. The order is fixed: the loader fills a filter's parser,
 * PrepParseGraph checks and links the rules, and then Parse runs from a start node or Pass tries a
 * whole entry. The last test also covers the actions stored beside the rules, the filter for a
 * single element type and Reset.
 */
#include <gtest/gtest.h>

#include "DocFixture.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/filter/Parser.h"

namespace {

class ParserTest : public DocFixture {
 protected:
  void SetUp() override {
    DocFixture::SetUp();
    // Entry children: Sense(gloss a), ". and", Sense(gloss b), Sense(no gloss), "end."
    e = AddEntry(L"word");
    // The children get the indexes 0 to 4 in the order they are added here. The start positions
    // and the "@" numbers in the expected strings depend on it, so a new child in between shifts
    // them all.
    s1 = AddSense(e, L"", L"a");
    e->AddChildLast(doc.AllocateTextNodeWithValue(L". and"));
    s2 = AddSense(e, L"", L"b");
    s3 = AddSense(e, L"inner");
    e->AddChildLast(doc.AllocateTextNodeWithValue(L"end."));
  }
  // Loads and prepares rules; the parse from start (empty when it fails),
  // as "rule@child-index[start,length]" with "*" for chains.
  std::vector<std::wstring> Run(const std::wstring& rules, tcNode* start, bool* loaded = nullptr) {
    // A fresh parser for each call keeps the rules of one row from leaking into the next.
    tcFilterParser f;
    std::vector<std::wstring> errors, log;
    // The && means that preparing is tried only after a successful load. A failure in either step
    // counts as not loaded.
    bool ok = tcParserRulesLoader().LoadRulesFromMultiLineString(rules, &f, &doc, errors, log) &&
              f.GetParser()->PrepParseGraph(errors);
    // Set before the parse, so that a caller can tell rules that were refused from rules that
    // loaded but matched nothing; both return an empty list.
    if (loaded) *loaded = ok;
    tsParseMatchInfo info;
    std::vector<std::wstring> out;
    if (!ok || !f.GetParser()->Parse(start, 0, L"root", info)) return out;
    for (const tsMatch& m : info.TopOfStack()) {
      std::wstring s = m.sRule + L"@" + (m.pNode ? std::to_wstring(m.pNode->FindOurIndex()) : L"-");
      // A negative start means the match covers the node without a text range, so the brackets are
      // left out. With a range, the full stop of ". and" gives "text-startswith:.@1[0,1]".
      if (m.nStart >= 0) s += L"[" + std::to_wstring(m.nStart) + L"," + std::to_wstring(m.nLength) + L"]";
      if (m.IsChain()) s += L"*";
      out.push_back(s);
    }
    return out;
  }
  tcEntry* e = nullptr;
  tcNode *s1 = nullptr, *s2 = nullptr, *s3 = nullptr;
};

TEST_F(ParserTest, RuleParses) {
  struct Case {
    std::wstring rules;
    int startChild;
    std::vector<std::wstring> matches;  // empty: no match
  };
  // Ranges count from zero within the node's own text. In "end." the full stop is at 3, so the
  // ends-with rule gives [3,1] and the before-ends-with rule the rest, [0,3]. In ". and" the two
  // characters ahead of "and" give [0,2].
  const std::vector<Case> cases = {
      {L"root=Sense", 0, {L"Sense@0"}},
      {L"root=Sense", 1, {}},
      {L"root=Sense,textnode,Sense", 0, {L"Sense@0", L"textnode@1", L"Sense@2"}},
      {L"root=Sense,Sense", 0, {}},
      {L"root=Sense,[textnode],Sense", 2, {L"Sense@2", L"Sense@3"}},
      {L"root=Sense,[textnode],Sense", 0, {L"Sense@0", L"textnode@1", L"Sense@2"}},
      // "|" binds weaker than ",".
      {L"root=Sense,Sense|textnode", 1, {L"textnode@1"}},
      {L"root=Sense,Sense|textnode", 2, {L"Sense@2", L"Sense@3"}},
      // Open-ended unless nil.
      {L"root=Sense,textnode", 3, {L"Sense@3", L"textnode@4"}},
      {L"root=Sense,nil", 3, {}},
      {L"root=Sense,textnode,nil", 3, {L"Sense@3", L"textnode@4"}},
      // Rules and recursion; rule references are chains.
      {L"root=Sense,[More]\nMore=Sense,[More]", 2, {L"Sense@2", L"More@3*", L"Sense@3"}},
      {L"root=Pair\nPair=Sense,textnode", 0, {L"Pair@0*", L"Sense@0", L"textnode@1"}},
      // Text rules give ranges.
      {L"root=Sense,text-startswith:.", 0, {L"Sense@0", L"text-startswith:.@1[0,1]"}},
      {L"root=\"textnode:.\"", 4, {L"textnode:.@4[3,1]"}},
      {L"root=text-endswith:.", 4, {L"text-endswith:.@4[3,1]"}},
      {L"root=text-beforeendswith:.", 4, {L"text-beforeendswith:.@4[0,3]"}},
      {L"root=text-before:and", 1, {L"text-before:and@1[0,2]"}},
      {L"root=text-notcontains:.", 4, {}},
      {L"root=text-final", 4, {L"text-final@4"}},
      {L"root=text-final", 1, {}},
      // Attributes, wildcards and parents.
      {L"root=attr-matchstr:Gloss=b", 2, {L"attr-matchstr:Gloss=b@2"}},
      {L"root=attr-matchstr:Gloss=b", 0, {}},
      // Brackets inside an item need quotes.
      {L"root=\"attr-matchregex:Gloss=^[ab]$\",anynode,anyelem", 0,
       {L"attr-matchregex:Gloss=^[ab]$@0", L"anynode@1", L"anyelem@2"}},
      {L"root=anynodeexcept:Sense", 0, {}},
      {L"root=hasparent:Lemma,Sense", 0, {L"Sense@0"}},
      {L"root=hasparent:Sense,Sense", 0, {}},
      {L"root=_hasparent:Language,elem:Sense", 0, {L"elem:Sense@0"}},
      // Comments, blank lines, white space before "=".
      {L"# comment\n\n  root  =Sense\r\n", 0, {L"Sense@0"}},
  };
  for (const Case& c : cases) {
    bool loaded = false;
    EXPECT_EQ(Run(c.rules, e->GetChild(c.startChild), &loaded), c.matches)
        << std::string(c.rules.begin(), c.rules.end());
    // Rows without matches must load too; otherwise their empty list could come from a refused
    // rule.
    EXPECT_TRUE(loaded) << std::string(c.rules.begin(), c.rules.end());
  }
  // White space after "=" is kept: " Sense" is no element.
  bool loaded = true;
  // loaded starts as true, so the false expected below must have been written by Run.
  Run(L"root= Sense", s1, &loaded);
  EXPECT_FALSE(loaded);
}

TEST_F(ParserTest, LoadingAndPreparingErrors) {
  const std::vector<std::wstring> bad = {
      L"",                        // no root
      L"root",                    // no "="
      L"root=Nothing",            // neither rule nor element
      L"root=Sense,[textnode",    // unclosed bracket
      L"root=Sense]",             // stray bracket
      L"root=\"textnode:.",       // unclosed quote
      L"root=attr-matchstr:Gloss",
      L"root=attr-matchregex:Gloss=(",
      L"=Sense",
      L"root=Sense\naction:=discard",
      L"root=A\nA=A,Sense",       // loads, but never ends: the parse fails, not hangs
  };
  for (const std::wstring& rules : bad) {
    bool loaded = true;
    EXPECT_TRUE(Run(rules, s1, &loaded).empty()) << std::string(rules.begin(), rules.end());
    // A=A,Sense refers to itself before it has consumed a node, so it would recurse at the same
    // place without progress. It is exempt from this check because it does load; the empty result
    // above is what counts for it.
    if (rules != L"root=A\nA=A,Sense") EXPECT_FALSE(loaded) << std::string(rules.begin(), rules.end());
  }
}

TEST_F(ParserTest, ActionsAndFilters) {
  tcFilterParser f;
  std::vector<std::wstring> errors, log;
  ASSERT_TRUE(tcParserRulesLoader().LoadRulesFromMultiLineString(
      L"root=Sense,textnode\naction:Sense=InsertParent,Sense\naction:Sense=SetAttribute,Gloss,\"hello, world\"\n"
      L"action:text.*=cliptext",
      &f, &doc, errors, log));
  ASSERT_TRUE(f.GetParser()->PrepParseGraph(errors));
  const auto& actions = f.GetParser()->GetActions();
  // The two lines for Sense share one key and keep their order, and "text.*" is the second key, so
  // three action lines make two map entries.
  ASSERT_EQ(actions.size(), 2u);
  const std::vector<tsParserAction>& sense = actions.at(L"Sense");
  ASSERT_EQ(sense.size(), 2u);
  EXPECT_EQ(sense[0].sWord, L"InsertParent");
  // The first word of an action goes to sWord and the rest to aParams. The quotes keep "hello,
  // world" together as one parameter in spite of its comma.
  EXPECT_EQ(sense[1].aParams, (std::vector<std::wstring>{L"Gloss", L"hello, world"}));
  // One rule line and three action lines give four log entries.
  EXPECT_EQ(log.size(), 4u);

  // The filter passes entries with a node where "root" matches.
  std::vector<tsHighlight> h;
  EXPECT_TRUE(f.Pass(e, &h));
  // The rule needs a text node right after a sense. s1 is followed by ". and" and s3 by "end.",
  // but s2 is followed by s3 and drops out. The text nodes get no highlight of their own.
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].pNode, s1);
  EXPECT_EQ(h[1].pNode, s3);
  EXPECT_FALSE(f.Pass(AddEntry(L"empty"), nullptr));
  EXPECT_EQ(f.GetFilterString(), L"[Parser rules]");

  // Starting at one element type; the failing form passes the others.
  tcFilterParserNode matching(this->sense, false), failing(this->sense, true);
  for (tcFilterParser* p : {static_cast<tcFilterParser*>(&matching), static_cast<tcFilterParser*>(&failing)}) {
    std::vector<std::wstring> e2, l2;
    // Each filter has its own parser, so the rules are loaded and prepared once for either of
    // them.
    ASSERT_TRUE(tcParserRulesLoader().LoadRulesFromMultiLineString(L"root=Sense,textnode", p, &doc, e2, l2));
    ASSERT_TRUE(p->GetParser()->PrepParseGraph(e2));
  }
  auto passing = [&](tcFilterParser& p) {
    std::vector<tsHighlight> found;
    p.Pass(e, &found);
    std::vector<tcNode*> nodes;
    for (const tsHighlight& x : found) nodes.push_back(x.pNode);
    return nodes;
  };
  EXPECT_EQ(passing(matching), (std::vector<tcNode*>{s1, s3}));
  // The failing form reports the senses at which the parse does not succeed, which is the
  // complement of the list before: s2 alone.
  EXPECT_EQ(passing(failing), (std::vector<tcNode*>{s2}));
  EXPECT_EQ(failing.GetFilterString(), L"[Parser rules failing:Sense]");

  // Reset forgets rules and actions.
  f.GetParser()->Reset();
  EXPECT_TRUE(f.GetParser()->GetRules().empty());
  // The same entry passed before the reset; without a root rule nothing can match.
  EXPECT_FALSE(f.Pass(e, nullptr));
}

}  // namespace
