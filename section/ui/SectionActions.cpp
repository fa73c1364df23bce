// The section window's coded commands (DoCommand1, DoCommand2), its preview
// command vocabulary, the snapshot commands and the batch actions over its
// entries.
#include <thread>

#include <wx/busyinfo.h>
#include <wx/treectrl.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "section/ui/EntryActionWindows.h"

#include "app/Controller.h"
#include "app/ControllerCommands.h"
#include "app/DocController.h"
#include "app/PreferenceDeclarations.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "common/Clipboard.h"
#include "common/Services.h"
#include "common/UsageLog.h"
#include "common/ui/HtmlProvider.h"
#include "preview/ui/PreviewAreaController.h"
#include "common/ui/PropertiesDialogs.h"
#include "common/ui/TextInputDialogs.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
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
#include "preview/ui/FormatPane.h"
#include "section/SnapshotCommands.h"
#include "preview/PreviewToolbars.h"
#include "app/Options.h"
#include "common/DocHelpers.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/registry/LiveObjects.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/filter/Filter.h"
#include <wx/toplevel.h>
#include <wx/artprov.h>
#include <wx/toolbar.h>
#include "app/ui/CommandMenus.h"
#include "section/SectionToolbar.h"
#include "section/UsageExamples.h"
#include "common/ElementCreation.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"
#include "section/ui/SectionInterface.h"
#include "section/ui/ZVListCtrl.h"

namespace {

using loc::Tr;

void RefreshAllPreviews() {
  tForEachSectionWindow([](tcSectionWindowOps* s) { s->RefreshPreview(); });
}

void ShowSettingsPage(wxWindow* parent, const wxString& title, const wchar_t* group) {
  CDlgProperties dlg(parent, tOptions(), title, group);
  dlg.ShowModal();
}

void PostFrameCommand(int id) {
  tService<tiControllerWindows>().PostFrameCommand(id);
}

// The windows of the batch actions.
class tcEntryActionWindows : public tiEntryActionWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  void ExportSettings() override { ShowSettingsPage(nullptr, wxT("Settings"), L"/Exporters/Options"); }
  std::unique_ptr<tcView> MakeTextInputView(const std::wstring& title) override {
    std::unique_ptr<tcViewTextInput> view(new tcViewTextInput);
    view->m_sTitle = title;
    return view;
  }
};

}  // namespace

std::shared_ptr<tiEntryActionWindows> tSectionEntryActionWindows() { return std::make_shared<tcEntryActionWindows>(); }

// ---------------------------------------------------------------- coded commands

void CSection::DoCommand1(int code) {
  tcDebugContext scope("CSection::DoCommand1");
  switch (code) {
    case 0:
      m_Tags.SelectNextFilterMatch(m_Filters.GetCurrentFilter(), true);
      break;
    case 1: {
      std::wstring text;
      for (int i = 0; i < m_Entries.Rows().GetNum(); ++i) {
        if (i) text += L"\r\n";
        text += m_Entries.GetEntryList()->CellText(i, 0).ToStdWstring();
      }
      tCopyTextToClipboard(text);
      break;
    }
    case 3:
      if (m_pSelectedEntry) {
        tcDebugContext copy("tCMD_COPY_ENTRY_XML");
        const std::wstring xml = m_pSelectedEntry->GenerateXML(true, false, true);
        kwLog(L"tCMD_COPY_ENTRY_XML %ls", xml.c_str());
        tCopyTextToClipboard(xml);
      }
      break;
    case 5: {
      tcDebugContext paste("tCMD_PASTE_SARVIO_EXAMPLES");
      kwLog(L"tCMD_PASTE_SARVIO_EXAMPLES");
      GetImprovementProgram().LogUsageEvent("cmd,tCMD_PASTE_SARVIO_EXAMPLES");
      std::wstring text;
      tClipboard().GetText(text);
      if (tStrStartsWithW(text, L"<Sarvio>")) {
        kwLog(L"Clipboard: %ls", text.c_str());
        AddExampleFromXML(text);
      } else if (!tAppUnattended()) {
        tMessageBox(L"Clipboard data not found. This tool works in conjunction with the Sarvio 'Copy Example "
                    L"Sentence For Plov' command.",
                    Tr("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION, this);
      }
      break;
    }
    default:
      break;
  }
}

void CSection::OnCommand(wxCommandEvent& event) {
  tcDebugContext scope("CSection::OnCommand");
  DoCommand2(event.GetId());
}

void CSection::DoCommand2(int id) {
  tcDebugContext scope("CSection::DoCommand2");
  kwLog(L"CSection::DoCommand2");
  if (id >= 12263 && id <= 12283) {
    tcDebugContext quick("ENTRYLIST_RIGHTCLICK_QUICKFILTERS");
    m_Filters.DoQuickFilter(id - 12263);
    return;
  }
  tcOptions* opt = tOptions();
  switch (id) {
    case 12401: Preview_TerminologySynonymsAsXRefs(); break;
    case 12403:
    case 12404:
    case 12405: {
      static const wchar_t* const arrows[] = {L" \u2192 ", L" \u21D2 ", L" \u21E8 "};
      if (opt) opt->SetString(L"/TermDisplay", L"ReferenceArrowString", arrows[id - 12403]);
      RefreshPreview();
      break;
    }
    case 12406:
      if (!tAppUnattended()) ShowSettingsPage(this, wxT("Terminology Display Settings"), L"/TermDisplay");
      RefreshPreview();
      break;
    case 12407: Preview_TerminologyToggleColumnsMode(); break;
    case 12408:
      tApp()->Switches().bShowSenseNumbersIfAllSensesReferenced = !tApp()->Switches().bShowSenseNumbersIfAllSensesReferenced;
      if (opt)
        opt->SetBool(L"/Output", L"ShowSenseNumbersIfAllSensesReferenced", tApp()->Switches().bShowSenseNumbersIfAllSensesReferenced);
      RefreshPreview();
      break;
    case 12409:
      if (tController()) tController()->Preview_SettingsDialog();
      break;
    case 12410: ICallMethod_Preview("toggle_show_timestamps", {}); break;
    case 12411: ICallMethod_Preview("toggle_show_usernames", {}); break;
    case 12412: Preview_Print(); break;
    case 12413:
      if (tController()) tController()->TreeViewSettingsDialog();
      break;
    case 12414:
      if (tController()) tController()->AttributesWindowSettingsDialog();
      break;
    case 26072:
      GetImprovementProgram().LogUsageEvent("cmd,View_TreeView");
      if (!m_Tree.GetTree()) m_Tree.ToggleTreeView();
      if (m_Tree.GetTree()) m_Tree.GetTree()->SetFocus();
      break;
    case 26073:
      GetImprovementProgram().LogUsageEvent("cmd,View_FocusPreview");
      if (m_Preview.GetHtmlView() && m_Preview.GetHtmlView()->GetWindow()) m_Preview.GetHtmlView()->GetWindow()->SetFocus();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- preview commands

bool CSection::ICallMethod_Preview(const char* method, const std::vector<std::wstring>&) {
  tcDebugContext scope("CSection::ICallMethod_Preview");
  if (!method) return false;
  const std::string m = method;
  tcOptions* opt = tOptions();
  if (m == "config_menu") {
    Preview_ConfigMenu();
  } else if (m == "ShowDocumentInfo") {
    ShowDocumentInfo();
  } else if (m == "toggle_multiple_style_sets_columns_view") {
    if (opt)
      opt->SetBool(L"/Preview", L"MultipleStyleSetsColumnView",
                   !opt->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false));
    RefreshPreview();
    UpdateToolbar2Status();
  } else if (m == "ToggleDuplicateFinder") {
    if (m_bSectionNode && tController())
      if (tcDocController* dc = tController()->GetDocController(m_pDoc)) dc->ToggleDuplicateFinder();
  } else if (m == "toggle_spellchecking") {
    PostFrameCommand(26197);
  } else if (m == "print") {
    Preview_Print();
  } else if (m == "toggle_show_timestamps" || m == "toggle_show_usernames") {
    bool& flag = m == "toggle_show_timestamps" ? m_Settings.format.bTimestamps : m_Settings.format.bUsernames;
    flag = !flag;
    if (m_pFormatPane) m_pFormatPane->UpdateCheckBoxes();
    OnFormatSettingsChanged();
  } else if (m == "ToggleNotes") {
    ToggleNotes();
  } else if (m == "ToggleSelectedEntryOnly") {
    ToggleSelectedEntryOnly();
  } else {
    return false;
  }
  return true;
}

bool CSection::GenericCommandExperimentDo_Layout(const std::wstring& command) {
  if (command != L"toggle_columns_mode") return false;
  Preview_TerminologyToggleColumnsMode();
  return true;
}

void CSection::Preview_TerminologySynonymsAsXRefs() {
  kwLog(L"CSection::Preview_TerminologySynonymsAsXRefs");
  tApp()->Switches().bTermSynonymsAsXRefs = !tApp()->Switches().bTermSynonymsAsXRefs;
  if (tOptions()) tOptions()->SetBool(L"/TermDisplay", L"SynonymsAsXRefs", tApp()->Switches().bTermSynonymsAsXRefs);
  RefreshAllPreviews();
}

void CSection::Preview_TerminologyToggleColumnsMode() {
  kwLog(L"CSection::Preview_TerminologyToggleColumnsMode");
  const int base = m_bTermbase ? 2 : 0;
  int next = tApp()->Switches().nFormattedExporter == base ? 1 : base;
  if (!tcFormattedExporterRegistry::IsValidExporterID(next)) next = 0;
  tApp()->Switches().nFormattedExporter = next;
  RefreshAllPreviews();
}

void CSection::Preview_Print() {
  kwLog(L"CSection::Preview_Print");
  GetImprovementProgram().LogUsageEvent("cmd,PREVIEW_PRINT");
  if (m_Preview.GetHtmlView() && m_Preview.GetHtmlView()->CanRunScripts()) {
    m_Preview.GetHtmlView()->RunScript(L"window.print();", L"Print");
    return;
  }
  kwLogVisibleWarning(L"The Preview Area print command requires the web view: please select 'wxWebView' in the "
                      L"'View/Preview engine' menu");
}

void CSection::ToggleNotes() {
  GetImprovementProgram().LogUsageEvent("ui,CSection::ToggleNotes");
  m_Settings.format.ExportOptions.bNotes = !m_Settings.format.ExportOptions.bNotes;
  OnFormatSettingsChanged();
}

void CSection::ToggleSelectedEntryOnly() {
  GetImprovementProgram().LogUsageEvent("ui,CSection::ToggleSelectedEntryOnly");
  PostFrameCommand(26104);
}

void CSection::UpdateToolbar2Status() {
  // The check tools of the section toolbar follow the switches.
  if (!m_pToolbar2) return;
  tcOptions* opt = tOptions();
  const std::pair<const wchar_t*, bool> states[] = {
      {L"preview_area/toggle_show_usernames", m_Settings.format.bUsernames},
      {L"preview_area/toggle_show_timestamps", m_Settings.format.bTimestamps},
      {L"preview_area/ToggleNotes", m_Settings.format.ExportOptions.bNotes},
      {L"preview_area/ToggleSelectedEntryOnly", g_Options.PreviewSelectedOnly},
      {L"preview_area/toggle_multiple_style_sets_columns_view",
       opt && opt->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false)},
      {L"preview_area/toggle_spellchecking", tApp()->Switches().bSpellCheckEnabled}};
  for (const auto& s : states) {
    auto it = m_Toolbar2Controls.find(s.first);
    if (it != m_Toolbar2Controls.end()) m_pToolbar2->ToggleTool(it->second, s.second);
  }
}

void CSection::ShowDocumentInfo() {
  kwLog(L"CSection::ShowDocumentInfo");
  tcEntry* entry = m_pSelectedEntry;
  tcNode* node = m_pSelectedNode;
  m_pSelectedEntry = nullptr;
  m_pSelectedNode = nullptr;
  if (m_Preview.GetHtmlView() && CreatePreviewHtml(false, false)) DisplayHTML(m_sPreviewPage);
  m_pSelectedEntry = entry;
  m_pSelectedNode = node;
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

bool CSection::ApplyActionToEntries(const std::vector<std::wstring>& params) {
  std::vector<tiActionWindow*> windows;
  for (int i = 0; i < tGetNumZVWindows(); ++i)
    if (CSection* s = dynamic_cast<CSection*>(tGetZVWindow(static_cast<uint32_t>(i))))
      if (s->GetWindowType() == 0) windows.push_back(s);
  const bool ok = tApplyActionToEntries(params, this, windows);
  // Moved entries belong to another window's list now.
  if (!params.empty() && params.front() == L"MoveToSection")
    for (tiActionWindow* w : windows) static_cast<CSection*>(w)->RefreshEverything();
  return ok;
}

// ---------------------------------------------------------------- usage examples

tcNode* CSection::AddExample(std::wstring example, const std::wstring& source) {
  if (example.empty()) return nullptr;
  kwLog(L"CSection::AddExample");
  tcOptions* opt = tOptions();
  const tsExtractedExample parts =
      tExtractExample(example, opt ? opt->GetString(L"/Corpus", L"RegexExtractExample", L"") : L"",
                      opt ? opt->GetString(L"/Corpus", L"RegexExtractTranslation", L"") : L"");
  example = parts.example;
  auto error = [this](const std::wstring& text) {
    tMessageBox(text, L"Error", tMB_ICON_ERROR, nullptr);
    return nullptr;
  };
  tcNode* target = m_pSelectedNode ? m_pSelectedNode : m_pSelectedEntry;
  if (!target || !m_pDoc)
    return error(L"Please first select a node in the Tree View that is capable of holding usage examples (e.g. "
                 L"Sense).");
  tcElement* type = m_pDoc->GetDTD()->FindElementByID(9);
  if (!type) return error(L"The DTD of this document does not have a usage example 'special type' element (set element ID 9)");
  const tcAttribute* text = type->FindAttributeByID(1);
  if (!text)
    return error(tStrFormat(L"The DTD of this document does not have a usage example 'special type' attribute on "
                            L"element %ls (or set the element type ID to 9 and attributes to ID 1 and 3 respectively "
                            L"for example and source/citation)",
                            type->GetName().c_str()));
  tcNode* parent = tExampleParent(target, m_pDoc);
  if (!parent) return error(tStrFormat(L"The selected node can not have a child of type %ls", type->GetName().c_str()));
  tcEntry* entry = GetClosestLemmaParent(parent);
  // The example changes the entry: it is checked out first.
  if (entry && !m_pDoc->RequestModify3(entry, true)) return nullptr;
  tcNode* node = m_pDoc->AllocateElement(type, true, false);
  if (!node) return nullptr;
  node->SetAttributeS(text, example);
  const tcAttribute* citation = type->FindAttributeByID(3);
  if ((!opt || opt->GetBool(L"/Corpus", L"GrabExampleSource", true)) && !source.empty() && citation)
    node->SetAttributeDisplayByString(citation, source, true, L",");
  if (!parts.translation.empty()) {
    if (const tcAttribute* tr = type->FindAttributeByName(L"Translation"))
      node->SetAttributeDisplayByString(tr, parts.translation, false, L",");
    else
      kwLogVisibleWarning(L"Extracted translation (%ls) but no attribute named Translation", parts.translation.c_str());
  }
  AutoAddRequiredChildren(node, false);
  parent->AddChildOrdered(node);
  Evt_NodeInserted.Trigger(this, node);
  if (entry) {
    entry->SetChanged(true, true);
    Evt_EntryChanged.Trigger(this, entry);
    tNodeModified(m_pDoc, entry, true, true);
  }
  m_pDoc->SetDirty(true);
  return node;
}

void CSection::AddExampleFromXML(const std::wstring& xml) {
  kwLog(L"CSection::AddExampleFromXML");
  for (const tsInterchangeSentence& s : tParseSarvioInterchange(xml)) {
    kwLog(L"Example: %ls", s.example.c_str());
    kwLog(L"Add example");
    AddExample(s.example, s.source);
  }
}

// ---------------------------------------------------------------- quick filters

// ---------------------------------------------------------------- preview header

void CSection::AppendPreviewHeaderToolbar(std::string& page) {
  tsPreviewHeaderInput in;
  tcOptions* opt = tOptions();
  in.section = tPointerToStringDec(m_pSectionInterface);
  in.controller = tPointerToStringDec(FindNamedInterface("controller"));
  in.document = tPointerToStringDec(m_pDoc);
  in.snapshots = opt ? static_cast<int>(opt->GetInt(L"/UserInterface", L"Snapshots", 0)) : 0;
  in.canRestore = m_Snapshots.CanRestoreEntries();
  in.advancedSearch = opt ? static_cast<int>(opt->GetInt(L"/UserInterface", L"AdvancedSearch", 1)) : 1;
  in.adminFeatures = tApp()->Switches().bAdminFeaturesEnabled;
  in.plovDocument = m_pDoc && m_pDoc->DocumentTypeIs(L"Plov");
  in.termbase = m_bTermbase;
  if (tcAttribute* sortBy = m_Entries.Rows().m_pSortBy) {
    const tcElement* owner = sortBy->GetElement();
    // The label may end with its own colon.
    std::wstring label = Tr("GENERIC_SORTBY");
    while (!label.empty() && (label.back() == L':' || label.back() == L' ')) label.pop_back();
    in.sortByText = label + L": " + (owner ? owner->GetName() : std::wstring(L"(err)")) + L"::" +
                    sortBy->GetName();
  }
  in.sideBySide = tController() && tController()->IsSideBySideView();
  if (m_Preview.GetArea() && m_Preview.GetArea()->GetNumQuicklinks() > 0) {
    const int width = m_Preview.GetHtmlView() && m_Preview.GetHtmlView()->GetWindow() ? m_Preview.GetHtmlView()->GetWindow()->GetClientSize().x : 1000;
    m_Preview.GetArea()->AppendAlphabetQuicklinksHTML(in.quickLinks, width, in.sideBySide);
  }
  in.sectionName = m_pNode ? m_pNode->GetAttributeSByID(1) : std::wstring();
  if (m_pDoc && tDocIsGenericXML(m_pDoc))
    in.xmlMode = tDocIsTMX(m_pDoc) ? L"TMX Mode" : tDocIsXLIFF(m_pDoc) ? L"XLIFF Mode" : L"XML mode";
  if (m_pDoc) {
    for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
      in.styleSets.push_back(m_pDoc->GetStyleSet(i) ? m_pDoc->GetStyleSet(i)->GetName() : std::wstring());
    in.currentStyleSet = m_pDoc->GetCurrentStyleSet();
  }
  in.columnsView = opt && opt->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false);
  auto describe = [this](const wchar_t* name) {
    auto it = m_CommandDescriptions.find(name);
    return it == m_CommandDescriptions.end() ? std::wstring() : it->second;
  };
  in.columnsViewDescription = describe(L"preview_area/toggle_multiple_style_sets_columns_view");
  in.columnsModeDescription = describe(L"layout/toggle_columns_mode");
  in.currentExporter = tApp()->Switches().nFormattedExporter;
  // The document's own toolbar row: its script runs only for a trusted document.
  if (tcProperties* props = m_pDoc ? m_pDoc->GetProperties() : nullptr) {
    const std::wstring script = props->GetString(L"Preview", L"CustomPreviewToolbar", L"");
    std::wstring result;
    if (!script.empty() && tLuaExecuteDocumentScript(tDocumentScriptSource(m_pDoc), script, result, "main", 0) == 0 &&
        !result.empty())
      in.customRow = tToUTF8(result);
  }
  if (tcFilter* filter = m_Filters.GetCurrentFilter()) {
    (void)filter;
    in.filtered = true;
    in.matches = m_Entries.Rows().m_bCountMatches ? m_Entries.Rows().m_nFilterMatches : 0;
    in.passed = m_Entries.Rows().m_nRowsCounted;
    in.overrides = m_Entries.Rows().m_nAddedUnderFilter;
    std::vector<tcEntry*> all;
    GetEntriesAll(all);
    in.entries = static_cast<int>(all.size());
  }
  in.tagged = static_cast<int>(m_Tags.GetNumTagged());
  if (in.tagged > 0) {
    std::vector<tcEntry*> all;
    GetEntriesAll(all);
    in.tagTotal = m_pDoc && tDocIsGenericXML(m_pDoc) ? m_Entries.Rows().GetNum() : static_cast<int>(all.size());
  }
  in.showAll = g_Options.ShowAll;
  wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this));
  in.fullScreen = top && top->IsFullScreen();
  in.filteredLabel = Tr("PREVIEW_FILTERED");
  in.overridesLabel = Tr("PREVIEW_FILTERED_OVERRIDES");
  in.unapplyLabel = Tr("FILTER_UNAPPLY");
  in.showAllLabel = Tr("MENU_FORMAT_SHOWALL");
  in.fullScreenLabel = Tr("MENU_VIEW_FULLSCREEN");
  in.dataFolder = g_AppFolders.sDataPath;
  tAppendPreviewHeaderToolbar(page, in);
}

// ---------------------------------------------------------------- section toolbar

void CSection::CreateToolbar2(wxWindow* parent) {
  tcDebugContext scope("CSection::CreateToolbar2");
  kwLog(L"CSection::CreateToolbar2");
  if (m_pToolbar2 || !parent) return;
  m_pToolbar2 = new wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL);
  tcOptions* opt = tOptions();
  const int preference = opt ? static_cast<int>(opt->GetInt(L"/UserInterface", L"PreviewToolbarIconSize", 0)) : 0;
  const double scale = GetContentScaleFactor();
  const int level = scale >= 2.0 ? 2 : scale >= 1.5 ? 1 : 0;
  const std::wstring folder = tSectionToolbarSizeFolder(preference, level);
  const std::wstring icons = tPathCombine(tPathCombine(g_AppFolders.sDataPath, L"Common/Icons"), folder);
  const int size = tStringToInt(folder);
  m_pToolbar2->SetToolBitmapSize(wxSize(size, size));
  m_pToolbar2Handler = new tcEvtHandlerTest;
  for (const tsSectionTool& t : tSectionTools()) {
    const std::wstring name = std::wstring(L"preview_area/") + t.command;
    m_Toolbar2Icons[name] = t.icon;
    wxBitmap bitmap;
    const std::wstring file = tPathCombine(icons, t.icon);
    if (tFileExists(file)) bitmap.LoadFile(wxString(file), wxBITMAP_TYPE_PNG);
    // No file: the desktop icon theme's icon.
    if (!bitmap.IsOk()) bitmap = wxArtProvider::GetBitmap(wxString(t.theme), wxART_TOOLBAR, wxSize(size, size));
    const std::wstring label =
        t.labelKey ? wxStripMenuCodes(wxString(Tr(t.labelKey)), wxStrip_All).ToStdWstring() : std::wstring(t.label);
    auto it = m_CommandDescriptions.find(name);
    const std::wstring help = it == m_CommandDescriptions.end() ? std::wstring() : it->second;
    wxToolBarToolBase* tool =
        m_pToolbar2->AddTool(wxID_ANY, wxString(label), bitmap, wxNullBitmap, t.check ? wxITEM_CHECK : wxITEM_NORMAL,
                             wxString(help), wxString());
    m_Toolbar2Controls[name] = tool->GetId();
    m_pToolbar2Handler->LinkIDToInterfaceCall(tool->GetId(), m_pPreviewInterface, tToUTF8(t.command), {});
    if (t.separatorAfter) m_pToolbar2->AddSeparator();
  }
  m_pToolbar2->PushEventHandler(m_pToolbar2Handler);
  kwLog(L"Toolbar2:Realize");
  m_pToolbar2->Realize();
  kwLog(L"Toolbar2:Realized done. UpdateToolbar2Status");
  UpdateToolbar2Status();
  kwLog(L"Toolbar2:Addtosizer");
  if (parent->GetSizer()) parent->GetSizer()->Add(m_pToolbar2, 0, wxEXPAND | wxALL, 0);
  kwLog(L"Toolbar2:Create:Done");
}

void CSection::DelToolbar2() {
  tcDebugContext scope("CSection::DelToolbar2");
  if (!m_pToolbar2) return;
  kwLog(L"~Section:Toolbar2:PopEventHandler");
  m_pToolbar2->PopEventHandler(false);
  kwLog(L"~Section:Delete toolbar2");
  delete m_pToolbar2;
  m_pToolbar2 = nullptr;
  delete m_pToolbar2Handler;
  m_pToolbar2Handler = nullptr;
  m_Toolbar2Controls.clear();
  kwLog(L"~Section:Delete toolbar2 done");
}
