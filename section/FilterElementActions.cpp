#include "section/FilterElementActions.h"

#include <map>

#include "common/Privileges.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/filter/MoreFilters.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/script/Lua.h"
#include "common/PreferenceStore.h"
#include "section/EntryActions.h"
#include "section/EntryScriptActions.h"
#include "search/FilterActions.h"
#include "search/FilterKinds.h"

namespace {

// What the element actions counted over the filtered entries, for their result page.
tcChildValueCounts g_ChildValueCounts;
tcNodeTypeCounts g_NodeTypeCounts;

void ShowResults(const std::wstring& html, const std::wstring& title) {
  tHtmlWindows().Popup(html, title, -1, -1);
}

// Runs a script file on each node in turn (gCurrentNode and gCurrentEntry
// set); a node gone meanwhile is skipped, a script error stops the run.
void RunScriptOnNodes(tcDocument* doc, std::vector<uint32_t>& ids, const std::wstring& path) {
  for (uint32_t id : ids) {
    tcNode* node = doc ? doc->FindNodeInTree(id) : nullptr;
    if (!node) continue;
    tcScriptContextScope context(node, tGetNodeEntry(node));
    std::wstring error;
    const int rc = tLuaExecuteScriptFromFile(path, error, "main", 0);
    if (rc != 0) {
      // The nodes after it get no run: the user is told, with the error.
      tTellWarning(loc::Tr("SCRIPT_ERROR_STOPPING_ON_NODES") + (error.empty() ? std::wstring() : L"\n\n" + error));
      break;
    }
  }
  ids.clear();
}

void NodeList_RunLuaScript(tcDocument* doc, std::vector<uint32_t>& ids) {
  tcDebugContext scope("NodeList_RunLuaScript");
  const std::wstring path =
      tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(),
                               tScriptFileWildcard(true, true), nullptr);
  if (path.empty() || !tFileExists(path)) return;
  kwLog(L"FILTER:");
  kwLog(L"RunLuaScript:%ls{", path.c_str());
  RunScriptOnNodes(doc, ids, path);
  kwLog(L"}");
}

// The entries of the nodes in first-seen order, and each entry's nodes.
void HelperConvertNodeListToEntryList(tcDocument* doc, const std::vector<uint32_t>& ids, std::vector<tcEntry*>& entries,
                                      std::map<const tcEntry*, std::vector<uint32_t>>& nodes) {
  tcDebugContext scope("HelperConvertNodeListToEntryList");
  for (uint32_t id : ids) {
    tcNode* node = doc ? doc->FindNodeInTree(id) : nullptr;
    tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
    if (!entry) continue;
    if (!nodes.count(entry)) entries.push_back(entry);
    nodes[entry].push_back(id);
  }
}

// Runs the script action over the entries of the nodes through the batch
// runner, which saves a document that keeps a bounded number of entries in
// memory every so many changed entries (the script checks entries out).
// The events of the entry selected in the window the action runs from are
// not held back while it runs (the window must see its own nodes go).
void RunScriptActionOnNodes(tcDocument* doc, std::vector<uint32_t>& ids, tcActionEntriesLua& action,
                            tcEntry* selected) {
  std::vector<tcEntry*> entries;
  HelperConvertNodeListToEntryList(doc, ids, entries, action.m_EntryNodes);
  ids.clear();
  if (entries.empty() || !action.InitialConfigure(doc, tPreferenceStore())) return;
  tDoStuff_Generic(doc, entries, &action, selected);
}

void NodeList_RunLuaScriptDialog(tcDocument* doc, std::vector<uint32_t>& ids, tcEntry* selected) {
  tcDebugContext scope("NodeList_RunLuaScriptDialog");
  tcActionEntriesLuaStr action(nullptr);
  RunScriptActionOnNodes(doc, ids, action, selected);
}

void NodeList_RunLuaScriptFiles(tcDocument* doc, std::vector<uint32_t>& ids, tcEntry* selected) {
  tcDebugContext scope("NodeList_RunLuaScriptFiles");
  const std::wstring path = tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(),
                                                     tScriptFileWildcard(false, false), nullptr);
  if (path.empty() || !tFileExists(path)) return;
  tcActionEntriesLua action;
  action.m_aScripts = {path};
  RunScriptActionOnNodes(doc, ids, action, selected);
}

bool DepthFilter(tcDocument* doc, tiFilterWindow* window, bool nested) {
  std::wstring answer = L"1";
  if (!tMessages().AskText(loc::Tr("FILTER_DEPTH_PROMPT"), loc::Tr("FILTER_DEPTH_TITLE"), answer, nullptr))
    return false;
  tStrTrim(answer);
  if (answer.empty() || answer.find_first_not_of(L"0123456789") != std::wstring::npos || answer.size() > 3) return false;
  const int n = tStringToInt(answer);
  if (n < 0 || n > 100 || !window) return false;
  tcFilter* filter = nested ? static_cast<tcFilter*>(new tcFilterNodeNestedDepth(doc, n))
                            : static_cast<tcFilter*>(new tcFilterNodeDepth(n));
  window->AddAndApplyUserFilter(filter);
  return false;
}

}  // namespace

std::wstring tsFilterElementAction::Label() const { return loc::Tr(labelKey); }
std::wstring tsSpecialFilter::Label() const { return loc::Tr(labelKey); }

const std::vector<tsFilterElementAction>& tFilterElementActions() {
  static const std::vector<tsFilterElementAction> rows = [] {
    std::vector<tsFilterElementAction> r;
    auto add = [&](const char* labelKey, unsigned privilege,
                   std::function<void(tcDocument*, std::vector<uint32_t>&, tcEntry*)> fn) {
      tsFilterElementAction a;
      a.labelKey = labelKey;
      a.nPrivilege = privilege;
      a.fnAction = std::move(fn);
      r.push_back(a);
    };
    add("FILTER_ACTION_DELETE_MATCHING", 301,
        [](tcDocument* d, std::vector<uint32_t>& ids, tcEntry*) { tActionDeleteList(d, ids); });
    add("FILTER_ACTION_PULL_RUG",
        301, [](tcDocument* d, std::vector<uint32_t>& ids, tcEntry*) {
          tcDebugContext scope("Action_DeleteAllMatching_KeepChildren");
          tcNodeActionPullRug pull;
          tActionGenericTest(d, ids, pull);
        });
    add("FILTER_ACTION_COMBINE_TEXT_NODES", 301,
        [](tcDocument* d, std::vector<uint32_t>& ids, tcEntry*) {
          tcDebugContext scope("Action_CombineAdjacentTextNodes");
          tcNodeActionCombineAdjacentTextNodes combine;
          tActionGenericTest(d, ids, combine);
        });
    add("FILTER_ACTION_DELETE_TEXT_CHILDREN", 301,
        [](tcDocument* d, std::vector<uint32_t>& ids, tcEntry*) { tActionDeleteTextChildren(d, ids); });
    add("FILTER_ACTION_RUN_SCRIPT", 301,
        [](tcDocument* d, std::vector<uint32_t>& ids, tcEntry*) { NodeList_RunLuaScript(d, ids); });
    add("FILTER_ACTION_RUN_SCRIPT_FILES",
        301, &NodeList_RunLuaScriptFiles);
    add("FILTER_ACTION_RUN_SCRIPT_DIALOG",
        301, &NodeList_RunLuaScriptDialog);
    add("FILTER_ACTION_MOVE_TO_END", 301,
        [](tcDocument* d, std::vector<uint32_t>& ids, tcEntry*) { tActionMoveToEnd(d, ids); });
    add("FILTER_ACTION_CHILD_VALUES", 0,
        [](tcDocument* d, std::vector<uint32_t>& ids, tcEntry*) { g_ChildValueCounts.Add(d, ids); });
    r.back().bCollectAll = false;
    r.back().fnInit = [](tcDocument*) {
      g_ChildValueCounts.m_Counts.clear();
      return true;
    };
    r.back().fnCleanup = [] {
      ShowResults(g_ChildValueCounts.GetHTML(), loc::Tr("FILTER_RESULTS_FILTER_RESULTS"));
      g_ChildValueCounts.m_Counts.clear();
    };
    add("FILTER_ACTION_NODE_TYPE_COUNTS", 0,
        [](tcDocument* d, std::vector<uint32_t>& ids, tcEntry*) { g_NodeTypeCounts.Add(d, ids); });
    r.back().bCollectAll = false;
    r.back().fnInit = [](tcDocument*) {
      g_NodeTypeCounts = tcNodeTypeCounts();
      return true;
    };
    r.back().fnCleanup = [] {
      ShowResults(g_NodeTypeCounts.GetHTML(), loc::Tr("FILTER_RESULTS_MATCHING_NODE_STATISTICS_FOR_FILTER_CONDITION_S"));
    };
    return r;
  }();
  return rows;
}

const std::vector<tsSpecialFilter>& tSpecialFilters() {
  static const std::vector<tsSpecialFilter> rows = {
      {"FILTER_SPECIAL_DEPTH",
       [](tcDocument* d, tiFilterWindow* w) { return DepthFilter(d, w, false); }},
      {"FILTER_SPECIAL_NESTED_DEPTH",
       [](tcDocument* d, tiFilterWindow* w) { return DepthFilter(d, w, true); }}};
  return rows;
}

teFilterActionRun tRunFilterElementAction(const tsFilterElementAction& row, tcDocument* doc, tcLanguage* section,
                                          tcFilter* filter, tcEntry* selected, wxWindow* parent) {
  tcDebugContext scope("CSection::Do_Filter_Action");
  kwLog(L"FILTER:");
  kwLog(L"Filter action: %ls", g_LocEngine.FindEnglish(row.labelKey).c_str());
  if (row.nPrivilege && !tUserHasPrivilege(static_cast<int>(row.nPrivilege), doc)) return FILTERACTION_NO_PRIVILEGE;
  kwLog(L"FILTER:");
  kwLog(L"Init action: %ls", g_LocEngine.FindEnglish(row.labelKey).c_str());
  if (row.fnInit && !row.fnInit(doc)) return FILTERACTION_STOPPED;
  if (section && tRequestLoadAll(doc, section, true) <= 0) return FILTERACTION_STOPPED;
  std::vector<uint32_t> nodes;
  if (filter && section) {
    for (int i = 0; i < section->GetNumEntries(); ++i) {
      tcEntry* entry = section->GetEntry(i);
      if (!entry || !tRequestLoadSafe(entry)) continue;
      const std::vector<uint32_t> matches = tCollectFilterMatches(filter, entry);
      nodes.insert(nodes.end(), matches.begin(), matches.end());
      if (!row.bCollectAll && row.fnAction) {
        row.fnAction(doc, nodes, selected);
        nodes.clear();
      }
    }
  }
  if (row.bCollectAll) {
    if (nodes.empty()) return FILTERACTION_NO_MATCHES;
    const bool user = tApp() && !tApp()->GetNoUserInteraction();
    if (user && !tAskYesNo(tFilterActionConfirmText(row.Label(), static_cast<int>(nodes.size())),
                           g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), parent))
      return FILTERACTION_NOT_CONFIRMED;
    kwLog(L"FILTER:");
    kwLog(L"Apply action: %ls", g_LocEngine.FindEnglish(row.labelKey).c_str());
    if (row.fnAction) row.fnAction(doc, nodes, selected);
  }
  kwLog(L"FILTER:");
  kwLog(L"Cleanup action: %ls", g_LocEngine.FindEnglish(row.labelKey).c_str());
  if (row.fnCleanup) row.fnCleanup();
  return FILTERACTION_DONE;
}

tcAttribute* FindIncompleteAttributeHelper(tcDocument* doc) {
  tcDebugContext scope("FindIncompleteAttributeHelper");
  tcDTD* dtd = doc ? doc->GetDTD() : nullptr;
  tcElement* entry = dtd ? dtd->GetElementByID(4) : nullptr;
  return entry ? entry->FindAttributeByID(8) : nullptr;
}
