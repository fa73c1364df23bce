// The section window's quick filters: the ready-made filters of the entry
// list's menus and the filter pane's menus, applied as user filters.
#include <set>

#include "common/UsageLog.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/model/Document.h"
#include "search/FilterKinds.h"
#include "search/SectionSearch.h"
#include "section/FilterElementActions.h"
#include "section/LinkFilters.h"
#include "section/LinkWords.h"
#include "section/SectionCommands.h"
#include "section/SectionModel.h"
#include "section/ui/SectionFilter.h"
#include "section/ui/SectionQuickFilters.h"
#include "section/ui/SectionSearch.h"

CQuickFilterPart::CQuickFilterPart(CSection& host, CFilterPart& filters, CSearchPart& search)
    : CSectionPart(host), m_Filters(filters), m_Search(search) {
  tAddSectionCommands(this, "quick filters", &DeclareCommands);
  tAddSectionCommands(this, "filter links", &DeclareLinks);
}

CQuickFilterPart::~CQuickFilterPart() {
  tRemoveSectionCommands(this, "filter links");
  tRemoveSectionCommands(this, "quick filters");
}

// tAddSectionCommands runs this only while no other part holds the kind, yet the commands serve
// the windows opened later too. The handlers therefore capture no part and get the
// CQuickFilterPart they work on as an argument.
void CQuickFilterPart::DeclareCommands(tcCommandDeclarations& d) {
  // The quick filters of the entry list.
  const struct {
    const char* name;
    int index;
    bool needsEntry;
    const char* label;  // the filter pane's or the entry list menu's row
  } quick[] = {{"section.quick_filter.incomplete", 0, false, "FILTER_PANE_QF_INCOMPLETE"},
               {"section.quick_filter.complete", 1, false, "FILTER_PANE_QF_COMPLETE"},
               {"section.quick_filter.nothing", 2, false, "FILTER_PANE_QF_NOTHING"},
               {"section.quick_filter.current_entry", 3, true, "SECTION_MENU_QF_CURRENT_ENTRY"},
               {"section.filter_graph", 4, false, "FILTER_PANE_QF_GRAPH"}};
  for (const auto& q : quick) {
    // The handler outlives this function and its local array, so it captures the number by value;
    // a reference to q would dangle by the time the command runs.
    const int index = q.index;
    tDeclarePartCommand<CQuickFilterPart>(d, q.name, q.needsEntry,
                                          [index](CQuickFilterPart& f, const tsCommandContext&, int) {
                                            tcDebugContext scope("ENTRYLIST_RIGHTCLICK_QUICKFILTERS");
                                            f.DoQuickFilter(index);
                                          })
        .Label(q.label);
  }
  // The search quick-sets as filters: the block's id n after the first is
  // quick-set n.
  tDeclarePartCommand<CQuickFilterPart>(d, "section.quick_filter.search_quickset", false,
                                        [](CQuickFilterPart& f, const tsCommandContext&, int id) {
                                          const tsCommand* block =
                                              tCommands().Find(std::string("section.quick_filter.search_quickset"));
                                          // The chosen row is the distance from the block's first
                                          // id: with a block starting at 5000, id 5003 applies
                                          // quick-set 3.
                                          if (block) f.DoQuickFilter_SearchQuickset(id - block->id);
                                        })
      .Block(kSearchQuicksetRows)
      .Label("QUICKFILTER_SEARCH_QUICKSET")
      .WhenId([](const tsCommandState&, int id) {
        const tsCommand* block = tCommands().Find(std::string("section.quick_filter.search_quickset"));
        if (!block) return false;
        // A row of the block is enabled only while a listed quick-set has that index, so ids past
        // the existing quick-sets stay off. Rows with a negative index match no id.
        for (const tsQuicksetRow& q : tSearchQuicksetRows())
          if (q.index >= 0 && q.index == id - block->id) return true;
        return false;
      });
}

// The new filter is built before the current one is touched. An unknown index, a document without
// the incomplete attribute or a missing selection returns early and leaves the applied filter as
// it was.
void CQuickFilterPart::DoQuickFilter(int index) {
  tcDebugContext scope("CSection::DoQuickFilter");
  GetImprovementProgram().LogUsageEvent("func,CSection::DoQuickFilter");
  kwLog(L"FILTER:");
  kwLog(L"QuickFilter(%d)", index);
  tcFilter* filter = nullptr;
  switch (index) {
    case 0:
    case 1: {
      tcAttribute* incomplete = FindIncompleteAttributeHelper(Model().Document());
      if (!incomplete) return;
      tcFilter* marked = new tcFilterAttribute(incomplete->GetElement(), incomplete, false);
      // Both cases build the same attribute filter; index 1 wraps it in a second filter, which
      // gives the opposite set of entries.
      filter = index == 0 ? marked : new tcFilterNotOwning(marked);
      break;
    }
    case 2: filter = new tcFilterNeverMatch(); break;
    case 3:
      if (!Model().Selection().SelectedEntry()) return;
      // The filter holds the entry's ID and not the selection, so selecting another entry later
      // does not change what it matches.
      filter = new tcFilterEntrySetID(std::set<uint32_t>{Model().Selection().SelectedEntry()->GetID()});
      break;
    // This choice opens a page and returns, so the unapply and reset below never run for it.
    case 4: m_Filters.ShowFilterVisualisation(); return;
    default: return;
  }
  // Reached only with a filter in hand. The old filter is taken off and reset first, so the new
  // one does not start from its conditions.
  m_Filters.UnapplyFilterIfAny();
  m_Filters.DoResetFilter();
  m_Filters.ApplyNewUserFilter(filter);
}

void CQuickFilterPart::DoQuickFilter_SearchQuickset(int index) {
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
  m_Filters.ApplyNewUserFilter(f);
}

void CQuickFilterPart::ApplyQuickFilter(const std::function<bool(const tcEntry*)>& keep) {
  // Without a filter from tNewEntrySetFilter nothing is applied and the current filter stays.
  if (tcFilter* filter = tNewEntrySetFilter(Model().Section(), keep)) m_Filters.ApplyNewUserFilter(filter);
}

void CQuickFilterPart::ApplyReadyFilter(const tsLink& link) {
  tcDocument* doc = Model().Document();
  // The window's own conditions are tried first, so a link picks the listed filter where there is
  // one instead of adding a second of the same kind.
  tcFilter* f = tFindReadyFilter(doc, link, m_Filters.ConditionFilters());
  if (f) {
    m_Filters.ApplySpecialFilter(f);
  } else if ((f = tNewReadyFilter(doc, link))) {
    m_Filters.ApplyNewUserFilter(f);  // the window's list did not have it yet
  } else {
    kwLog(L"Link %ls: no ready filter for %ls", tLinkWordName(link.word), link.args.c_str());
  }
}

void CQuickFilterPart::QuickFilterCheckedOutToSelf() {
  // The set holds non-const pointers; the cast serves the lookup by address and the entry is not
  // modified.
  ApplyQuickFilter([this](const tcEntry* e) { return Model().Marks().CheckedOut().count(const_cast<tcEntry*>(e)) != 0; });
}

void CQuickFilterPart::QuickFilterNew() {
  ApplyQuickFilter([](const tcEntry* e) { return e->IsNew(); });
}

void CQuickFilterPart::QuickFilterModified() {
  // New entries are left out even if they were edited since: an entry both new and changed is in
  // QuickFilterNew() and QuickFilterNewOrModified(), but not here.
  ApplyQuickFilter([](const tcEntry* e) { return e->HasChanged() && !e->IsNew(); });
}

void CQuickFilterPart::QuickFilterNewOrModified() {
  ApplyQuickFilter([](const tcEntry* e) { return e->IsNew() || e->HasChanged(); });
}

void CQuickFilterPart::QuickFilterSnapshots() {
  ApplyQuickFilter([this](const tcEntry* e) { return Model().Marks().Snapshots().HaveSnapshot(e->GetID()); });
}

