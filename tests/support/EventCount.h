#pragma once
// A native handler that counts the triggers an event delivers and keeps the
// last one's parameters: add it with the count as its owner.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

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

// A part of the program that triggers an event: its name and the step.
struct tsTriggerSource {
  const char* from;
  std::function<void()> trigger;
};

// Each source triggers evt once, handing its handlers (p1, p2): the same
// kinds from every part of the program.
inline void ExpectEachTriggerHands(tcEvent& evt, std::initializer_list<tsTriggerSource> sources, void* p1, void* p2) {
  tsEventCount count;
  evt.AddHandler(&count, CountEvent);
  for (const tsTriggerSource& s : sources) {
    SCOPED_TRACE(s.from);
    count = tsEventCount();
    s.trigger();
    EXPECT_EQ(1, count.n);
    EXPECT_EQ(p1, count.p1);
    EXPECT_EQ(p2, count.p2);
  }
  evt.RemoveHandler(&count);
}
