#pragma once
// A writer's target that has a second name (a hard link), and what a writer
// that replaces it must leave: the other name still holds the old bytes, the
// target holds the new ones, and the reporter handed in was told so in a
// warning (tHardLinksLeftNotice).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/Reporter.h"
#include "support/TestSupport.h"

namespace testsupport {

struct tsHardLinkedTarget {
  std::string path, other;
  std::string old;
  // path gets old as its contents and other as its second name.
  tsHardLinkedTarget(const std::string& path_, const std::string& other_, const std::string& old_ = "old contents\n")
      : path(path_), other(other_), old(old_) {
    WriteFile(path, old);
    EXPECT_EQ(::link(path.c_str(), other.c_str()), 0) << other;
  }
  // After the writer: path replaced, other as it was, reporter told once.
  void ExpectLeftAndTold(const tcUnattendedReporter& reporter) const {
    EXPECT_EQ(ReadFile(other), old) << "the other name of " << path;
    EXPECT_NE(ReadFile(path), old) << path << " was not written";
    const std::wstring notice = tHardLinksLeftNotice(tFromUTF8(path), 1);
    int told = 0;
    std::string said;
    for (const auto& r : reporter.Reports()) {
      said += tToUTF8(r.text) + "\n";
      if (r.severity == teReportSeverity::Warning && r.text.find(notice) != std::wstring::npos) ++told;
    }
    EXPECT_EQ(told, 1) << "told of " << path << ":\n" << said;
  }
};

}  // namespace testsupport
