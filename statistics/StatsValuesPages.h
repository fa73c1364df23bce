#pragma once
// The sibling-patterns and child-values pages of an element type.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "statistics/Details.h"
#include "statistics/StatisticsView.h"

// The instances of element types, by element ID; with the filters, the
// entries that passed them and all entries.
struct tsStatsInstances {
  std::unordered_map<uint32_t, std::vector<tcNode*>> byType;
  int passed = 0;
  int total = 0;
};
// Collects in one walk: below the root, or (filtered) in the entries that
// pass their section's current filter. only: that element type alone.
void tStatsCollectInstances(tcDocument* doc, bool filtered, tsStatsInstances& out, const tcElement* only = nullptr);

// The five sibling tables of an element type (over the given instances,
// or those below the root).
void statsSSP(tcDocument* doc, tcElement* element, std::string& out, const std::vector<tcNode*>* instances = nullptr);
// One child-values table: side 0 the own content, below 0 the left
// siblings, above 0 the right ones (count of them, each through query when
// given); between: what stands between two instances. False when the user
// cancelled (nothing written) or without element or document.
bool statsSCV(bool filtered, tcDocument* doc, tcElement* element, std::string& out, int side, bool withTags,
              const std::wstring& query, int count, bool between, const tsStatsInstances* instances = nullptr);

bool tStatsWriteSiblingPatternsPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page);
bool tStatsWriteChildValuesPage(tcStatisticsView* view, const tsStatsLink& link, std::string& page);
