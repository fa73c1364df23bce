#pragma once
// Running scripts on the embedded state in the tests of this folder: the
// script's result, or "error: " and the error text after its position,
// tables of scripts with the outcomes they should have, and of document
// scripts refused a function.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "fendcore/io/DocumentTrust.h"
#include "fendcore/base/Text.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"
#include "lua/LuaAPI.h"

namespace scripttest {

struct tsBound {
  const char* name;
  lua_CFunction fn;
};
// Opens the script API on the embedded state with the test's own global
// functions beside it.
inline void OpenWith(std::initializer_list<tsBound> functions) {
  ASSERT_EQ(1, tInitLuaAPI());
  tlBeginModule(g_pLua, nullptr);
  for (const tsBound& f : functions) tlBindFunction(g_pLua, f.name, f.fn);
  tlEndModule(g_pLua);
}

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

// A script of a document and the bound function it calls: the document
// script fails, naming the function as one it can't reach.
struct tsRefused {
  std::wstring script;
  const char* function;
};

template <class Cases>
void ExpectRefusedInDocumentScripts(const Cases& cases) {
  for (const tsRefused& c : cases) {
    SCOPED_TRACE(tToUTF8(c.script));
    std::wstring r;
    EXPECT_NE(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"/data/a.nomyra"), c.script, r, "main", 0));
    EXPECT_NE(std::wstring::npos, r.find(L"'" + tFromUTF8(c.function) + L"' is not available to document scripts"))
        << tToUTF8(r);
  }
}

}  // namespace scripttest
