#pragma once
// Included by one file of each office test program. Under the address
// sanitizer, allocations are traced by the full unwinder: LibreOffice's
// libraries keep no frame pointers, so the quick one stops in them, and the
// leak check could then neither tell the UNO runtime's own process-long
// data (tests/sanitizer/lsan.supp) by its functions nor show the calls of
// ours that made anything else.
#include "support/Sanitizers.h"

#ifdef NOMYRA_TEST_ADDRESS_SANITIZER
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}
#endif
