// The node store: node objects, the nodes' child and attribute lists and
// their longer packed texts are carved from 64 KiB slabs instead of a heap
// block each. A block then costs its own size rounded to 8 bytes (no heap
// header, no rounding to 16 bytes).
//
// All sizes share the slabs: blocks are carved one after the other from a
// slab, so what is made together (an entry, its lists, its texts, its
// children) lies together in memory, and a walk over an entry touches few
// cache lines and pages. A freed block goes to its slab's free list for its
// size and is used again first, before carving; a slab whose blocks are all
// freed goes back to the heap (one empty slab is kept to spare the next
// allocation), so closing a document returns its memory.
//
// Nodes are made and freed on any thread (a document is used by one thread
// at a time, but loaders and workers make nodes of their own). Each thread
// has a share of its own that needs no lock: a slab it alone carves from,
// and a few freed blocks of each size kept for its next allocations (at
// most 2 KiB of each size; beyond that half of them go back to their slabs).
// The store's lock is taken only for a new slab, for freed blocks that went
// back to their slabs and are used again, and when kept blocks go back: a
// lock per block cost 4-8% of building a large document once other threads
// ran. A thread's slab counts the blocks carved from it only when the
// thread lets go of it (a new slab, the thread's end); until then the slab
// stays, even when other threads have freed all its blocks they know of.
// A thread that ends hands its share back; nodes freed after that (by
// destructors that run later at its end) take the lock. Slabs are found
// from a block's address (they are aligned to their size), so a block
// carries nothing extra.
//
// A whole tree freed at once (a document's at its close, inside a
// tcNodeStoreBulkFree on its thread) skips the thread's keeping: its
// blocks are gathered, 4,096 at a time, and go back under one taking of
// the lock, every slab's count first, so that a slab they empty (most of
// them) goes without its blocks being put on its free lists. That cost
// about a sixth of closing a large document's time.
//
// Slabs are cut from 4 MiB regions opened one after the other in a range
// of addresses reserved at the store's first use (so that a block can be
// named by 32 bits, tNodeStoreHandle), not taken from the heap one by one: an aligned heap block leaves an unaligned remnant
// beside each slab that the heap can rarely use again (about a seventh more
// resident memory). A slab that is no longer needed gives its pages back to
// the system (madvise, with other emptied slabs: at most 4 MiB wait to go)
// and waits in a list for reuse; its addresses stay mapped. Regions are
// aligned to 2 MiB and their pages asked for 512 KiB at a time as slabs are
// cut from them (a reused slab's own pages at once): a fault per 4 KiB page
// was most of the time of building a large document. They are asked for in 4 KiB pages,
// not large ones (tPrefaultPages): on a virtual machine that hands freed
// memory back to its host, a fresh process's large pages must be backed
// by the host again, and filling them cost four to six times as much.
//
// Built with AddressSanitizer, every block is a heap block of its own
// instead. The sanitizer then sees each node, list and text: it reports one
// used after it was freed or beyond its end, and one never freed. Its leak
// checker searches heap blocks, not mapped slabs, for pointers: with the
// slabs, the heap blocks a live document's nodes own (a reference node's
// records, long lists) looked leaked whenever it checked while the document
// was open, and a node never freed went unseen. A long packed text's address
// may lie 4 bytes off an 8-byte boundary in its owner, where the checker
// does not look: the text block is not reported, its owner is.
//
// Without the sanitizer a freed block keeps what it held until it is handed
// out again, mostly to the next block of its size: a read of a freed node
// finds its fields, or another node's, and goes unseen. A test switches the
// store to overwrite freed blocks and hold them back
// (tNodeStoreOverwriteFreedBlocks), so that such a read fails there too; the
// program's frees only ask whether it is on.
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "fendcore/base/System.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeCompact.h"
#include "fendcore/model/NodeStore.h"

#if defined(__SANITIZE_ADDRESS__)
#define NOMYRA_NODE_STORE_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NOMYRA_NODE_STORE_ON_HEAP 1
#endif
#endif
#ifdef NOMYRA_NODE_STORE_ON_HEAP
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>

#include <cstdio>
#endif

namespace {

constexpr size_t kSlabBytes = 64 * 1024;
constexpr size_t kGrain = 8;
// Larger blocks (long lists and texts) come from the heap.
constexpr size_t kMaxPooled = 256;
constexpr size_t kClasses = kMaxPooled / kGrain;

#ifdef NOMYRA_NODE_STORE_ON_HEAP
constexpr bool kHeapBlocksOnly = true;
#else
constexpr bool kHeapBlocksOnly = false;
#endif

struct tsFreeSlot {
  tsFreeSlot* next;
};

struct tsSlab {
  // Blocks in use. A slab a thread carves from counts its carved blocks
  // only when the thread lets go of it, so frees may take this below zero
  // meanwhile.
  int32_t live;
  uint32_t carved;  // bytes carved from the front (the header included)
  uint32_t owned;   // a thread carves from it
  uint32_t gathered;  // among the slabs a bulk free emptied (FreeBulk)
  // Per size: freed blocks, and the links of the store's list of slabs
  // that have freed blocks of that size (listed when free[c] is set).
  tsFreeSlot* free[kClasses];
  tsSlab* prev[kClasses];
  tsSlab* next[kClasses];
};

constexpr uint32_t kHeader = (uint32_t)((sizeof(tsSlab) + 15) / 16 * 16);

constexpr size_t kRegionBytes = 4 * 1024 * 1024;
// The range regions are opened in: as far as a block's handle reaches
// (2^32 steps of 8 bytes).
constexpr size_t kRangeBytes = size_t(32) << 30;
// Regions are aligned to the system's large pages (2 MiB on x86-64): the
// unit their pages are asked for in, and where the system uses large
// pages of its own accord (transparent huge pages always on) a region
// takes whole ones.
constexpr size_t kLargePageBytes = 2 * 1024 * 1024;
// A fresh region's pages are asked for this many bytes at a time, as its
// slabs are cut (a whole number of slabs, dividing the region).
constexpr size_t kFaultStep = 512 * 1024;
static_assert(kFaultStep % kSlabBytes == 0 && kRegionBytes % kFaultStep == 0, "a step of whole slabs");
// Emptied slabs whose pages are given back together (4 MiB).
constexpr size_t kReleaseBatch = 64;
// Freed blocks a thread keeps per size.
constexpr size_t kKeptBytes = 2048;

inline size_t ClassOf(size_t size) { return (size + kGrain - 1) / kGrain - 1; }
inline uint32_t BytesOf(size_t c) { return (uint32_t)((c + 1) * kGrain); }
inline uint32_t KeptLimit(size_t c) {
  const size_t n = kKeptBytes / BytesOf(c);
  return (uint32_t)(n < 4 ? 4 : n);
}
inline tsSlab* SlabOf(void* p) {
  return reinterpret_cast<tsSlab*>((uintptr_t)p & ~(uintptr_t)(kSlabBytes - 1));
}

// A thread's share. Plain data, so that reaching it costs no check of
// whether it was made; it is handed back by tcShareOwner below.
enum : uint8_t { kShareUnused = 0, kShareActive, kShareGone };
struct tsThreadShare {
  uint8_t state;
  tsSlab* own;         // carved by this thread alone
  uint32_t ownBlocks;  // blocks carved from it, not yet in its live count
  tsFreeSlot* kept[kClasses];
  uint32_t keptCount[kClasses];
};

thread_local tsThreadShare t_Share;

// The blocks a thread frees inside a tcNodeStoreBulkFree, waiting to go
// back to their slabs together.
struct tsBulkBlocks {
  static constexpr size_t kBlocks = 4096;
  size_t count = 0;
  void* blocks[kBlocks];
  uint8_t classes[kBlocks];
  tsSlab* emptied[kBlocks];
};
thread_local tsBulkBlocks* t_pBulk = nullptr;

class tcNodeStore {
 public:
  // Freed blocks first (the thread's own, then any slab's), then the
  // thread's slab, then a new slab.
  void* Allocate(tsThreadShare& t, size_t c) {
    if (m_Room[c].load(std::memory_order_relaxed)) {
      std::lock_guard<std::mutex> guard(m_Lock);
      if (void* p = TakeFreed(c)) return p;
    }
    const uint32_t bytes = BytesOf(c);
    if (!t.own || t.own->carved + bytes > kSlabBytes) {
      std::lock_guard<std::mutex> guard(m_Lock);
      LetGoOwn(t);
      tsSlab* s = TakeSlab();
      if (!s) return nullptr;
      s->owned = 1;
      t.own = s;
    }
    tsSlab* s = t.own;
    void* slot = reinterpret_cast<char*>(s) + s->carved;
    s->carved += bytes;
    ++t.ownBlocks;
    return slot;
  }

  // Half of the thread's kept blocks of one size go back to their slabs.
  // Out of line, as FreeBulk and FreeShared: a free that only lists its
  // block then needs no registers saved.
  __attribute__((noinline)) void GiveBack(tsThreadShare& t, size_t c) {
    uint32_t n = t.keptCount[c] / 2;
    std::lock_guard<std::mutex> guard(m_Lock);
    for (; n; --n) {
      tsFreeSlot* slot = t.kept[c];
      t.kept[c] = slot->next;
      --t.keptCount[c];
      FreeLocked(slot, c);
    }
  }

  // At a thread's end: all it keeps goes back, and its slab is counted.
  void HandBack(tsThreadShare& t) {
    std::lock_guard<std::mutex> guard(m_Lock);
    for (size_t c = 0; c < kClasses; ++c) {
      while (tsFreeSlot* slot = t.kept[c]) {
        t.kept[c] = slot->next;
        FreeLocked(slot, c);
      }
      t.keptCount[c] = 0;
    }
    LetGoOwn(t);
    t.state = kShareGone;
  }

  // For threads whose share was handed back: everything under the lock,
  // carved from the store's own current slab.
  void* AllocateShared(size_t c) {
    const uint32_t bytes = BytesOf(c);
    std::lock_guard<std::mutex> guard(m_Lock);
    if (void* p = TakeFreed(c)) return p;
    if (!m_pCurrent || m_pCurrent->carved + bytes > kSlabBytes) {
      tsSlab* s = TakeSlab();
      if (!s) return nullptr;
      // The slab left behind goes when its last block is freed (or now, if
      // it has none left).
      tsSlab* old = m_pCurrent;
      m_pCurrent = s;
      if (old && old->live == 0) Retire(old);
    }
    tsSlab* s = m_pCurrent;
    void* slot = reinterpret_cast<char*>(s) + s->carved;
    s->carved += bytes;
    ++s->live;
    return slot;
  }

  __attribute__((noinline)) void FreeShared(void* p, size_t c) {
    std::lock_guard<std::mutex> guard(m_Lock);
    FreeLocked(p, c);
  }

  // The gathered blocks go back as FreeLocked would take them one by one,
  // but every slab's count first: a slab they leave with no block in use
  // (most of them, freeing a whole tree) goes without its blocks being
  // put on its free lists.
  __attribute__((noinline)) void FreeBulk(tsBulkBlocks& b) {
    std::lock_guard<std::mutex> guard(m_Lock);
    for (size_t i = 0; i < b.count; ++i) --SlabOf(b.blocks[i])->live;
    size_t emptied = 0;
    for (size_t i = 0; i < b.count; ++i) {
      tsSlab* s = SlabOf(b.blocks[i]);
      if (s->live == 0 && !s->owned) {
        if (!s->gathered) {
          s->gathered = 1;
          b.emptied[emptied++] = s;
        }
        continue;
      }
      const size_t c = b.classes[i];
      tsFreeSlot* slot = static_cast<tsFreeSlot*>(b.blocks[i]);
      slot->next = s->free[c];
      if (!s->free[c]) Link(s, c);
      s->free[c] = slot;
    }
    for (size_t k = 0; k < emptied; ++k) {
      tsSlab* s = b.emptied[k];
      s->gathered = 0;
      if (s == m_pCurrent) {
        UnlinkAll(s);
        Reset(s);
      } else {
        Retire(s);
      }
    }
    b.count = 0;
  }

 private:
  void* TakeFreed(size_t c) {
    tsSlab* s = m_Room[c].load(std::memory_order_relaxed);
    if (!s) return nullptr;
    tsFreeSlot* slot = s->free[c];
    s->free[c] = slot->next;
    // Freed blocks are mostly cold (a closed document's): the next one's
    // link is fetched while the caller fills this one, not when it is
    // taken (a miss per block was most of a reused store's allocations).
    if (s->free[c]) __builtin_prefetch(s->free[c], 1);
    else Unlink(s, c);
    ++s->live;
    return slot;
  }
  void FreeLocked(void* p, size_t c) {
    tsSlab* s = SlabOf(p);
    if (--s->live == 0 && !s->owned) {
      if (s == m_pCurrent) {
        // Carved afresh from the front.
        UnlinkAll(s);
        Reset(s);
      } else {
        Retire(s);
      }
      return;
    }
    tsFreeSlot* slot = static_cast<tsFreeSlot*>(p);
    slot->next = s->free[c];
    if (!s->free[c]) Link(s, c);
    s->free[c] = slot;
  }
  // The thread's slab becomes like any other: its carved blocks are
  // counted, and if all are freed already it goes.
  void LetGoOwn(tsThreadShare& t) {
    tsSlab* s = t.own;
    if (!s) return;
    s->live += (int32_t)t.ownBlocks;
    s->owned = 0;
    t.own = nullptr;
    t.ownBlocks = 0;
    if (s->live == 0) Retire(s);
  }
  tsSlab* TakeSlab() {
    tsSlab* s = m_pEmpty;
    m_pEmpty = nullptr;
    if (!s) {
      s = NewSlab();
      if (!s) return nullptr;
    }
    Reset(s);
    return s;
  }
  static void Reset(tsSlab* s) {
    s->live = 0;
    s->owned = 0;
    s->gathered = 0;
    s->carved = kHeader;
    for (size_t c = 0; c < kClasses; ++c) s->free[c] = nullptr, s->prev[c] = s->next[c] = nullptr;
  }
  void Link(tsSlab* s, size_t c) {
    tsSlab* head = m_Room[c].load(std::memory_order_relaxed);
    s->prev[c] = nullptr;
    s->next[c] = head;
    if (head) head->prev[c] = s;
    m_Room[c].store(s, std::memory_order_relaxed);
  }
  void Unlink(tsSlab* s, size_t c) {
    if (s->prev[c]) s->prev[c]->next[c] = s->next[c];
    else m_Room[c].store(s->next[c], std::memory_order_relaxed);
    if (s->next[c]) s->next[c]->prev[c] = s->prev[c];
    s->prev[c] = s->next[c] = nullptr;
  }
  void UnlinkAll(tsSlab* s) {
    for (size_t c = 0; c < kClasses; ++c)
      if (s->free[c]) Unlink(s, c);
  }
  // A slab with no block in use that no one carves from. Its pages go
  // back to the system with those of other emptied slabs, in one call per
  // run of adjacent slabs: each call costs the process a round of the
  // other processors (their address caches are cleared), which per slab
  // made closing a large document take seconds on a busy machine.
  void Retire(tsSlab* s) {
    UnlinkAll(s);
    if (!m_pEmpty) {
      Reset(s);
      m_pEmpty = s;
      return;
    }
    try {
      m_Pending.push_back(s);
    } catch (const std::bad_alloc&) {
      // Out of memory for the list: the slab's pages are given back all
      // the same, only its addresses are not used again.
      madvise(s, kSlabBytes, MADV_DONTNEED);
      return;
    }
    if (m_Pending.size() >= kReleaseBatch) ReleasePending();
  }
  void ReleasePending() {
    std::sort(m_Pending.begin(), m_Pending.end());
    for (size_t i = 0; i < m_Pending.size();) {
      size_t j = i + 1;
      while (j < m_Pending.size() &&
             reinterpret_cast<char*>(m_Pending[j]) == reinterpret_cast<char*>(m_Pending[j - 1]) + kSlabBytes)
        ++j;
      madvise(m_Pending[i], (j - i) * kSlabBytes, MADV_DONTNEED);
      i = j;
    }
    try {
      m_Spare.insert(m_Spare.end(), m_Pending.begin(), m_Pending.end());
    } catch (const std::bad_alloc&) {
      // Given back all the same; only their addresses are not used again.
    }
    m_Pending.clear();
  }
  tsSlab* NewSlab() {
    // Emptied slabs still holding their pages first: no page to fault in.
    if (!m_Pending.empty()) {
      tsSlab* s = m_Pending.back();
      m_Pending.pop_back();
      return s;
    }
    if (!m_Spare.empty()) {
      tsSlab* s = m_Spare.back();
      m_Spare.pop_back();
      // Its pages were given back: the slab's own are asked for again in
      // one go. Not the 2 MiB around it: the spare slabs of a closed
      // document lie scattered among slabs still in use and spare ones
      // taken much later or never, and a document built in a store reused
      // after a larger one held twice the pages its slabs used (the
      // many-language termbase's 32 MiB of slabs in 64 MiB of pages).
      tPrefaultPages(s, kSlabBytes);
      return s;
    }
    if (m_pRegion == m_pRegionEnd) {
      char* start = MapRegion();
      if (!start) return nullptr;
      m_pRegion = m_pFaulted = start;
      m_pRegionEnd = start + kRegionBytes;
    }
    // The region's pages are asked for a step ahead of the slabs cut, not
    // all at once: the last region of a document holds no more than a
    // step of pages nobody wrote (a whole region was up to 4 MiB of them,
    // a quarter of a 14 MiB file's import).
    if (m_pRegion == m_pFaulted) {
      tPrefaultPages(m_pFaulted, kFaultStep);
      m_pFaulted += kFaultStep;
    }
    tsSlab* s = reinterpret_cast<tsSlab*>(m_pRegion);
    m_pRegion += kSlabBytes;
    return s;
  }

  // A region from the store's range of addresses while it lasts, so that
  // its blocks have handles; else mapped apart.
  char* MapRegion() {
    if (!m_bRangeTried) {
      m_bRangeTried = true;
      ReserveRange();
    }
    if (m_pRangeNext && (size_t)(m_pRangeEnd - m_pRangeNext) >= kRegionBytes) {
      // Fails only at the system's limit of committed memory; the range
      // stays reserved as it was.
      if (mprotect(m_pRangeNext, kRegionBytes, PROT_READ | PROT_WRITE) == 0) {
        char* start = m_pRangeNext;
        m_pRangeNext += kRegionBytes;
        return start;
      }
    }
    return MapAligned(kRegionBytes, PROT_READ | PROT_WRITE, 0);
  }
  // Addresses only: no memory is committed until a region is opened in it.
  // Where the address space is limited (ulimit -v) a smaller range is
  // tried, down to 64 regions; without one every region is mapped apart.
  void ReserveRange() {
    for (size_t bytes = kRangeBytes; bytes >= 64 * kRegionBytes; bytes /= 2) {
      char* start = MapAligned(bytes, PROT_NONE, MAP_NORESERVE);
      if (!start) continue;
      m_pRangeNext = start;
      m_pRangeEnd = start + bytes;
      __atomic_store_n(&g_NodeStoreRange.end, (uintptr_t)m_pRangeEnd, __ATOMIC_RELAXED);
      __atomic_store_n(&g_NodeStoreRange.base, (uintptr_t)start, __ATOMIC_RELEASE);
      return;
    }
  }
  // Mapped with a large page's room to spare, then trimmed to the
  // alignment.
  static char* MapAligned(size_t size, int prot, int flags) {
    const size_t bytes = size + kLargePageBytes;
    void* m = mmap(nullptr, bytes, prot, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    char* base = static_cast<char*>(m);
    char* start =
        reinterpret_cast<char*>(((uintptr_t)base + kLargePageBytes - 1) & ~(uintptr_t)(kLargePageBytes - 1));
    if (start > base) munmap(base, (size_t)(start - base));
    char* end = start + size;
    if (base + bytes > end) munmap(end, (size_t)(base + bytes - end));
    return start;
  }

  std::mutex m_Lock;
  tsSlab* m_pCurrent = nullptr;  // carved from by threads without a share
  tsSlab* m_pEmpty = nullptr;    // the one empty slab kept
  // Slabs with freed blocks, per size. Changed under the lock; read
  // without it only to see whether there are any.
  std::atomic<tsSlab*> m_Room[kClasses] = {};
  std::vector<tsSlab*> m_Pending;  // emptied slabs whose pages are still held (fewer than kReleaseBatch)
  std::vector<tsSlab*> m_Spare;   // slabs given back to the system, for reuse
  char* m_pRegion = nullptr;      // the rest of the region slabs are cut from
  char* m_pRegionEnd = nullptr;
  char* m_pFaulted = nullptr;     // the region's pages asked for up to here
  bool m_bRangeTried = false;
  char* m_pRangeNext = nullptr;  // the reserved range's part not opened yet
  char* m_pRangeEnd = nullptr;
};

// Made on first use and never destroyed: nodes may be freed by destructors
// of other static objects at exit.
tcNodeStore& Store() {
  static tcNodeStore* store = new tcNodeStore();
  return *store;
}

// Hands the thread's share back when the thread ends. Armed when the share
// is first used, which registers its destructor.
struct tcShareOwner {
  bool armed = false;
  ~tcShareOwner() {
    if (armed && t_Share.state == kShareActive) Store().HandBack(t_Share);
  }
};
thread_local tcShareOwner t_ShareOwner;

inline tsThreadShare* ShareOfThisThread() {
  tsThreadShare& t = t_Share;
  if (t.state == kShareActive) return &t;
  if (t.state == kShareGone) return nullptr;
  t.state = kShareActive;
  t_ShareOwner.armed = true;
  return &t;
}

}  // namespace

// The address range of the node store's slabs, reserved once.
tsNodeStoreRange g_NodeStoreRange;

void* tNodeStoreAllocate(size_t bytes) {
  if (kHeapBlocksOnly || bytes == 0 || bytes > kMaxPooled) return ::operator new(bytes);
  const size_t c = ClassOf(bytes);
  void* p;
  if (tsThreadShare* t = ShareOfThisThread()) {
    if (tsFreeSlot* slot = t->kept[c]) {
      t->kept[c] = slot->next;
      if (slot->next) __builtin_prefetch(slot->next, 1);
      --t->keptCount[c];
      return slot;
    }
    p = Store().Allocate(*t, c);
  } else {
    p = Store().AllocateShared(c);
  }
  if (!p) throw std::bad_alloc();
  return p;
}

#ifdef NOMYRA_NODE_STORE_ON_HEAP
namespace {
// The size a block is freed with chooses the list it goes back to: a block
// freed as another size (a node freed as a class it is not) would be handed
// out again as that size. The sanitizer's heap knows each block's size, so
// a free whose size falls in another of the store's sizes stops here.
void CheckFreedSize(const void* p, size_t bytes) {
  auto sizeClass = [](size_t n) { return n > kMaxPooled ? kClasses : ClassOf(n); };
  const size_t made = __sanitizer_get_allocated_size(p);
  // The sanitizer makes a block asked for with no bytes 1 byte long.
  if (bytes == 0 ? made <= 1 : sizeClass(made) == sizeClass(bytes)) return;
  std::fprintf(stderr, "node store: a block of %zu bytes freed as one of %zu\n", made, bytes);
  __sanitizer_print_stack_trace();
  std::abort();
}
}  // namespace
#endif

namespace {
// The process has one node store, so whether it overwrites what it frees is
// the process's switch (tests turn it on to catch reads of freed nodes).
std::atomic<bool> g_bOverwriteFreed{false};
}  // namespace

void tNodeStoreOverwriteFreedBlocks(bool on) { g_bOverwriteFreed.store(on, std::memory_order_relaxed); }
bool tNodeStoreOverwritesFreedBlocks() { return g_bOverwriteFreed.load(std::memory_order_relaxed); }

void tNodeStoreFree(void* p, size_t bytes) noexcept {
  if (!p) return;
#ifdef NOMYRA_NODE_STORE_ON_HEAP
  // The sanitizer's heap holds a freed block back and reports a read of it
  // already: the switch changes nothing here (a block kept would be
  // reported as leaked).
  CheckFreedSize(p, bytes);
#else
  if (__builtin_expect(g_bOverwriteFreed.load(std::memory_order_relaxed), false)) {
    // Nor is it handed out again: a node made meanwhile would take the
    // place and give a read of the freed one fields that look right.
    std::memset(p, 0xA5, bytes);
    return;
  }
#endif
  if (kHeapBlocksOnly || bytes == 0 || bytes > kMaxPooled) {
    ::operator delete(p);
    return;
  }
  const size_t c = ClassOf(bytes);
  if (tsBulkBlocks* b = t_pBulk) {
    b->blocks[b->count] = p;
    b->classes[b->count] = (uint8_t)c;
    if (++b->count == tsBulkBlocks::kBlocks) Store().FreeBulk(*b);
    return;
  }
  tsThreadShare* t = ShareOfThisThread();
  if (!t) {
    Store().FreeShared(p, c);
    return;
  }
  tsFreeSlot* slot = static_cast<tsFreeSlot*>(p);
  slot->next = t->kept[c];
  t->kept[c] = slot;
  if (++t->keptCount[c] > KeptLimit(c)) Store().GiveBack(*t, c);
}

tcNodeStoreBulkFree::tcNodeStoreBulkFree() noexcept {
  if (kHeapBlocksOnly || t_pBulk) return;
  t_pBulk = new (std::nothrow) tsBulkBlocks;
  m_bOwn = t_pBulk != nullptr;
}

tcNodeStoreBulkFree::~tcNodeStoreBulkFree() {
  if (!m_bOwn) return;
  tsBulkBlocks* b = t_pBulk;
  t_pBulk = nullptr;
  if (b->count) Store().FreeBulk(*b);
  delete b;
}

// ---------------------------------------------------------------- packed values

namespace {
// A long packed text's block (see AddressSanitizer above).
char* NewPackedTextBlock(size_t bytes) {
  void* p = tNodeStoreAllocate(bytes);
#ifdef NOMYRA_NODE_STORE_ON_HEAP
  __lsan_ignore_object(p);
#endif
  return static_cast<char*>(p);
}
}  // namespace

size_t tcPackedValue::Room(size_t n) noexcept {
  // Exact to 8 bytes for the short texts most values are; longer ones round
  // up by at most an eighth, so appending grows the block geometrically.
  size_t grain = kGrain;
  if (n > kMaxPooled) {
    size_t bits = 0;
    for (size_t v = n; v; v >>= 1) ++bits;
    grain = (size_t)1 << (bits - 4);
  }
  return (n + grain - 1) / grain * grain;
}

void tcPackedValue::Assign(std::string_view s) {
  if (s.size() > 0x7FFFFFFFu) throw std::length_error("packed text too long");
  if (s.size() <= kInline) {
    unsigned char tmp[kInline];
    std::memcpy(tmp, s.data(), s.size());  // s may lie in this value
    Release();
    m_b[0] = (unsigned char)(s.size() << 1 | 1);
    std::memcpy(m_b + 1, tmp, s.size());
    return;
  }
  if (!IsShort() && Room(size()) == Room(s.size())) {
    char* p = Ptr();
    std::memmove(p, s.data(), s.size());
    SetLong(p, s.size());
    return;
  }
  char* p = NewPackedTextBlock(Room(s.size()));
  std::memcpy(p, s.data(), s.size());
  Release();
  SetLong(p, s.size());
}

void tcPackedValue::Append(std::string_view s) {
  if (s.empty()) return;
  const size_t n = size(), total = n + s.size();
  if (total > 0x7FFFFFFFu) throw std::length_error("packed text too long");
  if (total <= kInline) {
    std::memmove(m_b + 1 + n, s.data(), s.size());
    m_b[0] = (unsigned char)(total << 1 | 1);
    return;
  }
  if (!IsShort() && Room(total) == Room(n)) {
    char* p = Ptr();
    std::memmove(p + n, s.data(), s.size());
    SetLong(p, total);
    return;
  }
  char* p = NewPackedTextBlock(Room(total));
  std::memcpy(p, data(), n);
  std::memcpy(p + n, s.data(), s.size());
  Release();
  SetLong(p, total);
}
