/*
 * Checks what the program does around idle time: which events count as user activity, which key
 * press runs a script, and how buffered calls are worked off. Calls enter tcServerCallBuffer from
 * any thread through Add and leave it one at a time through tIdlePass. The result of tIdlePass
 * says whether more are waiting, so a caller repeats it until it is false.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/IdleWork.h"
#include "app/KeyboardShortcuts.h"

namespace {

TEST(IdleWork, ActivityEvents) {
  const struct {
    teUiEventKind kind;
    bool counts;
  } cases[] = {
      {tUiEventSetFocus, true},  {tUiEventKillFocus, true},  {tUiEventKeyDown, true},
      {tUiEventMotion, true},    {tUiEventLeftDown, true},   {tUiEventRightDown, true},
      {tUiEventMiddleDown, true}, {tUiEventKeyUp, false},    {tUiEventButtonUp, false},
      {tUiEventWheel, false},    {tUiEventOther, false},
  };
  for (const auto& c : cases) EXPECT_EQ(tIsUserActivityEvent(c.kind), c.counts) << c.kind;
}

KeyboardShortcut Key(int code, const wchar_t* text, bool ctrl, bool alt = false, bool shift = false) {
  KeyboardShortcut k;
  k.nKeyCode = code;
  k.sText = text;
  k.bCtrl = ctrl;
  k.bAlt = alt;
  k.bShift = shift;
  return k;
}

// The key code and all three modifiers must agree, and the text must begin with the exact prefix.
// Only that prefix is cut off, so the colon inside print('a:b') stays.
TEST(IdleWork, ScriptShortcutMatching) {
  const int F5 = 344, F6 = 345, A = 'A';
  const std::vector<KeyboardShortcut> list = {
      Key(F5, L"$LUA$:print('a:b')", true),   // Ctrl+F5
      Key(F6, L"Edit/Copy", true),            // not a script: passed over
      Key(F6, L"$LUA$:second()", true),       // found after it
      Key(A, L"$LUA$:", false, true),         // Alt+A, empty script
      Key(A, L"$lua$:x()", false, false),     // prefix is case-sensitive
  };
  const struct {
    int code;
    bool ctrl, alt, shift;
    bool match;
    const wchar_t* script;
  } cases[] = {
      {F5, true, false, false, true, L"print('a:b')"},
      {F5, true, false, true, false, L""},  // Ctrl+Shift+F5 is another key
      {F5, false, false, false, false, L""},
      {F6, true, false, false, true, L"second()"},
      {A, false, true, false, true, L""},
      {A, false, false, false, false, L""},
      {'Z', true, false, false, false, L""},
  };
  for (const auto& c : cases) {
    // Starts with old text to show that a miss empties the output. Alt+A also gives an empty
    // script yet matches, so only the returned bool tells the two apart.
    std::wstring script = L"stale";
    EXPECT_EQ(tMatchScriptShortcut(list, c.code, c.ctrl, c.alt, c.shift, script), c.match) << c.code;
    EXPECT_EQ(script, c.script) << c.code;
  }
}

TEST(IdleWork, BufferFilledFromThreadsRunsOneCallPerPass) {
  tcServerCallBuffer buffer;
  EXPECT_FALSE(tIdlePass(buffer));  // nothing pending: no more idle events
  const int kThreads = 4, kEach = 50;
  std::atomic<int> ran{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) buffer.Add([&] { ++ran; });
    });
  // All adds must be finished before the size is compared: 4 threads with 50 calls each make 200.
  for (auto& th : threads) th.join();
  ASSERT_EQ(buffer.Size(), size_t(kThreads * kEach));
  int passes = 0;
  bool more = true;
  while (more) {
    const int before = ran;
    // The pass that runs the last call already returns false, so 200 calls take exactly 200 passes
    // with no empty one at the end.
    more = tIdlePass(buffer);
    ++passes;
    EXPECT_EQ(ran - before, 1);
  }
  EXPECT_EQ(passes, kThreads * kEach);
  EXPECT_EQ(ran, kThreads * kEach);
  EXPECT_FALSE(buffer.HasPending());
}

TEST(IdleWork, CallMayQueueAnotherWithoutDeadlock) {
  tcServerCallBuffer buffer;
  std::vector<int> order;
  // The first call queues 3 while 2 is already waiting, so 3 runs last. Add is entered during a
  // pass, which would hang if the pass held a plain mutex while it runs the call.
  buffer.Add([&] {
    order.push_back(1);
    buffer.Add([&] { order.push_back(3); });
  });
  buffer.Add([&] { order.push_back(2); });
  while (tIdlePass(buffer)) {
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
