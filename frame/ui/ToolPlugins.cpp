// The built-in tools of the Tools menu: their registration with the plug-in
// registry, in a fixed order, and the tool host through which the tools
// reach the main window and the section windows.
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <array>
#include <utility>
#include <vector>

#include "app/AppProperties.h"
#include "app/Controller.h"
#include "app/DocController.h"
#include "app/ControllerCommands.h"
#include "app/LaunchInterfaces.h"
#include "app/Preferences.h"
#include "app/Privileges.h"
#include "app/ZVWindowList.h"
#include "app/ui/ExtensionsCommands.h"
#include "common/ErrorReport.h"
#include "common/Services.h"
#include "common/UsageLog.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/script/Lua.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "fendcore/registry/LiveObjects.h"
#include "frame/AppServices.h"
#include "frame/FileNames.h"
#include "frame/WordToHTML.h"
#include "frame/ui/FrameDialogs.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameServices.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/SectionHost.h"
#include "frame/ui/ToolPlugins.h"
#include "import/ui/XpressiveImporter.h"

#include "fendcore/app/StressTestState.h"
#include "common/StressTester.h"
#include "section/EntryScriptActions.h"
#include "section/ui/Section.h"
#include "section/ui/SectionPart.h"
#include "tools/BulkExport.h"
#include "tools/CacheReset.h"
#include "tools/ConvertAttribute.h"
#include "tools/CopyField.h"
#include "tools/CrossRefResolver.h"
#include "tools/DevTests.h"
#include "tools/JSONTools.h"
#include "tools/MediaLinking.h"
#include "tools/MissingGlyphs.h"
#include "tools/NodeSort.h"
#include "tools/Sections.h"
#include "tools/SmartRefElements.h"
#include "tools/SmartStyleReport.h"
#include "tools/SplitFieldTool.h"
#include "tools/StylesFile.h"
#include "tools/TextNodeTools.h"
#include "tools/ToolboxImport.h"
#include "network/LinkedMode.h"
#include "tools/ToolHost.h"
#include "tools/ui/SectionEditor.h"

namespace {

// ---- The tool host of the main window

CSection* AsSectionWindow(void* w) { return dynamic_cast<CSection*>(static_cast<CZVWindowBase*>(w)); }

class tcFrameToolHost : public tiToolHost {
 public:
  bool HasMainWindow() override { return tFrameWindow() != nullptr; }
  tsToolWindow SelectedWindow(const tcDocument* doc) override {
    // The window the running tool's command acts on: the one that chose it,
    // else the main window's selected one; when it shows the tool's
    // document.
    tsToolWindow out;
    CSection* s = TargetWindow();
    if (!s || (doc && s->GetDocument() != doc)) return out;
    out.window = static_cast<CZVWindowBase*>(s);
    out.doc = s->GetDocument();
    out.node = tSectionWindowNode(s);
    out.isSection = s->IsSectionNode();
    out.currentEntry = s->Model().Selection().SelectedEntry();
    return out;
  }
  tcNode* SelectedSection(const tcDocument* doc) override {
    CFrameWindow* frame = tFrameWindowHolding(doc);
    if (!frame) return nullptr;
    // The section of the window the tool acts on; without one, the open
    // document's first.
    if (CSection* s = TargetWindow())
      if (s->GetDocument() == doc)
        if (tcNode* node = tSectionWindowNode(s)) return node;
    return frame->SectionWindows().GetSelectedSection();
  }
  void* SectionWindowOf(tcNode* node) override {
    // The window of the main window that holds the node's document.
    CFrameWindow* frame = node ? tFrameWindowHolding(node->GetDoc()) : nullptr;
    return frame ? frame->GetSectionWindow(node) : nullptr;
  }
  void SelectSectionWindow(const tcDocument* doc, int section) override {
    CFrameWindow* frame = tFrameWindowHolding(doc);
    CZVWindowBase* w = frame ? frame->GetSectionWindowByIndex(section) : nullptr;
    const CSection* s = w ? AsSectionWindow(w) : nullptr;
    if (s && s->GetDocument() == doc) frame->SetSelectedTabBySectionWindow(w);
  }
  void TagEntry(void* window, tcEntry* entry) override {
    if (CSection* s = AsSectionWindow(window)) s->Tags().Tag(entry);
  }
  void RefreshTaggedWindow(void* window) override {
    if (CSection* s = AsSectionWindow(window)) {
      s->Preview().Refresh();
      s->Model().List().RedrawRows();
    }
  }
  void EnsureNotInExpandedView() override {
    // The main window of the window the tools act on.
    CSection* s = TargetWindow();
    if (CFrameWindow* frame = s ? tFrameWindowOf(s) : nullptr) frame->SectionWindows().EnsureNotInExpandedView();
  }
  void SectionsChanged(const tcDocument* doc) override {
    if (CFrameWindow* frame = tFrameWindowHolding(doc)) frame->SectionWindows().OnSectionsChanged();
  }
  void SwapSectionWindows(const tcDocument* doc, int a, int b) override {
    if (a > b) std::swap(a, b);
    CFrameWindow* frame = tFrameWindowHolding(doc);
    if (a < 0 || !frame) return;
    CSectionWindowsPart& windows = frame->SectionWindows();
    if (windows.NumWindows() > b) {
      CZVWindowBase* first = windows.WindowAt(a);
      CZVWindowBase* second = windows.WindowAt(b);
      windows.MoveWindow(second, a);
      windows.MoveWindow(first, b);
    }
    windows.SwapSlots(a, b);
    windows.RepositionWindows();
  }
  void UpdateTabTitles(const tcDocument* doc) override {
    if (CFrameWindow* frame = tFrameWindowHolding(doc)) frame->SectionWindows().UpdateTabTitles();
  }
  void RefreshAllPreviews() override { tcUserInterfaceController::RefreshAllPreviewWindows(); }
  bool UserHasPrivilege(int privilege, const tcDocument* doc) override { return tUserHasPrivilege(privilege, doc); }
  bool CanEditEntries(const tcDocument* doc) override { return tCanEditEntries(doc); }
  bool AskForm(tsToolForm& form) override { return tService<tiFrameDialogs>().ToolForm(form); }
  std::wstring DocumentsFolder() override { return tGetDefaultAppDocumentsFolder(); }
  // The main window that holds the document (none holds it: nothing).
  void DocumentChanged(tcDocument* doc) override {
    if (CFrameWindow* frame = tFrameWindowHolding(doc)) frame->OnDocumentChanged(doc);
  }
  std::vector<std::wstring> AskFiles(const std::wstring& wildcard, const std::wstring& prompt) override {
    return tDlgFileOpenMulti(wildcard, L"", prompt);
  }
  // In the main window the running tool's command runs for.
  tcDocument* OpenDocument(const std::wstring& path) override {
    CFrameWindow* frame = RunningFrame();
    if (!frame) return nullptr;
    frame->Documents().OpenDocument(path, true, true);
    return frame->Documents().Document();
  }
  void CloseCurrentDocument() override {
    if (CFrameWindow* frame = RunningFrame()) frame->Documents().TryCloseCurrentDocument();
  }
  void ProcessPendingEvents(int ms) override { tFakeIdleProcessMessageLoop(ms); }
  // What a running tool tells goes where its command's context reports
  // (a script's document: its IO's reporter).
  tiReporter& Reporter() override {
    if (m_running && m_running->reporter) return *m_running->reporter;
    return tiToolHost::Reporter();
  }

  // While it lives, the tools act on the context their command was run
  // with, handed in by the command's run: the window that chose it stays
  // theirs whatever the registry names meanwhile (a dialog the tool shows,
  // during which another window is selected or another command runs).
  class tcRunScope {
   public:
    tcRunScope(tcFrameToolHost& host, const tsCommandContext& context)
        : m_host(host), m_outer(host.m_running) {
      m_host.m_running = &context;
    }
    ~tcRunScope() { m_host.m_running = m_outer; }
    tcRunScope(const tcRunScope&) = delete;
    tcRunScope& operator=(const tcRunScope&) = delete;

   private:
    tcFrameToolHost& m_host;
    const tsCommandContext* m_outer;
  };

 private:
  // The context of the tool that runs now (null: none runs).
  const tsCommandContext* m_running = nullptr;

  // The document window the tools act on: the running tool's context's
  // window; with no tool running, the window the registry's host names
  // (its selected one).
  CSection* TargetWindow() const {
    if (m_running) return AsSectionWindow(tSectionWindowOf(*m_running));
    return AsSectionWindow(tSectionWindowOf(tCommands().Context()));
  }
  // The main window the running tool's command runs for; with no tool
  // running, the registry's host.
  CFrameWindow* RunningFrame() const { return m_running ? tCommandFrame(*m_running) : tCommandFrame(); }
};

// Created at the first call and kept until the program ends, so the pointer given to tSetToolHost
// stays valid however often the tools are registered and unregistered.
tcFrameToolHost& FrameToolHost() {
  static tcFrameToolHost host;
  return host;
}

// ---- The tools of tools/: each row's handler is handed the context of the
// Tools menu's command that runs it, whatever chose it, and hands its tool
// the context's document (null: none; a tool that runs only with no
// document open is told whether one is).

template <void (*F)()>
void Plain(const tsCommandContext&) { F(); }
template <void (*F)(tcDocument*)>
void OnDocument(const tsCommandContext& c) { F(c.document); }
// A tool that answers whether it did anything: one that did nothing (its
// question declined, its form or file chooser cancelled, a refusal, or
// nothing there to change) answers not done.
template <bool (*F)(tcDocument*)>
void OnDocumentDone(const tsCommandContext& c) {
  if (!F(c.document)) c.NotDone(L"the tool did nothing");
}

// The document window of the context (the one that chose the tool, else
// the host's selected one) when it shows the context's document.
CSection* ContextWindow(const tsCommandContext& c) {
  CSection* s = AsSectionWindow(tSectionWindowOf(c));
  return s && c.document && s->GetDocument() == c.document ? s : nullptr;
}
// That window's section, null for none (or a window of no section).
tcLanguage* ContextSection(const tsCommandContext& c) {
  CSection* s = ContextWindow(c);
  tcNode* node = s && s->IsSectionNode() ? tSectionWindowNode(s) : nullptr;
  return node && node->IsClass(NODE_SECTION) ? static_cast<tcLanguage*>(node) : nullptr;
}
// What a tool's dialog stands over: that window, else the main window that
// holds the context's document, else the main window the command runs for.
wxWindow* ContextParent(const tsCommandContext& c) {
  if (CSection* s = ContextWindow(c)) return s;
  if (CFrameWindow* holding = tFrameWindowHolding(c.document)) return holding;
  return tCommandFrame(c);
}

// A declined question or form, a refusal or an unchanged form: the
// command answers not done.
void AddSection(const tsCommandContext& c) {
  if (!tAddSection(c.document)) c.NotDone(L"no section added");
}
void EditSection(const tsCommandContext& c) {
  if (!tEditSection(c.document, ContextSection(c))) c.NotDone(L"the section unchanged");
}
void DeleteSection(const tsCommandContext& c) {
  if (!tDeleteSection(c.document, ContextSection(c))) c.NotDone(L"no section deleted");
}
void SectionEditor(const tsCommandContext& c) { tSectionEditor(c.document, ContextParent(c)); }

// ---- Handlers of their own

void ToolLaunch_Sarvio() {
  kwLog(L"tToolLaunch_Sarvio");
  tLaunch_Sarvio();
}
void ToolLaunch_SarvioLinked() {
  kwLog(L"tToolLaunch_SarvioLinked");
  tLaunch_SarvioLinked();
}
// There is no system dialog for data sources here: unixODBC keeps them in
// its configuration files.
void OpenSystemODBCConfiguration() {
  tMessageBox(g_LocEngine.FindTranslation("TOOLS_ODBC_DATA_SOURCES_INFO"),
              g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION);
}
// The importer works on the document of the window whose command opened
// it for as long as that document stays open (then on none), and belongs
// to that window's main window. Its parse steps take the section and the
// entry selected in the main window that holds the document, whichever
// main window's selection is the program's.
void OpenXpressiveImporter(const tsCommandContext& c) {
  // (A document unregisters itself as it goes: its handle then names none.)
  const uint64_t document = tcLiveObjects::Register(c.document, tLiveDocument);
  const auto open = [document] { return tcLiveObjects::ResolveAs<tcDocument>(document, tLiveDocument); };
  Init_Xpressive(ContextParent(c), open, [open] {
    tsXpressiveSelection selected;
    tcDocument* doc = open();
    CFrameWindow* frame = doc ? tFrameWindowHolding(doc) : nullptr;
    const CSection* s = frame ? dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()) : nullptr;
    if (!s || s->GetDocument() != doc || !s->IsSectionNode()) return selected;
    selected.section = s->SectionIndex();
    selected.entry = s->Model().Selection().SelectedEntry();
    return selected;
  });
}
void InstallExtensions(const tsCommandContext& c) { Tools_InstallExtensions(ContextParent(c)); }
void XMLRegexReplaceAll(const tsCommandContext& c) { Tools_XMLRegexReplace(c.document, false); }
void XMLRegexReplaceEntry(const tsCommandContext& c) { Tools_XMLRegexReplace(c.document, true); }
void ServerStart(const tsCommandContext& c) {
  kwLog(L"tServerStart");
  tService<tiControllerWindows>().StartServer(true, c);
}
// What the server tools tell goes to the status bar of the main window
// their command runs for.
void TellInStatusBar(const tsCommandContext& c, const char* key) {
  if (CFrameWindow* frame = tCommandFrame(c)) frame->Status().SetStatusMessage(g_LocEngine.FindTranslation(key));
}
void ServerStop(const tsCommandContext& c) {
  kwLog(L"tServerStop");
  if (!tService<tiControllerWindows>().ServerIsRunning()) {
    tMessageBox(g_LocEngine.FindTranslation("TOOLS_SERVER_NOT_RUNNING"), g_LocEngine.FindTranslation("MESSAGETITLE_INFO"),
                tMB_ICON_INFORMATION);
    return;
  }
  tService<tiControllerWindows>().StopServer();
  TellInStatusBar(c, "TOOLS_SERVER_STOPPED");
}
void ServerStartLinked(const tsCommandContext& c) {
  kwLog(L"tTool_ServerStart_SarvioInterface");
  if (!tService<tiLaunchWindows>().StartLinkedServer()) {
    // Nothing runs: the user is told, as by the linked launch.
    tTellWarning(g_LocEngine.FindTranslation("TOOLS_LINKED_SERVER_FAILED"));
    return;
  }
  TellInStatusBar(c, "TOOLS_LINKED_SERVER_RUNNING");
}
void ServerStopLinked(const tsCommandContext& c) {
  if (!tSarvioInterfaceServerRunning()) {
    tMessageBox(g_LocEngine.FindTranslation("TOOLS_LINKED_SERVER_NOT_RUNNING"), g_LocEngine.FindTranslation("MESSAGETITLE_INFO"),
                tMB_ICON_INFORMATION);
    return;
  }
  tTool_ServerStop_SarvioInterface();
  TellInStatusBar(c, "TOOLS_LINKED_SERVER_STOPPED");
}

// ---- Scripts


void ShowScriptFailure(const std::wstring& error) {
  if (!error.empty()) tMessageBox(error, g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), wxOK | wxCENTRE);
}

void Tools_Lua() {
  kwLog(L"Tools_Lua");
  GetImprovementProgram().LogUsageEvent("func,Tools_Lua");
  const std::wstring path = tDlgFileOpen(tScriptFileWildcard(true, true), L"");
  if (path.empty()) return;
  std::wstring error;
  kwLogN(L"LuaExec:%ls{", path.c_str());
  const int rc = tLuaExecuteScriptFromFile(path, error, "main", 0);
  tcLog::LogStr("}");
  if (rc != 0) ShowScriptFailure(error);
}

// Runs the script for every entry of doc the section windows show.
void tLuaEntry(tcDocument* doc, const std::wstring& path) {
  if (path.empty() || !doc) return;
  std::wstring error;
  const int runs = tLuaEntryRun(doc, path,
                                [doc](const tcLanguage* section, const tcEntry* entry) {
                                  CFrameWindow* frame = tFrameWindowHolding(doc);
                                  CSection* window = frame ? AsSectionWindow(frame->GetSectionWindow(
                                                                 const_cast<tcLanguage*>(section)))
                                                           : nullptr;
                                  return window && window->Tags().IsEntryVisible(entry);
                                },
                                error);
  if (runs == 0) ShowScriptFailure(error);
}

// Runs the per-entry script of the test root ten thousand times.
void tLuaTests(const tsCommandContext& c) {
  kwLog(L"tLuaTests");
  const std::wstring script = tToolTestRoot() + L"Test.lua";
  tcProgressDialog progress;
  progress.Init(g_LocEngine.FindTranslation("GENERIC_PLEASEWAIT"), std::wstring(126, L' '), 10000, 237);
  for (int i = 0; i < 10000; ++i) {
    if (progress.ShouldUpdate() &&
        !progress.Update(i, std::to_wstring(i + 1) + L"/" + std::to_wstring(10000)))
      break;
    tLuaEntry(c.document, script);
  }
}

// The whole screen as a PNG in the documents folder.
void tTakeScreenshot() {
  kwLog(L"tTakeScreenshot");
  GetImprovementProgram().LogUsageEvent("func,tTakeScreenshot");
  wxScreenDC screen;
  const wxSize size = screen.GetSize();
  wxBitmap bitmap(size.GetWidth(), size.GetHeight(), screen.GetDepth());
  {
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, size.GetWidth(), size.GetHeight(), &screen, 0, 0, wxCOPY);
  }
  const std::wstring folder = tGetDefaultAppDocumentsFolder();
  const std::wstring path = tSaveScreenshot(bitmap, folder, wxDateTime::Now());
  if (!path.empty())
    tMessageBox(tFormatCatalogText(g_LocEngine.FindTranslation("TOOLS_SCREENSHOT_SAVED"), {path}));
  else
    tMessageBox(tFormatCatalogText(g_LocEngine.FindTranslation("TOOLS_SCREENSHOT_NOT_SAVED"), {folder}), g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"),
                tMB_ICON_WARNING);
}


void Tools_LuaEntry(const tsCommandContext& c) {
  tcDebugContext context("Tools_LuaEntry");
  GetImprovementProgram().LogUsageEvent("func,Tools_LuaEntry");
  const std::wstring path = tDlgFileOpen(tScriptFileWildcard(true, true), L"");
  if (path.empty()) return;
  tLuaEntry(c.document, path);
}

// The duplicate finder of the context's document (started afresh each time).
void Tools_DuplicateFinder(const tsCommandContext& c) {
  GetImprovementProgram().LogUsageEvent("func,Tools_DuplicateFinder");
  if (!c.document || !tController()) return;
  if (tcDocController* dc = tController()->GetDocController(c.document)) dc->ToggleDuplicateFinder();
}

// ---- The table

enum teCondition { kAlways, kStress, kExperimental, kDeveloper, kDevOrStress };

struct tsToolRow {
  const char* key;  // the catalogue key of its label
  // null: the label without its shortcut
  const wchar_t* description;
  // What it does, handed the context of the command that runs it.
  tToolRun handler;
  teCondition condition;
  const wchar_t* icon;  // below the data folder, "" for none
  // What the tool needs before it can act (nothing unless given).
  teCommandNeed need;
  unsigned rights;
  // The catalogue key of the submenu of the Tools menu it stands in (null:
  // the menu itself).
  const char* group;
};
constexpr teCommandNeed kDoc = teCommandNeed::Document, kEntry = teCommandNeed::Entry;
constexpr unsigned kEdit = kRightEditEntries, kStructure = kRightEditStructure;
constexpr teCommandNeed kAny = teCommandNeed::Nothing;
// The Tools menu's submenus: the tools used now and then stand in one,
// so that the menu stays within the screen below the menu bar.
const char* const kExtensions = "TOOLS_GROUP_EXTENSIONS";
const char* const kImport = "TOOLS_GROUP_IMPORT";
const char* const kFields = "TOOLS_GROUP_FIELDS";
const char* const kStyles = "TOOLS_GROUP_STYLES";
const char* const kAdvanced = "TOOLS_GROUP_ADVANCED";
const char* const kExperimentalTools = "TOOLS_GROUP_EXPERIMENTAL";
const char* const kServers = "TOOLS_GROUP_SERVERS";
const char* const kSystem = "TOOLS_GROUP_SYSTEM";
const char* const kTests = "TOOLS_GROUP_TESTS";

// Declared ahead because the two refer to each other: the table holds the addresses of its
// instances, and its definition reaches the table through NoStressTester.
template <int Row>
void StressTool();

const tsToolRow kRows[] = {
    {"TOOL_SARVIO", L"", &Plain<&ToolLaunch_Sarvio>, kAlways, L"/Images/Menu/Sarvio.png"},
    {"TOOL_LAUNCH_SARVIO_LINKED", L"", &Plain<&ToolLaunch_SarvioLinked>, kAlways, L"/Images/Menu/Sarvio.png"},
    {"TOOL_INSTALL_EXTENSIONS_SPELLCHECKERS", L"", &InstallExtensions, kAlways, L"Images/Menu/Add.png", kAny, 0, kExtensions},
    {"TOOL_GET_EXTENSIONS_SPELLCHECKERS", L"", &Plain<&Tools_GetExtensions>, kAlways, L"", kAny, 0, kExtensions},
    {"TOOL_SHOW_INSTALLED_EXTENSIONS_SPELLCHECKERS", L"", &Plain<&Tools_ShowExtensions>, kAlways, L"", kAny, 0, kExtensions},
    {"MENU_LUA", L"-", &Plain<&Tools_Lua>, kAlways, L"/Images/Menu/Code.png"},
    {"MENU_LUAENTRY", L"-", &Tools_LuaEntry, kAlways, L"/Images/Menu/Code.png", kEntry, 0},
    {"TOOL_ODBC_DATA_SOURCES_UNIXODBC", L"", &Plain<&OpenSystemODBCConfiguration>, kAlways,
     L"/Images/Menu/WindowsODBC.png", kAny, 0, kSystem},
    {"TOOL_COPY_ENTRY_AS_JSON_STRUCTURED", L"-", &OnDocument<&::Tool_CopyEntryAsJSON>, kAlways, L"/Images/JSON.png", kEntry, kRightExport},
    {"TOOL_IMPORT_JSON_BETA", L"", &OnDocumentDone<&::tImportJSON>, kAlways, L"", kDoc, kRightAddEntries, kImport},
    {"TOOL_IMPORT_JSON_BATCH_EACH_FILE_INTO_NEW_SECTIO", L"", &OnDocumentDone<&::tImportJSON_Batch>, kAlways, L"", kDoc,
     kRightAddEntries | kStructure, kImport},
    {"TOOL_GENERATE_A_REPORT_OF_BEFORE_AFTER_BETWEEN_S",
     L"-", &OnDocument<&::Tool_GenerateSmartStyleReport>, kAlways, L"", kDoc, 0},
    {"TOOL_AUTO_SORT_ELEMENTS", L"-", &OnDocumentDone<&::Tools_NodeSort>, kAlways, L"/Images/Menu/SortAscending.png", kDoc, kEdit, kFields},
    {"TOOL_ADVANCED_CONVERT_ATTRIBUTE_TO_PCDATA_BETA", L"-", &OnDocumentDone<&::tConvertAttributeToPCDATA>, kAlways, L"", kDoc, kStructure, kAdvanced},
    {"TOOL_SPLIT_FIELD", L"-", &OnDocumentDone<&::SplitField>, kAlways, L"", kDoc, kEdit, kFields},
    {"TOOL_LIST_MISSING_CHARACTER_GLYPHS", L"-", &OnDocument<&::Tools_ListMissingFontGlyphs>, kAlways, L"", kDoc, 0},
    {"TOOL_AUTO_LINK_SOUND_IMAGE_VIDEO_FILES", L"-", &OnDocumentDone<&::MapMediaFiles>, kAlways, L"", kDoc, kEdit, kFields},
    {"TOOL_COPY_FIELD", L"-", &OnDocumentDone<&::Tools_CopyField>, kAlways, L"", kDoc, kEdit, kFields},
    {"TOOL_START_MILLION_MONKEY_STRESS_TESTS", L"-", &Plain<&StressTool<19>>, kStress, L"", kAny, 0, kTests},
    {"TOOL_STOP_MILLION_MONKEY_STRESS_TESTS", L"-", &Plain<&StressTool<20>>, kStress, L"", kAny, 0, kTests},
    {"TOOL_EDIT_MONKEY_TXT_CONFIGURATION_FILE_RESTART", L"-", &Plain<&Tools_EditMonkeyConfig>, kStress, L"", kAny, 0, kTests},
    {"TOOL_MILLION_MONKEY_SETTINGS_DIALOG", nullptr,
     &Plain<&StressTool<22>>, kStress, L"", kAny, 0, kTests},
    {"TOOL_TEST_BULK_EXPORT", L"", &OnDocument<&::tBulkExportTest>, kStress, L"", kAny, 0, kTests},
    {"TOOL_TEST_LUA", L"", &tLuaTests, kStress, L"", kAny, 0, kTests},
    {"TOOL_TEST_WASTE_RAM", L"", &Plain<&tWasteRAM>, kStress, L"", kAny, 0, kTests},
    {"TOOL_TEST_PURPOSELY_SOFT_ASSERT", L"", &Plain<&tTestSoftAssert>, kStress, L"", kAny, 0, kTests},
    {"TOOL_TEST_UNIT_TESTS", L"", &Plain<&tUnitTests>, kStress, L"", kAny, 0, kTests},
    {"TOOL_TEST_RANDOMLY_ADD_ELEMENTS_TO_THE_CURRENT_E", L"", &OnDocument<&::tRandomlyAddElementsToCurrentEntry>, kStress, L"", kAny, 0, kTests},
    {"TOOL_BENCHMARK_DOCUMENT_BENCHMARKS_FORCE_RE_PARS", L"", &OnDocument<&::tBenchmark_DocumentBenchmarks>, kStress, L"", kAny, 0, kTests},
    {"TOOL_BENCHMARK_NEW_DELETE", L"", &Plain<&tBenchmark_System>, kStress, L"", kAny, 0, kTests},
    {"TOOL_EXPERIMENTAL_CROSS_REFERENCE_RESOLVER", L"-", &OnDocument<&::Tools_CrossReferenceResolver>, kAlways, L"", kDoc, kEdit, kExperimentalTools},
    {"TOOL_EXPERIMENTAL_XPRESSIVE_IMPORTER", L"-", &OpenXpressiveImporter, kExperimental, L"", kAny, 0, kExperimentalTools},
    {"TOOL_ADVANCED_FORCE_RE_PARSE_OF_ALL_TEXT_NODES", L"", &OnDocument<&::Tool_ReparseTextNodes>, kExperimental, L"", kAny, 0, kAdvanced},
    {"TOOL_EXPERIMENTAL_UNSTABLE_ENABLE_CLICKABLE_XREF", L"", &Plain<&Tool_EnableExperimentalXRefs>,
     kExperimental, L"", kAny, 0, kExperimentalTools},
    {"TOOL_ADVANCED_DELETE_SELECTED_SECTION", L"-", &DeleteSection, kAlways, L"", kDoc, kStructure, kAdvanced},
    {"TOOL_ADVANCED_EDIT_SECTION", L"-", &EditSection, kAlways, L"", kDoc, kStructure, kAdvanced},
    {"TOOL_ADVANCED_ADD_A_NEW_SECTION", L"-", &AddSection, kAlways, L"", kDoc, kStructure, kAdvanced},
    {"TOOL_ADVANCED_SECTION_EDITOR", L"-", &SectionEditor, kAlways, L"", kDoc, kStructure, kAdvanced},
    {"TOOL_EXPERIMENTAL_XML_BULK_REGEX_REPLACE_ALL", L"-", &XMLRegexReplaceAll, kAlways, L"", kDoc, kEdit, kExperimentalTools},
    {"TOOL_EXPERIMENTAL_XML_BULK_REGEX_REPLACE_ENTRY", L"-", &XMLRegexReplaceEntry, kAlways, L"", kEntry, kEdit, kExperimentalTools},
    {"TOOL_LOAD_STYLES", L"-", &OnDocument<&::Tool_LoadStyles>, kAlways, L"", kDoc, kStructure, kStyles},
    {"TOOL_SAVE_STYLES", L"-", &OnDocument<&::Tool_SaveStyles>, kAlways, L"", kDoc, 0, kStyles},
    {"TOOL_SAVE_CURRENT_STYLESET", L"-", &OnDocument<&::Tool_SaveStyleSet>, kAlways, L"", kDoc, 0, kStyles},
    {"TOOL_RESET_CACHE_S_I_E_CLEAR_ODBC_LOCAL_CACHE_EN", L"-", &OnDocument<&::Tools_ResetCaches>, kAlways, L"", kAny, 0, kSystem},
    {"TOOL_DEVELOPER_GENERATE_GUID", L"-", &Plain<&Tools_GenerateGUID>, kDeveloper, L"", kAny, 0, kSystem},
    {"TOOL_WORD2HTML_2023_BETA", L"", &Plain<&tTestWord2HTML>, kAlways, L"", kAny, 0, kImport},
    {"TOOL_ADVANCED_BULK_ELEMENT_ATTRIBUTE_RENAME", L"", &OnDocument<&::tToolBulkElemAndAttrRename>, kAlways, L"", kDoc, kStructure, kAdvanced},
    {"TOOL_ADVANCED_CREATE_DYNAMIC_REF_TREE_SMARTREF_E", L"-", &OnDocument<&::tCreateSmartRefElements>, kAlways, L"", kDoc, kStructure, kAdvanced},
    {"TOOL_OPEN_DOCUMENT_FOLDER", L"", &Plain<&tOpenDocumentFolder>, kAlways, L"/Images/Menu/Folder.png", kAny, 0, kSystem},
    {"TOOL_OPEN_APPLICATION_LOG_FOLDER", L"", &Plain<&tOpenLogFolder>, kAlways, L"/Images/Menu/Folder.png", kAny, 0, kSystem},
    {"TOOL_ADVANCED_BEFORE_AFTER_TESTS", L"-", &OnDocument<&::tBeforeAfterTests>, kDevOrStress, L"", kAny, 0, kTests},
    {"TOOL_TAKE_SCREENSHOT", nullptr, &Plain<&tTakeScreenshot>, kAlways, L""},
    {"TOOL_START_ZVSERVER", L"", &ServerStart, kAlways, L"", kAny, 0, kServers},
    {"TOOL_STOP_ZVSERVER", L"", &ServerStop, kAlways, L"", kAny, 0, kServers},
    {"TOOL_START_SARVIO_LINKED_MODE_SERVER", L"", &ServerStartLinked, kAlways, L"", kAny, 0, kServers},
    {"TOOL_STOP_SARVIO_LINKED_MODE_SERVER", L"", &ServerStopLinked, kAlways, L"", kAny, 0, kServers},
    {"TOOL_AUTOMATICALLY_SUBSTITUTE_HEX_ENTITIES_WITH", L"", &OnDocument<&::tHexEntityCollapse>,
     kAlways, L"", kDoc, kEdit, kFields},
    {"TOOL_TOOLBOX_IMPORT_TLINGIT", L"", &OnDocument<&::tToolboxImport>, kAlways, L"", kDoc, kRightAddEntries, kImport},
    {"TOOL_TERMINOLOGY_DUPLICATE_FINDER_BETA", L"", &Tools_DuplicateFinder, kAlways, L"", kDoc, 0},
};

// The plug-in handler of each row, what the plug-in registry knows it by:
// a route that reaches it without the Tools menu's command ("tools.plugin")
// runs that command, so that the tool is handed the context and its needs
// and rights are checked on every route.
template <size_t I>
void RowPlugin();
template <size_t... I>
constexpr std::array<tPLUGIN_HANDLER, sizeof...(I)> RowPlugins(std::index_sequence<I...>) {
  return {{&RowPlugin<I>...}};
}
constexpr size_t kRowCount = sizeof(kRows) / sizeof(kRows[0]);
constexpr std::array<tPLUGIN_HANDLER, kRowCount> kRowPlugins = RowPlugins(std::make_index_sequence<kRowCount>());
template <size_t I>
void RowPlugin() {
  tRunToolPluginCommand(kRowPlugins[I], true);
}
tPLUGIN_HANDLER PluginOf(const tsToolRow& row) { return kRowPlugins[static_cast<size_t>(&row - kRows)]; }

// What the command runs for each row: its handler, the tool host told the
// context for the run's length.
template <size_t I>
void RowRun(const tsCommandContext& c) {
  tcFrameToolHost::tcRunScope run(FrameToolHost(), c);
  kRows[I].handler(c);
}
template <size_t... I>
constexpr std::array<tToolRun, sizeof...(I)> RowRuns(std::index_sequence<I...>) {
  return {{&RowRun<I>...}};
}
constexpr std::array<tToolRun, kRowCount> kRowRuns = RowRuns(std::make_index_sequence<kRowCount>());
tToolRun RunOf(const tsToolRow& row) { return kRowRuns[static_cast<size_t>(&row - kRows)]; }

std::wstring RowLabel(const tsToolRow& row) {
  return g_LocEngine.FindTranslation(row.key);
}

// A menu label without the shortcut after its tab.
std::wstring WithoutShortcut(const std::wstring& label) { return label.substr(0, label.find(L'\t')); }

// A stress-test tool in a program without the stress tester: the user is
// told, and the log says which.
void NoStressTester(int row) {
  const std::wstring label = RowLabel(kRows[row - 1]);
  kwLog(L"Tool refused, no stress tester: %ls", label.c_str());
  tMessageBox(tFormatCatalogText(g_LocEngine.FindTranslation("TOOLS_NO_STRESS_TESTER"), {label}),
              g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION);
}

// The stress tester's commands (rows 19, 20 and 22): start, stop and its
// settings, through the stress tester's service.
template <int Row>
void StressTool() {
  tiStressTester& stress = tService<tiStressTester>();
  // Rows 19 and 20 start and stop; any other number opens the settings, which in the table is row
  // 22 alone. A false result from any of the three calls is taken to mean that there is no stress
  // tester.
  const bool done = Row == 19 ? stress.Start() : Row == 20 ? stress.Stop() : stress.Options();
  if (!done) NoStressTester(Row);
}

// The built-in tools registered now, each with its row: a change of the
// interface language relabels them.
std::vector<std::pair<tGUID, const tsToolRow*>>& RegisteredRows() {
  static std::vector<std::pair<tGUID, const tsToolRow*>> rows;
  return rows;
}

std::wstring RowDescription(const tsToolRow& row, const std::wstring& label) {
  return row.description ? std::wstring(row.description) : WithoutShortcut(label);
}

bool DocumentServerRunning(const tsCommandState&) { return tService<tiControllerWindows>().ServerIsRunning(); }
// Started neither while it runs nor for a document its user may not serve
// (the quick settings' start asks the same).
bool DocumentServerMayStart(const tsCommandState& s) {
  return !DocumentServerRunning(s) && tService<tiControllerWindows>().ServerStartRefusal(s).empty();
}
bool LinkedServerRunning(const tsCommandState&) { return tSarvioInterfaceServerRunning(); }
bool NoLinkedServer(const tsCommandState& s) { return !LinkedServerRunning(s); }
bool LogFolderThere(const tsCommandState&) { return tHasLogFolder(); }
// The open document of the main window the state is of.
const tcDocument* StateDocument(const tsCommandState& s) {
  CFrameWindow* frame = tCommandFrame(s);
  return frame ? frame->Documents().Document() : nullptr;
}
bool SectionsEditable(const tsCommandState& s) { return tSectionsEditableIn(StateDocument(s)); }
bool SectionDeletable(const tsCommandState& s) { return tSectionDeletableIn(StateDocument(s)); }

// What must hold beside a row's needs for its tool to act: a server's
// start is greyed while it runs, or for a document its user may not
// serve, and its stop while it does not; the log
// folder's opening while the run writes no log; adding, editing and
// deleting a section where the document's sections are not edited (a
// database's, a memory's), deleting one also where it is the last.
bool (*RowRule(const tsToolRow& row))(const tsCommandState&) {
  if (row.handler == &ServerStart) return &DocumentServerMayStart;
  if (row.handler == &ServerStop) return &DocumentServerRunning;
  if (row.handler == &ServerStartLinked) return &NoLinkedServer;
  if (row.handler == &ServerStopLinked) return &LinkedServerRunning;
  if (row.handler == &Plain<&tOpenLogFolder>) return &LogFolderThere;
  if (row.handler == &AddSection || row.handler == &EditSection) return &SectionsEditable;
  if (row.handler == &DeleteSection) return &SectionDeletable;
  return nullptr;
}

// Decides whether a row is registered at all, unlike need and rights, which are stored with the
// handler of a registered tool.
bool Applies(teCondition c, const tsToolConditions& on) {
  switch (c) {
    case kAlways: return true;
    case kStress: return on.stressTests;
    case kExperimental: return on.experimental;
    // A development build shows the developer tools even when the option is off.
    case kDeveloper: return on.developerTools || on.devBuild;
    case kDevOrStress: return on.devBuild || on.stressTests;
  }
  // Reached only by a value outside the enumeration; such a row is left out.
  return false;
}

}  // namespace

std::wstring tSaveScreenshot(const wxBitmap& bitmap, const std::wstring& folder, const wxDateTime& when) {
  if (!bitmap.IsOk()) return std::wstring();
  // Encoded in memory and written whole: a disk that can't take it leaves
  // no cut picture behind a "saved".
  wxMemoryOutputStream png;
  if (!bitmap.ConvertToImage().SaveFile(png, wxBITMAP_TYPE_PNG)) return std::wstring();
  const std::wstring path = tClaimNewFile(folder, tScreenshotName(when));
  if (path.empty()) return path;
  std::wstring error;
  if (tWriteFileAtomically(path, png.GetOutputStreamBuffer()->GetBufferStart(), png.GetSize(), error, -1))
    return path;
  kwLog(L"Screenshot %ls not written: %ls", path.c_str(), error.c_str());
  tRmFile(path);
  return std::wstring();
}

// A snapshot of the options and the build. Without an options object, or with a setting missing
// from it, the experimental and developer tools count as switched off.
tsToolConditions tCurrentToolConditions() {
  tsToolConditions c;
  tcProperties* o = tOptions();
  c.experimental = o && o->GetBool(L"/App", L"Experimental", false);
  c.developerTools = o && o->GetBool(L"/App", L"DeveloperTools", false);
  c.devBuild = tIsDevBuild();
  c.stressTests = tIsStressTestEnabled();
  return c;
}

void tRegisterToolPlugins(const tsToolConditions& conditions) {
  kwLog(L"tRegisterToolPlugins");
  tSetToolHost(&FrameToolHost());
  for (const tsToolRow& row : kRows) {
    if (!Applies(row.condition, conditions)) continue;
    std::wstring icon;
    if (row.icon[0] == L'/')
      icon = tStrEndsWith(g_AppFolders.sDataPath, L"/") ? g_AppFolders.sDataPath + (row.icon + 1) : g_AppFolders.sDataPath + row.icon;
    else if (row.icon[0])
      icon = tPathCombine(g_AppFolders.sDataPath, row.icon);
    const std::wstring label = RowLabel(row);
    const tPLUGIN_HANDLER plugin = PluginOf(row);
    if (tRegisterToolPlugin(plugin, label, RowDescription(row, label), icon))
      RegisteredRows().emplace_back(tRegisteredToolPluginGUIDs().back(), &row);
    tToolPluginRuns()[plugin] = RunOf(row);
    // The command line names a tool by its English label, whatever the
    // catalogue in force.
    tToolPluginEnglishNames()[plugin] = g_LocEngine.FindEnglish(row.key);
    if (row.need != teCommandNeed::Nothing || row.rights || RowRule(row))
      tToolPluginNeeds()[plugin] = {row.need, row.rights, RowRule(row)};
    if (row.group) tToolPluginGroups()[plugin] = g_LocEngine.FindTranslation(row.group);
  }
}

// Uses the conditions of the moment; the overload above lets a caller choose its own set.
void tRegisterToolPlugins() { tRegisterToolPlugins(tCurrentToolConditions()); }

void tRelabelToolPlugins() {
  if (!g_pPluginRegistry) return;
  for (const auto& [guid, row] : RegisteredRows()) {
    const std::wstring label = RowLabel(*row);
    g_pPluginRegistry->Relabel(guid, label, RowDescription(*row, label));
    if (row->group) tToolPluginGroups()[PluginOf(*row)] = g_LocEngine.FindTranslation(row->group);
  }
}

void tUnregisterToolPlugins() {
  kwLog(L"tUnregisterToolPlugins");
  tUnregisterToolPluginsGeneric();
  RegisteredRows().clear();
  tSetToolHost(nullptr);
}
