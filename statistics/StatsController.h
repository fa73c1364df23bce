#pragma once
// The sibling-pattern filters of the statistics pages' links, built for one
// section window (its filter target).
#include <vector>

class tcDocument;
class tcFilter;

// What a section window offers the statistics pages: it takes a new filter
// over, lists it among its temporary user filters and applies it.
class tiStatsFilterTarget {
 public:
  virtual ~tiStatsFilterTarget() = default;
  virtual void TakeStatsFilter(tcFilter* filter) = 0;
};

// The entries with a node that has siblings of exactly these element types
// (by their IDs in the document; 0, a text node, and unknown IDs are passed
// over), for the target. False (nothing built) without a target.
bool tStatsFilterSiblingPattern(tcDocument* doc, tiStatsFilterTarget* target, const std::vector<int>& elementIds);
// The entries with a node of one class and element type right before one
// of another (a class and element ID each; an unknown ID stands for any
// element), for the target. False (nothing built) without a target.
bool tStatsFilterSiblingPatternAdjacent(tcDocument* doc, tiStatsFilterTarget* target, int firstClass, int firstId,
                                        int secondClass, int secondId);
