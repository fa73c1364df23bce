// A library whose data is a table of 8,192 addresses: the dynamic loader
// writes each of them when it loads the library, from a relocation table of
// 24 bytes an address (192 KiB). For the tests of tLetGoOfRelocationTables.
#include <cstdlib>

namespace {

char g_Text[8192];

#define NOMYRA_P1(n) g_Text + (n),
#define NOMYRA_P4(n) NOMYRA_P1(n) NOMYRA_P1((n) + 1) NOMYRA_P1((n) + 2) NOMYRA_P1((n) + 3)
#define NOMYRA_P16(n) NOMYRA_P4(n) NOMYRA_P4((n) + 4) NOMYRA_P4((n) + 8) NOMYRA_P4((n) + 12)
#define NOMYRA_P64(n) NOMYRA_P16(n) NOMYRA_P16((n) + 16) NOMYRA_P16((n) + 32) NOMYRA_P16((n) + 48)
#define NOMYRA_P256(n) NOMYRA_P64(n) NOMYRA_P64((n) + 64) NOMYRA_P64((n) + 128) NOMYRA_P64((n) + 192)
#define NOMYRA_P1024(n) NOMYRA_P256(n) NOMYRA_P256((n) + 256) NOMYRA_P256((n) + 512) NOMYRA_P256((n) + 768)
#define NOMYRA_P4096(n) NOMYRA_P1024(n) NOMYRA_P1024((n) + 1024) NOMYRA_P1024((n) + 2048) NOMYRA_P1024((n) + 3072)

char* const g_Table[] = {NOMYRA_P4096(0) NOMYRA_P4096(4096)};

}  // namespace

// The sum of the table's offsets into the text: 8,192 * 8,191 / 2 when
// every address is where the loader wrote it.
extern "C" __attribute__((visibility("default"))) long NomyraTableOffsetSum() {
  long sum = 0;
  for (char* const p : g_Table) sum += p - g_Text;
  return sum;
}

// A call into the C library, bound when first called.
extern "C" __attribute__((visibility("default"))) long NomyraParseNumber(const char* text) {
  return std::strtol(text, nullptr, 10);
}
