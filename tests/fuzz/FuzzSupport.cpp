#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "FuzzTarget.h"

std::vector<tsFuzzTarget>& tFuzzTargets() {
  static std::vector<tsFuzzTarget> targets;
  return targets;
}

std::string tFuzzTempFile(const char* name) {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/nomyra-fuzz-" + std::to_string(getpid()) + "-" + name;
}

void tFuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
}
