#pragma once
// Keeping an edited element among its like siblings in the order the
// section's auto-sort configuration gives.
#include <vector>

class tcDocument;
class tcNode;
class tcNodeCmp;

// The child index the node belongs at: walking back over preceding siblings
// of the same element that it sorts before, or else forward over following
// ones it sorts after. Its own index when it is in place.
int tAutoSortTargetIndex(const tcNode* node, const std::vector<tcNodeCmp*>& cmps);
// Moves the node to that index with the insert and remove events held back.
// Nothing when disabled, without a configuration for the node's section and
// element, or when the node is in place. Returns the new index, or -1 when
// nothing moved.
int tCheckIfShouldAutoSortElement(tcDocument* doc, tcNode* node, bool disabled);
