#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/misc/Signal.h"

TEST(Signal, EmitsInConnectionOrderAndDisconnectsByHandle) {
  tcSignal<int> sig;
  std::vector<std::string> calls;
  sig.Emit(1);  // no slots: nothing happens
  auto a = sig.Connect([&](int v) { calls.push_back("a" + std::to_string(v)); });
  auto same = [&](int v) { calls.push_back("b" + std::to_string(v)); };
  auto b1 = sig.Connect(same);
  auto b2 = sig.Connect(same);
  EXPECT_NE(b1, b2);
  sig.Emit(1);
  EXPECT_EQ((std::vector<std::string>{"a1", "b1", "b1"}), calls);

  EXPECT_TRUE(sig.Disconnect(b1));
  EXPECT_FALSE(sig.Disconnect(b1));
  EXPECT_FALSE(sig.Connect(std::function<void(int)>()));
  calls.clear();
  sig.Emit(2);
  EXPECT_EQ((std::vector<std::string>{"a2", "b2"}), calls);
  EXPECT_TRUE(sig.Disconnect(a));
  EXPECT_TRUE(sig.Disconnect(b2));
  EXPECT_TRUE(sig.IsEmpty());
}

TEST(Signal, SlotsChangingTheListDuringEmit) {
  tcSignal<std::string&> sig;
  tSignalHandle second = nullptr, self = nullptr;
  std::vector<std::string> calls;
  // The first slot disconnects the second and connects a new one, and the
  // third removes itself: only the first and the third run, and the new
  // slot waits for the next emission.
  sig.Connect([&](std::string& s) {
    calls.push_back("first");
    sig.Disconnect(second);
    sig.Connect([&](std::string&) { calls.push_back("late"); });
    s += "!";
  });
  second = sig.Connect([&](std::string&) { calls.push_back("second"); });
  self = sig.Connect([&](std::string& s) {
    calls.push_back("third:" + s);
    sig.Disconnect(self);
  });
  std::string arg = "x";
  sig.Emit(arg);
  EXPECT_EQ((std::vector<std::string>{"first", "third:x!"}), calls);
  EXPECT_EQ("x!", arg);
  calls.clear();
  sig.Emit(arg);
  EXPECT_EQ((std::vector<std::string>{"first", "late"}), calls);
}
