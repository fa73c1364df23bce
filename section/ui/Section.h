#pragma once
// The document window of one section (or of the document root of a TMX,
// XLIFF or section-less document): side panel with the entry list, quick
// search and recent entries; the tree view of the selected entry; the
// notebook of editing panes F1 to F7; and the preview. It keeps the section's
// selection, tags, format and the flags through which other code asks for
// deferred work, done by its idle handler.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <wx/timer.h>

#include "app/SectionWindowOps.h"
#include "app/ui/ZVWindow.h"
#include "editing/AttrPaneHost.h"
#include "fendcore/app/Service.h"
#include "fendcore/props/Properties.h"
#include "fendcore/search/Search.h"
#include "fendcore/work/Locks.h"
#include "preview/Format.h"
#include "preview/PreviewPage.h"
#include "preview/ui/FormatPane.h"
#include "preview/ui/PreviewToolbarSlots.h"
#include "fendcore/misc/Signal.h"
#include "common/EntryList.h"
#include "section/EntryListCells.h"
#include "section/LinkWords.h"
#include "common/EntrySets.h"
#include "section/BilingualRefs.h"
#include "section/SectionCommands.h"
#include "section/ui/SectionSearch.h"
#include "section/EntryActions.h"
#include "section/FilterElementActions.h"
#include "search/FilterConditions.h"
#include "search/SectionSearch.h"
#include "statistics/StatisticsView.h"
#include "statistics/StatsController.h"

class wxButton;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxPanel;
class wxSashEvent;
class wxSashWindow;
class wxSizer;
class wxStaticText;
class wxTextCtrl;
class wxTreeCtrl;
class wxToolBar;
class CZVListCtrl;
class CLemmaTree;
class CFilter;
class CSearch;
class tcTreeItem;
class tcTreeItem_FilterCondition;
class CHtmlProvider;
class CPreviewAreaController;
class tcNodeSet;
class tcEvent;
class tcStyles;
class tcDocument;
class tcEvent;
class tcFilter;
class tcEntry;
class tcInterface;
class tcLanguage;
class tcNode;
class tcSnapshots;
class ZVXMLEditor;
class CAttributes1;
class CAttributes2;
class CF1Controller;

// Window and control ids of a section window.
enum {
  ID_SECTION_FIRST = 15999,  // + the section's index
  ID_ENTRYLIST = 7000,
  ID_MRULIST = 7002,
  ID_QUICKSEARCH = 7004,
  ID_NOTEBOOK = 7005,
  ID_BILINGUALREFS = 6999,
  ID_NEWENTRY = 11806,
  ID_DELETEENTRY = 11807,
  ID_NOTEBOOK_PAGE0 = 11809,  // .. 11815
  ID_GOTO_QUICKSEARCH = 11816,
  ID_GOTO_ENTRYLIST = 11817,
  ID_ENTRYLIST_WIDTH_DEC = 12394,
  ID_ENTRYLIST_WIDTH_INC = 12395,
  ID_PREVIEW_SASH = 20999,
  ID_SIDEPANEL_SASH = 21001,
  ID_EDITPANELS_SASH = 21002,
  ID_SELECT_BY_SEARCH_TIMER = 26989
};

class CCorpus;
class CDlgCorpSearch;
class tcCorpusManager;

class CSection : public CZVWindow,
                 public tcFormatPaneOwner,
                 public tcSectionWindowOps,
                 public tiStatsFilterTarget,
                 public tiActionWindow,
                 public tiAttrPaneHost,
                 public tiFilterWindow {
 public:
  CSection(wxWindow* parent, wxWindowID id, tcDocument* doc, tcNode* sectionNode);
  ~CSection() override;

  // CZVWindowBase.
  int GetWindowType() override { return 0; }
  void RefreshControls() override;
  void OnWindowClosing() override;
  void OnZVSetFocus() override;

  // tcFormatPaneOwner.
  SFormat& GetFormatRecord() override { return m_Settings.format; }
  tcDocument* GetFormatDocument() override { return m_pDoc; }
  void OnFormatSettingsChanged() override;
  void DoSortBy(const std::wstring& text) override;

  tcDocument* GetDocument() const { return m_pDoc; }
  tcNode* GetSectionNode() const { return m_pNode; }
  const SFormat& GetFormat() const { return m_Settings.format; }
  bool IsSectionNode() const { return m_bSectionNode; }
  // The section's index in the document (0 for the document root).
  int SectionIndex() const;

  // Layout.
  void UpdateLayout();
  void SetSidePanelWidth(int width);
  bool IsPreviewBesideTools() const { return m_bPreviewBeside; }

  // Refresh requests (done at idle time).
  void RefreshEverything();
  void RefreshPreview() { m_bRefreshPreview = true; }
  // The tree view and bilingual list now, the preview and list at idle time.
  void RefreshWindow() { RefreshControls(true, true, false, true); }
  // Builds and shows the normal preview page now.
  void ShowDefaultPreviewPage();
  void RequestListRedraw() { m_bRefreshList = true; }
  void RecreateLemmaTree();
  // Does the deferred work now (the idle handler calls it).
  void DoIdleWork();

  // Rows.
  void RebuildLemmaList();
  int GetNumSortedEntries() const { return m_Rows.GetNum(); }
  tcNode* GetSortedEntry(int i) const { return m_Rows.GetSortedEntry(i); }
  // The row object and its display text; null and "" outside the list.
  tcSortedEntry* GetSortedRow(int i) const { return m_Rows.GetRow(i); }
  std::wstring GetEntryVal(int i) const { return m_Rows.GetRowValue(i); }
  tcEntry* GetLemmaListEntry(int i) const { return m_Rows.GetLemmaListEntry(i); }
  int GetCurrentEntryListIndex() const;
  int InsertEntryIntoList(tcEntry* entry);
  void RefreshListFrom(int row);
  void UpdateLemmaListOnEntryChange(tcEntry* entry);
  // Removes the entry's rows, keeping the list's selection on a row; the
  // removed rows go to removed (ascending) when given.
  void LC_EntryPreDelete(tcEntry* entry, std::vector<int>* removed = nullptr);
  void BeginEntryListBulkRemoval() override;
  void EndEntryListBulkRemoval() override;
  void EnsureEntryInLemmaList(tcEntry* entry);
  void SwapLemmasInList(tcEntry* a, tcEntry* b);
  void CheckIfEntryListSortByAttrChanged(tcEntry* entry, tcNode* node, tcAttribute* attr);
  void CheckIfShouldAutoSortElement(tcNode* node);
  void UpdateSectionUIIfEntryChanged(tcEntry* entry, int code);
  void RefreshAfterEntryChanged(tcEntry* entry);
  void SetSortByAttribute(tcAttribute* attr) { m_Rows.m_pSortBy = attr; }
  tcAttribute* GetSortByAttribute() const { return m_Rows.m_pSortBy; }
  const tsEntryListCellContext& GetCellContext() const;

  // Selection.
  void UpdateSelectedEntry(int row, bool force);
  void SetSelectedEntry(uint32_t id, bool force);
  void SetSelectedNode(tcNode* node, bool emit);
  void SelectedNodeChanged();
  tcEntry* GetSelectedEntry() const { return m_pSelectedEntry; }
  tcNode* GetSelectedNode() const { return m_pSelectedNode; }
  bool SetNodeSelection(tcEntry* entry, tcNode* node, uint32_t attrID, bool focusAttribute, bool focusWindow);
  // Marks a node softly in the preview (null clears the mark); deferred
  // leaves it to the idle pass.
  void SoftHighlightNode(tcNode* node, bool deferred);
  void SelectedEntryHasChanged(bool flag);
  void SelectedNodeHasBeenDeleted();
  // After a node command added the node: the tree shows and selects it,
  // the panes and the preview follow.
  void OnNodeAdded(tcNode* node);
  void ShowStatistics(bool extended);
  // The document error check of the section: its report goes to the
  // search pane.
  void DoErrorCheck();
  // The window's statistics view: the figures of its last statistics page
  // and the pages its links open.
  CStatisticsView* GetStatisticsView() const { return m_pStatsView.get(); }
  // The statistics interface hands a sibling-pattern filter over.
  void TakeStatsFilter(tcFilter* filter) override { ApplyNewUserFilter(filter); }
  // After a save (any thread): the idle pass refreshes texts and marks.
  void OnDocumentSaved();
  void ApplySettingsChange_AttributesWindow();
  void ApplySettingsChange_Preview() { RefreshPreview(); }
  void ApplySettingsChange_TreeView();
  tcNode* GetCurrentNodeForCommands() const;
  wxString GetSelectedEntryTerm() const;

  // Tags and entry sets.
  void Tag(tcEntry* e) { m_Tags.Tag(e); }
  void Untag(tcEntry* e) { m_Tags.Untag(e); }
  bool IsTagged(const tcEntry* e) const { return m_Tags.IsTagged(e); }
  void ClearAllTags() { m_Tags.ClearAllTags(); }
  tcTagSet& TagSet() { return m_Tags; }
  size_t GetNumTagged() const { return m_Tags.GetNumTagged(); }
  void GetEntriesAll(std::vector<tcEntry*>& out) const { tGetEntriesAll(m_pNode, out); }
  void GetEntriesFiltered(std::vector<tcEntry*>& out) const { tGetEntriesFiltered(m_pDoc, m_pNode, out); }
  void GetEntriesSelected(std::vector<tcEntry*>& out) const {
    tGetEntriesSelected(m_pNode, m_pSelectedEntry, out);
  }
  void GetEntriesTagged(std::vector<tcEntry*>& out) const { tGetEntriesTagged(m_pNode, m_Tags, out); }
  wxString GetEntryAsText(tcNode* node) const;

  // Recent entries and quick search.
  void AddEntryToMRU(tcEntry* entry);
  void RefreshMRUStrings();
  void LoadSelection();
  void SaveSelection();
  void SelectBySearchString(const wxString& text);
  // The first row whose first cell starts with the typed text, else the
  // first with a cell that holds it (case ignored); -1 for none.
  int FindRowByShownText(const std::wstring& typed) const;
  void ClearQuickSearch();
  std::wstring GetQuickSearchText() const;

  // Focus moves.
  void SetFocusToQuickSearch();
  bool HandleEscapeKey(wxKeyEvent& event);
  void SetFocusToAttribute(tcNode* node, tcAttribute* attr);
  void SetFocusToAttributesWindow(tcNode* node, bool scrollOnly);
  void SetSelectedTab(wxWindow* page, bool focus);

  // Preview.
  bool CreatePreviewHtml(bool statistics, bool extended);
  // The statistics part of the preview page: the main statistics page, or
  // only the statistics command bar.
  void Preview_GenerateStats(std::string& page, bool statistics, bool extended);
  void DisplayHTML(const std::string& page);
  const std::string& GetPreviewPage() const { return m_sPreviewPage; }
  void GetEntryHTML(std::string& out, tcEntry* entry, bool bare);

  // Settings kept per data source.
  void LoadPerDatasourceSettings();
  void SavePerDatasourceSettings();

  // Pieces for tests and the main window.
  CZVListCtrl* GetEntryList() const { return m_pEntryList; }
  wxTextCtrl* GetQuickSearch() const { return m_pQuickSearch; }
  wxListCtrl* GetRecentList() const { return m_pMRU; }
  wxListCtrl* GetBilingualRefsList() const { return m_pBilingualRefs; }
  wxNotebook* GetNotebook() const { return m_pNotebook; }
  CFormat* GetFormatPane() const { return m_pFormatPane; }
  CHtmlProvider* GetHtmlView() const { return m_pHtml; }
  wxSashWindow* GetPreviewSash() const { return m_pPreviewSash; }
  wxSashWindow* GetSidePanelSash() const { return m_pSideSash; }
  wxSashWindow* GetEditPanelsSash() const { return m_pEditSash; }
  CLemmaTree* GetTree() const { return m_pTree; }
  void ToggleTreeView();
  int GetSidePanelWidth() const { return m_nSidePanelWidth; }
  double GetPreviewWidth() const { return m_dPreviewWidth; }
  double GetEditPanelsHeight() const { return m_dEditPanelsHeight; }
  const tcRecentEntries& GetRecentEntries() const { return m_Recent; }
  bool PreviewRebuildPending() const { return m_bRefreshPreview; }
  // Tooltip texts of commands and controls by name.
  const std::map<std::wstring, std::wstring>& GetCommandDescriptions() const { return m_CommandDescriptions; }
  // The F7 page: whether it is shown (always) and its creation.
  bool ShouldEnableXML_F7() const { return true; }
  void SetupXMLEditControl();
  void CreateCorpus();
  void DestroyCorpus();
  ZVXMLEditor* GetXMLEditor() const;
  // The attribute panes (F1, F2) and their controller.
  CAttributes1* GetAttributes1() const { return m_pF1; }
  CAttributes2* GetAttributes2() const { return m_pF2; }
  CF1Controller* GetF1Controller() const { return m_pF1Controller; }
  // Flips the show-hidden flag of the F1 pane and rebuilds it in place.
  void ShowHiddenAttributes();
  // tiAttrPaneHost.
  tcDocument* AttrPane_Document() const override { return m_pDoc; }
  tcEntry* AttrPane_SelectedEntry() const override { return m_pSelectedEntry; }
  tcNode* AttrPane_NodeToShow() const override;
  bool AttrPane_CanEditEntries() const override;
  bool AttrPane_FieldRight(uint32_t elementID, uint32_t attributeID, int mode) const override;
  std::wstring AttrPane_FontFace(const std::wstring& element, const std::wstring& attribute) const override;
  bool AttrPane_UseColours() const override;
  bool AttrPane_WideColumns() const override;
  void AttrPane_AttributeEdited(tcEntry* entry, tcNode* node, tcAttribute* attribute) override {
    OnAttributeEdited(entry, node, attribute);
  }
  bool AttrPane_SetAttributeI(tcEntry* entry, tcNode* node, tcAttribute* attribute, int value) override {
    return DoEdit_SetAttributeI(entry, node, attribute, value);
  }
  bool AttrPane_SetSingleListItem(tcEntry* entry, tcNode* node, tcAttribute* attribute, uint32_t id) override {
    return DoEdit_SetSingleListItem(entry, node, attribute, id);
  }
  bool AttrPane_SetMultiListItem(tcEntry* entry, tcNode* node, tcAttribute* attribute, uint32_t id,
                                 bool add) override {
    return DoEdit_SetMultiListItem(entry, node, attribute, id, add);
  }
  void AttrPane_RequestRefused(tcEntry* entry, int status) override { UpdateSectionUIIfEntryChanged(entry, status); }
  // Edit > Bold, Italics, Underline: mark up the focused field.
  void DoBold();
  void DoItalics();
  void DoUnderline();

  // Event handlers.
  void OnSize(wxSizeEvent& event);
  void OnListEntry(wxListEvent& event);
  void OnEntryListActivate(wxListEvent& event);
  void OnEntryListColumnUserResized(wxListEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnQuickSearchChange(wxCommandEvent& event);
  void OnNotebookPage(wxCommandEvent& event);
  void OnGotoQuickSearch(wxCommandEvent& event);
  void OnGotoLemmaList(wxCommandEvent& event);
  void OnEntryListWidthDec(wxCommandEvent& event);
  void OnEntryListWidthInc(wxCommandEvent& event);
  void OnMRU(wxListEvent& event);
  void OnSashEvent(wxSashEvent& event);
  void OnSelectBySearchStringTimer(wxTimerEvent& event);
  void OnNotebookRightClick(wxMouseEvent& event);

  // Internal links (SectionLinks.cpp). The link callback of every HTML view
  // of the window: the section's click script (run for trusted documents
  // only) may decline the link, else OnLinkClicked decides. True when the
  // link was handled and the view must not navigate.
  static bool SectionLinkClick(CSection* window, const std::wstring& link);
  // Carries out a link word in this window, in every section window or
  // through the document's controller. A command script of a link runs as
  // the caller's own, except for a page click or a document's script (a
  // trusted document's script only, sandboxed).
  bool OnLinkClicked(const std::wstring& link) override { return DispatchLink(link, false); }
  void StatsElemDetailsTagged(tcElement* element) override;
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
  void AddAndApplyUserFilter(tcFilter* filter) override { ApplyNewUserFilter(filter); }

  // Tagging and match navigation (SectionLinks.cpp).
  // Selects the next row with a tagged entry; false at the end of the list.
  bool SelectNextTagged();
  // Shows every tagged entry of the section on one page.
  void ViewTagged();
  // Selects the next node the filter highlights, from the selected node on
  // and through the following rows (wrapping); without a filter the filter
  // pane's next-match step.
  void SelectNextFilterMatch(tcFilter* filter, bool focus);
  // Whether one of the rows shows the entry.
  bool IsEntryVisible(const tcEntry* entry) const;
  // The section's current filter, or null.
  tcFilter* GetCurrentFilter() const;

  // Preview view, smart preview and the preview's own commands (SectionPreview.cpp).
  void ReinitializePreviewArea() override;
  void PreviewViewCommand(tePreviewViewCommand command) override;
  // Flip the program-wide XML view (XML tree view) below the selected entry
  // and rebuild this window's preview.
  void TogglePreviewXML();
  void TogglePreviewXMLTree();
  // Smart preview: rewrites one element of the page with the entry's HTML
  // drawn with styles; redraws an entry's widgets (else rebuilds the page).
  void SmartPreview_DoRefreshEntry(tcEntry* entry, tcStyles* styles, const std::string& elementID);
  void PreviewRefreshEntry(tcEntry* entry);
  CPreviewAreaController* GetPreviewArea() const { return m_pPreviewArea; }
  bool SmartPreviewOn() const { return m_bSmartPreview; }
  bool EditPreviewOn() const { return m_bSmartPreview && m_bEditPreview; }
  // The preferences the bridge's marks follow.
  void ApplyPreviewEditPreferences();

 private:
  void FillPreviewViewContext(tsPreviewContext& c) const;
  void ReadPreviewSwitches();
  void RedrawPreviewWidgets();
  // The edit-in-preview bridge's notices and the page's questions.
  void ConnectPreviewEditing();
  void DestroyPreviewArea();
  static bool PreviewLinkCallback(void* owner, const wchar_t* link);
  bool DispatchLink(const std::wstring& link, bool fromPage);
  bool DispatchWord(const tsLink& link, bool fromPage);
  void RunLinkScript(const std::wstring& script, bool fromPage);
  void LinkDocCommand(const std::wstring& args);
  void LinkSelectNode(const tsLink& link);
  void LinkSelectEntry(uint32_t id);
  void LinkQuickFilter(const tsLink& link);
  void LinkFixChildRelation(const std::wstring& args);
  void LinkFixElementOrder(const std::wstring& args);
  void LinkOpenMedia(const std::wstring& text);
  void LinkToggleTag(uint32_t id);
  // "FIX_REDUNDANTWHITESPACE:<entry ID>" or ":ALL".
  void LinkFixRedundantWhitespace(const std::wstring& args);
  tcEntry* LinkEntry(uint32_t id) const;
  bool OwnsFilter(const tcFilter* filter) const;
  std::unique_ptr<tcFilter> m_pUnlistedFilter;  // applied, refused by the full list
  CPreviewAreaController* m_pPreviewArea = nullptr;
  std::unique_ptr<tcNodeSet> m_pDeferredSoftHighlight;
  tSignalHandle m_hPreviewNodeSelected = nullptr, m_hPreviewEntryChanged = nullptr, m_hPreviewEditRefused = nullptr;
  bool m_bSmartPreview = false;
  bool m_bEditPreview = false;

 private:
  void CreateSidePanel();
  void CreateNotebook();
  void CreatePreview();
  void CreateStatisticsView();
  // Asks for a file and writes the statistics text file of every section.
  void SaveStatistics();
  void TreeCreate();
  void TreeDestroy();
  void PublishSelection();
  void OnOptionChanged(const tcVar& var, const std::wstring& value);
  tsPreviewContext MakePreviewContext() const;
  void SetListSelection(int row);
  int SelectedListRow() const;
  void RefreshMRUList();

  tcInterface* m_pSectionInterface = nullptr;
  bool m_bDocumentSaved = false;
  tcMutex m_Mutex;
  bool m_bSectionNode = true;
  wxStaticText* m_pTreeTitle = nullptr;
  wxPanel* m_pTreeHeader = nullptr;
  tcTagSet m_Tags;
  CFormat* m_pFormatPane = nullptr;
  wxSashWindow* m_pPreviewSash = nullptr;
  tcSnapshots* m_pSnapshots = nullptr;
  std::unique_ptr<CStatisticsView> m_pStatsView;
  std::set<tcEntry*> m_CheckoutChanges;
  CZVListCtrl* m_pEntryList = nullptr;
  wxTextCtrl* m_pQuickSearch = nullptr;
  CLemmaTree* m_pTree = nullptr;
  CHtmlProvider* m_pHtml = nullptr;
  wxListCtrl* m_pBilingualRefs = nullptr;
  wxListCtrl* m_pMRU = nullptr;
  bool m_bSelectingFromMRU = false;
  wxSashWindow* m_pEditSash = nullptr;
  wxSashWindow* m_pSideSash = nullptr;
  wxPanel* m_pSidePanel = nullptr;
  int m_nSidePanelWidth = 140;
  double m_dPreviewWidth = 0.55;
  double m_dEditPanelsHeight = 0.5;
  tcProperties::tListenerHandle m_hOptionListener = nullptr;
  tcNode* m_pSelectedNode = nullptr;
  wxNotebook* m_pNotebook = nullptr;
  int m_nListSelectionSuppress = 0;
  int m_nListRow = -1;  // the entry list's selected row as last set or reported
  // The selected row when a bulk removal took the selected entry (-1: it did not).
  int m_nBulkRemovedSelectedRow = -1;
  tcEntryRows m_Rows;
  tsSectionSettings m_Settings;
  std::string m_sPreviewPage;
  bool m_bRefreshPreview = false;
  bool m_bRefreshList = false;
  bool m_bCorpusRelayout = false;
  CCorpus* m_pCorpus = nullptr;
  tcCorpusManager* m_pCorpusManager = nullptr;
  CDlgCorpSearch* m_pCorpusPage = nullptr;
  tcNode* m_pLastCorpusEntry = nullptr;  // the entry last handed to the corpus page
  tcDocument* m_pDoc = nullptr;
  tcNode* m_pNode = nullptr;  // the section, or the document root
  tcEntry* m_pSelectedEntry = nullptr;
  bool m_bStatisticsPage = false;
  bool m_bPreviewBeside = false;
  uint32_t m_nDeferredReselect = 0;  // entry ID to reselect at the next idle pass
  bool m_bTermbase = false;
  wxTimer m_SelectBySearchStringTimer;
  int m_nDebugInOnIdle = 0;
  tcRecentEntries m_Recent;
  mutable tsEntryListCellContext m_CellContext;
  std::map<std::wstring, std::wstring> m_CommandDescriptions;
  wxWindow* m_pXMLPage = nullptr;
  CAttributes1* m_pF1 = nullptr;
  CAttributes2* m_pF2 = nullptr;
  CF1Controller* m_pF1Controller = nullptr;

  // Tag, filter and entry-deletion commands (SectionTags.cpp) and the named
  // command interface (SectionInterface.cpp).
 public:
  void TagRangeToSelectedEntry() override;
  void InvertTagged() override;
  // Shows only the tagged entries (the document's filter of this section).
  void FilterTagged() override;
  // Makes the filter the section's current filter and rebuilds the list;
  // null does nothing. The window keeps owning filters it made.
  void ApplySpecialFilter(tcFilter* filter);
  // Applies the duplicate finder's filter; the window keeps it, replacing
  // the one of the last search.
  void ApplyDuplicatesFilter(tcFilter* filter);
  // Removes the section's current filter, rebuilds the list and selects the
  // selected entry again.
  void UnapplyFilterIfAny();
  bool IsFiltered() const;
  // Checks the delete privilege and deletes the entry; silent asks nothing.
  bool EntryDelete(tcEntry* entry, bool silent) override;
  // The selected entry, after the confirmations.
  void EntryDeleteSelected();
  bool EntryDeleteInternal(tcEntry* entry, bool silent);
  void OnDeleteEntry(wxCommandEvent& event);
  void RefreshAllControls() override;
  // The section's named command interface (tcInterfaceSection).
  tcInterface* GetSectionInterface() const { return m_pSectionInterface; }
  // Tags the entries whose IDs a tag-set file lists (first field of a line).
  void LoadTagset();
  // The settings menu of the tree view, entry list and quick search, and
  // its items for the hamburger menu and the notebook's menu.
  void MiniConfig_TreeView();
  void PopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items) override;
  void PopulateAttributesMenu(wxMenu* menu, tcEvtHandlerTest* handler) override;
  // Quick filters of this section's entries: checked out by this user since
  // the last save, new, changed (not new), new or changed, with a snapshot.
  // Nothing when the window shows no section.
  void QuickFilterCheckedOutToSelf();
  void QuickFilterNew();
  void QuickFilterModified();
  void QuickFilterNewOrModified();
  void QuickFilterSnapshots();
  // The filter pane's model, and its real-time check of the selected entry
  // in the preview (off at start).
  tcFilterTool& GetFilterTool() { return m_FilterTool; }
  void SetRealTimeFilter(bool on);
  bool GetRealTimeFilter() const { return m_bRealTimeFilter; }
  // The problems the preview's error box lists for the entry: the
  // real-time filter check's, then the entry's own.
  void GetEntryProblems(const tcEntry* entry, std::vector<tcError>& errors);

 private:
  void BindSectionCommands();
  void UnbindSectionCommands();
  void AddTreeSettingsButton(wxSizer* sizer);
  // The main toolbar chose another index-by attribute (or TMX language).
  void OnIndexBy();
  std::unique_ptr<tcFilterTagged> m_pTaggedFilter;
  std::unique_ptr<tcFilter> m_pDuplicatesFilter;  // the duplicate finder's last filter
  void ApplyQuickFilter(const std::function<bool(const tcEntry*)>& keep);
  tcFilterTool m_FilterTool;
  bool m_bRealTimeFilter = false;

  // The parts of the window.
 public:
  CSearchPart& Search() { return m_Search; }
  const CSearchPart& Search() const { return m_Search; }
  // The main window's F3 search.
  void SearchF3(const std::wstring& text) override { m_Search.SearchF3(text); }

 private:
  CSearchPart m_Search{*this};

  // The filter builder (SectionFilter.cpp): the F5 pane, the condition
  // list, applying the ticked conditions, and acting on their matches.
 public:
  CFilter* GetFilterPane() const { return m_pFilter; }
  const tcFilterConditions& GetFilterConditions() const { return m_FilterConditions; }
  // Appends a condition (owned from now on) under parent (the tree's root
  // when null); its tree item, or null.
  tcTreeItem_FilterCondition* AddFilter(tcFilter* filter, int indent, tcTreeItem* parent);
  // Applies the ticked conditions as the section's filter. When the filter
  // needs every entry and they can't be loaded, the applied filter stays.
  void ApplyFilter();
  // Unticks everything (both modes 0) and switches the real-time check off;
  // an applied filter stays.
  void DoResetFilter();
  // After a structure change: unapplies, unticks and rebuilds the
  // conditions.
  void RecreateFilter();
  void RebuildAllFilters();
  void FiltersNew_Recreate();
  void FiltersNew_Delete();
  // The real-time check ("Auto-check"); fromControl: the pane's box changed
  // it (the box is then left alone).
  void SetRealtimeFilterCheck(bool on, bool fromControl);
  // On what the ticked conditions match (applied or not): select the next
  // match, tag or untag every matching entry, run action row on the
  // matching nodes.
  void Filter_Goto();
  void Filter_Tag();
  void Filter_Untag();
  void Do_Filter_Action(unsigned row);
  void CallSpecialFilterPlugin(int row);
  // The filter the ticked conditions build, as an HTML page of nested lists.
  void ShowFilterVisualisation();
  // The built filters of the last apply (owned).
  const std::vector<tcFilter*>& GetBuiltFilters() const { return m_BuiltFilters; }

 private:
  void CreateFilterPane(wxWindow* parent);
  void TagMatches(bool tag);
  tcFilterConditions m_FilterConditions;
  std::vector<tcFilter*> m_BuiltFilters;
  CFilter* m_pFilter = nullptr;

  // Entry creation, duplication and restore, navigation, lookups, the
  // guarded edits and the reactions to edits (SectionEntries.cpp).
 public:
  // Creates entries from the new-entry dialog; headword fills its first
  // field. One entry per line of the dialog's multi-line field.
  void EntryNew(const std::wstring& headword);
  void OnNewEntry(wxCommandEvent& event);
  // After an entry went into the section: homonym numbers, list rows,
  // selection.
  void OnInsertNewLemma(tcEntry* entry);
  void EntryDuplicate();
  // Replaces the selected (changed, not new) entry by its stored state.
  void LemmaRestore();
  // After rows were inserted or removed: the list selects the selected
  // entry's row again (previousRow: the row selected before, -1 none).
  void KeepListSelectionOnSelectedEntry(int previousRow);
  // The current document's IO can restore entries (as Edit > Restore asks).
  bool CanRestoreEntries() const;
  void EntryFirst();
  void EntryPrevious();
  void EntryNext();
  void EntryLast();
  void EntryWebSearch();
  void EntryWebImageSearch();
  void CopySelectedArticleToClipboard();
  void LemmaToggleIncomplete();
  // Guarded edits: the entry is checked out first. True when the edit was
  // made, or refused because the entry was changed elsewhere (the panes
  // were rebuilt); false tells the calling control to revert.
  bool DoEdit_SetAttributeI(tcEntry* entry, tcNode* node, tcAttribute* attr, int value);
  bool DoEdit_SetSingleListItem(tcEntry* entry, tcNode* node, tcAttribute* attr, uint32_t itemID);
  bool DoEdit_SetMultiListItem(tcEntry* entry, tcNode* node, tcAttribute* attr, uint32_t itemID, bool add);
  // The raw-XML editor asks before it changes the selected entry.
  bool OnAttemptEditCallback();
  // Runs "Entry.lua" of the application folder on the selected entry.
  void OnEntryLua(wxCommandEvent& event);
  // The tagged entries the section still has, in ID order; their IDs.
  void GetTaggedEntries(std::vector<tcEntry*>& out) const;
  void GetTaggedEntryIDSet(std::set<uint32_t>& out) const;
  // After a value of node (inside entry) was changed through the window.
  void OnAttributeEdited(tcEntry* entry, tcNode* node, tcAttribute* attr);
  void OnAttributeEdited_CheckIfLemmaSignEdited(tcNode* node, tcAttribute* attr);
  void OnAttributeEdited_CheckIfTEEdited(tcNode* node, tcAttribute* attr);
  // A headword changed: the section re-sorts and renumbers, the list moves
  // the row.
  void LemmaSignHasChanged(tcEntry* entry);
  void OnLemmaSignHasChanged(tcEntry* entry, const std::vector<tcEntry*>& affected, bool resortAll);

  // Bilingual references (SectionBilingual.cpp): the list of the other
  // section's entries that the selected entry's translation equivalents
  // name, and the linked views in the other window's preview.
  void RecreateBilingualRefs();
  void OnBilingualRefs(wxListEvent& event);
  // The window of the dictionary's other section; null when it has none.
  CSection* FindOtherSectionWindow() const;
  // Forgets the index of the other section's translation equivalents.
  void ClearTEIndex();

  // Core events (SectionEvents.cpp). The events the window follows, in the
  // order it subscribes to them.
  static const std::vector<tcEvent*>& GetSubscribedEvents();
  // Refresh requests: tree, bilingual references, attribute panes and
  // preview when asked; the list is always redrawn.
  void RefreshControls(bool tree, bool linked, bool attributes, bool preview);
  // The entry changed (content: a real content change): marked, its rows,
  // tree, references, panes, preview, list and document.
  void RefreshControls(tcEntry* entry, bool content);
  // The preview follows a change of the node of the selected entry.
  void PreviewRefreshEntryTmp(tcNode* node, bool alsoList);
  void OnDTDChanged();
  void OnIODelete();
  void OnPrivilegesChanged();
  void OnFontsChanged();
  void OnInterfaceLanguageChanged();
  void OnPropertiesEdited();
  void RebuildAttributes(bool keepScroll);
  // The idle pass's saved-document work.
  void DoUIHandlingForDocumentWasSaved();
  // Entries checked out by this user since the last save.
  const std::set<tcEntry*>& GetCheckoutChanges() const { return m_CheckoutChanges; }
  int GetWordCount() const { return m_nWordCount; }
  // Preview pages built by the idle pass since the window was made.
  int GetPreviewBuildCount() const { return m_nPreviewBuilds; }
  int GetAttributeRebuildCount() const { return m_nAttributeRebuilds; }

 private:
  void RegisterEventHandlers();
  void UnregisterEventHandlers();
  void OnEvent(tcEvent* evt, void* p1, void* p2);
  void OnEvent_NodeInserted(tcNode* node);
  void OnEvent_AttributeModified(tcNode* node);
  void OnNodeRemoved(tcNode* parent, tcNode* removed);
  void OnNodeDeleteFromDoc(tcNode* node);
  void OnEntryChangedEvent(void* sender, tcEntry* entry);
  void OnEntryPreDelete(void* sender, tcEntry* entry);
  void OnLemmaInsertedEvent(tcEntry* entry);
  bool IsOwnEditor(const void* sender) const;
  bool InThisSection(const tcNode* node) const;
  static void EventHandler(tcEvent* evt, void* owner, void* p1, void* p2);
  static void CheckoutPreChange(tcEntry* entry, void* owner);
  static void CheckoutStatusChange(tcEntry* entry, void* owner);
  bool m_bRebuildAttributes = false;
  int m_nAttributeRebuilds = 0;  // how often the panes were rebuilt
  // Raised while a node leaves the selected entry: a node change then
  // leaves the panes' rebuild to the next idle time (all windows).
  static int s_nSuppressAttributeRebuild;
  tcEntry* m_pLockedReselect = nullptr;  // selected entry changed under the write lock
  int m_nPreviewBuilds = 0;
  int m_nWordCount = -1;
  bool m_bWordCount = false;
  int m_nLastCorpusRow = -1;

 private:
  void OnEntryNavigation(wxCommandEvent& event);
  void SelectListRow(int row);
  void Navigate(int where, const char* scopeName);
  bool RefusedEdit(tcEntry* entry, int status);
  void WebSearchSelected(bool images);
  tcLanguage* OtherSection() const;
  void ShowLinkedView(CSection* other, const tsBilingualRefs& refs);
  tcTEIndex m_TEIndex;

  // Coded commands, the preview's command interface, snapshots and batch
  // actions (SectionActions.cpp).
 public:
  // Codes the main window forwards: 0 next filter match, 1 copy the entry
  // list, 3 copy the selected entry's XML, 5 paste usage examples.
  void DoCommand1(int code);
  // Menu ids of the preview configuration menu, the quick filters and two
  // view commands (26072 tree view, 26073 focus the preview).
  void DoCommand2(int id);
  void OnCommand(wxCommandEvent& event);
  // The preview's command vocabulary (tcInterfaceSectionPreview); false
  // for a name it does not know.
  bool ICallMethod_Preview(const char* method, const std::vector<std::wstring>& params);
  // "COMMAND/layout/..." links: "toggle_columns_mode" only.
  bool GenericCommandExperimentDo_Layout(const std::wstring& command);
  tcInterface* GetPreviewInterface() const { return m_pPreviewInterface; }
  bool ApplyActionToEntries(const std::vector<std::wstring>& params);
  // Snapshots.
  void CreateSnapshotOfEntry(tcEntry* entry) override;
  bool SelectFirstWithSnapshot();
  bool SelectNextWithSnapshot();
  void TogglePauseSnapshots();
  void SnapshotSettings();
  void DiffOriginal();
  void LoadSnapshots();
  void QuickFilterTextDiffs();
  tcSnapshots* GetSnapshots() const override { return m_pSnapshots; }
  // The page the last DiffOriginal showed, and its title.
  const std::string& GetLastDiffPage() const { return m_sLastDiffPage; }
  const std::wstring& GetLastDiffTitle() const { return m_sLastDiffTitle; }
  // Preview commands.
  void Preview_TerminologySynonymsAsXRefs();
  void Preview_TerminologyToggleColumnsMode();
  void Preview_Print();
  void ToggleNotes();
  void ToggleSelectedEntryOnly();
  void ShowDocumentInfo();
  void UpdateToolbar2Status();
  // The section toolbar below the preview's formatting toolbar (once).
  void CreateToolbar2(wxWindow* parent);
  void DelToolbar2();
  wxToolBar* GetToolbar2() const { return m_pToolbar2; }
  // A tool's id (toolbar ids are negative), 0 for none.
  int GetToolbar2ToolID(const std::wstring& command) const {
    auto it = m_Toolbar2Controls.find(command);
    return it == m_Toolbar2Controls.end() ? 0 : it->second;
  }
  void Preview_ConfigMenu();
  // The pop-up menus (SectionMenus.cpp) and what they offer now.
  void OnEntryListRightClick();
  // The strip of HTML toolbars above the preview's entries.
  void AppendPreviewHeaderToolbar(std::string& page);
  std::vector<struct tsSectionMenuRow> EntryListMenuRows();
  // The texts the entry list offers text commands for: the selected entry's
  // headword, then its field values; each with its language tag.
  void EntryTextCommandTexts(std::vector<std::wstring>& texts, std::vector<std::wstring>& languages) const;
  std::vector<struct tsSectionMenuRow> PreviewConfigMenuRows();
  // Quick filters: 0 incomplete entries, 1 complete ones, 2 none, 3 the
  // selected entry, 4 the filter visualisation page.
  void DoQuickFilter(int index);
  // Applies the entries that search quick-set index matches as a filter.
  void DoQuickFilter_SearchQuickset(int index);
  // Usage examples: one under the selected node (or its nearest ancestor
  // that may hold one); the interchange text of the corpus tool.
  tcNode* AddExample(std::wstring example, const std::wstring& source);
  // The section's corpus and its page (notebook page 5).
  CCorpus* GetCorpus() const { return m_pCorpus; }
  CDlgCorpSearch* GetCorpusPage() const { return m_pCorpusPage; }
  // Brings the corpus page to the front and searches the corpus for text.
  void DoCorpusSearch(const std::wstring& text);
  void AddExampleFromXML(const std::wstring& xml);
  // tiActionWindow.
  tcNode* GetActionSection() const override { return m_bSectionNode ? m_pNode : nullptr; }
  void ForgetMovedEntry(tcEntry* entry) override;

 private:
  tcInterface* m_pPreviewInterface = nullptr;
  wxToolBar* m_pToolbar2 = nullptr;
  tcEvtHandlerTest* m_pToolbar2Handler = nullptr;
  std::map<std::wstring, int> m_Toolbar2Controls;  // tool ids by command name
  std::map<std::wstring, std::wstring> m_Toolbar2Icons;
  std::string m_sLastDiffPage;
  std::wstring m_sLastDiffTitle;

  wxDECLARE_EVENT_TABLE();
};

// The program-wide switch behind the attributes menu's XML editor item; each
// section window then sets up its F7 page again.
extern bool g_bXMLEditControl;
void tToggleXMLEditControl();

// The preview's formatting and search toolbar: the toolbar lives with the
// main window's toolbars, whose implementation the composition root
// installs. Without one the preview has no toolbar.
class tiPreviewToolbars : public tiService {
 public:
  static constexpr const char* kServiceName = "preview_toolbars";
  const char* ImplementationName() const override { return "unattended"; }
  // A new toolbar on the preview panel (parent) for the view's window; its
  // buttons call the slots (with the show-tags callback). Null: none.
  virtual wxWindow* Make(wxWindow* /*parent*/, wxWindow* /*viewWindow*/, const tsPreviewToolbarSlots& /*slots*/) {
    return nullptr;
  }
};

// The window id of a section's window: 15999 plus the section's index, or
// 15999 for a window on the document root.
int tSectionWindowID(const tcNode* node);
