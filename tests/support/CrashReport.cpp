// Compiled into every test program: a test program that dies of a signal
// (a crash, an abort) says which test was running and where, on standard
// error, before it dies as it would have. A run's log then tells a crash
// from a failure even when only its last lines are kept. Left out under
// the sanitizers, whose own reports say more.
#include <gtest/gtest.h>

#include <execinfo.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define NOMYRA_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NOMYRA_TEST_SANITIZED 1
#endif

namespace {

char g_running[512] = "(before the first test)";

void Say(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
  (void)ignored;
}

void OnSignal(int signal) {
  Say("\n*** test program died of signal ");
  char number[8];
  int n = 0, s = signal;
  do number[n++] = static_cast<char>('0' + s % 10); while ((s /= 10) && n < 7);
  while (n) {
    char c[2] = {number[--n], 0};
    Say(c);
  }
  Say(" (");
  Say(strsignal(signal));
  Say(") in ");
  Say(g_running);
  Say("; where:\n");
  void* frames[64];
  backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

class tcRunningTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& test) override {
    snprintf(g_running, sizeof g_running, "%s.%s", test.test_suite_name(), test.name());
  }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    snprintf(g_running, sizeof g_running, "(after %s.%s)", test.test_suite_name(), test.name());
  }
};

const bool g_crashReport = [] {
#ifndef NOMYRA_TEST_SANITIZED
  void* warm[1];
  backtrace(warm, 1);  // loads what backtrace needs now, not in the handler
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction a;
    memset(&a, 0, sizeof a);
    a.sa_handler = OnSignal;
    a.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(s, &a, nullptr);
  }
#endif
  ::testing::UnitTest::GetInstance()->listeners().Append(new tcRunningTest);
  return true;
}();

}  // namespace
