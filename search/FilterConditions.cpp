#include "search/FilterConditions.h"
#include "search/MarkupChecks.h"

#include <deque>
#include <set>

#include "fendcore/base/Files.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/filter/Filter.h"
#include "fendcore/filter/FilterLua.h"
#include "fendcore/filter/MoreFilters.h"
#include "fendcore/filter/TreeItem.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "search/FilterKinds.h"

tcFilterConditions::~tcFilterConditions() {
  for (const tsCondition& c : m_List)
    if (c.owned) delete c.filter;
}

tcTreeItem_FilterCondition* tcFilterConditions::AddFilter(tcFilterTool& tool, tcFilter* filter, int indent,
                                                           tcTreeItem* parent, bool owned) {
  if (tSOFTASSERT(filter != nullptr, nullptr)) return nullptr;
  m_List.push_back({filter, indent, owned});
  if (!parent) parent = tool.m_pRoot;
  if (!parent) return nullptr;
  auto* item = new tcTreeItem_FilterCondition();
  item->Init(static_cast<int>(m_List.size()) - 1, filter);
  parent->AddChild(item);
  return item;
}

bool tcFilterConditions::Contains(const tcFilter* filter) const {
  if (!filter) return false;
  for (const tsCondition& c : m_List)
    if (c.filter == filter) return true;
  return false;
}

std::vector<tcFilter*> tcFilterConditions::GetFilters() const {
  std::vector<tcFilter*> out;
  out.reserve(m_List.size());
  for (const tsCondition& c : m_List) out.push_back(c.filter);
  return out;
}

void tcFilterConditions::Delete(tcFilterTool& tool) {
  tcDebugContext scope("CSection::FiltersNew_Delete");
  tool.m_pUserFiltersCategory = nullptr;
  delete tool.m_pRoot;
  tool.m_pRoot = nullptr;
  for (const tsCondition& c : m_List)
    if (c.owned) delete c.filter;
  m_List.clear();
}

std::vector<std::wstring> tFindFilterScripts(const std::wstring& pluginsFolder, const std::wstring& subfolder) {
  std::vector<std::wstring> files;
  if (pluginsFolder.empty()) return files;
  const std::wstring folder = tPathCombine(pluginsFolder, subfolder);
  if (tFolderExists(folder)) tFindAllFilesW(files, folder, L"*.lua", false);
  return files;
}

namespace {

bool Special(const tcElement* e) { return !e || tIsSpecialElementID(e->GetID()); }

// Every non-group element type that e may hold, directly or through groups,
// breadth first; each group is expanded once, so groups that hold each
// other end.
std::vector<tcElement*> ReachableChildren(const tcElement* e) {
  std::vector<tcElement*> out;
  std::set<const tcElement*> seen, expanded;
  std::deque<tcElement*> queue;
  for (int i = 0; i < e->GetNumChildElements(); ++i)
    if (tcElement* c = e->GetChildElement(i).GetElement()) queue.push_back(c);
  while (!queue.empty()) {
    tcElement* c = queue.front();
    queue.pop_front();
    if (!c->IsGroup()) {
      if (seen.insert(c).second) out.push_back(c);
      continue;
    }
    if (!expanded.insert(c).second) continue;
    for (int i = 0; i < c->GetNumChildElements(); ++i) {
      tcElement* g = c->GetChildElement(i).GetElement();
      if (!g) continue;
      if (g->IsGroup()) {
        queue.push_back(g);
      } else if (seen.insert(g).second) {
        out.push_back(g);
      }
    }
  }
  return out;
}

}  // namespace

void tBuildFilterConditions(tcDocument* doc, tcFilterTool& tool, tcFilterConditions& list,
                            const tsConditionSources& sources) {
  tcDebugContext scope("CSection::FiltersNew_Recreate");
  tcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  tool.m_pRoot = new tcTreeItem_Category(nullptr, L"Root", 0);
  tcTreeItem* root = tool.m_pRoot;
  auto add = [&](tcFilter* f, tcTreeItem* parent = nullptr, int indent = 0) {
    return list.AddFilter(tool, f, indent, parent);
  };
  auto category = [&](tcTreeItem* parent, const wchar_t* name, unsigned collapsed) {
    return new tcTreeItem_Category(parent, name, collapsed);
  };
  const int numElements = dtd ? dtd->GetNumElements() : 0;
  auto elements = [&](bool groups) {
    std::vector<tcElement*> out;
    for (int i = 0; i < numElements; ++i) {
      tcElement* e = dtd->GetElement(i);
      if (!Special(e) && e->IsGroup() == groups) out.push_back(e);
    }
    return out;
  };

  if (sources.taggedFilter) list.AddFilter(tool, sources.taggedFilter, 0, root, false);
  add(new tcFilterNeverMatch());
  add(new tcFilterAlwaysMatch());
  add(new tcFilterTrue());
  add(new tcFilterHasNoChildren());
  add(new tcFilterHasOneChild());
  add(new tcFilterIsEmpty());
  add(new tcFilterHasOneTextChild());
  add(new tcFilterElementTypeNodes());
  add(new tcFilterNodeGeneric(new tcConditionEmptyTextNode()));
  add(new tcFilterNodeGeneric(new tcConditionIsFirstChild()));
  add(new tcFilterNodeGeneric(new tcConditionIsLastChild()));
  add(new tcFilterNodeGeneric(new tcConditionNoSiblings()));

  tcTreeItem* has = category(root, L"Has/is element:", 0);
  add(new tcFilterText(), has);
  for (bool groups : {false, true})
    for (tcElement* e : elements(groups)) add(new tcFilterElement(e), has);

  tcTreeItem* hasNot = category(root, L"Is-not-element:", 1);
  for (tcElement* e : elements(false)) add(new tcFilterNotElement(e), hasNot);

  tcTreeItem* empty = category(root, L"Attribute-is-empty:", 1);
  for (int i = 0; i < numElements; ++i) {
    tcElement* e = dtd->GetElement(i);
    if (Special(e)) continue;
    for (int a = 0; a < e->GetNumAttributes(); ++a) add(new tcFilterAttribute(e, e->GetAttribute(a), true), empty);
  }
  tcTreeItem* value = category(root, L"Attribute-has-value:", 0);
  for (int i = 2; i < numElements; ++i) {
    tcElement* e = dtd->GetElement(i);
    for (int a = 0; a < e->GetNumAttributes(); ++a) add(new tcFilterAttribute(e, e->GetAttribute(a), false), value);
  }

  tcTreeItem* refs = category(root, L"Cross-references:", 0);
  add(new tcFilterReferenced(), refs);
  add(new tcFilterNonBidirectionalReferences(), refs);
  add(new tcFilterEmptyRef(), refs);
  add(new tcFilterSenseRef(), refs);
  auto* refEntries = new tcFilterRefError();
  refEntries->m_bCheckEntries = true;
  add(refEntries, refs);
  auto* refSenses = new tcFilterRefError();
  refSenses->m_bCheckSenses = true;
  add(refSenses, refs);
  tcTreeItem* refTypes = category(refs, L"Cross-reference type occurrences:", 0);
  add(new tcFilterRefType(0, L"x->y : -"), refTypes);
  for (int i = 0; dtd && i < dtd->GetNumCrossRefTypes(); ++i)
    if (tcRefType* t = dtd->GetCrossRefTypeByIndex(i))
      add(new tcFilterRefType(t->GetID(), L"x->y : " + t->GetName()), refTypes);

  add(new tcFilterHomographs());
  add(new tcFilterMarkup());

  tcTreeItem* lists = category(root, L"Lists:", 0);
  for (int i = 0; dtd && i < dtd->GetNumLists(); ++i) {
    tcAttrList* l = dtd->GetAttrList(i);
    tcTreeItem* item = add(new tcFilterList(l, 0), lists);
    for (int j = 0; j < l->GetNumItems(); ++j) add(new tcFilterList(l, l->GetItemID(j)), item, 1);
  }

  add(new tcFilterFirstChild());
  add(new tcFilterLastChild());

  tcTreeItem* children = category(root, L"Element->HasChildOfType:", 0);
  for (int pass = 0; pass < 3; ++pass) {
    for (tcElement* e : elements(pass == 2)) {
      if (pass == 0 && e->AllowsPCDATA()) add(new tcFilterElementChild(e, nullptr, -1, 0, NODE_TEXTNODE), children);
      std::vector<tcElement*> kids;
      if (pass == 0) {
        kids = ReachableChildren(e);
      } else {
        std::set<tcElement*> seen;
        for (int c = 0; c < e->GetNumChildElements(); ++c) {
          tcElement* k = e->GetChildElement(c).GetElement();
          if (k && (pass == 2 || k->IsGroup()) && seen.insert(k).second) kids.push_back(k);
        }
      }
      for (tcElement* k : kids) add(new tcFilterElementChild(e, k), children);
    }
  }

  tcTreeItem* parents = category(root, L"Element->HasParentOfType:", 0);
  for (bool groups : {false, true})
    for (tcElement* e : elements(groups)) add(new tcFilterHasParent(e), parents);

  tcTreeItem* errors = category(root, L"Error checks:", 0);
  add(new tcFilterMissingFile(doc), errors);
  add(tNewAdjacentTextNodesFilter(), errors);
  add(new tcFilterMaskedReferences(doc, nullptr), errors);
  add(new tcFilterMarkupOrBracketError(), errors);
  add(new tcFilterRedundantWhitespace(), errors);
  for (const auto& make : sources.errorChecks)
    if (tcFilter* f = make ? make() : nullptr) add(f, errors);
  tcTreeItem* validate = add(new tcFilterDTDValidate(15), errors);
  for (int mask : {1, 2, 4, 8}) add(new tcFilterDTDValidate(mask), validate, 1);

  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  if (users && users->GetNumUsers() > 0) {
    tcTreeItem* people = category(root, L"User-management:", 0);
    for (int kind : {8, 9}) {
      tcTreeItem* all = add(new tcFilterUser(users, kind, 0), people);
      for (int u = 0; u < users->GetNumUsers(); ++u)
        if (tcUser* user = users->GetUser(u)) add(new tcFilterUser(users, kind, user->GetID()), all, 1);
    }
  }

  add(new tcFilterDoubles());
  for (int n = 1; n <= 5; ++n) add(new tcFilterNOfEach(n));

  tcTreeItem* lua = category(root, L"Lua script filters:", 0);
  const std::wstring appPlugins = sources.appFolder.empty() ? std::wstring() : tPathCombine(sources.appFolder, L"Plugins");
  for (const std::wstring& f : tFindFilterScripts(appPlugins, L"Filters")) {
    kwLog(L"FILTER:");
    kwLog(L"ADD LUA_FILTER: \"%ls\"", f.c_str());
    add(new tcFilterLua(f, tcFilterLua::LUA_FILTER), lua);
  }
  for (const std::wstring& f : tFindFilterScripts(appPlugins, L"ElementQueries")) {
    kwLog(L"FILTER:");
    kwLog(L"ADD LUA_FILTER (ElementQuery): \"%ls\"", f.c_str());
    add(new tcFilterLua(f, tcFilterLua::LUA_ELEMENT_QUERY), lua);
  }
  if (!sources.userDocumentsFolder.empty() && tFolderExists(sources.userDocumentsFolder)) {
    const std::wstring userPlugins =
        tPathCombine(tPathCombine(sources.userDocumentsFolder, sources.appName), L"Plugins");
    if (tFolderExists(userPlugins)) kwLog(L"Iterating folder:%ls", userPlugins.c_str());
    for (const std::wstring& f : tFindFilterScripts(userPlugins, L"Filters")) {
      kwLog(L"FILTER:");
      kwLog(L"ADD LUA_FILTER (UserDocuments): \"%ls\"", f.c_str());
      add(new tcFilterLua(f, tcFilterLua::LUA_FILTER), lua);
    }
    for (const std::wstring& f : tFindFilterScripts(userPlugins, L"ElementQueries")) {
      kwLog(L"FILTER:");
      kwLog(L"ADD LUA_FILTER (UserDocuments) ElementQuery: \"%ls\"", f.c_str());
      add(new tcFilterLua(f, tcFilterLua::LUA_ELEMENT_QUERY), lua);
    }
  }

  add(new tcFilterMaskVisible(doc));
  tool.m_pUserFiltersCategory = category(root, L"User filters:", 0);
}
