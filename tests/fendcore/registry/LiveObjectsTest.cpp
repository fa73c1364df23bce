/*
 * Checks the table that hands out 64-bit handles for live objects and turns a handle back into an
 * address only while the object is registered under the kind asked for. Register gives the handle,
 * Resolve reads it and Unregister ends it, while text helpers carry it as decimal or hex. The
 * table is shared by the whole process, so the tests unregister what they register. The last test
 * covers a separate map type that numbers its own entries.
 */
#include "fendcore/registry/LiveObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

TEST(LiveObjects, HandleResolvesOnlyWhileLiveAndOnlyAsItsKind) {
  // Plain ints will do as objects, since the test only compares their addresses.
  int a = 0, b = 0;
  const uint64_t ha = tcLiveObjects::Register(&a, tLiveDocument);
  ASSERT_NE(ha, 0u);
  EXPECT_EQ(tcLiveObjects::Register(&a, tLiveDocument), ha);  // same object, same handle
  EXPECT_EQ(tcLiveObjects::Register(nullptr, tLiveDocument), 0u);

  struct Case {
    const char* name;
    uint64_t handle;
    int kind;
    void* expected;
  };
  // Only the first row may give the object back. Adding 1 << 32 keeps the low 32 bits and raises
  // the upper half by one, which makes it the same slot with another generation.
  const std::vector<Case> cases = {
      {"live, right kind", ha, tLiveDocument, &a},
      {"live, wrong kind", ha, tLiveNode, nullptr},
      {"zero", 0, tLiveDocument, nullptr},
      {"slot beyond the table", ha + 1000000, tLiveDocument, nullptr},
      {"same slot, other generation", ha + (uint64_t(1) << 32), tLiveDocument, nullptr},
      {"a raw address", uint64_t(reinterpret_cast<uintptr_t>(&a)), tLiveDocument, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tcLiveObjects::Resolve(c.handle, c.kind), c.expected) << c.name;

  // One object under two kinds: either handle resolves as either kind.
  const uint64_t ha2 = tcLiveObjects::Register(&a, tLiveInterface);
  EXPECT_NE(ha2, ha);
  EXPECT_EQ(tcLiveObjects::Resolve(ha, tLiveInterface), &a);
  EXPECT_EQ(tcLiveObjects::Resolve(ha2, tLiveDocument), &a);
  // Naming a kind ends that registration alone: ha2 dies and the object no longer answers as an
  // interface, yet ha still works for the document kind.
  tcLiveObjects::Unregister(&a, tLiveInterface);
  EXPECT_EQ(tcLiveObjects::Resolve(ha2, tLiveDocument), nullptr);
  EXPECT_EQ(tcLiveObjects::Resolve(ha, tLiveInterface), nullptr);
  EXPECT_EQ(tcLiveObjects::Resolve(ha, tLiveDocument), &a);

  // Stale after unregistering, even when the slot is used again at once.
  tcLiveObjects::Unregister(&a);
  EXPECT_EQ(tcLiveObjects::Resolve(ha, tLiveDocument), nullptr);
  // Registering b straight after a was removed invites reuse of the freed slot. The old handle
  // must then give null and not b's address.
  const uint64_t hb = tcLiveObjects::Register(&b, tLiveDocument);
  EXPECT_NE(hb, ha);
  EXPECT_EQ(tcLiveObjects::Resolve(ha, tLiveDocument), nullptr);
  EXPECT_EQ(tcLiveObjects::Resolve(hb, tLiveDocument), &b);
  // The same address registered anew gets a new handle.
  const uint64_t ha3 = tcLiveObjects::Register(&a, tLiveDocument);
  EXPECT_NE(ha3, ha);
  tcLiveObjects::Unregister(&a);
  tcLiveObjects::Unregister(&b);
  tcLiveObjects::Unregister(&b);  // twice: harmless
  EXPECT_EQ(tcLiveObjects::GetHandle(&a), 0u);
}

TEST(LiveObjects, HandlesAreNeverReusedAcrossThreads) {
  const int threads = 4, rounds = 5000;
  // Sized before the threads start, so no element moves. Each thread touches only its own list and
  // its own object, which leaves the table as the one thing they share.
  std::vector<std::vector<uint64_t>> seen(threads);
  std::vector<std::thread> pool;
  std::vector<int> objects(threads);
  // The index is captured by value because the loop variable goes on changing while the threads
  // run.
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int i = 0; i < rounds; ++i) {
        const uint64_t h = tcLiveObjects::Register(&objects[t], tLiveNode);
        seen[t].push_back(h);
        if (tcLiveObjects::Resolve(h, tLiveNode) != &objects[t])
          ADD_FAILURE() << "live handle did not resolve";
        tcLiveObjects::Unregister(&objects[t]);
      }
    });
  for (auto& th : pool)
    th.join();
  // A set drops duplicates, so it reaches 4 * 5000 = 20000 entries only if no handle was given out
  // twice.
  std::set<uint64_t> all;
  for (const auto& v : seen)
    all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), size_t(threads * rounds));
  for (uint64_t h : all)
    ASSERT_EQ(tcLiveObjects::Resolve(h, tLiveNode), nullptr);
}

TEST(LiveObjects, HandleText) {
  int obj = 0;
  const uint64_t h = tcLiveObjects::Register(&obj, tLiveIO);
  const std::wstring dec = tPointerToStringDec(&obj);
  // The text holds the handle and not the object's address.
  EXPECT_EQ(dec, std::to_wstring(h));
  EXPECT_EQ(tcStringConv::StringDecToPointer(dec, tLiveIO), &obj);
  EXPECT_EQ(tcStringConv::StringDecToPointer(dec, tLiveDocument), nullptr);
  EXPECT_EQ(std::stoull(tPointerToStringHex(&obj), nullptr, 16), h);
  EXPECT_EQ(tPointerToStringDec(nullptr), L"0");
  int unregistered = 0;
  EXPECT_EQ(tPointerToStringDec(&unregistered), L"0");
  EXPECT_EQ(tPointerToStringHex(nullptr), L"0");
  tcLiveObjects::Unregister(&obj);
  EXPECT_EQ(tcStringConv::StringDecToPointer(dec, tLiveIO), nullptr);

  struct Case {
    std::wstring text;
    uint64_t value;
  };
  // Blanks around the digits are accepted, but a sign, a prefix, a letter or an inner blank gives
  // 0. The largest value is 2^64 - 1, and one more gives 0 instead of wrapping round. The result 0
  // therefore does not tell bad text from "0".
  const std::vector<Case> cases = {
      {L"0", 0},
      {L"12345", 12345},
      {L" 42 ", 42},
      {L"18446744073709551615", UINT64_MAX},
      {L"18446744073709551616", 0},  // beyond 64 bits
      {L"", 0},
      {L"-5", 0},
      {L"12a", 0},
      {L"0x10", 0},
      {L"1 2", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tStringToHandle(c.text), c.value) << std::string(c.text.begin(), c.text.end());
}

TEST(HandleMap, AddInsertFindRemove) {
  tcHandleMap<int> map;
  int a = 1, b = 2, c = 3;
  const uint64_t ha = map.Add(&a);
  EXPECT_EQ(ha, 1u);
  EXPECT_TRUE(map.Insert(5, &b));
  EXPECT_FALSE(map.Insert(5, &c));  // in use
  EXPECT_FALSE(map.Insert(0, &c));  // 0 names nothing
  // Inserting under 5 moved the counter on, so the next handle is 6 although 2 to 4 were never
  // used.
  EXPECT_EQ(map.Add(&c), 6u);       // past the highest handle seen
  EXPECT_EQ(map.Find(5), &b);
  EXPECT_EQ(map.Remove(5), &b);
  EXPECT_EQ(map.Remove(5), nullptr);
  EXPECT_EQ(map.Find(5), nullptr);
  EXPECT_EQ(map.Add(&b), 7u);  // a removed handle is not given out again
  std::vector<uint64_t> order;
  map.ForEach([&](uint64_t h, int*) { order.push_back(h); });
  // 5 is missing because it was removed; a, c and b remain under 1, 6 and 7.
  EXPECT_EQ(order, (std::vector<uint64_t>{1, 6, 7}));
  EXPECT_EQ(map.Size(), 3u);
}
