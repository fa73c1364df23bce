#pragma once
// Tests of single nodes, used by node filters, search masks and rendering
// masks.
#include <string>
#include <vector>

class tcNode;

class tcNodeConditionTest {
 public:
  virtual ~tcNodeConditionTest();
  virtual bool NodeMatches(tcNode* node) = 0;
  virtual std::wstring GetCondName() = 0;
};

// The base of conditions kept in condition sets.
class tcNodeCondition : public tcNodeConditionTest {};

// Two text nodes next to each other: true for a text node whose next
// sibling is a text node too.
class tcConditionAdjacentTextNodes : public tcNodeCondition {
 public:
  bool NodeMatches(tcNode* node) override;
  std::wstring GetCondName() override;  // "[Adjacent text nodes]"
};

// A list of conditions (not owned): a node matches the set when it matches
// any of them.
class tcNodeConditionSet {
 public:
  void AddCondition(tcNodeConditionTest* c) {
    if (c) m_aConditions.push_back(c);
  }
  void Clear() { m_aConditions.clear(); }
  bool IsEmpty() const { return m_aConditions.empty(); }
  bool ConditionMatch(tcNode* node) const;
  const std::vector<tcNodeConditionTest*>& GetConditions() const { return m_aConditions; }

 private:
  std::vector<tcNodeConditionTest*> m_aConditions;
};
