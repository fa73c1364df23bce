#include "fendcore/model/Crypto.h"

#include <cstring>

namespace {
const uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// One compression of the 16 message words w into the state. The schedule
// is kept in w, 16 words at a time. The rounds are written out eight at a
// time, so the working variables change places by name instead of moving
// round by round, and every index is a constant.
#define NOMYRA_SHA_ROUND(a, b, c, d, e, f, g, h, i, x)                                                  \
  do {                                                                                                  \
    const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + (g ^ (e & (f ^ g))) + K[i] + (x); \
    d += t1;                                                                                            \
    h = t1 + (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) | (c & (a | b)));                     \
  } while (0)
#define NOMYRA_SHA_WORD(i) w[i]
#define NOMYRA_SHA_SCHEDULE(i)                                                                             \
  (w[(i) & 15] += (Rotr(w[((i) + 14) & 15], 17) ^ Rotr(w[((i) + 14) & 15], 19) ^ (w[((i) + 14) & 15] >> 10)) + \
                  w[((i) + 9) & 15] +                                                                      \
                  (Rotr(w[((i) + 1) & 15], 7) ^ Rotr(w[((i) + 1) & 15], 18) ^ (w[((i) + 1) & 15] >> 3)))
#define NOMYRA_SHA_EIGHT(i, word)                                   \
  NOMYRA_SHA_ROUND(a, b, c, d, e, f, g, h, (i) + 0, word((i) + 0)); \
  NOMYRA_SHA_ROUND(h, a, b, c, d, e, f, g, (i) + 1, word((i) + 1)); \
  NOMYRA_SHA_ROUND(g, h, a, b, c, d, e, f, (i) + 2, word((i) + 2)); \
  NOMYRA_SHA_ROUND(f, g, h, a, b, c, d, e, (i) + 3, word((i) + 3)); \
  NOMYRA_SHA_ROUND(e, f, g, h, a, b, c, d, (i) + 4, word((i) + 4)); \
  NOMYRA_SHA_ROUND(d, e, f, g, h, a, b, c, (i) + 5, word((i) + 5)); \
  NOMYRA_SHA_ROUND(c, d, e, f, g, h, a, b, (i) + 6, word((i) + 6)); \
  NOMYRA_SHA_ROUND(b, c, d, e, f, g, h, a, (i) + 7, word((i) + 7))

inline void Compress(uint32_t state[8], uint32_t w[16]) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5], g = state[6],
           h = state[7];
  NOMYRA_SHA_EIGHT(0, NOMYRA_SHA_WORD);
  NOMYRA_SHA_EIGHT(8, NOMYRA_SHA_WORD);
  NOMYRA_SHA_EIGHT(16, NOMYRA_SHA_SCHEDULE);
  NOMYRA_SHA_EIGHT(24, NOMYRA_SHA_SCHEDULE);
  NOMYRA_SHA_EIGHT(32, NOMYRA_SHA_SCHEDULE);
  NOMYRA_SHA_EIGHT(40, NOMYRA_SHA_SCHEDULE);
  NOMYRA_SHA_EIGHT(48, NOMYRA_SHA_SCHEDULE);
  NOMYRA_SHA_EIGHT(56, NOMYRA_SHA_SCHEDULE);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}
#undef NOMYRA_SHA_EIGHT
#undef NOMYRA_SHA_WORD
#undef NOMYRA_SHA_ROUND
#undef NOMYRA_SHA_SCHEDULE

struct Sha256 {
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t buf[64];
  size_t used = 0;
  uint64_t total = 0;

  void Block(const uint8_t* p) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
      w[i] = (uint32_t)p[4 * i] << 24 | (uint32_t)p[4 * i + 1] << 16 | (uint32_t)p[4 * i + 2] << 8 | p[4 * i + 3];
    Compress(h, w);
  }
  void Update(const void* data, size_t len) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    total += len;
    while (len) {
      size_t n = std::min(len, 64 - used);
      std::memcpy(buf + used, p, n);
      used += n;
      p += n;
      len -= n;
      if (used == 64) {
        Block(buf);
        used = 0;
      }
    }
  }
  std::vector<uint8_t> Final() {
    uint64_t bits = total * 8;
    uint8_t pad = 0x80;
    Update(&pad, 1);
    uint8_t zero = 0;
    while (used != 56) Update(&zero, 1);
    uint8_t len[8];
    for (int i = 0; i < 8; ++i) len[i] = (uint8_t)(bits >> (56 - 8 * i));
    Update(len, 8);
    std::vector<uint8_t> out(32);
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 4; ++j) out[4 * i + j] = (uint8_t)(h[i] >> (24 - 8 * j));
    return out;
  }
};
}  // namespace

std::vector<uint8_t> tSHA256(const void* data, size_t len) {
  Sha256 s;
  s.Update(data, len);
  return s.Final();
}

std::vector<uint8_t> tHMACSHA256(const std::vector<uint8_t>& key, const void* data, size_t len) {
  std::vector<uint8_t> k = key.size() > 64 ? tSHA256(key.data(), key.size()) : key;
  k.resize(64, 0);
  uint8_t ipad[64], opad[64];
  for (int i = 0; i < 64; ++i) {
    ipad[i] = k[i] ^ 0x36;
    opad[i] = k[i] ^ 0x5c;
  }
  Sha256 inner;
  inner.Update(ipad, 64);
  inner.Update(data, len);
  std::vector<uint8_t> ih = inner.Final();
  Sha256 outer;
  outer.Update(opad, 64);
  outer.Update(ih.data(), ih.size());
  return outer.Final();
}

namespace {
// The hash of a 32-byte message (eight words) after one 64-byte block
// whose state is start: padding and the length in bits (96 bytes), one
// compression.
void HashAfterBlock(const uint32_t start[8], const uint32_t message[8], uint32_t out[8]) {
  uint32_t w[16], state[8];
  std::memcpy(state, start, sizeof(state));
  std::memcpy(w, message, 32);
  w[8] = 0x80000000u;
  for (int i = 9; i < 15; ++i) w[i] = 0;
  w[15] = (64 + 32) * 8;
  Compress(state, w);
  std::memcpy(out, state, sizeof(state));
}

// One HMAC step on a 32-byte message, as eight words, from the pad
// states: two compressions and no allocation, no bytes in between.
void HmacWords(const uint32_t innerPad[8], const uint32_t outerPad[8], const uint32_t in[8], uint32_t out[8]) {
  uint32_t mid[8];
  HashAfterBlock(innerPad, in, mid);
  HashAfterBlock(outerPad, mid, out);
}
}  // namespace

std::vector<uint8_t> tPBKDF2SHA256(const std::string& password, const std::vector<uint8_t>& salt, uint32_t iterations,
                                   size_t keyLen) {
  std::vector<uint8_t> key(password.begin(), password.end());
  if (key.size() > 64) key = tSHA256(key.data(), key.size());
  key.resize(64, 0);
  uint8_t ipad[64], opad[64];
  for (int i = 0; i < 64; ++i) {
    ipad[i] = key[i] ^ 0x36;
    opad[i] = key[i] ^ 0x5c;
  }
  Sha256 innerPad, outerPad;
  innerPad.Update(ipad, 64);
  outerPad.Update(opad, 64);
  std::vector<uint8_t> out;
  for (uint32_t block = 1; out.size() < keyLen; ++block) {
    std::vector<uint8_t> msg = salt;
    msg.push_back((uint8_t)(block >> 24));
    msg.push_back((uint8_t)(block >> 16));
    msg.push_back((uint8_t)(block >> 8));
    msg.push_back((uint8_t)block);
    std::vector<uint8_t> u0 = tHMACSHA256(std::vector<uint8_t>(password.begin(), password.end()), msg.data(), msg.size());
    uint32_t u[8], t[8];
    for (int i = 0; i < 8; ++i)
      u[i] = (uint32_t)u0[4 * i] << 24 | (uint32_t)u0[4 * i + 1] << 16 | (uint32_t)u0[4 * i + 2] << 8 | u0[4 * i + 3];
    std::memcpy(t, u, sizeof(t));
    for (uint32_t i = 1; i < iterations; ++i) {
      HmacWords(innerPad.h, outerPad.h, u, u);
      for (int j = 0; j < 8; ++j) t[j] ^= u[j];
    }
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 4; ++j) out.push_back((uint8_t)(t[i] >> (24 - 8 * j)));
  }
  out.resize(keyLen);
  return out;
}
