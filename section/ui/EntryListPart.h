#pragma once
// The entry-list part of a section window: the list control that shows the
// model's rows, the quick search above it and the recent entries below it
// (EntryListPart.cpp). The list follows the model: it shows the rows as they
// are built, moved and marked, shows the row the model shows as selected,
// and reports the user's choice of a row to the model, which selects its
// entry. The recent entries are the part's own, kept per data source.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "common/EntrySets.h"
#include "section/EntryListCells.h"
#include "section/ui/SectionPart.h"

class wxCommandEvent;
class wxKeyEvent;
class wxListCtrl;
class wxListEvent;
class wxSizer;
class wxString;
class wxTextCtrl;
class wxTimerEvent;
class wxWindow;
class CZVListCtrl;
class CAttributesPart;
class CTreePart;
class tcEntry;
struct tsLink;
struct tsSectionMenuRow;

class CEntryListPart : public CSectionPart {
 public:
  // attributes: asked whether the edited node may be left before the
  // selection moves; tree: whose drag a list drop cancels; sidePanelWidth:
  // the width of the window's side panel, the list's columns' measure.
  // idleWork: the window's idle pass, run before the context menu shows.
  CEntryListPart(CSection& host, CAttributesPart& attributes, CTreePart& tree, std::function<int()> sidePanelWidth,
                 std::function<void()> idleWork);
  ~CEntryListPart() override;

  // Creates the quick search and the list (with their labels) on the side
  // panel, added to its sizer, and binds their events (once).
  void CreateControls(wxWindow* sidePanel, wxSizer* sizer);
  // The recent entries (with their label), below them.
  void CreateRecentList(wxWindow* sidePanel, wxSizer* sizer);

  // What the list shows: its rows, a cell's text, the selected row (-1
  // none), its columns, the recent entries' texts top to bottom, the marks
  // its cells carry.
  int ShownRowCount() const;
  std::wstring ShownText(int row, int column) const;
  int ShownSelectedRow() const;
  int ColumnCount() const;
  std::vector<std::wstring> RecentTexts() const;
  // The recent entry of the row chosen as a click does.
  void ChooseRecent(int row);
  tsEntryListMarkers Markers() const;
  // The row is painted as a changed entry's.
  bool ShownRowChanged(int row) const;
  // Draws every row now.
  void RedrawAllRows();
  // The first column as wide as its widest text (a list of no columns of
  // its own: not a termbase).
  void FitFirstColumn();
  // The clipboard gets the shown rows' first cells, one a line.
  void CopyShownRows() const;
  // The fonts of the interface for the list and the recent entries.
  void ApplyFonts();
  // The list's rows measured again for the texts they show (the font changed).
  void FitRows();

  // The selected entry and the recent entries kept per data source.
  void LoadSelection();
  void SaveSelection();

  // Quick search: typed text selects the row it names.
  void SelectBySearchString(const wxString& text);
  // Selects the list row (and shows its entry or unit) as a search's
  // choice does; nothing for a row outside the list.
  // hit: a match in the row's unit, whose segment the tree and the
  // attributes pane show (none: the row's node).
  void SelectRowFromSearch(int row, tcNode* hit = nullptr);
  // The segment of the row's unit whose text holds what was typed into
  // the quick-search box (null: none, or no unit).
  tcNode* SegmentHoldingShownText(int row, const std::wstring& typed) const;
  // The first row whose first cell starts with the typed text, else the
  // first with a cell that holds it (case ignored); -1 for none.
  int FindRowByShownText(const std::wstring& typed) const;
  // The quick search box gets text as if typed (its search follows).
  void TypeQuickSearch(const wxString& text);
  void ClearQuickSearch();
  std::wstring GetQuickSearchText() const;

  // The links of a page (EntryLinks.cpp): the entry of that ID, in the
  // window of its section where the document lets references reach every
  // section; the node an element, attribute or text link names (shown in
  // the attribute panes), or its entry in the window of its section.
  void SelectEntryOfLink(uint32_t id);
  void SelectNodeOfLink(const tsLink& link);

  // The context menu (EntryListMenu.cpp) and what it offers now; the texts
  // it offers text commands for: the selected entry's headword, then its
  // field values, each with its language tag.
  void OnEntryListRightClick();
  std::vector<tsSectionMenuRow> EntryListMenuRows();
  void EntryTextCommandTexts(std::vector<std::wstring>& texts, std::vector<std::wstring>& languages) const;

  // Focus moves: Esc to the quick search, Shift+Esc to the list.
  void SetFocusToQuickSearch();
  void FocusList();
  bool HandleEscapeKey(wxKeyEvent& event);

 private:
  // The commands of the entry and node link words.
  static void DeclareLinks(tcCommandDeclarations& d);
  // The entry of a link's ID: the selected one, else the section's.
  tcEntry* LinkEntry(uint32_t id) const;
  CAttributesPart& m_Attributes;
  CTreePart& m_Tree;
  std::function<int()> m_SidePanelWidth;
  std::function<void()> m_IdleWork;
  void OnDocumentEvent(tcEvent* evt, void* p1, void* p2) override;
  const tsEntryListCellContext& CellContext() const;
  void OnRowsMoved(int from);
  void OnRowShown(int row);
  // At the idle pass: the model's shown row marked in the control again
  // where the toolkit let go of its mark.
  void KeepShownRowMarked();
  // Whether the user may choose the row: the attribute panes are asked
  // when it leaves the selected entry (or node); false shows that row again.
  bool MayLeaveFor(int row);
  void AddEntryToMRU(tcEntry* entry);
  void RefreshMRUStrings();
  void RefreshMRUList();
  void ForgetRecent(tcEntry* entry);
  void DoIdleWork();
  void OnMRU(wxListEvent& event);
  // Esc's moves: the quick search with its text selected, the list.
  void GotoQuickSearch();
  void GotoEntryList();
  void OnListEntry(wxListEvent& event);
  void OnListEntryDeselected(wxListEvent& event);
  void OnEntryListActivate(wxListEvent& event);
  void OnEntryListColumnUserResized(wxListEvent& event);
  void OnQuickSearchChange(wxCommandEvent& event);
  void OnSelectBySearchStringTimer(wxTimerEvent& event);

  CZVListCtrl* m_pEntryList = nullptr;
  wxTextCtrl* m_pQuickSearch = nullptr;
  wxListCtrl* m_pMRU = nullptr;
  bool m_bSelectingFromMRU = false;
  int m_nListSelectionSuppress = 0;
  int m_nControlRow = -1;  // the row the control was last told to show selected
  bool m_bRefreshList = false;
  tcRecentEntries m_Recent;
  mutable tsEntryListCellContext m_CellContext;
  wxTimer m_SelectBySearchStringTimer;
};
