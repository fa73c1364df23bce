#include "app/main/PlovdarApp.h"

#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>
#include <wx/splash.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <memory>

#include <cstdlib>

#include "app/AppProperties.h"
#include "app/AppStartup.h"
#include "app/Catalogs.h"
#include "app/Controller.h"
#include "app/main/IORegistration.h"
#include "app/main/WindowServices.h"
#include "app/ControllerCommands.h"
#include "common/ErrorReport.h"
#include "common/ui/DialogHelpers.h"
#include "lua/AppFunctions.h"
#include "stresstest/StressTests.h"
#include "stresstest/ui/StressTesterWindows.h"
#include "fendcore/app/Progress.h"
#include "app/InterfaceFonts.h"
#include "app/Options.h"
#include "app/Plugins.h"
#include "common/HtmlPages.h"
#include "common/Http.h"
#include "common/PendingReports.h"
#include "common/VersionCheck.h"
#include "corpus/ConversionManager.h"
#include "corpus/CorpusOptions.h"
#include "corpus/TextExtraction.h"
#include "app/Preferences.h"
#include "app/ui/ControllerCommandsUI.h"
#include "app/ui/MessageBoxDialog.h"
#include "export/ui/DlgExportOptions.h"
#include "storage/StorageUI.h"
#include "storage/ui/StorageDialogs.h"
#include "app/main/SubsystemServices.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/System.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/ExternalTools.h"
#include "fendcore/misc/PluginRegistry.h"
#include "frame/AppServices.h"
#include "search/MultiDocManager.h"
#include "fendcore/script/Lua.h"
#include "fendcore/search/SearchIndex.h"
#include "fendcore/settings/Config.h"
#include "fendcore/spell/Spellchecker.h"
#include "fendcore/unicode/Fonts.h"
#include "fendcore/unicode/LanguageDB.h"
#include "fendcore/unicode/UnicodeDB.h"
#include "fendcore/base/Threads.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/StartPage.h"
#include "app/main/ServerWiring.h"
#include "network/ServerManagement.h"
#include "import/ImportOpening.h"
#include "import/ImportUIHooks.h"
#include "import/ui/DlgImportCSV.h"
#include "import/ui/DlgImportProperties.h"
#include "import/ui/XpressiveImporter.h"
#include "lua/LuaAPI.h"
#include "lua/ui/LuaWindows.h"

wxBEGIN_EVENT_TABLE(PlovdarApp, wxApp)
  EVT_IDLE(PlovdarApp::OnIdle)
wxEND_EVENT_TABLE()

namespace {
// Logs "InitTime[<name>]:<n>ms" with the time since the last restart.
void LogStepTime(tcStopWatch& watch, const wchar_t* name) {
  kwLog(L"InitTime[%ls]:%dms", name, static_cast<int>(watch.Time()));
  watch.Restart();
}

wxFrame* CreateMainWindow(const tsWindowGeometry& g) {
  wxFrame* frame = new CFrameWindow(wxString(g_AppFolders.sAppName), wxPoint(g.x, g.y), wxSize(g.width, g.height));
  frame->SetMinSize(wxSize(640, 480));
  return frame;
}

}  // namespace

PlovdarApp::PlovdarApp() {
  tcDebugContext ctx("App::App");
  tcTimers::InitTimerPeriod();
  g_pConfig = nullptr;
}

bool PlovdarApp::OnInit() {
  tcStopWatch total, step;
  tcDebugContext ctx("App_OnInit");
  tcThreads::SetMainThread();

  SetVendorName("Quennell");
  SetAppName("Nomyra");
  g_AppFolders.sAppName = L"Nomyra";
  tASSERT(!g_AppFolders.sAppName.empty());
  tcApplication::SetAppName(g_AppFolders.sAppName);

  g_pConfig = tCreateConfig(L"Nomyra").release();
  tASSERT(g_pConfig != NULL);

  InitFoldersAndLog();
  tLoadAppProperties(tAppProperties(), wxString(tPathCombine(g_AppFolders.sDataPath, L"AppConfig.txt")));
  static tcAssertHandlerApp assertHandler;
  tcErrorHandlers::RegisterAssertHandler(&assertHandler);
  wxHandleFatalExceptions(true);
  tInstallDialogCentring();

  // The command line: parsed here, acted on at fixed later points.
  std::vector<std::wstring> all;
  for (int i = 0; i < argc; ++i) all.push_back(argv[i].ToStdWstring());
  tOptions()->AddProperty(tTYPE_STRING, L"/App/StressTest", L"AccessCode", kDefaultStressTestAccessCode,
                          L"Access code that the command-line stress-test switches must carry");
  const std::wstring accessCode =
      tOptions()->GetString(L"/App/StressTest", L"AccessCode", kDefaultStressTestAccessCode);
  m_cmd = tParseCommandLine(std::vector<std::wstring>(all.begin() + (all.empty() ? 0 : 1), all.end()), accessCode);
  tLogSystemFacts(StressTestForced() || (m_cmd.bStressTestConfigGiven && tFileExists(m_cmd.sStressTestConfig)));

  std::wstring blocker = tAppProperties()->GetValue(L"", L"BlockInstaller", L"");
  if (!blocker.empty()) {
    wxLogNull quiet;
    m_pInstallerMarker.reset(new wxSingleInstanceChecker(wxString(blocker)));
  }

  InitLocalisation();
  if (!tInitWebLayoutEngineSelection()) tSoftAssert(false, __FILE__, __LINE__, "g_pConfig!=NULL");

  std::wstring docs = tGetDefaultAppDocumentsFolder();
  if (!docs.empty()) {
    tEnsureFolderTreeExists(docs);
    tEnsureFolderTreeExists(tPathCombine(docs, L"Backups"));
  }
  if (!CURLInit()) tcLog::LogStr(">>> tCURLInit failed");

  kwLog(L"PowerStatus init check");
  g_PowerStatus.CheckSystemPowerStatus();
  tOptions()->AddProperty(tTYPE_BOOL, L"/App", L"ForceLowPowerMode", L"OFF", L"Force lowpower mode always?");
  const bool forceLowPower = tOptions()->GetBool(L"/App", L"ForceLowPowerMode", false);
  kwLog(L"PowerStatus init check done");

  // The command line (parsed above).
  tLogCommandLine(all);
  if (m_cmd.bNoUserInteraction) tApp()->SetNoUserInteraction(true);
  InstallServices();
  tInstallServerServices();
  // Every service some part of the program asks for has its implementation
  // now; one left out fails here, loudly, rather than at its first call.
  tReportServicesNotInstalled();
  tApplyServerCommandLine(m_cmd.asServerSettings);

  if (tDecideLowPowerMode(m_cmd.bLowPower, forceLowPower, g_PowerStatus.IsOnBattery(), g_PowerStatus.IsBatteryLow())) {
    tApp()->Switches().bLowPowerMode = true;
    kwLog(L"timeEndPeriod");
    tcTimers::DoneTimerPeriod();
  }

  tOptions()->AddProperty(tTYPE_BOOL, L"/App", L"DeveloperTools", L"0",
                          L"Enable mostly internal-use developer options, such as GUID generator [Restart of "
                          L"application may be required]");
  tOptions()->AddProperty(tTYPE_BOOL, L"/App", L"Experimental", L"0",
                          L"Enable limited in-development functionality that may still be unstable (USE WITH "
                          L"CAUTION! MAKE BACKUPS); such functionality will be labelled as experimental where it "
                          L"appears [Restart of application may be required]");
  wxInitAllImageHandlers();

  tOptions()->AddProperty(tTYPE_BOOL, L"/App", L"NoSplash", L"0",
                          L"If on, disables displaying of the splash screen on application startup");
  const bool noSplash = tOptions()->GetBool(L"/App", L"NoSplash", false);
  kwLog(L"A");
  if (m_cmd.sDocument.empty() && m_cmd.asTools.empty() && !noSplash) {
    std::wstring splash = tPathCombine(g_AppFolders.sAppDataPath, L"Images/Splash.png");
    wxImage image;
    if (tFileExists(splash)) {
      wxLogNull quiet;
      image.LoadFile(splash, wxBITMAP_TYPE_ANY);
    }
    if (image.IsOk()) {
      new wxSplashScreen(wxBitmap(image), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 350, nullptr, wxID_ANY,
                         wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER | wxSTAY_ON_TOP);
      kwLog(L"B");
      wxSafeYield(nullptr, false);
      kwLog(L"C");
    }
  }
  kwLog(L"D");
  tConvertersInit();
  tCorpusSearchOptions_SetupOptions(tOptions());
  {
    // A pdftotext shipped with the program's data wins over the system's.
    const std::wstring xpdf = tPathCombine(tPathCombine(g_AppFolders.sLibDataPath, L"PDFConversion"), L"Xpdf");
    const std::wstring program = tPathCombine(xpdf, L"pdftotext");
    if (tFileExists(program)) {
      kwLog(L"Xpdf present, initializing PDF converter with path: %ls", program.c_str());
      tInitPDFConverter(program);
    }
  }

  step.Restart();
  LoadUnihanDB(tPathCombine(g_AppFolders.sLibDataPath, L"CharacterDatabase"));
  LogStepTime(step, L"LoadUnihanDB");
  g_UnicodeDB.LoadUnicodeBlocks(tPathCombine(g_AppFolders.sLibDataPath, L"CharacterDatabase"));
  LogStepTime(step, L"LoadUnicodeBlocks");
  g_UnicodeDB.LoadUnicodeDB(tPathCombine(g_AppFolders.sLibDataPath, L"CharacterDatabase"));
  LogStepTime(step, L"LoadUnicodeDB");
  kwFontInit();
  LogStepTime(step, L"FontInit");
  tInitLanguageDatabase();
  LogStepTime(step, L"LangDB");
  // The core plug-in registry exists for the whole run.
  LogStepTime(step, L"Plugins");

  // Sort plug-ins and IO types, then the script API over them.
  tRegisterAllIOTypes();
  LogStepTime(step, L"RegisterIOTypes");
  {
    tcDebugInfo scope("PlovdarApp::OnInitOurLuaAPI");
    // The window classes and functions join the headless API.
    tAddLuaAPIExtension(tlRegisterWindowAPI);
    tInitLuaAPI();
  }
  LogStepTime(step, L"LuaAPI");

  LoadOptions();
  LogStepTime(step, L"LoadOptions");

  g_SearchIndexManager.InitSearchIndexManager();

  kwLog(L"<App:Controller>");
  // The application controller with its named interfaces; it declares the
  // preferences.
  tStartController(tOptions());
  kwLog(L"<App:SetController>");

  step.Restart();
  tErrReportSenderStart();
  LogStepTime(step, L"ErrReport");
  LoadUseFonts(g_Options.m_aUseFonts);
  LogStepTime(step, L"LoadUseFonts");

  kwLog(L"INIT SPELLCHECKER/CHECKER EXTENSIONS");
  std::wstring personal = tGetUserDocumentsFolder();
  if (!personal.empty()) {
    std::wstring plugins = tPathCombine(tPathCombine(personal, g_AppFolders.sAppName), L"Plugins");
    std::wstring spell = tPathCombine(plugins, L"Spell");
    if (tFolderExists(spell)) {
      kwLog(L"Scan for installed checkers:%ls", spell.c_str());
      int n = g_CheckerManager.ScanForInstalledCheckers(spell);
      kwLog(L"Scan for installed checkers:%ls:DONE (%d found)", spell.c_str(), n);
    } else {
      kwLog(L"Scan for installed checkers:%ls - folder not found (this is typically normal)", spell.c_str());
    }
    std::wstring xslt = tPathCombine(plugins, L"xsltproc");
    g_ExternalTools[L"xsltproc"] = tAutoSearchForTool(xslt, L"xsltproc", true);
    g_ExternalTools[L"xmllint"] = tAutoSearchForTool(xslt, L"xmllint", true);
    for (const auto& t : g_ExternalTools)
      kwLog(L"ExternalTool[optional]:%ls=>%ls", t.first.c_str(), t.second.c_str());
  }
  LogStepTime(step, L"InitChecker");
  tInstallStressTester(StressTestConfigPath(), StressTestForced());
  LogStepTime(step, L"StressTest");
  Plugins_Load(g_AppFolders.sAppPath);
  LogStepTime(step, L"Plugins_Load");

  InitMainWindow();

  // A run that ends by itself processes its events here, before any main
  // loop: give it a loop of its own first. Otherwise the first window that
  // needs one (the progress window of the document being opened) makes a
  // temporary loop and deletes it, while the run's event processing is
  // still inside it, when the window goes.
  std::unique_ptr<wxEventLoopBase> autoExitLoop;
  if (m_cmd.bAutoExit && !wxEventLoopBase::GetActive()) {
    autoExitLoop.reset(new wxGUIEventLoop);
    wxEventLoopBase::SetActive(autoExitLoop.get());
  }

  kwLog(L"<App:ImprovementProgram>");
  RunPostStartActions();

  // With --autoexit the run ends after the post-start actions: no version
  // check, stress test or server start. Start-up is still marked complete so
  // that unattended runs can be told apart from failed starts.
  if (m_cmd.bAutoExit) {
    kwLog(L"<App:InitSuccess>");
    kwLog(L"InitTime[AppOnInit]:%dms", static_cast<int>(total.Time()));
    RunAutoExit();
  }

  kwLog(L"<App:CheckNewVersion>");
  std::wstring product = tAppProperties()->GetValue(L"", L"BrowserCheckForUpdatesName", L"UNKNOWN") + L"_15";
  if (!tApp()->GetNoUserInteraction() && m_cmd.sDocument.empty()) {
    tCheckIfNewVersionHelper(product, kAppVersion, tGetEndpointSetting(kEndpointVersionCheck, L"Version check"), true);
  }
  kwLog(L"<App:CheckNewVersion:Done>");
  if (m_cmd.bServerStart) tStartPlovServer(false);
  if (m_cmd.bStressTestStart) tStressTestsStart();

  kwLog(L"<App:InitSuccess>");
  kwLog(L"InitTime[AppOnInit]:%dms", static_cast<int>(total.Time()));
  return true;
}

bool PlovdarApp::StressTestForced() const { return m_cmd.bStressTestEnable || tIsDevBuild(); }

std::wstring PlovdarApp::StressTestConfigPath() const {
  // A "Monkey.txt" that merely lies in the working folder enables nothing.
  if (m_cmd.bStressTestConfigGiven) return m_cmd.sStressTestConfig;
  return StressTestForced() ? m_cmd.sStressTestConfig : std::wstring();
}

void PlovdarApp::OnFatalException() { tHandleFatalException(); }

void PlovdarApp::InstallServices() {
  // The one place where the services get their implementations.
  tInstallStartupServices(m_cmd.bNoUserInteraction);
  tInstallSubsystemServices();
}

void PlovdarApp::InitFoldersAndLog() {
  wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
  tsAppFolders folders = tComputeAppFolders(exe.GetPath().ToStdWstring());
  g_AppFolders.sAppPathFull = exe.GetFullPath().ToStdWstring();
  g_AppFolders.sExecPath = folders.sExecPath;
  tApplyAppFolders(folders);
  g_AppFolders.sLogFilename = tChooseLogFolder(tGetUserDataFolder(), g_AppFolders.sAppPath) + L"Log64.txt";
  kwLogInit(g_AppFolders.sLogFilename);
}

void PlovdarApp::InitLocalisation() {
  g_Catalogs.sFolder = g_AppFolders.sAppDataPath + L"Languages/";
  std::wstring personal = tGetUserDocumentsFolder();
  if (g_Catalogs.sFolderUser.empty() && !personal.empty()) {
    g_Catalogs.sFolderUser = tPathCombine(tPathCombine(personal, g_AppFolders.sAppName), L"LocalisationCatalogs");
    tEnsureFolderTreeExists(g_Catalogs.sFolderUser);
    kwLog(L"CatalogFolderUser:%ls", g_Catalogs.sFolderUser.c_str());
  }
  tLocalisationInit();
  tLocalisationLoadSettings();
  tLoadInterfaceCatalogs();
  g_AppFolders.sAppName = g_LocEngine.FindTranslation("APPLICATION_NAME");
}

void PlovdarApp::InitMainWindow() {
  tcStopWatch step;
  tsWindowGeometry g = tReadWindowGeometry();
  wxRect area = wxDisplay(0u).GetClientArea();
  g = tRepairWindowGeometry(g, area.GetWidth(), area.GetHeight());
  kwLog(L"<App:Frame>");
  step.Restart();
  // A document to open needs no start page first (its web view is made and
  // loaded for nothing); it is made if the document does not open.
  tSetStartPageDeferred(!m_cmd.sDocument.empty() && !tIsPluginInstallName(m_cmd.sDocument));
  m_pFrame = CreateMainWindow(g);
  LogStepTime(step, L"CreateFrame");
  kwLog(L"<App:ControllerFrameInit>");
  LogStepTime(step, L"InitFrame");
  SetTopWindow(m_pFrame);
  kwLog(L"<App:DottedFocus>");
  kwLog(L"<App:FrameShow>");
  m_pFrame->Show();
  LogStepTime(step, L"ShowFrame");
  kwLog(L"<App:FrameShown>");
  if (g.bMaximized) m_pFrame->Maximize();
}

void PlovdarApp::RunPostStartActions() {
  if (!m_cmd.sDocument.empty()) {
    kwLog(L"Open(%ls)", tMaskSecrets(m_cmd.sDocument).c_str());
    tcLog::LogStr("{");
    kwLogIndentInc();
    if (tIsPluginInstallName(m_cmd.sDocument)) {
      kwLog(L"Plug-in install: %ls", tPluginInstallFileName(m_cmd.sDocument).c_str());
      Plugin_Install(m_cmd.sDocument, g_AppFolders.sAppPath);
    } else if (tFrameWindow()) {
      // A document named on the command line opens with the importers'
      // remembered options, without their dialogs.
      tcRememberedImportOptions remembered;
      tFrameWindow()->Documents().OpenDocument(m_cmd.sDocument, false, true);
    }
    kwLogIndentDec();
    tcLog::LogStr("}");
  }
  if (tIsStartPageDeferred()) {
    tSetStartPageDeferred(false);
    CFrameWindow* frame = tFrameWindow();
    if (frame && !g_pDoc && !frame->GetStartPage()) frame->ShowStartPage();
  }

  kwLog(L"<App:LuaArgs:%d>", static_cast<int>(m_cmd.asLuaScripts.size()));
  for (const std::wstring& script : m_cmd.asLuaScripts) {
    tcDebugInfo scope("LuaArg");
    kwLogN(L"ArgLuaExec:%ls{", script.c_str());
    std::wstring error;
    tLuaExecuteScriptFromFile(script, error, "main", 0);
    tcLog::LogStr("}end-script");
  }

  kwLog(L"<App:ArgRunTool:%d>", static_cast<int>(m_cmd.asTools.size()));
  for (const std::wstring& tool : m_cmd.asTools) {
    tcDebugInfo scope("ArgRunTool");
    kwLogN(L"ArgRunTool:%ls{", tool.c_str());
    tRunToolPluginByName(tool);
    tcLog::LogStr("}");
  }

}

void PlovdarApp::RunAutoExit() {
  tcLog::LogStr("<App:AutoExit>");
  // What start-up left queued (deferred calls, toolkit events, idle work)
  // is handled in rounds until a round leaves nothing more, at most 25
  // rounds; no round waits for time to pass.
  for (int i = 0; i < 25; ++i) {
    ProcessPendingEvents();
    bool more = false;
    if (m_pFrame) {
      wxSafeYield(m_pFrame, false);
      if (m_pFrame) {
        wxIdleEvent idle;
        m_pFrame->SendIdleEvents(idle);
        more = idle.MoreRequested();
      }
    }
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!more && !HasPendingEvents() && !(loop && loop->Pending())) break;
  }
  if (m_pFrame) {
    delete m_pFrame;
    m_pFrame = nullptr;
  }
  // The process ends here without the shut-down steps; settings already
  // changed reach the settings file (the registry writes through too).
  if (g_pConfig) g_pConfig->Flush();
  kwLog(L"<App:Exit>");
  kwLogDone();
  std::exit(0);
}

void PlovdarApp::OnIdle(wxIdleEvent& event) {
  tDeliverQueuedAssertions();
  if (g_pConfig && g_pConfig->IsDirty()) g_pConfig->Flush();
  tAppIdlePass(event);
  event.Skip();
}

int PlovdarApp::FilterEvent(wxEvent& event) { return tFilterAppEvent(event); }

int PlovdarApp::OnExit() {
  tcDebugInfo scope("PlovdarApp::OnExit");
  kwLog(L"PlovdarApp::OnExit");
  g_CheckerManager.DestroyCheckers();
  Done_Xpressive();
  Plugins_Unload();
  // The documents of the multi-document search go while the core still runs.
  g_MultiDocumentManager.Clear();
  return wxApp::OnExit();
}

PlovdarApp::~PlovdarApp() {
  tcDebugContext ctx("~App");
  tcLog::LogStr("~App");
  {
    tcDebugContext cleanup("App_Cleanup");
    tcLog::LogStr("App_Cleanup");
    tShutDownServers();
    tStopController(tController());
  }
  tConvertersDone();
  tCheckIfNewVersionDone();
  m_pInstallerMarker.reset();
  tErrReportSenderDone();
  g_SearchIndexManager.DoneSearchIndexManager();
  SaveOptions();
  tUnregisterAllIOTypes();
  tDoneLanguageDatabase();
  kwFontDone();
  g_UnicodeDB.UnloadUnicodeDB();
  UnloadUnihanDB();
  tLocalisationDone();
  delete g_pConfig;
  g_pConfig = nullptr;
  tcLog::LogStr("~App: DoneCURL");
  CURLDone();
  kwLog(L"<App:Exit>");
  kwLogDone();
  tcTimers::DoneTimerPeriod();
}

void tToggleLowPowerMode() {
  tcDebugInfo scope("tToggleLowPowerMode");
  kwLog(L"tToggleLowPowerMode");
  tApp()->Switches().bLowPowerMode = !tApp()->Switches().bLowPowerMode;
  if (CFrameWindow* frame = tFrameWindow()) frame->Timers().ApplyPowerMode();
}
