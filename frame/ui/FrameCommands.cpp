// The main window's handlers of the Edit, Entry, Format, View, Tools and
// Window commands (the rows of frame/FrameCommandTable.h), dropped files,
// and the services the window gives the launch and controller commands.
#include "tools/ui/SectionEditor.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/DlgMultiDocumentManager.h"

#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "app/CommandRouting.h"
#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/DocController.h"
#include "app/LaunchInterfaces.h"
#include "common/MenuStrings.h"
#include "common/Services.h"
#include "common/Clipboard.h"
#include "common/WebSearch.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "common/Extensions.h"
#include "common/HtmlPages.h"
#include "common/RequestLoad.h"
#include "common/UsageLog.h"
#include "app/ui/ExtensionsCommands.h"
#include "common/ui/MessageBoxDontShowAgain.h"
#include "app/ui/OptionsDialog.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/Progress.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Lua.h"
#include "fendcore/settings/Config.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "frame/FrameCommandTable.h"
#include "common/CommandIds.h"
#include "frame/ui/FrameDialogs.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/TermbaseDialogs.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "terminology/AIController.h"
#include "app/ui/OptionsDialog.h"
#include "app/ui/TextCommandMenus.h"
#include "app/ControllerInterface.h"
#include "frame/ui/FrameServices.h"
#include "frame/ui/Tabs.h"
#include "frame/ui/Toolbar.h"
#include "frame/ui/SectionCalls.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"
#include "section/ui/ZVListCtrl.h"

using namespace frameid;
using namespace framecalls;

void tGenericCommandExperiment1(wxCommandEvent& event) { tGenericCommand1(event.GetId()); }

void tFrameBindHelperTestTemp2(tcInterface* iface, int id, const std::string& method,
                               const std::vector<std::wstring>& params) {
  if (tSoftAssert(iface != nullptr, __FILE__, __LINE__, "pInterface!=NULL")) return;
  tSetIDHandler(tGlobalIDTable(), iface, id, method, params);
  if (CFrameWindow* frame = tFrameWindow()) frame->Bind(wxEVT_MENU, &tGenericCommandExperiment1, id);
}

namespace {

using loc::Tr;

std::wstring ColourFilter() {
  return Tr("FILETYPE_TEXT") + L" (*.txt)|*.txt|" + Tr("FILETYPE_ALL") + L" (*.*)|*.*";
}

}  // namespace

// ---------------------------------------------------------------- binding

void CFrameWindow::BindCommandHandlers() {
  // Each row of the command table runs its own handler.
  for (const tsFrameCommandRow& row : tFrameCommandRows()) {
    const tFrameCommandHandler* run = FindFrameCommandHandler(row.id);
    if (tSOFTASSERT(run != nullptr, L"a command row without a handler")) continue;
    Bind(wxEVT_MENU, [this, &row, run](wxCommandEvent&) { RunFrameCommandRow(row, *run, true); }, row.id);
  }
  // Ids bound to command interfaces run from the global id table.
  std::vector<tIDTable*>& tables = tIDTableList();
  if (std::find(tables.begin(), tables.end(), &tGlobalIDTable()) == tables.end()) tables.push_back(&tGlobalIDTable());
}

void CFrameWindow::RecreateSectionWindows() { OnSectionsChanged(); }

void CFrameWindow::SectionCommand(CZVWindowBase* window, int id) {
  CSection* s = AsSection(window);
  if (!s) return;
  s->DoCommand2(id);
}

void CFrameWindow::SetMenuCheck(int id, bool on) {
  if (wxMenuBar* bar = GetMenuBar())
    if (wxMenuItem* item = bar->FindItem(id))
      if (item->IsCheckable()) item->Check(on);
}

void CFrameWindow::KeepToolWindow(wxWindow*& member, wxWindow* window) {
  member = window;
  if (!window) return;
  wxWindow** slot = &member;
  window->Bind(wxEVT_DESTROY, [this, slot, window](wxWindowDestroyEvent& e) {
    // The main window may be gone already when a tool window goes last.
    if (e.GetEventObject() == window && tFrameWindow() == this && *slot == window) *slot = nullptr;
    e.Skip();
  });
}

// ---------------------------------------------------------------- dispatch

namespace {
typedef CFrameWindow::tFrameCommandHandler tHandler;
typedef std::map<int, tHandler> tHandlerTable;

void AddHandler(tHandlerTable& table, int id, tHandler run) {
  const bool added = table.emplace(id, std::move(run)).second;
  tSOFTASSERT(added, L"two handlers for one command id");
}
}  // namespace

const CFrameWindow::tFrameCommandHandler* CFrameWindow::FindFrameCommandHandler(int id) {
  static const tHandlerTable table = [] {
    tHandlerTable t;
    auto add = [&t](int id, tHandler run) { AddHandler(t, id, std::move(run)); };
    // The display options flip and show their state.
    for (const tsFrameOption& option : tFrameOptions())
      add(option.id, [](CFrameWindow& f, CSection*, int id) {
        const tsFrameOption* o = tFindFrameOption(id);
        const bool on = tFlipFrameOption(*o);
        f.SetMenuCheck(id, on);
        if (o->event) o->event->Trigger(&f, nullptr);
      });
    // The tag commands (the last id of the block is no command).
    for (int id = kEditTagAllSections; id <= kEditTagCommandLast; ++id)
      add(id, [](CFrameWindow&, CSection*, int id) {
        if (id < kEditTagCommandLast && tController()) tController()->DoTagCommand(id - kEditTagAllSections);
      });
    for (int id : {kViewHtmlWX, kViewHtmlWebView, kViewHtmlIE})
      add(id, [](CFrameWindow& f, CSection*, int id) { f.SelectHtmlEngine(id); });

    // Edit and Entry.
    add(kEditFind, [](CFrameWindow& f, CSection*, int) { f.OpenFindDialog(0); });
    add(kEditReplace, [](CFrameWindow& f, CSection*, int) { f.OpenFindDialog(1); });
    add(kEditRestore, [](CFrameWindow&, CSection* s, int) {
      tcIO* io = tApp()->GetCurrentIO();
      if (!io || !io->CanRestore()) return;
      kwLog(L"Frm: Restore");
      s->Snapshots().LemmaRestore();
    });
    add(kEditNextFilterMatch, [](CFrameWindow&, CSection* s, int) {
      if (s) s->Tags().SelectNextFilterMatch(s->Filters().GetCurrentFilter(), true);
    });
    add(kEditTag, [](CFrameWindow& f, CSection*, int) { f.ToggleTagOfCurrentNode(); });
    add(kEditNextTagged, [](CFrameWindow&, CSection* s, int) { s->Tags().SelectNextTagged(); });
    add(kEditViewTagged, [](CFrameWindow&, CSection* s, int) { s->Tags().ViewTagged(); });
    add(kEditBold, [](CFrameWindow&, CSection* s, int) { s->Attributes().DoBold(); });
    add(kEditItalics, [](CFrameWindow&, CSection* s, int) { s->Attributes().DoItalics(); });
    add(kEditUnderline, [](CFrameWindow&, CSection* s, int) { s->Attributes().DoUnderline(); });
    add(kEditPasteExamples, [](CFrameWindow&, CSection* s, int) { s->DoCommand1(5); });
    add(kEditCopyEntryList, [](CFrameWindow&, CSection* s, int) { s->DoCommand1(1); });
    add(kEditCopyEntryXML, [](CFrameWindow&, CSection* s, int) { s->DoCommand1(3); });
    add(kEditCopyLemmaSign, [](CFrameWindow&, CSection* s, int) {
      tCopyTextToClipboard(s->GetSelectedEntryTerm().ToStdWstring());
    });
    add(kEditCopyArticle, [](CFrameWindow&, CSection* s, int) { s->CopySelectedArticleToClipboard(); });
    add(kEditCopyArticleHTML, [](CFrameWindow& f, CSection*, int) { f.CopyEntryHTML(); });
    add(kEntryNew, [](CFrameWindow&, CSection* s, int) { s->EntryNew(L""); });
    add(kEntryDuplicate, [](CFrameWindow&, CSection* s, int) { s->EntryDuplicate(); });
    add(kEntryDelete, [](CFrameWindow&, CSection* s, int) { s->EntryDeleteSelected(); });
    add(kEntryDeleteTagged, [](CFrameWindow&, CSection*, int) {
      if (tController()) tController()->DeleteTaggedEntries(g_pDoc);
    });
    add(kEntryToggleIncomplete, [](CFrameWindow&, CSection* s, int) { s->LemmaToggleIncomplete(); });
    add(kEntryFirst, [](CFrameWindow&, CSection* s, int) { s->EntryFirst(); });
    add(kEntryPrevious, [](CFrameWindow&, CSection* s, int) { s->EntryPrevious(); });
    add(kEntryNext, [](CFrameWindow&, CSection* s, int) { s->EntryNext(); });
    add(kEntryLast, [](CFrameWindow&, CSection* s, int) { s->EntryLast(); });
    add(kEntryWebSearch, [](CFrameWindow&, CSection* s, int) { s->EntryWebSearch(); });
    add(kEntryImageSearch, [](CFrameWindow&, CSection* s, int) { s->EntryWebImageSearch(); });

    // Format.
    add(kFormatStyles, [](CFrameWindow&, CSection*, int) {
      if (tController()) tController()->DocSignal(g_pDoc, kFormatStyles, nullptr);
    });
    add(kFormatShowWhitespace, [](CFrameWindow& f, CSection*, int) {
      tcProperties* store = tOptions();
      if (!store) return;
      store->SetBool(L"/Preview", L"ShowWhitespace", !store->GetBool(L"/Preview", L"ShowWhitespace", false));
      if (f.m_pMainToolbar) f.m_pMainToolbar->UpdateState(kFormatShowWhitespace);
      Evt_PreviewOptionChanged.Trigger(&f, nullptr);
    });
    add(kFormatLoadColourScheme, [](CFrameWindow& f, CSection*, int) { f.LoadColourScheme(); });
    add(kFormatSaveColourScheme, [](CFrameWindow& f, CSection*, int) { f.SaveColourScheme(); });
    add(kFormatToggleStyleSet, [](CFrameWindow&, CSection*, int) {
      if (tToggleStyleSet(g_pDoc)) Evt_StylesChanged.Trigger(g_pDoc, g_pDoc->GetCurrentStyles());
    });

    // View.
    add(kViewToggleLinkedView, [](CFrameWindow& f, CSection*, int id) {
      tApp()->Switches().bLinkedViewMode = !tApp()->Switches().bLinkedViewMode;
      f.SetMenuCheck(id, tApp()->Switches().bLinkedViewMode);
      Evt_LinkedViewModeChanged.Trigger(nullptr, nullptr);
    });
    add(kViewLinkedViewTE, [](CFrameWindow& f, CSection*, int id) {
      if (tController()) tController()->DoCommand(tCMD_TOGGLE_LINKED_VIEW_TE);
      f.SetMenuCheck(id, tApp()->Switches().bLinkedViewModeTE);
    });
    add(kViewToggleXML, [](CFrameWindow& f, CSection*, int id) {
      if (tController()) tController()->DoCommand(tCMD_TOGGLE_PREVIEW_XML);
      f.SetMenuCheck(id, tApp()->Switches().bPreviewShowXML);
    });
    add(kViewFullscreen, [](CFrameWindow& f, CSection*, int) { f.ToggleFullScreen(); });
    add(kViewToggleTree, [](CFrameWindow&, CSection*, int) {
      ForEachSection([](CSection* w) { w->Tree().ToggleTreeView(); });
    });
    add(kViewTreeView, [](CFrameWindow&, CSection* s, int) {
      if (tController()) tController()->DocSignal(g_pDoc, kViewTreeView, s->GetSectionNode());
    });
    add(kViewFocusPreview, [](CFrameWindow&, CSection* s, int) { s->DoCommand2(kViewFocusPreview); });
    for (int zoom : {kViewZoomDefault, kViewZoomIn, kViewZoomOut})
      add(zoom, [](CFrameWindow& f, CSection*, int id) {
        if (!tFrameZoom(id)) return;
        Evt_PreviewOptionChanged.Trigger(&f, nullptr);
        f.SetStatusTextSafe(wxString::Format("%d%%", tGetZoomLevelPercentage()).ToStdWstring(), 0);
      });

    // Tools.
    add(kPreferences, [](CFrameWindow& f, CSection*, int) {
      tService<tiFrameDialogs>().Options(&f);
    });
    add(kToolsCharacter, [](CFrameWindow&, CSection*, int) {
      if (tController()) tController()->OpenCharacterTool(std::wstring());
    });
    add(kToolsCharacterWebsite, [](CFrameWindow&, CSection*, int) { tShellExecute(kCharacterWebPage, std::wstring()); });
    add(kToolsAdministration, [](CFrameWindow& f, CSection*, int) { f.OpenAdministration(); });
    add(kToolsSpellCheck, [](CFrameWindow& f, CSection*, int) { f.ToggleSpellCheck(); });
    add(kToolsInstallExtensions, [](CFrameWindow&, CSection*, int) { Tools_InstallExtensions(); });
    add(kToolsGetExtensions, [](CFrameWindow&, CSection*, int) { Tools_GetExtensions(); });
    add(kToolsShowExtensions, [](CFrameWindow&, CSection*, int) { Tools_ShowExtensions(); });
    add(kToolsWordIntegration, [](CFrameWindow& f, CSection*, int) { f.ToggleWordIntegration(); });

    // Window and the others.
    add(kSectionsChanged, [](CFrameWindow& f, CSection*, int) { f.OnSectionsChanged(); });
    add(kFileMultiDocument, [](CFrameWindow& f, CSection*, int) { f.OpenMultiDocumentManager(0); });
    add(kHamburgerMenu, [](CFrameWindow&, CSection*, int) {
      if (tController()) tController()->PopupHamburgerMenu();
    });
    return t;
  }();
  const auto it = table.find(id);
  return it == table.end() ? nullptr : &it->second;
}

void CFrameWindow::RunFrameCommand(int id) {
  const tsFrameCommandRow* row = tFindFrameCommand(id);
  const tFrameCommandHandler* run = FindFrameCommandHandler(id);
  if (row && run) RunFrameCommandRow(*row, *run, false);
}

void CFrameWindow::RunFrameCommandRow(const tsFrameCommandRow& row, const tFrameCommandHandler& run, bool chosen) {
  if (chosen) {
    const std::string usage = tFrameCommandUsageLine(row);
    if (!usage.empty()) GetImprovementProgram().LogUsageEvent(usage);
  }
  std::unique_ptr<tcDebugInfo> scope(row.scope ? new tcDebugInfo(row.scope) : nullptr);
  CSection* s = AsSection(GetSelectedSectionWindow());
  switch (row.need) {
    case tFrameNeedDocument:
      if (!g_pDoc) return;
      break;
    case tFrameNeedSectionWindow:
      if (!g_pDoc || !s) return;
      break;
    case tFrameNeedEntry:
      if (!g_pDoc || !s || !s->GetSelectedEntry()) return;
      break;
    case tFrameNeedNothing:
      break;
  }
  run(*this, s, row.id);
}

// ---------------------------------------------------------------- handlers with steps

void CFrameWindow::ToggleTagOfCurrentNode() {
  CSection* s = AsSection(GetSelectedSectionWindow());
  tcNode* node = s ? s->GetCurrentNodeForCommands() : nullptr;
  if (!g_pDoc || !node) return;
  tcEntry* key = static_cast<tcEntry*>(node);
  if (s->Tags().IsTagged(key))
    s->Tags().Untag(key);
  else
    s->Tags().Tag(key);
  // The rows show the tag mark at once.
  if (s->Entries().GetNumSortedEntries() > 0 && s->Entries().GetEntryList() && s->Entries().GetEntryList()->GetItemCount() > 0)
    s->Entries().GetEntryList()->RefreshItems(0, s->Entries().GetEntryList()->GetItemCount() - 1);
  s->RefreshPreview();
}

void CFrameWindow::CopyEntryHTML() {
  CSection* s = AsSection(GetSelectedSectionWindow());
  if (!s || !s->GetSelectedEntry()) return;
  std::string page;
  s->GetEntryHTML(page, s->GetSelectedEntry(), true);
  tCopyTextToClipboard(wxString::FromUTF8(page.c_str(), page.size()).ToStdWstring());
}

void CFrameWindow::LoadColourScheme() {
  if (!g_pDoc) return;
  if (tMessages().Ask(Tr("LOAD_COLOUR_SCHEME_WARNING"), Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT, this) != wxYES)
    return;
  const std::wstring file = tDlgFileOpen(ColourFilter(), g_sDataPath + L"/Colours");
  if (file.empty()) return;
  tLoadColours(g_pDoc, file);
  Evt_StylesChanged.Trigger(g_pDoc, g_pDoc->GetCurrentStyles());
}

void CFrameWindow::SaveColourScheme() {
  if (!g_pDoc) return;
  const wxString cwd = wxGetCwd();
  const std::wstring file = tDlgFileSave(ColourFilter(), std::wstring(), L"Colours.txt");
  wxSetWorkingDirectory(cwd);
  if (file.empty()) return;
  if (!tSaveColours(g_pDoc, file))
    tMessageBox(Tr("FILE_COULD_NOT_SAVE"), Tr("MESSAGETITLE_ERROR"), tMB_ICON_ERROR, this);
}

void CFrameWindow::ToggleFullScreen() {
  m_bFullScreen = !m_bFullScreen;
  ShowFullScreen(m_bFullScreen, wxFULLSCREEN_ALL);
  if (m_pTabs) m_pTabs->Move(0, 0);
  if (m_bFullScreen && !tNoUserInteraction()) {
    tcProperties* store = tOptions();
    if (store)
      store->AddProperty(0, L"/UserInterface", L"DontShowFullscreenWarning", L"0", L"Don't show warning every time");
    tMessageBoxDontShowAgain(store, L"/UserInterface", L"DontShowFullscreenWarning",
                             ProcessButtonString(Tr("FULLSCREEN_MESSAGE")), Tr("MESSAGETITLE_INFO"),
                             wxOK | wxICON_INFORMATION, this);
  }
  Evt_PreviewOptionChanged.Trigger(this, nullptr);
}

void CFrameWindow::SelectHtmlEngine(int id) {
  const int engine = tHtmlEngineForMenuId(id);
  tStoreHtmlEngineChoice(g_pConfig, engine);
  for (int item : {kViewHtmlWX, kViewHtmlWebView, kViewHtmlIE}) SetMenuCheck(item, item == id);
  // The open views keep their engine until the next start.
  tMessageBox(Tr("OPTIONS_CHANGE_MUST_RESTART"), std::wstring(), wxOK, this);
}

void CFrameWindow::ToggleSpellCheck() {
  const bool wasOn = tApp()->Switches().bSpellCheckEnabled;
  tApp()->Switches().bSpellCheckEnabled = !tApp()->Switches().bSpellCheckEnabled;
  if (!wasOn && g_pDoc) tSetupCheckersForDocHelper(g_pDoc);
  ForEachSection([](CSection* w) {
    if (!w->GetDocument()) return;
    w->RefreshPreview();
    w->UpdateToolbar2Status();
  });
}

// ---------------------------------------------------------------- dropped files

void CFrameWindow::HandleDroppedFiles(const std::vector<std::wstring>& files) {
  tcDebugInfo scope("CFrameWindow::OnDropFiles");
  kwLog(L"CFrameWindow::OnDropFiles");
  std::wstring file;
  const teDropAction action = tDroppedFileAction(files, file);
  if (action == tDropNothing) return;
  if (action == tDropOpenDocument) {
    OpenDocument(file, false, true);
    return;
  }
  // A script runs only when the user, asked, says so.
  if (tNoUserInteraction()) {
    kwLog(L"[DropFile]Not running the script without user interaction: %ls", file.c_str());
    return;
  }
  if (tMessages().Ask(tDroppedScriptQuestion(Tr("GENERIC_CONFIRM_DANGEROUS"), file), Tr("MESSAGETITLE_WARNING"),
                wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
    return;
  kwLog(L"[DropFile]LuaExec:%ls{", file.c_str());
  std::wstring result;
  const int rc = tLuaExecuteScriptFromFile(file, result, "main", 0);
  kwLog(L"}");
  if (rc == 0 && !result.empty()) kwLogVisibleWarning(L"Script returned: %ls", result.c_str());
}
