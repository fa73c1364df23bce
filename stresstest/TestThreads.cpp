/*
 * Runs worker threads that convert, format, log and stream random text at the same time, so that
 * state shared by mistake shows up as a failed comparison or a crash. ThreadsStart puts the
 * threads into the common run state, each one loops in tTestThreadMain until the running flag
 * clears, and ThreadsStop joins them. The conversion and formatting tests compare their results
 * with the text expected for the same random input; the log and stream tests compare nothing.
 */
#include "stresstest/TestThreads.h"

#include <wx/mstream.h>

#include "common/TestData.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/System.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/base/Threads.h"
#include "stresstest/StressTests.h"


namespace {

const unsigned kMaxTextEnc = 20000000;
const unsigned kMaxText = 500000;

std::wstring RandomText(unsigned maximum) {
  std::wstring s;
  tMonkeyRandomText(s, maximum);
  return s;
}

void Check(bool ok, int line, const char* expr) {
  if (!ok) tAssert("StressTests", line, expr);
}

// The length of s in UTF-16 units.
int UTF16Length(const std::wstring& s) {
  // With a 32-bit wchar_t a character above 0xFFFF counts as two units: "a" followed by U+1F600
  // gives 1 + 2 = 3.
  int n = 0;
  for (wchar_t c : s) n += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
  return n;
}

// Waits up to ms milliseconds, in steps of 20, while stress testing runs.
void SleepWhileRunning(long ms) {
  tcStopWatch w;
  while (tStressTestsIsRunning() && w.Time() < ms) tcSleep::MilliSleep(20);
}

}  // namespace

// The running flag must be set before this call: a thread starts at once and leaves its loop if it
// finds the flag cleared.
void tcTestThreads::ThreadsStart(unsigned n) {
  tcLog::Log(L"tcTestThreads::ThreadsStart");
  for (unsigned i = 0; i < n; ++i) {
    tcLog::LogStr("StressTests:Start thread");
    tStressRun().aTestThreads.emplace_back(tTestThreadMain, static_cast<int>(i));
  }
  tcLog::LogStr("Thread start DONE");
}

void tcTestThreads::ThreadsStop() {
  tcLog::Log(L"tcTestThreads::ThreadsStop");
  for (std::thread& t : tStressRun().aTestThreads) {
    tcLog::LogStr("Thread join");
    if (t.joinable()) t.join();
  }
  // Joining comes first because destroying a std::thread that is still joinable terminates the
  // program.
  tStressRun().aTestThreads.clear();
  tcLog::LogStr("Thread stop DONE");
}

void tTestThreadMain(int index) {
  // Adding index + 1 gives the workers of one start different seeds: with a test seed of 0,
  // workers 0, 1 and 2 get 1, 2 and 3.
  tStressThreadGenerator(true, tStressTestSeed() * 2654435761u + static_cast<unsigned>(index) + 1u);
  kwLog(L"[%d]THREADSTART", index);
  while (tStressTestsIsRunning()) {
    tcStopWatch w;
    // A burst lasts up to 999 ms, but the time is read only between rounds, so a round under way
    // may run past it.
    const long d = tStressRand() % 1000;
    while (tStressTestsIsRunning() && w.Time() < d) {
      tStresstestThreadsafeness_StrHelpers(50);
      if (!tStressTestsIsRunning()) break;
      tStresstestThreadsafeness_Stream(50);
      if (!tStressTestsIsRunning()) break;
      tStresstestThreadsafeness_Enc(30);
    }
    SleepWhileRunning(tStressRand() % 3000);
    if (tStressTestsIsRunning()) tStresstestThreadsafeness_Log(1);
  }
  kwLog(L"[%d]THREADEXIT", index);
  tStressThreadGenerator(false, 0);
}

// Converts to UTF-8 and back, then once more by appending, which must keep the text already in the
// target. The flag is read before each pass, as these texts may be far larger than those of the
// other tests.
void tStresstestThreadsafeness_Enc(int iterations) {
  for (int i = 0; i < iterations && tStressTestsIsRunning(); ++i) {
    const std::wstring s = RandomText(kMaxTextEnc);
    const std::string u = tToUTF8(s);
    const std::wstring s2 = tFromUTF8(u);
    Check(s == s2, 4924, "s==s2");
    std::wstring a = L"appendtest";
    tFromUTF8Append(a, u.data(), u.size());
    Check(a == std::wstring(L"appendtest") + s, 4928, "a == std::wstring(L\"appendtest\")+s");
  }
}

void tStresstestThreadsafeness_Log(int iterations) {
  for (int i = 0; i < iterations; ++i) {
    const std::wstring s = RandomText(kMaxText);
    const int a = tStressRand();
    kwLogN(L"[%d]", a);
    tcLog::LogStr("test");
    kwLog(L"[%d]", a);
    // The random text is an argument and not the format, so a percent sign in it stays plain text.
    kwLogN(L"[%ls]", s.c_str());
    tcLog::LogStr("test");
    kwLog(L"[%ls]", s.c_str());
  }
}

void tStresstestThreadsafeness_StrHelpers(int iterations) {
  for (int i = 0; i < iterations; ++i) {
    const std::string u = tToUTF8(RandomText(kMaxText));
    const int y = tStressRand();
    const int len = static_cast<int>(u.size());
    // Joined without the formatting routines under test. For u = "xy" and y = 7 it is "a(2)7xy",
    // which both the appending and the returning variants must produce.
    const std::string expected = "a(" + tToUTF8(tIntToString(len)) + ")" + tToUTF8(tIntToString(y)) + u;
    std::string out1 = "a";
    tStrAppend(out1, "(%d)", len);
    tStrAppend(out1, "%d", y);
    tStrAppend(out1, "%s", u.c_str());
    const std::string out2 = "a" + tStrFormat8("(%d)", len) + tStrFormat8("%d", y) + tStrFormat8("%s", u.c_str());
    Check(expected.size() == out1.size(), 4823, "len1==lenE");
    Check(out1 == expected, 4824, "sOut==sExpectedString");
    Check(out2 == expected, 4825, "sOut2==sExpectedString");
  }
  for (int i = 0; i < iterations; ++i) {
    const std::wstring s = RandomText(kMaxText);
    const int q = tStressRand();
    const int len = UTF16Length(s);
    const std::wstring expected = L"a(" + tIntToString(len) + L")" + tIntToString(q) + s;
    std::wstring outw = L"a";
    tStrAppendW(outw, L"(%d)", len);
    tStrAppendW(outw, L"%d", q);
    tStrAppendW(outw, L"%ls", s.c_str());
    const std::wstring outw2 = L"a" + tStrFormat(L"(%d)", len) + tStrFormat(L"%d", q) + tStrFormat(L"%ls", s.c_str());
    std::wstring outP;
    tStrPrintf(outP, L"a(%d)%d%ls", len, q, s.c_str());
    Check(outw == expected, 4864, "sOutw==sExpectedString");
    Check(outw2 == expected, 4865, "sOutw2==sExpectedString");
    Check(outP == expected, 4866, "sOutP==sExpectedString");
  }
}

void tStresstestThreadsafeness_Stream(int iterations) {
  // The stream is local to the call, so no two threads write to the same one.
  wxMemoryOutputStream out;
  for (int i = 0; i < iterations; ++i) {
    const std::string u = tToUTF8(RandomText(kMaxText));
    const int a = tStressRand();
    for (int k = 0; k < 3; ++k) {
      tStreamAppend(out, "[%d]", a);
      tStreamAppend(out, "[%s]", u.c_str());
    }
  }
}

void tTest_SortFuzztest(tcDocument* doc) {
  tcLog::Log(L"tTest_SortFuzztest");
  if (!doc) return;
  for (int i = 0; i < doc->GetNumSortMethods(); ++i) tSortFuzzTest(doc->GetSortMethod(i), 200, true);
}
