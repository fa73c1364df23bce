#pragma once
#include <cstddef>
// Asking for memory ahead of a walk over objects that lie apart (the
// entries of a large document): the walk asks for the object some steps
// ahead, so that it is at hand when the walk comes to it.

// How many objects ahead of a walk they are asked for.
constexpr int kPrefetchAhead = 8;

// The first two cache lines at p (an object with what lies right behind it).
inline void tPrefetchObject(const void* p) {
  __builtin_prefetch(p);
  __builtin_prefetch(static_cast<const char*>(p) + 64);
}

// The bytes from p on (an entry with what was made with it: the node store
// carves an entry's nodes, lists and texts one after the other), a cache
// line at a time; for a walk whose every step reads through a chain of
// pointers that the object alone does not bring in.
inline void tPrefetchSpan(const void* p, size_t bytes) {
  for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(static_cast<const char*>(p) + at);
}
