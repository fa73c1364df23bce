// The statistics computation on a small two-section document: scope and
// whole-document counts, child distributions, list items, cross-references.
#include <gtest/gtest.h>

#include <algorithm>

#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "statistics/Statistics.h"
#include "statistics/StatsFixture.h"
#include "support/HardLinks.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {

const tsElementStats* Rec(const std::vector<tsElementStats>& v, const tcElement* e) {
  for (const tsElementStats& r : v)
    if (r.pElement == e) return &r;
  return nullptr;
}

int Pos(const std::vector<tsElementStats>& v, const tcElement* e) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].pElement == e) return static_cast<int>(i);
  return -1;
}

struct tsCalc {
  tsDocStats ds;
  std::vector<tsElementStats> el;
  int nodes = 0, total = 0;
  tsCalc(tsStatsFixture& f, bool extended, bool sectionScope = true) {
    statsCalc(f.doc.GetDictionary(), f.secA, sectionScope ? f.secA : nullptr, ds, el, extended, nodes, total);
  }
};

}  // namespace

TEST(StatsCalc, SectionScopeAgainstTheWholeDocument) {
  tsStatsFixture f;
  tsCalc c(f, true);
  // Root and section types never get a record; every other type does, in
  // structure order, and every child vector spans them all.
  for (const tsElementStats& r : c.el) {
    EXPECT_NE(1u, r.pElement->GetID());
    EXPECT_NE(2u, r.pElement->GetID());
    EXPECT_EQ(c.el.size(), r.aChild.size());
    EXPECT_EQ(static_cast<size_t>(r.pElement->GetNumAttributes()), r.aAttr.size());
  }
  EXPECT_EQ(static_cast<size_t>(f.doc.GetDTD()->GetNumElements() - 2), c.el.size());
  EXPECT_EQ(c.el.size(), c.ds.aElementOrder.size());

  const tsElementStats* term = Rec(c.el, f.term);
  ASSERT_TRUE(term);
  EXPECT_EQ(3u, term->nCount);       // section A: 2 + 1
  EXPECT_EQ(4u, term->nCountTotal);  // section B adds 1
  const tsElementStats* entry = Rec(c.el, f.doc.GetDTD()->GetElementByID(4));
  EXPECT_EQ(2u, entry->nCount);
  EXPECT_EQ(3u, entry->nCountTotal);
  // Section A has no Note; B has one.
  EXPECT_EQ(0u, Rec(c.el, f.note)->nCount);
  EXPECT_EQ(1u, Rec(c.el, f.note)->nCountTotal);

  // Nodes: the root plus both sections' subtrees.
  int a = 0, b = 0;
  std::vector<tcNode*> sub;
  f.secA->GetAllDescendants(sub);
  a = static_cast<int>(sub.size());
  sub.clear();
  f.secB->GetAllDescendants(sub);
  b = static_cast<int>(sub.size());
  EXPECT_EQ(a, c.nodes);
  EXPECT_EQ(1 + a + b, c.total);

  // Text: two text nodes in A, one in B; one error node in A.
  EXPECT_EQ(2u, c.ds.nText);
  EXPECT_EQ(3u, c.ds.nTextTotal);
  EXPECT_EQ(1u, c.ds.nError);
  EXPECT_EQ(1u, c.ds.nErrorTotal);
  EXPECT_EQ(1, c.ds.mapErrorTypes.at(7));
  EXPECT_EQ(1u, c.ds.nCDATA);

  // Children of the entry by type: in A one entry has 2 Terms, one has 1;
  // in B the entry has 1 Term and a Note.
  const tsChildStats& terms = entry->aChild[static_cast<size_t>(Pos(c.ds.aElementOrder, f.term))];
  EXPECT_EQ(2u, terms.nParents);
  EXPECT_EQ(3u, terms.nParentsTotal);
  EXPECT_EQ((tcStatsCountMap{{1, 1}, {2, 1}}), terms.Map);
  EXPECT_EQ((tcStatsCountMap{{1, 2}, {2, 1}}), terms.MapAll);
  // A key seen only outside the scope reads 0 in the scope map.
  const tsChildStats& notes = entry->aChild[static_cast<size_t>(Pos(c.ds.aElementOrder, f.note))];
  EXPECT_EQ((tcStatsCountMap{{1, 0}}), notes.Map);
  EXPECT_EQ((tcStatsCountMap{{1, 1}}), notes.MapAll);
  EXPECT_EQ(0u, notes.nParents);
  EXPECT_EQ(1u, notes.nParentsTotal);
  // Children of any kind, and the copy in the computation order.
  EXPECT_EQ((tcStatsCountMap{{2, 1}, {3, 1}}), entry->mapNumChildren);
  EXPECT_EQ(entry->mapNumChildren, c.ds.aElementOrder[static_cast<size_t>(Pos(c.el, entry->pElement))].mapNumChildren);
  EXPECT_EQ(2u, term->nNumText);
  EXPECT_EQ(1u, term->nNumCDATA);
}

TEST(StatsCalc, PlainModeCountsInstancesReferencesAndTextOnly) {
  tsStatsFixture f;
  tsCalc c(f, false);
  const tsElementStats* term = Rec(c.el, f.term);
  EXPECT_EQ(3u, term->nCount);
  EXPECT_EQ(4u, term->nCountTotal);
  EXPECT_TRUE(term->mapNumChildren.empty());
  for (const tsChildStats& s : term->aChild) EXPECT_TRUE(s.MapAll.empty() && s.nParentsTotal == 0);
  for (const tsAttrStats& a : term->aAttr) EXPECT_EQ(0u, a.nCountTotal);
  EXPECT_EQ(2u, c.ds.nText);
  // Cross-references: type 0 and every structure type are keys even unused.
  const tcDTD* dtd = f.doc.GetDTD();
  ASSERT_GT(dtd->GetNumCrossRefTypes(), 0);
  for (const tsRefStats* r : {&c.ds.refs, &c.ds.refsTotal}) {
    EXPECT_EQ(1u, r->mapTypes.count(0));
    for (int i = 0; i < dtd->GetNumCrossRefTypes(); ++i)
      EXPECT_EQ(1u, r->mapTypes.count(dtd->GetCrossRefTypeByIndex(i)->GetID()));
  }
  EXPECT_EQ(1, c.ds.refs.mapTypes.at(f.refType));
  EXPECT_EQ(2, c.ds.refsTotal.mapTypes.at(f.refType));
  EXPECT_EQ((tcStatsCountMap{{1, 1}}), c.ds.refs.mapNumRefs);
  EXPECT_EQ((tcStatsCountMap{{1, 2}}), c.ds.refsTotal.mapNumRefs);
}

TEST(StatsCalc, SubtreeScopeHasNoOtherNodes) {
  tsStatsFixture f;
  tsCalc c(f, true, false);  // no section: the scope node's subtree only
  EXPECT_EQ(3u, Rec(c.el, f.term)->nCount);
  EXPECT_EQ(3u, Rec(c.el, f.term)->nCountTotal);
  EXPECT_EQ(c.nodes, c.total);
  // A section that is not one of the root's: everything is outside.
  const tNodePtr<tcLanguage> strayOwner(new tcLanguage);
  tcLanguage& stray = *strayOwner;
  tsDocStats ds;
  std::vector<tsElementStats> el;
  int nodes = 0, total = 0;
  statsCalc(f.doc.GetDictionary(), nullptr, &stray, ds, el, false, nodes, total);
  EXPECT_EQ(0, nodes);
  EXPECT_EQ(0u, Rec(el, f.term)->nCount);
  EXPECT_EQ(4u, Rec(el, f.term)->nCountTotal);
}

TEST(StatsCalc, ListItemsAndAttributeValues) {
  tsStatsFixture f;
  tsCalc c(f, true);
  const tsElementStats* term = Rec(c.el, f.term);
  auto attr = [&](const tcAttribute* a) -> const tsAttrStats& {
    return term->aAttr[static_cast<size_t>(f.term->FindAttributeIndex(a))];
  };
  // pos (single list): noun twice in A, verb once in B; one Term in A has none.
  EXPECT_EQ(2u, attr(f.pos).nCount);
  EXPECT_EQ(3u, attr(f.pos).nCountTotal);
  EXPECT_EQ((tcStatsCountMap{{static_cast<int>(f.noun), 2}}), attr(f.pos).mapListItems);
  EXPECT_EQ((tcStatsCountMap{{static_cast<int>(f.verb), 1}}), attr(f.pos).mapListItemsOther);
  // tags (multiple list): items counted one by one, and the number of items
  // per instance, 0 for an instance holding none.
  EXPECT_EQ((tcStatsCountMap{{static_cast<int>(f.noun), 1}, {static_cast<int>(f.verb), 1}}), attr(f.tags).mapListItems);
  EXPECT_EQ((tcStatsCountMap{{0, 2}, {2, 1}}), attr(f.tags).mapNumListItems);
  // num (integer with a list): the item whose text is the number.
  EXPECT_EQ((tcStatsCountMap{{static_cast<int>(f.seven), 1}}), attr(f.num).mapListItems);
}

TEST(StatsCalc, ListItemCountByAttributeType) {
  tsStatsFixture f;
  tcNode* t = f.doc.AllocateElement(f.term);
  tcStatsCountMap m;
  // A single list without an item counts nothing.
  tStatsCountListItems(m, t, f.pos);
  EXPECT_TRUE(m.empty());
  // A multiple list holding the none item counts it.
  t->SetAttributeRaw(f.tags, L"0");
  if (!t->GetAttributeListN(f.tags).empty()) {
    tStatsCountListItems(m, t, f.tags);
    EXPECT_EQ(1, tStatsGet(m, 0));
  }
  m.clear();
  t->SetAttributeI(f.num, 7);
  tStatsCountListItems(m, t, f.num);
  EXPECT_EQ((tcStatsCountMap{{static_cast<int>(f.seven), 1}}), m);
  m.clear();
  t->SetAttributeI(f.num, 9);  // no item has the text "9"
  tStatsCountListItems(m, t, f.num);
  EXPECT_TRUE(m.empty());
  tDeleteNode(t);
}

TEST(StatsCalc, PercentAndReset) {
  EXPECT_EQ(33, tStatsPercent(1, 3));
  EXPECT_EQ(66, tStatsPercent(2, 3));
  EXPECT_EQ(100, tStatsPercent(7, 7));
  EXPECT_EQ(0, tStatsPercent(5, 0));
  tsStatsFixture f;
  tsCalc c(f, true);
  tStatsResetDocStats(c.ds);
  EXPECT_EQ(0u, c.ds.nText + c.ds.nTextTotal + c.ds.nError + c.ds.nErrorTotal + c.ds.nCDATA + c.ds.nCDATATotal);
  EXPECT_TRUE(c.ds.aElementOrder.empty() && c.ds.mapErrorTypes.empty() && c.ds.refs.mapTypes.empty() &&
              c.ds.refsTotal.mapNumSenses.empty());
}

// The statistics text replacing a file with another name (a hard link)
// leaves that name the old file, and the reporter handed in is told.
TEST(StatsSaveText, AFileWithAnotherNameIsToldOf) {
  tsStatsFixture f;
  testsupport::TempDir dir;
  const testsupport::tsHardLinkedTarget linked(dir.file("Statistics.txt"), dir.file("other name"));
  tcTestReporter reporter;
  ASSERT_TRUE(tStatsSaveText(f.doc.GetDictionary(), f.secA, true, tFromUTF8(dir.file("Statistics.txt")), reporter));
  EXPECT_NE(testsupport::ReadFile(dir.file("Statistics.txt")).find("\t"), std::string::npos);
  linked.ExpectLeftAndTold(reporter);
}

// A field the user at work may not see counts nothing in the statistics,
// not even how many of its instances hold a value or how many items they
// hold: "limited", who may not see the terms' part of speech and tags, gets
// no counts of them, while "reader" gets those above; the number field
// counts the same for both.
TEST(StatsCalc, AFieldTheUserMayNotSeeCountsNothing) {
  tsStatsFixture f;
  ASSERT_NO_FATAL_FAILURE(tAddReaderAndLimited(f, {f.pos, f.tags}));
  tcUserManager* users = f.doc.GetUserManager();
  for (const wchar_t* name : {L"reader", L"limited"}) {
    SCOPED_TRACE(tToUTF8(name));
    users->Logoff();
    ASSERT_TRUE(users->Logon(name, L"pw"));
    const bool sees = std::wstring(name) == L"reader";
    tsCalc c(f, true);
    const tsElementStats* term = Rec(c.el, f.term);
    ASSERT_NE(nullptr, term);
    auto attr = [&](const tcAttribute* a) -> const tsAttrStats& {
      return term->aAttr[static_cast<size_t>(f.term->FindAttributeIndex(a))];
    };
    EXPECT_EQ(sees ? 2u : 0u, attr(f.pos).nCount);
    EXPECT_EQ(sees ? 3u : 0u, attr(f.pos).nCountTotal);
    EXPECT_EQ(sees, !attr(f.tags).mapNumListItems.empty());
    EXPECT_EQ((tcStatsCountMap{{static_cast<int>(f.seven), 1}}), attr(f.num).mapListItems) << "a field he may see";
  }
  users->Logoff();
  users->SetEnabled(false);
}
