#pragma once
// Word counts of a node tree: words in text nodes and in attribute values,
// broken down by element type and by attribute.
#include <cstdint>
#include <map>

class tcNode;
class tcElement;
class tcAttribute;

struct tsWordCounts {
  uint64_t nDataWords = 0;  // text nodes and attribute values together
  uint64_t nTextWords = 0;  // text nodes only
  std::map<const tcElement*, uint64_t> mapElementTextWords;
  std::map<const tcAttribute*, uint64_t> mapAttrWords;
};

// Adds the words of the tree below (and including) node to counts. Text
// nodes count towards their parent's element type; other nodes (error nodes
// excepted) count the display value of each attribute of their element type,
// list values joined with ",", except attributes of type ATTR_NDATA.
void tStatsCountWords(tsWordCounts& counts, const tcNode* node);
