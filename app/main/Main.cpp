#include <wx/app.h>
#include <wx/debug.h>
#include <wx/log.h>

#include <csignal>

#include "app/main/PlovdarApp.h"
#include "app/main/WindowGraphics.h"
#include "fendcore/base/System.h"

wxIMPLEMENT_APP_NO_MAIN(PlovdarApp);

int main(int argc, char** argv) {
  // The loader has bound the program and the libraries it started with:
  // their relocation tables (some 6 MiB) are read no more. Held until the
  // main window showed, they stood in the start-up's peak beside the code
  // the toolkit's set-up and the window's making run.
  PlovdarApp::s_nRelocationTablesLetGoAtStart = tLetGoOfRelocationTables();
  // The code of the program and of the libraries with a MiB and more of it,
  // in mappings of two pages: a page that runs brings back one more with
  // it, not the fifteen around it (System.h). Smaller libraries, and pages
  // of one page, would add mappings that cost every fork and every read of
  // the process's map more than they keep out.
  PlovdarApp::s_nCodeMappingsSplitAtStart = tSplitCodeIntoSmallMappings(2, 1 << 20);
  // What the loader and the libraries' constructors ran and read (some 29
  // MiB of pages of their files: every object's set-up, the program's
  // static initialisers across its code, the pages read around them) runs
  // no more. Let go before the toolkit starts, the peak as the window shows
  // (just before the window's own let-go) holds of it only what the
  // toolkit's start and the window's making run again.
  PlovdarApp::s_nStartUpCodeLetGoAtStart = tLetGoOfStartUpCode();
  // A write past the file-size limit (ulimit -f) fails with EFBIG, which a
  // save reports and survives, instead of the signal ending the program
  // with the edits unsaved.
  std::signal(SIGXFSZ, SIG_IGN);
  // The program reports its own assertions; wx's own handler stays silent.
  wxSetAssertHandler(nullptr);
  wxLog::SetLogLevel(wxLOG_Info);
  // The toolkit and the web engine load no GL driver here (WindowGraphics.h).
  tKeepGLOutOfTheWindowProcess();
  // A password in the document name stands in the process list for every
  // user of the computer to read: taken out before anything copies the
  // arguments, and not used (the start-up says so).
  PlovdarApp::s_nCommandLinePasswordsDropped = tScrubCommandLinePasswords(argc, argv);
  return wxEntry(argc, argv);
}
