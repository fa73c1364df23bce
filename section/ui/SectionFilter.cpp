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
#include "preview/EntryErrors.h"
#include "search/FilterKinds.h"
#include "search/FilterVisualisation.h"
#include "search/SectionSearch.h"
#include "section/ui/FilterPane.h"
#include "section/ui/Section.h"
#include "section/ui/SectionFilter.h"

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

tcTreeItem_FilterCondition* CFilterPart::AddFilter(tcFilter* filter, int indent, tcTreeItem* parent) {
  tcDebugContext scope("CSection::AddFilter");
  return m_FilterConditions.AddFilter(m_FilterTool, filter, indent, parent);
}

CFilter* CFilterPart::CreatePane(wxWindow* parent) {
  m_pTaggedFilter.reset(new tcFilterTagged(&Host().Tags().Set()));
  m_FilterTool.m_bUseFilterSelectTree = tOptions()->GetBool(L"/Filter", L"TreeSelectionList", true);
  m_pFilter = new CFilter(&Host(), &m_FilterTool, parent);
  m_pFilter->Init();
  return m_pFilter;
}

CFilterPart::~CFilterPart() {
  FiltersNew_Delete();
  for (tcFilter* f : m_BuiltFilters) delete f;
  m_BuiltFilters.clear();
}

void CFilterPart::ReleaseSectionFilter() {
  if (OwnsFilter(GetCurrentFilter())) Host().GetDocument()->SetFilter(Host().SectionIndex(), nullptr);
}

void CFilterPart::FiltersNew_Delete() { m_FilterConditions.Delete(m_FilterTool); }

void CFilterPart::FiltersNew_Recreate() {
  tsConditionSources sources;
  sources.taggedFilter = m_pTaggedFilter.get();
  sources.appFolder = g_AppFolders.sAppPath;
  sources.userDocumentsFolder = tGetUserDocumentsFolder();
  sources.appName = tcAppContext::GetAppName();
  tBuildFilterConditions(Host().GetDocument(), m_FilterTool, m_FilterConditions, sources);
}

void CFilterPart::RebuildAllFilters() {
  tcDebugContext scope("CSection::RebuildAllFilters");
  FiltersNew_Delete();
  FiltersNew_Recreate();
  if (m_pFilter) m_pFilter->RebuildFilterConditionsListUI();
}

void CFilterPart::RecreateFilter() {
  tcDebugContext scope("CSection::RecreateFilter");
  tcLog::LogStr("RecreateFilter");
  if (IsFiltered()) UnapplyFilterIfAny();
  // The lists and the last apply's filters point to the conditions going now.
  m_FilterTool.m_FilterConditionsI.clear();
  m_FilterTool.m_FilterConditionsE.clear();
  m_FilterTool.m_nModeI = 0;
  m_FilterTool.m_nModeE = 0;
  if (OwnsFilter(GetCurrentFilter()) && !m_pTaggedFilter) Host().GetDocument()->SetFilter(Host().SectionIndex(), nullptr);
  for (tcFilter* f : m_BuiltFilters) delete f;
  m_BuiltFilters.clear();
  RebuildAllFilters();
  if (m_pFilter) m_pFilter->UpdateFilterControls();
}

void CFilterPart::ApplyFilter() {
  tcDebugContext scope("ApplyFilter");
  wxBusyCursor busy;
  wxStopWatch watch;
  tsBuilt built;
  tcFilter* filter = m_FilterTool.BuildFilterTree(built.list);
  if (filter->RequiresLoadedEntries() && Host().IsSectionNode() &&
      tRequestLoadAll(static_cast<tcLanguage*>(Host().GetSectionNode()), true) <= 0)
    return;  // the filter applied before stays, with its built filters
  Host().GetDocument()->SetFilter(Host().SectionIndex(), filter);
  // Only now may the previous apply's filters go (with built, at the end).
  m_BuiltFilters.swap(built.list);
  Host().Refreshes().RefreshEverything();
  if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"ApplyFilter time %d ms", static_cast<int>(watch.Time()));
  if (m_pFilter) m_pFilter->UpdateFilterControls();
}

void CFilterPart::DoResetFilter() {
  tcDebugContext scope("DoResetFilter");
  m_FilterTool.m_FilterConditionsI.clear();
  m_FilterTool.m_FilterConditionsE.clear();
  m_FilterTool.m_nModeI = 0;
  m_FilterTool.m_nModeE = 0;
  if (m_pFilter) m_pFilter->UpdateFilterControls();
  SetRealtimeFilterCheck(false, false);
}

void CFilterPart::SetRealtimeFilterCheck(bool on, bool fromControl) {
  tcDebugContext scope("CSection::SetRealtimeFilterCheck");
  tcLog::LogStr("CSection::SetRealtimeFilterCheck");
  if (m_bRealTimeFilter == on) return;
  m_bRealTimeFilter = on;
  if (!fromControl && m_pFilter)
    if (auto* box = dynamic_cast<wxCheckBox*>(m_pFilter->GetControl(FilterPaneId(ID_FILTER_AUTOCHECK)))) box->SetValue(on);
  Host().Refreshes().RefreshPreview();
}

// ---------------------------------------------------------------- actions on the matches

void CFilterPart::Filter_Goto() {
  tcDebugContext scope("CSection::Filter_Goto");
  tcLog::LogStr("CSection::Filter_Goto");
  if (Host().IsSectionNode() && tRequestLoadAll(static_cast<tcLanguage*>(Host().GetSectionNode()), true) <= 0) return;
  tsBuilt built;
  tcFilter* filter = m_FilterTool.BuildFilterTree(built.list);
  if (!filter) return;
  wxBusyCursor busy;
  Host().Tags().SelectNextFilterMatch(filter, false);
}

void CFilterPart::Filter_Tag() { TagMatches(true); }
void CFilterPart::Filter_Untag() { TagMatches(false); }

void CFilterPart::TagMatches(bool tag) {
  tcDebugContext scope(tag ? "CSection::Filter_Tag" : "CSection::Filter_Untag");
  tcLog::LogStr(tag ? "CSection::Filter_Tag" : "CSection::Filter_Untag");
  if (!Host().IsSectionNode()) return;
  tcLanguage* section = static_cast<tcLanguage*>(Host().GetSectionNode());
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
    Host().Tags().Set().TagAll(matches);
  } else {
    for (tcEntry* e : matches) Host().Tags().Set().Untag(e);
  }
  if (!matches.empty()) {
    Host().Refreshes().RefreshPreview();
    Host().Entries().RequestListRedraw();
  }
}

void CFilterPart::Do_Filter_Action(unsigned row) {
  const auto& actions = tFilterElementActions();
  if (row >= actions.size()) return;
  tcLog::LogStr("CSection::Do_Filter_Action");
  tsBuilt built;
  tcFilter* filter = m_FilterTool.BuildFilterTree(built.list);
  teFilterActionRun result;
  {
    wxBusyCursor busy;
    result = tRunFilterElementAction(actions[row], Host().GetDocument(), Host().IsSectionNode() ? static_cast<tcLanguage*>(Host().GetSectionNode()) : nullptr,
                                     filter, &Host());
  }
  if (result == FILTERACTION_NO_PRIVILEGE) {
    const std::wstring text = L"Sorry, you do not have the required privileges to perform this action";
    if (tAppUnattended()) {
      kwLogVisibleWarning(L"%ls", text.c_str());
    } else {
      tMessageBox(text, Tr("MESSAGETITLE_INFO"), tMB_ICON_WARNING, &Host());
    }
  } else if (result == FILTERACTION_NO_MATCHES && !tAppUnattended()) {
    tMessageBox(L"No matching elements", Tr("MESSAGETITLE_INFO"), tMB_ICON_WARNING, &Host());
  }
}

void CFilterPart::CallSpecialFilterPlugin(int row) {
  tcDebugContext scope("CSection::CallSpecialFilterPlugin");
  tcLog::LogStr("CSection::CallSpecialFilterPlugin");
  const auto& rows = tSpecialFilters();
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return;
  kwLog(L"FILTER:");
  kwLog(L"SpecialFilter:%ls", rows[static_cast<size_t>(row)].sLabel.c_str());
  if (rows[static_cast<size_t>(row)].fnCreate) rows[static_cast<size_t>(row)].fnCreate(Host().GetDocument(), &Host().Ops());
}

// ---------------------------------------------------------------- quick filters

void CFilterPart::DoQuickFilter(int index) {
  tcDebugContext scope("CSection::DoQuickFilter");
  GetImprovementProgram().LogUsageEvent("func,CSection::DoQuickFilter");
  kwLog(L"FILTER:");
  kwLog(L"QuickFilter(%d)", index);
  tcFilter* filter = nullptr;
  switch (index) {
    case 0:
    case 1: {
      tcAttribute* incomplete = FindIncompleteAttributeHelper(Host().GetDocument());
      if (!incomplete) return;
      tcFilter* marked = new tcFilterAttribute(incomplete->GetElement(), incomplete, false);
      filter = index == 0 ? marked : new tcFilterNotOwning(marked);
      break;
    }
    case 2: filter = new tcFilterNeverMatch(); break;
    case 3:
      if (!Host().Selection().GetSelectedEntry()) return;
      filter = new tcFilterEntrySetID(std::set<int>{static_cast<int>(Host().Selection().GetSelectedEntry()->GetID())});
      break;
    case 4: ShowFilterVisualisation(); return;
    default: return;
  }
  UnapplyFilterIfAny();
  DoResetFilter();
  ApplyNewUserFilter(filter);
}

void CFilterPart::DoQuickFilter_SearchQuickset(int index) {
  tcDebugContext scope("CSection::DoQuickFilter_SearchQuickset");
  GetImprovementProgram().LogUsageEvent("func,CSection::DoQuickFilter_SearchQuickset");
  kwLog(L"FILTER:");
  kwLog(L"QuickFilter_SearchQuickset(%d)", index);
  tcFilterSearchSection* f = tNewQuicksetFilter(index);
  if (!f) return;
  // The search pane's field restriction; the selection of conditions and
  // the real-time check stay as they are.
  Host().Search().FillInSearchExcludes(f->m_Context);
  f->ApplySearchSettings();
  ApplyNewUserFilter(f);
}

void CFilterPart::ShowFilterVisualisation() {
  tcDebugContext scope("DoFilterGraph");
  tcLog::LogStr("DoFilterGraph");
  tsBuilt built;
  tcFilter* filter = m_FilterTool.BuildFilterTree(built.list);
  const std::wstring page = tFilterVisualisationPage(filter);
  tcLog::LogStr("DoFilterGraph:Show");
  tHtmlWindows().Popup(page, L"Filter visualization", 900, 600);
}

void CFilterPart::FilterTagged() { ApplySpecialFilter(m_pTaggedFilter.get()); }

bool CFilterPart::IsFiltered() const { return Host().GetDocument() && Host().GetDocument()->GetCurrentFilter(Host().SectionIndex()) != nullptr; }

void CFilterPart::ApplySpecialFilter(tcFilter* filter) {
  tcDebugContext scope("CSection::ApplySpecialFilter");
  if (!filter || !Host().GetDocument()) return;
  if (IsFiltered()) UnapplyFilterIfAny();
  m_FilterTool.m_FilterConditionsI = {filter};
  m_FilterTool.m_FilterConditionsE.clear();
  m_FilterTool.m_nModeI = 1;
  m_FilterTool.m_nModeE = 0;
  if (m_pFilter) m_pFilter->UpdateFilterControls();
  ApplyFilter();
}

void CFilterPart::UnapplyFilterIfAny() {
  if (!IsFiltered()) return;
  const uint32_t id = Host().Selection().GetSelectedEntry() ? Host().Selection().GetSelectedEntry()->GetID() : 0;
  Host().GetDocument()->SetFilter(Host().SectionIndex(), nullptr);
  Host().Refreshes().RefreshEverything();
  Host().Selection().SelectEntryAgain(id);
  if (m_pFilter) m_pFilter->UpdateFilterControls();
  Host().SetFocus();
}

void CFilterPart::ApplyQuickFilter(const std::function<bool(const tcEntry*)>& keep) {
  if (tcFilter* filter = tNewEntrySetFilter(Host().IsSectionNode() ? Host().GetSectionNode() : nullptr, keep)) ApplyNewUserFilter(filter);
}

void CFilterPart::ApplyDuplicatesFilter(tcFilter* filter) {
  std::unique_ptr<tcFilter> owned(filter);
  if (!owned) return;
  ApplySpecialFilter(owned.get());
  m_pDuplicatesFilter = std::move(owned);  // the one it replaces is no longer applied
}

void CFilterPart::QuickFilterCheckedOutToSelf() {
  ApplyQuickFilter([this](const tcEntry* e) { return Host().CoreEvents().GetCheckoutChanges().count(const_cast<tcEntry*>(e)) != 0; });
}

void CFilterPart::QuickFilterNew() {
  ApplyQuickFilter([](const tcEntry* e) { return e->IsNew(); });
}

void CFilterPart::QuickFilterModified() {
  ApplyQuickFilter([](const tcEntry* e) { return e->HasChanged() && !e->IsNew(); });
}

void CFilterPart::QuickFilterNewOrModified() {
  ApplyQuickFilter([](const tcEntry* e) { return e->IsNew() || e->HasChanged(); });
}

void CFilterPart::QuickFilterSnapshots() {
  ApplyQuickFilter([this](const tcEntry* e) { return Host().Snapshots().GetSnapshots() && Host().Snapshots().GetSnapshots()->HaveSnapshot(e->GetID()); });
}

void CFilterPart::GetEntryProblems(const tcEntry* entry, std::vector<tcError>& errors) {
  if (!entry) return;
  if (m_bRealTimeFilter) tRealTimeFilterCheck(m_FilterTool, const_cast<tcEntry*>(entry), errors);
  GetEntryErrors(Host().GetDocument(), entry, errors);
}

bool CFilterPart::AddTemporaryUserFilter(tcFilter* filter) {
  tcDebugContext scope("CSection::AddTemporaryUserFilter");
  tcLog::LogStr("CSection::AddTemporaryUserFilter");
  if (!filter || m_FilterConditions.GetCount() > kMaxUserFilters) return false;
  tcTreeItem_FilterCondition* item = AddFilter(filter, 0, m_FilterTool.m_pUserFiltersCategory);
  if (m_pFilter && item) m_pFilter->AddUserFilter(item);
  return true;
}

std::vector<tcFilter*> CFilterPart::GetUserFilters() const {
  std::vector<tcFilter*> out;
  const tcTreeItem* user = m_FilterTool.m_pUserFiltersCategory;
  for (int i = 0; user && i < user->GetNumChildren(); ++i)
    if (user->GetChild(i)->GetNodeType() == tcTreeItem::NODE_CONDITION)
      out.push_back(static_cast<const tcTreeItem_FilterCondition*>(user->GetChild(i))->m_pFilter);
  return out;
}

void CFilterPart::ApplyNewUserFilter(tcFilter* filter) {
  if (!filter) return;
  if (AddTemporaryUserFilter(filter)) {
    ApplySpecialFilter(filter);
    return;
  }
  ApplySpecialFilter(filter);
  m_pUnlistedFilter.reset(filter);  // the one it replaces is no longer applied
}

bool CFilterPart::OwnsFilter(const tcFilter* filter) const {
  if (!filter) return false;
  if (filter == m_pTaggedFilter.get() || filter == m_pUnlistedFilter.get() || filter == m_pDuplicatesFilter.get())
    return true;
  return m_FilterConditions.Contains(filter) ||
         std::find(m_BuiltFilters.begin(), m_BuiltFilters.end(), filter) != m_BuiltFilters.end();
}

tcFilter* CFilterPart::GetCurrentFilter() const { return Host().GetDocument() ? Host().GetDocument()->GetCurrentFilter(Host().SectionIndex()) : nullptr; }
