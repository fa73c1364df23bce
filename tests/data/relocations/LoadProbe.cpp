// A module that looks, while the loader loads it, whether one page of the
// process is in memory: the page's address in hex in
// NOMYRA_TEST_LOAD_PROBE_PAGE, the answer ("present" or "gone") put into
// NOMYRA_TEST_LOAD_PROBE_SEEN. It has no web engine's entry, so a web engine
// that tries it as its module loads it, finds no entry and lets it go.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

__attribute__((constructor)) void LookAtThePage() {
  const char* watched = std::getenv("NOMYRA_TEST_LOAD_PROBE_PAGE");
  if (!watched) return;
  const uintptr_t address = (uintptr_t)std::strtoull(watched, nullptr, 16);
  const uintptr_t pageSize = (uintptr_t)sysconf(_SC_PAGESIZE);
  uint64_t entry = 0;
  const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  const bool read = fd >= 0 && pread(fd, &entry, sizeof entry, (off_t)(address / pageSize * sizeof entry)) ==
                                   (ssize_t)sizeof entry;
  if (fd >= 0) close(fd);
  setenv("NOMYRA_TEST_LOAD_PROBE_SEEN", !read ? "unreadable" : (entry >> 63) ? "present" : "gone", 1);
}

}  // namespace
