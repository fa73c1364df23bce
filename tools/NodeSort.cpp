#include "tools/NodeSort.h"

#include <wx/stopwatch.h>

#include <algorithm>

#include "common/RequestLoad.h"
#include "common/Services.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/sort/AutoSort.h"
#include "fendcore/io/SharedStorage.h"
#include "tools/ToolCommon.h"

namespace {
const wchar_t* const kNodeSortGroup = L"/Tool/NodeSort";
const wchar_t* const kDryRunText =
    L"Dry run only? If this is selected, no changes are made - a list of entries that would have been changed will "
    L"be shown";
const wchar_t* const kTagText = L"Optionally tag entries for which changes would apply";

// Without user interaction the message service writes it to the log.

// The root and section element types: their nodes are the document's frame.
bool IsSpecialElement(const tcElement* e) { return e->GetID() == 1 || e->GetID() == 2; }

// The short text of an entry in the lists: at most 40 characters.
std::wstring ShortText(const tcEntry* e) {
  std::wstring text = tGetEntryFriendlyString(e);
  // The cut leaves no mark, so a shortened text looks like a complete one in the list.
  if (text.size() > 40) text = text.substr(0, 40);
  return text;
}
}  // namespace

const std::vector<tsToolSetting>& tNodeSortSettings() {
  static const std::vector<tsToolSetting> table = {
      {L"Element", 2, L"Subentry", L"", kToolFieldText},
      {L"Attribute", 2, L"LemmaSign", L"", kToolFieldText},
      {L"tQuery", 2, L"",
       L"[Optional] Sort on result of given tQuery run on instances of selected element", kToolFieldText},
      {L"CurrentSectionOnly", 0, L"true",
       L"If document has multiple 'sections', apply to current section only (otherwise, apply to all sections)",
       kToolFieldCheck},
      {L"DryRunOnly", 0, L"OFF", kDryRunText, kToolFieldCheck},
      {L"TagEntries", 0, L"OFF", kTagText, kToolFieldCheck},
  };
  return table;
}

// The set is ordered by pointer value, which says nothing about position, so the tree is walked
// from the root and the members are picked out as they are met. A null document or an empty set
// gives an empty list.
std::vector<tcEntry*> tEntriesInDocumentOrder(const tcDocument* doc, const std::set<tcEntry*>& entries) {
  std::vector<tcEntry*> out;
  if (!doc || entries.empty()) return out;
  doc->GetDocumentRoot()->ForAllNodes([&](tcNode* n) {
    // The class test must come first, as the cast is valid only for entries.
    if (n->IsKindOfClass(NODE_ENTRY) && entries.count(static_cast<tcEntry*>(n))) out.push_back(static_cast<tcEntry*>(n));
    // Turns false once as many entries have been found as the set holds, when there is nothing
    // left to look for.
    return out.size() < entries.size();
  });
  return out;
}

// Puts ten entries on a line. The separator goes in front of an entry and the counter restarts at
// a break, so no line begins or ends with a comma. Twelve entries give ten, a break and two;
// exactly ten leave a break at the end.
std::wstring tNodeSortEntryList(const std::vector<tcEntry*>& entries) {
  std::wstring list;
  int onLine = 0;
  for (const tcEntry* e : entries) {
    if (onLine > 0) list += L", ";
    list += ShortText(e);
    if (++onLine == 10) {
      list += L"\r\n";
      onLine = 0;
    }
  }
  return list;
}

namespace {

// What the user asked the tool to do.
struct tsNodeSortRequest {
  // Once AskNodeSortRequest has returned true, the element is set and there is an attribute, a
  // query or both.
  tcElement* element = nullptr;
  tcAttribute* attr = nullptr;
  std::wstring query;
  bool currentOnly = true, dryRunOnly = false, tagEntries = false;
};

// The tool's form, its answers kept for the next time; false when it was
// cancelled or the answers name nothing the tool can sort (the user told).
bool AskNodeSortRequest(tcDocument* doc, tsNodeSortRequest& request) {
  const std::vector<tsToolSetting>& table = tNodeSortSettings();
  std::vector<std::wstring> values = tReadToolSettings(kNodeSortGroup, table);
  tsToolForm form = tMakeToolForm(loc::Tr("TOOL_NODESORT_TITLE"), loc::Tr("TOOL_NODESORT_PROMPT"),
                                  kNodeSortGroup, table, values);
  form.iconPath = g_AppFolders.sDataPath + L"Images/Menu/SortAscending.png";
  if (!tAskToolForm(form, values)) return false;
  kwLog(L"SETTINGS:%ls", kNodeSortGroup);
  tLogToolFields(form, values);
  tcLog::LogStr("view->model");
  tcLog::LogStr("savesettings");
  tWriteToolSettings(kNodeSortGroup, table, values);
  tcLog::LogStr("do");
  request.currentOnly = tStrIsTrueHelper(values[3]);
  request.dryRunOnly = tStrIsTrueHelper(values[4]);
  request.tagEntries = tStrIsTrueHelper(values[5]);
  request.query = values[2];
  request.element = doc->GetDTD()->FindElementByName(values[0]);
  if (!request.element) {
    tToolInfo(loc::Tr("TOOL_ELEMENT_NOT_FOUND"));
    return false;
  }
  if (IsSpecialElement(request.element)) {
    tToolInfo(loc::Tr("TOOL_NODESORT_NO_SPECIAL"));
    return false;
  }
  if (request.element->GetID() == NODE_ENTRY) {
    tToolInfo(loc::Tr("TOOL_NODESORT_NO_ENTRY"));
    return false;
  }
  request.attr = request.element->FindAttributeByName(values[1]);
  // A field the user may not see orders nothing for him (its order would
  // tell its values): as the query reads it, it counts as none.
  if (request.attr && tFieldHiddenFromUser(doc, request.element, request.attr)) request.attr = nullptr;
  if (!request.attr && request.query.empty()) {
    tToolInfo(loc::Tr("TOOL_NODESORT_NEEDS_ATTRIBUTE_OR_QUERY"));
    return false;
  }
  kwLog(L"NodeSort: %ls,%ls,%ls", values[0].c_str(), values[1].c_str(), request.query.c_str());
  return true;
}

// Each section sorts the element by the attribute, then the query, in its
// sort method's order (a section without a sort method is left alone).
void ConfigureNodeSort(tcDocument* doc, const tsNodeSortRequest& request, tcAutoSortManager& manager) {
  for (tcLanguage* section : tToolSections(doc, request.currentOnly)) {
    // A configuration is registered for each section, and it stays empty when the section has no
    // sort method.
    tcNodeAutoSortConfig* config = new tcNodeAutoSortConfig;
    if (tcSortMethod* method = section->GetSectionSort()) {
      // The attribute's comparer must be added before the query's, since the order of adding makes
      // the attribute the primary key and the query the secondary one.
      if (request.attr) {
        tcNodeCmpAttr* cmp = new tcNodeCmpAttr;
        cmp->Init(request.attr, method);
        config->AddElementCmp(request.element, cmp);
      }
      if (!request.query.empty()) {
        tcNodeCmpQuery* cmp = new tcNodeCmpQuery;
        cmp->Init(request.query, method);
        config->AddElementCmp(request.element, cmp);
      }
    }
    manager.SetAutoSortConfig(section, config);
  }
}

// Tags the entries in their section windows, each window refreshed once.
void TagNodeSortEntries(const std::vector<tcEntry*>& entries) {
  tcDebugInfo scope("AutoSortTagEntries");
  std::vector<void*> windows;
  for (tcEntry* e : entries) {
    void* w = tToolHost().SectionWindowOf(tGetNodeSection(e));
    // An entry whose section has no window can't be tagged and is passed over.
    if (!w) continue;
    tToolHost().TagEntry(w, e);
    if (std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
  }
  for (void* w : windows) tToolHost().RefreshTaggedWindow(w);
}

// The dry run's report: in the log without a user, else in a message.
void ReportNodeSortDryRun(const std::vector<tcEntry*>& entries, const std::wstring& list) {
  tToolInfo(loc::Tr("TOOL_NODESORT_DRY_RUN") + L"\r\n\r\n" +
            loc::TrFill("TOOL_NODESORT_DRY_RUN_ENTRIES", {std::to_wstring(entries.size())}) + L"\r\n\r\n" + list);
}

// The re-sort itself, under the document's edit lock, entries without the
// element included.
void ApplyNodeSort(tcDocument* doc, tcAutoSortManager& manager) {
  tcDebugInfo scope("AutoSortApply");
  tcLog::LogStr("Apply auto-sort");
  std::set<tcEntry*> changed;
  tcAutoSortContext context;
  // The false makes this the real sort; the dry run passes true in the same place.
  context.InitSortContext(&changed, false);
  context.m_bIncludeEntriesWithoutElement = true;
  // Tagging, if asked for, was already done from the dry run's list, so the sort itself is told
  // not to tag.
  context.m_bTagChangedEntries = false;
  wxStopWatch watch;
  {
    // The inner braces release the lock as soon as the sort ends. The stopwatch starts before
    // them, so the logged time includes taking and releasing the lock.
    tcToolEditLock lock(doc);
    tAutoResortAll(doc, &manager, &context);
  }
  kwLog(L"AutoResortAll: Took %d ms", static_cast<int>(watch.Time()));
}

}  // namespace

bool Tools_NodeSort(tcDocument* doc) {
  tcLog::LogStr("Tools_NodeSort");
  if (!doc) return false;
  if (!tHoldsDocumentLock(tDocumentIO(doc))) {
    tToolInfo(loc::Tr("DATABASE_LOCK_FIRST"));
    return false;
  }
  tsNodeSortRequest request;
  if (!AskNodeSortRequest(doc, request)) return false;
  tcAutoSortManager manager;
  ConfigureNodeSort(doc, request, manager);
  if (!tToolConfirm(tToolTr("GENERIC_CONFIRM_DANGEROUS") + L"\r\n\r\n" + loc::Tr("TOOL_NODESORT_CONFIRM"),
                    "MESSAGETITLE_WARNING"))
    return false;
  if (tRequestLoadAll(doc, nullptr, true) != 1) return false;

  // The dry run finds the entries the sort would change.
  std::set<tcEntry*> changed;
  {
    tcDebugInfo scope("AutoSortDryRun");
    tcAutoSortContext context;
    context.InitSortContext(&changed, true);
    tAutoResortAll(doc, &manager, &context);
  }
  if (changed.empty()) {
    tToolMessage(teReportSeverity::Plain, tToolTr("MESSAGE_NOTHING_TO_DO"));
    return false;
  }
  const std::vector<tcEntry*> ordered = tEntriesInDocumentOrder(doc, changed);
  if (request.tagEntries) TagNodeSortEntries(ordered);
  for (const tcEntry* e : ordered) kwLog(L"WANT TO MAKE CHANGES ON:[%u]%ls", e->GetID(), e->GetLemmaSignL().c_str());
  const std::wstring list = tNodeSortEntryList(ordered);
  if (request.dryRunOnly) {
    ReportNodeSortDryRun(ordered, list);
    return true;
  }
  if (!tToolConfirm(tToolTr("GENERIC_CONFIRM_DANGEROUS") + L"\r\n\r\n" +
                        loc::Tr("TOOL_NODESORT_ALLOW_CHANGES") + L"\r\n\r\n" + list,
                    "MESSAGETITLE_WARNING"))
    return false;
  ApplyNodeSort(doc, manager);
  return true;
}
