// Numbers for objects that nodes refer to: given, looked up, taken back and
// given again, and what nodes see of them through documents that come and go.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "fendcore/base/ObjectNumbers.h"
#include "tests/fendcore/model/ModelFixture.h"
#include "tests/support/Sanitizers.h"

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
  tNodePtr<tcNode> floatingOwner(floating), floatingTextOwner(floatingText);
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

// Nodes a database load makes carry no ID (its text nodes): they name the
// document they joined, those taken out of its tree stop naming it when it
// goes, and a node of another document made in the block of one deleted
// before keeps naming its own.
// A document made where a closed one was, at its address and under its
// freed number, is still told apart from it: by its serial, which no two
// documents of a run share (what work that outlives its document, such as
// a document server's late save, knows its document by).
TEST(ObjectNumbers, ADocumentMadeWhereAClosedOneWasHasAnotherSerial) {
  void* storage = ::operator new(sizeof(tcDocument));
  auto* first = new (storage) tcDocument();
  const uint32_t number = first->GetNumber();
  const uint64_t serial = first->GetSerial();
  first->~tcDocument();
  auto* second = new (storage) tcDocument();
  EXPECT_EQ(static_cast<void*>(second), storage);
  EXPECT_EQ(number, second->GetNumber()) << "the freed number was not given again";
  EXPECT_NE(serial, second->GetSerial());
  EXPECT_NE(0u, second->GetSerial());
  second->~tcDocument();
  ::operator delete(storage);
}

TEST(ObjectNumbers, LoadedNodesWithoutIDsNameTheirDocumentUntilItGoes) {
  tsModelFixture other;
  auto gone = std::make_unique<tsModelFixture>();
  tcEntry* entry = gone->NewEntry(L"loaded");
  // Enough texts to fill several pages of the document's set of them.
  const int kTexts = 100000;
  tcNode* holder = tcDocument::NewLoadedNode(gone->sense->GetClass(), gone->sense->GetNumber(), 0);
  std::vector<tcText*> texts;
  for (int i = 0; i < kTexts; ++i) {
    auto* t = static_cast<tcText*>(tcDocument::NewLoadedNode(NODE_TEXTNODE, 0, 0));
    t->SetText(L"t" + std::to_wstring(i));
    holder->AddChildLast(t);
    texts.push_back(t);
  }
  std::vector<tcNode*> taken;
  gone->doc.JoinLoadedTree(holder, taken);
  EXPECT_TRUE(taken.empty());
  entry->AddChildLast(holder);
  ASSERT_EQ(holder->GetDoc(), &gone->doc);
  int naming = 0;
  for (tcText* t : texts) naming += t->GetDoc() == &gone->doc;
  EXPECT_EQ(naming, kTexts);

  // Every 997th text taken out and kept; the one after it deleted.
  std::vector<tNodePtr<tcNode>> floating;
  std::set<const void*> freed;
  for (int i = 0; i + 1 < kTexts; i += 997) {
    texts[i]->RemoveNode();
    floating.emplace_back(texts[i]);
    freed.insert(texts[i + 1]);
    gone->doc.DeleteTreeFromMem(texts[i + 1]);
  }
  for (const auto& f : floating) ASSERT_EQ(f->GetDoc(), &gone->doc);

  // The other document's loaded texts take the freed blocks.
  std::vector<tNodePtr<tcNode>> others;
  int reused = 0;
  for (size_t i = 0; i < 2 * freed.size(); ++i) {
    tcNode* t = tcDocument::NewLoadedNode(NODE_TEXTNODE, 0, 0);
    other.doc.JoinLoadedTree(t, taken);
    reused += static_cast<int>(freed.count(t));
    others.emplace_back(t);
  }
  // Built with the address sanitizer every block is a heap block of its own,
  // and the sanitizer holds freed ones back: none is made again there.
  if (!testsupport::kAddressSanitizer)
    ASSERT_GT(reused, 0) << "no block of a deleted text was made again: the case is not shown";
  EXPECT_TRUE(taken.empty());

  gone.reset();
  for (const auto& f : floating) EXPECT_EQ(f->GetDoc(), nullptr);
  naming = 0;
  for (const auto& o : others) naming += o->GetDoc() == &other.doc;
  EXPECT_EQ(naming, static_cast<int>(others.size()));
  // Deleted while they name it, the other document's forget them.
  others.clear();
  floating.clear();
}
