#pragma once
// Nodes of one entry that share a node ID (damaged data), and their repair.
#include <set>

class tcNode;
class tcEntry;

// Every descendant of the node whose non-zero ID another descendant also
// has (all members of each group). The set is emptied first.
void tFindDuplicateIDsWithinEntry(const tcNode* node, std::set<tcNode*>& out);
// After the user's confirmation, gives the duplicates fresh IDs. The first
// node (document order) of each group keeps its ID so that references to
// it still resolve; the others are renumbered. Reports to the user.
void tFixDuplicateIDsWithinEntry(tcEntry* entry);
