#pragma once
// The renames of a test program (rename, renameat, renameat2, as the atomic
// write and the C++ library make them), held for a scope of the thread that
// made it: the renames of the numbers in fail, counted from 1, fail with
// err and do nothing, as on an I/O error or a full disk; before, when set,
// runs before each of the others, as another program that makes a file at
// the name between a writer's look and its rename. The other threads and
// the renames outside a scope are the C library's.
//
// The functions are defined here: include this header in one source file
// of a test program only (a second one fails at the link).
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <utility>

namespace testsupport {

class RenameHook {
 public:
  RenameHook(std::set<int> fail, int err) : m_fail(std::move(fail)), m_err(err) { Current() = this; }
  explicit RenameHook(std::function<void(const char* to)> before) : m_before(std::move(before)) { Current() = this; }
  ~RenameHook() { Current() = nullptr; }
  RenameHook(const RenameHook&) = delete;
  RenameHook& operator=(const RenameHook&) = delete;
  int Calls() const { return m_calls; }

  // Whether this rename fails (errno then set); runs before where it goes on.
  static bool Fails(const char* to) {
    RenameHook* h = Current();
    if (!h) return false;
    if (h->m_fail.count(++h->m_calls)) {
      errno = h->m_err;
      return true;
    }
    if (h->m_before) {
      RenameHook* held = h;
      Current() = nullptr;  // the hook's own renames are the C library's
      held->m_before(to);
      Current() = held;
    }
    return false;
  }
  template <class F>
  static F Real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
  }

 private:
  static RenameHook*& Current() {
    static thread_local RenameHook* current = nullptr;
    return current;
  }
  std::set<int> m_fail;
  int m_err = EIO;
  std::function<void(const char*)> m_before;
  int m_calls = 0;
};

}  // namespace testsupport

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto real = testsupport::RenameHook::Real<int (*)(const char*, const char*)>("rename");
  return testsupport::RenameHook::Fails(to) ? -1 : real(from, to);
}
extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
  static const auto real = testsupport::RenameHook::Real<int (*)(int, const char*, int, const char*)>("renameat");
  return testsupport::RenameHook::Fails(to) ? -1 : real(fromDir, from, toDir, to);
}
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
  static const auto real =
      testsupport::RenameHook::Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return testsupport::RenameHook::Fails(to) ? -1 : real(fromDir, from, toDir, to, flags);
}
