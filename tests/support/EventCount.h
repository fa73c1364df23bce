#pragma once
// A native handler that counts the triggers an event delivers and keeps the
// last one's parameters: add it with the count as its owner.
#include "fendcore/events/Event.h"

struct tsEventCount {
  int n = 0;
  void* p1 = nullptr;
  void* p2 = nullptr;
};

inline void CountEvent(tcEvent*, void* owner, void* p1, void* p2) {
  tsEventCount* c = static_cast<tsEventCount*>(owner);
  ++c->n;
  c->p1 = p1;
  c->p2 = p2;
}
