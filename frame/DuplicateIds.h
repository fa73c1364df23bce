#pragma once
// Node IDs that occur more than once in a document (damaged data), found
// and repaired before a save.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class tcDocument;
class tcEntry;
class tcNode;

// Every node of the document (sections, entries and everything in them)
// whose non-zero ID another node also has: all members of each group, in
// document order.
std::vector<tcNode*> tFindDuplicateIDs(const tcDocument* doc);
// The warning of the pre-save check for that many nodes.
std::wstring tDuplicateIDsWarning(int nodes);
// Gives fresh IDs to the nodes of the list that share an ID with an
// earlier node of the list; the first node of each group keeps its ID, so
// that references to it still resolve. The entries of renumbered nodes are
// loaded first and marked changed, and the document dirty. Returns the
// number of nodes renumbered. mayChange, when given, is asked before a node
// of an entry is renumbered (a check-out); done, when given, receives each
// renumbering.
struct tsRenumbered {
  tcNode* node;
  uint32_t oldID, newID;
};
int tRepairDuplicateIDs(tcDocument* doc, const std::vector<tcNode*>& nodes,
                        const std::function<bool(tcEntry*)>& mayChange = nullptr,
                        std::vector<tsRenumbered>* done = nullptr);
