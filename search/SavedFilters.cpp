/*
 * Turns a filter tool's ticked conditions into lines of text and back. Writing looks each filter
 * up in the tool's condition tree and notes the escaped path that leads to it; loading splits such
 * a path again and walks the tree of the tool it loads into, so escaping and splitting must stay
 * in step. Reading goes in steps: tReadSavedFilter parses the lines into a map, tCheckSavedFilter
 * judges format and version, and tLoadSavedFilterInto resolves the paths. The load does not run
 * the check itself, so the caller must do that first.
 */
#include "search/SavedFilters.h"

#include <algorithm>

#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/filter/TreeItem.h"

namespace {

std::wstring Label(tcFilter* f) { return f ? f->GetFilterString() : std::wstring(); }

// The number in the key advances for filters outside the tree too, which get an empty path, but
// not for null pointers. The counts in the header take the whole list: for A, null, B the keys are
// [0] and [1] while the count is 3, and the loader finds nothing at [2] and passes on.
void WriteList(std::wstring& text, const tcFilterTool& tool, const std::vector<tcFilter*>& list, const wchar_t* key,
               std::vector<std::wstring>* unsaved) {
  int i = 0;
  for (tcFilter* f : list) {
    if (!f) continue;
    std::wstring path;
    if (!tBuildFilterConditionHierarchyString(tool.m_pRoot, f, path)) {
      path.clear();
      if (unsaved) unsaved->push_back(Label(f));
    }
    text += tStrFormat(L"%ls[%d]:", key, i++) + path + L"\n";
  }
}

}  // namespace

// Searches depth first, so the first item that carries the filter gives the path, and each level
// puts its own name in front on the way back. For root R, category a/b and condition c the result
// is R/a\/b/c. out is written on success alone.
bool tBuildFilterConditionHierarchyString(const tcTreeItem* item, const tcFilter* filter, std::wstring& out) {
  if (!item || !filter) return false;
  if (item->GetNodeType() == tcTreeItem::NODE_CONDITION &&
      static_cast<const tcTreeItem_FilterCondition*>(item)->m_pFilter == filter) {
    out = tEscapeCharsWith(item->GetLabel(), L"/", L'\\');
    return true;
  }
  for (int i = 0; i < item->GetNumChildren(); ++i) {
    std::wstring below;
    if (tBuildFilterConditionHierarchyString(item->GetChild(i), filter, below)) {
      out = tEscapeCharsWith(item->GetLabel(), L"/", L'\\') + L"/" + below;
      return true;
    }
  }
  return false;
}

std::vector<std::wstring> tSplitConditionPath(const std::wstring& path) {
  std::vector<std::wstring> names;
  std::wstring current;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == L'\\' && i + 1 < path.size() && path[i + 1] == L'/') {
      current += L'/';
      ++i;
    } else if (path[i] == L'/') {
      if (!current.empty()) names.push_back(current);
      current.clear();
    } else {
      current += path[i];
    }
  }
  if (!current.empty()) names.push_back(current);
  return names;
}

bool tFindConditionByPath(const tcTreeItem* root, const std::wstring& path, tcFilter*& filter) {
  filter = nullptr;
  if (!root || path.empty()) return false;
  const std::vector<std::wstring> names = tSplitConditionPath(path);
  const tcTreeItem* current = root;
  // Starts at 1 because names[0] is the root's own name. Among children with equal labels the
  // first is followed, with no way back to a later one.
  for (size_t n = 1; n < names.size(); ++n) {
    const tcTreeItem* next = nullptr;
    for (int i = 0; i < current->GetNumChildren() && !next; ++i)
      if (current->GetChild(i)->GetLabel() == names[n]) next = current->GetChild(i);
    if (!next) return false;
    current = next;
  }
  if (current->GetNodeType() == tcTreeItem::NODE_CONDITION)
    filter = static_cast<const tcTreeItem_FilterCondition*>(current)->m_pFilter;
  return true;
}

std::wstring tSavedFilterText(const tcFilterTool& tool, std::vector<std::wstring>* unsaved) {
  std::wstring text = L"Format:Plov_Saved_Filter\nVersion:1\n";
  text += L"Comment:This file is used to save or load a user filter condition selection for Plov, Nomyra or Dorvik\n";
  text += tStrFormat(L"ModeI:%d\nCountI:%d\nModeE:%d\nCountE:%d\n", tool.m_nModeI,
                     static_cast<int>(tool.m_FilterConditionsI.size()), tool.m_nModeE,
                     static_cast<int>(tool.m_FilterConditionsE.size()));
  WriteList(text, tool, tool.m_FilterConditionsI, L"FilterConditionsI", unsaved);
  WriteList(text, tool, tool.m_FilterConditionsE, L"FilterConditionsE", unsaved);
  return text;
}

std::wstring tSavedFilterDefaultName(const tcFilterTool& tool) {
  std::wstring name = L"Filter";
  // One include labelled Noun and one exclude labelled Old give Filter_Show_Noun_Hide_Old before
  // the name is made valid.
  auto part = [&](const std::vector<tcFilter*>& list, const wchar_t* word) {
    if (list.empty()) return;
    name += word;
    for (tcFilter* f : list)
      if (f) name += L"_" + Label(f).substr(0, 32);
  };
  part(tool.m_FilterConditionsI, L"_Show");
  part(tool.m_FilterConditionsE, L"_Hide");
  return tMakeValidFilenameW(name);
}

std::wstring tSavedFilterMenuLabel(const std::wstring& path) {
  std::wstring name = path.substr(path.find_last_of(L"/\\") == std::wstring::npos ? 0 : path.find_last_of(L"/\\") + 1);
  const size_t dot = name.rfind(L'.');
  // A dot in first place is kept, or a name such as .abc would become empty.
  if (dot != std::wstring::npos && dot > 0) name.erase(dot);
  if (name.size() > 100) name = name.substr(0, 100) + L"...";
  // Mnemonics ("&x", "&&" for one "&") and accelerators (after a tab) go.
  std::wstring out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == L'\t') break;
    if (name[i] == L'&') {
      if (i + 1 < name.size() && name[i + 1] == L'&') {
        out += L'&';
        ++i;
      }
      continue;
    }
    out += name[i];
  }
  return out;
}

std::wstring tsSavedFilter::Get(const std::wstring& key) const {
  const auto it = values.find(key);
  return it == values.end() ? std::wstring() : it->second;
}

tsSavedFilter tParseSavedFilter(const std::vector<std::wstring>& lines) {
  tsSavedFilter out;
  out.lines = lines.size();
  for (const std::wstring& line : lines) {
    // Splitting at the first colon lets a path hold colons itself: FilterConditionsI[0]:R/a:b
    // gives the value R/a:b.
    const size_t colon = line.find(L':');
    if (colon == std::wstring::npos) continue;
    out.values[line.substr(0, colon)] = line.substr(colon + 1);
  }
  return out;
}

bool tReadSavedFilter(const std::wstring& path, tsSavedFilter& out) {
  std::vector<std::wstring> lines;
  if (!tReadTextFileLines(path, lines)) return false;
  out = tParseSavedFilter(lines);
  return true;
}

teSavedFilterCheck tCheckSavedFilter(const tsSavedFilter& file) {
  // The format goes first, so that a file of another kind is reported as such and not as a wrong
  // version.
  if (file.Get(L"Format") != L"Plov_Saved_Filter") return SAVEDFILTER_BAD_FORMAT;
  if (file.Get(L"Version") != L"1") return SAVEDFILTER_BAD_VERSION;
  return SAVEDFILTER_OK;
}

std::wstring tSavedFilterCheckMessage(teSavedFilterCheck check) {
  switch (check) {
    case SAVEDFILTER_BAD_FORMAT: return L"Sorry, not a recognized file format for a saved filter";
    case SAVEDFILTER_BAD_VERSION:
      return L"Sorry, unhandled file format version for a saved filter (need newer application version perhaps?)";
    default: return std::wstring();
  }
}

// Appends to the lists without emptying them, so a caller that wants to replace the selection must
// clear them first.
void tLoadSavedFilterInto(const tsSavedFilter& file, tcFilterTool& tool, std::vector<std::wstring>& unmatched) {
  tool.m_nModeI = std::clamp(tStringToInt(file.Get(L"ModeI")), 0, 3);
  tool.m_nModeE = std::clamp(tStringToInt(file.Get(L"ModeE")), 0, 3);
  // A count beyond the lines read finds no more keys: stop there.
  const int most = static_cast<int>(std::min<size_t>(file.lines, 1u << 30));
  auto load = [&](const wchar_t* key, const wchar_t* countKey, std::vector<tcFilter*>& list) {
    // With CountI:1000000 in a file of 12 lines the loop runs 12 times.
    const int count = std::min(std::max(0, tStringToInt(file.Get(countKey))), most);
    for (int i = 0; i < count; ++i) {
      const std::wstring path = file.Get(tStrFormat(L"%ls[%d]", key, i));
      // Empty covers a missing key as well as a condition that was saved without a path.
      if (path.empty()) continue;
      tcFilter* filter = nullptr;
      if (!tFindConditionByPath(tool.m_pRoot, path, filter)) {
        unmatched.push_back(path);
        continue;
      }
      // A path that ends at a category is found but has no filter; it goes neither to the list nor
      // to unmatched.
      if (filter) list.push_back(filter);
    }
  };
  load(L"FilterConditionsI", L"CountI", tool.m_FilterConditionsI);
  load(L"FilterConditionsE", L"CountE", tool.m_FilterConditionsE);
}
