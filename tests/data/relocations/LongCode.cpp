// A library of 64 functions of 2 KiB of code each, each giving back its
// number: 128 KiB of code, more than the pages the system maps around a
// page read from a file. NomyraLongCodeFunction(n) gives the n-th (0 to
// 63). For the test of tSplitObjectCodeIntoSmallMappings.
#include <array>
#include <cstddef>
#include <utility>

namespace {

template <long N>
__attribute__((noinline)) long LongFunction() {
  __asm__ volatile(".rept 2040\n\tnop\n\t.endr");
  return N;
}

template <size_t... N>
constexpr std::array<long (*)(), sizeof...(N)> LongFunctions(std::index_sequence<N...>) {
  return {&LongFunction<(long)N>...};
}

const std::array<long (*)(), 64> kFunctions = LongFunctions(std::make_index_sequence<64>());

}  // namespace

extern "C" __attribute__((visibility("default"))) long (*NomyraLongCodeFunction(int n))() {
  return n >= 0 && n < (int)kFunctions.size() ? kFunctions[(size_t)n] : nullptr;
}
