#pragma once
// Saved filters: the filter builder's selection (ticked include and exclude
// conditions and both modes) as a small text file of "key:value" lines that
// names each condition by its path in the condition tree, so that another
// window whose structure gives the same names can load it.
#include <map>
#include <string>
#include <vector>

class tcFilter;
class tcFilterTool;
class tcTreeItem;

// The path of the filter's condition item below item, from item down: the
// names joined by "/", a "/" inside a name written "\/". False when the
// subtree has no item for the filter.
bool tBuildFilterConditionHierarchyString(const tcTreeItem* item, const tcFilter* filter, std::wstring& out);
// The names of a path ("\/" is a "/" inside a name; empty names dropped).
std::vector<std::wstring> tSplitConditionPath(const std::wstring& path);
// Follows the path from root (its first name, the root's own, is not
// checked). True when every name matched; filter is then the condition's
// filter, or null when the path ends at a category or the root.
bool tFindConditionByPath(const tcTreeItem* root, const std::wstring& path, tcFilter*& filter);

// The file's text for the model's selection. Labels of ticked conditions
// that are not in the tree go to unsaved (their lines have an empty path).
std::wstring tSavedFilterText(const tcFilterTool& tool, std::vector<std::wstring>* unsaved);
// "Filter", then "_Show" and "_" + the first 32 characters of each include
// label, "_Hide" and the same for the excludes, made a valid file name.
std::wstring tSavedFilterDefaultName(const tcFilterTool& tool);
// The label the load menu shows for a file: its name without folder and last
// extension, cut to 100 characters + "...", mnemonics and accelerators
// stripped.
std::wstring tSavedFilterMenuLabel(const std::wstring& path);

// A file's lines as keys and values (the text before the first ":" and the
// rest; later lines win; lines without ":" are ignored).
struct tsSavedFilter {
  std::map<std::wstring, std::wstring> values;
  size_t lines = 0;
  std::wstring Get(const std::wstring& key) const;
};
tsSavedFilter tParseSavedFilter(const std::vector<std::wstring>& lines);
// Reads the file (any encoding tOpenTextFile detects); false when it can't
// be opened.
bool tReadSavedFilter(const std::wstring& path, tsSavedFilter& out);

enum teSavedFilterCheck { SAVEDFILTER_OK, SAVEDFILTER_BAD_FORMAT, SAVEDFILTER_BAD_VERSION };
teSavedFilterCheck tCheckSavedFilter(const tsSavedFilter& file);
// The warning text of a failed check.
std::wstring tSavedFilterCheckMessage(teSavedFilterCheck check);
// Sets the modes (clamped to 0..3) and appends the conditions the paths
// find to the model's lists. Paths that match nothing go to unmatched. At
// most as many conditions are read as the file has lines.
void tLoadSavedFilterInto(const tsSavedFilter& file, tcFilterTool& tool, std::vector<std::wstring>& unmatched);
