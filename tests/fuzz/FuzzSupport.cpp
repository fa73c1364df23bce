#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "FuzzTarget.h"

std::vector<tsFuzzTarget>& tFuzzTargets() {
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
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
}
