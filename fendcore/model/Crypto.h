#pragma once
// SHA-256, HMAC-SHA256 and PBKDF2-HMAC-SHA256 (for password hashes), computed
// by the system's libcrypto, which uses the processor's SHA instructions
// where it has them. PBKDF2 runs its rounds on libcrypto's SHA-256
// compression from the key's two padded states (two compressions a round);
// where the processor has the SHA extensions, the rounds after the first
// run on them directly, the states and the message words kept in registers
// from round to round (the same hash in a little over half the time).
// Each returns an empty result when libcrypto fails (it cannot allocate, or
// its configuration offers no SHA-256): nothing compares equal to that, so a
// password check fails closed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> tSHA256(const void* data, size_t len);
std::vector<uint8_t> tHMACSHA256(const std::vector<uint8_t>& key, const void* data, size_t len);
// Which rounds PBKDF2 runs: the fastest the processor offers, or libcrypto's
// compression for each (what a processor without the SHA extensions runs;
// the tests compare the two).
enum class tePBKDF2Rounds { Fastest, Portable };
// Whether this processor has the SHA extensions that Fastest uses.
bool tHaveSHAInstructions();
std::vector<uint8_t> tPBKDF2SHA256(const std::string& password, const std::vector<uint8_t>& salt, uint32_t iterations,
                                   size_t keyLen, tePBKDF2Rounds rounds = tePBKDF2Rounds::Fastest);
