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
#include "common/ui/ControlIds.h"
#include "common/EntryList.h"
#include "section/EntryListCells.h"
#include "section/LinkWords.h"
#include "common/EntrySets.h"
#include "section/BilingualRefs.h"
#include "section/SectionCommands.h"
#include "section/ui/CorpusPart.h"
#include "section/ui/EntryEditPart.h"
#include "section/ui/EntryListPart.h"
#include "section/ui/SectionCommandsPart.h"
#include "section/ui/SectionAttributes.h"
#include "section/ui/SectionBilingual.h"
#include "section/ui/SectionErrorCheck.h"
#include "section/ui/SectionFilter.h"
#include "section/ui/SectionIndexBy.h"
#include "section/ui/SectionLinks.h"
#include "section/ui/SectionPreview.h"
#include "section/ui/SectionSnapshots.h"
#include "section/ui/SectionTags.h"
#include "section/ui/SectionTree.h"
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

// Offsets into the block of window and control ids of a section window (see
// SectionControlIds()).
enum {
  ID_SECTION_FIRST,  // + the section's index, below kSectionWindowIds
  ID_SECTION_LAST = ID_SECTION_FIRST + 999,
  ID_ENTRYLIST,
  ID_MRULIST,
  ID_QUICKSEARCH,
  ID_NOTEBOOK,
  ID_BILINGUALREFS,
  ID_NEWENTRY,
  ID_DELETEENTRY,
  ID_NOTEBOOK_PAGE0,  // .. ID_NOTEBOOK_PAGE0 + 6
  ID_NOTEBOOK_PAGE_LAST = ID_NOTEBOOK_PAGE0 + 6,
  ID_GOTO_QUICKSEARCH,
  ID_GOTO_ENTRYLIST,
  ID_ENTRYLIST_WIDTH_DEC,
  ID_ENTRYLIST_WIDTH_INC,
  ID_PREVIEW_SASH,
  ID_SIDEPANEL_SASH,
  ID_EDITPANELS_SASH,
  ID_SECTION_COUNT
};
constexpr int kSectionWindowIds = ID_SECTION_LAST - ID_SECTION_FIRST + 1;
const CControlIds& SectionControlIds();
inline int SectionId(int offset) { return SectionControlIds().Id(offset); }

class CSection : public CZVWindow,
                 public tcFormatPaneOwner,
                 public tcSectionWindowOps,
                 public tiStatsFilterTarget,
                 public tiActionWindow,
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
  // Does the deferred work now (the idle handler calls it).
  void DoIdleWork();

  void CheckIfShouldAutoSortElement(tcNode* node);
  void UpdateSectionUIIfEntryChanged(tcEntry* entry, int code);
  void RefreshAfterEntryChanged(tcEntry* entry);

  // Selection.
  void UpdateSelectedEntry(int row, bool force);
  void SetSelectedEntry(uint32_t id, bool force) override;
  // Selects the entry again now, dropping a reselection left to idle time.
  void SelectEntryAgain(uint32_t id);
  void SetSelectedNode(tcNode* node, bool emit);
  void SelectedNodeChanged();
  // The entry list's rows were built anew: no entry is selected (the
  // selected node stays until the next selection).
  void DropSelectedEntry();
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
  // The window's statistics view: the figures of its last statistics page
  // and the pages its links open.
  tcStatisticsView* GetStatisticsView() const { return m_pStatsView.get(); }
  // After a save (any thread): the idle pass refreshes texts and marks.
  void OnDocumentSaved();
  void ApplySettingsChange_AttributesWindow();
  void ApplySettingsChange_Preview() { RefreshPreview(); }
  void ApplySettingsChange_TreeView();
  tcNode* GetCurrentNodeForCommands() const;
  wxString GetSelectedEntryTerm() const;

  // Entry sets.
  void GetEntriesAll(std::vector<tcEntry*>& out) const { tGetEntriesAll(m_pNode, out); }
  void GetEntriesFiltered(std::vector<tcEntry*>& out) const { tGetEntriesFiltered(m_pDoc, m_pNode, out); }
  void GetEntriesSelected(std::vector<tcEntry*>& out) const {
    tGetEntriesSelected(m_pNode, m_pSelectedEntry, out);
  }
  wxString GetEntryAsText(tcNode* node) const;

  // Focus moves.
  void SetSelectedTab(wxWindow* page, bool focus);

  // Preview.
  bool CreatePreviewHtml(bool statistics, bool extended);
  // The statistics part of the preview page: the main statistics page, or
  // only the statistics command bar.
  void Preview_GenerateStats(std::string& page, bool statistics, bool extended);
  void DisplayHTML(const std::string& page);
  const std::string& GetPreviewPage() const { return m_sPreviewPage; }
  // The context the page builder reads from this window.
  tsPreviewContext MakePreviewContext() const;
  // The word count follows at the next idle pass.
  void RequestWordCount() { m_bWordCount = true; }
  void GetEntryHTML(std::string& out, tcEntry* entry, bool bare);

  // Settings kept per data source.
  void LoadPerDatasourceSettings();
  void SavePerDatasourceSettings();

  // Pieces for tests and the main window.
  wxNotebook* GetNotebook() const { return m_pNotebook; }
  CFormat* GetFormatPane() const { return m_pFormatPane; }
  wxSashWindow* GetPreviewSash() const { return m_pPreviewSash; }
  wxSashWindow* GetSidePanelSash() const { return m_pSideSash; }
  wxSashWindow* GetEditPanelsSash() const { return m_pEditSash; }
  int GetSidePanelWidth() const { return m_nSidePanelWidth; }
  double GetPreviewWidth() const { return m_dPreviewWidth; }
  double GetEditPanelsHeight() const { return m_dEditPanelsHeight; }
  bool PreviewRebuildPending() const { return m_bRefreshPreview; }
  // Tooltip texts of commands and controls by name.
  const std::map<std::wstring, std::wstring>& GetCommandDescriptions() const { return m_CommandDescriptions; }

  // Event handlers.
  void OnSize(wxSizeEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnNotebookPage(wxCommandEvent& event);
  void OnEntryListWidthDec(wxCommandEvent& event);
  void OnEntryListWidthInc(wxCommandEvent& event);
  void OnSashEvent(wxSashEvent& event);
  void OnNotebookRightClick(wxMouseEvent& event);


 private:
  std::unique_ptr<tcNodeSet> m_pDeferredSoftHighlight;

 private:
  void CreateSidePanel();
  void CreateNotebook();
  void CreateStatisticsView();
  void PublishSelection();
  void OnOptionChanged(const tcVar& var, const std::wstring& value);

  bool m_bDocumentSaved = false;
  tcMutex m_Mutex;
  bool m_bSectionNode = true;
  CFormat* m_pFormatPane = nullptr;
  wxSashWindow* m_pPreviewSash = nullptr;
  std::unique_ptr<tcStatisticsView> m_pStatsView;
  std::set<tcEntry*> m_CheckoutChanges;
  wxSashWindow* m_pEditSash = nullptr;
  wxSashWindow* m_pSideSash = nullptr;
  wxPanel* m_pSidePanel = nullptr;
  int m_nSidePanelWidth = 140;
  double m_dPreviewWidth = 0.55;
  double m_dEditPanelsHeight = 0.5;
  tcProperties::tListenerHandle m_hOptionListener = nullptr;
  tcNode* m_pSelectedNode = nullptr;
  wxNotebook* m_pNotebook = nullptr;
  tsSectionSettings m_Settings;
  std::string m_sPreviewPage;
  bool m_bRefreshPreview = false;
  tcDocument* m_pDoc = nullptr;
  tcNode* m_pNode = nullptr;  // the section, or the document root
  tcEntry* m_pSelectedEntry = nullptr;
  bool m_bStatisticsPage = false;
  bool m_bPreviewBeside = false;
  uint32_t m_nDeferredReselect = 0;  // entry ID to reselect at the next idle pass
  bool m_bTermbase = false;
  int m_nDebugInOnIdle = 0;
  std::map<std::wstring, std::wstring> m_CommandDescriptions;

  // What the application core asks of the window about entries and menus
  // (tcSectionWindowOps): the entry-editing part deletes, the menus come
  // from the commands part's builders.
 public:
  bool EntryDelete(tcEntry* entry, bool silent) override { return m_EntryEdit.EntryDelete(entry, silent); }
  void RefreshAllControls() override { RefreshControls(true, true, true, true); }
  void PopulateAttributesMenu(wxMenu* menu, tcEvtHandlerTest* handler) override {
    tPopulateSectionAttributesMenu(menu, handler, this);
  }

  // The parts of the window.
 public:
  CEntryEditPart& EntryEdit() { return m_EntryEdit; }
  CSectionCommandsPart& Commands() { return m_Commands; }
  const CSectionCommandsPart& Commands() const { return m_Commands; }
  CCorpusPart& Corpus() { return m_Corpus; }
  CSearchPart& Search() { return m_Search; }
  const CSearchPart& Search() const { return m_Search; }
  CFilterPart& Filters() { return m_Filters; }
  const CFilterPart& Filters() const { return m_Filters; }
  CBilingualPart& Bilingual() { return m_Bilingual; }
  CErrorCheckPart& ErrorCheck() { return m_ErrorCheck; }
  CIndexByPart& IndexBy() { return m_IndexBy; }
  CSnapshotPart& Snapshots() { return m_Snapshots; }
  CEntryListPart& Entries() { return m_Entries; }
  const CEntryListPart& Entries() const { return m_Entries; }
  CTagsPart& Tags() { return m_Tags; }
  const CTagsPart& Tags() const { return m_Tags; }
  CLinksPart& Links() { return m_Links; }
  CPreviewPart& Preview() { return m_Preview; }
  CAttributesPart& Attributes() { return m_Attributes; }
  CTreePart& Tree() { return m_Tree; }
  const CTreePart& Tree() const { return m_Tree; }
  const CAttributesPart& Attributes() const { return m_Attributes; }
  const CPreviewPart& Preview() const { return m_Preview; }
  const CSnapshotPart& Snapshots() const { return m_Snapshots; }

 private:
  // What the application core, the entry actions, the statistics view and
  // the filter element commands ask of the window through their interfaces
  // (tcSectionWindowOps, tiActionWindow, tiStatsFilterTarget,
  // tiFilterWindow): the parts answer. Callers that hold the window use its
  // parts.
  bool IsTagged(const tcEntry* e) const override { return m_Tags.IsTagged(e); }
  void Tag(tcEntry* e) override { m_Tags.Tag(e); }
  void Untag(tcEntry* e) override { m_Tags.Untag(e); }
  void ClearAllTags() override { m_Tags.ClearAllTags(); }
  void GetEntriesTagged(std::vector<tcEntry*>& out) const override { m_Tags.GetEntriesTagged(out); }
  void TagRangeToSelectedEntry() override { m_Tags.TagRangeToSelectedEntry(); }
  void InvertTagged() override { m_Tags.InvertTagged(); }
  void StatsElemDetailsTagged(tcElement* element) override { m_Tags.StatsElemDetailsTagged(element); }
  void FilterTagged() override { m_Filters.FilterTagged(); }
  void TakeStatsFilter(tcFilter* filter) override { m_Filters.ApplyNewUserFilter(filter); }
  void AddAndApplyUserFilter(tcFilter* filter) override { m_Filters.ApplyNewUserFilter(filter); }
  int GetNumSortedEntries() const override { return m_Entries.GetNumSortedEntries(); }
  tcNode* GetSortedEntry(int i) const override { return m_Entries.GetSortedEntry(i); }
  void RequestListRedraw() override { m_Entries.RequestListRedraw(); }
  void BeginEntryListBulkRemoval() override { m_Entries.BeginBulkRemoval(); }
  void EndEntryListBulkRemoval() override { m_Entries.EndBulkRemoval(); }
  bool OnLinkClicked(const std::wstring& link) override { return m_Links.DispatchLink(link, false); }
  void ReinitializePreviewArea() override { m_Preview.Reinitialize(); }
  void PreviewViewCommand(tePreviewViewCommand command) override { m_Preview.PreviewViewCommand(command); }
  void PopulateMenuMiniConfigTreeView(std::vector<tcCommandItem>& items) override {
    m_Tree.PopulateMenuMiniConfigTreeView(items);
  }
  void CreateSnapshotOfEntry(tcEntry* entry) override { m_Snapshots.CreateSnapshotOfEntry(entry); }
  tcSnapshots* GetSnapshots() const override { return m_Snapshots.GetSnapshots(); }
  void SearchF3(const std::wstring& text) override { m_Search.SearchF3(text); }
  void RecreateLemmaTree() override { m_Tree.RecreateLemmaTree(); }

  CEntryListPart m_Entries{*this};
  CTagsPart m_Tags{*this};
  CSearchPart m_Search{*this};
  CFilterPart m_Filters{*this};
  CBilingualPart m_Bilingual{*this};
  CErrorCheckPart m_ErrorCheck{*this};
  CIndexByPart m_IndexBy{*this};
  CSnapshotPart m_Snapshots{*this};
  CLinksPart m_Links{*this};
  CPreviewPart m_Preview{*this};
  CAttributesPart m_Attributes{*this};
  CTreePart m_Tree{*this};
  CEntryEditPart m_EntryEdit{*this};
  CSectionCommandsPart m_Commands{*this};
  CCorpusPart m_Corpus{*this};


 public:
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
  // The idle pass's saved-document work.
  void DoUIHandlingForDocumentWasSaved();
  // Entries checked out by this user since the last save.
  const std::set<tcEntry*>& GetCheckoutChanges() const { return m_CheckoutChanges; }
  int GetWordCount() const { return m_nWordCount; }
  // Preview pages built by the idle pass since the window was made.
  int GetPreviewBuildCount() const { return m_nPreviewBuilds; }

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
  // Raised while a node leaves the selected entry: a node change then
  // leaves the panes' rebuild to the next idle time (all windows).
  static int s_nSuppressAttributeRebuild;
  tcEntry* m_pLockedReselect = nullptr;  // selected entry changed under the write lock
  int m_nPreviewBuilds = 0;
  int m_nWordCount = -1;
  bool m_bWordCount = false;
  int m_nLastCorpusRow = -1;

  // What the batch actions ask of the window (tiActionWindow).
 public:
  tcNode* GetActionSection() const override { return m_bSectionNode ? m_pNode : nullptr; }
  void ForgetMovedEntry(tcEntry* entry) override;

 private:
  wxDECLARE_EVENT_TABLE();
};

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

// The window id of a section's window: SectionId(ID_SECTION_FIRST) plus the
// section's index (the first id for a window on the document root); a section
// from kSectionWindowIds on gets an id of its own from wxWidgets.
int tSectionWindowID(const tcNode* node);
