// The section window's filter builder: the condition list and tree, applying
// the ticked conditions, the quick filters, and the actions on the matches.
#include <wx/checkbox.h>
#include <wx/utils.h>

#include "app/Preferences.h"

#include "app/Privileges.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "common/UsageLog.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/filter/TreeItem.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "search/FilterKinds.h"
#include "search/FilterVisualisation.h"
#include "search/SectionSearch.h"
#include "section/ui/FilterPane.h"
#include "section/ui/Section.h"

namespace {

using loc::Tr;


// Deletes a list of built filters when it goes.
struct tsBuilt {
  std::vector<tcFilter*> list;
  ~tsBuilt() {
    for (tcFilter* f : list) delete f;
  }
};

}  // namespace

tcTreeItem_FilterCondition* CSection::AddFilter(tcFilter* filter, int indent, tcTreeItem* parent) {
  tcDebugContext scope("CSection::AddFilter");
  return m_FilterConditions.AddFilter(m_FilterTool, filter, indent, parent);
}

void CSection::CreateFilterPane(wxWindow* parent) {
  m_FilterTool.m_bUseFilterSelectTree = tOptions()->GetBool(L"/Filter", L"TreeSelectionList", true);
  m_pFilter = new CFilter(this, &m_FilterTool, parent);
  m_pFilter->Init();
}

void CSection::FiltersNew_Delete() { m_FilterConditions.Delete(m_FilterTool); }

void CSection::FiltersNew_Recreate() {
  tsConditionSources sources;
  sources.taggedFilter = m_pTaggedFilter.get();
  sources.appFolder = g_sAppPath;
  sources.userDocumentsFolder = tGetUserDocumentsFolder();
  sources.appName = tcAppContext::GetAppName();
  tBuildFilterConditions(m_pDoc, m_FilterTool, m_FilterConditions, sources);
}

void CSection::RebuildAllFilters() {
  tcDebugContext scope("CSection::RebuildAllFilters");
  FiltersNew_Delete();
  FiltersNew_Recreate();
  if (m_pFilter) m_pFilter->RebuildFilterConditionsListUI();
}

void CSection::RecreateFilter() {
  tcDebugContext scope("CSection::RecreateFilter");
  tcLog::LogStr("RecreateFilter");
  if (IsFiltered()) UnapplyFilterIfAny();
  // The lists and the last apply's filters point to the conditions going now.
  m_FilterTool.m_FilterConditionsI.clear();
  m_FilterTool.m_FilterConditionsE.clear();
  m_FilterTool.m_nModeI = 0;
  m_FilterTool.m_nModeE = 0;
  if (OwnsFilter(GetCurrentFilter()) && !m_pTaggedFilter) m_pDoc->SetFilter(SectionIndex(), nullptr);
  for (tcFilter* f : m_BuiltFilters) delete f;
  m_BuiltFilters.clear();
  RebuildAllFilters();
  if (m_pFilter) m_pFilter->UpdateFilterControls();
}

void CSection::ApplyFilter() {
  tcDebugContext scope("ApplyFilter");
  wxBusyCursor busy;
  wxStopWatch watch;
  tsBuilt built;
  tcFilter* filter = m_FilterTool.BuildFilterTree(built.list);
  if (filter->RequiresLoadedEntries() && m_bSectionNode &&
      tRequestLoadAll(static_cast<tcLanguage*>(m_pNode), true) <= 0)
    return;  // the filter applied before stays, with its built filters
  m_pDoc->SetFilter(SectionIndex(), filter);
  // Only now may the previous apply's filters go (with built, at the end).
  m_BuiltFilters.swap(built.list);
  RefreshEverything();
  if (g_bShowDebugInfo) kwLogVisibleWarning(L"ApplyFilter time %d ms", static_cast<int>(watch.Time()));
  if (m_pFilter) m_pFilter->UpdateFilterControls();
}

void CSection::DoResetFilter() {
  tcDebugContext scope("DoResetFilter");
  m_FilterTool.m_FilterConditionsI.clear();
  m_FilterTool.m_FilterConditionsE.clear();
  m_FilterTool.m_nModeI = 0;
  m_FilterTool.m_nModeE = 0;
  if (m_pFilter) m_pFilter->UpdateFilterControls();
  SetRealtimeFilterCheck(false, false);
}

void CSection::SetRealtimeFilterCheck(bool on, bool fromControl) {
  tcDebugContext scope("CSection::SetRealtimeFilterCheck");
  tcLog::LogStr("CSection::SetRealtimeFilterCheck");
  if (m_bRealTimeFilter == on) return;
  m_bRealTimeFilter = on;
  if (!fromControl && m_pFilter)
    if (auto* box = dynamic_cast<wxCheckBox*>(m_pFilter->GetControl(ID_FILTER_AUTOCHECK))) box->SetValue(on);
  RefreshPreview();
}

// ---------------------------------------------------------------- actions on the matches

void CSection::Filter_Goto() {
  tcDebugContext scope("CSection::Filter_Goto");
  tcLog::LogStr("CSection::Filter_Goto");
  if (m_bSectionNode && tRequestLoadAll(static_cast<tcLanguage*>(m_pNode), true) <= 0) return;
  tsBuilt built;
  tcFilter* filter = m_FilterTool.BuildFilterTree(built.list);
  if (!filter) return;
  wxBusyCursor busy;
  SelectNextFilterMatch(filter, false);
}

void CSection::Filter_Tag() { TagMatches(true); }
void CSection::Filter_Untag() { TagMatches(false); }

void CSection::TagMatches(bool tag) {
  tcDebugContext scope(tag ? "CSection::Filter_Tag" : "CSection::Filter_Untag");
  tcLog::LogStr(tag ? "CSection::Filter_Tag" : "CSection::Filter_Untag");
  if (!m_bSectionNode) return;
  tcLanguage* section = static_cast<tcLanguage*>(m_pNode);
  if (tRequestLoadAll(section, true) <= 0) return;
  tsBuilt built;
  tcFilter* filter = m_FilterTool.BuildFilterTree(built.list);
  const int total = section->GetNumEntries();
  tcProgressDialog progress;
  progress.Init(Tr("GENERIC_PLEASEWAIT"), tStrFormat(L"[%d/%d]", 0, total) + std::wstring(42, L' '), total, 237);
  std::vector<tcEntry*> matches;
  for (int j = 0; j < section->GetNumEntries(); ++j) {
    if (progress.ShouldUpdate() &&
        !progress.Update(j, tStrFormat(L"[%d/%d] %d/%d", j, total, static_cast<int>(matches.size()), total) +
                                std::wstring(37, L' ')))
      break;
    tcEntry* entry = section->GetEntry(j);
    if (!entry || (tag && !tRequestLoadSafe(entry))) continue;
    if (filter->Pass(entry, nullptr)) matches.push_back(entry);
  }
  if (tag) {
    m_Tags.TagAll(matches);
  } else {
    for (tcEntry* e : matches) m_Tags.Untag(e);
  }
  if (!matches.empty()) {
    RefreshPreview();
    RequestListRedraw();
  }
}

void CSection::Do_Filter_Action(unsigned row) {
  const auto& actions = tFilterElementActions();
  if (row >= actions.size()) return;
  tcLog::LogStr("CSection::Do_Filter_Action");
  tsBuilt built;
  tcFilter* filter = m_FilterTool.BuildFilterTree(built.list);
  teFilterActionRun result;
  {
    wxBusyCursor busy;
    result = tRunFilterElementAction(actions[row], m_pDoc, m_bSectionNode ? static_cast<tcLanguage*>(m_pNode) : nullptr,
                                     filter, this);
  }
  if (result == FILTERACTION_NO_PRIVILEGE) {
    const std::wstring text = L"Sorry, you do not have the required privileges to perform this action";
    if (tAppUnattended()) {
      kwLogVisibleWarning(L"%ls", text.c_str());
    } else {
      tMessageBox(text, Tr("MESSAGETITLE_INFO"), tMB_ICON_WARNING, this);
    }
  } else if (result == FILTERACTION_NO_MATCHES && !tAppUnattended()) {
    tMessageBox(L"No matching elements", Tr("MESSAGETITLE_INFO"), tMB_ICON_WARNING, this);
  }
}

void CSection::CallSpecialFilterPlugin(int row) {
  tcDebugContext scope("CSection::CallSpecialFilterPlugin");
  tcLog::LogStr("CSection::CallSpecialFilterPlugin");
  const auto& rows = tSpecialFilters();
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return;
  kwLog(L"FILTER:");
  kwLog(L"SpecialFilter:%ls", rows[static_cast<size_t>(row)].sLabel.c_str());
  if (rows[static_cast<size_t>(row)].fnCreate) rows[static_cast<size_t>(row)].fnCreate(m_pDoc, this);
}

// ---------------------------------------------------------------- quick filters

void CSection::DoQuickFilter(int index) {
  tcDebugContext scope("CSection::DoQuickFilter");
  GetImprovementProgram().LogUsageEvent("func,CSection::DoQuickFilter");
  kwLog(L"FILTER:");
  kwLog(L"QuickFilter(%d)", index);
  tcFilter* filter = nullptr;
  switch (index) {
    case 0:
    case 1: {
      tcAttribute* incomplete = FindIncompleteAttributeHelper(m_pDoc);
      if (!incomplete) return;
      tcFilter* marked = new tcFilterAttribute(incomplete->GetElement(), incomplete, false);
      filter = index == 0 ? marked : new tcFilterNotOwning(marked);
      break;
    }
    case 2: filter = new tcFilterNeverMatch(); break;
    case 3:
      if (!m_pSelectedEntry) return;
      filter = new tcFilterEntrySetID(std::set<int>{static_cast<int>(m_pSelectedEntry->GetID())});
      break;
    case 4: ShowFilterVisualisation(); return;
    default: return;
  }
  UnapplyFilterIfAny();
  DoResetFilter();
  ApplyNewUserFilter(filter);
}

void CSection::DoQuickFilter_SearchQuickset(int index) {
  tcDebugContext scope("CSection::DoQuickFilter_SearchQuickset");
  GetImprovementProgram().LogUsageEvent("func,CSection::DoQuickFilter_SearchQuickset");
  kwLog(L"FILTER:");
  kwLog(L"QuickFilter_SearchQuickset(%d)", index);
  tcFilterSearchSection* f = tNewQuicksetFilter(index);
  if (!f) return;
  // The search pane's field restriction; the selection of conditions and
  // the real-time check stay as they are.
  m_Search.FillInSearchExcludes(f->m_Context);
  f->ApplySearchSettings();
  ApplyNewUserFilter(f);
}

void CSection::ShowFilterVisualisation() {
  tcDebugContext scope("DoFilterGraph");
  tcLog::LogStr("DoFilterGraph");
  tsBuilt built;
  tcFilter* filter = m_FilterTool.BuildFilterTree(built.list);
  const std::wstring page = tFilterVisualisationPage(filter);
  tcLog::LogStr("DoFilterGraph:Show");
  tHtmlWindows().Popup(page, L"Filter visualization", 900, 600);
}
