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

struct Sha256 {
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t buf[64];
  size_t used = 0;
  uint64_t total = 0;

  void Block(const uint8_t* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = (uint32_t)p[4 * i] << 24 | (uint32_t)p[4 * i + 1] << 16 | (uint32_t)p[4 * i + 2] << 8 | p[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      uint32_t S1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
      uint32_t ch = (e & f) ^ (~e & g);
      uint32_t t1 = hh + S1 + ch + K[i] + w[i];
      uint32_t S0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
      uint32_t mj = (a & b) ^ (a & c) ^ (b & c);
      uint32_t t2 = S0 + mj;
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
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
// One HMAC step on a 32-byte message from precomputed pad states: two
// compressions and no allocation.
void HmacBlock(const Sha256& innerPad, const Sha256& outerPad, const uint8_t in[32], uint8_t out[32]) {
  uint8_t block[64];
  auto finish = [&](const Sha256& start, const uint8_t msg[32], uint8_t res[32]) {
    Sha256 h = start;
    std::memcpy(block, msg, 32);
    block[32] = 0x80;
    std::memset(block + 33, 0, 64 - 33 - 8);
    uint64_t bits = (64 + 32) * 8;
    for (int i = 0; i < 8; ++i) block[56 + i] = (uint8_t)(bits >> (56 - 8 * i));
    h.Block(block);
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 4; ++j) res[4 * i + j] = (uint8_t)(h.h[i] >> (24 - 8 * j));
  };
  uint8_t mid[32];
  finish(innerPad, in, mid);
  finish(outerPad, mid, out);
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
    uint8_t u[32], t[32];
    std::memcpy(u, u0.data(), 32);
    std::memcpy(t, u, 32);
    for (uint32_t i = 1; i < iterations; ++i) {
      HmacBlock(innerPad, outerPad, u, u);
      for (int j = 0; j < 32; ++j) t[j] ^= u[j];
    }
    out.insert(out.end(), t, t + 32);
  }
  out.resize(keyLen);
  return out;
}
