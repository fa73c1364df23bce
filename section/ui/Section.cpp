#include "section/ui/Section.h"
#include "fendcore/base/UserText.h"

#include <wx/stdpaths.h>

#include "common/CommandRegistry.h"
#include "common/ParserMatches.h"
#include "corpus/ConversionManager.h"
#include "section/ui/FilterPane.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/SearchPane.h"
#include "network/ServerManagement.h"
#include "common/CommandIds.h"
#include "common/DatasourceSettings.h"
#include "common/Services.h"

#include <algorithm>
#include <functional>

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/eventfilter.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sashwin.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/stopwatch.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/wupdlock.h>

#include "app/Controller.h"
#include "app/DocController.h"
#include "common/HtmlPages.h"
#include "app/LinkCommands.h"
#include "app/Options.h"
#include "app/ParserSearch.h"
#include "app/Privileges.h"
#include "app/Preferences.h"
#include "preview/ui/PreviewAreaController.h"
#include "app/RecentDocuments.h"
#include "common/DocHelpers.h"
#include "common/RequestLoad.h"
#include "common/StyleLookups.h"
#include "common/UsageLog.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/System.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/ui/ColourUI.h"
#include "fendcore/render/Render.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "fendcore/settings/Config.h"
#include "fendcore/sort/SortedEntry.h"
#include "fendcore/words/WordParser.h"
#include "common/ui/HtmlProvider.h"
#include "editing/ui/AttrPaneFocus.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "app/InterfaceFonts.h"
#include "section/AutoSortElement.h"
#include "common/ParserMatches.h"
#include "section/SectionLayout.h"
#include "section/ui/SectionInterface.h"
#include "section/ui/ZVListCtrl.h"

namespace {

const wchar_t* kSectionGroup = L"/UserInterface/Section";

using loc::TrPlatform;


}  // namespace

int CSection::s_nSuppressAttributeRebuild = 0;

wxBEGIN_EVENT_TABLE(CSection, CZVWindow)
  EVT_SIZE(CSection::OnSize)
  EVT_IDLE(CSection::OnIdle)
wxEND_EVENT_TABLE()

// ---------------------------------------------------------------- construction

CSection::CSection(wxWindow* parent, wxWindowID id, tcDocument* doc, tcNode* sectionNode)
    : CZVWindow(parent, id, wxDefaultPosition, wxDefaultSize, 0) {
  tcDebugContext scope("CSection::CSection");
  Bind(wxEVT_MENU, &CSection::OnNotebookPage, this, SectionId(ID_NOTEBOOK_PAGE0), SectionId(ID_NOTEBOOK_PAGE_LAST));
  Bind(wxEVT_MENU, &CSection::OnEntryListWidthDec, this, SectionId(ID_ENTRYLIST_WIDTH_DEC));
  Bind(wxEVT_MENU, &CSection::OnEntryListWidthInc, this, SectionId(ID_ENTRYLIST_WIDTH_INC));
  Bind(wxEVT_SASH_DRAGGED, &CSection::OnSashEvent, this, SectionId(ID_PREVIEW_SASH), SectionId(ID_EDITPANELS_SASH));
  // Script values of the window fail once it is gone.
  tcLiveObjects::Register(this, tLiveDocWindow);
  wxStopWatch loadWatch;

  m_pDoc = doc;
  if (!doc) tAssert("Section", 418, "pDoc");
  m_bTermbase = tIsTermDocument(doc);
  tApp()->Switches().nFormattedExporter = m_bTermbase ? 2 : 0;

  tcOptions* opt = tOptions();
  tApp()->Switches().bTermSynonymsAsXRefs = opt->GetBool(L"/TermDisplay", L"SynonymsAsXRefs", tApp()->Switches().bTermSynonymsAsXRefs);
  m_dPreviewWidth = tRepairStoredPreviewWidth(opt->GetDouble(kSectionGroup, L"PreviewWidth", 0.55));
  m_dEditPanelsHeight = tRepairStoredEditHeight(opt->GetDouble(kSectionGroup, L"EditPanelsHeight", 0.6));

  m_pNode = sectionNode;
  m_bSectionNode = sectionNode && sectionNode->IsKindOfClass(NODE_SECTION);
  m_pSelectedEntry = nullptr;
  PublishSelection();
  m_Entries.SetSortByAttribute(nullptr);
  m_bPreviewBeside = false;

  m_pPreviewSash = new wxSashWindow(this, SectionId(ID_PREVIEW_SASH), wxDefaultPosition, wxDefaultSize,
                                    wxSW_3D | wxCLIP_CHILDREN, wxT("sashWindow"));
  m_pPreviewSash->SetExtraBorderSize(m_pPreviewSash->GetExtraBorderSize() + 2);
  m_pPreviewSash->SetSashVisible(wxSASH_LEFT, true);

  tInitSectionFormat(m_Settings.format);
  m_Settings.bShowHeadwordPreview = false;
  auto strip = [](const char* key) { return tStripMenuCodes(g_LocEngine.FindTranslation(key)); };
  m_CommandDescriptions = {
      {L"layout/toggle_columns_mode",
       L"Toggle terminology column layout mode, where each language is displayed in a new column (or in a "
       L"multi-column table when exporting)"},
      {L"preview_area/config_menu", L"Display the Preview Area local-user-configuration menu"},
      {L"preview_area/ShowDocumentInfo", L"Document information and statistics"},
      {L"preview_area/toggle_multiple_style_sets_columns_view",
       L"Toggle Preview Area mode in which all style-sets are displayed at once in columns"},
      {L"preview_area/toggle_spellchecking",
       L"Toggle spellchecking in Preview Area [requires appropriate spellcheckers to be installed in your user "
       L"Plugins/Extensions folder]"},
      {L"preview_area/ToggleDuplicateFinder", L"Toggle Nomyra Duplicate Finder [beta]"},
      {L"preview_area/print", L"Print Preview Area contents"},
      {L"preview_area/ToggleNotes", strip("EXPORT_SHOW_NOTES")},
      {L"preview_area/ToggleSelectedEntryOnly", strip("MENU_FORMAT_PREVIEWSELECTEDONLY")},
      {L"preview_area/toggle_show_usernames", strip("FORMAT_SHOW_USERNAMES")},
      {L"preview_area/toggle_show_timestamps", strip("EXPORT_SHOW_TIMESTAMPS")},
      {L"treeview_button_miniconfig", L"Change local user Tree-View-related settings"},
      {L"title_treeview",
       L"The Tree View is where most editing of an entry's structure takes place (e.g. add/remove/re-order "
       L"elements). Right-click on nodes for editing options."}};
  m_Settings.nMaxPreviewEntries = 100;
  LoadPerDatasourceSettings();
  // A termbase's lists show its first language's terms until the user
  // picks another index.
  if (m_bTermbase && !tGetIndexBy() && (!m_bSectionNode || m_pNode->FindOurIndex() == 0)) {
    tSetIndexByOfDocument(m_pDoc, tDefaultIndexBy(m_pDoc));
  }

  m_nSidePanelWidth = tRepairStoredSidePanelWidth(static_cast<int32_t>(opt->GetInt(kSectionGroup, L"SidePanelWidth", kDefaultSidePanelWidth)));
  CreateSidePanel();
  m_pSelectedNode = nullptr;
  PublishSelection();
  m_Tree.Create();
  CreateNotebook();

  tcLog::LogStr("<CreatePreviewWindow>");
  m_Preview.CreatePanel(m_pPreviewSash);
  CreateStatisticsView();

  tcLog::LogStr("<SetupAccelerators>");
  wxAcceleratorEntry acc[14];
  for (int i = 0; i < 7; ++i) acc[i].Set(wxACCEL_NORMAL, WXK_F1 + i, SectionId(ID_NOTEBOOK_PAGE0) + i);
  acc[7].Set(wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT, WXK_LEFT, SectionId(ID_ENTRYLIST_WIDTH_DEC));
  acc[8].Set(wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT, WXK_RIGHT, SectionId(ID_ENTRYLIST_WIDTH_INC));
  acc[9].Set(wxACCEL_ALT, WXK_HOME, frameid::kEntryFirst);
  acc[10].Set(wxACCEL_ALT, WXK_LEFT, frameid::kEntryPrevious);
  acc[11].Set(wxACCEL_ALT, WXK_RIGHT, frameid::kEntryNext);
  acc[12].Set(wxACCEL_ALT, WXK_END, frameid::kEntryLast);
  // The entry script is a section command of the registry; moving through
  // the list the main window's Entry commands.
  const tsCommand* entryScript = tCommands().Find(std::string("entry.run_script"));
  acc[13].Set(wxACCEL_CTRL | wxACCEL_ALT, WXK_F8, entryScript ? entryScript->id : wxID_NONE);
  SetAcceleratorTable(wxAcceleratorTable(14, acc));
  tcLog::LogStr("<AdjustWindowStyles>");
  SetWindowStyle(GetWindowStyle() | wxWANTS_CHARS);

  if (tGetIndexBy() && m_bSectionNode) {
    tcLog::LogStr("<SortByRequestLoadAll>");
    m_Entries.SetSortByAttribute(tGetIndexBy());
    tRequestLoadAll(static_cast<tcLanguage*>(m_pNode), false);
  }
  tcLog::LogStr("Section::Section:<RefreshEverything>");
  RefreshEverything();
  tcLog::LogStr("Section::Section:</RefreshEverything>");

  m_hOptionListener =
      opt->AddChangeListener([this](const tcVar& var, const std::wstring& value) { OnOptionChanged(var, value); });
  m_pNotebook->Bind(wxEVT_RIGHT_UP, &CSection::OnNotebookRightClick, this);
  m_EntryEdit.BindEvents();
  m_Commands.BindEvents();
  tApplySectionTabImages(m_pNotebook);
  m_Filters.RebuildAllFilters();
  m_Filters.GetPane()->UpdateFilterControls();
  m_Search.RefreshResultsHTML();
  OnPrivilegesChanged();
  OnFontsChanged();
  RegisterEventHandlers();

  tcLog::LogStr("<LoadSelection>");
  m_Entries.LoadSelection();
  tcLog::LogStr("</LoadSelection>");
  tcLog::Log(L"[Load time] General: %d ms", static_cast<int>(loadWatch.Time()));
}

void CSection::CreateSidePanel() {
  m_pSideSash = new wxSashWindow(this, SectionId(ID_SIDEPANEL_SASH), wxDefaultPosition, wxDefaultSize,
                                 wxSW_3D | wxCLIP_CHILDREN, wxT("sashWindow"));
  m_pSideSash->SetExtraBorderSize(m_pSideSash->GetExtraBorderSize() + 2);
  m_pSideSash->SetSashVisible(wxSASH_RIGHT, true);
  m_pSidePanel = new wxPanel(m_pSideSash, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);

  wxButton* newEntry = new wxButton(m_pSidePanel, SectionId(ID_NEWENTRY), TrPlatform("SECTION_ENTRY_NEW"), wxPoint(0, 0));
  wxButton* deleteEntry = nullptr;
  if (tOptions()->GetBool(kSectionGroup, L"ShowDeleteEntryButton", true))
    deleteEntry = new wxButton(m_pSidePanel, SectionId(ID_DELETEENTRY), TrPlatform("SECTION_ENTRY_DELETE"));
  m_Entries.CreateControls(m_pSidePanel);

  wxListCtrl* bilingualRefs = m_Bilingual.CreateList(m_pSidePanel);
  m_Entries.CreateRecentList(m_pSidePanel);

  wxBoxSizer* s = new wxBoxSizer(wxVERTICAL);
  const int lr = wxEXPAND | wxLEFT | wxRIGHT;
  s->Add(newEntry, 0, lr, 1);
  if (deleteEntry) s->Add(deleteEntry, 0, lr, 1);
  if (bilingualRefs) s->Add(bilingualRefs, 0, lr, 1);
  s->Add(new wxStaticText(m_pSidePanel, wxID_ANY, wxT("Quick-search (Esc):")), 0, lr, 1);
  s->Add(m_Entries.GetQuickSearch(), 0, lr, 1);
  s->Add(new wxStaticText(m_pSidePanel, wxID_ANY, wxT("Entry List: (Esc, Tab)")), 0, wxLEFT | wxRIGHT, 1);
  s->Add(m_Entries.GetEntryList(), 8, wxEXPAND | wxALL, 1);
  s->Add(new wxStaticText(m_pSidePanel, wxID_ANY, wxT("Recent Entries:")), 0, lr, 1);
  s->Add(m_Entries.GetRecentList(), 0, wxEXPAND | wxALL, 1);
  m_pSidePanel->SetSizer(s);
}

void CSection::CreateNotebook() {
  m_pEditSash = new wxSashWindow(this, SectionId(ID_EDITPANELS_SASH), wxDefaultPosition, wxDefaultSize,
                                 wxSW_3D | wxCLIP_CHILDREN | wxTAB_TRAVERSAL, wxT("sashWindow"));
  m_pEditSash->SetExtraBorderSize(m_pEditSash->GetExtraBorderSize() + 2);
  m_pEditSash->SetSashVisible(wxSASH_TOP, true);
  wxPanel* panel = new wxPanel(m_pEditSash, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  m_pNotebook = new wxNotebook(panel, SectionId(ID_NOTEBOOK), wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  wxBoxSizer* s = new wxBoxSizer(wxVERTICAL);
  s->Add(m_pNotebook, 1, wxEXPAND | wxALL, 0);
  panel->SetSizer(s);

  m_Attributes.CreatePanes(m_pNotebook);
  m_pNotebook->AddPage(m_Search.CreatePane(m_pNotebook), TrPlatform("F3_SEARCH"), true);
  m_pFormatPane = new CFormat(this, m_pNotebook);
  m_pNotebook->AddPage(m_pFormatPane, TrPlatform("F4_FORMAT"), true);
  m_pNotebook->AddPage(m_Filters.CreatePane(m_pNotebook), TrPlatform("F5_FILTER"), true);
  m_Corpus.Create(m_pNotebook);
  if (m_Attributes.ShouldEnableXML_F7()) m_Attributes.SetupXMLEditControl();
  m_pNotebook->SetSelection(0);
  m_pFormatPane->Init();
}

void tToggleXMLEditControl() {
  tcLog::Log(L"tToggleXMLEditControl");
  tApp()->Switches().bXMLEditControl = !tApp()->Switches().bXMLEditControl;
  for (int i = 0; CZVWindowBase* w = tGetZVWindowOfType(i, 0); ++i)
    if (CSection* s = dynamic_cast<CSection*>(w)) s->Attributes().SetupXMLEditControl();
}




CSection::~CSection() {
  tcDebugContext scope("CSection::~CSection");
  tcLiveObjects::Unregister(this, tLiveDocWindow);
  tSoftAssert(m_nDebugInOnIdle == 0, "Section", 1110, "m_nDebugInOnIdle==0");
  UnregisterEventHandlers();
  // The analyzer's matches may name nodes of this window's entries.
  tClearParserAnalyzerTables();
  m_Filters.ReleaseSectionFilter();
  if (m_hOptionListener) tOptions()->RemoveChangeListener(m_hOptionListener);
  m_Attributes.Release();
  m_Commands.DelToolbar2();
  m_Preview.Destroy();
  m_pStatsView.reset();
  if (m_pDoc && m_bSectionNode && m_pDoc->GetCurrentFilter(SectionIndex())) m_pDoc->SetFilter(SectionIndex(), nullptr);
  m_pSelectedEntry = nullptr;
  m_pSelectedNode = nullptr;
  PublishSelection();
  m_Entries.Rows().Clear();
  tcLog::LogStr("~Section:Delete corpus");
  m_Corpus.Destroy();
  tcLog::LogStr("~Section:Delete snapshots manager");
  tcLog::LogStr("~Section:Cleanup interfaces");
  tcLog::LogStr("~Section:Done");
}

// ---------------------------------------------------------------- window list

void CSection::RefreshControls() { RefreshControls(true, true, false, true); }

void CSection::OnWindowClosing() {
  CZVWindowBase::OnWindowClosing();
  m_Entries.SaveSelection();
}

int CSection::SectionIndex() const {
  int i = (m_bSectionNode && m_pNode) ? m_pNode->FindOurIndex() : 0;
  return i < 0 ? 0 : i;
}

void CSection::OnZVSetFocus() {
  g_App.SetSelectedSection(SectionIndex());
  tcLog::Log(L"Lang::OnZVSetFocus: %d", g_App.nSelectedSection);
}

void CSection::PublishSelection() {
  const size_t i = static_cast<size_t>(SectionIndex());
  if (g_App.aSections.size() <= i) g_App.aSections.resize(i + 1);
  tcSection& slot = g_App.aSections[i];
  if (m_bSectionNode) slot.pLanguage = static_cast<tcLanguage*>(m_pNode);
  slot.pSelectedEntry = m_pSelectedEntry;
  slot.pSelectedNode = m_pSelectedNode;
}

// ---------------------------------------------------------------- layout

void CSection::OnSize(wxSizeEvent& event) {
  UpdateLayout();
  event.Skip();
}

void CSection::UpdateLayout() {
  if (!m_pSideSash) return;
  tsSectionLayoutInput in;
  GetClientSize(&in.clientW, &in.clientH);
  in.numDocWindows = tGetNumZVWindows();
  if (CFrameWindowBase* frame = dynamic_cast<CFrameWindowBase*>(GetParent())) in.frameHasTabs = frame->HasTabStrip();
  in.frameWidth = GetParent() ? GetParent()->GetSize().x : 0;
  in.sidePanelWidth = m_nSidePanelWidth;
  in.previewWidth = m_dPreviewWidth;
  in.editPanelsHeight = m_dEditPanelsHeight;
  in.wasBeside = m_bPreviewBeside;
  in.hasTree = m_Tree.GetTree() != nullptr;
  in.hasTreeHeader = m_Tree.GetHeader() && m_Tree.GetTitle();
  // The header row is as tall as its tallest control (the settings button
  // is taller than the small title): nothing in it is cut off.
  in.treeTitleHeight = m_Tree.GetTitle() ? std::max(m_Tree.GetTitle()->GetBestSize().y, m_Tree.GetHeader()->GetBestSize().y) : 0;
  in.wideToolsWindow = g_Options.WideToolsWindow;
  const tsSectionLayout l = tComputeSectionLayout(in);
  if (l.modeChanged) m_bRefreshPreview = true;
  m_bPreviewBeside = l.beside;
  m_nSidePanelWidth = l.sidePanelWidth;
  m_dPreviewWidth = l.previewWidth;
  m_dEditPanelsHeight = l.editPanelsHeight;
  auto place = [](wxWindow* w, const tsRect& r) {
    if (w) w->SetSize(r.x, r.y, std::max(0, r.w), std::max(0, r.h));
  };
  place(m_pSideSash, l.sidePanel);
  if (l.treeHeaderSet) place(m_Tree.GetHeader(), l.treeHeader);
  if (l.treeSet) place(m_Tree.GetTree(), l.tree);
  place(m_pEditSash, l.notebook);
  place(m_pPreviewSash, l.preview);
  m_Corpus.RequestRelayout();
}

void CSection::SetSidePanelWidth(int width) {
  m_nSidePanelWidth = std::max(20, width);
  tOptions()->SetInt(kSectionGroup, L"SidePanelWidth", static_cast<uint32_t>(m_nSidePanelWidth));
  UpdateLayout();
}

void CSection::OnSashEvent(wxSashEvent& event) {
  if (event.GetDragStatus() == wxSASH_STATUS_OUT_OF_RANGE) return;
  const wxRect r = event.GetDragRect();
  int cw = 0, ch = 0;
  GetClientSize(&cw, &ch);
  double v = 0;
  switch (SectionControlIds().Index(event.GetId())) {
    case ID_PREVIEW_SASH:
      if (!m_bPreviewBeside || !tPreviewWidthFromDrag(r.width, cw, m_nSidePanelWidth, v)) return;
      m_dPreviewWidth = v;
      tOptions()->SetDouble(kSectionGroup, L"PreviewWidth", v);
      break;
    case ID_SIDEPANEL_SASH:
      SetSidePanelWidth(r.width);
      break;
    case ID_EDITPANELS_SASH:
      if (!tEditPanelsHeightFromDrag(r.height, ch, !m_bPreviewBeside, m_Tree.GetTree() != nullptr, v)) return;
      tOptions()->SetDouble(kSectionGroup, L"EditPanelsHeight", v);
      break;
  }
  UpdateLayout();
}

void CSection::OnOptionChanged(const tcVar& var, const std::wstring& value) {
  if (var.GetPath() != kSectionGroup) return;
  const std::wstring& key = var.GetName();
  if (key == L"SidePanelWidth") {
    int w = 0;
    if (tClampSidePanelWidthOption(std::wcstol(value.c_str(), nullptr, 10), w)) m_nSidePanelWidth = w;
  } else if (key == L"PreviewWidth") {
    m_dPreviewWidth = tClampProportionOption(std::wcstod(value.c_str(), nullptr));
  } else if (key == L"EditPanelsHeight") {
    m_dEditPanelsHeight = tClampProportionOption(std::wcstod(value.c_str(), nullptr));
  } else {
    return;
  }
  UpdateLayout();
}

// ---------------------------------------------------------------- refresh

void CSection::RefreshEverything() {
  tcDebugContext scope("CSection::RefreshEverything");
  tcLog::Log(L"CSection::RefreshEverything");
  // The rebuilt list has no selection; the idle pass selects the entry again.
  if (m_pSelectedEntry) m_nDeferredReselect = m_pSelectedEntry->GetID();
  tcLog::Log(L"RefreshEverything:SetSelectedEntry");
  SetSelectedEntry(0, false);
  tcLog::Log(L"RefreshEverything:SetSelectedEntry:Done");
  {
    tcDebugContext inner("RefreshEverythingRebuildLemmaList");
    tcLog::Log(L"RefreshEverything:RebuildLemmaList");
    wxWindowUpdateLocker freeze(m_Entries.GetEntryList());
    m_Entries.RebuildLemmaList();
    tcLog::Log(L"RefreshEverything:RebuildLemmaList:Done");
  }
  tcLog::Log(L"RefreshEverything:RebuildRefCache");
  if (m_bSectionNode) {
    wxStopWatch w;
    static_cast<tcLanguage*>(m_pNode)->RebuildRefCache(true);
    tcLog::Log(L"Section:RebuildRefCache: %d ms [Load time]", static_cast<int>(w.Time()));
  }
  SelectedNodeChanged();
}



void CSection::OnNodeAdded(tcNode* node) {
  tcDebugContext scope("CSection::OnNodeAdded");
  if (!node || !m_pSelectedEntry || !m_pSelectedEntry->FindDescendant(node)) return;
  m_Tree.RecreateLemmaTree();
  if (m_Tree.GetTree()) m_Tree.GetTree()->SelectNode(node);
  SetSelectedNode(node, true);
  m_Attributes.RebuildAttributes(false);
  PreviewRefreshEntryTmp(m_pSelectedEntry, true);
}








void CSection::CheckIfShouldAutoSortElement(tcNode* node) {
  const bool disabled = tOptions()->GetBool(L"/EditOptions", L"DisableAutoSortElements", false);
  if (tCheckIfShouldAutoSortElement(m_pDoc, node, disabled) >= 0) m_Tree.RecreateLemmaTree();
}

void CSection::UpdateSectionUIIfEntryChanged(tcEntry* entry, int code) {
  if (code != 2) return;
  tcDebugContext scope("CSection::UpdateSectionUIIfEntryChanged");
  if (entry && entry == m_pSelectedEntry) {
    SetSelectedNode(entry, true);
    RefreshControls(true, true, true, true);
  }
  if (entry) m_Entries.UpdateLemmaListOnEntryChange(entry);
}

void CSection::RefreshAfterEntryChanged(tcEntry* entry) {
  m_Entries.UpdateLemmaListOnEntryChange(entry);
  if (entry && entry == m_pSelectedEntry) m_Tree.RecreateLemmaTree();
  RefreshPreview();
  m_Entries.RequestListRedraw();
}


// ---------------------------------------------------------------- idle

void CSection::OnIdle(wxIdleEvent& event) {
  // A page query is waiting for its result (its engine runs the event loop
  // meanwhile): the idle work waits for it.
  if (tHtmlViewQueryRunning()) {
    event.RequestMore();
    event.Skip();
    return;
  }
  ++m_nDebugInOnIdle;
  DoIdleWork();
  --m_nDebugInOnIdle;
  event.Skip();
}

void CSection::DoIdleWork() {
  // The list was rebuilt: its selected entry is selected again.
  if (m_nDeferredReselect) {
    const uint32_t id = m_nDeferredReselect;
    m_nDeferredReselect = 0;
    SetSelectedEntry(id, false);
  }
  // An entry changed while the document was locked for writing: it is
  // selected again, unless the user selected another one meanwhile.
  if (m_pLockedReselect) {
    tcEntry* e = m_pLockedReselect;
    m_pLockedReselect = nullptr;
    if (e == m_pSelectedEntry) SetSelectedEntry(e->GetID(), true);
  }
  bool saved = false;
  {
    tcMutexLocker lock(m_Mutex);
    saved = m_bDocumentSaved;
  }
  if (saved) DoUIHandlingForDocumentWasSaved();
  if (m_bRebuildAttributes) {
    tcLog::Log(L"DoAsyncRebuildAttributes");
    m_Attributes.RebuildAttributes(false);
    m_bRebuildAttributes = false;
    tcLog::Log(L"DoAsyncRebuildAttributes:Done");
  }
  if (m_bSectionNode) static_cast<tcLanguage*>(m_pNode)->RebuildRefCache(false);
  if (!m_pNode) return;
  int& countdown = tSectionStartupCountdown();
  if (countdown > 0) {
    // The first idle pass after the windows were made puts the focus in the
    // section the main window selected (a hidden tab's window must not take it).
    if (m_pDoc && countdown == m_pDoc->GetNumSections()) {
      CZVWindowBase* selected = tGetZVWindow(static_cast<uint32_t>(std::max(g_App.nSelectedSection, 0)));
      if (CSection* s = dynamic_cast<CSection*>(selected)) s->SetFocus();
    }
    m_Entries.RedrawAllRows();
    --countdown;
  }
  m_Entries.DoIdleWork();
  m_Corpus.DoIdleWork();
  if (m_Preview.SmartPreviewOn() && !m_bRefreshPreview) m_Preview.RedrawPreviewWidgets();
  if (m_bRefreshPreview) {
    if (m_Preview.GetHtmlView()) {
      CreatePreviewHtml(false, false);
      DisplayHTML(m_sPreviewPage);
      ++m_nPreviewBuilds;
    }
    m_bRefreshPreview = false;
  }
  if (m_pDeferredSoftHighlight) {
    tcDebugContext scope("IdleRefrSoftHighl");
    std::unique_ptr<tcNodeSet> set = std::move(m_pDeferredSoftHighlight);
    if (set->GetNumNodes() > 0) {
      SoftHighlightNode(nullptr, false);
      SoftHighlightNode(set->GetNode(0), false);
    }
  }
  if (!m_pSelectedEntry) {
    m_nWordCount = -1;
  } else if (m_bWordCount) {
    tcDebugContext scope("SecWordCount");
    m_nWordCount = -1;
    m_nWordCount = static_cast<int>(tCountWords(GetEntryAsText(m_pSelectedEntry).ToStdWstring()));
    m_bWordCount = false;
  }
}

// ---------------------------------------------------------------- selection




void CSection::UpdateSelectedEntry(int row, bool force) {
  tcDebugContext scope("CSection::UpdateSelectedEntry");
  if (row >= m_Entries.Rows().GetNum()) row = m_Entries.Rows().GetNum() - 1;
  tcSortedEntry* r = m_Entries.Rows().GetRow(row);
  if (r && !r->GetEntry() && r->GetValNode()) {
    // A row of a TMX, XLIFF or generic XML document: its node is the
    // selection (published nowhere).
    m_pSelectedNode = r->GetValNode();
    m_pSelectedEntry = nullptr;
    m_Tree.RecreateLemmaTree();
    m_Attributes.RebuildAttributes(false);
    m_bRefreshPreview = true;
    if (ZVXMLEditor* editor = m_Attributes.GetXMLEditor()) editor->SetEditNode(m_pSelectedNode, 0);
    return;
  }
  tcEntry* e = r ? r->GetEntry() : nullptr;
  if (e && m_bSectionNode && static_cast<tcLanguage*>(m_pNode)->FindLemmaIndex(e) < 0) {
    kwLogVisibleWarning(L"Something went wrong - entry to select no longer present");
    tSoftAssert(false, "Section", __LINE__, "m_pLanguage->FindLemmaIndex(pEntryToSelect)>=0");
    e = nullptr;
    row = -1;
  } else if (r && !e) {
    tMessageBox(L"Could not find entry. The entry may have been deleted, or the database may need to be "
                   L"checked with the database adminstration tool.",
                   L"Error");
    force = true;
    row = -1;
  }
  const bool work = m_bStatisticsPage || force || e != m_pSelectedEntry || e != m_pSelectedNode ||
                    m_pSelectedEntry != m_pSelectedNode;
  if (!work) return;
  // The node's change rebuilds the attribute panes; without one they are
  // rebuilt with the other controls.
  const int rebuildsBefore = m_Attributes.GetAttributeRebuildCount();
  if (row < 0 || !e || !tRequestLoad(e)) {
    tcDebugContext deselect("Deselect");
    m_pSelectedEntry = nullptr;
    PublishSelection();
    SetSelectedNode(nullptr, true);
  } else {
    const bool changed = e != m_pSelectedEntry;
    m_bStatisticsPage = false;
    m_pSelectedEntry = e;
    if (tcFilterParser* analyzer = tControllerParserAnalyzer()) tComputeParserAnalyzerMatches(analyzer, e);
    PublishSelection();
    if ((force || changed) && m_pSelectedNode == e) m_pSelectedNode = nullptr;
    SetSelectedNode(e, true);
    m_Entries.AddEntryToMRU(e);
  }
  tcDebugContext refresh("CSection::RefreshControls");
  m_bWordCount = true;
  RefreshControls(true, true, m_Attributes.GetAttributeRebuildCount() == rebuildsBefore, true);
}

void CSection::DropSelectedEntry() {
  m_pSelectedEntry = nullptr;
  PublishSelection();
}

void CSection::SelectEntryAgain(uint32_t id) {
  m_nDeferredReselect = 0;
  SetSelectedEntry(id, false);
}

void CSection::SetSelectedEntry(uint32_t id, bool force) {
  tcLog::Log(L"CSection::SetSelectedEntry(%d)", static_cast<int>(id));
  if (id == 0) {
    UpdateSelectedEntry(-1, force);
    return;
  }
  if (!m_bSectionNode) return;
  tcLanguage* section = static_cast<tcLanguage*>(m_pNode);
  int row = -1;
  for (int i = 0; i < m_Entries.Rows().GetNum() && row < 0; ++i) {
    tcEntry* e = m_Entries.Rows().GetRow(i)->GetEntry();
    if (e && e->GetID() == id) row = i;
  }
  if (row < 0) {
    tcEntry* e = section->FindEntryByID(id);
    if (!e || !m_pDoc->GetCurrentFilter(SectionIndex())) return;
    row = m_Entries.InsertEntryIntoList(e);
    force = true;
  }
  m_Entries.SetListSelection(row);
  UpdateSelectedEntry(row, force);
}

void CSection::SetSelectedNode(tcNode* node, bool emit) {
  tcDebugContext scope("CSection::SetSelectedNode");
  if (node == m_pSelectedNode) return;
  if (m_pDoc && !m_pDoc->DocumentTypeIs(L"TMX") && node && tGetNodeEntry(node) != m_pSelectedEntry) {
    m_pSelectedNode = nullptr;
    return;
  }
  m_pSelectedNode = node;
  PublishSelection();
  if (ZVXMLEditor* editor = m_Attributes.GetXMLEditor()) editor->SetEditNode(node, 0);
  if (emit) {
    Evt_CLang_SelectedNodeChanged.Trigger(this, node);
    SelectedNodeChanged();
  }
}

void CSection::SelectedNodeChanged() {
  tcDebugContext scope("CSection::SelectedNodeChanged");
  if (wxWindow* del = FindWindow(SectionId(ID_DELETEENTRY))) del->Enable(m_pSelectedEntry && tCanDeleteEntries(m_pDoc));
  // The panes show the new node (their editing controls follow the rights).
  if (s_nSuppressAttributeRebuild > 0) {
    tcLog::Log(L"Suppressing RebuildAttributes (ZVXMLEDITOR_DELETED_FROM_TIMER_WORKAROUND activating)");
    m_bRebuildAttributes = true;  // at the next idle time, once the node has gone
  } else {
    m_Attributes.RebuildAttributes(false);
  }
  tcOptions* opt = tOptions();
  const bool noHighlights = opt && opt->GetBool(L"/Preview", L"NoPreviewHighlights", false);
  if (!g_Options.HighlightSelected || !m_pSelectedNode || noHighlights) return;
  if (!m_Preview.EditPreviewOn() || g_Options.PreviewSelectedSubtree)
    m_Preview.PreviewRefreshEntry(m_pSelectedEntry);
  else if (m_Preview.GetArea())
    m_Preview.GetArea()->SetFocusNode1(m_pSelectedNode);
}

void CSection::SoftHighlightNode(tcNode* node, bool deferred) {
  tcDebugContext scope("CSection::SoftHighlightNode");
  if (!m_Preview.GetArea()) return;
  tcOptions* opt = tOptions();
  if (!node || (opt && opt->GetBool(L"/Preview", L"NoPreviewHighlights", false))) {
    m_Preview.GetArea()->SetSoftFocusNode(nullptr);
    return;
  }
  if (deferred) {
    m_pDeferredSoftHighlight.reset(new tcNodeSet);
    m_pDeferredSoftHighlight->AddNode(node);
    return;
  }
  m_Preview.GetArea()->SetSoftFocusNode(node);
}

bool CSection::SetNodeSelection(tcEntry* entry, tcNode* node, uint32_t attrID, bool focusAttribute,
                                bool focusWindow) {
  tcDebugContext scope("CSection::SetNodeSelection");
  if (entry && entry != m_pSelectedEntry) {
    // Entries can vanish while one is selected (a remote delete).
    tcNodeSet watch;
    watch.AddNode(entry);
    if (node) watch.AddNode(node);
    SetSelectedEntry(entry->GetID(), false);
    if (watch.NodeNotInSet(entry)) {
      tcLog::Log(L"Warning: SetNodeSelection:Entry dangling after SetSelectedEntry() - probably remotely deleted?");
      tcLog::Log(L"CSection::SetSelectedEntry(%d)", 0);
      UpdateSelectedEntry(-1, true);
      return false;
    }
    if (node && node != entry && watch.NodeNotInSet(node)) {
      tcLog::Log(L"Warning: SetNodeSelection:Node dangling after SetSelectedEntry() - probably remotely deleted?");
      return false;
    }
  }
  if (node) {
    SetSelectedNode(node, true);
    if (m_Tree.GetTree()) {
      // The node's row in the entry tree (a lone text child has none: its parent's).
      wxTreeItemId item = m_Tree.GetTree()->FindItemForNode(node);
      tcNode* parent = node->GetParent();
      if (!item.IsOk() && node->IsClass(NODE_TEXTNODE) && parent && parent->GetNumChildren() == 1)
        item = m_Tree.GetTree()->FindItemForNode(parent);
      if (item.IsOk()) m_Tree.GetTree()->SelectItem(item);
    }
    tcAttribute* attr = (attrID && node->GetElement()) ? node->GetElement()->FindAttributeByID(attrID) : nullptr;
    if (focusAttribute || focusWindow) {
      if (!attr)
        m_Attributes.SetFocusToAttributesWindow(node, false);
      else if (focusAttribute)
        m_Attributes.SetFocusToAttribute(node, attr);
    }
  }
  return true;
}

void CSection::SelectedEntryHasChanged(bool flag) {
  tcDebugContext scope("CSection::SelectedEntryHasChanged");
  if (!m_pSelectedEntry) return;
  m_pSelectedEntry->SetChanged(true, flag);
  m_Entries.UpdateLemmaListOnEntryChange(m_pSelectedEntry);
  RefreshPreview();
  if (m_pDoc) m_pDoc->SetDirty();
}

void CSection::SelectedNodeHasBeenDeleted() {
  tcDebugContext scope("CSection::SelectedNodeHasBeenDeleted");
  SetSelectedNode(nullptr, true);
  SelectedEntryHasChanged(true);
}

void CSection::ShowStatistics(bool extended) {
  if (!m_Preview.GetHtmlView()) return;
  if (m_bSectionNode && tRequestLoadAll(static_cast<tcLanguage*>(m_pNode), true) <= 0) return;
  wxBusyCursor busy;
  m_bStatisticsPage = true;
  CreatePreviewHtml(true, extended);
  DisplayHTML(m_sPreviewPage);
}

void CSection::OnDocumentSaved() {
  tcMutexLocker lock(m_Mutex);
  m_bDocumentSaved = true;
}

void CSection::ApplySettingsChange_AttributesWindow() {
  m_Attributes.ReloadSettings();
  m_Attributes.RebuildAttributes(false);
  m_Tree.RecreateLemmaTree();
  RefreshPreview();
  m_Entries.RequestListRedraw();
}

void CSection::ApplySettingsChange_TreeView() {
  if (m_Tree.GetTree()) m_Tree.GetTree()->ReinitTreeView();
  m_Tree.RecreateLemmaTree();
  RefreshPreview();
  m_Entries.RequestListRedraw();
}

tcNode* CSection::GetCurrentNodeForCommands() const {
  return (m_pDoc && tDocIsGenericXML(m_pDoc)) ? m_pSelectedNode : m_pSelectedEntry;
}

wxString CSection::GetSelectedEntryTerm() const {
  if (!m_pSelectedEntry) return wxString();
  if (m_bTermbase) {
    tcAttribute* a = tGetIndexBy();
    if (!a || !a->GetOwnerElement()) return wxString();
    tcNode* n = tGetFirstNodeOfTypeInTree(m_pSelectedEntry, a->GetOwnerElement()->GetID());
    return n ? wxString(tMarkupToUserText(n->GetAttributeDisplayAsString(a), teUserText::Line)) : wxString();
  }
  return wxString(tMarkupToUserText(m_pSelectedEntry->GetLemmaSignL(), teUserText::Line));
}




void CSection::OnEntryListWidthDec(wxCommandEvent&) {
  tLogUiUsage("CSection::OnEntryListWidthDec");
  if (m_nSidePanelWidth > 20) SetSidePanelWidth(m_nSidePanelWidth - 1);
}

void CSection::OnEntryListWidthInc(wxCommandEvent&) {
  tLogUiUsage("CSection::OnEntryListWidthInc");
  SetSidePanelWidth(m_nSidePanelWidth + 1);
}

// ---------------------------------------------------------------- recent entries







// ---------------------------------------------------------------- quick search







// ---------------------------------------------------------------- focus














void CSection::SetSelectedTab(wxWindow* page, bool focus) {
  for (size_t i = 0; i < m_pNotebook->GetPageCount(); ++i)
    if (m_pNotebook->GetPage(i) == page) m_pNotebook->SetSelection(i);
  if (focus) m_pNotebook->SetFocus();
}

void CSection::OnNotebookPage(wxCommandEvent& event) {
  const int page = event.GetId() - SectionId(ID_NOTEBOOK_PAGE0);
  if (page < 0 || page >= static_cast<int>(m_pNotebook->GetPageCount())) return;
  m_pNotebook->SetSelection(static_cast<size_t>(page));
  if (page == 0) m_pNotebook->SetFocus();
  if (page == 2) m_Search.OnPageSelected();
  m_Corpus.OnPageSelected(m_pNotebook->GetPage(static_cast<size_t>(page)));
}

void CSection::OnNotebookRightClick(wxMouseEvent& event) {
  long flags = 0;
  const int page = m_pNotebook->HitTest(event.GetPosition(), &flags);
  if (!(flags & wxBK_HITTEST_ONITEM) && !(flags & wxBK_HITTEST_NOWHERE)) return;
  wxMenu menu;
  if (page >= 0 && page < 7) {
    menu.Append(SectionId(ID_NOTEBOOK_PAGE0) + page, wxT("Select tab"), wxT("Select this tab"));
    menu.AppendSeparator();
  }
  menu.Append(wxID_CANCEL, wxT("Cancel"));
  PopupMenu(&menu);
}

// ---------------------------------------------------------------- format

void CSection::LoadPerDatasourceSettings() {
  tLoadSectionSettings(m_pDoc, m_pNode, m_Settings);
  tSearchFlagsToContext(m_Settings, m_Search.GetContext());
}

void CSection::SavePerDatasourceSettings() {
  tSearchFlagsFromContext(m_Search.GetContext(), m_Settings);
  tSaveSectionSettings(m_pNode, m_Settings);
}

void CSection::OnFormatSettingsChanged() {
  m_Commands.UpdateToolbar2Status();
  SavePerDatasourceSettings();
  m_Tree.RecreateLemmaTree();
  RefreshPreview();
}

void CSection::DoSortBy(const std::wstring& text) {
  wxBusyCursor busy;
  if (m_bSectionNode && tRequestLoadAll(static_cast<tcLanguage*>(m_pNode), true) <= 0) return;
  m_Entries.SetSortByAttribute(m_pDoc ? tSortByAttributeFromChoice(m_pDoc->GetDTD(), text) : nullptr);
  RefreshEverything();
}

// ---------------------------------------------------------------- preview

tsPreviewContext CSection::MakePreviewContext() const {
  tsPreviewContext c;
  c.doc = m_pDoc;
  c.windowNode = m_pNode;
  c.sectionNode = m_bSectionNode;
  c.selectedEntry = m_pSelectedEntry;
  c.selectedNode = m_pSelectedNode;
  c.parserAnalyzer = tControllerParserAnalyzer();
  c.rows = &m_Entries.Rows();
  c.currentRow = m_Entries.GetCurrentEntryListIndex();
  // Rows sorted by the index-by attribute reach their entry through a value
  // node (a termbase's synonyms are written as cross-references).
  c.indexBy = tGetIndexBy();
  c.format = &m_Settings.format;
  c.showHeadwordPreview = m_Settings.bShowHeadwordPreview;
  tGetServerStatusInfo(c.serverStatus);
  c.stressTesting = tIsStressTestRunning();
  c.maxPreviewEntries = m_Settings.nMaxPreviewEntries;
  c.termbase = m_bTermbase;
  c.besideTools = m_bPreviewBeside;
  c.screenHeight = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
  c.tags = &m_Tags.Set();
  c.snapshots = m_Snapshots.GetSnapshots();
  c.io = g_App.GetCurrentIO();
  c.multiUser = (GetIOFlags(c.io) & IOFLAG_NETWORK) != 0;
  c.backupsFolder = g_Options.BackupFolder;
  c.dataFolder = g_AppFolders.sDataPath;
  m_Preview.FillPreviewViewContext(c);
  c.sw.previewSelectedOnly = g_Options.PreviewSelectedOnly;
  c.sw.previewSelectedSubtree = g_Options.PreviewSelectedSubtree;
  c.sw.underlineLinks = g_Options.UnderlineLinks;
  c.sw.previewAllStyleSets = g_Options.PreviewAllStyleSets;
  c.sw.clickToSelect = g_Options.ClickToSelect;
  c.sw.wideToolsWindow = g_Options.WideToolsWindow;
  c.sw.showAll = g_Options.ShowAll;
  c.sw.fanouts = g_Options.ViewFanouts;
  c.sw.showTagged = g_Options.ShowTagged;
  c.sw.highlightUndefinedTEs = g_Options.HighlightUndefinedTEs;
  c.sw.highlightUndefinedEx = g_Options.HighlightUndefinedEx;
  c.sw.highlightDuplicates = g_Options.HighlightDuplicates;
  c.sw.highlightSelected = g_Options.HighlightSelected;
  c.sw.spellCheck = tApp()->Switches().bSpellCheckEnabled;
  c.sectionInterface = tPointerToStringDec(m_Commands.GetSectionInterface());
  c.controllerInterface = tPointerToStringDec(FindNamedInterface("controller"));
  c.indexBy = tGetIndexBy();
  tcOptions* opt = tOptions();
  c.maxRefreshTime = static_cast<int>(opt->GetInt(L"/Preview", L"MaxRefreshTime", 1000));
  c.realTimeErrorChecks = opt->GetBool(L"/Preview", L"RealTimeErrorChecks", true);
  c.showWhitespace = opt->GetBool(L"/Preview", L"ShowWhitespace", false);
  c.multipleStyleSetsColumnView = opt->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false);
  c.showOriginalSnapshot = opt->GetBool(L"/Preview", L"ShowOriginalSnapshot", true);
  c.sw.noPreviewHighlights = opt->GetBool(L"/Preview", L"NoPreviewHighlights", false);
  c.statisticsBody = [this](std::string& page, bool statistics, bool extended) {
    const_cast<CSection*>(this)->Preview_GenerateStats(page, statistics, extended);
  };
  c.snapshotsMode = static_cast<int>(opt->GetInt(L"/UserInterface", L"Snapshots", 0));
  c.canRestore = m_Snapshots.CanRestoreEntries();
  c.headerToolbar = [this](std::string& page) { const_cast<CSection*>(this)->Commands().AppendPreviewHeaderToolbar(page); };
  c.entryErrors = [this](const tcEntry* e, std::vector<tcError>& errors) {
    const_cast<CSection*>(this)->m_Filters.GetEntryProblems(e, errors);
  };
  return c;
}

void CSection::CreateStatisticsView() {
  tcLog::LogStr("<CreateStatisticsView>");
  m_pStatsView.reset(new tcStatisticsView(m_pDoc, [this](const std::string& page) { DisplayHTML(page); }));
  m_pStatsView->m_FriendlyName = [this](uint32_t id) {
    tcDocController* dc = tController() ? tController()->GetDocController(m_pDoc) : nullptr;
    const tcDocDTDInfo* info = dc ? dc->GetDocInfo().GetDocDTDInfo() : nullptr;
    return info ? info->GetFriendlyName(id) : std::wstring();
  };
  m_pStatsView->m_ScreenSize = [](int& width, int& height) {
    width = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    height = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
  };
  m_pStatsView->m_FilterChildParent = [this](int section, tcElement* parent, tcElement* child) {
    if (tcDocController* dc = tController() ? tController()->GetDocController(m_pDoc) : nullptr)
      dc->FilterChildParent(section, parent, child);
  };
}

void CSection::Preview_GenerateStats(std::string& page, bool statistics, bool extended) {
  if (!m_pStatsView) return;
  if (!statistics) {
    StatsViewAppendCommandBar(m_pStatsView.get(), page);
    return;
  }
  wxStopWatch watch;
  tcLanguage* section = m_bSectionNode ? static_cast<tcLanguage*>(m_pNode) : nullptr;
  StatsViewAppendMain(m_pStatsView.get(), page, extended, m_pDoc && m_pDoc->GetNumSections() > 1, m_pNode, section);
  tStrAppend(page, "<p><font size=\"-1\"><i>%s</i></font>",
             tEscapeHTMLUTF8(g_LocEngine.FindTranslation("STATISTICS_HELPMESSAGE")).c_str());
  kwLog(L"STATS: took %.3f s", watch.Time() / 1000.0);
}

bool CSection::CreatePreviewHtml(bool statistics, bool extended) {
  return tCreatePreviewHtml(MakePreviewContext(), statistics, extended, m_sPreviewPage);
}

void CSection::ShowDefaultPreviewPage() {
  tcDebugContext scope("CSection::ShowDefaultPreviewPage");
  CreatePreviewHtml(false, false);
  DisplayHTML(m_sPreviewPage);
  m_bRefreshPreview = false;
}


void CSection::DisplayHTML(const std::string& page) {
  tcDebugContext scope("CSection::DisplayHTML");
  // A page made elsewhere (the other section's linked view) is the page
  // shown now.
  if (&page != &m_sPreviewPage) m_sPreviewPage = page;
  if (m_Preview.GetHtmlView()) m_Preview.GetHtmlView()->SetPage8(page);
}

void CSection::GetEntryHTML(std::string& out, tcEntry* entry, bool bare) {
  tGetEntryHTML(MakePreviewContext(), out, entry, bare);
}

wxString CSection::GetEntryAsText(tcNode* node) const {
  tcDebugContext scope("CSection::GetEntryAsText");
  tcEntry* e = node ? tGetNodeEntry(node) : nullptr;
  return e ? wxString(tEntryAsText(m_pDoc, e, m_Settings.format, SectionIndex())) : wxString();
}

int tSectionWindowID(const tcNode* node) {
  const int index = (node && node->IsKindOfClass(NODE_SECTION)) ? node->FindOurIndex() : 0;
  if (index >= kSectionWindowIds) return wxID_ANY;
  return SectionId(ID_SECTION_FIRST) + (index < 0 ? 0 : index);
}

const CControlIds& SectionControlIds() {
  static const CControlIds ids(ID_SECTION_COUNT);
  return ids;
}

// ---------------------------------------------------------------- batch actions

void CSection::ForgetMovedEntry(tcEntry* entry) {
  if (!InThisSection(entry)) return;
  m_Tags.Untag(entry);
  m_Entries.RemoveRecent(entry);
  m_Entries.RefreshMRUList();
  m_CheckoutChanges.erase(entry);
  m_Entries.LC_EntryPreDelete(entry);
  if (entry == m_pSelectedEntry) {
    m_pSelectedEntry = nullptr;
    PublishSelection();
    SetSelectedNode(nullptr, true);
  }
}
