#pragma once
#include <wx/app.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Catalogs.h"
#include "app/CommandLine.h"
#include "fendcore/base/System.h"

class tcConfig;
class tcController;
class CFrameWindow;
class wxSingleInstanceChecker;
class wxIdleEvent;
class wxEventLoopBase;

// The application object: brings every subsystem up in OnInit as a table of
// named steps (kStartSteps, each logged "Start step: <name>") and takes them
// down again in OnExit and the destructor.
class PlovdarApp : public wxApp {
 public:
  PlovdarApp();
  ~PlovdarApp() override;

  bool OnInit() override;
  int OnExit() override;
  // Records user activity and runs script shortcuts (every event).
  int FilterEvent(wxEvent& event) override;
  // Stops stress testing, logs, saves an error log and offers the report.
  void OnFatalException() override;

  const tsCommandLine& GetCommandLine() const { return m_cmd; }
  // Passwords main() took out of the command line before anything read it
  // (tScrubCommandLinePasswords).
  static int s_nCommandLinePasswordsDropped;
  // The bytes of the loader's relocation tables let go as main began
  // (logged once the log is open).
  static size_t s_nRelocationTablesLetGoAtStart;
  // The mappings main split the code into (tSplitCodeIntoSmallMappings).
  static size_t s_nCodeMappingsSplitAtStart;
  // The bytes of the pages of code and read-only data let go as main began
  // (tLetGoOfStartUpCode: what the loader and the constructors ran).
  static size_t s_nStartUpCodeLetGoAtStart;

  // A start-up step: its name in the log and the member that runs it.
  struct tsAppStep {
    const wchar_t* name;
    bool (PlovdarApp::*run)();
  };
  static const tsAppStep kStartSteps[];

 private:
  bool StartNameAndSettings();
  bool StartFoldersAndLog();
  bool StartCommandLine();
  bool StartLocalisation();
  bool StartDocumentsFolderAndHttp();
  bool StartServices();
  bool StartPowerMode();
  bool StartAppOptions();
  bool StartSplash();
  bool StartConverters();
  bool StartCharacterDatabases();
  bool StartIOTypesAndScripts();
  bool StartOptions();
  bool StartController();
  bool StartCheckersAndTools();
  bool StartStressTesterAndPlugins();
  bool StartMainWindow();
  bool StartCommandLineActions();
  bool StartVersionCheck();
  bool StartServerAndStressTests();

  void InstallServices();
  void InitFoldersAndLog();
  void InitLocalisation();
  void InitMainWindow();
  void RunPostStartActions();
  void RunAutoExit();
  // The main window closes: the code run while it was open is let go
  // before its documents and windows go (fendcore/base/System.h).
  void LetGoOfCodeAsTheWindowCloses();
  // The command line or a developer run enables the stress tester.
  bool StressTestForced() const;
  // Its configuration file: the one named by --stresstestconfig, else
  // "Monkey.txt" when forced, else none.
  std::wstring StressTestConfigPath() const;
  void OnIdle(wxIdleEvent& event);

  tsCommandLine m_cmd;
  tsCatalogsProblem m_catalogsProblem;  // told once the services are installed
  std::vector<std::wstring> m_asArgs;  // the program's arguments, the program first
  bool m_bForceLowPower = false;        // the "ForceLowPowerMode" preference
  tcStopWatch m_swStart;                // since start-up began
  // The event loop of a run that ends by itself (--autoexit).
  std::unique_ptr<wxEventLoopBase> m_pAutoExitLoop;
  // The main window start-up made, until it is destroyed (null after).
  CFrameWindow* m_pFrame = nullptr;
  // Whether the window start-up made waits for the document named on the
  // command line before its start page (tsFrameWindowOptions).
  bool m_bStartPageLater = false;
  std::unique_ptr<wxSingleInstanceChecker> m_pInstallerMarker;
  // The user's settings, made at start and handed to the context.
  std::unique_ptr<tcConfig> m_pSettings;

  wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(PlovdarApp);

// The names of the start-up steps, in the order they run.
std::vector<std::wstring> tStartStepNames();

// Flips low-power mode (the hamburger menu calls it).
void tToggleLowPowerMode();
