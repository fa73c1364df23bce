#include "fendcore/base/Crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The CRC-32 one bit at a time, straight from its definition.
uint32_t BitwiseCrc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

std::vector<uint8_t> Noise(size_t n) {
  std::vector<uint8_t> v(n);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (uint8_t& b : v) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = (uint8_t)(x >> 24);
  }
  return v;
}

}  // namespace

TEST(Crc32, GivesTheCommonCheckValues) {
  EXPECT_EQ(tCrc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(tCrc32("", 0), 0u);
  EXPECT_EQ(tCrc32("", 0, 0x1234u), 0x1234u);
  // Long enough to be folded: zeros, ones, and the check string repeated.
  for (uint8_t fill : {0x00, 0xFF}) {
    const std::vector<uint8_t> v(1000, fill);
    EXPECT_EQ(tCrc32(v.data(), v.size()), BitwiseCrc32(v.data(), v.size())) << (int)fill;
  }
}

// Every length around the folding's steps of 16 and 64 bytes and its
// minimum, from every alignment, continued from a CRC before: the folded
// bytes, the rest and the carried CRC must meet exactly.
TEST(Crc32, EveryLengthAndAlignmentMatchesTheDefinition) {
  const std::vector<uint8_t> bytes = Noise(4096 + 64);
  int wrong = 0;
  for (size_t n : {0, 1, 15, 16, 17, 31, 32, 48, 63, 64, 65, 79, 80, 127, 128, 129, 191, 192, 255, 256, 1000, 4095,
                   4096})
    for (size_t at = 0; at < 17; ++at)
      for (uint32_t before : {0u, 0xFFFFFFFFu, 0x1D0C5A3Bu})
        if (tCrc32(bytes.data() + at, n, before) != BitwiseCrc32(bytes.data() + at, n, before)) {
          ADD_FAILURE() << "length " << n << " at " << at << " after " << before;
          if (++wrong > 10) return;
        }
}

// A file's checksum made of pieces: each piece's CRC on its own, combined
// by the lengths, and the pieces continued one from another, all equal the
// whole's, whatever the pieces' sizes (a megabyte and odd ones).
TEST(Crc32, PiecesCombineIntoTheWhole) {
  const std::vector<uint8_t> bytes = Noise((3u << 20) + 777);
  const uint32_t whole = BitwiseCrc32(bytes.data(), bytes.size());
  EXPECT_EQ(tCrc32(bytes.data(), bytes.size()), whole);
  for (size_t piece : {(size_t)1 << 20, (size_t)100003, (size_t)63, (size_t)4096}) {
    uint32_t continued = 0, combined = 0;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      const size_t n = std::min(piece, bytes.size() - at);
      continued = tCrc32(bytes.data() + at, n, continued);
      combined = tCrc32Combine(combined, tCrc32(bytes.data() + at, n), n);
    }
    EXPECT_EQ(continued, whole) << piece;
    EXPECT_EQ(combined, whole) << piece;
  }
}
