// Logging on to a document with user management when it opens.
#include <gtest/gtest.h>

#include "app/Preferences.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "common/Reporters.h"
#include "frame/Authentication.h"
#include "fendcore/loc/Localisation.h"
#include "support/ServiceDoubles.h"
#include "support/StressTesterDouble.h"
#include "support/TestContext.h"
#include "support/TestSupport.h"

namespace {
// Runs tDoDocumentAuthentication on a document whose user manager holds "ann" with a password and
// "Bob" without one. The tests feed it credentials by argument, by the prompt of the message
// service's double or by the stress tester's double. They check the returned verdict and, where it
// matters, who is the current user afterwards. A fresh fixture is built for each test, so no
// log-on carries over from one to the next.
class AuthenticationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context.UseSettings();
    users = doc.GetUserManager();
    users->SetEnabled(true);
    ASSERT_NE(users->AddUser(L"ann", L"pw1"), nullptr);
    ASSERT_NE(users->AddUser(L"Bob", L""), nullptr);
  }
  // Members are built in this order and destroyed in reverse: all of them exist before SetUp calls
  // UseSettings, and the document goes before the services and the context.
  tcTestContext m_context;
  testsupport::ScopedEnv m_cfgHome{"XDG_CONFIG_HOME", "/nonexistent-nomyra-test"};
  tcServiceDoubles services;
  tcDocument doc;
  tcUserManager* users = nullptr;
  // Also the settings group of the data source: the user name is kept under this path plus
  // "/User/Username".
  const std::wstring path = L"/PerDatasource/x";
  // The windows' reporter: the log-on prompts are the message service's.
  tiReporter& windows = tMessagesReporter();
};
}  // namespace

TEST_F(AuthenticationTest, NoUserManagementNeedsNoLogon) {
  users->SetEnabled(false);
  EXPECT_TRUE(tDoDocumentAuthentication(&doc, L"", L"", path, false, windows));
  // A null document is refused, not taken as one without user management.
  EXPECT_FALSE(tDoDocumentAuthentication(nullptr, L"", L"", path, false, windows));
}

TEST_F(AuthenticationTest, WithoutInteractionTheGivenCredentialsMustWork) {
  EXPECT_FALSE(tDoDocumentAuthentication(&doc, L"", L"", path, false, windows));
  EXPECT_EQ(users->GetCurrentUser(), nullptr);
  EXPECT_FALSE(tDoDocumentAuthentication(&doc, L"ann", L"wrong", path, false, windows));
  EXPECT_TRUE(tDoDocumentAuthentication(&doc, L"ann", L"pw1", path, false, windows));
  ASSERT_NE(users->GetCurrentUser(), nullptr);
  EXPECT_EQ(users->GetCurrentUser()->GetName(), L"ann");
  wxString stored;
  // A successful log-on leaves the user name in the settings, where the next prompt finds it.
  EXPECT_TRUE(tApp()->Settings()->Read("/PerDatasource/x/User/Username", &stored));
  EXPECT_EQ(stored, "ann");
  // Already logged on.
  EXPECT_TRUE(tDoDocumentAuthentication(&doc, L"", L"", path, false, windows));
}

TEST_F(AuthenticationTest, PromptIsAskedUntilCancelled) {
  tApp()->Settings()->Write("/PerDatasource/x/User/Username", "ann");
  int asked = 0;
  std::wstring prefilled;
  // The answers go back through u and p; returning false cancels. The first ask gives a wrong
  // password, the second the right one, so a third ask would mean that success did not end the
  // loop.
  services.messages->logonAnswer = [&](const std::wstring& title, std::wstring& u, std::wstring& p) {
    EXPECT_EQ(title, g_LocEngine.FindTranslation("LOGON_TITLE"));
    if (++asked == 1) prefilled = u;
    if (asked < 3) {
      u = L"ann";
      p = asked == 1 ? L"bad" : L"pw1";
      return true;
    }
    return false;
  };
  EXPECT_TRUE(tDoDocumentAuthentication(&doc, L"", L"", path, true, windows));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(prefilled, L"ann");
}

TEST_F(AuthenticationTest, CancelledPromptKeepsTheDocumentOnlyWhenAllowed) {
  // No logonAnswer is set here, and the double then acts as a user who cancels: one prompt, no
  // second try.
  EXPECT_FALSE(tDoDocumentAuthentication(&doc, L"", L"", path, true, windows));
  EXPECT_EQ(services.messages->asked.size(), 1u);
  users->SetAllowWithoutLogon(true);
  EXPECT_TRUE(tDoDocumentAuthentication(&doc, L"", L"", path, true, windows));
  // The document opens, but nobody is logged on.
  EXPECT_EQ(users->GetCurrentUser(), nullptr);
}

// A running stress test logs on with the stress tester's user, else with
// the fall-back user of the settings ("Bob" with no password).
TEST_F(AuthenticationTest, StressTesterLogsOnWithItsUserOrTheSettingUser) {
  tsScopedStressTester stress;
  tSetStressTestRunning(true);
  stress.stress->logonUser = L"ann";
  stress.stress->logonPassword = L"pw1";
  EXPECT_TRUE(tDoDocumentAuthentication(&doc, L"", L"", path, false, windows));
  ASSERT_NE(users->GetCurrentUser(), nullptr);
  EXPECT_EQ(users->GetCurrentUser()->GetName(), L"ann");

  // Needed because a user still logged on is accepted at once, and the fall-back would never be
  // reached.
  users->Logoff();
  stress.stress->logonUser = L"nobody";
  EXPECT_TRUE(tDoDocumentAuthentication(&doc, L"", L"", path, false, windows));
  ASSERT_NE(users->GetCurrentUser(), nullptr);
  EXPECT_EQ(users->GetCurrentUser()->GetName(), L"Bob");
  tSetStressTestRunning(false);
  // One "logon" for each authentication: falling back to Bob does not ask the stress tester again.
  EXPECT_EQ(stress.stress->calls, (std::vector<std::wstring>{L"logon", L"logon"}));
}
