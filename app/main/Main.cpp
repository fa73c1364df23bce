#include <wx/app.h>
#include <wx/debug.h>
#include <wx/log.h>

#include "app/main/PlovdarApp.h"

wxIMPLEMENT_APP_NO_MAIN(PlovdarApp);

int main(int argc, char** argv) {
  // The program reports its own assertions; wx's own handler stays silent.
  wxSetAssertHandler(nullptr);
  wxLog::SetLogLevel(wxLOG_Info);
  return wxEntry(argc, argv);
}
