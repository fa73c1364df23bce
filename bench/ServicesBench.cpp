// The costs paid on hot paths: triggering events, debug scopes, interface
// text lookups and property reads.
#include <benchmark/benchmark.h>

#include "fendcore/events/Event.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/props/Properties.h"

namespace {

// Times one small service call per benchmark: event dispatch, a nested debug scope, a text lookup
// and a property read. Setup runs before the timed loop, so the repeated call is what counts. This
// handler is empty, which leaves the cost of dispatch itself.
void Noop(tcEvent*, void*, void*, void*) {}

void BM_EventTrigger(benchmark::State& state) {
  tcEvent evt("Bench");
  std::vector<int> owners(static_cast<size_t>(state.range(0)));
  // The vector already has its full size, so the element addresses stay valid as distinct owners.
  for (int& o : owners) evt.AddHandler(&o, Noop);
  for (auto _ : state) evt.Trigger(nullptr, &owners);
}
BENCHMARK(BM_EventTrigger)->Arg(1)->Arg(10)->Arg(100);

void BM_DebugScope(benchmark::State& state) {
  tcDebugInfo outer("Bench::Outer");
  for (auto _ : state) {
    // Built and destroyed on each pass while outer is alive, so both ends of a nested scope are
    // timed.
    tcDebugInfo scope("Bench::Inner");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DebugScope);

void BM_FindTranslation(benchmark::State& state) {
  tcLocalisationEngine eng;
  for (int i = 0; i < 5000; ++i) eng.SetLocString("KEY_" + std::to_string(i), L"Text");
  for (auto _ : state) benchmark::DoNotOptimize(eng.FindTranslation("KEY_2500"));
}
BENCHMARK(BM_FindTranslation);

void BM_PropertyGetBool(benchmark::State& state) {
  tcProperties props;
  for (int i = 0; i < 500; ++i)
    props.AddProperty(tTYPE_BOOL, L"/Group", L"Key" + std::to_wstring(i), L"ON", L"");
  for (auto _ : state) benchmark::DoNotOptimize(props.GetBool(L"/Group", L"Key250", false));
}
BENCHMARK(BM_PropertyGetBool);

}  // namespace
