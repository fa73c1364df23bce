/*
 * Runs the automatic re-sorting of sibling nodes on small documents. A manager holds a
 * configuration per section, and the configuration holds an ordered list of comparers per element:
 * the first one decides and later ones break ties. The context passed to tAutoResortAll names the
 * set that collects changed entries and says whether nodes may really move. The tests compare the
 * order of children before and after, along with the changed flags.
 */
#include <gtest/gtest.h>

#include "../filter/DocFixture.h"
#include "fendcore/sort/AutoSort.h"

namespace {

class AutoSortTest : public DocFixture {
 protected:
  // An entry whose senses carry (gloss, level) pairs, with a text node
  // between the first two senses.
  tcEntry* Make(const std::wstring& hw, const std::vector<std::pair<std::wstring, std::wstring>>& senses) {
    tcEntry* e = AddEntry(hw);
    // The text node goes in right after the first sense, so it is child 1 and the remaining senses
    // start at child 2.
    for (size_t i = 0; i < senses.size(); ++i) {
      tcNode* s = AddSense(e, L"", senses[i].first);
      s->SetAttributeS(level, senses[i].second);
      if (i == 0) e->AddChildLast(doc.AllocateTextNodeWithValue(L"|"));
    }
    return e;
  }
  // The children as "gloss/level" texts, "|" for the text node.
  std::vector<std::wstring> Children(tcEntry* e) {
    std::vector<std::wstring> r;
    // A child without an element is taken to be a text node, which the cast relies on.
    for (tcNode* c : e->GetChildren())
      r.push_back(c->GetElement() ? c->GetAttributeS(gloss) + L"/" + c->GetAttributeS(level)
                                  : static_cast<tcText*>(c)->GetTextW());
    return r;
  }
};

TEST_F(AutoSortTest, ResortsConfiguredSiblingsStably) {
  tcEntry* a = Make(L"a", {{L"b", L"2"}, {L"a", L"10"}, {L"b", L"1"}, {L"a", L"9"}});
  // Already in order, so it must not show up among the changed entries; neither must the entry
  // without senses.
  tcEntry* sorted = Make(L"s", {{L"a", L"1"}, {L"b", L"1"}});
  tcEntry* plain = AddEntry(L"p");

  tcAutoSortManager manager;
  tcNodeAutoSortConfig* config = new tcNodeAutoSortConfig();
  tcNodeCmpAttr* byGloss = new tcNodeCmpAttr();
  byGloss->Init(gloss, static_cast<tcStrCmp*>(nullptr));
  config->AddElementCmp(sense, byGloss);
  manager.SetAutoSortConfig(section, config);
  EXPECT_EQ(manager.GetAutoSortConfig(section), config);
  ASSERT_NE(config->GetElemNodeCmps(sense), nullptr);
  EXPECT_EQ(config->GetElemNodeCmps(lemma), nullptr);

  // Dry run: the set is filled and nothing moves.
  std::set<tcEntry*> changed;
  tcAutoSortContext dry;
  dry.InitSortContext(&changed, true);
  tAutoResortAll(&doc, &manager, &dry);
  EXPECT_EQ(changed, (std::set<tcEntry*>{a}));
  EXPECT_EQ(Children(a), (std::vector<std::wstring>{L"b/2", L"|", L"a/10", L"b/1", L"a/9"}));
  EXPECT_FALSE(a->HasChanged());

  // Real run: equal glosses keep their order; the text node keeps its slot.
  changed.clear();
  tcAutoSortContext real;
  real.InitSortContext(&changed, false);
  real.m_bIncludeEntriesWithoutElement = true;
  tAutoResortAll(&doc, &manager, &real);
  EXPECT_EQ(changed, (std::set<tcEntry*>{a}));
  // Sorted by gloss alone, b/2, a/10, b/1, a/9 becomes a/10, a/9, b/2, b/1. These fill slots 0, 2,
  // 3 and 4 around the text node in slot 1.
  EXPECT_EQ(Children(a), (std::vector<std::wstring>{L"a/10", L"|", L"a/9", L"b/2", L"b/1"}));
  EXPECT_TRUE(a->HasChanged());
  EXPECT_FALSE(sorted->HasChanged());
  EXPECT_FALSE(plain->HasChanged());
  EXPECT_TRUE(doc.IsDirty());

  // A second key: level, compared as a number.
  tcNodeCmpAttr* byLevel = new tcNodeCmpAttr();
  byLevel->Init(level, static_cast<tcStrCmp*>(nullptr));
  // The manager already holds this configuration, so the new comparer counts from the next run on.
  // It puts 9 before 10, where comparing as text would do the opposite.
  config->AddElementCmp(sense, byLevel);
  tAutoResortAll(&doc, &manager, &real);
  EXPECT_EQ(Children(a), (std::vector<std::wstring>{L"a/9", L"|", L"a/10", L"b/1", L"b/2"}));
  const std::vector<tcNodeCmp*>& cmps = *config->GetElemNodeCmps(sense);
  // Child 1 is the text node, so this compares a/9 with a/10: the glosses tie and the level
  // decides.
  EXPECT_LT(tNodeCmpHelper(a->GetChild(0), a->GetChild(2), cmps), 0);
  EXPECT_EQ(tNodeCmpHelper(a->GetChild(0), a->GetChild(0), cmps), 0);
}

TEST_F(AutoSortTest, QueryComparerAndSectionsWithoutConfiguration) {
  tcEntry* a = Make(L"a", {{L"z", L"1"}, {L"y", L"2"}});
  tcAutoSortManager manager;
  std::set<tcEntry*> changed;
  tcAutoSortContext ctx;
  ctx.InitSortContext(&changed, false);
  tAutoResortAll(&doc, &manager, &ctx);  // no configuration: nothing happens
  EXPECT_TRUE(changed.empty());

  tcNodeAutoSortConfig* config = new tcNodeAutoSortConfig();
  tcNodeCmpQuery* q = new tcNodeCmpQuery();
  q->Init(L"@Gloss", static_cast<tcStrCmp*>(nullptr));
  config->AddElementCmp(sense, q);
  config->AddElementCmp(nullptr, new tcNodeCmpQuery());  // refused and freed
  manager.SetAutoSortConfig(section, config);
  tAutoResortAll(&doc, &manager, &ctx);
  EXPECT_EQ(Children(a), (std::vector<std::wstring>{L"y/2", L"|", L"z/1"}));

  // The document's own manager lives until it is deleted.
  tcAutoSortManager* docManager = tGetDocAutoSortManager(&doc);
  // A second call hands back the same manager instead of making another.
  EXPECT_EQ(tGetDocAutoSortManager(&doc), docManager);
  tDeleteDocAutoSortManager(&doc);
  EXPECT_EQ(tGetDocAutoSortManager(nullptr), nullptr);
}

}  // namespace
