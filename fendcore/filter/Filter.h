#pragma once
// Entry filters. A filter passes or fails an entry (or any node handed to
// it) and may record highlights for what made it pass. Combinators do not
// own their operands.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fendcore/base/Guid.h"

class tcNode;
struct tsHighlight;
class tcNodeConditionTest;
class tcTreeItem;

class tcFilter {
 public:
  tcFilter();
  virtual ~tcFilter();
  // The class's GUID (null for classes without one).
  virtual tGUID GetGUID();
  // True when the node passes; highlights, when given, receive what matched.
  virtual bool Pass(tcNode* node, std::vector<tsHighlight>* highlights);
  // The filter's label, in the form the filter-expression parser reads.
  virtual std::wstring GetFilterString();
  // True when the filter reads entry content (so on-demand entries must be
  // loaded before it is applied).
  virtual bool RequiresLoadedEntries();
  // Simplifies the filter without changing what it passes.
  virtual void Optimise();
  // Adds the IDs of entries known to pass without looking at them (entry
  // sets); filters that must look at entries add none.
  virtual void CalcAllPasses(std::set<uint32_t>& ids);
  // Appends the filter tree as nested HTML lists; counter counts the items.
  virtual void GenerateHTMLTree(std::wstring& html, int depth, int& counter);
};

// Walks node and its subtree in document order and records a highlight for
// every node that matches (match gets the node and its depth below node;
// attr, when given, names the highlight's attribute). Without highlights the
// walk stops at the first match. True when a node matched.
bool tPassNodes(tcNode* node, std::vector<tsHighlight>* highlights,
                const std::function<bool(tcNode*, int)>& match,
                const std::function<const class tcAttribute*(tcNode*)>& attr = nullptr);

// A filter that tests single nodes: an entry passes when it or one of its
// descendants matches. Highlights name each matching node (and the
// highlight attribute, when the filter has one).
class tcFilterNode : public tcFilter {
 public:
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  virtual bool NodeMatch(tcNode* node) = 0;
  // The attribute a highlight names for a match (none by default).
  virtual const class tcAttribute* GetHighlightAttribute(tcNode* node) { return nullptr; }
};

// Combinators. In filter strings they are written AND(...), OR(...),
// NOT(...) and SAMENODE(...), with their operands separated by ", "; an
// operand that is not a combinator is written as a quoted string ("..."
// with \" and \\ escaped).
class tcFilterCombination : public tcFilter {
 public:
  void AddFilter(tcFilter* f) {
    if (f) m_aFilters.push_back(f);
  }
  void SetFilters(const std::vector<tcFilter*>& filters);
  const std::vector<tcFilter*>& GetFilters() const { return m_aFilters; }
  bool RequiresLoadedEntries() override;
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;

 protected:
  std::wstring Write(const wchar_t* name);
  std::vector<tcFilter*> m_aFilters;
};

// Passes when every operand passes (an empty And passes everything).
class tcFilterAnd : public tcFilterCombination {
 public:
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
  void Optimise() override;
  void CalcAllPasses(std::set<uint32_t>& ids) override;
};

// Passes when any operand passes (an empty Or passes nothing).
class tcFilterOr : public tcFilterCombination {
 public:
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
  void Optimise() override;
  void CalcAllPasses(std::set<uint32_t>& ids) override;
};

// Passes what its operand fails; without an operand it passes everything.
class tcFilterNot : public tcFilter {
 public:
  explicit tcFilterNot(tcFilter* operand = nullptr) : m_pFilter(operand) {}
  void SetFilter(tcFilter* f) { m_pFilter = f; }
  tcFilter* GetFilter() const { return m_pFilter; }
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
  bool RequiresLoadedEntries() override;
  void GenerateHTMLTree(std::wstring& html, int depth, int& counter) override;

 private:
  tcFilter* m_pFilter;
};

// Passes an entry with one node that matches every node-filter operand;
// operands that are not node filters must pass the entry as a whole.
class tcFilterNodeIntersection : public tcFilterCombination {
 public:
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
};

// A node filter over a node condition (owned; may be null).
class tcFilterNodeGeneric : public tcFilterNode {
 public:
  explicit tcFilterNodeGeneric(tcNodeConditionTest* condition = nullptr) : m_pCondition(condition) {}
  ~tcFilterNodeGeneric() override;
  void SetCondition(tcNodeConditionTest* condition);
  bool NodeMatch(tcNode* node) override;
  std::wstring GetFilterString() override;

  tcNodeConditionTest* m_pCondition;
};
tcFilter* tNewAdjacentTextNodesFilter();

// The filter model of a document window: the conditions ticked for
// inclusion and exclusion (not owned) and how each list combines
// (0 none, 1 any, 2 all, 3 all on one node), and the window's condition
// tree (owned) with its "User filters:" category.
class tcFilterTool {
 public:
  tcFilterTool();
  ~tcFilterTool();
  tcFilterTool(const tcFilterTool&) = delete;
  tcFilterTool& operator=(const tcFilterTool&) = delete;
  // A null filter is reported and ignored.
  void SelectFilterConditionI(tcFilter* f, bool select);
  void SelectFilterConditionE(tcFilter* f, bool select);
  // The one filter that combines both lists (never null). Every filter it
  // creates is appended to built; the caller deletes those.
  tcFilter* BuildFilterTree(std::vector<tcFilter*>& built);

  std::vector<tcFilter*> m_FilterConditionsI;
  std::vector<tcFilter*> m_FilterConditionsE;
  int m_nModeI = 0;
  int m_nModeE = 0;
  // The pane shows the conditions as trees (else as check lists).
  bool m_bUseFilterSelectTree = true;
  tcTreeItem* m_pRoot = nullptr;
  tcTreeItem* m_pUserFiltersCategory = nullptr;
};
