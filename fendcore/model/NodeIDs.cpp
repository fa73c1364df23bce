#include "fendcore/model/NodeIDs.h"

#include <vector>

#include "fendcore/model/Node.h"

bool tNumberNodesWithoutID(tcNode* top, const std::function<uint32_t()>& id) {
  std::vector<tcNode*> todo{top};
  while (!todo.empty()) {
    tcNode* n = todo.back();
    todo.pop_back();
    for (tcNode* c : n->GetChildren()) todo.push_back(c);
    if (n->GetID() != 0 || !n->IsElementNode()) continue;
    const uint32_t given = id();
    if (!given || !n->SetID(given)) return false;
  }
  return true;
}
