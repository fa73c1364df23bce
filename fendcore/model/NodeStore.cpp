// The node store: node objects are carved from 64 KiB slabs, one set of slabs
// per object size, instead of a heap block each. A node then costs its own
// size (no heap header, no rounding to 16 bytes) and the nodes of a document
// lie together. Freed nodes go to their slab's free list and are used again
// first; a slab whose nodes are all freed goes back to the heap (one empty
// slab per size is kept to spare the next allocation), so closing a document
// returns its memory.
//
// Nodes are made and freed on any thread (a document is used by one thread
// at a time, but loaders and workers make nodes of their own): each size has
// its own lock. Slabs are found from a node's address (they are aligned to
// their size), so a node carries nothing extra.
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include "fendcore/model/Node.h"

namespace {

constexpr size_t kSlabBytes = 64 * 1024;
constexpr size_t kGrain = 8;
// Larger objects (none of the node classes today) come from the heap.
constexpr size_t kMaxPooled = 256;
constexpr size_t kClasses = kMaxPooled / kGrain;

struct tsFreeSlot {
  tsFreeSlot* next;
};

struct tsSizeClass;

struct tsSlab {
  tsSizeClass* owner;
  tsSlab* prev;  // in the owner's list of slabs with room
  tsSlab* next;
  tsFreeSlot* free;  // slots freed
  uint32_t live;     // slots in use
  uint32_t carved;   // slots handed out at least once (from the front)
  bool listed;
};

constexpr size_t kHeader = (sizeof(tsSlab) + 15) / 16 * 16;

struct tsSizeClass {
  std::mutex lock;
  size_t size = 0;
  uint32_t capacity = 0;  // slots a slab holds
  tsSlab* room = nullptr;  // slabs with a free or uncarved slot
  tsSlab* empty = nullptr;  // the one empty slab kept

  void Link(tsSlab* s) {
    s->prev = nullptr;
    s->next = room;
    if (room) room->prev = s;
    room = s;
    s->listed = true;
  }
  void Unlink(tsSlab* s) {
    if (s->prev) s->prev->next = s->next;
    else room = s->next;
    if (s->next) s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    s->listed = false;
  }
};

// A slab-aligned block from the heap (below the size the heap maps on its
// own, so slabs do not each become a mapping of the process).
void* NewSlab() { return std::aligned_alloc(kSlabBytes, kSlabBytes); }

class tcNodeStore {
 public:
  tcNodeStore() {
    for (size_t i = 0; i < kClasses; ++i) {
      m_Classes[i].size = (i + 1) * kGrain;
      m_Classes[i].capacity = (uint32_t)((kSlabBytes - kHeader) / m_Classes[i].size);
    }
  }

  void* Allocate(size_t size) {
    tsSizeClass& c = m_Classes[(size + kGrain - 1) / kGrain - 1];
    std::lock_guard<std::mutex> guard(c.lock);
    tsSlab* s = c.room;
    if (!s) {
      if (c.empty) {
        s = c.empty;
        c.empty = nullptr;
      } else {
        void* block = NewSlab();
        if (!block) return nullptr;
        s = new (block) tsSlab{&c, nullptr, nullptr, nullptr, 0, 0, false};
      }
      c.Link(s);
    }
    void* slot;
    if (s->free) {
      slot = s->free;
      s->free = s->free->next;
    } else {
      slot = reinterpret_cast<char*>(s) + kHeader + (size_t)s->carved * c.size;
      ++s->carved;
    }
    ++s->live;
    if (!s->free && s->carved == c.capacity) c.Unlink(s);
    return slot;
  }

  void Free(void* p) {
    tsSlab* s = reinterpret_cast<tsSlab*>((uintptr_t)p & ~(uintptr_t)(kSlabBytes - 1));
    tsSizeClass& c = *s->owner;
    std::lock_guard<std::mutex> guard(c.lock);
    tsFreeSlot* slot = static_cast<tsFreeSlot*>(p);
    slot->next = s->free;
    s->free = slot;
    --s->live;
    if (s->live == 0) {
      if (s->listed) c.Unlink(s);
      if (c.empty) {
        std::free(s);
      } else {
        // Kept empty, carved afresh when used again.
        s->free = nullptr;
        s->carved = 0;
        c.empty = s;
      }
    } else if (!s->listed) {
      c.Link(s);
    }
  }

 private:
  tsSizeClass m_Classes[kClasses];
};

// Made on first use and never destroyed: nodes may be freed by destructors
// of other static objects at exit.
tcNodeStore& Store() {
  static tcNodeStore* store = new tcNodeStore();
  return *store;
}

}  // namespace

void* tcNode::operator new(size_t size) {
  if (size == 0 || size > kMaxPooled) return ::operator new(size);
  void* p = Store().Allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}

void tcNode::operator delete(void* p, size_t size) noexcept {
  if (!p) return;
  if (size == 0 || size > kMaxPooled) {
    ::operator delete(p);
    return;
  }
  Store().Free(p);
}
