#pragma once
// The program log in a file of the test's own, for the lines a step writes.
#include <string>

#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "support/TestSupport.h"

class LogCapture {
 public:
  LogCapture() : m_path(m_dir.file("log.txt")) { kwLogInit(tFromUTF8(m_path)); }
  ~LogCapture() { kwLogDone(); }
  std::string Text() const { return testsupport::ReadFile(m_path); }
  size_t Count(const std::string& what) const {
    const std::string t = Text();
    size_t n = 0;
    for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
    return n;
  }

 private:
  testsupport::TempDir m_dir;
  std::string m_path;
};
