// The costs paid on hot paths: triggering events, debug scopes, interface
// text lookups and property reads.
#include <benchmark/benchmark.h>

#include "fendcore/events/Event.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/props/Properties.h"

namespace {

// Counts Noop calls; it is zeroed before the timed loop so the total can be checked afterwards.
long g_nCalls = 0;
void Noop(tcEvent*, void*, void*, void*) { ++g_nCalls; }

void BM_EventTrigger(benchmark::State& state) {
  tcEvent evt("Bench");
  std::vector<int> owners(static_cast<size_t>(state.range(0)));
  // Each registration passes the address of a different element, so owners must not be resized
  // while evt holds them.
  for (int& o : owners) evt.AddHandler(&o, Noop);
  g_nCalls = 0;
  for (auto _ : state) evt.Trigger(nullptr, &owners);
  // With 10 handlers and 1,000 iterations the count must be exactly 10,000.
  if (g_nCalls != (long)state.iterations() * state.range(0))
    state.SkipWithError("a trigger did not reach every handler once");
}
BENCHMARK(BM_EventTrigger)->Arg(1)->Arg(10)->Arg(100);

void BM_DebugScope(benchmark::State& state) {
  tcDebugInfo outer("Bench::Outer");
  for (auto _ : state) {
    // Built and destroyed in every pass while outer stays alive, so the time covers entry and exit
    // of a nested scope.
    tcDebugInfo scope("Bench::Inner");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DebugScope);

void BM_FindTranslation(benchmark::State& state) {
  tcLocalisationEngine eng;
  for (int i = 0; i < 5000; ++i) eng.SetLocString("KEY_" + std::to_string(i), L"Text");
  std::wstring found;
  for (auto _ : state) {
    // Declared outside the loop, found keeps the last pass's result for the check below.
    found = eng.FindTranslation("KEY_2500");
    benchmark::DoNotOptimize(found.data());
  }
  if (found != L"Text") state.SkipWithError("KEY_2500 was not found");
}
BENCHMARK(BM_FindTranslation);

void BM_PropertyGetBool(benchmark::State& state) {
  tcProperties props;
  for (int i = 0; i < 500; ++i)
    props.AddProperty(tTYPE_BOOL, L"/Group", L"Key" + std::to_wstring(i), L"ON", L"");
  bool on = false;
  for (auto _ : state) {
    // The default is the opposite of the stored ON, so a failed lookup cannot pass for a hit.
    on = props.GetBool(L"/Group", L"Key250", false);
    benchmark::DoNotOptimize(on);
  }
  if (!on) state.SkipWithError("Key250 was not found (the default came back)");
}
BENCHMARK(BM_PropertyGetBool);

}  // namespace
