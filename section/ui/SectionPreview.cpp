// The section window's preview: its HTML view (either engine), the smart
// preview's area controller and widgets, the switches the page reads from
// the window, the preview's own commands, and the page.
#include <wx/panel.h>
#include <wx/sashwin.h>
#include <wx/sizer.h>

#include <wx/settings.h>

#include "fendcore/app/AppContext.h"
#include "app/ControllerCommands.h"
#include "app/Options.h"
#include "common/Modify.h"
#include "fendcore/model/References.h"
#include "section/RefEdit.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/RefEditDialog.h"
#include "preview/Format.h"
#include "app/Preferences.h"
#include "common/HtmlPages.h"
#include "common/RequestLoad.h"
#include "common/ui/HtmlProvider.h"
#include "fendcore/base/Text.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "preview/ui/PreviewAreaController.h"
#include "section/ui/Section.h"
#include "section/ui/SectionPreview.h"
#include "app/ParserSearch.h"
#include "common/EntrySets.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/registry/Interface.h"
#include "network/ServerManagement.h"
#include "common/DocHelpers.h"
#include "common/StyleLookups.h"
#include "fendcore/registry/LiveObjects.h"

wxPanel* CPreviewPart::CreatePanel(wxWindow* parent) {
  tcDebugContext scope("CSection::CreatePreview");
  wxPanel* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
  // The web view is made once the window has been drawn: the list and the
  // tree show without waiting for the web engine.
  m_pHtml = CreateHTMLWindow(panel, &Host(), &CLinksPart::PreviewLinkCallback, nullptr, -1, true);
  wxBoxSizer* s = new wxBoxSizer(wxVERTICAL);
  ReadPreviewSwitches();
  m_pPreviewArea = new CPreviewAreaController;
  m_pPreviewArea->Init(Host().GetDocument(), Host().IsSectionNode() ? static_cast<tcLanguage*>(Host().GetSectionNode()) : nullptr, m_pHtml);
  m_pPreviewArea->refreshEntry = [this](tcEntry* e, tcStyles* styles, const std::string& id) {
    SmartPreview_DoRefreshEntry(e, styles, id);
  };
  m_pPreviewArea->statusMarkers = [this](tcEntry* e) {
    std::string t;
    tGetEntryStatusHTML(MakePreviewContext(), t, e, true);
    return t;
  };
  ConnectPreviewEditing();
  if (m_pHtml) {
    tsPreviewToolbarSlots slots = m_pPreviewArea->ToolbarSlots();
    slots.showTags = [this] { PreviewRefreshEntry(Host().Selection().GetSelectedEntry()); };
    if (wxWindow* bar = tService<tiPreviewToolbars>().Make(panel, m_pHtml->GetWindow(), slots))
      s->Add(bar, 0, wxEXPAND | wxALL, 0);
  }
  panel->SetSizer(s);
  Host().Commands().CreateToolbar2(panel);
  if (m_pHtml) s->Add(m_pHtml->GetWindow(), 1, wxEXPAND | wxALL, 0);
  return panel;
}

void CPreviewPart::ConnectPreviewEditing() {
  tcPreviewEditController* bridge = m_pPreviewArea ? m_pPreviewArea->GetEditController() : nullptr;
  CPreviewViewPage* page = m_pPreviewArea ? m_pPreviewArea->GetPage() : nullptr;
  if (!bridge || !page) return;
  ApplyPreviewEditPreferences();
  page->requestModify = [this, bridge](tcEntry* entry) {
    return tRequestModifyNoOut(Host().GetDocument(), tApp()->GetCurrentIO(), entry, 0, m_pHtml ? m_pHtml->GetWindow() : nullptr,
                               bridge);
  };
  page->elementMenu = [this](tcEntry*, tcNode* node) {
    // The tree's own menu for the node, left of the mouse.
    if (!Host().Tree().GetTree()) return;
    wxPoint at = wxGetMousePosition();
    at.x -= 210;
    Host().Tree().GetTree()->PopupNodeMenuAt(node, at);
  };
  page->editReferences = [this](tcEntry* entry, tcNode* node) {
    if (!node || !node->IsClass(NODE_REFERENCES)) return false;
    int width = 0, height = 0;
    tGetRefEditDialogSize(wxSystemSettings::GetMetric(wxSYS_SCREEN_X), wxSystemSettings::GetMetric(wxSYS_SCREEN_Y),
                          width, height);
    SFormat format;
    tInitSectionFormat(format);
    CDlgRefEdit dlg(nullptr, wxSize(width, height), entry->GetSection(), static_cast<tcReferences*>(node), format);
    dlg.ShowModal();
    if (dlg.m_bChangesMade && entry->GetSection()) entry->GetSection()->RebuildRefCache(false);
    return dlg.m_bChangesMade;
  };
  m_hPreviewNodeSelected = bridge->m_NodeSelected.Connect([this](tcEntry* entry, tcNode* node, uint32_t attrID) {
    if (EditPreviewOn()) Host().Selection().SetNodeSelection(entry, node, attrID, false, true);
  });
  m_hPreviewEntryChanged = bridge->m_EntryChanged.Connect([this](tcEntry* entry) {
    if (EditPreviewOn()) Host().Entries().UpdateLemmaListOnEntryChange(entry);
  });
  m_hPreviewEditRefused = bridge->m_EditRefused.Connect([this](tcEntry* entry) {
    // The page shows an edit the document did not take: draw the entry again.
    if (m_pPreviewArea && entry && !m_pPreviewArea->MarkEntryWidgets(entry->GetID())) Host().Refreshes().RefreshPreview();
  });
}

void CPreviewPart::ApplyPreviewEditPreferences() {
  tcPreviewEditController* bridge = m_pPreviewArea ? m_pPreviewArea->GetEditController() : nullptr;
  if (!bridge) return;
  m_pPreviewArea->SetEditing(EditPreviewOn());
  tcOptions* opt = tOptions();
  bridge->m_bHighlightSelected = tInterfaceOptions().HighlightSelected;
  bridge->m_bNoPreviewHighlights = opt && opt->GetBool(L"/Preview", L"NoPreviewHighlights", false);
}

void CPreviewPart::Destroy() {
  if (tcPreviewEditController* bridge = m_pPreviewArea ? m_pPreviewArea->GetEditController() : nullptr) {
    bridge->m_NodeSelected.Disconnect(m_hPreviewNodeSelected);
    bridge->m_EntryChanged.Disconnect(m_hPreviewEntryChanged);
    bridge->m_EditRefused.Disconnect(m_hPreviewEditRefused);
  }
  delete m_pPreviewArea;
  m_pPreviewArea = nullptr;
  // The view's window goes with this window's children.
  DeleteHTMLWindow(m_pHtml);
}

void CPreviewPart::ReadPreviewSwitches() {
  tcOptions* opt = tOptions();
  m_bSmartPreview = opt && opt->GetBool(L"/Preview", L"SmartPreview", false);
  m_bEditPreview = opt && opt->GetBool(L"/Preview", L"EditPreview", false);
}

void CPreviewPart::FillPreviewViewContext(tsPreviewContext& c) const {
  // The engine of the view this window actually has.
  if (m_pHtml)
    c.htmlEngine = dynamic_cast<CHtmlProviderWX*>(m_pHtml) ? 0 : 2;
  else
    c.htmlEngine = tApp()->Switches().nWebLayoutEngine == 0 ? 0 : 2;
  c.sw.editInPreview = EditPreviewOn();
  c.sw.xmlView = tApp()->Switches().bPreviewShowXML;
  c.sw.xmlTreeView = tApp()->Switches().bPreviewShowXMLTree;
  c.widgets = (m_pPreviewArea && m_pPreviewArea->WidgetsPossible()) ? m_pPreviewArea : nullptr;
  CSection* self = &Host();
  c.selectedEntryInvalidated = [self]() { self->Selection().SetSelectedEntry(0, true); };
}

void CPreviewPart::Reinitialize() {
  tcLog::Log(L"CSection::ReinitializePreviewArea");
  // The smart-preview and edit-in-preview switches may have changed.
  ReadPreviewSwitches();
  if (m_pPreviewArea && Host().IsSectionNode()) m_pPreviewArea->ClearAllObjects();
  ApplyPreviewEditPreferences();
  Host().Refreshes().RefreshPreview();
}

void CPreviewPart::TogglePreviewXML() {
  tApp()->Switches().bPreviewShowXML = !tApp()->Switches().bPreviewShowXML;
  Host().Refreshes().RefreshPreview();
}

void CPreviewPart::TogglePreviewXMLTree() {
  tApp()->Switches().bPreviewShowXMLTree = !tApp()->Switches().bPreviewShowXMLTree;
  Host().Refreshes().RefreshPreview();
}

void CPreviewPart::PreviewRefreshEntry(tcEntry* entry) {
  if (!m_pHtml || !m_pPreviewArea) return;
  Host().Refreshes().RequestWordCount();
  if (!m_bSmartPreview || !m_pHtml->CanRunScripts() || !entry) {
    Host().Refreshes().RefreshPreview();
    return;
  }
  if (!m_pPreviewArea->BlockUpdates()) m_pPreviewArea->MarkEntryWidgets(entry->GetID());
}

void CPreviewPart::RedrawPreviewWidgets() {
  if (m_pPreviewArea) m_pPreviewArea->RedrawMarkedWidgets();
}

void CPreviewPart::SmartPreview_DoRefreshEntry(tcEntry* entry, tcStyles* styles, const std::string& elementID) {
  if (!entry || !Host().GetDocument()) return;
  if (entry != Host().Selection().GetSelectedEntry() && !tRequestLoad(entry)) return;
  tDoEntryRealTimeDuplicateIDCheck(Host().GetDocument(), entry, "SmartPreview_DoRefreshEntry");
  const int current = Host().GetDocument()->GetCurrentStyleSet();
  const int index = styles ? Host().GetDocument()->GetStyleSetIndex(styles) : -1;
  if (index >= 0) Host().GetDocument()->SetCurrentStyleSet(index);
  std::string html;
  tPreviewGenerateEntry(Host().Preview().MakePreviewContext(), html, entry);
  if (g_DebugSwitches.bShowDebugInfo) {
    static int s_nDebugCounter = 0;
    html += "<div id=\"DebugEntry\">[debugcounter=" + std::to_string(s_nDebugCounter++) + "]" +
            tPreviewHighlightedIDsDebug() + "</div>";
  }
  tScriptSetElementContent(m_pHtml, tFromUTF8(elementID).c_str(), html);
  // The entry's markers follow at the next redraw pass.
  if (m_pPreviewArea)
    for (tcWidget* w : m_pPreviewArea->GetEntryWidgets(entry->GetID())) {
      const std::wstring type = w->GetTypeName();
      if (type == L"tcWidgetEntryStatus" || type == L"tcWidgetEntryEditStatus") w->m_bRedraw = true;
    }
  Host().GetDocument()->SetCurrentStyleSet(current);
}

void CPreviewPart::PreviewViewCommand(tePreviewViewCommand command) {
  tcDebugContext scope("CSection::PreviewViewCommand");
  // The web view prints, copies and shows its source; the wxHtmlWindow
  // view has none of these.
  CHtmlProviderWXWebkit* web = dynamic_cast<CHtmlProviderWXWebkit*>(m_pHtml);
  CHtmlWXWebkit* w = web ? web->GetWebWindow() : nullptr;
  if (!w) return;
  switch (command) {
    case tPreviewCopy:
      w->Copy();
      break;
    case tPreviewPrint:
      w->Print();
      break;
    case tPreviewViewSource:
      w->ViewSource();
      break;
    case tPreviewDevTools:
      // The developer tools open from the view's context menu ("Inspect").
      break;
  }
}

// ---------------------------------------------------------------- the page

tsPreviewContext CPreviewPart::MakePreviewContext() const {
  tsPreviewContext c;
  c.doc = Host().GetDocument();
  c.windowNode = Host().GetSectionNode();
  c.sectionNode = Host().IsSectionNode();
  c.selectedEntry = Host().Selection().GetSelectedEntry();
  c.selectedNode = Host().Selection().GetSelectedNode();
  c.parserAnalyzer = tControllerParserAnalyzer();
  c.rows = &Host().Entries().Rows();
  c.currentRow = Host().Entries().GetCurrentEntryListIndex();
  // Rows sorted by the index-by attribute reach their entry through a value
  // node (a termbase's synonyms are written as cross-references).
  c.indexBy = tGetIndexBy();
  c.format = &Host().Settings().GetFormat();
  c.showHeadwordPreview = Host().Settings().Get().bShowHeadwordPreview;
  tGetServerStatusInfo(c.serverStatus);
  c.stressTesting = tIsStressTestRunning();
  c.maxPreviewEntries = Host().Settings().Get().nMaxPreviewEntries;
  c.termbase = Host().IsTermbase();
  c.besideTools = Host().IsPreviewBesideTools();
  c.screenHeight = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
  c.tags = &Host().Tags().Set();
  c.snapshots = Host().Snapshots().GetSnapshots();
  c.io = tApp()->GetCurrentIO();
  c.multiUser = (GetIOFlags(c.io) & IOFLAG_NETWORK) != 0;
  c.backupsFolder = tInterfaceOptions().BackupFolder;
  c.dataFolder = g_AppFolders.sDataPath;
  FillPreviewViewContext(c);
  c.sw.previewSelectedOnly = tInterfaceOptions().PreviewSelectedOnly;
  c.sw.previewSelectedSubtree = tInterfaceOptions().PreviewSelectedSubtree;
  c.sw.underlineLinks = tInterfaceOptions().UnderlineLinks;
  c.sw.previewAllStyleSets = tInterfaceOptions().PreviewAllStyleSets;
  c.sw.clickToSelect = tInterfaceOptions().ClickToSelect;
  c.sw.wideToolsWindow = tInterfaceOptions().WideToolsWindow;
  c.sw.showAll = tInterfaceOptions().ShowAll;
  c.sw.fanouts = tInterfaceOptions().ViewFanouts;
  c.sw.showTagged = tInterfaceOptions().ShowTagged;
  c.sw.highlightUndefinedTEs = tInterfaceOptions().HighlightUndefinedTEs;
  c.sw.highlightUndefinedEx = tInterfaceOptions().HighlightUndefinedEx;
  c.sw.highlightDuplicates = tInterfaceOptions().HighlightDuplicates;
  c.sw.highlightSelected = tInterfaceOptions().HighlightSelected;
  c.sw.spellCheck = tApp()->Switches().bSpellCheckEnabled;
  c.sectionInterface = tPointerToStringDec(Host().Commands().GetSectionInterface());
  c.controllerInterface = tPointerToStringDec(FindNamedInterface("controller"));
  c.indexBy = tGetIndexBy();
  tcOptions* opt = tOptions();
  c.maxRefreshTime = static_cast<int>(opt->GetInt(L"/Preview", L"MaxRefreshTime", 1000));
  c.realTimeErrorChecks = opt->GetBool(L"/Preview", L"RealTimeErrorChecks", true);
  c.showWhitespace = opt->GetBool(L"/Preview", L"ShowWhitespace", false);
  c.multipleStyleSetsColumnView = opt->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false);
  c.showOriginalSnapshot = opt->GetBool(L"/Preview", L"ShowOriginalSnapshot", true);
  c.sw.noPreviewHighlights = opt->GetBool(L"/Preview", L"NoPreviewHighlights", false);
  CSection* window = &Host();
  c.statisticsBody = [window](std::string& page, bool statistics, bool extended) {
    window->Statistics().GenerateStats(page, statistics, extended);
  };
  c.snapshotsMode = static_cast<int>(opt->GetInt(L"/UserInterface", L"Snapshots", 0));
  c.canRestore = Host().Snapshots().CanRestoreEntries();
  c.headerToolbar = [window](std::string& page) { window->Commands().AppendPreviewHeaderToolbar(page); };
  c.entryErrors = [window](const tcEntry* e, std::vector<tcError>& errors) {
    window->Filters().GetEntryProblems(e, errors);
  };
  return c;
}

bool CPreviewPart::CreatePreviewHtml(bool statistics, bool extended) {
  return tCreatePreviewHtml(MakePreviewContext(), statistics, extended, m_sPreviewPage);
}

void CPreviewPart::DisplayHTML(const std::string& page) {
  tcDebugContext scope("CPreviewPart::DisplayHTML");
  // A page made elsewhere (the other section's linked view) is the page
  // shown now.
  if (&page != &m_sPreviewPage) m_sPreviewPage = page;
  if (GetHtmlView()) GetHtmlView()->SetPage8(page);
}

void CPreviewPart::GetEntryHTML(std::string& out, tcEntry* entry, bool bare) {
  tGetEntryHTML(MakePreviewContext(), out, entry, bare);
}

wxString CPreviewPart::GetEntryAsText(tcNode* node) const {
  tcDebugContext scope("CPreviewPart::GetEntryAsText");
  tcEntry* e = node ? tGetNodeEntry(node) : nullptr;
  return e ? wxString(tEntryAsText(Host().GetDocument(), e, Host().Settings().GetFormat(), Host().SectionIndex())) : wxString();
}
