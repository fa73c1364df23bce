#pragma once
// Nodes of one entry that share a node ID (damaged data), and their repair.
#include <set>
#include <vector>

class tcNode;
class tcEntry;

// The descendants of the node whose non-zero ID another descendant also
// has, in document order (all members of each group).
std::vector<tcNode*> tDuplicateIDsInOrder(const tcNode* node);
// Every descendant of the node whose non-zero ID another descendant also
// has (all members of each group). The set is emptied first.
void tFindDuplicateIDsWithinEntry(const tcNode* node, std::set<tcNode*>& out);
// After the user's confirmation, gives the duplicates fresh IDs. The first
// node (document order) of each group keeps its ID so that references to
// it still resolve; the others are renumbered. Reports to the user.
void tFixDuplicateIDsWithinEntry(tcEntry* entry);
