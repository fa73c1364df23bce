/*
 * Turns object pointers into numbers that can be stored as text and checked later. Register puts
 * the object in a slot and records the handle under its address; Resolve goes the other way, from
 * handle to slot to pointer. Unregistering clears the slot and raises its generation, which makes
 * the handle given out before stale. One mutex guards slots, free list and address map together,
 * while two atomic counters let NodeGone and ObjectGone return without locking.
 */
#include "fendcore/registry/LiveObjects.h"

#include <atomic>
#include <cwctype>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Registrations of kind node that are live.
std::atomic<int> g_nNodeRegistrations{0};
// Registrations of kinds from tLiveFirstUser that are live.
std::atomic<int> g_nUserRegistrations{0};

// One entry of the handle table; gen outlives the object and must match the upper half of a
// handle.
struct tsSlot {
  const void* obj = nullptr;
  int kind = 0;
  uint32_t gen = 1;
  bool used = false;
};

struct tsRegistry {
  std::mutex mutex;
  std::vector<tsSlot> slots{1};  // slot 0 is never used
  std::vector<uint32_t> free;
  // Each object's registrations, in registration order.
  std::unordered_map<const void*, std::vector<std::pair<int, uint64_t>>> byObj;

  // Slot 1 in generation 1 gives 0x100000001, decimal 4294967297; after one release and reuse the
  // same slot gives 0x200000001.
  static uint64_t MakeHandle(uint32_t slot, uint32_t gen) {
    return (uint64_t(gen) << 32) | slot;
  }
  tsSlot* Find(uint64_t handle) {
    const uint32_t slot = uint32_t(handle & 0xFFFFFFFFu);
    const uint32_t gen = uint32_t(handle >> 32);
    if (slot == 0 || slot >= slots.size())
      return nullptr;
    tsSlot& s = slots[slot];
    return s.used && s.gen == gen ? &s : nullptr;
  }
  // Needs the lock held and a handle taken from byObj, since neither slot nor generation is
  // checked here.
  void Release(uint64_t handle) {
    const uint32_t slot = uint32_t(handle & 0xFFFFFFFFu);
    tsSlot& s = slots[slot];
    if (s.kind == tLiveNode) g_nNodeRegistrations.fetch_sub(1, std::memory_order_relaxed);
    if (s.kind >= tLiveFirstUser) g_nUserRegistrations.fetch_sub(1, std::memory_order_relaxed);
    s.used = false;
    s.obj = nullptr;
    // A slot whose generations are used up is retired, so that no handle
    // ever comes round again.
    if (++s.gen != 0)
      free.push_back(slot);
  }
};

tsRegistry& LiveRegistry() {
  static tsRegistry* r = new tsRegistry;  // outlives static destructors
  return *r;
}

}  // namespace

// The address identifies the object, so one that goes without unregistering would pass its old
// handle on to a new object registered at the same address under the same kind.
uint64_t tcLiveObjects::Register(const void* obj, int kind) {
  if (!obj)
    return 0;
  tsRegistry& r = LiveRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  auto& regs = r.byObj[obj];
  for (const auto& kv : regs)
    if (kv.first == kind)
      return kv.second;
  uint32_t slot;
  if (!r.free.empty()) {
    slot = r.free.back();
    r.free.pop_back();
  } else {
    if (r.slots.size() >= 0xFFFFFFFFu)
      return 0;
    slot = uint32_t(r.slots.size());
    r.slots.emplace_back();
  }
  // Taken after emplace_back, which can move the slots and invalidate references to them.
  tsSlot& s = r.slots[slot];
  s.obj = obj;
  s.kind = kind;
  s.used = true;
  if (kind == tLiveNode) g_nNodeRegistrations.fetch_add(1, std::memory_order_relaxed);
  if (kind >= tLiveFirstUser) g_nUserRegistrations.fetch_add(1, std::memory_order_relaxed);
  const uint64_t h = tsRegistry::MakeHandle(slot, s.gen);
  regs.emplace_back(kind, h);
  return h;
}

void* tcLiveObjects::Resolve(uint64_t handle, int kind) {
  tsRegistry& r = LiveRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  tsSlot* s = r.Find(handle);
  if (!s)
    return nullptr;
  if (s->kind == kind)
    return const_cast<void*>(s->obj);
  // A handle made under tLiveInterface also resolves under kind 100 if the object is registered
  // under both.
  auto it = r.byObj.find(s->obj);
  if (it != r.byObj.end())
    for (const auto& kv : it->second)
      if (kv.first == kind)
        return const_cast<void*>(s->obj);
  return nullptr;
}

void tcLiveObjects::Unregister(const void* obj) {
  tsRegistry& r = LiveRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  auto it = r.byObj.find(obj);
  if (it == r.byObj.end())
    return;
  for (const auto& kv : it->second)
    r.Release(kv.second);
  r.byObj.erase(it);
}

void tcLiveObjects::Unregister(const void* obj, int kind) {
  tsRegistry& r = LiveRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  auto it = r.byObj.find(obj);
  if (it == r.byObj.end())
    return;
  auto& regs = it->second;
  for (auto k = regs.begin(); k != regs.end(); ++k)
    if (k->first == kind) {
      r.Release(k->second);
      regs.erase(k);
      // The erase invalidated k, and a kind occurs once per object, so the loop must stop here.
      break;
    }
  if (regs.empty())
    r.byObj.erase(it);
}

uint64_t tcLiveObjects::GetHandle(const void* obj) {
  tsRegistry& r = LiveRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  auto it = r.byObj.find(obj);
  return it == r.byObj.end() || it->second.empty() ? 0 : it->second.front().second;
}

uint64_t tcLiveObjects::GetHandle(const void* obj, int kind) {
  tsRegistry& r = LiveRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  auto it = r.byObj.find(obj);
  if (it != r.byObj.end())
    for (const auto& kv : it->second)
      if (kv.first == kind)
        return kv.second;
  return 0;
}

size_t tcLiveObjects::GetNumRegistered() {
  tsRegistry& r = LiveRegistry();
  std::lock_guard<std::mutex> guard(r.mutex);
  size_t n = 0;
  for (const auto& kv : r.byObj)
    n += kv.second.size();
  return n;
}

std::wstring tPointerToStringDec(const void* obj) {
  return std::to_wstring(obj ? tcLiveObjects::GetHandle(obj) : 0);
}

// Not meant for tStringToHandle, which reads decimal: 100000001 from here would parse as a
// different handle.
std::wstring tPointerToStringHex(const void* obj) {
  const uint64_t h = obj ? tcLiveObjects::GetHandle(obj) : 0;
  static const wchar_t digits[] = L"0123456789ABCDEF";
  std::wstring out;
  uint64_t v = h;
  // Runs at least once, so handle 0 gives one digit rather than empty text.
  do {
    out.insert(out.begin(), digits[v & 0xF]);
    v >>= 4;
  } while (v);
  return out;
}

uint64_t tStringToHandle(const std::wstring& text) {
  size_t i = 0, n = text.size();
  while (i < n && std::iswspace(text[i]))
    ++i;
  while (n > i && std::iswspace(text[n - 1]))
    --n;
  if (i == n)
    return 0;
  uint64_t v = 0;
  for (; i < n; ++i) {
    const wchar_t c = text[i];
    if (c < L'0' || c > L'9')
      return 0;
    const uint64_t d = uint64_t(c - L'0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With v at
    // 1844674407370955161 a last digit of 5 passes and gives UINT64_MAX, while 6 is refused.
    if (v > (UINT64_MAX - d) / 10)
      return 0;
    v = v * 10 + d;
  }
  return v;
}

void tcLiveObjects::NodeGone(const void* node) {
  // The unlocked count just decides whether to take the lock; a node's registration must happen
  // before its destruction for the count to show it.
  if (g_nNodeRegistrations.load(std::memory_order_relaxed) == 0) return;
  Unregister(node);
}

// Tests the count of user kinds, so an object registered under lower kinds alone needs Unregister
// instead: it would be skipped while that count is 0.
void tcLiveObjects::ObjectGone(const void* obj) {
  if (g_nUserRegistrations.load(std::memory_order_relaxed) == 0) return;
  Unregister(obj);
}
