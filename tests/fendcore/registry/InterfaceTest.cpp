/*
 * Sends method calls by name through an interface registry to a small recording object, and checks
 * that names and handle texts last just as long as the object behind them. A call goes from the
 * registry to the object registered under the name, and the text that object stored shows whether
 * it arrived. The registry is reached through static functions and so is shared by both tests.
 * Each of them leaves none of its own names behind.
 */
#include "fendcore/registry/Interface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/registry/LiveObjects.h"

namespace {

// Knows "Echo" (text) and "Sum" (variants); records what reached it.
class EchoInterface : public tcInterface {
 public:
  bool ICallMethod(const char* method, const std::vector<std::wstring>& params) override {
    // An unknown method returns before m_last is touched, so an empty m_last afterwards shows that
    // no call was accepted.
    if (std::strcmp(method, "Echo") != 0)
      return false;
    // The marker tells a call without parameters from no call at all.
    m_last = params.empty() ? L"<none>" : params.front();
    return true;
  }
  tcVariant ICallMethodNew(const char* method, const std::vector<tcVariant>& args) override {
    if (std::strcmp(method, "Sum") != 0)
      return tcVariant();
    // No arguments give a variant holding 0, which differs from the empty variant returned for an
    // unknown method.
    int sum = 0;
    for (const tcVariant& v : args)
      sum += v.GetInt();
    return tcVariant(sum);
  }
  std::wstring m_last;
};

}  // namespace

TEST(InterfaceRegistry, CallsReachKnownMethodsOnly) {
  EchoInterface echo;
  ASSERT_TRUE(tcInterfaceRegistry::RegisterNamedInterface("EchoTest", &echo));
  struct Case {
    const char* name;
    const char* method;
    std::vector<std::wstring> params;
    bool known;
    std::wstring last;
  };
  const std::vector<Case> cases = {
      {"EchoTest", "Echo", {L"hello", L"x"}, true, L"hello"},
      {"EchoTest", "Echo", {}, true, L"<none>"},
      {"EchoTest", "echo", {L"a"}, false, L""},        // names are case-sensitive
      {"EchoTest", "Unknown", {L"a"}, false, L""},
      {"echotest", "Echo", {L"a"}, false, L""},        // so are interface names
      {"NoSuchInterface", "Echo", {L"a"}, false, L""},
  };
  for (const Case& c : cases) {
    // Without this, text left by the previous row could pass for this row's result.
    echo.m_last.clear();
    EXPECT_EQ(tcInterfaceRegistry::ICallMethodInNamedInterface(c.name, c.method, c.params), c.known)
        << c.name << "." << c.method;
    EXPECT_EQ(echo.m_last, c.last) << c.name << "." << c.method;
  }
  // The form without parameters arrives as an empty list, hence the marker in m_last.
  EXPECT_TRUE(tcInterfaceRegistry::ICallMethodInNamedInterface0("EchoTest", "Echo"));
  EXPECT_EQ(echo.m_last, L"<none>");
  EXPECT_FALSE(tcInterfaceRegistry::ICallMethodInNamedInterface0("EchoTest", nullptr));

  // The text variant is read through GetInt as well, so 2 and "40" add up to 42.
  EXPECT_EQ(echo.ICallMethodNew("Sum", {tcVariant(2), tcVariant(L"40")}).GetInt(), 42);
  EXPECT_EQ(echo.ICallMethodNew1("Sum", tcVariant(7)).GetInt(), 7);
  EXPECT_EQ(echo.ICallMethodNew0("Sum").GetInt(), 0);
  EXPECT_TRUE(echo.ICallMethodNew0("Other").IsEmpty());
  tcInterface plain;  // the base knows nothing
  EXPECT_FALSE(plain.ICallMethod0("Echo"));
  EXPECT_TRUE(plain.ICallMethodNew0("Sum").IsEmpty());
  EXPECT_TRUE(tcInterfaceRegistry::UnregisterNamedInterface("EchoTest"));
}

TEST(InterfaceRegistry, NamesAndLifetime) {
  // The final check compares with this count and not with zero, as other names may already be
  // registered in the process.
  const int before = tcInterfaceRegistry::GetNumNamedInterfaces();
  // Held on the heap so that it can be destroyed in mid-test while b lives on.
  auto a = std::make_unique<EchoInterface>();
  EchoInterface b;
  EXPECT_TRUE(tcInterfaceRegistry::RegisterNamedInterface("frameT", a.get()));
  EXPECT_TRUE(tcInterfaceRegistry::RegisterNamedInterface("frameT", a.get()));  // same pair
  EXPECT_FALSE(tcInterfaceRegistry::RegisterNamedInterface("frameT", &b));      // taken
  EXPECT_FALSE(tcInterfaceRegistry::RegisterNamedInterface("", &b));
  EXPECT_FALSE(tcInterfaceRegistry::RegisterNamedInterface("nullT", nullptr));
  EXPECT_TRUE(tcInterfaceRegistry::RegisterNamedInterface("aliasT", a.get()));
  EXPECT_TRUE(tcInterfaceRegistry::RegisterNamedInterface("otherT", &b));
  EXPECT_EQ(FindNamedInterface("frameT"), a.get());
  EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("otherT"), &b);

  // An interface is a live object: its handle text leads back to it until
  // it is deleted, and a deleted interface leaves the registry.
  const std::wstring link = tPointerToStringDec(static_cast<tcInterface*>(a.get()));
  // Both sides use the tcInterface pointer, the one the handle text was made from.
  EXPECT_EQ(tcStringConv::StringDecToPointer(link, tLiveInterface),
            static_cast<tcInterface*>(a.get()));
  EXPECT_EQ(tcStringConv::StringDecToPointer(link, tLiveDocument), nullptr);
  // Deleting the object drops both of its names, frameT and aliasT, but leaves otherT, which
  // belongs to b.
  a.reset();
  EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("frameT"), nullptr);
  EXPECT_EQ(tcInterfaceRegistry::FindNamedInterface("aliasT"), nullptr);
  EXPECT_EQ(tcStringConv::StringDecToPointer(link, tLiveInterface), nullptr);
  EXPECT_FALSE(ICallMethodInNamedInterface("frameT", "Echo", {L"x"}));

  EXPECT_FALSE(tcInterfaceRegistry::UnregisterNamedInterface("frameT"));
  EXPECT_TRUE(tcInterfaceRegistry::UnregisterNamedInterface("otherT"));
  EXPECT_EQ(tcInterfaceRegistry::GetNumNamedInterfaces(), before);

  // A copy is an interface of its own, with its own handle.
  EchoInterface copy(b);
  EXPECT_NE(tPointerToStringDec(static_cast<tcInterface*>(&copy)),
            tPointerToStringDec(static_cast<tcInterface*>(&b)));
}
