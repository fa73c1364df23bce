// The libFuzzer entry of one fuzz_<name> binary: runs the target named by
// NOMYRA_FUZZ_NAME among those linked in.
#include <cstdlib>
#include <cstring>

#include "FuzzTarget.h"

namespace {

const tsFuzzTarget& Target() {
  static const tsFuzzTarget* found = [] {
    for (const tsFuzzTarget& t : tFuzzTargets())
      if (strcmp(t.name, NOMYRA_FUZZ_NAME) == 0) return &t;
    abort();
    return (const tsFuzzTarget*)nullptr;
  }();
  return *found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Target().run(data, size);
  return 0;
}
