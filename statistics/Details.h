#pragma once
// Counting that single statistics pages run on demand: tallies of the
// characters or values of a field, the details of one element type, node
// type pairs of children and parents, and entity references. No windows,
// no HTML.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "fendcore/model/Node.h"

class tcAttribute;
class tcDocument;
class tcElement;
class tcProgressDialog;

// One tallied text.
struct tsValueCount {
  std::wstring sValue;
  uint32_t nCount = 0;
};

// Texts and how often each occurs; sorted once for display.
typedef std::unordered_map<std::wstring, uint32_t> tcValueTally;
inline void tStatsTallyAdd(tcValueTally& tally, const std::wstring& text) { ++tally[text]; }
// Display order: larger counts first, then by UTF-16 units (a prefix first).
bool tStatsValueCountLess(const tsValueCount& a, const tsValueCount& b);
std::vector<tsValueCount> tStatsSortedTally(const tcValueTally& tally);

// Tallies the characters of one attribute of one element type over the
// document, or, without an element type, of every text node. A surrogate
// pair is one character. pass and passes say which of several walks this
// is (for the progress text and percentage); expected is the nodes of one
// walk. False when the user cancelled (the tally keeps what was counted).
bool statsGAC(tcDocument* doc, int pass, unsigned passes, unsigned expected, const tcElement* element,
              const tcAttribute* attr, tcValueTally& tally, tcProgressDialog* progress);
// Tallies the whole values (empty ones included) of one attribute of one
// element type; expected is the number of instances.
bool statsGAV(tcDocument* doc, int pass, unsigned passes, unsigned expected, const tcElement* element,
              const tcAttribute* attr, tcValueTally& tally, tcProgressDialog* progress);

// Element types in ID order (none first).
struct tsElementIDLess {
  bool operator()(const tcElement* a, const tcElement* b) const;
};
typedef std::set<tcElement*, tsElementIDLess> tcElementSet;
struct tsElementSetLess {
  bool operator()(const tcElementSet& a, const tcElementSet& b) const;
};

// The details of one element type E.
struct tsElementDetails {
  // Parent type -> instances under it; every type that admits E is present.
  std::map<tcElement*, int, tsElementIDLess> mapParents;
  // Child type (none for text, CDATA and error) -> children over all instances.
  std::map<tcElement*, int, tsElementIDLess> mapChildren;
  // The set of child types of one instance -> instances with that set.
  std::map<tcElementSet, int, tsElementSetLess> mapChildPatterns;
  // Types of the other children of nodes that hold an instance -> count.
  std::map<tcElement*, int, tsElementIDLess> mapSiblings;
  // The child before an instance (no node for the first), after it, and two after it.
  std::map<tcNodeTypeDescriptor, int> mapLeftSiblings;
  std::map<tcNodeTypeDescriptor, int> mapRightSiblings;
  std::map<tcNodeTypeDescriptor, int> mapRightSiblings2;
};

// Adds the details of E in the subtree of start (start included).
void statsCED(tcDocument* doc, tcElement* element, tcNode* start, tsElementDetails& details);
// The same from the instances of E already collected (in document order):
// the same figures without a walk of the whole tree.
void statsCEDOf(tcDocument* doc, tcElement* element, const std::vector<tcNode*>& instances, tsElementDetails& details);

// Child node type -> parent node type -> section index -> count; the index
// equal to the number of sections holds the whole document.
typedef std::map<tcNodeTypeDescriptor, std::map<tcNodeTypeDescriptor, std::map<int, int>>> ChildParentCountMap;
// Every pair the structure admits with zero counts, then the counts of
// every section (with more than one) and of the whole document.
void tDoStatsCountChildParent(tcDocument* doc, ChildParentCountMap& map);
// Adds the subtree's (node, parent) pairs under index.
void tCountChildParent(int index, tcNode* node, ChildParentCountMap& map);

// Adds the names of the entity references ("&name;") in the texts and
// attribute values of the subtree.
void tFindEntities(const tcNode* node, std::map<std::wstring, int>& names);
