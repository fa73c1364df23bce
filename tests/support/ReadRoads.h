#pragma once
// The roads by which a script reads a field's value, each run before and
// after another session hides the field from the script's user (his copy
// of the users in memory still shows it): with the field shown each gives
// the value, hidden each gives the neutral value or is refused, and an
// export writes no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fendcore/base/Text.h"
#include "support/TestSupport.h"

struct tsReadRoad {
  const char* road;
  std::wstring script;    // "{}" stands for the phase, "before" or "after"
  const wchar_t* before;  // the answer with the field shown (null: an export, its file holds the value)
  const wchar_t* after;   // hidden: the answer, or a refusal it holds
  std::wstring file;      // an export's file ("{}" as in the script)
};

inline std::wstring tPhased(std::wstring text, const wchar_t* phase) {
  for (size_t at = text.find(L"{}"); at != std::wstring::npos; at = text.find(L"{}")) text.replace(at, 2, phase);
  return text;
}

// Each road run (run: the script's answer) in the phase, its answer
// checked; value is the field's.
inline void tExpectReadRoads(const std::vector<tsReadRoad>& roads, bool after,
                             const std::function<std::wstring(const std::wstring& script)>& run,
                             const std::string& value) {
  const wchar_t* phase = after ? L"after" : L"before";
  for (const tsReadRoad& r : roads) {
    SCOPED_TRACE(r.road);
    const std::wstring answer = run(tPhased(r.script, phase));
    const std::string file = tToUTF8(tPhased(r.file, phase));
    const bool written = !file.empty() && std::filesystem::exists(std::filesystem::path(file));
    if (!after && !r.before) {
      EXPECT_TRUE(answer != L"-1" && answer.rfind(L"error", 0) != 0) << tToUTF8(answer);
      EXPECT_NE(std::string::npos, written ? testsupport::ReadFile(file).find(value) : std::string::npos)
          << "the export left the value out";
    } else if (after && std::wstring(r.after).find(L"refused") != std::wstring::npos) {
      EXPECT_NE(std::wstring::npos, answer.find(r.after)) << tToUTF8(answer);
    } else {
      EXPECT_EQ(after ? r.after : r.before, answer);
    }
    if (after && !file.empty()) EXPECT_FALSE(written) << "the export was written";
  }
}
