#include "fendcore/app/Service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fendcore/log/Assert.h"

namespace {

class tiGreeting : public tiService {
 public:
  // The key in the registry. tInstallService takes the interface type and tInstallNamedService
  // takes this string, and both reach the same entry.
  static constexpr const char* kServiceName = "test_greeting";
  const char* ImplementationName() const override { return "unattended"; }
  virtual std::string Greet() { return "nobody"; }
};

class tcWindowGreeting : public tiGreeting {
 public:
  explicit tcWindowGreeting(std::string text) : m_text(std::move(text)) {}
  const char* ImplementationName() const override { return "window"; }
  std::string Greet() override { return m_text; }

 private:
  std::string m_text;
};

class tiOther : public tiService {
 public:
  static constexpr const char* kServiceName = "test_other";
  const char* ImplementationName() const override { return "unattended"; }
};

struct tcCountingAsserts : tcAssertHandler {
  std::vector<std::string> exprs;
  // A null expression is stored as empty text, because a std::string cannot be built from a null
  // pointer.
  void HandleAssert(const char*, int, const char* expr, const wchar_t*) override { exprs.push_back(expr ? expr : ""); }
};

// Asked for only in a function no test calls: the mark comes from the
// program's start, not from a call.
class tiNeverCalled : public tiService {
 public:
  static constexpr const char* kServiceName = "test_never_called";
  const char* ImplementationName() const override { return "unattended"; }
};
// Compiling this call is enough to put the name among the services asked for. The attribute keeps
// the compiler from warning about a function that nothing calls.
[[maybe_unused]] void AskForTheNeverCalled() { tService<tiNeverCalled>(); }

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Installs a service and removes it again: whatever was reported of it
// before, it is missing afresh.
template <class T>
void MissingAfresh() {
  tInstallService<T>(std::make_shared<T>());
  tInstallNamedService(T::kServiceName, nullptr);
}

// The implementation must match as well, since the name alone would not tell one installed object
// from another.
bool Listed(const char* name, const char* implementation) {
  for (const auto& n : tInstalledNamedServices())
    if (n.first == name && n.second == implementation) return true;
  return false;
}

}  // namespace

// Reported once while it is missing; installed and removed again (as a
// window that provided it closes), it is missing anew and reported again.
TEST(Service, OneNotInstalledIsReportedOnceAndAnswersWithTheInterfacesOwnBodies) {
  MissingAfresh<tiGreeting>();
  tcCountingAsserts asserts;
  tcAssertHandler* before = tcErrorHandlers::GetAssertHandler();
  tcErrorHandlers::RegisterAssertHandler(&asserts);
  EXPECT_EQ(tService<tiGreeting>().Greet(), "nobody");
  EXPECT_EQ(tService<tiGreeting>().Greet(), "nobody");
  const size_t first = asserts.exprs.size();
  tInstallService<tiGreeting>(std::make_shared<tcWindowGreeting>("window"));
  EXPECT_EQ(tService<tiGreeting>().Greet(), "window");
  tInstallNamedService(tiGreeting::kServiceName, nullptr);
  EXPECT_EQ(tService<tiGreeting>().Greet(), "nobody");
  EXPECT_EQ(tService<tiGreeting>().Greet(), "nobody");
  tcErrorHandlers::RegisterAssertHandler(before);
  EXPECT_EQ(first, 1u);
  ASSERT_EQ(asserts.exprs.size(), 2u);
  for (const std::string& e : asserts.exprs) EXPECT_NE(e.find("test_greeting"), std::string::npos) << e;
}

TEST(Service, AScopedOneReplacesTheInstalledOneAndGivesItBack) {
  tInstallService<tiGreeting>(std::make_shared<tcWindowGreeting>("window"));
  {
    tcScopedService<tiGreeting> test(std::make_shared<tcWindowGreeting>("double"));
    EXPECT_EQ(tService<tiGreeting>().Greet(), "double");
  }
  EXPECT_EQ(tService<tiGreeting>().Greet(), "window");
  EXPECT_TRUE(Listed("test_greeting", "window"));
  tInstallNamedService(tiGreeting::kServiceName, nullptr);
  EXPECT_FALSE(Listed("test_greeting", "window"));
}

// Request threads read a service while the GUI thread installs and removes
// others: the registry's lock keeps every read whole.
TEST(Service, ReadsFromOtherThreadsWhileOtherServicesComeAndGo) {
  tInstallService<tiGreeting>(std::make_shared<tcWindowGreeting>("served"));
  std::atomic<int> wrong{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  // Four threads look up the greeting without pause while this thread switches tiOther between an
  // object and nothing 5000 times. A lookup disturbed by that would answer something else, such as
  // the interface's "nobody", and be counted in wrong.
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      while (!stop)
        if (tService<tiGreeting>().Greet() != "served") ++wrong;
    });
  for (int i = 0; i < 5000; ++i)
    tInstallService<tiOther>(i % 2 ? std::make_shared<tiOther>() : std::shared_ptr<tiOther>());
  // The flag must be set before the joins, because the readers leave their loops only when they
  // see it.
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(wrong, 0);
  tInstallNamedService(tiOther::kServiceName, nullptr);
  tInstallNamedService(tiGreeting::kServiceName, nullptr);
}

// Start-up's check knows every service the program asks for before any is
// called, and fails on the one left out of the installation.
TEST(Service, StartUpsCheckFindsAServiceAskedForButNotInstalled) {
  EXPECT_TRUE(Contains(tServicesAskedFor(), "test_never_called"));
  EXPECT_TRUE(Contains(tServicesAskedFor(), "test_greeting"));
  EXPECT_FALSE(Contains(tServicesAskedFor(), "test_other")) << "only installed, never asked for";

  MissingAfresh<tiNeverCalled>();
  tcCountingAsserts asserts;
  tcAssertHandler* before = tcErrorHandlers::GetAssertHandler();
  tcErrorHandlers::RegisterAssertHandler(&asserts);
  const std::vector<std::string> missing = tReportServicesNotInstalled();
  tcErrorHandlers::RegisterAssertHandler(before);
  EXPECT_TRUE(Contains(missing, "test_never_called"));
  bool reported = false;
  for (const std::string& e : asserts.exprs)
    if (e.find("test_never_called") != std::string::npos) reported = true;
  EXPECT_TRUE(reported) << "a service left out fails loudly";

  tInstallService<tiNeverCalled>(std::make_shared<tiNeverCalled>());
  EXPECT_FALSE(Contains(tReportServicesNotInstalled(), "test_never_called"));
  tInstallNamedService(tiNeverCalled::kServiceName, nullptr);
}
