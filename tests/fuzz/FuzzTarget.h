#pragma once
// Fuzz targets: one function per parser that takes arbitrary bytes, runs the
// parser over them and frees what it made. A target must never crash, hang
// or leak, whatever the bytes.
//
// Every target registers itself with NOMYRA_FUZZ_TARGET(name) and gives its
// seed inputs (made by the same generators and writers the tests use). The
// same target source is built two ways:
//   - into fuzz_<name>, a libFuzzer binary (clang, scripts/fuzz);
//   - into test_fuzz_corpus, a GoogleTest runner of the normal build that
//     feeds every target its seeds and the kept reproducers under
//     tests/fuzz/regressions/<name>/.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct tsFuzzTarget {
  const char* name;
  void (*run)(const uint8_t* data, size_t size);
  std::vector<std::string> (*seeds)();
};

// The targets linked into this program, in registration order.
std::vector<tsFuzzTarget>& tFuzzTargets();

struct tcFuzzRegistrar {
  tcFuzzRegistrar(const char* name, void (*run)(const uint8_t*, size_t), std::vector<std::string> (*seeds)()) {
    tFuzzTargets().push_back({name, run, seeds});
  }
};

// Declares the target: the block that follows is its body, with `data` and
// `size`; NOMYRA_FUZZ_SEEDS(name) must follow with the seed list.
#define NOMYRA_FUZZ_TARGET(name)                                                  \
  static void name##FuzzRun(const uint8_t* data, size_t size);                     \
  static std::vector<std::string> name##FuzzSeeds();                               \
  static tcFuzzRegistrar name##FuzzRegistrar(#name, name##FuzzRun, name##FuzzSeeds); \
  static void name##FuzzRun(const uint8_t* data, size_t size)
#define NOMYRA_FUZZ_SEEDS(name) static std::vector<std::string> name##FuzzSeeds()

// Sets up what every target needs once (XML platform, settings, catalogs).
void tFuzzInitOnce();
// A path for a target's input file (one per process and target), removed
// when the process ends.
std::string tFuzzTempFile(const char* name);
// Removes the files tFuzzTempFile handed out.
void tFuzzRemoveTempFiles();
// The bytes of a native file with the checksum of its end part (its last
// 16 bytes: "END ", the Int64 4, the little-endian CRC-32 of every byte
// before the part) made to match them; shorter inputs as they are.
std::vector<uint8_t> tFuzzPutNativeChecksum(const uint8_t* data, size_t size);
// Writes bytes to path (replacing it).
void tFuzzWriteFile(const std::string& path, const uint8_t* data, size_t size);
