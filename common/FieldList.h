#pragma once
// Field lists: every place in an entry where data can sit below a root
// element type (an element type reached through child relations, or one
// attribute of it), down to a depth limit; lookups in such lists; and
// building the chain of elements that leads to a field under a node.
#include <cstdint>
#include <set>
#include <vector>

class tcNode;
class tcElement;
class tcAttribute;

struct tcField {
  tcElement* pElement = nullptr;
  tcAttribute* pAttribute = nullptr;  // null: the step names the element itself
  int nDepth = 0;
};

// One field: the root element type first, each further step a child type
// of the step before; an attribute field repeats its last element type in
// a final step carrying the attribute.
struct tcFieldsList {
  std::vector<tcField> aFields;
};

// The depth limit of the default form: the /TreeView MaxDepth preference
// (common/PreferenceStore.h), read as a signed number; 3 when unset.
int tFieldListMaxDepth();

// Limit clamped to 1..100. A call appends at most 100,000 fields (and logs
// where it stopped).
int tClampFieldDepth(int limit);
void tBuildFieldsList(std::vector<tcFieldsList>& out, tcElement* root, bool elements, bool attributes);
// excluded: element types not descended into (below the root).
void tBuildFieldsList(std::vector<tcFieldsList>& out, tcElement* root, bool elements, bool attributes, int limit,
                      const std::set<const tcElement*>* excluded = nullptr);

// Index of the first field whose last step has both IDs (0 for a missing
// element or attribute), -1 when none.
int tFindField(const std::vector<tcFieldsList>& list, uint32_t elementID, uint32_t attributeID);
// Indexes of every field whose last step has the element ID and, unless
// attributeID is 0, the attribute ID.
std::vector<int> tFindFields(const std::vector<tcFieldsList>& list, uint32_t elementID, uint32_t attributeID);

// Creates (or reuses) the elements of steps 1..n-1 of the field under the
// start node (an instance of the root type) and returns the node of step
// n-1; null when n <= 1. The caller has requested modification.
// index: insertion index of each new node, -1 for none.
tcNode* tBuildTreeFromFieldList(tcNode* start, const std::vector<tcField>& field, int n, bool select, bool report,
                                bool append, int index);
