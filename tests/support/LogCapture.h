#pragma once
// The program's log in a file of the test's own for the life of the object:
// what the code wrote for the log's reader only (kwLog, kwLogWarning), which
// no service double sees.
#include <string>

#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "support/TestSupport.h"

class tcLogCapture {
 public:
  tcLogCapture() { kwLogInit(m_dir.wpath() + L"/Log64.txt"); }
  ~tcLogCapture() { kwLogDone(); }
  tcLogCapture(const tcLogCapture&) = delete;
  tcLogCapture& operator=(const tcLogCapture&) = delete;
  std::string Text() const { return testsupport::ReadFile(m_dir.file("Log64.txt")); }
  bool Has(const std::wstring& text) const { return Text().find(tToUTF8(text)) != std::string::npos; }

 private:
  testsupport::TempDir m_dir;
};
