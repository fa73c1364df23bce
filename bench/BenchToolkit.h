#pragma once
// Starts wxWidgets once for a benchmark of windows (on the display the
// benchmarks run with), drawing as the program does: without a GL driver in
// the process (app/main/WindowGraphics.h).
#include <wx/app.h>
#include <wx/init.h>

#include "app/main/WindowGraphics.h"

namespace bench {

inline bool StartToolkit() {
  static bool started = [] {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    tKeepGLOutOfTheWindowProcess();
    wxApp::SetInstance(new wxApp);
    const bool up = wxEntryStart(argc, argv);
    tRestoreGLEnvironment();
    return up && wxTheApp->CallOnInit();
  }();
  return started;
}

}  // namespace bench
