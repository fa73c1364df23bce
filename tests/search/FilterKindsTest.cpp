// The filter builder's own filter and condition kinds and the node actions
// on the nodes a filter matches.
#include <gtest/gtest.h>

#include "fendcore/filter/DocFixture.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/References.h"
#include "search/FilterActions.h"
#include "fendcore/filter/CoreFilters.h"
#include "search/FilterKinds.h"
#include "search/FilterVisualisation.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"
#include "fendcore/base/Text.h"

namespace {

// Adds to the base fixture an element type of class NODE_REFERENCES that is allowed any number of
// times under an entry, so that a test can hang reference nodes on the entries it makes. The
// document, the element types and the AddEntry and AddSense helpers come from the base.
class FilterKindsTest : public DocFixture {
 protected:
  void SetUp() override {
    // The base goes first: the next lines extend the DTD and the entry element it sets up.
    DocFixture::SetUp();
    ref = doc.GetDTD()->AddElement(L"Ref", NODE_REFERENCES);
    lemma->AddChildElement(ref, CHILD_ZEROORMORE);
  }
  // Appends an empty reference node to the parent and returns it, so that the caller can add
  // targets. The unchecked cast holds because ref was created with NODE_REFERENCES.
  tcReferences* AddRef(tcNode* parent) {
    auto* r = static_cast<tcReferences*>(doc.AllocateElement(ref));
    parent->AddChildLast(r);
    return r;
  }
  tcElement* ref = nullptr;
};

TEST_F(FilterKindsTest, LabelsAndEntryFilters) {
  struct Case {
    tcFilter* filter;
    std::wstring label;
  };
  // One filter class serves both checks; the flag set here decides which label it shows and what
  // it tests.
  tcFilterRefError entries, senses;
  entries.m_bCheckEntries = true;
  senses.m_bCheckSenses = true;
  tcFilterAlwaysMatch all;
  tcFilterNeverMatch none;
  tcFilterReferenced referenced;
  tcFilterEmptyRef empty;
  tcFilterNodeGeneric generic;
  const Case cases[] = {
      {&all, L"[All entries]"},
      {&none, L"[No entries]"},
      {&referenced, L"[Referenced]"},
      {&empty, L"[Empty reference]"},
      {&entries, L"[Ref-to-entry] Unknown cross-reference target entry"},
      {&senses, L"[Ref-to-sense] Unknown cross-reference target sense (\"UNKNOWN\")"},
      {&generic, L"Node-matches-condition"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.label, c.filter->GetFilterString());

  tcEntry* a = AddEntry(L"a");
  tcEntry* b = AddEntry(L"b");
  AddRef(a)->AddRefEntry(b, 0);  // a refers to b: only b is referenced
  EXPECT_TRUE(all.Pass(a, nullptr));
  EXPECT_FALSE(none.Pass(a, nullptr));
  EXPECT_FALSE(referenced.Pass(a, nullptr));
  EXPECT_TRUE(referenced.Pass(b, nullptr));
  // A generic filter that was given no condition lets nothing through, unlike a negation without
  // operand, which passes everything.
  EXPECT_FALSE(generic.Pass(a, nullptr));
}

// One reference node has no target, the other has three, of which only the middle one names no
// entry of the document.
TEST_F(FilterKindsTest, ReferenceNodeChecks) {
  tcEntry* a = AddEntry(L"a");
  tcEntry* b = AddEntry(L"b");
  tcReferences* none = AddRef(a);
  tcReferences* three = AddRef(a);
  three->AddRefEntry(b, 0);
  three->AddRefEntry(987654u, 0);  // unknown target
  three->AddRefEntry(a, 0);
  tcFilterEmptyRef empty;
  tcFilterRefError entries, senses;
  entries.m_bCheckEntries = true;
  senses.m_bCheckSenses = true;
  EXPECT_TRUE(empty.NodeMatch(none));
  EXPECT_FALSE(empty.NodeMatch(three));
  EXPECT_FALSE(entries.NodeMatch(none));
  // A single unresolved target among good ones is enough for a match, while a node without targets
  // has nothing to be wrong.
  EXPECT_TRUE(entries.NodeMatch(three));
  // The unknown entry number is the entry check's business; the sense check does not report it.
  EXPECT_FALSE(senses.NodeMatch(three));
  // The entry is no reference node, so it does not count as an empty one.
  EXPECT_FALSE(empty.NodeMatch(a));
}

// The tree is an entry with two senses: the first holds one text, the second holds one sense that
// is itself empty. AddSense with an empty text adds no text node, which is why inner is a leaf and
// elementOnly has exactly one child.
TEST_F(FilterKindsTest, NodeShapes) {
  tcEntry* e = AddEntry(L"a");
  tcNode* textOnly = AddSense(e, L"text");
  tcNode* elementOnly = AddSense(e, L"");
  tcNode* inner = AddSense(elementOnly, L"");
  tcFilterHasOneChild one;
  tcFilterHasOneTextChild oneText;
  tcFilterHasNoChildren leaf;
  EXPECT_TRUE(one.NodeMatch(elementOnly));
  EXPECT_FALSE(oneText.NodeMatch(elementOnly));
  EXPECT_TRUE(oneText.NodeMatch(textOnly));
  EXPECT_TRUE(leaf.NodeMatch(inner));
  // A null node is a plain mismatch.
  EXPECT_FALSE(one.NodeMatch(nullptr));

  tcConditionNoSiblings alone;
  tcConditionIsFirstChild first;
  tcConditionIsLastChild last;
  tcConditionEmptyTextNode emptyText;
  EXPECT_TRUE(alone.NodeMatches(inner));
  // The root has no parent to hold siblings and still counts as alone.
  EXPECT_TRUE(alone.NodeMatches(doc.GetDocumentRoot()));
  EXPECT_FALSE(alone.NodeMatches(textOnly));
  EXPECT_TRUE(first.NodeMatches(textOnly));
  EXPECT_FALSE(last.NodeMatches(textOnly));
  EXPECT_FALSE(emptyText.NodeMatches(textOnly->GetChild(0)));
  // Setting an empty text keeps the node in the tree, so child 0 is still there to be tested.
  static_cast<tcText*>(textOnly->GetChild(0))->SetText(L"");
  EXPECT_TRUE(emptyText.NodeMatches(textOnly->GetChild(0)));

  tcNodeActionPullRug pull;
  // Pulling out a node leaves its children in its place; the entry itself is refused, a sense
  // below it is accepted.
  EXPECT_FALSE(pull.CanApply(&doc, e, e));
  EXPECT_TRUE(pull.CanApply(&doc, e, elementOnly));
}

TEST_F(FilterKindsTest, DeleteSkipsDescendantsOfDeletedNodesAndEntries) {
  tcEntry* e = AddEntry(L"a");
  tcNode* outer = AddSense(e, L"");
  tcNode* inner = AddSense(outer, L"x");
  tcNode* other = AddSense(e, L"y");
  std::vector<uint32_t> ids = {e->GetID(), outer->GetID(), inner->GetID(), other->GetID()};
  int requests = 0;
  // The callback grants each request and counts them, so the count shows for how many nodes the
  // action got as far as asking.
  tActionDeleteList(&doc, ids, [&](tcDocument*, tcEntry*) { return ++requests > 0; });
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(2, requests);  // outer and other; inner went with outer, the entry stays
  EXPECT_EQ(0, e->GetNumChildren());
  EXPECT_TRUE(e->HasChanged());
  EXPECT_EQ(e, section->GetEntry(0));
}

TEST_F(FilterKindsTest, ActionsSkipRefusedEntriesAndGoneNodes) {
  tcEntry* e = AddEntry(L"a");
  tcEntry* locked = AddEntry(L"b");
  tcNode* s1 = AddSense(e, L"1");
  tcNode* s2 = AddSense(e, L"2");
  tcNode* s3 = AddSense(e, L"3");
  tcNode* l1 = AddSense(locked, L"x");
  AddSense(locked, L"y");
  // Grants changes to e only, so nodes of the other entry must stay as they are.
  auto onlyE = [&](tcDocument*, tcEntry* entry) { return entry == e; };

  std::vector<uint32_t> ids = {s1->GetID(), s2->GetID(), l1->GetID()};
  // Nodes move one by one in list order: 1 2 3 becomes 2 3 1, then 3 1 2, so the moved nodes keep
  // their order among themselves.
  tActionMoveToEnd(&doc, ids, onlyE);
  EXPECT_EQ(s3, e->GetChild(0));
  EXPECT_EQ(s1, e->GetChild(1));
  EXPECT_EQ(s2, e->GetChild(2));
  EXPECT_EQ(l1, locked->GetChild(0));

  // A node removed by an earlier step is skipped.
  tcNodeActionPullRug pull;
  const uint32_t gone = s3->GetID();
  // The number is listed twice: the first pass removes the node, the second finds nothing under it
  // and goes on to s1.
  ids = {gone, gone, s1->GetID()};
  tActionGenericTest(&doc, ids, pull, onlyE);
  EXPECT_EQ(nullptr, doc.FindNodeInTree(gone));
  ASSERT_EQ(3, e->GetNumChildren());  // the texts of 3 and 1 took their places
  EXPECT_TRUE(e->GetChild(0)->IsClass(NODE_TEXTNODE));
  EXPECT_EQ(s2, e->GetChild(2));
  ids = {s2->GetID(), l1->GetID()};
  tActionDeleteTextChildren(&doc, ids, onlyE);
  EXPECT_EQ(0, s2->GetNumChildren());
  EXPECT_EQ(1, l1->GetNumChildren());
}

// The child values page writes a node's children without the fields the
// user may not see; who may see them gets the children as before.
TEST_F(FilterKindsTest, ChildValuesLeaveOutAFieldTheUserMayNotSee) {
  tcEntry* e = AddEntry(L"a");
  AddSense(e, L"b", L"secretgloss");
  for (const auto who : testsupport::kFieldViewers) {
    SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)));
    testsupport::LogOnAsFieldViewer(doc, who, sense->GetID(), gloss->GetID());
    // Counted afresh after each log-on, since the result depends on who is at work.
    tcChildValueCounts values;
    values.Add(&doc, {e->GetID()});
    const std::wstring html = values.GetHTML();
    EXPECT_EQ(who != testsupport::teFieldViewer::MayNotSeeIt, html.find(L"secretgloss") != std::wstring::npos)
        << tToUTF8(html);
    // The sense is still counted once with its text for each viewer; only the field is left out.
    EXPECT_NE(std::wstring::npos, html.find(L"&gt;b&lt;/Sense&gt;</td><td>1</td>")) << tToUTF8(html);
  }
  testsupport::LogOnAsFieldViewer(doc, testsupport::teFieldViewer::NoUsers, 0, 0);
}

TEST_F(FilterKindsTest, StatisticsPages) {
  tcEntry* e = AddEntry(L"a");
  tcNode* b1 = AddSense(e, L"b");
  tcNode* big = AddSense(e, L"B");
  tcNode* b2 = AddSense(e, L"b");
  tcNode* amp = AddSense(e, L"<&>");
  // The numbers are those of the text nodes, not of the senses, so the values counted are the bare
  // texts.
  std::vector<uint32_t> ids = {b1->GetChild(0)->GetID(), big->GetChild(0)->GetID(), b2->GetChild(0)->GetID(),
                               amp->GetChild(0)->GetID()};
  tcChildValueCounts values;
  values.Add(&doc, ids);
  // Rows are sorted by code unit, "<" (3C), "B" (42), "b" (62), and values differing only in case
  // have rows of their own.
  EXPECT_EQ(L"<html><body><p>Results:</p><table><tr><td>&lt;&amp;&gt;</td><td>1</td></tr><tr><td>B</td><td>1</td></tr>"
            L"<tr><td>b</td><td>2</td></tr></table></body></html>",
            values.GetHTML());

  tcNodeTypeCounts types;
  // Two senses count under their element's name; the text node has no element and counts under
  // "-".
  types.Add(&doc, {b1->GetID(), big->GetID(), b1->GetChild(0)->GetID()});
  const std::wstring html = types.GetHTML();
  EXPECT_NE(std::wstring::npos, html.find(L"<tr><td>Sense</td><td>2</td></tr>"));
  EXPECT_NE(std::wstring::npos, html.find(L"<tr><td>-</td><td>1</td></tr>"));
  EXPECT_EQ(0u, html.find(L"<html><body><p><b>Results:</b></p><table><tr><td colspan=2><b>Node type counts "
                          L"(element):</b></td></tr>"));

  // Code points above U+FFFF sort as their surrogates: before U+E000.
  tsUTF16Less less;
  // U+1F600 is D83D DE00 in UTF-16, and D83D is below E000, whereas comparing the code points
  // would give the opposite order. A single wchar_t must be able to hold 1F600 for this.
  EXPECT_TRUE(less(std::wstring(1, static_cast<wchar_t>(0x1F600)), std::wstring(1, static_cast<wchar_t>(0xE000))));
  EXPECT_TRUE(less(L"B", L"a"));
  EXPECT_TRUE(less(L"a", L"ab"));

  EXPECT_EQ(L"CAUTION! Are you sure you want to apply the following action to ALL matching elements in the "
            L"document:\r\n\r\n* Move\r\n\r\nNumber of matching elements: 3",
            tFilterActionConfirmText(L"Move", 3));

  // In the running catalogue's words, a page's text escaped.
  testsupport::tcScopedTranslation localised({
      {"FILTER_ACTION_CONFIRM", L"VORSICHT! Diese Aktion auf ALLE passenden Elemente anwenden?"},
      {"FILTER_ACTION_CONFIRM_COUNT", L"Passende Elemente: %d"},
      {"FILTER_ACTION_COUNTS_BY_ELEMENT", L"Knoten je <Element>:"},
  });
  // The count takes the place of %d, while the action's name and the blank lines around it stay as
  // in the default wording.
  EXPECT_EQ(L"VORSICHT! Diese Aktion auf ALLE passenden Elemente anwenden?\r\n\r\n* Move\r\n\r\nPassende Elemente: 3",
            tFilterActionConfirmText(L"Move", 3));
  // The counts were added before the translation was set, so the heading is looked up when the
  // page is made.
  EXPECT_NE(std::wstring::npos,
            types.GetHTML().find(L"<tr><td colspan=2><b>Knoten je &lt;Element&gt;:</b></td></tr>"));
}

}  // namespace

// Nodes are numbered from 1, parents before their children, and the root's parent is -1. The AND
// is 1, the OR 2 with its operands 3 and 4, the NOT 5 with its operand 6. The filter used under
// both the OR and the NOT gets a number at each place.
TEST(FilterVisualisation, TreeStatementsAndPlainList) {
  tcFilterText quoted(L"it's <b>");
  tcFilterNeverMatch never;
  tcFilterOr any;
  any.AddFilter(&quoted);
  any.AddFilter(&never);
  tcFilterNot hide(&never);
  tcFilterAnd both;
  both.AddFilter(&any);
  both.AddFilter(&hide);
  const std::wstring page = tFilterVisualisationPage(&both);
  const std::wstring adds[] = {L"\tt.add(1,-1,'AND (all of)');", L"\tt.add(2,1,'OR (any of)');",
                               L"\tt.add(3,2,'[Text:it\\u0027s \\u003cb\\u003e]');", L"\tt.add(5,1,'NOT');",
                               L"\tt.add(6,5,'[No entries]');"};
  for (const std::wstring& a : adds) EXPECT_NE(std::wstring::npos, page.find(a)) << a;
  EXPECT_NE(std::wstring::npos, page.find(L"<li>[Text:it&#39;s &lt;b&gt;]</li>"));
  EXPECT_NE(std::wstring::npos, page.find(L"t.config.iRootOrientation = HTree.RO_LEFT;"));
  // Nothing ticked: the negation without operand, which passes everything.
  tcFilterNot all;
  EXPECT_NE(std::wstring::npos, tFilterVisualisationPage(&all).find(L"\tt.add(1,-1,'[All entries]');"));
}
