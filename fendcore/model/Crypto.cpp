#include "fendcore/model/Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>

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

std::vector<uint8_t> tPBKDF2SHA256(const std::string& password, const std::vector<uint8_t>& salt, uint32_t iterations,
                                   size_t keyLen) {
  if (password.size() > INT_MAX || salt.size() > INT_MAX || iterations < 1 || iterations > INT_MAX ||
      keyLen > INT_MAX)
    return {};
  std::vector<uint8_t> out(keyLen);
  static const uint8_t none = 0;
  if (!PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.empty() ? &none : salt.data(),
                         static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                         static_cast<int>(keyLen), out.data()))
    return {};
  return out;
}
