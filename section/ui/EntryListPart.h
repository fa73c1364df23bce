#pragma once
// The entry-list part of a section window: the sorted rows of the section
// and the list control that shows them, the quick search above it and the
// recent entries below it, with their state (selected row, bulk removals,
// the recent entries kept per data source) and their events
// (EntryListPart.cpp). The selected entry itself is the window's: the part
// asks the window to select a row's entry.
#include <cstdint>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "section/EntryListCells.h"
#include "section/ui/SectionPart.h"
#include "common/EntryList.h"
#include "common/EntrySets.h"

class wxCommandEvent;
class wxKeyEvent;
class wxListCtrl;
class wxListEvent;
class wxString;
class wxTextCtrl;
class wxTimerEvent;
class wxWindow;
class CZVListCtrl;
class tcAttribute;
class tcEntry;
class tcNode;

class CEntryListPart : public CSectionPart {
 public:
  explicit CEntryListPart(CSection& host) : CSectionPart(host) {}
  ~CEntryListPart() override;

  // Create the quick search and the list, and the recent entries, on the
  // side panel (once each) and bind their events; the window lays them out.
  void CreateControls(wxWindow* sidePanel);
  void CreateRecentList(wxWindow* sidePanel);
  CZVListCtrl* GetEntryList() const { return m_pEntryList; }
  wxTextCtrl* GetQuickSearch() const { return m_pQuickSearch; }
  wxListCtrl* GetRecentList() const { return m_pMRU; }

  // Rows.
  tcEntryRows& Rows() { return m_Rows; }
  const tcEntryRows& Rows() const { return m_Rows; }
  int GetNumSortedEntries() const { return m_Rows.GetNum(); }
  tcNode* GetSortedEntry(int i) const { return m_Rows.GetSortedEntry(i); }
  // The row object and its display text; null and "" outside the list.
  tcSortedEntry* GetSortedRow(int i) const { return m_Rows.GetRow(i); }
  std::wstring GetEntryVal(int i) const { return m_Rows.GetRowValue(i); }
  tcEntry* GetLemmaListEntry(int i) const { return m_Rows.GetLemmaListEntry(i); }
  void SetSortByAttribute(tcAttribute* attr) { m_Rows.m_pSortBy = attr; }
  tcAttribute* GetSortByAttribute() const { return m_Rows.m_pSortBy; }
  // What the list's cells are drawn from.
  const tsEntryListCellContext& GetCellContext() const;
  // Builds the rows again; the window's selection is dropped and the tree
  // and preview follow.
  void RebuildLemmaList();
  // The row of the selected entry (the selected row in a document whose
  // rows are nodes); -1 for none.
  int GetCurrentEntryListIndex() const;
  // Lists the entry in its place; its row.
  int InsertEntryIntoList(tcEntry* entry);
  void RefreshListFrom(int row);
  // The entry's rows show its current texts (a sorted list lists it again).
  void UpdateLemmaListOnEntryChange(tcEntry* entry);
  // After rows were inserted or removed: the list selects the selected
  // entry's row again (previousRow: the row selected before, -1 none).
  void KeepListSelectionOnSelectedEntry(int previousRow);
  // Removes the entry's rows, keeping the list's selection on a row; the
  // removed rows go to removed (ascending) when given.
  void LC_EntryPreDelete(tcEntry* entry, std::vector<int>* removed = nullptr);
  // Around the deletion of many entries: the list stays frozen and drops
  // the rows of every deleted entry in one pass at the end. Calls nest.
  void BeginBulkRemoval();
  void EndBulkRemoval();
  // Inside a bulk removal: the row the selected entry had; at the end the
  // row that took its place is selected.
  void SetBulkRemovedSelectedRow(int row);
  // A filtered list lists the entry when it is not listed yet.
  void EnsureEntryInLemmaList(tcEntry* entry);
  void SwapLemmasInList(tcEntry* a, tcEntry* b);
  void CheckIfEntryListSortByAttrChanged(tcEntry* entry, tcNode* node, tcAttribute* attr);
  // The selected row as last set or reported, -1 for none.
  int SelectedListRow() const;
  // Selects and shows the row without reporting it as the user's choice.
  void SetListSelection(int row);
  // The list has no selected row.
  void ForgetListSelection() { m_nListRow = -1; }
  // Redraws every row at the next idle pass.
  void RequestListRedraw() { m_bRefreshList = true; }
  // Redraws every row now.
  void RedrawAllRows();
  // The idle pass: the redraw asked for.
  void DoIdleWork();

  // Recent entries.
  const tcRecentEntries& GetRecentEntries() const { return m_Recent; }
  void AddEntryToMRU(tcEntry* entry);
  void RefreshMRUStrings();
  // The entry leaves the recent entries; its former place, -1 when it was
  // not one of them. RefreshMRUList shows the entries again.
  int RemoveRecent(tcEntry* entry);
  void RefreshMRUList();
  void OnMRU(wxListEvent& event);
  // The selected entry and the recent entries kept per data source.
  void LoadSelection();
  void SaveSelection();

  // Quick search.
  void SelectBySearchString(const wxString& text);
  // Selects the list row (and shows its entry or unit) as a search's
  // choice does; nothing for a row outside the list.
  void SelectRowFromSearch(int row);
  // The first row whose first cell starts with the typed text, else the
  // first with a cell that holds it (case ignored); -1 for none.
  int FindRowByShownText(const std::wstring& typed) const;
  void ClearQuickSearch();
  std::wstring GetQuickSearchText() const;

  // Focus moves: Esc to the quick search, Shift+Esc to the list.
  void SetFocusToQuickSearch();
  bool HandleEscapeKey(wxKeyEvent& event);

 private:
  void OnGotoQuickSearch(wxCommandEvent& event);
  void OnGotoLemmaList(wxCommandEvent& event);
  void OnListEntry(wxListEvent& event);
  void OnEntryListActivate(wxListEvent& event);
  void OnEntryListColumnUserResized(wxListEvent& event);
  void OnQuickSearchChange(wxCommandEvent& event);
  void OnSelectBySearchStringTimer(wxTimerEvent& event);

  CZVListCtrl* m_pEntryList = nullptr;
  wxTextCtrl* m_pQuickSearch = nullptr;
  wxListCtrl* m_pMRU = nullptr;
  bool m_bSelectingFromMRU = false;
  int m_nListSelectionSuppress = 0;
  int m_nListRow = -1;  // the entry list's selected row as last set or reported
  // The selected row when a bulk removal took the selected entry (-1: it did not).
  int m_nBulkRemovedSelectedRow = -1;
  bool m_bRefreshList = false;
  tcEntryRows m_Rows;
  tcRecentEntries m_Recent;
  mutable tsEntryListCellContext m_CellContext;
  wxTimer m_SelectBySearchStringTimer;
};
