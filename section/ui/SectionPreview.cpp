// The section window's preview: its HTML view (either engine), the smart
// preview's area controller and widgets, the switches the page reads from
// the window, the preview's own commands, and the page.
#include <wx/accel.h>
#include <wx/panel.h>
#include <wx/sashwin.h>
#include <wx/sizer.h>

#include <wx/settings.h>

#include "fendcore/app/AppContext.h"
#include "fendcore/loc/Localisation.h"
#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/HamburgerMenu.h"
#include "app/Options.h"
#include "common/CommandRegistry.h"
#include "common/Modify.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/model/References.h"
#include "section/RefEdit.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/RefEditDialog.h"
#include "preview/Format.h"
#include "app/Preferences.h"
#include "app/ui/CommandMenus.h"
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
#include "preview/PreviewPage.h"
#include "preview/ui/PreviewAreaController.h"
#include "preview/ui/PreviewToolbarService.h"
#include "fendcore/registry/Interface.h"
#include "section/ui/SectionAttributes.h"
#include "section/ui/SectionFilter.h"
#include "section/ui/SectionInterface.h"
#include "section/ui/SectionLinks.h"
#include "section/ui/SectionSnapshots.h"
#include "section/ui/SectionStatistics.h"
#include "section/ui/SectionTree.h"
#include "section/ui/SectionPreview.h"

#include "common/EntryList.h"
#include "section/ui/PreviewTools.h"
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
#include "common/DocumentHelpers.h"
#include "common/StyleLookups.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/words/WordParser.h"
#include "section/SectionModel.h"
#include "section/StructureEvents.h"

// Keeps a section window's preview page in step with the section model and the document. Model
// signals, subscribed here, and document events, sorted in OnDocumentEvent, end in one of two
// requests: a flag asking for the whole page to be rebuilt, or a mark on single widgets of the
// smart preview. DoIdleWork later carries out whichever is due, so a burst of changes costs one
// build. Marking needs the smart preview and a view that runs scripts; otherwise the handlers fall
// back to the rebuild. Page and entry HTML are drawn from a fresh MakePreviewContext. CreatePanel
// makes the view and area controller, and Destroy releases them.
CPreviewPart::CPreviewPart(CSection& host, CTreePart& tree, CAttributesPart& attributes, CSnapshotPart& snapshots,
                           CStatisticsPart& statistics, CFilterPart& filters, CPreviewToolsPart& tools,
                           std::function<bool()> besideTools)
    : CSectionPart(host),
      m_Tree(tree),
      m_Attributes(attributes),
      m_Snapshots(snapshots),
      m_Statistics(statistics),
      m_Filters(filters),
      m_Tools(tools),
      m_BesideTools(std::move(besideTools)),
      m_pPreviewInterface(new tcInterfaceSectionPreview(&host)) {
  // The toolbar the window makes reads these.
  tAddSectionCommands(this, "preview", &DeclareCommands);
  tcSectionModel& model = Model();
  // A new selection changes both the page and the word count, so the count is flagged here as
  // well; Refresh alone does not touch it.
  Follow(model.Selection().EntrySelected, [this](tcEntry*) {
    m_bWordCount = true;
    Refresh();
  });
  // The model says with follow whether the preview should react to this node selection; without it
  // the page keeps its present highlight.
  Follow(model.Selection().NodeSelected, [this](tcNode*, bool follow) {
    if (follow) HighlightSelectedNode();
  });
  Follow(model.List().RowsRebuilt, [this] { Refresh(); });
  Follow(model.Filtering().FilterChanged, [this] { Refresh(); });
  Follow(model.EntryChanged, [this](tcEntry*) { Refresh(); });
  // The node and the attribute are dropped, as an entry is the smallest unit redrawn here. A null
  // entry ends in a full rebuild inside PreviewRefreshEntry.
  Follow(model.ValueChanged, [this](tcEntry* entry, tcNode*, tcAttribute*) { PreviewRefreshEntry(entry); });
  Follow(model.Settings().SettingsChanged, [this](bool format) {
    if (format) Refresh();
  });
  Follow(model.Stale, [this](int views) {
    if (views & kViewPreview) Refresh();
  });
  // The entry narrows the work only for some marks. A snapshot mark rebuilds the page only when it
  // comes without an entry, a check-out counts only for the selected entry, and tags and saves
  // ignore the entry altogether.
  Follow(model.Marks().MarksChanged, [this](const tcEntry* entry, teSectionMark mark) {
    switch (mark) {
      case teSectionMark::Tags: Refresh(); break;
      case teSectionMark::Snapshot:
        if (!entry) Refresh();
        break;
      case teSectionMark::CheckOut:
        if (entry && entry == Model().Selection().SelectedEntry()) MarkWidgetsOrRefresh({L"tcWidgetEntryStatus"});
        break;
      case teSectionMark::Saved: MarkWidgetsOrRefresh({L"tcWidgetEntryEditStatus", L"tcWidgetEntryStatus"}); break;
    }
  });
  FollowEvents({&Evt_NodeModified, &Evt_AttributeModified, &Evt_NodeInserted, &Evt_NodeRemoved,
                &Evt_NodeDeleteFromDoc, &Evt_LinkedViewModeChanged, &Evt_CheckoutHeard});
  // Structure events that have no branch of their own in OnDocumentEvent reach its last one, where
  // tViewsStaleAfter decides whether the preview is affected.
  for (tcEvent* evt : tStructureEvents()) FollowEvents({evt});
  AtIdle([this] { DoIdleWork(); });
}

// Takes back the registration made in the constructor, under the same owner and the same name. The
// area controller and the view are not released here but in Destroy.
CPreviewPart::~CPreviewPart() {
  tRemoveSectionCommands(this, "preview");
}

// The meaning of p1 and p2 depends on the event: the node comes in p2 when it is modified,
// inserted, deleted from the document or heard as checked out, and in p1 for a changed attribute
// or a removed node. Match the argument to the event before adding a branch, because the casts
// from void* check nothing.
void CPreviewPart::OnDocumentEvent(tcEvent* evt, void* p1, void* p2) {
  const tcSectionModel& model = Model();
  tcEntry* selected = model.Selection().SelectedEntry();
  if (evt == &Evt_NodeModified) {
    tcNode* node = static_cast<tcNode*>(p2);
    if (model.InThisSection(node) && model.Selection().SelectedEntryHolds(node)) PreviewRefreshEntry(selected);
  } else if (evt == &Evt_AttributeModified) {
    const tcNode* node = static_cast<tcNode*>(p1);
    // The node may lie anywhere inside the entry, so it is the entry found from it that is
    // compared with the selection. While the model is locked the change is passed over.
    if (node && selected && tGetNodeEntry(node) == selected && !model.Locked()) PreviewRefreshEntry(selected);
  } else if (evt == &Evt_NodeInserted) {
    if (model.Selection().SelectedEntryHolds(static_cast<tcNode*>(p2)) && !model.Locked()) RefreshEntryTmp(selected, true);
  } else if (evt == &Evt_NodeRemoved) {
    if (model.Selection().SelectedEntryHolds(static_cast<tcNode*>(p1))) RefreshEntryTmp(selected, true);
  } else if (evt == &Evt_NodeDeleteFromDoc) {
    tcNode* node = static_cast<tcNode*>(p2);
    if (!model.InThisSection(node)) return;
    // With node rows the selected row is a node within an entry, so only a deletion below that
    // node matters; otherwise the whole selected entry is searched.
    const tcNode* shown = model.NodeRows() ? model.Selection().SelectedNode() : selected;
    if (shown && shown->FindDescendant(node)) RefreshEntryTmp(selected, true);
  } else if (evt == &Evt_CheckoutHeard) {
    // Another session took the check-out of an entry of this section or
    // gave it back: the page's status cells are drawn anew (the page shows
    // the entries after the selected one too).
    tcNode* entry = static_cast<tcNode*>(p2);
    if (entry && model.InThisSection(entry) && !model.Locked()) MarkWidgetsOrRefresh({L"tcWidgetEntryStatus"});
  } else if (evt == &Evt_LinkedViewModeChanged) {
    // The selected window shows the linked views; the others their own page
    // (the windows of each main window apart).
    if (!WindowSelected() && !tApp()->Switches().bLinkedViewMode &&
        !tApp()->Switches().bLinkedViewModeTE)
      Refresh();
  } else if (tViewsStaleAfter(evt) & kViewPreview) {
    // tViewsStaleAfter returns a set of view bits. Only the preview's bit is tested, so an event
    // that makes other views stale leaves this page alone.
    Refresh();
  }
}

// Shows the selected node in one of two ways. If the page is not editable, or shows only the
// selected subtree, the entry is drawn again, since its HTML depends on the node. In an editable
// page that shows the whole entry only the focus mark moves, which leaves the page's content in
// place.
void CPreviewPart::HighlightSelectedNode() {
  tcOptions* opt = tOptions();
  const bool noHighlights = opt && opt->GetBool(L"/Preview", L"NoPreviewHighlights", false);
  tcNode* node = Model().Selection().SelectedNode();
  if (!tInterfaceOptions().HighlightSelected || !node || noHighlights) return;
  if (!EditPreviewOn() || tInterfaceOptions().PreviewSelectedSubtree)
    PreviewRefreshEntry(Model().Selection().SelectedEntry());
  else if (m_pPreviewArea)
    m_pPreviewArea->SetFocusNode1(node);
}

// For changes that touch only status cells: the named widget types are marked and the idle pass
// redraws them. Without a view there is nothing to bring up to date, so not even a rebuild is
// requested.
void CPreviewPart::MarkWidgetsOrRefresh(const std::vector<std::wstring>& types) {
  if (!m_pHtml) return;
  if (m_bSmartPreview && m_pHtml->CanRunScripts() && m_pPreviewArea)
    m_pPreviewArea->MarkWidgetsOfType(types);
  else
    Refresh();
}

// Works like PreviewRefreshEntry but takes any node, finds its entry, and can redraw the list rows
// too. The rows are redrawn only on the widget path: when it falls back to Refresh, it returns
// before reaching them.
void CPreviewPart::RefreshEntryTmp(tcNode* node, bool alsoList) {
  if (!m_pHtml || !m_pPreviewArea) return;
  m_bWordCount = true;
  if (!m_bSmartPreview || !m_pHtml->CanRunScripts() || !node) {
    Refresh();
    return;
  }
  // While the area blocks updates neither the widgets nor the rows are touched, but the word count
  // flagged above is still taken at the next idle pass.
  if (m_pPreviewArea->BlockUpdates()) return;
  if (tcEntry* e = tGetNodeEntry(node)) m_pPreviewArea->MarkEntryWidgets(e->GetID());
  if (alsoList) Model().List().RedrawRows();
}

// Builds at once instead of waiting for the idle pass. Clearing the flag afterwards keeps that
// pass from building the same page a second time. This build is not included in BuildCount.
void CPreviewPart::ShowDefaultPage() {
  tcDebugContext scope("CSection::ShowDefaultPreviewPage");
  CreatePreviewHtml(false, false);
  DisplayHTML(m_sPreviewPage);
  m_bRefreshPreview = false;
}

// A null node, or highlights turned off in the options, clears the mark immediately, even if
// deferred is set. Only a real node is ever put off.
void CPreviewPart::SoftHighlightNode(tcNode* node, bool deferred) {
  tcDebugContext scope("CSection::SoftHighlightNode");
  if (!m_pPreviewArea) return;
  tcOptions* opt = tOptions();
  if (!node || (opt && opt->GetBool(L"/Preview", L"NoPreviewHighlights", false))) {
    m_pPreviewArea->SetSoftFocusNode(nullptr);
    return;
  }
  if (deferred) {
    // A new set replaces the one still waiting, so of several deferred requests before an idle
    // pass only the last is marked.
    m_pDeferredSoftHighlight.reset(new tcNodeSet);
    m_pDeferredSoftHighlight->AddNode(node);
    return;
  }
  m_pPreviewArea->SetSoftFocusNode(node);
}

// Empty html is ignored rather than used to blank the entry. The target element is named after the
// entry's ID: entry 42 is written into "wp_entry-42". If the page cannot be scripted, html is
// dropped and the rebuild draws the entry from the document.
void CPreviewPart::ReplaceEntryHTML(const tcEntry* entry, const std::string& html) {
  if (!entry || !m_pHtml || html.empty()) return;
  if (m_bSmartPreview && m_pHtml->CanRunScripts())
    tScriptSetElementContent(m_pHtml, tStrFormat(L"wp_entry-%u", entry->GetID()).c_str(), html);
  else
    Refresh();
}

void CPreviewPart::FocusView() {
  if (m_pHtml && m_pHtml->GetWindow()) m_pHtml->GetWindow()->SetFocus();
}

bool CPreviewPart::CanPrint() const { return m_pHtml && m_pHtml->CanRunScripts(); }

// Prints by running the page's own print call, hence the same condition as CanPrint. True means
// that the script was handed to the view, not that anything was printed.
bool CPreviewPart::PrintPage() {
  if (!m_pHtml || !m_pHtml->CanRunScripts()) return false;
  m_pHtml->RunScript(L"window.print();", L"Print");
  return true;
}

void CPreviewPart::AppendQuickLinks(std::string& out, bool sideBySide) const {
  if (!m_pPreviewArea || m_pPreviewArea->GetNumQuicklinks() <= 0) return;
  // Before the view has a window a width of 1000 stands in, so that the links can still be laid
  // out.
  const int width = m_pHtml && m_pHtml->GetWindow() ? m_pHtml->GetWindow()->GetClientSize().x : 1000;
  m_pPreviewArea->AppendAlphabetQuicklinksHTML(out, width, sideBySide);
}

// The order matters here. Marked widgets are redrawn only if no rebuild is due, as a rebuild draws
// them anyway; the soft mark comes after the build, because a new page would lose it; the word
// count comes last and does not depend on the page.
void CPreviewPart::DoIdleWork() {
  if (m_bSmartPreview && !m_bRefreshPreview) RedrawPreviewWidgets();
  if (m_bRefreshPreview) {
    if (m_pHtml) {
      // The page shows the entries' snapshots: none taken where a field
      // was in sight that is hidden from the user now.
      Model().Marks().FollowHiddenFields(Model().Document());
      CreatePreviewHtml(false, false);
      DisplayHTML(m_sPreviewPage);
      ++m_nPreviewBuilds;
    }
    // Cleared with or without a view, and only after the build, so a Refresh raised while the page
    // is being made does not lead to another one.
    m_bRefreshPreview = false;
  }
  // The deferred soft mark, once the page is built.
  if (m_pDeferredSoftHighlight) {
    tcDebugContext scope("IdleRefrSoftHighl");
    // The set is moved out first, so the member is already empty while the mark is applied and the
    // request cannot run twice.
    std::unique_ptr<tcNodeSet> set = std::move(m_pDeferredSoftHighlight);
    if (set->GetNumNodes() > 0) {
      // The earlier mark is cleared before the new one is set, so the area goes through both
      // changes even when the node is the same as before.
      SoftHighlightNode(nullptr, false);
      SoftHighlightNode(set->GetNode(0), false);
    }
  }
  tcEntry* selected = Model().Selection().SelectedEntry();
  if (!selected) {
    // Without a selection there is no count. The flag is left as it is, and selecting an entry
    // sets it again.
    m_nWordCount = -1;
  } else if (m_bWordCount) {
    tcDebugContext scope("SecWordCount");
    // GetWordCount reports "not counted" while the entry's text is being made, rather than the
    // figure of the previous text.
    m_nWordCount = -1;
    m_nWordCount = static_cast<int>(tCountWords(GetEntryAsText(selected).ToStdWstring()));
    m_bWordCount = false;
  }
}

// False means only that there is no page object; result is then left untouched. Whether the script
// itself succeeded has to be read from result.
bool CPreviewPart::RunPageScript(const std::wstring& script, std::wstring& result) {
  CPreviewViewPage* page = m_pPreviewArea ? m_pPreviewArea->GetPage() : nullptr;
  if (!page) return false;
  result = page->RunScriptResult(script, "ExecJavascript");
  return true;
}

size_t CPreviewPart::WidgetCount() const {
  return m_pPreviewArea && m_pPreviewArea->GetWidgetManager() ? m_pPreviewArea->GetWidgetManager()->GetNumWidgets() : 0;
}

size_t CPreviewPart::EntryWidgetCount(uint32_t entryID) const {
  return m_pPreviewArea ? m_pPreviewArea->GetEntryWidgets(entryID).size() : 0;
}

std::wstring CPreviewPart::SoftMarkedNodeID() const {
  tcPreviewEditController* bridge = m_pPreviewArea ? m_pPreviewArea->GetEditController() : nullptr;
  return bridge ? bridge->GetSoftFocusID() : std::wstring();
}

bool CPreviewPart::EditBridgeStarted() const {
  tcPreviewEditController* bridge = m_pPreviewArea ? m_pPreviewArea->GetEditController() : nullptr;
  return bridge && bridge->IsStarted();
}

// The view comes first because the area controller is initialised with it, and the switches are
// read before ConnectPreviewEditing, which passes them on to the bridge. The toolbar enters the
// sizer ahead of the view and so stands above it.
void CPreviewPart::CreatePanel(wxWindow* parent) {
  tcDebugContext scope("CSection::CreatePreview");
  wxPanel* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
  // The web view is made once the window has been drawn: the list and the
  // tree show without waiting for the web engine.
  m_pHtml = CreateHTMLWindow(panel, &Host(), &tSectionPreviewLinkCallback, nullptr, -1, true);
  // The view's context menu offers the preview's commands, run on this
  // window as its other menus run them.
  m_pHtml->SetContextMenuCommands({{kPreviewPrintCommand, loc::Tr("PREVIEW_CONTEXT_PRINT")},
                                   {"quick.preview.view_source", loc::Tr("PREVIEW_CONTEXT_VIEW_SOURCE")},
                                   {"quick.preview.copy", loc::Tr("GENERIC_COPY")}},
                                  CommandTarget());
  wxBoxSizer* s = new wxBoxSizer(wxVERTICAL);
  ReadPreviewSwitches();
  // Owned through a plain pointer and deleted in Destroy. The callbacks set below capture this
  // part, so the area must not outlive it.
  m_pPreviewArea = new CPreviewAreaController;
  m_pPreviewArea->Init(Model().Document(), Model().Section(), m_pHtml);
  // The area decides when an entry is drawn again, and this part makes the HTML, because it has
  // the model and the page context.
  m_pPreviewArea->refreshEntry = [this](tcEntry* e, tcStyles* styles, const std::string& id) {
    SmartPreview_DoRefreshEntry(e, styles, id);
  };
  m_pPreviewArea->statusMarkers = [this](tcEntry* e) {
    std::string t;
    tGetEntryStatusHTML(MakePreviewContext(), t, e, true);
    return t;
  };
  // Needs the area controller, since both the bridge and the page are taken from it.
  ConnectPreviewEditing();
  if (m_pHtml) {
    // The toolbar's tools are this window's preview commands.
    if (wxWindow* bar = tService<tiPreviewToolbars>().Make(panel, CommandTarget())) s->Add(bar, 0, wxEXPAND | wxALL, 0);
    // The styling keys typed in an editable page run their commands (on this
    // window, whose binding takes the view's ids); the view keeps its table,
    // and the keys stay the text fields' everywhere else in the window.
    if (tPreviewPageEditable() && m_pHtml->GetWindow()) {
      const std::vector<wxAcceleratorEntry> keys = tCommandKeys(teShortcutScope::Preview);
      m_pHtml->GetWindow()->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
    }
  }
  panel->SetSizer(s);
  // Runs once the panel has its sizer and before the view is added, so whatever it appends to that
  // sizer stands above the page.
  m_Tools.CreateToolbar2(panel);
  // Proportion 1 gives the view all the height that the toolbar, added with 0, leaves over.
  if (m_pHtml) s->Add(m_pHtml->GetWindow(), 1, wxEXPAND | wxALL, 0);
}

// Sets the questions the page asks this window (may the entry be modified, show a node's menu,
// edit references) and connects the bridge's notices. Without a bridge or a page nothing is
// connected, and the handles stay null.
void CPreviewPart::ConnectPreviewEditing() {
  tcPreviewEditController* bridge = m_pPreviewArea ? m_pPreviewArea->GetEditController() : nullptr;
  CPreviewViewPage* page = m_pPreviewArea ? m_pPreviewArea->GetPage() : nullptr;
  if (!bridge || !page) return;
  ApplyPreviewEditPreferences();
  page->requestModify = [this, bridge](tcEntry* entry) {
    return tRequestModifyNoOut(Model().Document(), entry, 0, m_pHtml ? m_pHtml->GetWindow() : nullptr,
                               bridge);
  };
  page->elementMenu = [this](tcEntry*, tcNode* node) {
    // The tree's own menu for the node, left of the mouse.
    wxPoint at = wxGetMousePosition();
    // With the mouse at x = 500 the menu opens at x = 290.
    at.x -= 210;
    m_Tree.PopupNodeMenuAt(node, at);
  };
  page->editReferences = [this](tcEntry* entry, tcNode* node) {
    // The class test is what permits the cast to tcReferences below. Any other node is answered
    // with false, which means nothing was changed.
    if (!node || !node->IsClass(NODE_REFERENCES)) return false;
    int width = 0, height = 0;
    tGetRefEditDialogSize(wxSystemSettings::GetMetric(wxSYS_SCREEN_X), wxSystemSettings::GetMetric(wxSYS_SCREEN_Y),
                          width, height);
    SFormat format;
    tInitSectionFormat(format);
    CDlgRefEdit dlg(nullptr, wxSize(width, height), entry->GetSection(), static_cast<tcReferences*>(node), format);
    dlg.ShowModal();
    // The section's reference cache is rebuilt only after a real change; a dialog closed without
    // one leaves it as it was. The same flag is the answer given to the page.
    if (dlg.m_bChangesMade && entry->GetSection()) entry->GetSection()->RebuildRefCache(false);
    return dlg.m_bChangesMade;
  };
  // The handle is kept for Destroy. The switch is tested at each notice, so turning editing off
  // silences the handler without disconnecting it.
  m_hPreviewNodeSelected = bridge->m_NodeSelected.Connect([this](tcEntry* entry, tcNode* node, uint32_t attrID) {
    if (EditPreviewOn()) m_Attributes.ShowNode(entry, node, attrID, false, true);
  });
  m_hPreviewEntryChanged = bridge->m_EntryChanged.Connect([this](tcEntry* entry) {
    if (EditPreviewOn()) Model().List().RelistEntry(entry);
  });
  // If MarkEntryWidgets finds nothing to mark, no widget redraw would remove the refused text, so
  // the whole page is built again.
  m_hPreviewEditRefused = bridge->m_EditRefused.Connect([this](tcEntry* entry) {
    // The page shows an edit the document did not take: draw the entry again.
    if (m_pPreviewArea && entry && !m_pPreviewArea->MarkEntryWidgets(entry->GetID())) Refresh();
  });
}

// Copies the present preferences into the area and the bridge. They hold these values until the
// next call, so a change of the options must be followed by another one, as Reinitialize does.
void CPreviewPart::ApplyPreviewEditPreferences() {
  tcPreviewEditController* bridge = m_pPreviewArea ? m_pPreviewArea->GetEditController() : nullptr;
  if (!bridge) return;
  m_pPreviewArea->SetEditing(EditPreviewOn());
  tcOptions* opt = tOptions();
  bridge->m_bHighlightSelected = tInterfaceOptions().HighlightSelected;
  bridge->m_bNoPreviewHighlights = opt && opt->GetBool(L"/Preview", L"NoPreviewHighlights", false);
}

// The bridge is reached through the area, and its handlers capture this part, so the notices are
// disconnected before the area is deleted. The pointer is then nulled for the sake of the null
// tests in the other methods. The view goes last, because the area was set up on it.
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

// Without options both switches are off. The second one has no effect alone: EditPreviewOn also
// demands the smart preview.
void CPreviewPart::ReadPreviewSwitches() {
  tcOptions* opt = tOptions();
  m_bSmartPreview = opt && opt->GetBool(L"/Preview", L"SmartPreview", false);
  m_bEditPreview = opt && opt->GetBool(L"/Preview", L"EditPreview", false);
}

// The engine is given as 0 for the wxHtmlWindow provider and 2 for any other view. Before a view
// exists the program's switch decides in the same two values, so a setting of 1 is also passed on
// as 2.
void CPreviewPart::FillPreviewViewContext(tsPreviewContext& c) const {
  // The engine of the view this window actually has.
  if (m_pHtml)
    c.htmlEngine = dynamic_cast<CHtmlProviderWX*>(m_pHtml) ? 0 : 2;
  else
    c.htmlEngine = tApp()->Switches().nWebLayoutEngine == 0 ? 0 : 2;
  c.sw.editInPreview = EditPreviewOn();
  c.sw.xmlView = tApp()->Switches().bPreviewShowXML;
  c.sw.xmlTreeView = tApp()->Switches().bPreviewShowXMLTree;
  // Null tells the page builder that there is no area able to carry widgets.
  c.widgets = (m_pPreviewArea && m_pPreviewArea->WidgetsPossible()) ? m_pPreviewArea : nullptr;
  tcSectionModel* model = &Model();
  // Captures the model and not the context, which is returned by value and may be copied. The
  // callback works as long as the model lives.
  c.selectedEntryInvalidated = [model]() { model->Selection().SelectEntry(0, true); };
}

// The switches are read first because ApplyPreviewEditPreferences uses them. The area's objects
// belong to the old page, and the rebuild asked for at the end brings the new one.
void CPreviewPart::Reinitialize() {
  tcLog::Log(L"CSection::ReinitializePreviewArea");
  // The smart-preview and edit-in-preview switches may have changed.
  ReadPreviewSwitches();
  if (m_pPreviewArea && Model().IsSection()) m_pPreviewArea->ClearAllObjects();
  ApplyPreviewEditPreferences();
  Refresh();
}

// Only the object passed in is flipped. The page reads tApp()->Switches(), so the change shows
// there when switches is that same object.
void CPreviewPart::TogglePreviewXML(tsCoreSwitches& switches) {
  switches.bPreviewShowXML = !switches.bPreviewShowXML;
  Refresh();
}

void CPreviewPart::TogglePreviewXMLTree(tsCoreSwitches& switches) {
  switches.bPreviewShowXMLTree = !switches.bPreviewShowXMLTree;
  Refresh();
}

// Marks the entry's widgets for the next idle pass instead of drawing at once, so several changes
// to an entry are drawn together. A null entry, or a page that cannot be scripted, means a full
// rebuild.
void CPreviewPart::PreviewRefreshEntry(tcEntry* entry) {
  if (!m_pHtml || !m_pPreviewArea) return;
  m_bWordCount = true;
  if (!m_bSmartPreview || !m_pHtml->CanRunScripts() || !entry) {
    Refresh();
    return;
  }
  if (!m_pPreviewArea->BlockUpdates()) m_pPreviewArea->MarkEntryWidgets(entry->GetID());
}

void CPreviewPart::RedrawPreviewWidgets() {
  if (m_pPreviewArea) m_pPreviewArea->RedrawMarkedWidgets();
}

// Draws the entry into one element while the document is temporarily switched to another style
// set. That set belongs to the document, not to this window, so it has to be put back before
// returning.
void CPreviewPart::SmartPreview_DoRefreshEntry(tcEntry* entry, tcStyles* styles, const std::string& elementID) {
  tcDocument* doc = Model().Document();
  if (!entry || !doc) return;
  // The selected entry is taken as loaded; any other one may first have to be fetched. If that
  // fails, the element keeps its present content.
  if (entry != Model().Selection().SelectedEntry() && !tRequestLoad(entry)) return;
  tDoEntryRealTimeDuplicateIDCheck(doc, entry, "SmartPreview_DoRefreshEntry");
  const int current = doc->GetCurrentStyleSet();
  // With no styles given, or styles the document does not know, index is negative and the current
  // set is used. For example, with set 0 current and styles at index 2, the document goes to 2 for
  // the drawing and back to 0 at the end.
  const int index = styles ? doc->GetStyleSetIndex(styles) : -1;
  if (index >= 0) doc->SetCurrentStyleSet(index);
  std::string html;
  tPreviewGenerateEntry(MakePreviewContext(), html, entry);
  if (g_DebugSwitches.bShowDebugInfo) {
    // Being static, the counter is shared by all section windows: it numbers the redraws of the
    // whole program, not those of one entry.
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
  // Every path that gets past the switch above must come through here. An early return added in
  // between would leave the document in the other style set.
  doc->SetCurrentStyleSet(current);
}

void CPreviewPart::PreviewViewCommand(tePreviewViewCommand command) {
  tcDebugContext scope("CSection::PreviewViewCommand");
  // The web view prints, copies and shows its source; the wxHtmlWindow
  // view has none of these.
  CHtmlProviderWXWebkit* web = dynamic_cast<CHtmlProviderWXWebkit*>(m_pHtml);
  // The cast gives null for the other engine and also when there is no view, so the commands do
  // nothing in both cases.
  CHtmlWXWebkit* w = web ? web->GetWebWindow() : nullptr;
  if (!w) return;
  switch (command) {
    case tPreviewCopy:
      w->Copy();
      break;
    case tPreviewPrint:
      // The preview's one print, as its command prints (never the print
      // dialog in a run without a user).
      Print();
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
  // Gathers what the page builder needs, so that it does not have to know the window. Rows,
  // format, tags and snapshots are passed as pointers into the model, and several callbacks
  // capture this part, so a context is made for each use and must not be kept beyond the life of
  // either.
  const tcSectionModel& model = Model();
  tsPreviewContext c;
  c.doc = model.Document();
  c.windowNode = model.WindowNode();
  c.sectionNode = model.IsSection();
  c.selectedEntry = model.Selection().SelectedEntry();
  c.selectedNode = model.Selection().SelectedNode();
  c.parserAnalyzer = tControllerParserAnalyzer();
  c.rows = &model.List().Rows();
  c.currentRow = model.Selection().CurrentRow();
  // Rows sorted by the index-by attribute reach their entry through a value
  // node (a termbase's synonyms are written as cross-references).
  c.indexBy = tSortByTheUserSees(model.Document(), tIndexByOf(model.Document()));
  c.format = &model.Settings().Format();
  c.showHeadwordPreview = model.Settings().SectionSettings().bShowHeadwordPreview;
  tGetServerStatusInfo(c.serverStatus);
  c.stressTesting = tIsStressTestRunning();
  c.maxPreviewEntries = model.Settings().SectionSettings().nMaxPreviewEntries;
  c.termbase = model.IsTermbase();
  c.besideTools = m_BesideTools();
  c.screenHeight = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
  c.tags = &model.Marks().TagSet();
  c.snapshots = &model.Marks().Snapshots();
  c.io = tDocumentIO(model.Document());
  // The network flag of the document's IO is what makes it multi-user to the page.
  c.multiUser = (GetIOFlags(c.io) & IOFLAG_NETWORK) != 0;
  c.backupsFolder = tInterfaceOptions().BackupFolder;
  c.dataFolder = g_AppFolders.sDataPath;
  // Fills the engine, the widgets and the edit and XML switches; the lines after it add the
  // remaining switches from the interface options.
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
  c.indexBy = tSortByTheUserSees(model.Document(), tIndexByOf(model.Document()));
  tcOptions* opt = tOptions();
  c.maxRefreshTime = static_cast<int>(opt->GetInt(L"/Preview", L"MaxRefreshTime", 1000));
  c.realTimeErrorChecks = opt->GetBool(L"/Preview", L"RealTimeErrorChecks", true);
  c.showWhitespace = opt->GetBool(L"/Preview", L"ShowWhitespace", false);
  c.multipleStyleSetsColumnView = opt->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false);
  c.showOriginalSnapshot = opt->GetBool(L"/Preview", L"ShowOriginalSnapshot", true);
  c.sw.noPreviewHighlights = opt->GetBool(L"/Preview", L"NoPreviewHighlights", false);
  // The statistics are written only when the builder calls this, so an ordinary page does not pay
  // for them when the context is made.
  c.statisticsBody = [this](std::string& page, bool statistics, bool extended) {
    m_Statistics.GenerateStats(page, statistics, extended);
  };
  c.snapshotsMode = static_cast<int>(opt->GetInt(L"/UserInterface", L"Snapshots", 0));
  c.canRestore = m_Snapshots.CanRestoreEntries();
  c.commands = &tCommands();
  c.headerToolbar = [this](std::string& page) { m_Tools.AppendPreviewHeaderToolbar(page); };
  c.entryErrors = [this](const tcEntry* e, std::vector<tcError>& errors) { m_Filters.GetEntryProblems(e, errors); };
  return c;
}

// The result goes into m_sPreviewPage, replacing the page held there, but is not shown:
// DisplayHTML has to follow.
bool CPreviewPart::CreatePreviewHtml(bool statistics, bool extended) {
  return tCreatePreviewHtml(MakePreviewContext(), statistics, extended, m_sPreviewPage);
}

void CPreviewPart::DisplayHTML(const std::string& page) {
  tcDebugContext scope("CPreviewPart::DisplayHTML");
  // A page made elsewhere (the other section's linked view) is the page
  // shown now.
  if (&page != &m_sPreviewPage) m_sPreviewPage = page;
  if (m_pHtml) m_pHtml->SetPage8(page);
}

void CPreviewPart::GetEntryHTML(std::string& out, tcEntry* entry, bool bare) {
  tGetEntryHTML(MakePreviewContext(), out, entry, bare);
}

// Any node of an entry will do, since the entry is looked up from it. Null, or a node outside an
// entry, gives an empty string.
wxString CPreviewPart::GetEntryAsText(tcNode* node) const {
  tcDebugContext scope("CPreviewPart::GetEntryAsText");
  tcEntry* e = node ? tGetNodeEntry(node) : nullptr;
  const tcSectionModel& model = Model();
  return e ? wxString(tEntryAsText(model.Document(), e, model.Settings().Format(), model.SectionIndex())) : wxString();
}
