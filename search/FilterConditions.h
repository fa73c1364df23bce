#pragma once
// The condition list and condition tree of a document window's filter
// builder. The list owns every condition filter the window offers, in tree
// order, each with its indent level (0 under a category or the root, 1 under
// another condition); the tree (held by the filter model) names them.
#include <functional>
#include <string>
#include <vector>

class tcDocument;
class tcFilter;
class tcFilterTool;
class tcTreeItem;
class tcTreeItem_FilterCondition;

class tcFilterConditions {
 public:
  tcFilterConditions() = default;
  ~tcFilterConditions();
  tcFilterConditions(const tcFilterConditions&) = delete;
  tcFilterConditions& operator=(const tcFilterConditions&) = delete;

  // Appends the filter (owned unless owned is false) and, under parent (the
  // model's root when null), its condition item, which is returned. Null for
  // a null filter, or when there is neither a parent nor a root (the filter
  // stays on the list).
  tcTreeItem_FilterCondition* AddFilter(tcFilterTool& tool, tcFilter* filter, int indent, tcTreeItem* parent,
                                        bool owned = true);
  size_t GetCount() const { return m_List.size(); }
  tcFilter* GetFilter(size_t i) const { return i < m_List.size() ? m_List[i].filter : nullptr; }
  int GetIndent(size_t i) const { return i < m_List.size() ? m_List[i].indent : 0; }
  bool Contains(const tcFilter* filter) const;
  std::vector<tcFilter*> GetFilters() const;
  // Forgets the model's tree (deleting it) and deletes every owned filter.
  // The model's include and exclude lists are left alone.
  void Delete(tcFilterTool& tool);

 private:
  struct tsCondition {
    tcFilter* filter;
    int indent;
    bool owned;
  };
  std::vector<tsCondition> m_List;
};

// Where the condition tree finds what is not in the document.
struct tsConditionSources {
  // The window's tagged-entries condition (owned by the window).
  tcFilter* taggedFilter = nullptr;
  // The application folder ("" for none) and the user's documents folder
  // ("" when unknown), and the application's name below it.
  std::wstring appFolder;
  std::wstring userDocumentsFolder;
  std::wstring appName;
  // Extra error checks offered under "Error checks:" (new filters each call).
  std::vector<std::function<tcFilter*()>> errorChecks;
};

// Builds the condition tree of the document's structure into the model (its
// root and user-filters category) and the list, which must be empty.
void tBuildFilterConditions(tcDocument* doc, tcFilterTool& tool, tcFilterConditions& list,
                            const tsConditionSources& sources);

// The Lua filter scripts of a "Plugins" folder's subfolder ("Filters" or
// "ElementQueries"), sorted; none when the folder is missing.
std::vector<std::wstring> tFindFilterScripts(const std::wstring& pluginsFolder, const std::wstring& subfolder);
