// Fuzz target of the scripts documents carry: the input is the text of a
// document script, run sandboxed over a document of the rich structure, as
// a trusted document's script runs. Its calls reach the script binding's
// conversions of arguments (numbers, texts, objects, nil, tables where an
// object is wanted, objects of other classes) and the rules the binding
// keeps; the run's limits end every loop.
#include <cstdio>
#include <cstdlib>

#include "FuzzTarget.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "lua/LuaAPI.h"
#include "tests/fendcore/io/IOFixture.h"

NOMYRA_FUZZ_TARGET(DocumentScript) {
  static const bool ready = [] {
    if (tInitLuaAPI() != 1) abort();
    tcLuaTrust::SetTrustAllDocuments(true);
    // Well within the fuzzer's own time-out: under the sanitizers a run
    // near a large memory limit (a recursion to Lua's stack overflow holds
    // some 30 MB) costs seconds in their bookkeeping alone.
    tcLua::SetInstructionLimit(2000000);
    tcLua::SetTimeLimit(1000);
    tcLua::SetMemoryLimit(size_t(16) << 20);
    return true;
  }();
  (void)ready;
  const std::wstring script = tFromUTF8(std::string(reinterpret_cast<const char*>(data), size));
  tsRichDoc rich;
  tSetScriptsDocument(&rich.doc);
  std::wstring result;
  tLuaExecuteDocumentScript(tSourceTrustSubject(L"/data/fuzz.nomyra"), script, result, "main", 0);
  tSetScriptsDocument(nullptr);
}
NOMYRA_FUZZ_SEEDS(DocumentScript) {
  return {
      "local d = g_pDoc local s = d:GetSection(0) local e = s:GetEntry(0)\n"
      "return e:GetLemmaSign() .. tostring(e:GetNumChildren()) .. tostring(s:GetEntry(-1)) .. tostring(s:GetEntry(1e300))",
      "local d = g_pDoc local e = d:GetSection(0):GetEntry(0)\n"
      "return tostring(e:GetAttrDesc(0/0)) .. tostring(e:FindDescendantByID(-1)) .. e:GenerateXML(true, nil, 3)",
      "local d = g_pDoc return tostring(tCreateElementType(d, 'Usage', true)) .. tostring(tCreateAttribute2(d, "
      "'Usage', ('x'):rep(300))) .. tostring(tRenameElementType(d, 'Usage', '\\0bad'))",
      "local d = g_pDoc local e = d:GetSection(0):GetEntry(0) e:AddChildLast(e) e:AddChildLast({}) "
      "e:AddChildLast(d:GetDTD()) return tostring(e:FindIndex(nil))",
      "function main() local t = {} for i = 1, 1e9 do t[i] = tostring(i) end end",
      "local f = tcFilter('[Element:Sense]') local d = g_pDoc return tostring(f:Pass(d:GetSection(0):GetEntry(0)))",
  };
}
