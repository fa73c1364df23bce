/*
 * Declares the application object, which holds the parsed command line, the main frame and the
 * exit code that auto-exit runs return.
 */
#pragma once
#include <wx/app.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

class wxFrame;

class PlovdarApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;
  int OnRun() override;

  const tsCommandLine& GetCommandLine() const { return m_cmd; }

 private:
  void InitFolders();
  void RunAutoExit();

  tsCommandLine m_cmd;
  wxFrame* m_pFrame = nullptr;
  int m_nExitCode = 0;
};

wxDECLARE_APP(PlovdarApp);
