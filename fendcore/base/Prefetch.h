#pragma once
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
