// The users page changing a served file document's users while the
// server's request threads log users on and check their sessions.
#include "network/BoundedWait.h"
#include "network/ServerFixture.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fendcore/model/Users.h"
#include "frame/UsersPage.h"

namespace {

class ServedUsersPageTest : public tcServerTest {};

// The window's thread sets ann's password again and again, renames carl
// between two long names and toggles a right of his, each through the
// users page, while three clients log on and check their sessions: one as
// ann (her password read each time), two as bob, whom nothing changes.
// The server compares each hash it reads with the check below, which takes
// any well-formed one (a hash read while the page wrote it would be torn
// or freed), and which looks twice at what the page changes: it must not
// change while the server reads. Bounded by counts; the clients stop once
// the page is done.
TEST_F(ServedUsersPageTest, APasswordAndNameSetThereWhileRequestsReadThem) {
  tcUserManager* users = m_doc.GetUserManager();
  tcUser* carl = users->AddUser(L"carl", L"pw");
  ASSERT_TRUE(carl);
  tcPlovServer* logic = tDocServerLogic();
  // The check runs where the server reads the user (under the document's
  // read lock): ann's hash and carl's name must stay as they are while it
  // looks at them twice, a while apart.
  std::atomic<int> malformed{0}, changedWhileRead{0};
  logic->m_CheckPassword = [&, carl](const std::wstring&, const std::string& hash) {
    const std::string annBefore = m_ann->GetPasswordHashed();
    const std::wstring carlBefore = carl->GetName();
    for (volatile int i = 0; i < 20000; i = i + 1) {
    }
    if (annBefore != m_ann->GetPasswordHashed() || carlBefore != carl->GetName()) ++changedWhileRead;
    if (tIsValidPasswordHash(hash)) return true;
    ++malformed;
    return false;
  };
  logic->m_Sleep = [](unsigned) {};
  // The window's user at work manages the users.
  ASSERT_TRUE(users->ForceLogon(m_bob->GetID()));
  const tcUsersChange change(&m_doc);
  ASSERT_TRUE(change.May());

  std::atomic<bool> done{false};
  std::atomic<int> annRequests{0}, bobRefused{0}, bobRequests{0};
  auto sessionCheck = [this](const std::string& sid) {
    return Result("CheckAuthSessionID", "{\"authsessionid\":\"" + sid + "\"}").get<std::wstring>(L"SessionIDValid",
                                                                                                  L"");
  };
  // Each session is logged off again: they would fill the user's share.
  auto logOff = [this](const std::string& sid) {
    if (!sid.empty()) Result("LogOff", "{\"authsessionid\":\"" + sid + "\"}");
  };
  std::vector<std::thread> clients;
  clients.emplace_back([&] {
    while (!done) {
      const std::string sid = Logon("ann");
      for (int i = 0; i < 20 && !sid.empty() && !done; ++i) {
        ++annRequests;
        if (sessionCheck(sid) != L"true") break;  // ended by a new password
      }
      logOff(sid);
    }
  });
  for (int c = 0; c < 2; ++c)
    clients.emplace_back([&] {
      while (!done) {
        const std::string sid = Logon("bob");
        if (sid.empty() || sessionCheck(sid) != L"true") ++bobRefused;
        ++bobRequests;
        logOff(sid);
      }
    });
  const bool clientsAtWork = tWaitFor([&] { return annRequests > 0 && bobRequests > 0; });

  const std::wstring names[] = {L"carl-with-a-name-longer-than-any-short-string", L"carl-renamed-to-a-name-longer-still-"
                                                                                  L"than-the-other-one-of-them"};
  tsPrivilegeLine exportLine;
  exportLine.nPrivilege = PRIV_EXPORT;
  for (int i = 0; i < 150; ++i) {
    ASSERT_TRUE(tSetDocumentUserPassword(change, m_ann, i % 2 ? L"second" : L"first"));
    for (int k = 0; k < 200; ++k) {
      ASSERT_EQ(teUserEdit::Edited, tEditDocumentUser(change, carl, names[k % 2], L"Carl", L""));
      ASSERT_TRUE(tSetUserLine(change, carl, exportLine, k % 2 == 0));
    }
  }
  done = true;
  for (std::thread& t : clients) t.join();
  ASSERT_TRUE(clientsAtWork) << "the clients made no request within the wait";

  EXPECT_EQ(0, changedWhileRead.load()) << "the page changed a user while the server read him";
  EXPECT_EQ(0, malformed.load()) << "the server read a password hash the page was writing";
  EXPECT_EQ(0, bobRefused.load()) << "of " << bobRequests.load() << " logons and session checks of bob";
  EXPECT_GT(annRequests.load(), 150) << "ann's client hardly raced the page";
  // The last password is hers, the one before is not.
  logic->m_CheckPassword = [](const std::wstring& p, const std::string& h) { return tCheckPasswordHash(p, h); };
  EXPECT_NE("", tToUTF8(AuthResult("ann", "second").get<std::wstring>(L"authsessionid", L"")));
  EXPECT_EQ("", tToUTF8(AuthResult("ann", "first").get<std::wstring>(L"authsessionid", L"")));
  EXPECT_EQ(carl, users->FindUserByName(names[1]));
  users->Logoff();
}

}  // namespace
