// Script runs, bound calls, spelling and character-name search.
#include <benchmark/benchmark.h>

#include <string>

#include "fendcore/base/Text.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "fendcore/spell/Spellchecker.h"
#include "fendcore/unicode/UnicodeDB.h"

namespace {

int Twice(lua_State* L) {
  tsLuaError err;
  if (!tlIsNumber(L, 1, 0, &err) || !tlIsNoObj(L, 2, &err)) return tlFallThrough(L, "#ferror in function 'Twice'.", &err);
  lua_pushnumber(L, 2 * tlToNumber(L, 1));
  return 1;
}

void BM_RunScriptFromString(benchmark::State& state) {
  tLuaInit();
  std::wstring result;
  for (auto _ : state) {
    tLuaExecuteScriptFromString(L"function main(s) return #s + 1 end", result, "main", 1, "string", L"text");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_RunScriptFromString);

void BM_BoundCalls(benchmark::State& state) {
  tLuaInit();
  tlBeginModule(g_pLua, nullptr);
  tlBindFunction(g_pLua, "Twice", Twice);
  tlEndModule(g_pLua);
  std::wstring result;
  for (auto _ : state)
    tLuaExecuteScriptFromString(L"local s = 0 for i = 1, 1000 do s = s + Twice(i) end return s", result, "main", 0);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BoundCalls);

void BM_SandboxedRun(benchmark::State& state) {
  tLuaInit();
  std::wstring result;
  tcLuaDocumentScriptScope scope(L"bench");
  tcLuaTrust::SetTrustAllDocuments(true);
  for (auto _ : state)
    tLuaExecuteScriptFromString(L"local s = 0 for i = 1, 1000 do s = s + i end return s", result, "main", 0);
  tcLuaTrust::SetTrustAllDocuments(false);
}
BENCHMARK(BM_SandboxedRun);

void BM_SpellCheckText(benchmark::State& state) {
  tcSpellchecker* en = g_CheckerManager.LoadSpellchecker(L"en-US");
  if (!en) {
    state.SkipWithError("en_US dictionary missing");
    return;
  }
  const std::string text =
      "The quick brown fox jumps over the lazy dog, while the terminolgy database keeps its entries "
      "in order and the user checks every field for misspelt words.";
  for (auto _ : state) benchmark::DoNotOptimize(en->CheckText(text));
}
BENCHMARK(BM_SpellCheckText);

void BM_CharNameSearch(benchmark::State& state) {
  g_UnicodeDB.CharNameSearch(L"A");  // builds the name list once
  for (auto _ : state) benchmark::DoNotOptimize(g_UnicodeDB.CharNameSearch(L"ALEF"));
}
BENCHMARK(BM_CharNameSearch);

}  // namespace
