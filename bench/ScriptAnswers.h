#pragma once
// The answer of a script a benchmark times: the script must have run and
// returned what it computes, or the run is an error with the script's own
// message. Shared by the script benchmarks.
#include <cwchar>
#include <string>

#include <benchmark/benchmark.h>

#include "fendcore/base/Text.h"
#include "fendcore/script/Lua.h"

namespace bench {

// Ends the run with the script's failure (failed: what
// tLuaExecuteScriptFromString returned, 0 when it ran) or its other answer.
inline void ScriptError(benchmark::State& state, int failed, const std::wstring& result) {
  static std::string why;
  why = std::string(failed ? "the script failed: " : "the script returned another answer: ") + tToUTF8(result);
  state.SkipWithError(why.c_str());
}

// The script ran and returned want.
inline bool ScriptAnswered(benchmark::State& state, int failed, const std::wstring& result, const std::wstring& want) {
  if (!failed && result == want) return true;
  ScriptError(state, failed, result);
  return false;
}

// Runs the script's main; its result must be the number want.
inline bool RunScriptExpecting(benchmark::State& state, const wchar_t* script, double want) {
  std::wstring result;
  const int failed = tLuaExecuteScriptFromString(script, result, "main", 0);
  benchmark::DoNotOptimize(result);
  if (!failed && !result.empty() && std::wcstod(result.c_str(), nullptr) == want) return true;
  ScriptError(state, failed, result);
  return false;
}

}  // namespace bench
