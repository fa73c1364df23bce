#pragma once
// One character in the model's packed form (PackedText.h), for the packers
// that write into a buffer of their own: the one place the byte sequences
// are made.
#include <cstdint>

// Writes the packed bytes of c at d (room for seven) and returns the end.
inline char* tPackCharInto(uint32_t c, char* d) {
  if (c < 0x80) {
    *d = (char)c;
    return d + 1;
  }
  // Lead byte marks and the number of continuation bytes per length; the
  // seven-byte form (lead 0xFE) carries 36 bits, enough for any wchar_t.
  int extra;
  unsigned char lead;
  if (c < 0x800) extra = 1, lead = 0xC0;
  else if (c < 0x10000) extra = 2, lead = 0xE0;
  else if (c < 0x200000) extra = 3, lead = 0xF0;
  else if (c < 0x4000000) extra = 4, lead = 0xF8;
  else if (c < 0x80000000u) extra = 5, lead = 0xFC;
  else extra = 6, lead = 0xFE;
  for (int k = extra; k > 0; --k) {
    d[k] = (char)(0x80 | (c & 0x3F));
    c >>= 6;
  }
  d[0] = (char)(lead | c);
  return d + extra + 1;
}
