#include "fendcore/model/Crypto.h"

// PBKDF2 below keeps the HMAC key's two padded blocks as SHA-256 states and
// goes on from them by hand: libcrypto's SHA-256 context (declared
// deprecated since OpenSSL 3.0, still part of its interface) copies as a
// plain value.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <climits>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(OPENSSL_NO_DEPRECATED_3_0)
#include <cpuid.h>
#include <immintrin.h>
#define NOMYRA_SHA_INSTRUCTIONS 1
#endif

std::vector<uint8_t> tSHA256(const void* data, size_t len) {
  std::vector<uint8_t> out(32);
  unsigned int outLen = 0;
  if (!EVP_Digest(data, len, out.data(), &outLen, EVP_sha256(), nullptr) || outLen != out.size()) return {};
  return out;
}

std::vector<uint8_t> tHMACSHA256(const std::vector<uint8_t>& key, const void* data, size_t len) {
  if (key.size() > INT_MAX) return {};
  std::vector<uint8_t> out(32);
  unsigned int outLen = 0;
  // A key pointer that is never null: libcrypto takes a null key as "no
  // key given" rather than an empty one.
  static const uint8_t none = 0;
  if (!HMAC(EVP_sha256(), key.empty() ? &none : key.data(), static_cast<int>(key.size()),
            static_cast<const unsigned char*>(data), len, out.data(), &outLen) ||
      outLen != out.size())
    return {};
  return out;
}

namespace {

#ifdef NOMYRA_SHA_INSTRUCTIONS
// Whether the processor has the SHA extensions and the SSE4.1 and SSSE3
// instructions the rounds below use beside them.
bool ProcessorHasSHA() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSE4_1) || !(c & bit_SSSE3)) return false;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & bit_SHA) != 0;
}

// SHA-256's round constants, four to a group of rounds.
alignas(16) const uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Four of the 64 rounds (group G) on the state as the SHA instructions keep
// it (ABEF, CDGH); m holds the message schedule's last sixteen words, four
// to a register, the first word in the lowest lane. The group works out
// the schedule's words of the groups after it as it goes.
template <int G>
__attribute__((target("sha,sse4.1,ssse3"))) inline void ShaGroup(__m128i& abef, __m128i& cdgh, __m128i (&m)[4]) {
  __m128i k = _mm_add_epi32(m[G & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * G)));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
  if constexpr (G >= 3 && G < 15)
    m[(G + 1) & 3] = _mm_sha256msg2_epu32(
        _mm_add_epi32(m[(G + 1) & 3], _mm_alignr_epi8(m[G & 3], m[(G - 1) & 3], 4)), m[G & 3]);
  k = _mm_shuffle_epi32(k, 0x0E);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, k);
  if constexpr (G >= 1 && G < 13) m[(G - 1) & 3] = _mm_sha256msg1_epu32(m[(G - 1) & 3], m[G & 3]);
}

// One compression of a block given as words (the text's eight words, then
// the padding of a 32-byte text after one block) from the state (ABEF,
// CDGH); the result as the state's words in order, h0-h3 and h4-h7.
__attribute__((target("sha,sse4.1,ssse3"))) inline void ShaCompress(__m128i abef, __m128i cdgh, __m128i w0,
                                                                    __m128i w1, __m128i& h03, __m128i& h47) {
  __m128i m[4] = {w0, w1, _mm_set_epi32(0, 0, 0, static_cast<int>(0x80000000u)), _mm_set_epi32(0x300, 0, 0, 0)};
  const __m128i abef0 = abef, cdgh0 = cdgh;
  ShaGroup<0>(abef, cdgh, m), ShaGroup<1>(abef, cdgh, m), ShaGroup<2>(abef, cdgh, m), ShaGroup<3>(abef, cdgh, m);
  ShaGroup<4>(abef, cdgh, m), ShaGroup<5>(abef, cdgh, m), ShaGroup<6>(abef, cdgh, m), ShaGroup<7>(abef, cdgh, m);
  ShaGroup<8>(abef, cdgh, m), ShaGroup<9>(abef, cdgh, m), ShaGroup<10>(abef, cdgh, m), ShaGroup<11>(abef, cdgh, m);
  ShaGroup<12>(abef, cdgh, m), ShaGroup<13>(abef, cdgh, m), ShaGroup<14>(abef, cdgh, m), ShaGroup<15>(abef, cdgh, m);
  abef = _mm_add_epi32(abef, abef0);
  cdgh = _mm_add_epi32(cdgh, cdgh0);
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B), dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  h03 = _mm_blend_epi16(feba, dchg, 0xF0);
  h47 = _mm_alignr_epi8(dchg, feba, 8);
}

// A state's words h0-h7 as the SHA instructions keep them (ABEF, CDGH).
__attribute__((target("sha,sse4.1,ssse3"))) inline void ShaState(const uint32_t* h, __m128i& abef, __m128i& cdgh) {
  const __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 0x1B);
  abef = _mm_alignr_epi8(cdab, efgh, 8);
  cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
}

// PBKDF2's rounds after the first with the SHA instructions: u, the last
// round's HMAC, and t, the XOR of every round's, as words (a digest's bytes
// are its words, big-endian); inner and outer the states after the key's
// padded blocks. Everything stays in registers from round to round.
__attribute__((target("sha,sse4.1,ssse3"))) void ShaRounds(const uint32_t* inner, const uint32_t* outer,
                                                           uint32_t* u, uint32_t* t, uint32_t rounds) {
  __m128i innerAbef, innerCdgh, outerAbef, outerCdgh;
  ShaState(inner, innerAbef, innerCdgh);
  ShaState(outer, outerAbef, outerCdgh);
  __m128i u03 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
  __m128i u47 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + 4));
  __m128i t03 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
  __m128i t47 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 4));
  for (uint32_t round = 0; round < rounds; ++round) {
    __m128i i03, i47;
    ShaCompress(innerAbef, innerCdgh, u03, u47, i03, i47);
    ShaCompress(outerAbef, outerCdgh, i03, i47, u03, u47);
    t03 = _mm_xor_si128(t03, u03);
    t47 = _mm_xor_si128(t47, u47);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u), u03);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u + 4), u47);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t), t03);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 4), t47);
}
#endif

#ifndef OPENSSL_NO_DEPRECATED_3_0
// PBKDF2-HMAC-SHA256 as RFC 8018 gives it. Each round is two HMAC halves
// over a 32-byte text; both halves start from the state after the key's
// padded block, so a round costs two compressions (libcrypto's own
// PKCS5_PBKDF2_HMAC copies and frees digest contexts in every round, about
// three times the work).
bool tPBKDF2SHA256Rounds(const std::string& password, const std::vector<uint8_t>& salt, uint32_t iterations,
                         uint8_t* out, size_t keyLen, bool shaInstructions) {
  unsigned char key[SHA256_CBLOCK] = {};
  if (password.size() > sizeof(key)) {
    if (!SHA256(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key)) return false;
  } else if (!password.empty()) {
    std::memcpy(key, password.data(), password.size());
  }
  unsigned char pad[SHA256_CBLOCK];
  SHA256_CTX inner, outer;
  for (size_t i = 0; i < sizeof(pad); ++i) pad[i] = key[i] ^ 0x36;
  bool ok = SHA256_Init(&inner) && SHA256_Update(&inner, pad, sizeof(pad));
  for (size_t i = 0; i < sizeof(pad); ++i) pad[i] = key[i] ^ 0x5c;
  ok = ok && SHA256_Init(&outer) && SHA256_Update(&outer, pad, sizeof(pad));
  OPENSSL_cleanse(key, sizeof(key));
  OPENSSL_cleanse(pad, sizeof(pad));
  // The block a 32-byte text makes after the key's block: the text, the
  // padding bit, zeros and the length in bits (64 + 32 bytes = 768).
  unsigned char block[SHA256_CBLOCK] = {};
  block[SHA256_DIGEST_LENGTH] = 0x80;
  block[SHA256_CBLOCK - 2] = 0x03;
  // A state's words as a digest (big-endian), into the block's text.
  auto digest = [](const SHA256_CTX& c, unsigned char* to) {
    for (int i = 0; i < 8; ++i) {
      to[4 * i] = static_cast<unsigned char>(c.h[i] >> 24);
      to[4 * i + 1] = static_cast<unsigned char>(c.h[i] >> 16);
      to[4 * i + 2] = static_cast<unsigned char>(c.h[i] >> 8);
      to[4 * i + 3] = static_cast<unsigned char>(c.h[i]);
    }
  };
  unsigned char u[SHA256_DIGEST_LENGTH], t[SHA256_DIGEST_LENGTH];
  for (uint32_t index = 1, done = 0; ok && done < keyLen; ++index) {
    // U1 = HMAC(password, salt || index as four bytes, big-endian).
    const unsigned char be[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                 static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
    SHA256_CTX c = inner;
    ok = SHA256_Update(&c, salt.data(), salt.size()) && SHA256_Update(&c, be, sizeof(be)) && SHA256_Final(u, &c);
    c = outer;
    ok = ok && SHA256_Update(&c, u, sizeof(u)) && SHA256_Final(u, &c);
    std::memcpy(t, u, sizeof(t));
    // The rounds still to run: all but the first, unless the SHA
    // instructions ran them.
    uint32_t first = 1;
#ifdef NOMYRA_SHA_INSTRUCTIONS
    if (ok && shaInstructions && iterations > 1) {
      uint32_t uw[8], tw[8];
      for (int i = 0; i < 8; ++i)
        uw[i] = tw[i] = static_cast<uint32_t>(u[4 * i]) << 24 | static_cast<uint32_t>(u[4 * i + 1]) << 16 |
                        static_cast<uint32_t>(u[4 * i + 2]) << 8 | u[4 * i + 3];
      ShaRounds(inner.h, outer.h, uw, tw, iterations - 1);
      for (int i = 0; i < 8; ++i) {
        t[4 * i] = static_cast<unsigned char>(tw[i] >> 24);
        t[4 * i + 1] = static_cast<unsigned char>(tw[i] >> 16);
        t[4 * i + 2] = static_cast<unsigned char>(tw[i] >> 8);
        t[4 * i + 3] = static_cast<unsigned char>(tw[i]);
      }
      OPENSSL_cleanse(uw, sizeof(uw));
      OPENSSL_cleanse(tw, sizeof(tw));
      first = iterations;
    }
#else
    (void)shaInstructions;
#endif
    for (uint32_t round = first; ok && round < iterations; ++round) {
      std::memcpy(block, u, sizeof(u));
      c = inner;
      SHA256_Transform(&c, block);
      digest(c, block);
      c = outer;
      SHA256_Transform(&c, block);
      digest(c, u);
      for (size_t k = 0; k < sizeof(t); ++k) t[k] ^= u[k];
    }
    const size_t n = std::min<size_t>(sizeof(t), keyLen - done);
    std::memcpy(out + done, t, n);
    done += static_cast<uint32_t>(n);
  }
  OPENSSL_cleanse(&inner, sizeof(inner));
  OPENSSL_cleanse(&outer, sizeof(outer));
  OPENSSL_cleanse(block, sizeof(block));
  OPENSSL_cleanse(u, sizeof(u));
  OPENSSL_cleanse(t, sizeof(t));
  return ok;
}
#endif

}  // namespace

bool tHaveSHAInstructions() {
#ifdef NOMYRA_SHA_INSTRUCTIONS
  static const bool have = ProcessorHasSHA();
  return have;
#else
  return false;
#endif
}

std::vector<uint8_t> tPBKDF2SHA256(const std::string& password, const std::vector<uint8_t>& salt, uint32_t iterations,
                                   size_t keyLen, tePBKDF2Rounds rounds) {
  if (password.size() > INT_MAX || salt.size() > INT_MAX || iterations < 1 || iterations > INT_MAX ||
      keyLen > INT_MAX)
    return {};
  std::vector<uint8_t> out(keyLen);
#ifndef OPENSSL_NO_DEPRECATED_3_0
  const bool sha = rounds == tePBKDF2Rounds::Fastest && tHaveSHAInstructions();
  if (!tPBKDF2SHA256Rounds(password, salt, iterations, out.data(), keyLen, sha)) return {};
#else
  (void)rounds;
  static const uint8_t none = 0;
  if (!PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.empty() ? &none : salt.data(),
                         static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                         static_cast<int>(keyLen), out.data()))
    return {};
#endif
  return out;
}
