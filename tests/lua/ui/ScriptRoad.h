#pragma once
// Shared set-up of the tests that run the program with scripts on its
// command line: a home of their own with a copy of the sample termbase,
// program runs without user interaction (each with a data folder and log
// of its own), and the log text of one script run.
#include <string>
#include <vector>

#include <wx/filefn.h>

#include "fendcore/base/Text.h"
#include "frame/SampleTermbase.h"
#include "support/TestSupport.h"

class tcScriptRoad {
 public:
  tcScriptRoad() : m_cfg("XDG_CONFIG_HOME", m_home.file("config")), m_h("HOME", m_home.path()) {}

  std::string File(const std::string& name) { return m_home.file(name); }
  // A copy of the sample termbase under name; empty when it could not be made.
  std::string CopySample(const std::string& name) {
    const std::string path = File(name);
    const wxString sample = tSampleTermbasePath(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra"));
    return wxCopyFile(sample, wxString(path)) ? path : std::string();
  }
  // Runs the program with args; log gets the run's log.
  int Run(std::vector<std::string> args, std::string* log) {
    const std::string data = File("data" + std::to_string(++m_runs));
    testsupport::ScopedEnv env("NOMYRA_USER_DATA_DIR", data);
    args.insert(args.begin(), {std::string(NOMYRA_BINARY_DIR) + "/bin/nomyra", "--nouserinteraction", "--autoexit"});
    int rc = testsupport::RunProgram(args, 120);
    *log = testsupport::ReadFile(data + "/Log64.txt");
    return rc;
  }
  // The text between the markers of one script run, the end marker
  // included; empty when the run did not end.
  static std::string ScriptSection(const std::string& log, const std::string& script) {
    size_t a = log.find("ArgLuaExec:" + script + "{");
    size_t b = a == std::string::npos ? a : log.find("}end-script", a);
    return b == std::string::npos ? std::string() : log.substr(a, b - a + 11);
  }
  // What the run printed after "LUA print: " and prefix, up to the end of
  // that line; empty when it printed no such line.
  static std::string PrintedAfter(const std::string& section, const std::string& prefix) {
    const std::string mark = "LUA print: " + prefix;
    const size_t p = section.find(mark);
    if (p == std::string::npos) return std::string();
    const size_t end = section.find('\n', p);
    return section.substr(p + mark.size(), end == std::string::npos ? std::string::npos : end - p - mark.size());
  }

 private:
  testsupport::TempDir m_home;
  testsupport::ScopedEnv m_cfg, m_h;
  int m_runs = 0;
};
