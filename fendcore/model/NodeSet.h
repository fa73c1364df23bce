#pragma once
// A set of nodes that forgets every node deleted from its document (or
// freed). Operations that can delete nodes keep the nodes they still need
// in a node set and test NodeNotInSet after each step.
#include <cstddef>
#include <unordered_set>
#include <vector>

class tcNode;

class tcNodeSet {
 public:
  tcNodeSet();
  ~tcNodeSet();
  tcNodeSet(const tcNodeSet& o);
  tcNodeSet& operator=(const tcNodeSet& o);

  void AddNode(tcNode* n);  // no duplicates; order of addition is kept
  void RemoveNode(tcNode* n);
  bool NodeInSet(const tcNode* n) const { return n && m_Set.count(n) != 0; }
  bool NodeNotInSet(const tcNode* n) const { return !NodeInSet(n); }
  int GetNumNodes() const { return (int)m_Nodes.size(); }
  tcNode* GetNode(int i) const { return i >= 0 && i < (int)m_Nodes.size() ? m_Nodes[i] : nullptr; }
  bool IsEmpty() const { return m_Nodes.empty(); }
  void Clear();

  // Called by the model for every node that leaves its document or memory.
  static void NodeGone(const tcNode* n);

 private:
  std::vector<tcNode*> m_Nodes;
  std::unordered_set<const tcNode*> m_Set;
};
