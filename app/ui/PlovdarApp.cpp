/*
 * Starts the application, shows its main frame and, in an auto-exit run, shuts it down again.
 * OnInit parses the command line, sets up the folder globals and the log through InitFolders, then
 * creates the frame. With bAutoExit set it queues RunAutoExit, which lets the window process
 * events briefly, destroys it and ends the main loop. OnRun then picks the exit code and OnExit
 * closes the log.
 */
#include "app/ui/PlovdarApp.h"

#include <wx/frame.h>
#include <wx/stdpaths.h>
#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/evtloop.h>

#include "fendcore/app/AppFolders.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"

namespace {

std::wstring ToW(const wxString& s) { return s.ToStdWstring(); }

// Times one start-up step and logs "InitTime[<name>]:<n>ms".
class tcInitTimer {
 public:
  // Keeps the pointer, not a copy, so the name must outlive the timer; string literals do.
  explicit tcInitTimer(const wchar_t* name) : m_name(name) { m_start = wxGetLocalTimeMillis(); }
  ~tcInitTimer() {
    // Logged when the scope ends, so the "Folders" line comes after InitFolders has opened the
    // log, and "AppOnInit" includes both inner steps.
    kwLog(L"InitTime[%ls]:%dms", m_name, static_cast<int>((wxGetLocalTimeMillis() - m_start).GetValue()));
  }

 private:
  const wchar_t* m_name;
  wxLongLong m_start;
};

}  // namespace

void PlovdarApp::InitFolders() {
  wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
  g_sAppPath = tFindApplicationFolder(ToW(exe.GetPath()));
  g_sDataPath = g_sAppPath + L"Data/";
  g_sAppDataPath = g_sDataPath + L"Nomyra/";
  g_sLibDataPath = wxDirExists(g_sAppPath + L"../LibraryData") ? g_sAppPath + L"../LibraryData/" : L"";
  std::wstring userData = tGetUserDataFolder();
  tEnsureFolderTreeExists(userData);
  kwLogInit(userData + L"Log64.txt");
}

bool PlovdarApp::OnInit() {
  tcInitTimer timer(L"AppOnInit");
  SetVendorName("Quennell");
  SetAppName("Nomyra");

  std::vector<std::wstring> args;
  // Starts at 1 because argv[0] is the program itself.
  for (int i = 1; i < argc; ++i) args.push_back(ToW(argv[i]));
  m_cmd = tParseCommandLine(args);

  {
    tcInitTimer t(L"Folders");
    InitFolders();
  }
  kwLog(L"<App:Start> %ls", g_sAppPath.c_str());

  {
    tcInitTimer t(L"CreateFrame");
    m_pFrame = new wxFrame(nullptr, wxID_ANY, "Nomyra", wxPoint(0, 0), wxSize(780, 585));
    m_pFrame->SetMinSize(wxSize(640, 480));
    m_pFrame->Show();
  }
  kwLog(L"<App:Frame>");
  kwLog(L"<App:InitSuccess>");

  // Deferred until the event loop handles pending events, since ExitMainLoop needs a running loop
  // to end.
  if (m_cmd.bAutoExit) CallAfter(&PlovdarApp::RunAutoExit);
  return true;
}

void PlovdarApp::RunAutoExit() {
  // 25 rounds with a 10 ms sleep keep the frame alive for at least about 250 ms while its events
  // are handled.
  for (int i = 0; i < 25; ++i) {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
    wxMilliSleep(10);
  }
  kwLog(L"<App:AutoExit>");
  m_nExitCode = 0;
  if (m_pFrame) m_pFrame->Destroy();
  m_pFrame = nullptr;
  ExitMainLoop();
}

int PlovdarApp::OnRun() {
  int rc = wxApp::OnRun();
  return m_cmd.bAutoExit ? m_nExitCode : rc;
}

int PlovdarApp::OnExit() {
  kwLog(L"<App:Exit>");
  kwLogDone();
  return wxApp::OnExit();
}
