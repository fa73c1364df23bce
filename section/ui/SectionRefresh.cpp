// The refresh part of a section window.
#include "section/ui/SectionRefresh.h"

#include <algorithm>

#include <wx/stopwatch.h>
#include <wx/wupdlock.h>

#include "app/Options.h"
#include "app/Preferences.h"
#include "common/HtmlPages.h"
#include "common/ui/HtmlProvider.h"
#include "editing/ui/AttrPanes.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Threads.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/words/WordParser.h"
#include "preview/ui/PreviewAreaController.h"
#include "section/AutoSortElement.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"

CRefreshPart::~CRefreshPart() {
  tSoftAssert(m_nInIdle == 0, "Section", __LINE__, "m_nDebugInOnIdle==0");
}

void CRefreshPart::RefreshEverything() {
  tcDebugContext scope("CSection::RefreshEverything");
  tcLog::Log(L"CSection::RefreshEverything");
  // The rebuilt list has no selection; the idle pass selects the entry again.
  CSelectionPart& selection = Host().Selection();
  selection.ReselectAtIdle();
  tcLog::Log(L"RefreshEverything:SetSelectedEntry");
  selection.SetSelectedEntry(0, false);
  tcLog::Log(L"RefreshEverything:SetSelectedEntry:Done");
  {
    tcDebugContext inner("RefreshEverythingRebuildLemmaList");
    tcLog::Log(L"RefreshEverything:RebuildLemmaList");
    wxWindowUpdateLocker freeze(Host().Entries().GetEntryList());
    Host().Entries().RebuildLemmaList();
    tcLog::Log(L"RefreshEverything:RebuildLemmaList:Done");
  }
  tcLog::Log(L"RefreshEverything:RebuildRefCache");
  if (Host().IsSectionNode()) {
    wxStopWatch w;
    static_cast<tcLanguage*>(Host().GetSectionNode())->RebuildRefCache(true);
    tcLog::Log(L"Section:RebuildRefCache: %d ms [Load time]", static_cast<int>(w.Time()));
  }
  selection.SelectedNodeChanged();
}

void CRefreshPart::RefreshControls(bool tree, bool linked, bool attributes, bool preview) {
  if (tree) Host().Tree().RecreateLemmaTree();
  if (linked) Host().Bilingual().RecreateBilingualRefs();
  if (attributes) Host().Attributes().RebuildAttributes(false);
  if (preview) RefreshPreview();
  Host().Entries().RequestListRedraw();
}

void CRefreshPart::RefreshControls(tcEntry* entry, bool content) {
  if (tSoftAssert(entry != nullptr, __FILE__, __LINE__, "pEntry!=NULL")) return;
  entry->SetChanged(true, content);
  Host().Entries().UpdateLemmaListOnEntryChange(entry);
  Host().Tree().RecreateLemmaTree();
  Host().Bilingual().RecreateBilingualRefs();
  Host().Attributes().RebuildAttributes(false);
  RefreshPreview();
  Host().Entries().RequestListRedraw();
  if (tcDocument* doc = Host().GetDocument()) doc->SetDirty();
}

void CRefreshPart::PreviewRefreshEntryTmp(tcNode* node, bool alsoList) {
  CPreviewPart& preview = Host().Preview();
  if (!preview.GetHtmlView() || !preview.GetArea()) return;
  m_bWordCount = true;
  if (!preview.SmartPreviewOn() || !preview.GetHtmlView()->CanRunScripts() || !node) {
    RefreshPreview();
    return;
  }
  if (preview.GetArea()->BlockUpdates()) return;
  if (tcEntry* e = tGetNodeEntry(node)) preview.GetArea()->MarkEntryWidgets(e->GetID());
  if (alsoList) Host().Entries().RequestListRedraw();
}

void CRefreshPart::ShowDefaultPreviewPage() {
  tcDebugContext scope("CSection::ShowDefaultPreviewPage");
  CPreviewPart& preview = Host().Preview();
  preview.CreatePreviewHtml(false, false);
  preview.DisplayHTML(preview.GetPreviewPage());
  m_bRefreshPreview = false;
}

void CRefreshPart::CheckIfShouldAutoSortElement(tcNode* node) {
  const bool disabled = tOptions()->GetBool(L"/EditOptions", L"DisableAutoSortElements", false);
  if (tCheckIfShouldAutoSortElement(Host().GetDocument(), node, disabled) >= 0) Host().Tree().RecreateLemmaTree();
}

void CRefreshPart::UpdateSectionUIIfEntryChanged(tcEntry* entry, int code) {
  if (code != 2) return;
  tcDebugContext scope("CSection::UpdateSectionUIIfEntryChanged");
  if (entry && entry == Host().Selection().GetSelectedEntry()) {
    Host().Selection().SetSelectedNode(entry, true);
    RefreshControls(true, true, true, true);
  }
  if (entry) Host().Entries().UpdateLemmaListOnEntryChange(entry);
}

void CRefreshPart::RefreshAfterEntryChanged(tcEntry* entry) {
  Host().Entries().UpdateLemmaListOnEntryChange(entry);
  if (entry && entry == Host().Selection().GetSelectedEntry()) Host().Tree().RecreateLemmaTree();
  RefreshPreview();
  Host().Entries().RequestListRedraw();
}

void CRefreshPart::ApplySettingsChange_AttributesWindow() {
  Host().Attributes().ReloadSettings();
  Host().Attributes().RebuildAttributes(false);
  Host().Tree().RecreateLemmaTree();
  RefreshPreview();
  Host().Entries().RequestListRedraw();
}

void CRefreshPart::ApplySettingsChange_TreeView() {
  if (CLemmaTree* tree = Host().Tree().GetTree()) tree->ReinitTreeView();
  Host().Tree().RecreateLemmaTree();
  RefreshPreview();
  Host().Entries().RequestListRedraw();
}

void CRefreshPart::OnDocumentSaved() {
  tcMutexLocker lock(m_Mutex);
  m_bDocumentSaved = true;
}

void CRefreshPart::DoUIHandlingForDocumentWasSaved() {
  tcLog::Log(L"DoUIHandlingForDocumentWasSaved");
  tcLog::Log(L"{");
  {
    tcLogIndentHelper indent("Saved");
    tSoftAssert(tcThreads::IsMainThread(), __FILE__, __LINE__, "tcThreads::IsMainThread()");
    {
      tcMutexLocker lock(m_Mutex);
      m_bDocumentSaved = false;
    }
    Host().CoreEvents().ClearCheckoutChanges();
    Host().Entries().RedrawAllRows();
    Host().Entries().RefreshMRUStrings();
    CPreviewPart& preview = Host().Preview();
    if (preview.SmartPreviewOn() && preview.GetArea()) {
      preview.GetArea()->MarkWidgetsOfType({L"tcWidgetEntryEditStatus", L"tcWidgetEntryStatus"});
    } else {
      RefreshPreview();
    }
  }
  tcLog::Log(L"}");
}

// ---------------------------------------------------------------- idle

void CRefreshPart::OnIdle(wxIdleEvent& event) {
  // A page query is waiting for its result (its engine runs the event loop
  // meanwhile): the idle work waits for it.
  if (tHtmlViewQueryRunning()) {
    event.RequestMore();
    event.Skip();
    return;
  }
  ++m_nInIdle;
  DoIdleWork();
  --m_nInIdle;
  event.Skip();
}

void CRefreshPart::DoIdleWork() {
  CSelectionPart& selection = Host().Selection();
  selection.DoIdleReselect();
  bool saved = false;
  {
    tcMutexLocker lock(m_Mutex);
    saved = m_bDocumentSaved;
  }
  if (saved) DoUIHandlingForDocumentWasSaved();
  if (m_bRebuildAttributes) {
    tcLog::Log(L"DoAsyncRebuildAttributes");
    Host().Attributes().RebuildAttributes(false);
    m_bRebuildAttributes = false;
    tcLog::Log(L"DoAsyncRebuildAttributes:Done");
  }
  tcNode* node = Host().GetSectionNode();
  if (Host().IsSectionNode()) static_cast<tcLanguage*>(node)->RebuildRefCache(false);
  if (!node) return;
  tcDocument* doc = Host().GetDocument();
  int& countdown = tSectionStartupCountdown();
  if (countdown > 0) {
    // The first idle pass after the windows were made puts the focus in the
    // section the main window selected (a hidden tab's window must not take it).
    if (doc && countdown == doc->GetNumSections()) {
      CZVWindowBase* selected = tGetZVWindow(static_cast<uint32_t>(std::max(tApp()->nSelectedSection, 0)));
      if (CSection* s = dynamic_cast<CSection*>(selected)) s->SetFocus();
    }
    Host().Entries().RedrawAllRows();
    --countdown;
  }
  Host().Entries().DoIdleWork();
  Host().Corpus().DoIdleWork();
  CPreviewPart& preview = Host().Preview();
  if (preview.SmartPreviewOn() && !m_bRefreshPreview) preview.RedrawPreviewWidgets();
  if (m_bRefreshPreview) {
    if (preview.GetHtmlView()) {
      preview.CreatePreviewHtml(false, false);
      preview.DisplayHTML(preview.GetPreviewPage());
      ++m_nPreviewBuilds;
    }
    m_bRefreshPreview = false;
  }
  selection.DoIdleSoftHighlight();
  tcEntry* selected = selection.GetSelectedEntry();
  if (!selected) {
    m_nWordCount = -1;
  } else if (m_bWordCount) {
    tcDebugContext scope("SecWordCount");
    m_nWordCount = -1;
    m_nWordCount = static_cast<int>(tCountWords(Host().Preview().GetEntryAsText(selected).ToStdWstring()));
    m_bWordCount = false;
  }
}
