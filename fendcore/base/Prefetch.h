#pragma once
// Asking for memory ahead of a walk over objects that lie apart (the
// entries of a large document): the walk asks for the object some steps
// ahead, so that it is at hand when the walk comes to it.

// The first two cache lines at p (an object with what lies right behind it).
inline void tPrefetchObject(const void* p) {
  __builtin_prefetch(p);
  __builtin_prefetch(static_cast<const char*>(p) + 64);
}
