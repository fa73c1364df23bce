// Numbers for objects that nodes refer to: given, looked up, taken back and
// given again, and what nodes see of them through documents that come and go.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "fendcore/base/ObjectNumbers.h"
#include "tests/fendcore/model/ModelFixture.h"

namespace {
tcObjectNumbers g_Table;  // at namespace scope, as the program's are
}

TEST(ObjectNumbers, NumbersNameTheirObjectsAndAreGivenAgainOnceFree) {
  int objects[6] = {};
  std::vector<uint32_t> n;
  for (int& o : objects) n.push_back(g_Table.Add(&o));
  EXPECT_EQ(g_Table.Get(0), nullptr) << "0 names no object";
  std::set<uint32_t> distinct(n.begin(), n.end());
  EXPECT_EQ(distinct.size(), n.size());
  EXPECT_EQ(distinct.count(0), 0u);
  for (size_t i = 0; i < n.size(); ++i) EXPECT_EQ(g_Table.Get(n[i]), &objects[i]);

  // Taken back: it names nothing, and the next objects get the freed
  // numbers (the last freed first) before any new one.
  g_Table.Remove(n[1]);
  g_Table.Remove(n[4]);
  EXPECT_EQ(g_Table.Get(n[1]), nullptr);
  EXPECT_EQ(g_Table.Get(n[4]), nullptr);
  int later[3] = {};
  EXPECT_EQ(g_Table.Add(&later[0]), n[4]);
  EXPECT_EQ(g_Table.Add(&later[1]), n[1]);
  const uint32_t fresh = g_Table.Add(&later[2]);
  EXPECT_EQ(distinct.count(fresh), 0u);
  EXPECT_EQ(g_Table.Get(n[4]), &later[0]);
  EXPECT_EQ(g_Table.Get(n[1]), &later[1]);
  EXPECT_EQ(g_Table.Get(n[0]), &objects[0]);
  g_Table.Remove(0);  // nothing happens
  for (uint32_t k : {n[0], n[1], n[2], n[3], n[4], n[5], fresh}) g_Table.Remove(k);

  // Given on several threads at once: each number once.
  std::vector<std::vector<uint32_t>> got(4);
  std::vector<std::thread> threads;
  for (auto& g : got)
    threads.emplace_back([&g] {
      for (int i = 0; i < 1000; ++i) g.push_back(g_Table.Add(&g));
    });
  for (std::thread& t : threads) t.join();
  std::set<uint32_t> all;
  for (auto& g : got)
    for (uint32_t k : g) {
      EXPECT_TRUE(all.insert(k).second) << k;
      EXPECT_EQ(g_Table.Get(k), &g);
    }
  for (uint32_t k : all) g_Table.Remove(k);
}

// A node names its document and element type by number. When a document
// goes, nodes still floating name no document, also once a new document
// has taken its number; nodes of a document that stays keep theirs.
TEST(ObjectNumbers, NodesNameTheirDocumentAndElementTypeWhileBothLive) {
  tsModelFixture kept;
  tcEntry* keptEntry = kept.NewEntry(L"kept");
  auto gone = std::make_unique<tsModelFixture>();
  tcNode* floating = gone->doc.AllocateElement(gone->sense);
  tcNode* floatingText = gone->doc.AllocateTextNodeWithValue(L"text");
  std::unique_ptr<tcNode> floatingOwner(floating), floatingTextOwner(floatingText);
  EXPECT_EQ(floating->GetDoc(), &gone->doc);
  EXPECT_EQ(floating->GetElement(), gone->sense);
  EXPECT_EQ(floatingText->GetDoc(), &gone->doc);
  gone.reset();
  EXPECT_EQ(floating->GetDoc(), nullptr);
  EXPECT_EQ(floatingText->GetDoc(), nullptr);

  tsModelFixture next;  // takes the freed number
  EXPECT_NE(next.doc.GetNumber(), 0u);
  EXPECT_NE(next.doc.GetNumber(), kept.doc.GetNumber());
  EXPECT_EQ(floating->GetDoc(), nullptr);
  EXPECT_EQ(floatingText->GetDoc(), nullptr);
  // The gone document's element type numbers went to the next one's types:
  // a floating node names none of them.
  EXPECT_EQ(floating->GetElement(), nullptr);
  EXPECT_EQ(floatingText->GetElement(), nullptr);
  EXPECT_EQ(keptEntry->GetDoc(), &kept.doc);
  EXPECT_EQ(keptEntry->GetElement(), kept.lemma);

  // A node given another element type names it; none names none.
  tcNode* n = next.doc.AllocateElement(next.sense);
  EXPECT_EQ(n->GetElement(), next.sense);
  EXPECT_EQ(n->GetElementTypeID(), next.sense->GetID());
  n->SetElement(next.ex);
  EXPECT_EQ(n->GetElement(), next.ex);
  n->SetElement(nullptr);
  EXPECT_EQ(n->GetElement(), nullptr);
  EXPECT_EQ(n->GetElementTypeID(), 0u);
  n->SetElement(next.sense);
  next.doc.DeleteTreeFromMem(n);
}
