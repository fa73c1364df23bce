#pragma once
// Starts wxWidgets once for a benchmark of windows (on the display the
// benchmarks run with, or without one on a virtual display of their own),
// drawing as the program does: without a GL driver in the process
// (app/main/WindowGraphics.h).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/init.h>

#include "app/main/WindowGraphics.h"

namespace bench {

// A display for the windows of this process and the programs it starts:
// the one $DISPLAY names, else an Xvfb of this process's own (as
// tests/support/own-display starts one: the server picks a free display
// number and says it, -displayfd), which goes with the process. "" when
// there is one, else why not.
inline const std::string& EnsureDisplay() {
  static const std::string why = []() -> std::string {
    const char* named = getenv("DISPLAY");
    if (named && *named) return "";
    int said[2];
    if (pipe(said) != 0) return "no display, and no pipe to start Xvfb with";
    const pid_t pid = fork();
    if (pid < 0) return "no display, and Xvfb could not be started";
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(said[0]);
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
      }
      const std::string fd = std::to_string(said[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-noreset", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(said[1]);
    static pid_t server = pid;
    std::atexit([] {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    });
    // The number, as the server writes it once it takes connections.
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{said[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c = 0;
      if (read(said[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(said[0]);
    if (number.empty()) return "no display, and Xvfb (is it installed?) gave none within 10 s";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return "";
  }();
  return why;
}

inline bool StartToolkit() {
  static bool started = [] {
    if (!EnsureDisplay().empty()) return false;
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

// Why the toolkit did not start, for a benchmark's skip.
inline const char* NoToolkit() {
  return EnsureDisplay().empty() ? "the window toolkit did not start on the display" : EnsureDisplay().c_str();
}

}  // namespace bench
