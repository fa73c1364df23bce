#pragma once
// Tag statistics: which elements occur in a set of subtrees, under which
// parents and with which children, and how often ("NodeStats" interface).
#include <map>
#include <string>
#include <vector>

#include "fendcore/registry/Interface.h"

class tcDocument;
class tcNode;

struct tsTagStats {
  // name -> (parent name -> count); "ROOT" for a node without parent.
  std::map<std::string, std::map<std::string, int>> parents;
  std::map<std::string, std::map<std::string, int>> children;
  // name -> smallest depth seen (top nodes at 1).
  std::map<std::string, int> depth;
};

// Counts the subtrees of the top nodes (the document's read lock held).
void tCountTagStats(tcDocument* doc, const std::vector<tcNode*>& tops, tsTagStats& stats);
// The "Tag Statistics" page (UTF-8): one row per element type of the
// document's structure that occurs.
std::string tTagStatsPage(tcDocument* doc, const tsTagStats& stats);

// The "Occurring Parent Child Statistics" page of the subtrees of the top
// nodes, in a popup (the statistics command and "OccurringParentChild").
void tShowOccurringParentChild(const std::vector<tcNode*>& tops);

