#pragma once
// The condition tree of a document window's filter builder: named
// categories and condition items, each condition item pointing to a filter
// it does not own. Deleting an item deletes its children.
#include <string>
#include <vector>

class tcFilter;

class tcTreeItem {
 public:
  enum { NODE_CATEGORY = 0, NODE_CONDITION = 1 };
  tcTreeItem() = default;
  virtual ~tcTreeItem();
  tcTreeItem(const tcTreeItem&) = delete;
  tcTreeItem& operator=(const tcTreeItem&) = delete;

  // 0 for a category, 1 for a condition.
  virtual int GetNodeType() const = 0;
  // The name a category shows, or the label of a condition's filter.
  virtual std::wstring GetLabel() const = 0;

  // Appends child (owned from now on).
  void AddChild(tcTreeItem* child);
  int GetNumChildren() const { return static_cast<int>(m_Children.size()); }
  tcTreeItem* GetChild(int i) const {
    return i >= 0 && i < GetNumChildren() ? m_Children[static_cast<size_t>(i)] : nullptr;
  }
  tcTreeItem* GetParent() const { return m_pParent; }

 private:
  std::vector<tcTreeItem*> m_Children;
  tcTreeItem* m_pParent = nullptr;
};

class tcTreeItem_Category : public tcTreeItem {
 public:
  // Appends the category to parent when there is one.
  tcTreeItem_Category(tcTreeItem* parent, const std::wstring& name, unsigned collapsed);
  int GetNodeType() const override { return NODE_CATEGORY; }
  std::wstring GetLabel() const override { return m_sName; }

  std::wstring m_sName;
  // Set: the filter pane leaves the category collapsed.
  unsigned m_bCollapsed = 0;
};

class tcTreeItem_FilterCondition : public tcTreeItem {
 public:
  void Init(int index, tcFilter* filter) {
    m_nIndex = index;
    m_pFilter = filter;
  }
  int GetNodeType() const override { return NODE_CONDITION; }
  std::wstring GetLabel() const override;

  // Position of the condition in its window's condition list.
  int m_nIndex = -1;
  tcFilter* m_pFilter = nullptr;
};
