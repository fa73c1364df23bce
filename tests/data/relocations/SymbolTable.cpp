// A library of 4,096 functions known by name, NomyraSymbol_000 to
// NomyraSymbol_fff, each giving back its number: a symbol table of 96 KiB
// and names of about 70 KiB, and one that calls into the C library (bound
// when first called), and a constant table of 128 KiB in the read-only
// data. For the tests of tLetGoOfSymbolTables and tLetGoOfStartUpCode.
#include <array>
#include <cstdlib>

#define NOMYRA_S1(x) \
  extern "C" __attribute__((visibility("default"))) long NomyraSymbol_##x() { return 0x##x; }
#define NOMYRA_S16(x)                                                                                    \
  NOMYRA_S1(x##0) NOMYRA_S1(x##1) NOMYRA_S1(x##2) NOMYRA_S1(x##3) NOMYRA_S1(x##4) NOMYRA_S1(x##5)          \
  NOMYRA_S1(x##6) NOMYRA_S1(x##7) NOMYRA_S1(x##8) NOMYRA_S1(x##9) NOMYRA_S1(x##a) NOMYRA_S1(x##b)          \
  NOMYRA_S1(x##c) NOMYRA_S1(x##d) NOMYRA_S1(x##e) NOMYRA_S1(x##f)
#define NOMYRA_S256(x)                                                                                   \
  NOMYRA_S16(x##0) NOMYRA_S16(x##1) NOMYRA_S16(x##2) NOMYRA_S16(x##3) NOMYRA_S16(x##4) NOMYRA_S16(x##5)    \
  NOMYRA_S16(x##6) NOMYRA_S16(x##7) NOMYRA_S16(x##8) NOMYRA_S16(x##9) NOMYRA_S16(x##a) NOMYRA_S16(x##b)    \
  NOMYRA_S16(x##c) NOMYRA_S16(x##d) NOMYRA_S16(x##e) NOMYRA_S16(x##f)

NOMYRA_S256(0)
NOMYRA_S256(1)
NOMYRA_S256(2)
NOMYRA_S256(3)
NOMYRA_S256(4)
NOMYRA_S256(5)
NOMYRA_S256(6)
NOMYRA_S256(7)
NOMYRA_S256(8)
NOMYRA_S256(9)
NOMYRA_S256(a)
NOMYRA_S256(b)
NOMYRA_S256(c)
NOMYRA_S256(d)
NOMYRA_S256(e)
NOMYRA_S256(f)

extern "C" __attribute__((visibility("default"))) long NomyraSymbolParse(const char* text) {
  return std::strtol(text, nullptr, 16);
}

namespace {
constexpr std::array<long, 16384> MakeTable() {
  std::array<long, 16384> table{};
  for (long k = 0; k < 16384; ++k) table[(size_t)k] = k * 7 + 3;
  return table;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) const std::array<long, 16384> g_NomyraConstantTable = MakeTable();

// Reads every entry of the table: 16384 * 16383 / 2 * 7 + 16384 * 3.
extern "C" __attribute__((visibility("default"))) long NomyraConstantTableSum() {
  const volatile long* table = g_NomyraConstantTable.data();
  long sum = 0;
  for (size_t k = 0; k < g_NomyraConstantTable.size(); ++k) sum += table[k];
  return sum;
}
