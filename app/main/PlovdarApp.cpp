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
#include "fendcore/io/IORegistry.h"
#include "app/AppStartup.h"
#include "app/Catalogs.h"
#include "app/Controller.h"
#include "app/main/CoreServices.h"
#include "common/Services.h"
#include "app/main/IORegistration.h"
#include "app/main/WindowGraphics.h"
#include "app/main/WindowServices.h"
#include "app/main/WindowThreadGate.h"
#include "app/ControllerCommands.h"
#include "common/ErrorReport.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/SvgImageHandler.h"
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
#include "common/Reporters.h"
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
#include "frame/DocumentName.h"
#include "search/MultiDocManager.h"
#include "fendcore/script/Lua.h"
#include "fendcore/search/SearchIndex.h"
#include "fendcore/settings/Config.h"
#include "fendcore/spell/Spellchecker.h"
#include "fendcore/unicode/Fonts.h"
#include "fendcore/unicode/LanguageDB.h"
#include "fendcore/unicode/UnicodeDB.h"
#include "fendcore/base/Threads.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "app/main/ServerWiring.h"
#include "network/ServerManagement.h"
#include "import/ImportOpening.h"
#include "import/ImportUIHooks.h"
#include "import/ui/DlgImportCSV.h"
#include "import/ui/DlgImportProperties.h"
#include "import/ui/XpressiveImporter.h"
#include "lua/LuaAPI.h"
#include "lua/ui/LuaWindows.h"

// Ties the toolkit's idle events to OnIdle, which is where changed settings get written during a
// normal run.
wxBEGIN_EVENT_TABLE(PlovdarApp, wxApp)
  EVT_IDLE(PlovdarApp::OnIdle)
wxEND_EVENT_TABLE()

namespace {
// Logs "InitTime[<name>]:<n>ms" with the time since the last restart.
void LogStepTime(tcStopWatch& watch, const wchar_t* name) {
  // The cast matches the %d in the format, which takes an int from the variable arguments.
  kwLog(L"InitTime[%ls]:%dms", name, static_cast<int>(watch.Time()));
  // Restarting here lets one watch time a row of steps: the next call reports just the time since
  // this one, not the sum so far.
  watch.Restart();
}

CFrameWindow* CreateMainWindow(const tsWindowGeometry& g, const tsFrameWindowOptions& options) {
  CFrameWindow* frame = new CFrameWindow(*g_pIORegistry, wxString(g_AppFolders.sAppName), wxPoint(g.x, g.y),
                                         wxSize(g.width, g.height), options);
  frame->SetMinSize(wxSize(640, 480));
  return frame;
}

}  // namespace

// Takes the timer period at construction. The destructor gives it back as its last act, and
// StartPowerMode gives it back early when low-power mode is chosen.
PlovdarApp::PlovdarApp() {
  tcDebugContext ctx("App::App");
  tcTimers::InitTimerPeriod();
}

// Start-up, in the order the steps run. Each step is logged "Start step:
// <name>"; one that fails ends start-up, logged "Start ended at: <name>".
const PlovdarApp::tsAppStep PlovdarApp::kStartSteps[] = {
    {L"name the application and open the settings", &PlovdarApp::StartNameAndSettings},
    {L"open the log", &PlovdarApp::StartFoldersAndLog},
    {L"read the command line", &PlovdarApp::StartCommandLine},
    {L"load the interface catalogues", &PlovdarApp::StartLocalisation},
    {L"prepare the documents folder and HTTP", &PlovdarApp::StartDocumentsFolderAndHttp},
    {L"install the services", &PlovdarApp::StartServices},
    {L"choose the power mode", &PlovdarApp::StartPowerMode},
    {L"declare the application options", &PlovdarApp::StartAppOptions},
    {L"show the splash screen", &PlovdarApp::StartSplash},
    {L"set up the converters", &PlovdarApp::StartConverters},
    {L"load the character databases", &PlovdarApp::StartCharacterDatabases},
    {L"register the IO types and the script API", &PlovdarApp::StartIOTypesAndScripts},
    {L"load the options", &PlovdarApp::StartOptions},
    {L"start the controller", &PlovdarApp::StartController},
    {L"find the checkers and external tools", &PlovdarApp::StartCheckersAndTools},
    {L"install the stress tester and load the plug-ins", &PlovdarApp::StartStressTesterAndPlugins},
    {L"create the main window", &PlovdarApp::StartMainWindow},
    {L"run the command line's actions", &PlovdarApp::StartCommandLineActions},
    {L"check for a new version", &PlovdarApp::StartVersionCheck},
    {L"start the server and the stress tests", &PlovdarApp::StartServerAndStressTests},
};

// Lists the step names in the order of the table without running a step, so a caller can see the
// start-up sequence with no application object at hand.
std::vector<std::wstring> tStartStepNames() {
  std::vector<std::wstring> names;
  for (const PlovdarApp::tsAppStep& step : PlovdarApp::kStartSteps) names.push_back(step.name);
  return names;
}

bool PlovdarApp::OnInit() {
  m_swStart.Restart();
  // The toolkit has started: the programs started from here get the GL
  // settings the user had.
  tRestoreGLEnvironment();
  // The ticked boxes' marks without the SVG renderer (WindowGraphics.h).
  tDrawThemeMarksFromPictures();
  tcDebugContext ctx("App_OnInit");
  std::vector<tsStartStep> steps;
  for (const tsAppStep& step : kStartSteps) {
    auto run = step.run;
    steps.push_back({step.name, [this, run] { return (this->*run)(); }});
  }
  if (!tRunStartSteps(steps).empty()) return false;
  kwLog(L"<App:InitSuccess>");
  kwLog(L"InitTime[AppOnInit]:%dms", static_cast<int>(m_swStart.Time()));
  return true;
}

bool PlovdarApp::StartNameAndSettings() {
  tcThreads::SetMainThread();
  // This thread reads and edits the open document without its lock: the
  // document server's requests run while it waits for events.
  tInstallWindowThreadGate();
  tInstallProgramState();
  SetVendorName("Quennell");
  SetAppName("Nomyra");
  g_AppFolders.sAppName = L"Nomyra";
  tcApplication::SetAppName(g_AppFolders.sAppName);
  m_pSettings = tCreateConfig(L"Nomyra");
  tApp()->SetSettings(m_pSettings.get());
  // Without settings nothing can be read or kept: start-up ends here.
  return m_pSettings != nullptr;
}

// The folders come first because the path of AppConfig.txt is built from them, and the log is
// opened along with them so that later steps can write to it.
bool PlovdarApp::StartFoldersAndLog() {
  InitFoldersAndLog();
  tLoadAppProperties(tAppProperties(), wxString(tPathCombine(g_AppFolders.sDataPath, L"AppConfig.txt")));
  // Static because it is registered by address and has to outlive this method.
  static tcAssertHandlerApp assertHandler;
  tcErrorHandlers::RegisterAssertHandler(&assertHandler);
  // Makes the toolkit route fatal signals to OnFatalException instead of letting them end the
  // program directly.
  wxHandleFatalExceptions(true);
  tInstallDialogCentring();
  return true;
}

bool PlovdarApp::StartCommandLine() {
  // The command line: parsed here, acted on at fixed later points.
  m_asArgs.clear();
  for (int i = 0; i < argc; ++i) m_asArgs.push_back(argv[i].ToStdWstring());
  tOptions()->AddProperty(tTYPE_STRING, L"/App/StressTest", L"AccessCode", kDefaultStressTestAccessCode,
                          L"Access code that the command-line stress-test switches must carry");
  const std::wstring accessCode =
      tOptions()->GetString(L"/App/StressTest", L"AccessCode", kDefaultStressTestAccessCode);
  m_cmd = tParseCommandLine(
      std::vector<std::wstring>(m_asArgs.begin() + (m_asArgs.empty() ? 0 : 1), m_asArgs.end()), accessCode);
  tLogSystemFacts(StressTestForced() || (m_cmd.bStressTestConfigGiven && tFileExists(m_cmd.sStressTestConfig)));
  kwLog(L"GL in the window's process: %ls", tWindowProcessKeptGLOut() ? L"none" : L"the system's");
  kwLog(L"The boxes' marks: %ls", tThemeMarksFromPictures() ? L"the theme's pictures" : L"the theme's own");

  std::wstring blocker = tAppProperties()->GetValue(L"", L"BlockInstaller", L"");
  if (!blocker.empty()) {
    wxLogNull quiet;
    m_pInstallerMarker.reset(new wxSingleInstanceChecker(wxString(blocker)));
  }
  return true;
}

// A failed choice of the web layout engine is reported as a soft assertion and start-up goes on.
bool PlovdarApp::StartLocalisation() {
  InitLocalisation();
  if (!tInitWebLayoutEngineSelection()) tSoftAssert(false, __FILE__, __LINE__, "settings!=NULL");
  return true;
}

bool PlovdarApp::StartDocumentsFolderAndHttp() {
  std::wstring docs = tGetDefaultAppDocumentsFolder();
  if (!docs.empty()) {
    tEnsureFolderTreeExists(docs);
    tEnsureFolderTreeExists(tPathCombine(docs, L"Backups"));
  }
  // HTTP is set up by the first request (common/Http.h).
  kwLog(L"PowerStatus init check");
  g_PowerStatus.CheckSystemPowerStatus();
  tOptions()->AddProperty(tTYPE_BOOL, L"/App", L"ForceLowPowerMode", L"OFF", L"Force lowpower mode always?");
  m_bForceLowPower = tOptions()->GetBool(L"/App", L"ForceLowPowerMode", false);
  kwLog(L"PowerStatus init check done");
  return true;
}

bool PlovdarApp::StartServices() {
  tLogCommandLine(m_asArgs);
  if (m_cmd.bNoUserInteraction) tApp()->SetNoUserInteraction(true);
  InstallServices();
  tInstallServerServices(tFrameWindowHolding);
  // What a flush of the settings must tell the user (a file that could not
  // be written, other names of it left with the old settings) goes to the
  // windows' messages.
  if (m_pSettings)
    m_pSettings->SetTell([](const std::wstring& text) {
      tMessagesReporter().Message(teReportSeverity::Warning, text);
    });
  // Every service some part of the program asks for has its implementation
  // now; one left out fails here, loudly, rather than at its first call.
  tReportServicesNotInstalled();
  // Interface texts that could not be read: told once, now that there is
  // someone to tell (the unattended messages log it).
  if (!m_catalogsProblem.sText.empty())
    tMessages().Message(m_catalogsProblem.sText, g_AppFolders.sAppName,
                        m_catalogsProblem.bEnglish ? tMB_ICON_ERROR : tMB_ICON_WARNING, nullptr);
  tApplyServerCommandLine(m_cmd.asServerSettings);
  return true;
}

// Weighs the command-line switch, the forced option and the two battery readings. No window exists
// yet, so setting the switch is enough here; tToggleLowPowerMode, which can run later, also has to
// tell the window's timers.
bool PlovdarApp::StartPowerMode() {
  if (tDecideLowPowerMode(m_cmd.bLowPower, m_bForceLowPower, g_PowerStatus.IsOnBattery(),
                          g_PowerStatus.IsBatteryLow())) {
    tApp()->Switches().bLowPowerMode = true;
    kwLog(L"timeEndPeriod");
    // Gives back the timer period that the constructor took.
    tcTimers::DoneTimerPeriod();
  }
  return true;
}

bool PlovdarApp::StartAppOptions() {
  tOptions()->AddProperty(tTYPE_BOOL, L"/App", L"DeveloperTools", L"0",
                          L"Enable mostly internal-use developer options, such as GUID generator [Restart of "
                          L"application may be required]");
  tOptions()->AddProperty(tTYPE_BOOL, L"/App", L"Experimental", L"0",
                          L"Enable limited in-development functionality that may still be unstable (USE WITH "
                          L"CAUTION! MAKE BACKUPS); such functionality will be labelled as experimental where it "
                          L"appears [Restart of application may be required]");
  wxInitAllImageHandlers();
  // The simple HTML view reads a page's pictures through wxImage, which
  // has no SVG handler of its own.
  tInstallSvgImageHandler();
  return true;
}

// The splash shows when neither a document nor a tool was named and NoSplash is off; a script on
// the command line does not suppress it. A missing or unreadable picture just means no splash.
bool PlovdarApp::StartSplash() {
  tOptions()->AddProperty(tTYPE_BOOL, L"/App", L"NoSplash", L"0",
                          L"If on, disables displaying of the splash screen on application startup");
  const bool noSplash = tOptions()->GetBool(L"/App", L"NoSplash", false);
  if (m_cmd.sDocument.empty() && m_cmd.asTools.empty() && !noSplash) {
    std::wstring splash = tPathCombine(g_AppFolders.sAppDataPath, L"Images/Splash.png");
    wxImage image;
    if (tFileExists(splash)) {
      wxLogNull quiet;
      image.LoadFile(splash, wxBITMAP_TYPE_ANY);
    }
    if (image.IsOk()) {
      // The pointer is not kept because the splash window destroys itself when its timeout of 350
      // ms is over.
      new wxSplashScreen(wxBitmap(image), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 350, nullptr, wxID_ANY,
                         wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER | wxSTAY_ON_TOP);
      // Lets the splash paint now. No main loop runs yet, and the steps that follow would
      // otherwise hold the thread before it was drawn.
      wxSafeYield(nullptr, false);
    }
  }
  return true;
}

// Declares the corpus search options as well, which puts them in place before StartOptions loads
// the options.
bool PlovdarApp::StartConverters() {
  tConvertersInit();
  tCorpusSearchOptions_SetupOptions(tOptions());
  // A pdftotext shipped with the program's data wins over the system's.
  const std::wstring xpdf = tPathCombine(tPathCombine(g_AppFolders.sLibDataPath, L"PDFConversion"), L"Xpdf");
  const std::wstring program = tPathCombine(xpdf, L"pdftotext");
  if (tFileExists(program)) {
    kwLog(L"Xpdf present, initializing PDF converter with path: %ls", program.c_str());
    tInitPDFConverter(program);
  }
  return true;
}

// Loads the character data, then fonts, then the language database. The destructor releases them
// in the opposite order, so a change here needs its counterpart there.
bool PlovdarApp::StartCharacterDatabases() {
  // One watch serves all the loads, as LogStepTime restarts it after each report.
  tcStopWatch step;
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
  return true;
}

bool PlovdarApp::StartIOTypesAndScripts() {
  tcStopWatch step;
  // Sort plug-ins and IO types, then the script API over them.
  tRegisterAllIOTypes();
  LogStepTime(step, L"RegisterIOTypes");
  {
    tcDebugInfo scope("PlovdarApp::OnInitOurLuaAPI");
    // The window classes and functions join the headless API.
    tAddLuaAPIExtension(tlRegisterWindowAPI);
    tInstallLuaAPI();
  }
  LogStepTime(step, L"LuaAPI");
  return true;
}

// Comes after the earlier steps have declared their properties and the IO types are registered.
// The counterpart, SaveOptions, is called in the destructor.
bool PlovdarApp::StartOptions() {
  tcStopWatch step;
  LoadOptions();
  LogStepTime(step, L"LoadOptions");
  // Started after the time is logged, so the LoadOptions figure does not include it. The
  // destructor closes the manager before it saves the options.
  tSearchIndexes().InitSearchIndexManager();
  return true;
}

bool PlovdarApp::StartController() {
  // The application controller with its named interfaces; it declares the
  // preferences.
  tStartController(tOptions());
  tcStopWatch step;
  tErrReportSenderStart();
  LogStepTime(step, L"ErrReport");
  // Reads the interface options, so it depends on StartOptions having run.
  LoadUseFonts(tInterfaceOptions().m_aUseFonts);
  LogStepTime(step, L"LoadUseFonts");
  return true;
}

bool PlovdarApp::StartCheckersAndTools() {
  tcStopWatch step;
  std::wstring personal = tGetUserDocumentsFolder();
  // With no personal folder there is no place to search: the scan is skipped and neither tool is
  // entered in g_ExternalTools here.
  if (!personal.empty()) {
    std::wstring plugins = tPathCombine(tPathCombine(personal, g_AppFolders.sAppName), L"Plugins");
    std::wstring spell = tPathCombine(plugins, L"Spell");
    // A missing folder is the usual case and is only logged; it does not fail the step.
    if (tFolderExists(spell)) {
      kwLog(L"Scan for installed checkers:%ls", spell.c_str());
      int n = g_CheckerManager.ScanForInstalledCheckers(spell);
      kwLog(L"Scan for installed checkers:%ls:DONE (%d found)", spell.c_str(), n);
    } else {
      kwLog(L"Scan for installed checkers:%ls - folder not found (this is typically normal)", spell.c_str());
    }
    std::wstring xslt = tPathCombine(plugins, L"xsltproc");
    // Both tools are looked for from the same xsltproc folder. The log calls them optional, and
    // the step returns true whatever the search gives.
    g_ExternalTools[L"xsltproc"] = tAutoSearchForTool(xslt, L"xsltproc", true);
    g_ExternalTools[L"xmllint"] = tAutoSearchForTool(xslt, L"xmllint", true);
    for (const auto& t : g_ExternalTools)
      kwLog(L"ExternalTool[optional]:%ls=>%ls", t.first.c_str(), t.second.c_str());
  }
  LogStepTime(step, L"InitChecker");
  return true;
}

// Plug-ins are loaded after the IO types, script API, options and controller, and before the
// window is created. OnExit unloads them.
bool PlovdarApp::StartStressTesterAndPlugins() {
  tcStopWatch step;
  tInstallStressTester(StressTestConfigPath(), StressTestForced());
  LogStepTime(step, L"StressTest");
  Plugins_Load(g_AppFolders.sAppPath);
  LogStepTime(step, L"Plugins_Load");
  return true;
}

// A missing window is one of the few failures that end start-up; the earlier steps mostly log a
// problem and carry on.
bool PlovdarApp::StartMainWindow() {
  InitMainWindow();
  return m_pFrame != nullptr;
}

bool PlovdarApp::StartCommandLineActions() {
  // A run that ends by itself processes its events here, before any main
  // loop: give it a loop of its own first. Otherwise the first window that
  // needs one (the progress window of the document being opened) makes a
  // temporary loop and deletes it, while the run's event processing is
  // still inside it, when the window goes.
  if (m_cmd.bAutoExit && !wxEventLoopBase::GetActive()) {
    // The loop is owned by a member, so it stays alive for all the event processing of the run,
    // including the rounds in RunAutoExit.
    m_pAutoExitLoop.reset(new wxGUIEventLoop);
    wxEventLoopBase::SetActive(m_pAutoExitLoop.get());
  }
  RunPostStartActions();

  // With --autoexit the run ends after the post-start actions: no version
  // check, stress test or server start. Start-up is still marked complete so
  // that unattended runs can be told apart from failed starts.
  if (m_cmd.bAutoExit) {
    // Logged here as well because OnInit never reaches its own success lines in such a run.
    kwLog(L"<App:InitSuccess>");
    kwLog(L"InitTime[AppOnInit]:%dms", static_cast<int>(m_swStart.Time()));
    // Does not return, so the line below is reached just by runs without --autoexit.
    RunAutoExit();
  }
  return true;
}

bool PlovdarApp::StartVersionCheck() {
  // The suffix is added to the fallback too: without the property the product is "UNKNOWN_15".
  std::wstring product = tAppProperties()->GetValue(L"", L"BrowserCheckForUpdatesName", L"UNKNOWN") + L"_15";
  // The check is left out of unattended runs and of starts that name a document.
  if (!tApp()->GetNoUserInteraction() && m_cmd.sDocument.empty()) {
    tCheckIfNewVersionHelper(product, kAppVersion, tGetEndpointSetting(kEndpointVersionCheck, L"Version check"), true);
  }
  return true;
}

bool PlovdarApp::StartServerAndStressTests() {
  // For the main window start-up made, whose document it serves.
  if (m_cmd.bServerStart && m_pFrame) tService<tiControllerWindows>().StartServer(false, tFrameCommandContext(*m_pFrame));
  if (m_cmd.bStressTestStart) tStressTestsStart();
  return true;
}

// True by the command-line switch or in a development build. It reads m_cmd, so its answer counts
// only after StartCommandLine.
bool PlovdarApp::StressTestForced() const { return m_cmd.bStressTestEnable || tIsDevBuild(); }

// Three cases: a path given on the command line is returned as it is; with none given but testing
// forced, the value the parser left in m_cmd is used; otherwise the result is empty.
std::wstring PlovdarApp::StressTestConfigPath() const {
  // A "Monkey.txt" that merely lies in the working folder enables nothing.
  if (m_cmd.bStressTestConfigGiven) return m_cmd.sStressTestConfig;
  return StressTestForced() ? m_cmd.sStressTestConfig : std::wstring();
}

// Called by the toolkit on a fatal signal, once StartFoldersAndLog has switched that handling on.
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
  // Another instance's log taken: this one's is beside it.
  if (kwLogInit(g_AppFolders.sLogFilename)) g_AppFolders.sLogFilename = kwLogPath();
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
  m_catalogsProblem = tLoadInterfaceCatalogs();
  // Without a text for it the name stays the program's own, not the key.
  const std::wstring name = g_LocEngine.FindTranslation("APPLICATION_NAME");
  if (name != L"APPLICATION_NAME" && !name.empty()) g_AppFolders.sAppName = name;
}

void PlovdarApp::InitMainWindow() {
  tcStopWatch step;
  wxRect area = wxDisplay(0u).GetClientArea();
  tsWindowGeometry g = tReadWindowGeometry(tFirstWindowGeometry(area.x, area.y, area.width, area.height));
  g = tRepairWindowGeometry(g, area.GetWidth(), area.GetHeight());
  kwLog(L"<App:Frame>");
  step.Restart();
  // The start page is made once the window has shown (its web view brings
  // the web engine's libraries into the process), and not at all where a
  // document named on the command line opens.
  tsFrameWindowOptions options;
  options.startPageLater = m_bStartPageLater = !tIsPluginInstallName(m_cmd.sDocument);
  m_pFrame = CreateMainWindow(g, options);
  // Before the window's own close handler, which closes the documents.
  m_pFrame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    LetGoOfCodeAsTheWindowCloses();
    e.Skip();
  });
  // The user may close it before the program ends: nothing reads it after.
  m_pFrame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == m_pFrame) m_pFrame = nullptr;
    e.Skip();
  });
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
  // The libraries the toolkit loaded for the window have been bound: their
  // relocation tables are read no more (those the program started with
  // went as main began); the symbol tables of all of them now and then (a
  // function called for the first time).
  kwLog(L"Relocation tables let go as the program began: %zu KiB", s_nRelocationTablesLetGoAtStart / 1024);
  kwLog(L"Code split into mappings of two pages as the program began: %zu", s_nCodeMappingsSplitAtStart);
  kwLog(L"Start-up code let go as the program began: %zu KiB", s_nStartUpCodeLetGoAtStart / 1024);
  kwLog(L"Relocation tables let go: %zu KiB", tLetGoOfRelocationTables() / 1024);
  kwLog(L"Symbol tables let go: %zu KiB", tLetGoOfSymbolTables() / 1024);
  // Much of the code that ran so far was the start-up's.
  kwLog(L"Start-up code let go: %zu KiB", tLetGoOfStartUpCode() / 1024);
}

// The code that ran while the window was open (the documents' work, their
// windows, the web views) runs no more once it closes; what the close and
// the process's end run comes back from the files page by page. Let go
// before the close, the documents and the windows still in memory do not
// hold that code beside what their close brings back.
void PlovdarApp::LetGoOfCodeAsTheWindowCloses() {
  kwLog(L"Code let go as the main window closes: %zu KiB", tLetGoOfStartUpCode() / 1024);
}

int PlovdarApp::s_nCommandLinePasswordsDropped = 0;
size_t PlovdarApp::s_nRelocationTablesLetGoAtStart = 0;
size_t PlovdarApp::s_nCodeMappingsSplitAtStart = 0;
size_t PlovdarApp::s_nStartUpCodeLetGoAtStart = 0;

void PlovdarApp::RunPostStartActions() {
  // The document user's password from a file only its owner reads.
  std::wstring password;
  const bool withPassword = tCommandLinePassword(m_cmd, s_nCommandLinePasswordsDropped > 0, password);
  if (!m_cmd.sDocument.empty()) {
    kwLog(L"Open(%ls)", tMaskSecrets(m_cmd.sDocument).c_str());
    tcLog::LogStr("{");
    kwLogIndentInc();
    if (tIsPluginInstallName(m_cmd.sDocument)) {
      kwLog(L"Plug-in install: %ls", tPluginInstallFileName(m_cmd.sDocument).c_str());
      Plugin_Install(m_cmd.sDocument, g_AppFolders.sAppPath);
    } else if (m_pFrame) {
      // A document named on the command line opens with the importers'
      // remembered options, without their dialogs.
      tcRememberedImportOptions remembered;
      std::wstring name = withPassword ? tDocumentNameWithPassword(m_cmd.sDocument, password) : m_cmd.sDocument;
      tWipeText(password);
      m_pFrame->Documents().OpenDocument(name, false, true);
      tWipeText(name);
    }
    kwLogIndentDec();
    tcLog::LogStr("}");
  }
  tWipeText(password);
  if (m_bStartPageLater) {
    m_bStartPageLater = false;
    if (m_pFrame) m_pFrame->SectionWindows().ShowStartPageOnceShown();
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
    LetGoOfCodeAsTheWindowCloses();
    delete m_pFrame;
    m_pFrame = nullptr;
  }
  // The process ends here without the shut-down steps; settings already
  // changed reach the settings file (the registry writes through too).
  if (m_pSettings) m_pSettings->Flush();
  kwLog(L"<App:Exit>");
  kwLogDone();
  std::exit(0);
}

// Passes on queued assertions, then writes the settings if something changed, so a change reaches
// the file at the next idle moment and not just at exit.
void PlovdarApp::OnIdle(wxIdleEvent& event) {
  tDeliverQueuedAssertions();
  if (m_pSettings && m_pSettings->IsDirty()) m_pSettings->Flush();
  tAppIdlePass(event);
  // Lets the toolkit's own idle handling run as well.
  event.Skip();
}

// The toolkit calls this for events before their handlers see them, and the value returned decides
// whether processing goes on, so it is passed through unchanged.
int PlovdarApp::FilterEvent(wxEvent& event) { return tFilterAppEvent(event); }

// Called after the main loop, before the destructor, and not when OnInit returned false. Work that
// a failed start also needs done belongs in the destructor.
int PlovdarApp::OnExit() {
  tcDebugInfo scope("PlovdarApp::OnExit");
  kwLog(L"PlovdarApp::OnExit");
  g_CheckerManager.DestroyCheckers();
  Done_Xpressive();
  Plugins_Unload();
  // The documents of the multi-document search go while the core still runs.
  tMultiDocuments().Clear();
  return wxApp::OnExit();
}

PlovdarApp::~PlovdarApp() {
  tcDebugContext ctx("~App");
  tcLog::LogStr("~App");
  {
    tcDebugContext cleanup("App_Cleanup");
    tcLog::LogStr("App_Cleanup");
    // The windows' messages go before the settings' last flush.
    if (m_pSettings) m_pSettings->SetTell(nullptr);
    tShutDownServers();
    tStopController(tController());
    tRemoveWindowThreadGate();
  }
  tConvertersDone();
  tCheckIfNewVersionDone();
  m_pInstallerMarker.reset();
  tErrReportSenderDone();
  tSearchIndexes().DoneSearchIndexManager();
  SaveOptions();
  tUnregisterAllIOTypes();
  tDoneLanguageDatabase();
  kwFontDone();
  g_UnicodeDB.UnloadUnicodeDB();
  UnloadUnihanDB();
  tLocalisationDone();
  tApp()->SetSettings(nullptr);
  m_pSettings.reset();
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
  for (CFrameWindow* frame : tFrameWindows()) frame->Timers().ApplyPowerMode();
}
