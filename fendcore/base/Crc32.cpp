#include "fendcore/base/Crc32.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define NOMYRA_CRC_FOLD 1
#endif

namespace {

// zlib's crc32_z takes a z_size_t; what it is given here never exceeds it.
uint32_t ZlibCrc32(const uint8_t* p, size_t n, uint32_t crc) { return (uint32_t)crc32_z(crc, p, (z_size_t)n); }

#ifdef NOMYRA_CRC_FOLD

// The bytes folded into four 128-bit lanes 64 bytes a step with carry-less
// multiplies by x^(512±32) mod P, the lanes folded into one by x^(128±32),
// then reduced to 32 bits (Barrett). n is at least 64 and a multiple of 16;
// reg is the CRC register, that is the running CRC inverted.
[[gnu::target("pclmul,sse4.1")]] inline __m128i Load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
// x's low half times k's low, its high half times k's high, and next.
[[gnu::target("pclmul,sse4.1")]] inline __m128i FoldInto(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}
[[gnu::target("pclmul,sse4.1")]] uint32_t Fold(const uint8_t* p, size_t n, uint32_t reg) {
  const __m128i k1k2 = _mm_setr_epi32(0x54442bd4, 0x00000001, (int)0xc6e41596, 0x00000001);
  const __m128i k3k4 = _mm_setr_epi32(0x751997d0, 0x00000001, (int)0xccaa009e, 0x00000000);
  const __m128i k5 = _mm_setr_epi32(0x63cd6124, 0x00000001, 0x00000000, 0x00000000);
  const __m128i poly = _mm_setr_epi32((int)0xdb710641, 0x00000001, (int)0xf7011641, 0x00000000);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128((int)reg));
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; p += 64, n -= 64) {
    x1 = FoldInto(x1, k1k2, Load(p));
    x2 = FoldInto(x2, k1k2, Load(p + 16));
    x3 = FoldInto(x3, k1k2, Load(p + 32));
    x4 = FoldInto(x4, k1k2, Load(p + 48));
  }
  x1 = FoldInto(x1, k3k4, x2);
  x1 = FoldInto(x1, k3k4, x3);
  x1 = FoldInto(x1, k3k4, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = FoldInto(x1, k3k4, Load(p));
  // 128 bits to 64, then to 32 by Barrett's reduction.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), _mm_srli_si128(x1, 4));
  __m128i x2b = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  x2b = _mm_clmulepi64_si128(_mm_and_si128(x2b, low32), poly, 0x00);
  return (uint32_t)_mm_extract_epi32(_mm_xor_si128(x1, x2b), 1);
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}

#endif

}  // namespace

uint32_t tCrc32(const void* data, size_t n, uint32_t crc) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
#ifdef NOMYRA_CRC_FOLD
  if (n >= 64 && CanFold()) {
    const size_t folded = n & ~(size_t)15;
    crc = ~Fold(p, folded, ~crc);
    p += folded;
    n -= folded;
  }
#endif
  return n ? ZlibCrc32(p, n, crc) : crc;
}

uint32_t tCrc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB) {
  return (uint32_t)crc32_combine(crcA, crcB, (z_off_t)lengthB);
}
