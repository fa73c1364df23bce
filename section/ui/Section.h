#pragma once
// The document window of one section (or of the document root of a TMX,
// XLIFF or section-less document): side panel with the entry list, quick
// search and recent entries; the tree view of the selected entry; the
// notebook of editing panes F1 to F7; and the preview. The window keeps the
// layout, owns the model of what it shows (Model(), section/SectionModel.h)
// and its parts (SectionPart.h), which follow the model: the entry list,
// tree, panes, preview, search, filters, tags and the rest, each with its
// own controls and commands; Ops() answers the interfaces the application
// core asks of it.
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
#include "preview/ui/PreviewToolbarService.h"
#include "fendcore/misc/Signal.h"
#include "common/ui/ControlIds.h"
#include "common/EntryList.h"
#include "section/EntryListCells.h"
#include "section/LinkWords.h"
#include "common/EntrySets.h"
#include "section/BilingualRefs.h"
#include "section/SectionCommands.h"
#include "section/SectionModel.h"
#include "section/ui/CorpusPart.h"
#include "section/ui/EntryEditPart.h"
#include "section/ui/EntryListPart.h"
#include "section/ui/SectionMenus.h"
#include "section/ui/SectionAttributes.h"
#include "section/ui/SectionBilingual.h"
#include "section/ui/SectionErrorCheck.h"
#include "section/ui/SectionFilter.h"
#include "section/ui/SectionQuickFilters.h"
#include "section/ui/SectionIds.h"
#include "section/ui/SectionIndexBy.h"
#include "section/ui/SectionLinks.h"
#include "section/ui/PreviewTools.h"
#include "section/ui/SectionPreview.h"
#include "section/ui/SectionSnapshots.h"
#include "section/ui/SectionTags.h"
#include "section/ui/SectionOps.h"
#include "section/ui/SectionRefresh.h"
#include "section/ui/SectionSashes.h"
#include "section/ui/SectionSettings.h"
#include "section/ui/SectionStatistics.h"
#include "section/ui/SectionTree.h"
#include "section/ui/SectionSearch.h"
#include "section/EntryActions.h"
#include "section/FilterElementActions.h"
#include "search/FilterConditions.h"
#include "search/SectionSearch.h"
#include "statistics/StatisticsView.h"
#include "statistics/StatsController.h"

struct tsCoreSwitches;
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


class CSection : public CZVWindow, public tiCommandTarget {
 public:
  // slots: the section slots its selection is published in, its main
  // window's, which the window keeps until it goes (it publishes its last
  // selection as it goes, maybe after its main window); without them the
  // application context's (a window no main window made).
  CSection(wxWindow* parent, wxWindowID id, tcDocument* doc, tcNode* sectionNode,
           std::shared_ptr<std::vector<tcSection>> slots);
  CSection(wxWindow* parent, wxWindowID id, tcDocument* doc, tcNode* sectionNode);
  ~CSection() override;

  // CZVWindowBase.
  int GetWindowType() override { return 0; }
  void RefreshControls() override;
  void OnWindowClosing() override;
  void OnZVSetFocus() override;
  tcSectionWindowOps* SectionOps() override { return &m_Ops; }

  tcDocument* GetDocument() const { return m_Model.Document(); }
  tcNode* GetSectionNode() const { return m_Model.WindowNode(); }
  bool IsSectionNode() const { return m_Model.IsSection(); }
  bool IsTermbase() const { return m_Model.IsTermbase(); }
  // The section's index in the document (0 for the document root).
  int SectionIndex() const { return m_Model.SectionIndex(); }
  // The window is the selected one among its main window's document windows
  // (of the slots it publishes in), whichever main window's selection is
  // the program's now.
  bool IsSelectedInItsMainWindow() const;

  // The model of what the window shows: its rows, the selection, the marks,
  // the filter and the settings. The parts follow it.
  tcSectionModel& Model() { return m_Model; }
  const tcSectionModel& Model() const { return m_Model; }
  // The window's idle pass: the parts' steps (CSectionPart::AtIdle).
  tcSignal<>& IdlePass() { return m_IdlePass; }
  // The sender of a document event is one of the window's own editors (a
  // notebook page, a field of the attribute pane).
  bool IsOwnEditor(const void* sender) const;

  // Layout.
  void UpdateLayout() { m_Sashes.Update(); }
  // The sashes of the side panel, the editing panes and the preview, and
  // their sizes.
  CSectionSashes& Sashes() { return m_Sashes; }
  const CSectionSashes& Sashes() const { return m_Sashes; }
  // Focus moves: brings the notebook page to the front.
  void SetSelectedTab(wxWindow* page, bool focus);
  // Shows the notebook's page (0 the first; its key F1 ...).
  void ShowPage(int page);

  // The search, format, filter and corpus pages are made when one of them
  // is first shown, and not before (until then the notebook holds empty
  // pages with their labels). Whatever reaches the notebook through
  // GetNotebook, or a part's action that needs its page, makes them first.
  void MakeDeferredPages();
  bool PagesDeferred() const { return m_bPagesDeferred; }

  // Pieces for tests and the main window (every page made).
  wxNotebook* GetNotebook() {
    MakeDeferredPages();
    return m_pNotebook;
  }
  // The notebook as it is, for the window's own parts while it is made.
  wxNotebook* GetNotebookAsMade() const { return m_pNotebook; }
  // Follows a link (SectionLinks.cpp): the statistics view's and the common
  // ones, else the command of its word (tcCommandDeclarations::Link), run
  // on this window with the link's argument text; a media file, a web or
  // mail address. A command script of a link runs as the caller's own,
  // except for a page click or a document's script (a trusted document's
  // script only, sandboxed).
  bool DispatchLink(const std::wstring& link, bool fromPage);
  // The window's named command interface (tcInterfaceSection): each method
  // is a section command's, run on this window.
  tcInterface* GetSectionInterface() const { return m_pSectionInterface.get(); }
  // A batch action over entries of this window or of every section window
  // (tApplyActionToEntries); false for no such action or entries.
  bool ApplyActionToEntries(const std::vector<std::wstring>& params);

  // The parts of the window.
  CEntryEditPart& EntryEdit() { return m_EntryEdit; }
  CCorpusPart& Corpus() { return m_Corpus; }
  CSearchPart& Search() { return m_Search; }
  const CSearchPart& Search() const { return m_Search; }
  CFilterPart& Filters() { return m_Filters; }
  const CFilterPart& Filters() const { return m_Filters; }
  CQuickFilterPart& QuickFilters() { return m_QuickFilters; }
  CBilingualPart& Bilingual() { return m_Bilingual; }
  CErrorCheckPart& ErrorCheck() { return m_ErrorCheck; }
  CIndexByPart& IndexBy() { return m_IndexBy; }
  CSnapshotPart& Snapshots() { return m_Snapshots; }
  const CSnapshotPart& Snapshots() const { return m_Snapshots; }
  CEntryListPart& Entries() { return m_Entries; }
  const CEntryListPart& Entries() const { return m_Entries; }
  CTagsPart& Tags() { return m_Tags; }
  const CTagsPart& Tags() const { return m_Tags; }
  CPreviewPart& Preview() { return m_Preview; }
  const CPreviewPart& Preview() const { return m_Preview; }
  CPreviewToolsPart& PreviewTools() { return m_PreviewTools; }
  CAttributesPart& Attributes() { return m_Attributes; }
  const CAttributesPart& Attributes() const { return m_Attributes; }
  CTreePart& Tree() { return m_Tree; }
  const CTreePart& Tree() const { return m_Tree; }
  CRefreshPart& Refreshes() { return m_Refresh; }
  const CRefreshPart& Refreshes() const { return m_Refresh; }
  CStatisticsPart& Statistics() { return m_Statistics; }
  const CStatisticsPart& Statistics() const { return m_Statistics; }
  CSettingsPart& Settings() { return m_Settings; }
  const CSettingsPart& Settings() const { return m_Settings; }
  // The window as the application core, the entry actions and the filter
  // element commands see it (tcSectionWindowOps, tiActionWindow,
  // tiFilterWindow).
  CSectionOps& Ops() { return m_Ops; }
  const CSectionOps& Ops() const { return m_Ops; }
  // Every part, in the order they were made (tSectionPart).
  std::vector<CSectionPart*> Parts();

 private:
  // The window's own commands: its pages' keys and the entry list's width.
  static void DeclareCommands(tcCommandDeclarations& d);
  // The entry list's context menu and the window's one binding of the
  // section commands chosen in it (its pop-up menus, its toolbar, its keys).
  void BindCommands();
  void CreateSidePanel();
  void CreateNotebook();
  // Brings the search page (the notebook's third) to the front; false
  // when the notebook has none.
  bool ShowSearchPage();
  void OnNotebookRightClick(wxMouseEvent& event);
  static void WindowEventHandler(tcEvent* evt, void* owner, void* p1, void* p2);

  wxPanel* m_pSidePanel = nullptr;
  tcProperties::tListenerHandle m_hOptionListener = nullptr;
  wxNotebook* m_pNotebook = nullptr;
  bool m_bPagesDeferred = false;
  bool m_bMakingPages = false;
  std::unique_ptr<tcInterface> m_pSectionInterface;

  // The model and the idle pass outlive the parts that follow them.
  // The slots the selection is published in; the selected section is told
  // as one of them.
  std::shared_ptr<std::vector<tcSection>> m_pSlots;
  tcSectionModel m_Model;
  tcSignal<> m_IdlePass;
  CSectionSashes m_Sashes{*this, m_Tree, m_Preview, m_Corpus};
  CEntryListPart m_Entries{*this, m_Attributes, m_Tree, [this] { return m_Sashes.SidePanelWidth(); },
                          [this] { m_Refresh.DoIdleWork(); }};
  CTagsPart m_Tags{*this, m_Preview, m_Statistics};
  CSearchPart m_Search{*this, m_Filters, [this] { MakeDeferredPages(); }, [this] { return ShowSearchPage(); }};
  CFilterPart m_Filters{*this, m_Attributes, m_Preview, m_Ops};
  CQuickFilterPart m_QuickFilters{*this, m_Filters, m_Search};
  CBilingualPart m_Bilingual{*this, m_Preview};
  CErrorCheckPart m_ErrorCheck{*this, m_Search, [this] { ShowSearchPage(); }};
  CIndexByPart m_IndexBy{*this};
  CSnapshotPart m_Snapshots{*this, m_Preview, m_QuickFilters, m_EntryEdit};
  CPreviewPart m_Preview{*this,          m_Tree,    m_Attributes, m_Snapshots, m_Statistics, m_Filters,
                        m_PreviewTools, [this] { return m_Sashes.IsPreviewBeside(); }};
  CPreviewToolsPart m_PreviewTools{*this, m_Preview, m_Snapshots};
  CAttributesPart m_Attributes{*this, m_EntryEdit, m_Tree,
                               {[this] { return GetNotebookAsMade(); }, [this] { return GetNotebook(); },
                                [this](wxWindow* page) { SetSelectedTab(page, false); },
                                [this] { return m_Sashes.IsPreviewBeside(); }}};
  CTreePart m_Tree{*this, m_Preview, [this] { UpdateLayout(); }};
  CEntryEditPart m_EntryEdit{*this, m_Attributes, m_Entries, m_Preview};
  CCorpusPart m_Corpus{*this, [this] { MakeDeferredPages(); }, [this](wxWindow* page) { SetSelectedTab(page, false); }};
  CRefreshPart m_Refresh{*this, m_IdlePass};
  CStatisticsPart m_Statistics{*this, m_Preview, [this](tcFilter* f) { m_Filters.ApplyNewUserFilter(f); }};
  CSettingsPart m_Settings{*this, [this] { MakeDeferredPages(); }};
  CSectionOps m_Ops{*this,
                    {m_Tags, m_Filters, m_EntryEdit, m_Search, m_Statistics, m_Attributes, m_Tree, m_Preview, m_Snapshots},
                    [this](const std::wstring& link) { return DispatchLink(link, false); }};
};

// Flips the XML edit control of the switches and sets it up in every
// section window.
void tToggleXMLEditControl(tsCoreSwitches& switches);

// The window id of a section's window: SectionId(ID_SECTION_FIRST) plus the
// section's index (the first id for a window on the document root); a section
// from kSectionWindowIds on gets an id of its own from wxWidgets.
int tSectionWindowID(const tcNode* node);
