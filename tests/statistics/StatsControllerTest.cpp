// The statistics pages' sibling-pattern filters built for a window, and
// which entries they pass.
#include <gtest/gtest.h>

#include <memory>

#include "fendcore/filter/MoreFilters.h"
#include "statistics/StatsController.h"
#include "statistics/StatsFixture.h"

namespace {

struct tsTarget : tiStatsFilterTarget {
  std::vector<std::unique_ptr<tcFilter>> filters;
  void TakeStatsFilter(tcFilter* f) override { filters.emplace_back(f); }
};

// The pattern filter of the element IDs, or the adjacent one of two
// classes and IDs.
bool Pattern(tcDocument* doc, tsTarget* target, std::vector<int> ids) {
  return tStatsFilterSiblingPattern(doc, target, ids);
}
bool Adjacent(tcDocument* doc, tsTarget* target, std::vector<int> n) {
  return tStatsFilterSiblingPatternAdjacent(doc, target, n[0], n[1], n[2], n[3]);
}

int Id(const tcElement* e) { return static_cast<int>(e->GetID()); }

}  // namespace

TEST(StatsController, SiblingPatternSets) {
  tsStatsFixture f;
  tsTarget t;
  // The element's own ID and 0 (a text sibling): the set holds the element alone.
  EXPECT_TRUE(Pattern(&f.doc, &t, {Id(f.term), 0}));
  ASSERT_EQ(1u, t.filters.size());
  auto* p = dynamic_cast<tcFilterSiblingPattern*>(t.filters[0].get());
  ASSERT_TRUE(p);
  EXPECT_EQ(std::set<tcElement*>{f.term}, p->m_Elements);
  // Term beside a Note: only b1.
  EXPECT_TRUE(Pattern(&f.doc, &t, {Id(f.term), Id(f.note)}));
  EXPECT_FALSE(t.filters[1]->Pass(f.a1, nullptr));
  EXPECT_TRUE(t.filters[1]->Pass(f.b1, nullptr));
  // No target to take the filter: nothing done, false.
  EXPECT_FALSE(Pattern(&f.doc, nullptr, {Id(f.term)}));
  EXPECT_FALSE(Adjacent(&f.doc, nullptr, {0, Id(f.term), 0, Id(f.term)}));
  EXPECT_EQ(2u, t.filters.size());
}

TEST(StatsController, AdjacentSiblings) {
  tsStatsFixture f;
  tsTarget t;
  const int refs = 6;
  Adjacent(&f.doc, &t, {0, Id(f.term), 0, refs});
  Adjacent(&f.doc, &t, {13, 0, 0, Id(f.extra)});
  Adjacent(&f.doc, &t, {0, 0, 0, Id(f.term)});  // a Term first under its parent
  Adjacent(&f.doc, &t, {0, Id(f.term), 0, Id(f.term)});
  ASSERT_EQ(4u, t.filters.size());
  auto* first = dynamic_cast<tcFilterSiblingPatternAdjacent*>(t.filters[0].get());
  ASSERT_TRUE(first);
  EXPECT_EQ((std::vector<std::pair<int, tcElement*>>{{0, f.term}, {0, f.doc.GetDTD()->GetElementByID(6)}}),
            first->m_Descriptors);
  auto* text = dynamic_cast<tcFilterSiblingPatternAdjacent*>(t.filters[1].get());
  EXPECT_EQ((std::pair<int, tcElement*>{13, nullptr}), text->m_Descriptors[0]);
  struct Case {
    size_t filter;
    bool a1, a2, b1;
  } cases[] = {{0, true, false, false}, {1, false, false, false}, {2, true, true, true}, {3, true, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.a1, t.filters[c.filter]->Pass(f.a1, nullptr)) << c.filter;
    EXPECT_EQ(c.a2, t.filters[c.filter]->Pass(f.a2, nullptr)) << c.filter;
    EXPECT_EQ(c.b1, t.filters[c.filter]->Pass(f.b1, nullptr)) << c.filter;
  }
}
