#pragma once
// The node IDs of an entry about to be stored (by a database document, a
// document server, or a client of one).
#include <cstdint>
#include <functional>
#include <vector>

class tcNode;

// Gives each element node of the subtree (its top too) that has no ID one
// that id() hands out, and so each that holds a local ID (one past
// tcIDAssigner::kLastOutsideID, never stored: a node made while its user
// could store none, a reader since given the rights); text nodes carry none
// and keep theirs. False at the first node id() gives 0 for, or whose ID
// another node holds: it and those after it keep what they held.
bool tNumberNodesWithoutID(tcNode* top, const std::function<uint32_t()>& id);

// The nodes of the subtree tNumberNodesWithoutID gives an ID, in the order
// it gives them: for IDs claimed first and set later (under the document's
// write lock, where a claim may wait for a database).
void tNodesWithoutID(tcNode* top, std::vector<tcNode*>& out);
