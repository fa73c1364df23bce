#include "tools/NodeSort.h"

#include <wx/stopwatch.h>

#include <algorithm>

#include "common/RequestLoad.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/sort/AutoSort.h"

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
  if (text.size() > 40) text = text.substr(0, 40);
  return text;
}
}  // namespace

const std::vector<tsToolSetting>& tNodeSortSettings() {
  static const std::vector<tsToolSetting> table = {
      {L"Element", 2, L"Subentry", L"", L"Element", kToolFieldText},
      {L"Attribute", 2, L"LemmaSign", L"",
       L"Attribute of this element to sort by (or empty, if you use a tQuery instead)", kToolFieldText},
      {L"tQuery", 2, L"", L"[Optional] Sort on result of given tQuery run on instances of selected element",
       L"Sort on result of given tQuery run on instances of selected element", kToolFieldText},
      {L"CurrentSectionOnly", 0, L"true",
       L"If document has multiple 'sections', apply to current section only (otherwise, apply to all sections)",
       L"Apply to current 'section' only (if document has multiple 'sections')", kToolFieldCheck},
      {L"DryRunOnly", 0, L"OFF", kDryRunText, kDryRunText, kToolFieldCheck},
      {L"TagEntries", 0, L"OFF", kTagText, kTagText, kToolFieldCheck},
  };
  return table;
}

std::vector<tcEntry*> tEntriesInDocumentOrder(const tcDocument* doc, const std::set<tcEntry*>& entries) {
  std::vector<tcEntry*> out;
  if (!doc || entries.empty()) return out;
  doc->GetDocumentRoot()->ForAllNodes([&](tcNode* n) {
    if (n->IsKindOfClass(NODE_ENTRY) && entries.count(static_cast<tcEntry*>(n))) out.push_back(static_cast<tcEntry*>(n));
    return out.size() < entries.size();
  });
  return out;
}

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

void Tools_NodeSort() {
  tcLog::LogStr("Tools_NodeSort");
  tcDocument* doc = tApp()->GetCurrentDoc();
  if (!doc) return;
  if (tcIO* io = tApp()->GetCurrentIO())
    if (!io->CheckDocLock()) {
      tToolInfo(L"You must first lock the database before you can use this functionality.");
      return;
    }
  const std::vector<tsToolSetting>& table = tNodeSortSettings();
  std::vector<std::wstring> values = tReadToolSettings(kNodeSortGroup, table);
  tsToolForm form = tMakeToolForm(L"Auto-sort elements",
                                  L"Enter name of element to sort, and then either an attribute of that element on "
                                  L"which to sort, or a tQuery whose result to sort on, or both (as primary/secondary "
                                  L"sort order, respectively).",
                                  table, values);
  form.iconPath = g_AppFolders.sDataPath + L"Images/Menu/SortAscending.png";
  if (!tAskToolForm(form, values)) return;
  kwLog(L"SETTINGS:%ls", kNodeSortGroup);
  tLogToolFields(form, values);
  tcLog::LogStr("view->model");
  tcLog::LogStr("savesettings");
  tWriteToolSettings(kNodeSortGroup, table, values);
  tcLog::LogStr("do");
  const bool currentOnly = tStrIsTrueHelper(values[3]);
  const bool dryRunOnly = tStrIsTrueHelper(values[4]);
  const bool tagEntries = tStrIsTrueHelper(values[5]);
  const std::wstring& query = values[2];

  tcElement* element = doc->GetDTD()->FindElementByName(values[0]);
  if (!element) {
    tToolInfo(L"Element not found");
    return;
  }
  if (IsSpecialElement(element)) {
    kwLogVisibleWarning(L"Can't node-sort 'special' elements, sorry");
    return;
  }
  if (element->GetID() == NODE_ENTRY) {
    kwLogVisibleWarning(L"Can't node-sort 'entry' element yet, sorry");
    return;
  }
  tcAttribute* attr = element->FindAttributeByName(values[1]);
  if (!attr && query.empty()) {
    tToolInfo(L"Warning: Need either a valid attribute, or a tQuery (or both)");
    return;
  }
  kwLog(L"NodeSort: %ls,%ls,%ls", values[0].c_str(), values[1].c_str(), query.c_str());

  tcAutoSortManager manager;
  for (tcLanguage* section : tToolSections(doc, currentOnly)) {
    tcNodeAutoSortConfig* config = new tcNodeAutoSortConfig;
    if (tcSortMethod* method = section->GetSectionSort()) {
      if (attr) {
        tcNodeCmpAttr* cmp = new tcNodeCmpAttr;
        cmp->Init(attr, method);
        config->AddElementCmp(element, cmp);
      }
      if (!query.empty()) {
        tcNodeCmpQuery* cmp = new tcNodeCmpQuery;
        cmp->Init(query, method);
        config->AddElementCmp(element, cmp);
      }
    }
    manager.SetAutoSortConfig(section, config);
  }

  if (!tToolConfirm(tToolTr("GENERIC_CONFIRM_DANGEROUS") + L"\r\n\r\n" +
                        L"This will re-sort all nodes of the selected element type relative to one another, based on "
                        L"the value of the selected attribute of that element. (If values are identical on two "
                        L"adjacent nodes, their current relative ordering will be preserved.)",
                    "MESSAGETITLE_WARNING"))
    return;
  if (tRequestLoadAll(nullptr, true) != 1) return;

  std::set<tcEntry*> changed;
  {
    tcDebugInfo scope("AutoSortDryRun");
    tcAutoSortContext context;
    context.InitSortContext(&changed, true);
    tAutoResortAll(doc, &manager, &context);
  }
  if (changed.empty()) {
    tMessageBox(tToolTr("MESSAGE_NOTHING_TO_DO"));
    return;
  }
  const std::vector<tcEntry*> ordered = tEntriesInDocumentOrder(doc, changed);
  if (tagEntries) {
    tcDebugInfo scope("AutoSortTagEntries");
    std::vector<void*> windows;
    for (tcEntry* e : ordered) {
      void* w = tToolHost().SectionWindowOf(tGetNodeSection(e));
      if (!w) continue;
      tToolHost().TagEntry(w, e);
      if (std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
    }
    for (void* w : windows) tToolHost().RefreshTaggedWindow(w);
  }
  for (const tcEntry* e : ordered) kwLog(L"WANT TO MAKE CHANGES ON:[%u]%ls", e->GetID(), e->GetLemmaSignL().c_str());
  const std::wstring list = tNodeSortEntryList(ordered);
  if (dryRunOnly) {
    const std::wstring report = L"Dry run: This tool would have made changes to the following entries:\r\n\r\n" +
                                tStrFormat(L"Entries: %d", static_cast<int>(ordered.size())) + L"\r\n\r\n" + list;
    if (tToolNoUserInteraction())
      kwLogVisibleWarning(L"[%ls]", report.c_str());
    else
      tMessageBox(report, tToolTr("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION);
    return;
  }
  if (!tToolConfirm(tToolTr("GENERIC_CONFIRM_DANGEROUS") + L"\r\n\r\n" +
                        L"Allow this tool to make changes to the following entries?" + L"\r\n\r\n" + list,
                    "MESSAGETITLE_WARNING"))
    return;
  tcDebugInfo scope("AutoSortApply");
  tcLog::LogStr("Apply auto-sort");
  changed.clear();
  tcAutoSortContext context;
  context.InitSortContext(&changed, false);
  context.m_bIncludeEntriesWithoutElement = true;
  context.m_bTagChangedEntries = false;
  wxStopWatch watch;
  {
    tcToolEditLock lock(doc);
    tAutoResortAll(doc, &manager, &context);
  }
  kwLogVisibleWarning(L"AutoResortAll: Took %d ms", static_cast<int>(watch.Time()));
}
