#pragma once
// The filter part of a section window: the F5 pane and its condition list,
// the filters the window owns (the tagged-entries filter, the user filters,
// the duplicate finder's), applying and removing the section's filter, the
// real-time check, the walk over the matches and the actions on them
// (SectionFilter.cpp). The section's applied filter is the model's; the
// pane follows it. The quick filters are a part of their own
// (CQuickFilterPart, SectionQuickFilters.h) that applies through this one.
#include <memory>
#include <vector>

#include "fendcore/filter/Filter.h"
#include "search/FilterConditions.h"
#include "section/ui/SectionPart.h"

class wxNotebook;
class wxWindow;
class CFilter;
class CAttributesPart;
class CPreviewPart;
class CSectionOps;
class tcEntry;
class tcFilterTagged;
class tcTreeItem;
class tcTreeItem_FilterCondition;
struct tcError;

class CFilterPart : public CSectionPart {
 public:
  // attributes and preview: show a filter's next match; ops: what the
  // special filters act through.
  CFilterPart(CSection& host, CAttributesPart& attributes, CPreviewPart& preview, CSectionOps& ops);
  ~CFilterPart() override;

  // The filter of the tagged entries (once, with the window).
  void CreateTaggedFilter();
  // Creates the F5 pane as the notebook's page at (once), showing the
  // conditions, their ticks and modes and the real-time check as they are.
  void AddPage(wxNotebook* notebook, size_t at);
  // The pane shows the conditions and the applied filter again.
  void UpdateControls();
  // The condition list the pane shows: its filters, one by its row, its
  // indent, whether it holds a filter.
  std::vector<tcFilter*> ConditionFilters() const { return m_FilterConditions.GetFilters(); }
  size_t ConditionCount() const { return m_FilterConditions.GetCount(); }
  tcFilter* ConditionFilter(size_t row) const { return m_FilterConditions.GetFilter(row); }
  int ConditionIndent(size_t row) const { return m_FilterConditions.GetIndent(row); }
  bool HasCondition(const tcFilter* filter) const { return m_FilterConditions.Contains(filter); }
  // Ticks (unticks) a condition in the include (else exclude) list; the
  // lists' modes (0 to 3). The pane follows.
  void TickCondition(tcFilter* filter, bool include, bool tick);
  void SetModes(int include, int exclude);
  // The built filters of the last apply (owned by the part).
  std::vector<tcFilter*> BuiltFilters() const { return m_BuiltFilters; }

  // The section's current filter, or null; whether there is one.
  tcFilter* GetCurrentFilter() const;
  bool IsFiltered() const;
  // Whether the filter is one this window made and owns.
  bool OwnsFilter(const tcFilter* filter) const;
  // Applies the ticked conditions as the section's filter. When the filter
  // needs every entry and they can't be loaded, the applied filter stays.
  void ApplyFilter();
  // Makes the filter the section's current filter and rebuilds the list;
  // null does nothing. The window keeps owning filters it made.
  void ApplySpecialFilter(tcFilter* filter);
  // Applies the duplicate finder's filter; the window keeps it, replacing
  // the one of the last search.
  void ApplyDuplicatesFilter(tcFilter* filter);
  // Removes the section's current filter, rebuilds the list and selects the
  // selected entry again.
  void UnapplyFilterIfAny();
  // Shows only the tagged entries.
  void FilterTagged();
  // Unticks everything (both modes 0) and switches the real-time check off;
  // an applied filter stays.
  void DoResetFilter();
  // The pane's Apply, Unapply and Reset as their commands run them
  // ("section.filter.apply", "section.filter.unapply",
  // "section.filter.reset"): timed and logged; Unapply does nothing without
  // an applied filter.
  void ApplyChosen();
  void UnapplyChosen();
  void ResetChosen();
  // After a structure change: unapplies, unticks and rebuilds the
  // conditions.
  void RecreateFilter();
  void RebuildAllFilters();
  // Drops the section's filter when the window owns it (the window goes).
  void ReleaseSectionFilter();

  // The window's user filters: conditions shown under "User filters:",
  // owned by the window's condition list. A filter is added while the list
  // holds at most 10000 conditions; true when it was (the window then owns
  // it).
  bool AddTemporaryUserFilter(tcFilter* filter);
  std::vector<tcFilter*> GetUserFilters() const;
  static const size_t kMaxUserFilters = 10000;
  // Adds the filter to the list and applies it; a filter the full list
  // refused stays with the window while it is applied. Takes the filter.
  void ApplyNewUserFilter(tcFilter* filter);
  // Narrows the section's filter by the filter: the entries that pass both
  // are shown (with no filter of this window applied, those the filter
  // passes). The combination is applied as ApplyNewUserFilter applies a
  // filter, and keeps what the filter it narrows is made of. Takes the
  // filter.
  void NarrowUserFilter(tcFilter* filter);

  // The real-time check ("Auto-check"); fromControl: the pane's box changed
  // it (the box is then left alone).
  void SetRealtimeFilterCheck(bool on, bool fromControl);
  void SetRealTimeFilter(bool on) { SetRealtimeFilterCheck(on, false); }
  bool GetRealTimeFilter() const { return m_bRealTimeFilter; }
  // The problems the preview's error box lists for the entry: the
  // real-time filter check's, then the entry's own.
  void GetEntryProblems(const tcEntry* entry, std::vector<tcError>& errors);

  // On what the ticked conditions match (applied or not): select the next
  // match, tag or untag every matching entry, run action row on the
  // matching nodes, run the special filter of row. Each is the window's
  // command ("section.filter.goto_next", "section.filter.tag_matches",
  // "section.filter.untag_matches", and the blocks
  // "section.filter.element_action" and "section.filter.special", whose
  // id n after the first is row n), run by the filter pane's buttons and
  // menus.
  static constexpr int kElementActionRows = 150;
  static constexpr int kSpecialFilterRows = 50;
  void Filter_Goto();
  void Filter_Tag();
  void Filter_Untag();
  void Do_Filter_Action(unsigned row);
  void CallSpecialFilterPlugin(int row);
  // The filter the ticked conditions build, as an HTML page of nested lists.
  void ShowFilterVisualisation();
  // The filter pane's saved selections and user filters, while the pane is
  // made: the ticked conditions saved under a name the user gives, the
  // pane's saved filter of row loaded, a Lua file the user chooses
  // installed as a user filter (elementQuery: an element filter). Each is
  // the window's command ("section.filter.save_selection", the block
  // "section.filter.load_saved", whose id n after the first is row n,
  // "section.filter.install_lua", "section.filter.install_element_query"),
  // run by the pane's quick-filter and Advanced menus.
  static constexpr int kSavedFilterRows = 100;
  bool HasPane() const { return m_pFilter != nullptr; }
  size_t SavedFilterCount() const;
  void SaveChosenConditions();
  void LoadSavedFilterRow(int row);
  void InstallUserFilter(bool elementQuery);

  // Selects the next node the filter highlights, from the selected node on
  // and through the following rows (wrapping); without a filter the
  // ticked conditions' next match.
  void SelectNextFilterMatch(tcFilter* filter, bool focus);

 private:
  // The pane's Apply, Unapply and Reset commands.
  static void DeclareCommands(tcCommandDeclarations& d);
  CAttributesPart& m_Attributes;
  CPreviewPart& m_Preview;
  CSectionOps& m_Ops;
  void OnDocumentEvent(tcEvent* evt, void* p1, void* p2) override;
  // Appends a condition (owned from now on) under parent (the tree's root
  // when null); its tree item, or null.
  tcTreeItem_FilterCondition* AddFilter(tcFilter* filter, int indent, tcTreeItem* parent);
  void FiltersNew_Delete();
  void FiltersNew_Recreate();
  void TagMatches(bool tag);
  tcFilterTool m_FilterTool;
  tcFilterConditions m_FilterConditions;
  std::vector<tcFilter*> m_BuiltFilters;
  CFilter* m_pFilter = nullptr;
  bool m_bRealTimeFilter = false;
  std::unique_ptr<tcFilterTagged> m_pTaggedFilter;
  std::unique_ptr<tcFilter> m_pDuplicatesFilter;  // the duplicate finder's last filter
  std::unique_ptr<tcFilter> m_pUnlistedFilter;    // applied, refused by the full list
};
