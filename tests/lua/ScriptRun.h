#pragma once
// Running scripts on the embedded state in the tests of this folder: the
// script's result, or "error: " and the error text after its position, and
// tables of scripts with the outcomes they should have.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "fendcore/base/Text.h"
#include "fendcore/script/Lua.h"

namespace scripttest {

inline std::wstring Run(const std::wstring& script, int* rc = nullptr) {
  std::wstring result;
  int r = tLuaExecuteScriptFromString(script, result, "main", 0);
  if (rc) *rc = r;
  return result;
}

inline std::wstring Outcome(const std::wstring& script) {
  int rc = 0;
  std::wstring r = Run(script, &rc);
  if (!rc) return r;
  size_t p = r.find(L": ");
  return L"error: " + (p == std::wstring::npos ? r : r.substr(p + 2));
}

struct tsCase {
  const wchar_t* script;
  const wchar_t* expect;
};

inline void Expect(std::initializer_list<tsCase> cases) {
  for (const tsCase& c : cases) {
    SCOPED_TRACE(tToUTF8(c.script));
    EXPECT_EQ(c.expect, Outcome(c.script));
  }
}

}  // namespace scripttest
