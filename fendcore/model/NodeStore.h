#pragma once
// Freeing many of the node store's blocks at once (NodeStore.cpp).

// While one lives on a thread (the outermost, where several are nested),
// the blocks that thread frees to the store go back to their slabs a few
// thousand at a time, under one taking of the store's lock, instead of
// through the thread's own keeping of freed blocks for its next
// allocations; a slab they empty goes back whole, its blocks never listed
// as free. For freeing a whole tree (a document's at its close), where that
// keeping and the listing only cost. Blocks freed meanwhile are not handed
// out again until they go back (at the latest when the scope ends).
// Without room for its list (out of memory) it changes nothing.
class tcNodeStoreBulkFree {
 public:
  tcNodeStoreBulkFree() noexcept;
  ~tcNodeStoreBulkFree();
  tcNodeStoreBulkFree(const tcNodeStoreBulkFree&) = delete;
  tcNodeStoreBulkFree& operator=(const tcNodeStoreBulkFree&) = delete;

 private:
  bool m_bOwn = false;
};
