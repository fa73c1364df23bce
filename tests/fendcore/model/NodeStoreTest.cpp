// The node store's blocks and the compact holders built on them: packed
// values, node lists, blocks of every size made and freed on several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fendcore/model/Node.h"
#include "fendcore/model/NodeCompact.h"
#include "fendcore/model/NodeStore.h"
#include "tests/fendcore/io/IOFixture.h"
#include "tests/support/Sanitizers.h"

#ifdef NOMYRA_TEST_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

std::string Bytes(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = (char)(unsigned char)((i * 131 + (size_t)seed * 7 + 1) & 0xFF);
  return s;
}

// Under the thread and address sanitizers their shadow of every page
// touched stays resident (and the address sanitizer holds freed heap blocks
// back for a while), so what this process holds says nothing of the store.
constexpr bool kResidentShowsTheStore = !testsupport::kThreadSanitizer && !testsupport::kAddressSanitizer;

// Resident bytes of this process.
size_t Resident() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return (size_t)resident * 4096;
}

// A block of the store filled with one byte, to tell whether anything
// else wrote into it.
struct tsFilledBlock {
  unsigned char* p;
  size_t n;
  unsigned char fill;
};
tsFilledBlock MakeFilled(std::mt19937& rng, size_t n) {
  unsigned char* p = static_cast<unsigned char*>(tNodeStoreAllocate(n));
  const unsigned char fill = (unsigned char)(rng() % 255 + 1);
  std::memset(p, fill, n);
  return {p, n, fill};
}
// The bytes of the blocks that no longer hold their fill.
size_t Changed(const std::vector<tsFilledBlock>& blocks) {
  size_t bad = 0;
  for (const tsFilledBlock& b : blocks)
    for (size_t i = 0; i < b.n; ++i) bad += b.p[i] != b.fill;
  return bad;
}

}  // namespace

// Blocks freed, as when a large document closes, give their memory back to
// the system: no more than the few megabytes the store keeps for reuse stay.
// The test's own list of the blocks is written before the first figure and
// kept past the last: grown and freed between them, it was counted as the
// store's wherever the heap kept its freed memory (below thresholds that
// earlier frees of the process raise).
TEST(NodeStore, FreedBlocksGiveTheirMemoryBack) {
  if (!kResidentShowsTheStore) GTEST_SKIP() << "resident memory includes the sanitizer's shadow";
  std::vector<void*> blocks(600000);  // about 60 MiB of blocks
  const size_t before = Resident();
  ASSERT_GT(before, 0u);
  for (void*& p : blocks) {
    p = tNodeStoreAllocate(104);
    std::memset(p, 1, 104);
  }
  const size_t full = Resident();
  EXPECT_GT(full, before + (size_t)50 * 1024 * 1024);
  for (void* p : blocks) tNodeStoreFree(p, 104);
  EXPECT_LT(Resident(), before + (size_t)8 * 1024 * 1024)
      << "resident before " << before << ", full " << full;
}

// Blocks made on one thread and freed on another, while the first one still
// makes more and after it ended, keep their bytes and give their memory back.
// The lists of the blocks are written before the first figure and kept past
// the last, as above.
TEST(NodeStore, BlocksFreedOnAnotherThreadKeepTheirBytesAndGiveTheirMemoryBack) {
  std::vector<char*> blocks(600000), mine(20000);  // about 60 MiB of blocks, and 2 MiB
  const size_t before = Resident();
  ASSERT_GT(before, 0u);
  std::thread maker([&] {
    for (size_t i = 0; i < blocks.size(); ++i) {
      char* p = static_cast<char*>(tNodeStoreAllocate(104));
      std::memset(p, (char)(i & 0x7F), 104);
      blocks[i] = p;
    }
  });
  maker.join();
  // While another thread frees every other block, this one makes blocks of
  // the same size (reusing those freed) and checks the rest.
  std::thread freer([&] {
    for (size_t i = 0; i < blocks.size(); i += 2) tNodeStoreFree(blocks[i], 104);
  });
  for (char*& p : mine) {
    p = static_cast<char*>(tNodeStoreAllocate(104));
    std::memset(p, 0xFF, 104);
  }
  freer.join();
  bool kept = true;
  for (size_t i = 1; i < blocks.size(); i += 2)
    for (size_t b = 0; b < 104; ++b)
      if (blocks[i][b] != (char)(i & 0x7F)) kept = false;
  EXPECT_TRUE(kept) << "a block still in use was handed out again";
  for (size_t i = 1; i < blocks.size(); i += 2) tNodeStoreFree(blocks[i], 104);
  for (char* p : mine) tNodeStoreFree(p, 104);
  if (kResidentShowsTheStore)
    EXPECT_LT(Resident(), before + (size_t)8 * 1024 * 1024) << "resident before " << before;
}

// A block of the store's slabs is named by a 32-bit handle that gives its
// address back, whichever thread made it and whatever its size; anything
// else (heap blocks over 256 bytes, objects the store never made, null)
// has none. With AddressSanitizer every block is a heap block, so none has.
TEST(NodeStore, HandlesNameTheStoresBlocksAndNothingElse) {
  constexpr bool kSlabs =
#ifdef NOMYRA_TEST_ADDRESS_SANITIZER
      false;
#else
      true;
#endif
  struct tsBlock {
    size_t bytes;
    bool otherThread;
  };
  std::vector<tsBlock> cases;
  for (size_t bytes = 8; bytes <= 256; bytes += 8) cases.push_back({bytes, false});
  for (size_t bytes : {16, 72, 256}) cases.push_back({bytes, true});
  std::vector<std::pair<void*, size_t>> made;
  std::set<uint32_t> handles;
  for (const tsBlock& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + (c.otherThread ? " bytes, made on another thread" : " bytes"));
    void* p = nullptr;
    if (c.otherThread) {
      std::thread t([&] { p = tNodeStoreAllocate(c.bytes); });
      t.join();
    } else {
      p = tNodeStoreAllocate(c.bytes);
    }
    made.emplace_back(p, c.bytes);
    const uint32_t h = tNodeStoreHandle(p);
    if (!kSlabs) {
      EXPECT_EQ(h, 0u);
      continue;
    }
    ASSERT_NE(h, 0u);
    EXPECT_EQ(tNodeStoreBlockAt(h), p);
    EXPECT_TRUE(handles.insert(h).second) << "a handle names two blocks";
  }
  // Many blocks, as a large document has: each keeps its own handle.
  std::vector<void*> many;
  for (int i = 0; i < 20000; ++i) {
    many.push_back(tNodeStoreAllocate(72));
    const uint32_t h = tNodeStoreHandle(many.back());
    if (!kSlabs) continue;
    ASSERT_EQ(tNodeStoreBlockAt(h), many.back()) << i;
    ASSERT_TRUE(handles.insert(h).second) << i;
  }
  void* big = tNodeStoreAllocate(257);
  void* heap = std::malloc(64);
  int onStack = 0;
  EXPECT_EQ(tNodeStoreHandle(big), 0u);
  EXPECT_EQ(tNodeStoreHandle(heap), 0u);
  EXPECT_EQ(tNodeStoreHandle(&onStack), 0u);
  EXPECT_EQ(tNodeStoreHandle(nullptr), 0u);
  std::free(heap);
  tNodeStoreFree(big, 257);
  for (void* p : many) tNodeStoreFree(p, 72);
  for (auto& [p, bytes] : made) tNodeStoreFree(p, bytes);
}

TEST(NodeStore, PackedValueHoldsEveryLengthAndGrowsByAppending) {
  // Lengths around the inside room (11), the slab sizes (256) and beyond.
  for (size_t n : {0, 1, 10, 11, 12, 13, 100, 255, 256, 257, 1000, 4096, 70000}) {
    SCOPED_TRACE(n);
    const std::string want = Bytes(n, (int)n);
    tcPackedValue v(want);
    EXPECT_EQ(v.view(), want);
    EXPECT_EQ(v.size(), n);
    EXPECT_EQ(v.empty(), n == 0);
    EXPECT_EQ(v.BlockBytes() == 0, n <= tcPackedValue::kInline);

    tcPackedValue copy(v);
    tcPackedValue moved(std::move(copy));
    EXPECT_EQ(moved.view(), want);
    EXPECT_TRUE(copy.empty());
    copy = moved;
    EXPECT_EQ(copy.view(), want);

    // Built in runs of every size from 1 to 7 bytes, as text arrives.
    tcPackedValue built;
    for (size_t at = 0, step = 1; at < n; at += step, step = step % 7 + 1)
      built.Append(std::string_view(want).substr(at, step));
    EXPECT_EQ(built.view(), want);

    // Set from a piece of itself: longer to shorter, across the inside room.
    tcPackedValue self(want);
    self.Assign(self.view().substr(n / 3));
    EXPECT_EQ(self.view(), want.substr(n / 3));
    self.Assign(self.view().substr(0, 5 < self.size() ? 5 : self.size()));
    EXPECT_EQ(self.view(), want.substr(n / 3, 5));
    self.Append(self.view());
    EXPECT_EQ(self.view(), want.substr(n / 3, 5) + want.substr(n / 3, 5));
  }
}

TEST(NodeStore, NodeListKeepsValuesThroughInsertsErasesAndGrowth) {
  std::mt19937 rng(7);
  tcAttrValueList list;
  std::vector<std::pair<uint32_t, std::string>> model;
  for (int step = 0; step < 4000; ++step) {
    const size_t op = rng() % 10;
    if (op < 6 || model.empty()) {
      // Short values inside the holder and long ones in blocks of their own,
      // moved with the list when it grows.
      const std::string value = Bytes(rng() % 3 ? rng() % 12 + 1 : rng() % 400 + 12, step);
      const size_t at = rng() % (model.size() + 1);
      list.insert(list.begin() + at, tsAttrValue{(uint32_t)step, tcPackedValue(value)});
      model.insert(model.begin() + (long)at, {(uint32_t)step, value});
    } else if (op < 9) {
      const size_t at = rng() % model.size();
      list.erase(list.begin() + at);
      model.erase(model.begin() + (long)at);
    } else {
      list.push_back(list.front());  // an element of the list itself
      model.push_back(model.front());
    }
    ASSERT_EQ(list.size(), model.size());
  }
  for (size_t i = 0; i < model.size(); ++i) {
    EXPECT_EQ(list[i].id, model[i].first);
    EXPECT_EQ(list[i].packed.view(), model[i].second);
  }
  const std::vector<tsAttrValue> copied = list;
  ASSERT_EQ(copied.size(), model.size());
  EXPECT_EQ(copied.back().packed.view(), model.back().second);
}

TEST(NodeStore, ChildListKeepsItsNodesInAndOutOfItsOwnBytes) {
  // A list of one child keeps it in the list's own bytes and moves it into a
  // block when it grows (and back when it shrinks to fit): every way in and
  // out of one element, against a plain vector.
  std::mt19937 rng(11);
  tcChildList list;
  std::vector<tcNode*> model;
  auto node = [](uintptr_t n) { return reinterpret_cast<tcNode*>(n * 16); };
  for (int step = 1; step < 6000; ++step) {
    const size_t op = rng() % 12;
    if (op < 5 || model.empty()) {
      const size_t at = rng() % (model.size() + 1);
      list.insert(list.begin() + at, node(step));
      model.insert(model.begin() + (long)at, node(step));
    } else if (op < 8) {
      const size_t at = rng() % model.size();
      list.erase(list.begin() + at);
      model.erase(model.begin() + (long)at);
    } else if (op == 8) {
      list.push_back(list.front());  // an element of the list itself
      model.push_back(model.front());
    } else if (op == 9) {
      list.pop_back();
      model.pop_back();
    } else if (op == 10) {
      list.shrink_to_fit();
      ASSERT_EQ(list.capacity(), model.size());
    } else if (rng() % 8 == 0) {
      list.resize(model.size() > 2 ? 1 : 0);
      model.resize(model.size() > 2 ? 1 : 0);
    }
    ASSERT_EQ(list.size(), model.size()) << "step " << step;
    ASSERT_TRUE(std::equal(list.begin(), list.end(), model.begin())) << "step " << step;
  }
  list.clear();
  list.reserve(1);
  list.emplace_back(node(1));
  EXPECT_EQ(list.back(), node(1));
  list.reserve(3);
  list.push_back(node(2));
  EXPECT_EQ(list.ToVector(), (std::vector<tcNode*>{node(1), node(2)}));
  EXPECT_GE(list.capacity(), 3u);
  // One child is the list itself; a null one (never held alone, it would
  // read as none) and any second go to a block with the list's counts.
  for (tcNode* first : {node(5), static_cast<tcNode*>(nullptr)}) {
    tcChildList one;
    one.push_back(first);
    EXPECT_EQ(one.size(), 1u);
    EXPECT_EQ(one.front(), first);
    EXPECT_EQ(one.BlockBytes() == 0, first != nullptr);
    one.push_back(node(6));
    one.insert(one.begin(), node(7));
    EXPECT_EQ(one.ToVector(), (std::vector<tcNode*>{node(7), first, node(6)}));
    one.erase(one.begin(), one.begin() + 2);
    one.shrink_to_fit();
    EXPECT_EQ(one.BlockBytes(), 0u);
    EXPECT_EQ(one.ToVector(), (std::vector<tcNode*>{node(6)}));
    one.pop_back();
    EXPECT_TRUE(one.empty());
    one.resize(2);  // made null
    EXPECT_EQ(one.ToVector(), (std::vector<tcNode*>{nullptr, nullptr}));
  }
}

TEST(NodeStore, AttributeListKeepsOneValueInsideAndMoreInABlock) {
  // Every way into and out of one value held in the list's own bytes,
  // against a plain vector: values short and long (a long one's block moves
  // with it), IDs from 0 to those whose top byte a list in block form uses
  // to tell itself apart (such a value always goes to a block).
  const uint32_t ids[] = {0, 1, 2, 0x00FFFFFFu, 0x7FFFFFFFu, 0xFEFFFFFFu, 0xFF000000u, 0xFFFFFFFFu};
  auto marked = [](uint32_t id) { return (id >> 24) == 0xFF; };
  std::mt19937 rng(13);
  tcAttrValueList list;
  std::vector<std::pair<uint32_t, std::string>> model;
  for (int step = 1; step < 8000; ++step) {
    const size_t op = rng() % 14;
    const uint32_t id = ids[rng() % 8];
    const std::string value = Bytes(rng() % 3 ? rng() % 12 + 1 : rng() % 300 + 12, step);
    if (op < 4 || model.empty()) {
      const size_t at = rng() % (model.size() + 1);
      list.insert(list.begin() + at, tsAttrValue{id, tcPackedValue(value)});
      model.insert(model.begin() + (long)at, {id, value});
    } else if (op < 6) {
      list.push_back(tsAttrValue{id, tcPackedValue(value)});
      model.push_back({id, value});
    } else if (op < 9) {
      const size_t at = rng() % model.size();
      list.erase(list.begin() + at);
      model.erase(model.begin() + (long)at);
    } else if (op == 9) {
      list.push_back(list.front());  // a value of the list itself
      model.push_back(model.front());
    } else if (op == 10) {
      list.pop_back();
      model.pop_back();
    } else if (op == 11) {
      list.shrink_to_fit();
      // One value goes inside unless its ID is marked; more stay in a block
      // of their own size.
      const bool inside = model.size() == 1 && !marked(model[0].first);
      if (model.size() < 32)  // a longer list's block holds the hash of its IDs too
        EXPECT_EQ(list.BlockBytes(), inside ? 0 : model.size() * sizeof(tsAttrValue)) << "step " << step;
    } else if (op == 12) {
      list.front().packed = value;  // replaced where it lies
      model.front().second = value;
    } else {
      // Cut back to none or one, or emptied, now and then kept so for a while.
      const size_t keep = rng() % 4 == 0 ? 0 : 1;
      if (keep == 0) {
        list.clear();
        model.clear();
      } else if (model.size() > 1) {
        list.resize(keep);
        model.resize(keep);
      }
    }
    ASSERT_EQ(list.size(), model.size()) << "step " << step;
    ASSERT_GE(list.capacity(), list.size()) << "step " << step;
    for (size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(list[i].id, model[i].first) << "step " << step << " value " << i;
      ASSERT_EQ(list[i].packed.view(), model[i].second) << "step " << step << " value " << i;
    }
  }
  // A list made one value at a time through the room steps and emptied
  // again, from the back and from the front: the first value alone is inside.
  for (bool fromFront : {false, true}) {
    tcAttrValueList grown;
    for (uint32_t i = 1; i <= 40; ++i) {
      grown.emplace_back(tsAttrValue{i, tcPackedValue(Bytes(i % 2 ? 3 : 40, (int)i))});
      if (i == 1) EXPECT_EQ(grown.BlockBytes(), 0u);
      ASSERT_EQ(grown.size(), i);
      ASSERT_EQ(grown.back().packed.view(), Bytes(i % 2 ? 3 : 40, (int)i));
      ASSERT_EQ(grown.front().id, 1u);
    }
    for (uint32_t left = 40; left > 0; --left) {
      const uint32_t first = fromFront ? 41 - left : 1;
      ASSERT_EQ(grown.front().id, first);
      ASSERT_EQ(grown.back().id, fromFront ? 40 : left);
      grown.erase(fromFront ? grown.begin() : grown.end() - 1);
    }
    EXPECT_TRUE(grown.empty());
    // Room for one is left to the value: it goes inside, a second moves both
    // into a block, and room asked for beforehand is a block from the start.
    grown.shrink_to_fit();
    grown.reserve(1);
    grown.push_back(tsAttrValue{5, tcPackedValue(std::string("en"))});
    EXPECT_EQ(grown.BlockBytes(), 0u);
    grown.push_back(tsAttrValue{6, tcPackedValue(Bytes(100, 6))});
    EXPECT_EQ(grown.BlockBytes(), 2 * sizeof(tsAttrValue));
    EXPECT_EQ(grown.front().packed.view(), "en");
    EXPECT_EQ(grown.ToVector().back().packed.view(), Bytes(100, 6));
    tcAttrValueList reserved;
    reserved.reserve(3);
    reserved.push_back(tsAttrValue{7, tcPackedValue(std::string("x"))});
    EXPECT_EQ(reserved.BlockBytes(), 3 * sizeof(tsAttrValue));
  }
}

// Find gives the first value of an ID, as a look through the values
// would, in lists short and long (a long one's block holds a hash of the
// IDs) through every change: values added at the end and between others,
// erased, lists grown, shrunk to fit, cut back and emptied.
TEST(NodeStore, AttributeListFindsTheFirstValueOfEachID) {
  std::mt19937 rng(17);
  tcAttrValueList list;
  std::vector<uint32_t> model;
  const auto expectFound = [&](int step) {
    for (uint32_t id = 0; id < 420; ++id) {
      const auto at = std::find(model.begin(), model.end(), id);
      const tsAttrValue* want = at == model.end() ? nullptr : list.begin() + (at - model.begin());
      ASSERT_EQ(list.Find(id), want) << "step " << step << ", the ID " << id << ", " << model.size() << " values";
    }
    ASSERT_EQ(list.Find(0xFFFFFFFFu), nullptr);
  };
  for (int step = 1; step < 3000; ++step) {
    const size_t op = rng() % 16;
    // Mostly new IDs, now and then one the list holds already.
    const uint32_t id = rng() % 4 == 0 ? (uint32_t)(rng() % 400) : (uint32_t)(rng() % 420);
    if (op < 8 || model.empty()) {
      list.push_back(tsAttrValue{id, tcPackedValue(std::string("v"))});
      model.push_back(id);
    } else if (op < 10) {
      const size_t at = rng() % (model.size() + 1);
      list.insert(list.begin() + at, tsAttrValue{id, tcPackedValue(std::string("w"))});
      model.insert(model.begin() + (long)at, id);
    } else if (op < 13) {
      const size_t at = rng() % model.size();
      list.erase(list.begin() + at);
      model.erase(model.begin() + (long)at);
    } else if (op == 13) {
      list.shrink_to_fit();
    } else if (op == 14 && rng() % 8 == 0) {
      const size_t keep = rng() % 40;
      if (keep < model.size()) {
        list.resize(keep);
        model.resize(keep);
      }
    } else if (rng() % 64 == 0) {
      list.clear();
      model.clear();
    }
    ASSERT_EQ(list.size(), model.size());
    if (step % 7 == 0 || model.size() < 40) expectFound(step);
  }
  // A thousand values appended one at a time, then others put between
  // them: each found where it lies.
  tcAttrValueList wide;
  for (uint32_t i = 1; i <= 1000; ++i) wide.emplace_back(tsAttrValue{i * 7, tcPackedValue(std::to_string(i))});
  wide.insert(wide.begin() + 10, tsAttrValue{3, tcPackedValue(std::string("between"))});
  for (uint32_t i = 1; i <= 1000; ++i) {
    ASSERT_NE(wide.Find(i * 7), nullptr) << i;
    EXPECT_EQ(wide.Find(i * 7)->packed.view(), std::to_string(i));
  }
  EXPECT_EQ(wide.Find(3), wide.begin() + 10);
  EXPECT_EQ(wide.Find(8), nullptr);
}

TEST(NodeStore, BlocksOfEverySizeOnSeveralThreadsKeepTheirBytes) {
  // Each thread makes blocks of all pooled sizes and a few larger ones,
  // fills them, frees a random half and makes more: a block handed out
  // twice or carved over another shows as changed bytes.
  auto work = [](int seed, bool* ok) {
    std::mt19937 rng((unsigned)seed);
    struct tsBlock {
      char* p;
      size_t n;
      char fill;
    };
    std::vector<tsBlock> blocks;
    auto make = [&](size_t n) {
      char* p = static_cast<char*>(tNodeStoreAllocate(n));
      const char fill = (char)(rng() & 0xFF);
      std::memset(p, fill, n);
      blocks.push_back({p, n, fill});
    };
    for (int round = 0; round < 20; ++round) {
      for (int i = 0; i < 500; ++i) make(rng() % 20 ? rng() % 256 + 1 : rng() % 2000 + 257);
      for (size_t i = 0; i < blocks.size();) {
        if (rng() % 2) {
          ++i;
          continue;
        }
        tNodeStoreFree(blocks[i].p, blocks[i].n);
        blocks[i] = blocks.back();
        blocks.pop_back();
      }
    }
    *ok = true;
    for (const tsBlock& b : blocks) {
      for (size_t i = 0; i < b.n; ++i)
        if (b.p[i] != b.fill) *ok = false;
      tNodeStoreFree(b.p, b.n);
    }
  };
  constexpr int kThreads = 4;
  bool ok[kThreads] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t + 1, &ok[t]);
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(ok[t]) << "thread " << t;
}

// A closed document's slabs empty in no order and give their pages back;
// the next document's blocks come from them again, each slab's pages asked
// for anew as it is taken. Blocks read what was written into them (a slab
// handed out twice or pages given back under a block in use show as
// changed bytes), and fresh blocks of a slab given back read as written,
// not as what its pages held before.
TEST(NodeStore, SlabsGivenBackInAnyOrderServeTheNextBlocks) {
  std::mt19937 rng(20261229);
  auto make = [&](std::vector<tsFilledBlock>& into, size_t n) { into.push_back(MakeFilled(rng, n)); };
  // About 24 MiB: several hundred slabs, several batches of them given back.
  std::vector<tsFilledBlock> first, kept, second;
  for (int i = 0; i < 250000; ++i) make(first, 96);
  std::shuffle(first.begin(), first.end(), rng);
  // A block in every few hundred stays, so that some slabs stay in use
  // among those given back.
  for (size_t i = 0; i < first.size(); ++i) {
    if (i % 400 == 0) kept.push_back(first[i]);
    else tNodeStoreFree(first[i].p, first[i].n);
  }
  first.clear();
  for (int i = 0; i < 150000; ++i) make(second, rng() % 256 + 1);
  EXPECT_EQ(Changed(kept), 0u) << "bytes of blocks in use changed";
  EXPECT_EQ(Changed(second), 0u) << "bytes of the blocks made from slabs given back changed";
  for (const tsFilledBlock& b : second) tNodeStoreFree(b.p, b.n);
  for (const tsFilledBlock& b : kept) tNodeStoreFree(b.p, b.n);
}

// Blocks freed together (a closed document's tree: tcNodeStoreBulkFree),
// more than one batch of them, in slabs they empty and in slabs where
// blocks stay in use, on a thread that also frees outside the scope and in
// a scope nested in another: every slab they empty serves the next blocks
// once (a slab listed twice would be carved twice and two blocks would
// share bytes), the blocks that stay keep theirs, the memory goes back.
TEST(NodeStore, BlocksFreedTogetherGoBackAsThoseFreedOneByOne) {
  std::mt19937 rng(20270104);
  auto make = [&](std::vector<tsFilledBlock>& into, size_t n) { into.push_back(MakeFilled(rng, n)); };
  struct tsCase {
    const char* name;
    size_t keepEvery;  // a block of so many stays in use (0: none)
    bool nested;
  } const cases[] = {{"every block", 0, false}, {"some stay", 300, false}, {"nested scopes", 7, true}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<tsFilledBlock> tree, kept, next;
    tree.reserve(200000);
    kept.reserve(200000);
    next.reserve(200000);
    const size_t before = Resident();
    // About 20 MiB of every pooled size and some heap blocks, in the order
    // a tree's walk would free them (not the order they were made in).
    for (int i = 0; i < 200000; ++i) make(tree, i % 50 ? (size_t)(rng() % 256 + 1) : (size_t)(rng() % 2000 + 257));
    std::shuffle(tree.begin(), tree.end(), rng);
    {
      tcNodeStoreBulkFree bulk;
      std::unique_ptr<tcNodeStoreBulkFree> inner;
      for (size_t i = 0; i < tree.size(); ++i) {
        if (c.nested && i == tree.size() / 3) inner = std::make_unique<tcNodeStoreBulkFree>();
        if (c.nested && i == 2 * tree.size() / 3) inner.reset();
        if (c.keepEvery && i % c.keepEvery == 0) kept.push_back(tree[i]);
        else tNodeStoreFree(tree[i].p, tree[i].n);
      }
    }
    tree.clear();
    // The store keeps a few megabytes for reuse, the heap some of the larger
    // blocks.
    if (kResidentShowsTheStore && !c.keepEvery)
      EXPECT_LT(Resident(), before + (size_t)12 * 1024 * 1024) << "resident before " << before;
    for (int i = 0; i < 200000; ++i) make(next, rng() % 256 + 1);
    EXPECT_EQ(Changed(kept), 0u) << "bytes of blocks in use changed";
    EXPECT_EQ(Changed(next), 0u) << "bytes of blocks made after the free changed";
    std::set<unsigned char*> starts;
    for (const tsFilledBlock& b : next) starts.insert(b.p);
    EXPECT_EQ(starts.size(), next.size()) << "a block handed out twice";
    for (const tsFilledBlock& b : next) tNodeStoreFree(b.p, b.n);
    for (const tsFilledBlock& b : kept) tNodeStoreFree(b.p, b.n);
  }
}

TEST(NodeStore, TextNodesAndValuesKeepWhatTheyAreGiven) {
  // Node texts and values through the model's accessors, short and long,
  // with characters of every packed length (0, surrogates, past Unicode).
  const std::wstring odd = {L'a', (wchar_t)0, (wchar_t)0xD800, (wchar_t)0x10FFFF, (wchar_t)0x7FFFFFFF,
                            (wchar_t)0xFFFFFFFF, L'\u00e9'};
  for (const std::wstring& text : {std::wstring(), std::wstring(L"en"), odd, std::wstring(300, L'x') + odd}) {
    const tNodePtr<tcText> owned(new tcText(text));
    tcText& t = *owned;
    EXPECT_EQ(t.GetTextW(), text);
    EXPECT_EQ(t.GetLength(), (int)text.size());
    t.AppendText(text);
    EXPECT_EQ(t.GetTextW(), text + text);

    tcLocalElementNode n;
    n.SetStoredValue(3, text);
    n.SetStoredValue(9, L"x");
    EXPECT_EQ(n.GetStoredValue(3), text.empty() ? std::nullopt : std::optional<std::wstring>(text));
    EXPECT_EQ(n.GetStoredValue(9), std::optional<std::wstring>(L"x"));
    n.SetStoredPacked(3, n.GetStoredPacked(9) ? n.GetStoredPacked(9)->view() : std::string_view());
    EXPECT_EQ(n.GetStoredValue(3), std::optional<std::wstring>(L"x"));
  }
}

// The leak checker may look while a document is open (a fuzz target checks
// after every input, its test document kept for the whole run): what the
// open document's nodes own must not look leaked. A reference node's records
// and senses, long texts of text, error and attribute values, and a section
// list past the store's largest pooled block.
TEST(NodeStore, WhatAnOpenDocumentOwnsIsNotALeak) {
#ifndef NOMYRA_TEST_ADDRESS_SANITIZER
  GTEST_SKIP() << "needs the leak checker (scripts/sanitize)";
#else
  auto rich = std::make_unique<tsRichDoc>();
  const std::wstring longText(200, L'w');
  for (int i = 0; i < 100; ++i) {
    tcEntry* e = rich->NewEntry(rich->en, longText + std::to_wstring(i));
    e->AddChildLast(rich->doc.AllocateTextNodeWithValue(longText));
    e->AddChildLast(rich->doc.AllocateErrorNode(PARSEERROR_BAD_TAG, longText));
  }
  ASSERT_EQ(2, rich->refs->GetNumRefEntries());
  EXPECT_EQ(0, __lsan_do_recoverable_leak_check()) << "see the leak report above";
#endif
}

// The size a block is freed with picks the list it goes back to, so a block
// freed as another of the store's sizes (a node freed as a class it is not)
// would be handed out again as that size. The sanitizer build's heap knows
// each block's size: such a free stops the program there, naming both
// sizes; a size rounding to the same one of the store's is no fault.
TEST(NodeStore, ABlockFreedAsAnotherSizeStopsTheSanitizerBuild) {
#ifndef NOMYRA_TEST_ADDRESS_SANITIZER
  GTEST_SKIP() << "needs the sanitizer's heap (scripts/sanitize)";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct tsCase {
    size_t made, freed;
  };
  for (const tsCase& c : {tsCase{24, 56}, tsCase{64, 300}, tsCase{300, 64}, tsCase{40, 0}}) {
    SCOPED_TRACE(testing::Message() << c.made << " freed as " << c.freed);
    EXPECT_DEATH(tNodeStoreFree(tNodeStoreAllocate(c.made), c.freed),
                 "a block of " + std::to_string(c.made) + " bytes freed as one of " + std::to_string(c.freed));
  }
  for (const tsCase& c : {tsCase{20, 24}, tsCase{300, 4000}, tsCase{0, 0}}) tNodeStoreFree(tNodeStoreAllocate(c.made), c.freed);
#endif
}

// A block freed while the store overwrites freed blocks holds none of what
// it held, and is not the next block of its size handed out on the thread
// that freed it, as a node read after it was freed then reads nothing of
// its fields nor of a node made in its place; without the switch the store
// hands it out next, its fields still there.
TEST(NodeStore, AFreedBlockIsOverwrittenAndKeptWhileTheSwitchIsOn) {
#ifdef NOMYRA_TEST_ADDRESS_SANITIZER
  GTEST_SKIP() << "every block is the sanitizer's heap's, which reports a freed one read";
#else
  const bool was = tNodeStoreOverwritesFreedBlocks();
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "overwritten" : "left");
    tNodeStoreOverwriteFreedBlocks(on);
    unsigned char* block = static_cast<unsigned char*>(tNodeStoreAllocate(48));
    std::memset(block, 0x11, 48);
    tNodeStoreFree(block, 48);
    if (on)
      for (size_t i = 0; i < 48; ++i) ASSERT_EQ(0xA5, block[i]) << i;
    unsigned char* next = static_cast<unsigned char*>(tNodeStoreAllocate(48));
    EXPECT_EQ(!on, next == block) << "the thread's last freed block of the size comes first";
    // (Its first 8 bytes linked it into the free list.)
    if (!on)
      for (size_t i = sizeof(void*); i < 48; ++i) ASSERT_EQ(0x11, next[i]) << i;
    tNodeStoreOverwriteFreedBlocks(false);
    tNodeStoreFree(next, 48);
  }
  tNodeStoreOverwriteFreedBlocks(was);
#endif
}
