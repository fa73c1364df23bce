#pragma once
// Which sanitizers this test program was built with (GCC names them by
// macro, Clang by feature).
#if defined(__SANITIZE_ADDRESS__)
#define NOMYRA_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NOMYRA_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define NOMYRA_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NOMYRA_TEST_THREAD_SANITIZER 1
#endif
#endif

namespace testsupport {
#ifdef NOMYRA_TEST_ADDRESS_SANITIZER
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#ifdef NOMYRA_TEST_THREAD_SANITIZER
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
}  // namespace testsupport
