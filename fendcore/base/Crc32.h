#pragma once
// The common CRC-32 (reflected, polynomial 0xEDB88320: zlib's, PNG's,
// gzip's), of bytes that may come a piece at a time.
#include <cstddef>
#include <cstdint>

// The CRC-32 of the n bytes at p following bytes whose CRC-32 is crc (0 for
// none): tCrc32(b, n, tCrc32(a, m)) is the CRC-32 of a's m bytes then b's n.
// On a processor with carry-less multiplication the bytes are folded 64 at a
// time (about three times zlib's speed), else zlib computes it; the value is
// the same either way.
uint32_t tCrc32(const void* p, size_t n, uint32_t crc = 0);

// The CRC-32 of bytes a then b from crcA (of a), crcB (of b) and b's length
// alone, without the bytes (zlib's crc32_combine).
uint32_t tCrc32Combine(uint32_t crcA, uint32_t crcB, uint64_t lengthB);
