/*
 * Walks a subtree with an explicit stack to list its element nodes lacking a storable ID, then
 * numbers that list.
 */
#include "fendcore/model/NodeIDs.h"

#include <vector>

#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"

void tNodesWithoutID(tcNode* top, std::vector<tcNode*>& out) {
  std::vector<tcNode*> todo{top};
  while (!todo.empty()) {
    tcNode* n = todo.back();
    todo.pop_back();
    // Pushed before the node's own test, so descendants of a skipped node are still visited; the
    // last child comes out first.
    for (tcNode* c : n->GetChildren()) todo.push_back(c);
    const uint32_t held = n->GetID();
    if ((held != 0 && held <= tcIDAssigner::kLastOutsideID) || !n->IsElementNode()) continue;
    out.push_back(n);
  }
}

bool tNumberNodesWithoutID(tcNode* top, const std::function<uint32_t()>& id) {
  std::vector<tcNode*> nodes;
  tNodesWithoutID(top, nodes);
  for (tcNode* n : nodes) {
    const uint32_t given = id();
    // Nodes numbered before a failure keep their new IDs.
    if (!given || !n->SetID(given)) return false;
  }
  return true;
}
