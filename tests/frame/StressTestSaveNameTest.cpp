// The name the stress tester saves an untitled document under.
#include <gtest/gtest.h>

#include "frame/StressTestSaveName.h"

// Feeds date, time and number to the name builder and compares the whole path, so folder,
// separators and extension are checked together.
TEST(StressTestSaveName, AutomaticSaveNames) {
  struct Case {
    const wchar_t* date;
    const wchar_t* time;
    unsigned random;
    const wchar_t* expect;
  };
  // Five digits: 42 is padded to 00042, 1234567 keeps 34567.
  const Case cases[] = {
      {L"2026-12-15", L"11:02:03", 42, L"/docs/MonkeyAuto_2026-12-15_11-02-03_00042.nomyra"},
      {L"2027-01-01", L"00:00:00", 1234567, L"/docs/MonkeyAuto_2027-01-01_00-00-00_34567.nomyra"},
  };
  for (const Case& c : cases) EXPECT_EQ(tMonkeyAutoSaveName(L"/docs", c.date, c.time, c.random), c.expect);
}
