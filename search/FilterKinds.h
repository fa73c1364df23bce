#pragma once
// The filter builder's own filter and condition kinds: entry filters that
// pass all, none or the referenced entries; node filters on the shape of a
// node and on cross-references; node conditions for tcFilterNodeGeneric;
// and the node action that removes a node and keeps its children.
#include <memory>
#include <string>
#include <vector>

#include "fendcore/actions/NodeAction.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/search/NodeCondition.h"

// Entry filters.
class tcFilterAlwaysMatch : public tcFilter {
 public:
  bool Pass(tcNode*, std::vector<tsHighlight>*) override { return true; }
  std::wstring GetFilterString() override { return L"[All entries]"; }
  bool RequiresLoadedEntries() override { return false; }
};

class tcFilterNeverMatch : public tcFilter {
 public:
  bool Pass(tcNode*, std::vector<tsHighlight>*) override { return false; }
  std::wstring GetFilterString() override { return L"[No entries]"; }
  bool RequiresLoadedEntries() override { return false; }
};

// Entries that another entry refers to.
class tcFilterReferenced : public tcFilter {
 public:
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override { return L"[Referenced]"; }
};

// The negation of a filter it owns.
class tcFilterNotOwning : public tcFilterNot {
 public:
  explicit tcFilterNotOwning(tcFilter* operand) : tcFilterNot(operand) {}
  ~tcFilterNotOwning() override { delete GetFilter(); }
};

// Passes what every operand passes, as tcFilterAnd; the filters handed to
// Keep (operands, or what an operand is built of) go with it.
class tcFilterAndOwning : public tcFilterAnd {
 public:
  void Keep(tcFilter* filter) {
    if (filter) m_Kept.emplace_back(filter);
  }

 private:
  std::vector<std::unique_ptr<tcFilter>> m_Kept;
};

// Node filters on the shape of a node.
class tcFilterTrue : public tcFilterNode {
 public:
  bool NodeMatch(tcNode*) override { return true; }
  std::wstring GetFilterString() override { return L"[true][match every node]"; }
};

class tcFilterElementTypeNodes : public tcFilterNode {
 public:
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[match node it is an element type node]"; }
};

class tcFilterHasNoChildren : public tcFilterNode {
 public:
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[match node if it has no children]"; }
};

class tcFilterHasOneChild : public tcFilterNode {
 public:
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[match node if it has 1 child]"; }
};

class tcFilterHasOneTextChild : public tcFilterNode {
 public:
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[match node if it has just 1 text child]"; }
};

class tcFilterIsEmpty : public tcFilterNode {
 public:
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[match node if 'is-empty']"; }
};

// Cross-reference nodes.
// Without any target entry.
class tcFilterEmptyRef : public tcFilterNode {
 public:
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[Empty reference]"; }
};

// With a target entry that has target senses.
class tcFilterSenseRef : public tcFilterNode {
 public:
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override { return L"[Sense reference]"; }
};

// With a target entry (m_bCheckEntries) or a target sense of a known entry
// (m_bCheckSenses) that the document does not know.
class tcFilterRefError : public tcFilterNode {
 public:
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override;
  bool m_bCheckEntries = false;
  bool m_bCheckSenses = false;
};

// Node conditions.
class tcConditionEmptyTextNode : public tcNodeConditionTest {
 public:
  bool NodeMatches(tcNode* node) override;
  std::wstring GetCondName() override { return L"[empty text node]"; }
};

class tcConditionIsFirstChild : public tcNodeConditionTest {
 public:
  bool NodeMatches(tcNode* node) override;
  std::wstring GetCondName() override { return L"Node is first child"; }
};

class tcConditionIsLastChild : public tcNodeConditionTest {
 public:
  bool NodeMatches(tcNode* node) override;
  std::wstring GetCondName() override { return L"Node is last child"; }
};

class tcConditionNoSiblings : public tcNodeConditionTest {
 public:
  bool NodeMatches(tcNode* node) override;
  std::wstring GetCondName() override { return L"Node has no siblings"; }
};

// Removes the node and puts its children in its place; never the entry.
class tcNodeActionPullRug : public tcNodeAction {
 public:
  using tcNodeAction::CanApply;
  bool CanApply(tcDocument* doc, tcEntry* entry, tcNode* node) override;
  tcVariant Apply(tcDocument* doc, tcNode* node) override;
};
