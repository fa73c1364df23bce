// The section window's preview: its HTML view (either engine), the smart
// preview's area controller and widgets, the switches the page reads from
// the window, and the preview's own commands.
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

void CSection::CreatePreview() {
  tcDebugContext scope("CSection::CreatePreview");
  wxPanel* panel = new wxPanel(m_pPreviewSash, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
  m_pHtml = CreateHTMLWindow(panel, this, &CSection::PreviewLinkCallback, nullptr, -1);
  wxBoxSizer* s = new wxBoxSizer(wxVERTICAL);
  ReadPreviewSwitches();
  m_pPreviewArea = new CPreviewAreaController;
  m_pPreviewArea->Init(m_pDoc, m_bSectionNode ? static_cast<tcLanguage*>(m_pNode) : nullptr, m_pHtml);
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
    slots.showTags = [this] { PreviewRefreshEntry(m_pSelectedEntry); };
    if (wxWindow* bar = tService<tiPreviewToolbars>().Make(panel, m_pHtml->GetWindow(), slots))
      s->Add(bar, 0, wxEXPAND | wxALL, 0);
  }
  panel->SetSizer(s);
  CreateToolbar2(panel);
  if (m_pHtml) s->Add(m_pHtml->GetWindow(), 1, wxEXPAND | wxALL, 0);
}

void CSection::ConnectPreviewEditing() {
  CPreviewEditController* bridge = m_pPreviewArea ? m_pPreviewArea->GetEditController() : nullptr;
  CPreviewViewPage* page = m_pPreviewArea ? m_pPreviewArea->GetPage() : nullptr;
  if (!bridge || !page) return;
  ApplyPreviewEditPreferences();
  page->requestModify = [this, bridge](tcEntry* entry) {
    return tRequestModifyNoOut(m_pDoc, g_App.GetCurrentIO(), entry, 0, m_pHtml ? m_pHtml->GetWindow() : nullptr,
                               bridge);
  };
  page->elementMenu = [this](tcEntry*, tcNode* node) {
    // The tree's own menu for the node, left of the mouse.
    if (!m_pTree) return;
    wxPoint at = wxGetMousePosition();
    at.x -= 210;
    m_pTree->PopupNodeMenuAt(node, at);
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
    if (EditPreviewOn()) SetNodeSelection(entry, node, attrID, false, true);
  });
  m_hPreviewEntryChanged = bridge->m_EntryChanged.Connect([this](tcEntry* entry) {
    if (EditPreviewOn()) UpdateLemmaListOnEntryChange(entry);
  });
  m_hPreviewEditRefused = bridge->m_EditRefused.Connect([this](tcEntry* entry) {
    // The page shows an edit the document did not take: draw the entry again.
    if (m_pPreviewArea && entry && !m_pPreviewArea->MarkEntryWidgets(entry->GetID())) RefreshPreview();
  });
}

void CSection::ApplyPreviewEditPreferences() {
  CPreviewEditController* bridge = m_pPreviewArea ? m_pPreviewArea->GetEditController() : nullptr;
  if (!bridge) return;
  m_pPreviewArea->SetEditing(EditPreviewOn());
  tcOptions* opt = tOptions();
  bridge->m_bHighlightSelected = g_Options.HighlightSelected;
  bridge->m_bNoPreviewHighlights = opt && opt->GetBool(L"/Preview", L"NoPreviewHighlights", false);
}

void CSection::DestroyPreviewArea() {
  if (CPreviewEditController* bridge = m_pPreviewArea ? m_pPreviewArea->GetEditController() : nullptr) {
    bridge->m_NodeSelected.Disconnect(m_hPreviewNodeSelected);
    bridge->m_EntryChanged.Disconnect(m_hPreviewEntryChanged);
    bridge->m_EditRefused.Disconnect(m_hPreviewEditRefused);
  }
  delete m_pPreviewArea;
  m_pPreviewArea = nullptr;
  // The view's window goes with this window's children.
  DeleteHTMLWindow(m_pHtml);
}

void CSection::ReadPreviewSwitches() {
  tcOptions* opt = tOptions();
  m_bSmartPreview = opt && opt->GetBool(L"/Preview", L"SmartPreview", false);
  m_bEditPreview = opt && opt->GetBool(L"/Preview", L"EditPreview", false);
}

void CSection::FillPreviewViewContext(tsPreviewContext& c) const {
  // The engine of the view this window actually has.
  if (m_pHtml)
    c.htmlEngine = dynamic_cast<CHtmlProviderWX*>(m_pHtml) ? 0 : 2;
  else
    c.htmlEngine = g_nWebLayoutEngine == 0 ? 0 : 2;
  c.sw.editInPreview = EditPreviewOn();
  c.sw.xmlView = g_bPreviewShowXML;
  c.sw.xmlTreeView = g_bPreviewShowXMLTree;
  c.widgets = (m_pPreviewArea && m_pPreviewArea->WidgetsPossible()) ? m_pPreviewArea : nullptr;
  CSection* self = const_cast<CSection*>(this);
  c.selectedEntryInvalidated = [self]() { self->SetSelectedEntry(0, true); };
}

void CSection::ReinitializePreviewArea() {
  tcLog::Log(L"CSection::ReinitializePreviewArea");
  // The smart-preview and edit-in-preview switches may have changed.
  ReadPreviewSwitches();
  if (m_pPreviewArea && m_bSectionNode) m_pPreviewArea->ClearAllObjects();
  ApplyPreviewEditPreferences();
  RefreshPreview();
}

void CSection::TogglePreviewXML() {
  g_bPreviewShowXML = !g_bPreviewShowXML;
  RefreshPreview();
}

void CSection::TogglePreviewXMLTree() {
  g_bPreviewShowXMLTree = !g_bPreviewShowXMLTree;
  RefreshPreview();
}

void CSection::PreviewRefreshEntry(tcEntry* entry) {
  if (!m_pHtml || !m_pPreviewArea) return;
  m_bWordCount = true;
  if (!m_bSmartPreview || !m_pHtml->CanRunScripts() || !entry) {
    RefreshPreview();
    return;
  }
  if (!m_pPreviewArea->BlockUpdates()) m_pPreviewArea->MarkEntryWidgets(entry->GetID());
}

void CSection::RedrawPreviewWidgets() {
  if (m_pPreviewArea) m_pPreviewArea->RedrawMarkedWidgets();
}

void CSection::SmartPreview_DoRefreshEntry(tcEntry* entry, tcStyles* styles, const std::string& elementID) {
  if (!entry || !m_pDoc) return;
  if (entry != m_pSelectedEntry && !tRequestLoad(entry)) return;
  tDoEntryRealTimeDuplicateIDCheck(m_pDoc, entry, "SmartPreview_DoRefreshEntry");
  const int current = m_pDoc->GetCurrentStyleSet();
  const int index = styles ? m_pDoc->GetStyleSetIndex(styles) : -1;
  if (index >= 0) m_pDoc->SetCurrentStyleSet(index);
  std::string html;
  tPreviewGenerateEntry(MakePreviewContext(), html, entry);
  if (g_bShowDebugInfo) {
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
  m_pDoc->SetCurrentStyleSet(current);
}

void CSection::PreviewViewCommand(tePreviewViewCommand command) {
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
