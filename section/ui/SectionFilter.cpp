// The section window's filter builder: the condition list and tree, applying
// the ticked conditions, the quick filters, and the actions on the matches.
#include <algorithm>

#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include "app/Preferences.h"

#include "app/Privileges.h"
#include "common/DocumentHelpers.h"
#include "common/Privileges.h"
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
#include "fendcore/misc/Snapshots.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/registry/Interface.h"
#include "preview/EntryErrors.h"
#include "search/FilterKinds.h"
#include "search/FilterVisualisation.h"
#include "search/SectionSearch.h"
#include "fendcore/events/Events.h"
#include "fendcore/model/Users.h"
#include "section/FilterElementActions.h"
#include "section/LinkFilters.h"
#include "section/LinkWords.h"
#include "section/SectionCommands.h"
#include "section/SectionModel.h"
#include "section/StructureEvents.h"
#include "section/ui/FilterPane.h"
#include "section/ui/SectionAttributes.h"
#include "section/ui/SectionOps.h"
#include "section/ui/SectionPreview.h"
#include "section/ui/SectionSearch.h"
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

CFilterPart::CFilterPart(CSection& host, CAttributesPart& attributes, CPreviewPart& preview, CSectionOps& ops)
    : CSectionPart(host), m_Attributes(attributes), m_Preview(preview), m_Ops(ops) {
  tAddSectionCommands(this, "filter", &DeclareCommands);
  Follow(Model().Filtering().FilterChanged, [this] { UpdateControls(); });
  FollowEvents({&Evt_UserAdded});
  for (tcEvent* evt : tStructureEvents()) FollowEvents({evt});
}

void CFilterPart::OnDocumentEvent(tcEvent* evt, void*, void* p2) {
  if (evt == &Evt_UserAdded) {
    // The user-management conditions list every user.
    tcDocument* doc = Model().Document();
    tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
    for (int i = 0; users && i < users->GetNumUsers(); ++i)
      if (users->GetUser(i) == p2) {
        RecreateFilter();
        break;
      }
  } else if (tFilterConditionsStaleAfter(evt)) {
    // The conditions name element types, attributes and lists that may be
    // gone: they are made anew and the applied filter removed.
    tcLog::Log(L"CSection::OnDTDChanged");
    RecreateFilter();
  }
}

void CFilterPart::CreateTaggedFilter() {
  if (!m_pTaggedFilter) m_pTaggedFilter.reset(new tcFilterTagged(&Model().Marks().TagSet()));
  m_FilterTool.m_bUseFilterSelectTree = tOptions()->GetBool(L"/Filter", L"TreeSelectionList", true);
}

void CFilterPart::AddPage(wxNotebook* notebook, size_t at) {
  if (m_pFilter) return;
  CreateTaggedFilter();
  m_pFilter = new CFilter(&Host(), &m_FilterTool, notebook);
  m_pFilter->Init();
  notebook->InsertPage(at, m_pFilter, loc::TrPlatform("F5_FILTER"), false);
  m_pFilter->RebuildFilterConditionsListUI();
  // The status bar said it when the window was made or the ticks changed.
  m_pFilter->UpdateFilterControls(false);
  if (auto* box = dynamic_cast<wxCheckBox*>(m_pFilter->GetControl(FilterPaneId(ID_FILTER_AUTOCHECK))))
    box->SetValue(m_bRealTimeFilter);
}

void CFilterPart::UpdateControls() {
  if (m_pFilter) {
    m_pFilter->UpdateFilterControls();
    return;
  }
  // No pane yet: the status bar of the window's own main window says what
  // it would.
  tSetMainStatusText(Model().Document(), tSelectedConditionsText(static_cast<int>(m_FilterTool.m_FilterConditionsI.size()),
                                             static_cast<int>(m_FilterTool.m_FilterConditionsE.size())));
}

void CFilterPart::TickCondition(tcFilter* filter, bool include, bool tick) {
  if (include)
    m_FilterTool.SelectFilterConditionI(filter, tick);
  else
    m_FilterTool.SelectFilterConditionE(filter, tick);
  UpdateControls();
}

void CFilterPart::SetModes(int include, int exclude) {
  m_FilterTool.m_nModeI = std::clamp(include, 0, 3);
  m_FilterTool.m_nModeE = std::clamp(exclude, 0, 3);
  UpdateControls();
}

void CFilterPart::DeclareCommands(tcCommandDeclarations& d) {
  // The filter pane's Apply, Unapply and Reset: the pane's buttons run them
  // on their window, enabled as the rules say (Unapply while the section is
  // filtered). A filter picks entries: where the rows are the units or
  // nodes of a TMX, XLIFF or XML document, which holds none, it has nothing
  // to pick from and Apply is greyed, as the walks over its matches are.
  const auto entryRows = [](const tsCommandState& state) {
    const CFilterPart* f = tSectionPart<CFilterPart>(tSectionCommandTarget(state));
    return f && !f->Model().NodeRows();
  };
  tDeclarePartCommand<CFilterPart>(d, "section.filter.apply", false,
                                   [](CFilterPart& f, const tsCommandContext&, int) { f.ApplyChosen(); })
      .Label("FILTER_APPLY")
      .When(entryRows);
  tDeclarePartCommand<CFilterPart>(d, "section.filter.unapply", false,
                                   [](CFilterPart& f, const tsCommandContext&, int) { f.UnapplyChosen(); })
      .Label("FILTER_UNAPPLY")
      .When([](const tsCommandState& state) {
        const CFilterPart* f = tSectionPart<CFilterPart>(tSectionCommandTarget(state));
        return f && f->IsFiltered();
      });
  tDeclarePartCommand<CFilterPart>(d, "section.filter.reset", false,
                                   [](CFilterPart& f, const tsCommandContext&, int) { f.ResetChosen(); })
      .Label("FILTER_RESET");
  // Its Go to next, Tag matches and Untag matches, which walk the section's
  // entries: greyed where the rows are no entries (entryRows).
  tDeclarePartCommand<CFilterPart>(d, "section.filter.goto_next", false,
                                   [](CFilterPart& f, const tsCommandContext&, int) { f.Filter_Goto(); })
      .Label("CMD_SECTION_FILTER_GOTO_NEXT")
      .When(entryRows);
  tDeclarePartCommand<CFilterPart>(d, "section.filter.tag_matches", false,
                                   [](CFilterPart& f, const tsCommandContext&, int) { f.Filter_Tag(); })
      .Label("CMD_SECTION_FILTER_TAG_MATCHES")
      .When(entryRows);
  tDeclarePartCommand<CFilterPart>(d, "section.filter.untag_matches", false,
                                   [](CFilterPart& f, const tsCommandContext&, int) { f.Filter_Untag(); })
      .Label("CMD_SECTION_FILTER_UNTAG_MATCHES")
      .When(entryRows);
  // Its Advanced menu's element actions, each for a user with its
  // privilege (a user without it is told), and its special filters.
  auto rowOf = [](const char* block, int id) {
    const tsCommand* c = tCommands().Find(std::string(block));
    return c ? id - c->id : -1;
  };
  auto actionPrivilege = [rowOf](int id) -> unsigned {
    const int row = rowOf("section.filter.element_action", id);
    const auto& actions = tFilterElementActions();
    return row >= 0 && static_cast<size_t>(row) < actions.size() ? actions[static_cast<size_t>(row)].nPrivilege : 0;
  };
  tDeclarePartCommand<CFilterPart>(d, "section.filter.element_action", false,
                                   [rowOf](CFilterPart& f, const tsCommandContext&, int id) {
                                     const int row = rowOf("section.filter.element_action", id);
                                     if (row >= 0) f.Do_Filter_Action(static_cast<unsigned>(row));
                                   })
      .Block(kElementActionRows)
      .Label("CMD_SECTION_FILTER_ELEMENT_ACTION")
      .WhenId([rowOf, actionPrivilege](const tsCommandState& state, int id) {
        const int row = rowOf("section.filter.element_action", id);
        const CFilterPart* f = tSectionPart<CFilterPart>(tSectionCommandTarget(state));
        const unsigned privilege = actionPrivilege(id);
        return f && row >= 0 && static_cast<size_t>(row) < tFilterElementActions().size() &&
               (privilege == 0 || tUserHasPrivilege(static_cast<int>(privilege), f->Model().Document()));
      })
      .RefusedWith([actionPrivilege](const tsCommandState& state, int id) {
        const CFilterPart* f = tSectionPart<CFilterPart>(tSectionCommandTarget(state));
        const unsigned privilege = actionPrivilege(id);
        if (!f || privilege == 0 || tUserHasPrivilege(static_cast<int>(privilege), f->Model().Document()))
          return std::wstring();
        return tPrivilegeRefusalText(static_cast<int>(privilege));
      });
  tDeclarePartCommand<CFilterPart>(d, "section.filter.special", false,
                                   [rowOf](CFilterPart& f, const tsCommandContext&, int id) {
                                     f.CallSpecialFilterPlugin(rowOf("section.filter.special", id));
                                   })
      .Block(kSpecialFilterRows)
      .Label("CMD_SECTION_FILTER_SPECIAL")
      .WhenId([rowOf](const tsCommandState&, int id) {
        const int row = rowOf("section.filter.special", id);
        return row >= 0 && static_cast<size_t>(row) < tSpecialFilters().size();
      });
  // Its quick-filter menu's saving of the selection and saved filters, its
  // Advanced menu's installing of user filters: while the pane is made.
  auto withPane = [](const tsCommandState& state) {
    const CFilterPart* part = tSectionPart<CFilterPart>(tSectionCommandTarget(state));
    return part && part->HasPane();
  };
  tDeclarePartCommand<CFilterPart>(d, "section.filter.save_selection", false,
                                   [](CFilterPart& f, const tsCommandContext&, int) { f.SaveChosenConditions(); })
      .Label("FILTER_SAVE_SELECTION")
      .When(withPane);
  tDeclarePartCommand<CFilterPart>(d, "section.filter.load_saved", false,
                                   [rowOf](CFilterPart& f, const tsCommandContext&, int id) {
                                     f.LoadSavedFilterRow(rowOf("section.filter.load_saved", id));
                                   })
      .Block(kSavedFilterRows)
      .Label("FILTER_LOAD_SAVED")
      .WhenId([rowOf](const tsCommandState& state, int id) {
        const CFilterPart* part = tSectionPart<CFilterPart>(tSectionCommandTarget(state));
        const int row = rowOf("section.filter.load_saved", id);
        return part && row >= 0 && static_cast<size_t>(row) < part->SavedFilterCount();
      });
  tDeclarePartCommand<CFilterPart>(d, "section.filter.install_lua", false,
                                   [](CFilterPart& f, const tsCommandContext&, int) { f.InstallUserFilter(false); })
      .Label("FILTER_INSTALL_LUA")
      .When(withPane);
  tDeclarePartCommand<CFilterPart>(d, "section.filter.install_element_query", false,
                                   [](CFilterPart& f, const tsCommandContext&, int) { f.InstallUserFilter(true); })
      .Label("FILTER_INSTALL_ELEMENT_QUERY")
      .When(withPane);
}

size_t CFilterPart::SavedFilterCount() const { return m_pFilter ? m_pFilter->GetSavedFilterFiles().size() : 0; }

void CFilterPart::SaveChosenConditions() {
  if (m_pFilter) m_pFilter->Filter_Save();
}

void CFilterPart::LoadSavedFilterRow(int row) {
  if (m_pFilter) m_pFilter->LoadSavedFilterRow(row);
}

void CFilterPart::InstallUserFilter(bool elementQuery) {
  if (m_pFilter) m_pFilter->InstallLuaFilter(elementQuery);
}

void CFilterPart::ApplyChosen() {
  tcLog::LogStr("OnApply");
  wxStopWatch watch;
  ApplyFilter();
  kwLog(L"FILTER:");
  kwLog(L"ApplyFilter: Took %d ms", static_cast<int>(watch.Time()));
}

void CFilterPart::UnapplyChosen() {
  tcLog::LogStr("OnUnapply");
  // The rule greys it without a filter; a run that comes anyway does nothing.
  if (!IsFiltered()) return;
  wxBusyCursor busy;
  UnapplyFilterIfAny();
  UpdateControls();
}

void CFilterPart::ResetChosen() {
  tcLog::LogStr("OnReset");
  DoResetFilter();
}

CFilterPart::~CFilterPart() {
  tRemoveSectionCommands(this, "filter");
  FiltersNew_Delete();
  for (tcFilter* f : m_BuiltFilters) delete f;
  m_BuiltFilters.clear();
}

void CFilterPart::ReleaseSectionFilter() {
  if (OwnsFilter(GetCurrentFilter())) Model().Document()->SetFilter(Model().SectionIndex(), nullptr);
}

void CFilterPart::FiltersNew_Delete() { m_FilterConditions.Delete(m_FilterTool); }

void CFilterPart::FiltersNew_Recreate() {
  tsConditionSources sources;
  sources.taggedFilter = m_pTaggedFilter.get();
  sources.appFolder = g_AppFolders.sAppPath;
  sources.userDocumentsFolder = tGetUserDocumentsFolder();
  sources.appName = tcAppContext::GetAppName();
  tBuildFilterConditions(Model().Document(), m_FilterTool, m_FilterConditions, sources);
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
  if (OwnsFilter(GetCurrentFilter()) && !m_pTaggedFilter) Model().Document()->SetFilter(Model().SectionIndex(), nullptr);
  for (tcFilter* f : m_BuiltFilters) delete f;
  m_BuiltFilters.clear();
  RebuildAllFilters();
  UpdateControls();
}

void CFilterPart::ApplyFilter() {
  tcDebugContext scope("ApplyFilter");
  wxBusyCursor busy;
  wxStopWatch watch;
  tsBuilt built;
  tcFilter* filter = m_FilterTool.BuildFilterTree(built.list);
  if (filter->RequiresLoadedEntries() && Model().Section() &&
      tRequestLoadAll(Model().Document(), Model().Section(), true) <= 0)
    return;  // the filter applied before stays, with its built filters
  // The previous apply's filters go once the new one is applied (with
  // built, at the end); the pane follows the model's notice.
  m_BuiltFilters.swap(built.list);
  Model().Filtering().SetFilter(filter);
  if (g_DebugSwitches.bShowDebugInfo) kwLogVisibleWarning(L"ApplyFilter time %d ms", static_cast<int>(watch.Time()));
}

void CFilterPart::DoResetFilter() {
  tcDebugContext scope("DoResetFilter");
  m_FilterTool.m_FilterConditionsI.clear();
  m_FilterTool.m_FilterConditionsE.clear();
  m_FilterTool.m_nModeI = 0;
  m_FilterTool.m_nModeE = 0;
  UpdateControls();
  SetRealtimeFilterCheck(false, false);
}

void CFilterPart::SetRealtimeFilterCheck(bool on, bool fromControl) {
  tcDebugContext scope("CSection::SetRealtimeFilterCheck");
  tcLog::LogStr("CSection::SetRealtimeFilterCheck");
  if (m_bRealTimeFilter == on) return;
  m_bRealTimeFilter = on;
  if (!fromControl && m_pFilter)
    if (auto* box = dynamic_cast<wxCheckBox*>(m_pFilter->GetControl(FilterPaneId(ID_FILTER_AUTOCHECK)))) box->SetValue(on);
  Model().Refresh(kViewPreview);
}

// ---------------------------------------------------------------- actions on the matches

void CFilterPart::Filter_Goto() {
  tcDebugContext scope("CSection::Filter_Goto");
  tcLog::LogStr("CSection::Filter_Goto");
  if (Model().Section() && tRequestLoadAll(Model().Document(), Model().Section(), true) <= 0) return;
  tsBuilt built;
  tcFilter* filter = m_FilterTool.BuildFilterTree(built.list);
  if (!filter) return;
  wxBusyCursor busy;
  SelectNextFilterMatch(filter, false);
}

void CFilterPart::Filter_Tag() { TagMatches(true); }
void CFilterPart::Filter_Untag() { TagMatches(false); }

void CFilterPart::TagMatches(bool tag) {
  tcDebugContext scope(tag ? "CSection::Filter_Tag" : "CSection::Filter_Untag");
  tcLog::LogStr(tag ? "CSection::Filter_Tag" : "CSection::Filter_Untag");
  tcLanguage* section = Model().Section();
  if (!section || tRequestLoadAll(Model().Document(), section, true) <= 0) return;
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
  if (tag)
    Model().Marks().TagAll(matches);
  else
    Model().Marks().UntagAll(matches);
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
    result = tRunFilterElementAction(actions[row], Model().Document(), Model().Section(), filter,
                                     Model().Selection().SelectedEntry(), Window());
  }
  if (result == FILTERACTION_NO_PRIVILEGE) {
    const std::wstring text = Tr("FILTER_ACTION_NO_PRIVILEGE");
    if (tAppUnattended()) {
      kwLogVisibleWarning(L"%ls", text.c_str());
    } else {
      tMessageBox(text, Tr("MESSAGETITLE_INFO"), tMB_ICON_WARNING, Window());
    }
  } else if (result == FILTERACTION_NO_MATCHES && !tAppUnattended()) {
    tMessageBox(Tr("SECTION_NO_MATCHING_ELEMENTS"), Tr("MESSAGETITLE_INFO"), tMB_ICON_WARNING, Window());
  }
}

void CFilterPart::CallSpecialFilterPlugin(int row) {
  tcDebugContext scope("CSection::CallSpecialFilterPlugin");
  tcLog::LogStr("CSection::CallSpecialFilterPlugin");
  const auto& rows = tSpecialFilters();
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return;
  kwLog(L"FILTER:");
  kwLog(L"SpecialFilter:%ls", g_LocEngine.FindEnglish(rows[static_cast<size_t>(row)].labelKey).c_str());
  if (rows[static_cast<size_t>(row)].fnCreate) rows[static_cast<size_t>(row)].fnCreate(Model().Document(), &m_Ops);
}

// ---------------------------------------------------------------- quick filters

void CFilterPart::ShowFilterVisualisation() {
  tcDebugContext scope("DoFilterGraph");
  tcLog::LogStr("DoFilterGraph");
  tsBuilt built;
  tcFilter* filter = m_FilterTool.BuildFilterTree(built.list);
  const std::wstring page = tFilterVisualisationPage(filter);
  tcLog::LogStr("DoFilterGraph:Show");
  tHtmlWindows().Popup(page, Tr("FILTER_FILTER_VISUALIZATION"), 900, 600);
}

void CFilterPart::FilterTagged() { ApplySpecialFilter(m_pTaggedFilter.get()); }

bool CFilterPart::IsFiltered() const { return Model().Filtering().IsFiltered(); }

void CFilterPart::ApplySpecialFilter(tcFilter* filter) {
  tcDebugContext scope("CSection::ApplySpecialFilter");
  if (!filter || !Model().Document()) return;
  if (IsFiltered()) UnapplyFilterIfAny();
  m_FilterTool.m_FilterConditionsI = {filter};
  m_FilterTool.m_FilterConditionsE.clear();
  m_FilterTool.m_nModeI = 1;
  m_FilterTool.m_nModeE = 0;
  UpdateControls();
  ApplyFilter();
}

void CFilterPart::UnapplyFilterIfAny() {
  if (!IsFiltered()) return;
  Model().Filtering().RemoveFilter();
  Window()->SetFocus();
}

void CFilterPart::ApplyDuplicatesFilter(tcFilter* filter) {
  std::unique_ptr<tcFilter> owned(filter);
  if (!owned) return;
  ApplySpecialFilter(owned.get());
  m_pDuplicatesFilter = std::move(owned);  // the one it replaces is no longer applied
}

void CFilterPart::GetEntryProblems(const tcEntry* entry, std::vector<tcError>& errors) {
  if (!entry) return;
  if (m_bRealTimeFilter) tRealTimeFilterCheck(m_FilterTool, const_cast<tcEntry*>(entry), errors);
  GetEntryErrors(Model().Document(), entry, errors);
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

void CFilterPart::NarrowUserFilter(tcFilter* filter) {
  if (!filter) return;
  tcFilter* current = GetCurrentFilter();
  if (!current || !OwnsFilter(current)) {
    ApplyNewUserFilter(filter);
    return;
  }
  auto both = std::make_unique<tcFilterAndOwning>();
  both->AddFilter(current);
  both->AddFilter(filter);
  both->Keep(filter);
  // The applied filter stays whole inside the new one: the filters its
  // apply built, and the unlisted or duplicate finder's filter it may be,
  // now go with the combination (a listed condition stays the list's).
  for (tcFilter* f : m_BuiltFilters) both->Keep(f);
  m_BuiltFilters.clear();
  if (current == m_pUnlistedFilter.get()) both->Keep(m_pUnlistedFilter.release());
  if (current == m_pDuplicatesFilter.get()) both->Keep(m_pDuplicatesFilter.release());
  ApplyNewUserFilter(both.release());
}

bool CFilterPart::OwnsFilter(const tcFilter* filter) const {
  if (!filter) return false;
  if (filter == m_pTaggedFilter.get() || filter == m_pUnlistedFilter.get() || filter == m_pDuplicatesFilter.get())
    return true;
  return m_FilterConditions.Contains(filter) ||
         std::find(m_BuiltFilters.begin(), m_BuiltFilters.end(), filter) != m_BuiltFilters.end();
}

tcFilter* CFilterPart::GetCurrentFilter() const { return Model().Filtering().Filter(); }

// ---------------------------------------------------------------- the walk over the matches

void CFilterPart::SelectNextFilterMatch(tcFilter* filter, bool focus) {
  tcDebugContext scope("tCMD_SELECT_NEXT_FILTER_MATCH");
  tcLog::LogStr("tCMD_SELECT_NEXT_FILTER_MATCH");
  GetImprovementProgram().LogUsageEvent("cmd,tCMD_SELECT_NEXT_FILTER_MATCH");
  tcSectionModel& model = Model();
  if (model.NodeRows()) return;
  if (!filter) {
    // The filter pane's ticked conditions, whether applied or not.
    Filter_Goto();
    return;
  }
  if (model.List().NumRows() <= 0) return;
  int row = model.Selection().CurrentRow();
  if (!model.Selection().SelectedEntry() || row < 0) {
    tcLog::LogStr("Select first");
    tcEntry* first = model.List().RowEntry(0);
    row = 0;
    if (!first || !m_Attributes.ShowNode(first, first, 0, focus, true)) {
      kwLog(L"Next-filter-match: Skipping, please try again");
      return;
    }
  }
  tcNode* start = model.Selection().SelectedNode() ? model.Selection().SelectedNode() : model.Selection().SelectedEntry();
  tsFilterMatch match;
  if (!tFindNextFilterMatch(filter, model.List().Rows(), row, start, match)) {
    tcLog::LogStr("Infinite loop protection");
    return;
  }
  const uint32_t attrID = match.attr ? match.attr->GetID() : 0;
  kwLog(L"Set next match: %u %u %u", match.entry->GetID(), match.node ? match.node->GetID() : 0, attrID);
  if (!m_Attributes.ShowNode(match.entry, match.node, attrID, focus, true)) {
    kwLog(L"Next-filter-match: Unselecting entry due to remote changes, please try again");
    return;
  }
  m_Preview.SoftHighlightNode(match.node, false);
}
