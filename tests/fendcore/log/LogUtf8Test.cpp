#include <gtest/gtest.h>

#include "fendcore/log/Log.h"
#include "support/TestSupport.h"

// Narrow arguments are UTF-8 whatever the C locale; a non-ASCII one must not
// make the line fall back to the bare format.
TEST(LogFormat, NarrowAndWideNonAsciiArguments) {
  testsupport::TempDir dir;
  ASSERT_TRUE(kwLogInit(dir.wpath() + L"/Log64.txt"));
  kwLog(L"open %s as %ls (%d)", "Wörterbuch.nomyra", L"Ελληνικά", 3);
  kwLogDone();
  std::string log = testsupport::ReadFile(dir.file("Log64.txt"));
  EXPECT_NE(log.find("open Wörterbuch.nomyra as Ελληνικά (3)"), std::string::npos) << log;
}
