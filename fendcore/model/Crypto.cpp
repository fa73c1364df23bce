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

#ifndef OPENSSL_NO_DEPRECATED_3_0
// PBKDF2-HMAC-SHA256 as RFC 8018 gives it. Each round is two HMAC halves
// over a 32-byte text; both halves start from the state after the key's
// padded block, so a round costs two compressions (libcrypto's own
// PKCS5_PBKDF2_HMAC copies and frees digest contexts in every round, about
// three times the work).
bool tPBKDF2SHA256Rounds(const std::string& password, const std::vector<uint8_t>& salt, uint32_t iterations,
                         uint8_t* out, size_t keyLen) {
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
    for (uint32_t round = 1; ok && round < iterations; ++round) {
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

std::vector<uint8_t> tPBKDF2SHA256(const std::string& password, const std::vector<uint8_t>& salt, uint32_t iterations,
                                   size_t keyLen) {
  if (password.size() > INT_MAX || salt.size() > INT_MAX || iterations < 1 || iterations > INT_MAX ||
      keyLen > INT_MAX)
    return {};
  std::vector<uint8_t> out(keyLen);
#ifndef OPENSSL_NO_DEPRECATED_3_0
  if (!tPBKDF2SHA256Rounds(password, salt, iterations, out.data(), keyLen)) return {};
#else
  static const uint8_t none = 0;
  if (!PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.empty() ? &none : salt.data(),
                         static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                         static_cast<int>(keyLen), out.data()))
    return {};
#endif
  return out;
}
