#pragma once
// The statistics interface: builds the sibling-pattern filters of the
// statistics pages' links for one section window. It holds no state: a
// caller makes one where it needs it (it is not registered by name).
#include <vector>

#include "fendcore/registry/Interface.h"

class tcFilter;

// What a section window offers the statistics interface: it takes a new
// filter over, lists it among its temporary user filters and applies it.
class tiStatsFilterTarget {
 public:
  virtual ~tiStatsFilterTarget() = default;
  virtual void TakeStatsFilter(tcFilter* filter) = 0;
};

class tcInterfaceStatsController : public tcInterface {
 public:
  // "FilterSiblingPattern": document, target (tiStatsFilterTarget*), n,
  // n element IDs. "FilterSiblingPatternAdjacent": document, target, class
  // and element ID of a node, class and element ID of the node after it.
  // True for either (nothing is built without a target); false otherwise.
  tcVariant ICallMethodNew(const char* method, const std::vector<tcVariant>& args) override;
};
