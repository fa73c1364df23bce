/*
 * Holds the process-wide target list and the record of temporary input paths, and writes or
 * patches input bytes. A path is recorded when handed out, before its file exists; removal empties
 * the record, so it can run again.
 */
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "FuzzTarget.h"

std::vector<tsFuzzTarget>& tFuzzTargets() {
  // Built on first call, so registrars in other source files can add to it during static
  // initialisation, whatever their order.
  static std::vector<tsFuzzTarget> targets;
  return targets;
}

namespace {
// The input files handed out, removed when the process ends (a fuzzer or
// the corpus runner would otherwise leave a few in the temporary folder on
// every run).
struct tsFuzzTempFiles {
  std::mutex mutex;
  std::set<std::string> paths;
  // The members outlive this body, so the call can still lock the mutex and walk the paths.
  ~tsFuzzTempFiles() { tFuzzRemoveTempFiles(); }
};
tsFuzzTempFiles& TempFiles() {
  static tsFuzzTempFiles files;
  return files;
}
}  // namespace

std::string tFuzzTempFile(const char* name) {
  const char* tmp = getenv("TMPDIR");
  const std::string path =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/nomyra-fuzz-" + std::to_string(getpid()) + "-" + name;
  tsFuzzTempFiles& files = TempFiles();
  std::lock_guard<std::mutex> lock(files.mutex);
  files.paths.insert(path);
  return path;
}

void tFuzzRemoveTempFiles() {
  tsFuzzTempFiles& files = TempFiles();
  std::lock_guard<std::mutex> lock(files.mutex);
  for (const std::string& path : files.paths) std::remove(path.c_str());
  files.paths.clear();
}

void tFuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  // Empty input skips fwrite and leaves an empty file.
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
}

std::vector<uint8_t> tFuzzPutNativeChecksum(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  const size_t kEndPart = 4 + 8 + 4;
  if (bytes.size() >= kEndPart) {
    // With 20 bytes, the CRC covers bytes 0 to 3 and goes into bytes 16 to 19.
    const uint32_t crc = static_cast<uint32_t>(crc32_z(0, bytes.data(), bytes.size() - kEndPart));
    for (size_t i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
  }
  return bytes;
}
