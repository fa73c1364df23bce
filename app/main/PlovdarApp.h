#pragma once
#include <wx/app.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"

class tcController;
class wxFrame;
class wxSingleInstanceChecker;
class wxIdleEvent;

// The application object: brings every subsystem up in a fixed order in
// OnInit and takes them down again in OnExit and the destructor.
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

 private:
  void InstallServices();
  void InitFoldersAndLog();
  void InitLocalisation();
  void InitMainWindow();
  void RunPostStartActions();
  void RunAutoExit();
  // The command line or a developer run enables the stress tester.
  bool StressTestForced() const;
  // Its configuration file: the one named by --stresstestconfig, else
  // "Monkey.txt" when forced, else none.
  std::wstring StressTestConfigPath() const;
  void OnIdle(wxIdleEvent& event);

  tsCommandLine m_cmd;
  tcController* m_pController = nullptr;  // owned, from start-up to shut-down
  wxFrame* m_pFrame = nullptr;
  std::unique_ptr<wxSingleInstanceChecker> m_pInstallerMarker;

  wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(PlovdarApp);

// Flips low-power mode (the hamburger menu calls it).
void tToggleLowPowerMode();
