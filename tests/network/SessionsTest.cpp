// Logons, session checks and their gates, over real HTTP.
#include "ServerFixture.h"

#include "support/ScopedTranslation.h"

#include "RawClient.h"
#include "common/Privileges.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/work/Locks.h"

#include <vector>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>


namespace {

class SessionsTest : public tcServerTest {};

TEST_F(SessionsTest, LogonAndSessionCheck) {
  tsHttpReply r = Post("/jsonrpc/Auth/", "{\"username\":\"ann\",\"password\":\"pw\"}");
  tcPTree t;
  ASSERT_TRUE(tReadParamJSON(tFromUTF8(r.body), t));
  // The fields in their order, the one a client of the version before
  // passes over last.
  std::vector<std::wstring> keys;
  for (const auto& kv : t.get_child(L"result")) keys.push_back(kv.first);
  EXPECT_EQ((std::vector<std::wstring>{L"authresult", L"username", L"authsessionid", L"AuthUserID", L"ErrorTexts"}),
            keys);
  EXPECT_EQ(L"success", t.get<std::wstring>(L"result.authresult"));
  EXPECT_EQ(std::to_wstring(m_ann->GetID()), t.get<std::wstring>(L"result.AuthUserID"));
  std::string id = tToUTF8(t.get<std::wstring>(L"result.authsessionid"));
  EXPECT_EQ(32u, id.size());

  tcPTree c = Result("CheckAuthSessionID", "{\"authsessionid\":\"" + id + "\"}");
  EXPECT_EQ(L"y", c.get<std::wstring>(L"callsucceeded"));
  EXPECT_EQ(L"true", c.get<std::wstring>(L"SessionIDValid"));
  EXPECT_EQ(L"ann", c.get<std::wstring>(L"username"));

  // A second logon gives a second valid id.
  std::string id2 = Logon("ann");
  EXPECT_NE(id, id2);
  EXPECT_EQ(L"true", Result("CheckAuthSessionID", "{\"authsessionid\":\"" + id2 + "\"}")
                         .get<std::wstring>(L"SessionIDValid"));
  // No id: "false" and no name.
  c = Result("CheckAuthSessionID");
  EXPECT_EQ(L"false", c.get<std::wstring>(L"SessionIDValid"));
  EXPECT_EQ(c.not_found(), c.find(L"username"));
}

TEST_F(SessionsTest, FailedLogonAnswersFailAloneAfterThePause) {
  tcPlovServer* logic = tDocServerLogic();
  std::vector<unsigned> pauses;
  std::mutex m;
  logic->m_Sleep = [&](unsigned ms) {
    std::lock_guard<std::mutex> lock(m);
    pauses.push_back(ms);
  };
  tcPTree r = AuthResult("ann", "wrong");
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(L"fail", r.get<std::wstring>(L"authresult"));
  EXPECT_EQ(std::vector<unsigned>{10}, pauses);
  // An unknown user, too.
  EXPECT_EQ(L"fail", AuthResult("zed", "pw").get<std::wstring>(L"authresult"));
  EXPECT_EQ(2u, pauses.size());
  logic->m_Sleep = [](unsigned) {};
}

TEST_F(SessionsTest, LogonOnlyByPost) {
  // A password in a request target would stay in logs and proxies.
  const std::string params = "{\"username\":\"ann\",\"password\":\"pw\"}";
  int status = 0;
  tcPTree t = Rpc("Auth", params, &status);
  EXPECT_EQ(405, status);
  EXPECT_NE(std::wstring::npos, t.get<std::wstring>(L"error.ErrorInfo", L"").find(L"POST"));
  tsHttpReply r = Get("/api/Auth/?username=ann&password=pw");
  EXPECT_EQ(405, r.status);
  // The URI form is refused as a POST too: its parameters are in the target.
  r = Post("/api/Auth/?username=ann&password=pw", "");
  EXPECT_EQ(405, r.status);
  EXPECT_EQ(0, tDocServerLogic()->GetNumSessions());
  // The client's user reads why in the server's interface language.
  {
    const testsupport::tcScopedTranslation german(
        "SERVER_REQUEST_LOGON_NEEDS_POST", L"Melden Sie sich mit einer POST-Anfrage an: das „Passwort“ gehört nicht in die Adresse");
    t = Rpc("Auth", params, &status);
    EXPECT_EQ(405, status);
    EXPECT_EQ(L"Melden Sie sich mit einer POST-Anfrage an: das „Passwort“ gehört nicht in die Adresse",
              t.get<std::wstring>(L"error.ErrorInfo", L""));
  }
  EXPECT_FALSE(Logon("ann").empty());
}

TEST_F(SessionsTest, UnknownUserCostsWhatAWrongPasswordCosts) {
  // Every logon checks exactly one hash of the users' strength, so the time
  // of the answer does not tell whether the name exists.
  tcPlovServer* logic = tDocServerLogic();
  std::vector<std::string> checked;
  std::mutex m;
  logic->m_CheckPassword = [&](const std::wstring& password, const std::string& hash) {
    {
      std::lock_guard<std::mutex> lock(m);
      checked.push_back(hash);
    }
    return tCheckPasswordHash(password, hash);
  };
  logic->m_Sleep = [](unsigned) {};
  auto strength = [](const std::string& hash) { return hash.substr(0, hash.find('$', 14)); };
  const std::string annHash = m_ann->GetPasswordHashed();
  m_bob->SetDeleted(true);
  const struct {
    const char* user;
    const char* password;
    bool known;
  } cases[] = {{"ann", "wrong", true}, {"zed", "pw", false}, {"bob", "pw", false}, {"", "", false},
               {"ann", "pw", true}};
  for (const auto& c : cases) {
    checked.clear();
    AuthResult(c.user, c.password);
    ASSERT_EQ(1u, checked.size()) << c.user;
    EXPECT_EQ(strength(annHash), strength(checked[0])) << c.user;
    EXPECT_EQ(c.known, checked[0] == annHash) << c.user;
  }
  m_bob->SetDeleted(false);
  logic->m_CheckPassword = [](const std::wstring& p, const std::string& h) { return tCheckPasswordHash(p, h); };
}

TEST_F(SessionsTest, FailedLogonsCloseTheNameFromThatAddressAndTheAddressForAWhile) {
  tcPlovServer* logic = tDocServerLogic();
  logic->m_Sleep = [](unsigned) {};
  // The clock is the test's; the password check a quick stand-in.
  logic->m_CheckPassword = [](const std::wstring& password, const std::string&) { return password == L"pw"; };
  auto now = std::chrono::steady_clock::now();
  logic->m_Now = [&now] { return now; };
  auto logon = [&](const wchar_t* user, const wchar_t* password, const char* address, int* wait = nullptr) {
    int w = 0;
    bool ok = logic->Auth(user, password, address, &w).m_pUser != nullptr;
    if (wait) *wait = w;
    return ok;
  };
  // Five wrong passwords for ann from one address are free; the sixth
  // closes her name there for a second, even with the right password.
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(logon(L"ann", L"guess", "10.0.0.1")) << i;
  int wait = 0;
  EXPECT_FALSE(logon(L"ann", L"pw", "10.0.0.1", &wait));
  EXPECT_EQ(1, wait);
  EXPECT_FALSE(logon(L"ANN", L"pw", "10.0.0.1", &wait)) << "another letter case escapes the back-off";
  // The stranger locks nobody else out: ann logs on from her own address.
  EXPECT_TRUE(logon(L"ann", L"pw", "10.0.0.2"));
  now += std::chrono::seconds(1);
  // Each further failure doubles the time, there.
  EXPECT_FALSE(logon(L"ann", L"guess", "10.0.0.1"));
  EXPECT_FALSE(logon(L"ann", L"pw", "10.0.0.1", &wait));
  EXPECT_EQ(2, wait);
  EXPECT_TRUE(logon(L"ann", L"pw", "10.0.0.2"));
  now += std::chrono::seconds(2);
  // A success opens the name again.
  EXPECT_TRUE(logon(L"ann", L"pw", "10.0.0.1"));
  EXPECT_FALSE(logon(L"ann", L"guess", "10.0.0.1"));
  EXPECT_TRUE(logon(L"ann", L"pw", "10.0.0.1"));

  // Ten failures from one address, each for another name, close that
  // address; others log on.
  for (int i = 0; i < 11; ++i) EXPECT_FALSE(logon((L"name" + std::to_wstring(i)).c_str(), L"x", "10.0.0.9"));
  EXPECT_FALSE(logon(L"bob", L"pw", "10.0.0.9", &wait));
  EXPECT_EQ(1, wait);
  EXPECT_TRUE(logon(L"bob", L"pw", "10.0.0.8"));
  now += std::chrono::seconds(1);
  EXPECT_TRUE(logon(L"bob", L"pw", "10.0.0.9"));

  // Over HTTP the refusal says how long to wait.
  for (int i = 0; i < 6; ++i) AuthResult("bob", "guess");
  tcPTree r = AuthResult("bob", "pw");
  EXPECT_EQ(L"fail", r.get<std::wstring>(L"authresult", L""));
  EXPECT_EQ(L"1", r.get<std::wstring>(L"retryafter", L""));
  logic->m_Now = [] { return std::chrono::steady_clock::now(); };
  logic->m_CheckPassword = [](const std::wstring& p, const std::string& h) { return tCheckPasswordHash(p, h); };
}

// The address failed logons count against: every local client is one
// address, an IPv6 client its /64 network.
TEST(LogonBackoffAddress, LocalClientsAreOneAddressAndIPv6ByItsNetwork) {
  const struct {
    const char *address, *key;
  } cases[] = {
      {"127.0.0.1", "loopback"},
      {"127.255.3.9", "loopback"},
      {"::1", "loopback"},
      {"::ffff:127.0.0.5", "loopback"},
      {"::ffff:10.0.0.7", "10.0.0.7"},
      {"10.0.0.7", "10.0.0.7"},
      {"128.0.0.1", "128.0.0.1"},
      {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::ffff", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"fe80::1%eth0", "fe80::/64"},
      {"?", "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.key, tBackoffAddress(c.address)) << c.address;
}

// 300 wrong passwords for one user from 60 addresses of this machine's
// loopback range, over HTTP: they count as one address's, so after the
// free ones no password is checked, and the answers say how long to wait.
// Locally the user is kept out with the stranger; from elsewhere she is
// not.
TEST_F(SessionsTest, GuessesFromManyLoopbackAddressesAreBackedOffAsOne) {
  tcPlovServer* logic = tDocServerLogic();
  std::atomic<int> checked{0};
  logic->m_CheckPassword = [&](const std::wstring& password, const std::string&) {
    ++checked;
    return password == L"pw";
  };
  logic->m_Sleep = [](unsigned) {};
  // The clock stands still: no key opens again while the test runs.
  const auto now = std::chrono::steady_clock::now();
  logic->m_Now = [now] { return now; };
  auto logonFrom = [this](const std::string& from, const std::string& password) {
    const std::string body = "{\"username\":\"ann\",\"password\":\"" + password + "\"}";
    tcRawClient c(m_port, from.c_str());
    EXPECT_TRUE(c.Connected()) << from;
    c.Send("POST /jsonrpc/Auth/ HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    tcPTree t;
    EXPECT_TRUE(tReadParamJSON(tFromUTF8(tcRawClient::Body(c.ReadResponse())), t)) << from;
    return t.get_child(L"result", tcPTree());
  };
  int deferred = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string from = "127.0." + std::to_string(1 + i % 60 / 20) + "." + std::to_string(1 + i % 60);
    const tcPTree r = logonFrom(from, "guess" + std::to_string(i));
    EXPECT_EQ(L"fail", r.get<std::wstring>(L"authresult", L"")) << i;
    deferred += r.get<std::wstring>(L"retryafter", L"") != L"";
  }
  // Five free failures and the one that closed the name.
  EXPECT_EQ(6, checked.load());
  EXPECT_EQ(294, deferred);
  const tcPTree local = logonFrom("127.0.9.9", "pw");
  EXPECT_EQ(L"fail", local.get<std::wstring>(L"authresult", L""));
  EXPECT_NE(L"", local.get<std::wstring>(L"retryafter", L""));
  EXPECT_EQ(6, checked.load()) << "a closed name's password was checked";
  int wait = 0;
  EXPECT_NE(nullptr, logic->Auth(L"ann", L"pw", "10.0.0.2", &wait).m_pUser) << "a local stranger kept ann out elsewhere";
  logic->m_Now = [] { return std::chrono::steady_clock::now(); };
  logic->m_CheckPassword = [](const std::wstring& p, const std::string& h) { return tCheckPasswordHash(p, h); };
}

TEST_F(SessionsTest, DeletedUserOrOtherDocumentInvalidatesTheSession) {
  std::string id = Logon("ann");
  ASSERT_FALSE(id.empty());
  std::string params = "{\"authsessionid\":\"" + id + "\"}";
  auto valid = [&] { return Result("CheckAuthSessionID", params).get<std::wstring>(L"SessionIDValid"); };
  EXPECT_EQ(L"true", valid());
  // A deleted user's session ends: taking the deletion back does not
  // bring it back, and a password changed (here, in a file's users, at
  // once) ends the one logged on with the old one.
  m_ann->SetDeleted(true);
  EXPECT_EQ(L"false", valid());
  m_ann->SetDeleted(false);
  EXPECT_EQ(L"false", valid()) << "the deleted user's session lived on";
  id = Logon("ann");
  params = "{\"authsessionid\":\"" + id + "\"}";
  EXPECT_EQ(L"true", valid());
  const std::string before = m_ann->GetPasswordHashed();
  m_ann->SetPassword(L"pw");
  EXPECT_EQ(L"false", valid()) << "the session lived on past a new password";
  ASSERT_TRUE(m_ann->SetPasswordHashed(before));
  EXPECT_EQ(L"false", valid());
  id = Logon("ann");
  params = "{\"authsessionid\":\"" + id + "\"}";
  EXPECT_EQ(L"true", valid());
  // Another document becomes the program's current one (the main window's,
  // a script's): the session is of the document the server serves.
  tcDocument other;
  other.CreateEmptyPlovDTD();
  other.CreateDoc(L"other");
  tApp()->AppSetDoc(&other);
  EXPECT_EQ(L"true", valid());
  tApp()->AppSetDoc(nullptr);
  EXPECT_EQ(L"true", valid());
  tcPlovServer* logic = tDocServerLogic();
  // The same document handed in again while served (the window does so
  // after a take-over): the session goes on.
  logic->Serve(&m_doc);
  EXPECT_EQ(L"true", valid());
  // The server is handed another document, even at the same address: stale.
  logic->Serve(nullptr);
  logic->Serve(&m_doc);
  EXPECT_EQ(L"false", valid());
  // A new logon to it is valid again.
  const std::string again = "{\"authsessionid\":\"" + Logon("ann") + "\"}";
  EXPECT_EQ(L"true", Result("CheckAuthSessionID", again).get<std::wstring>(L"SessionIDValid"));
}

// The users page removes a user while his requests run: each round, the
// moment his logon checks his password (under the document's read lock),
// the page waits for the write lock and removes him. What a request read
// of him under the lock it answers by, never by the user once the lock is
// let go: his logon's reply names him and his ID as it found them, a
// deletion his rights refuse says why, and his session is gone afterwards.
// Before, the logon's reply and the refusal read the user after the lock
// (the thread sanitizer reports it; a build without it may read freed
// memory unnoticed).
TEST_F(SessionsTest, AUserRemovedWhileHisRequestsRunIsNotReadOnceTheyLetGoOfTheDocument) {
  serverServices->checkUserPrivilege = tCheckUserPrivilege;
  tcPlovServer* logic = tDocServerLogic();
  const std::string hash = tHashPassword(L"pw", 1000);
  std::atomic<bool> checking{false};
  logic->m_CheckPassword = [&checking](const std::wstring& p, const std::string& h) {
    checking = true;
    return tCheckPasswordHash(p, h);
  };
  tcUserManager* users = m_doc.GetUserManager();
  int loggedOn = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    uint32_t id = 0;
    {
      const tcReadersWriterWriteLock lock(m_doc.GetLock());
      tcUser* u = users->AddUserLoad(users->GetNextID(), L"temp", hash);
      ASSERT_NE(nullptr, u);
      u->RemovePrivilege(PRIV_DELETEENTRIES);
      id = u->GetID();
    }
    checking = false;
    tcPTree logon, deletion;
    std::string sid;
    std::thread client([&] {
      logon = AuthResult("temp", "pw");
      sid = tToUTF8(logon.get<std::wstring>(L"authsessionid", L""));
      deletion = Result("io.SaveDeleted", "{\"authsessionid\":\"" + sid + "\",\"DeletedNodeID\":\"12\"}");
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!checking && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    const bool checked = checking;
    {
      const tcReadersWriterWriteLock lock(m_doc.GetLock());
      EXPECT_TRUE(users->RemoveUser(id));
    }
    client.join();
    ASSERT_TRUE(checked) << "his logon never checked his password";
    ASSERT_EQ(L"success", logon.get<std::wstring>(L"authresult", L""));
    ++loggedOn;
    EXPECT_EQ(L"temp", logon.get<std::wstring>(L"username", L""));
    EXPECT_EQ(std::to_wstring(id), logon.get<std::wstring>(L"AuthUserID", L""));
    EXPECT_EQ(L"false", deletion.get<std::wstring>(L"Succeeded", L""));
    const std::wstring why = deletion.get<std::wstring>(L"refused", L"");
    EXPECT_TRUE(why == tPrivilegeRefusalText(PRIV_DELETEENTRIES) || why == tNoSessionText(teSessionFor::Changing))
        << tToUTF8(why);
    EXPECT_EQ(L"false", Result("CheckAuthSessionID", "{\"authsessionid\":\"" + sid + "\"}")
                            .get<std::wstring>(L"SessionIDValid", L""));
    EXPECT_NE(nullptr, m_doc.FindNodeInTree(12)) << "the entry was deleted";
  }
  EXPECT_EQ(40, loggedOn);
  logic->m_CheckPassword = [](const std::wstring& p, const std::string& h) { return tCheckPasswordHash(p, h); };
}

TEST_F(SessionsTest, IdleSessionsEndWithTheirQueues) {
  tcPlovServer* logic = tDocServerLogic();
  auto now = std::chrono::steady_clock::now();
  logic->m_Now = [&now] { return now; };
  std::string id = Logon("ann");
  EXPECT_EQ(1, logic->GetNumSessions());
  now += logic->m_SessionIdleLimit + std::chrono::seconds(1);
  EXPECT_EQ(L"false", Result("CheckAuthSessionID", "{\"authsessionid\":\"" + id + "\"}")
                          .get<std::wstring>(L"SessionIDValid"));
  EXPECT_EQ(0, logic->GetNumSessions());
  logic->m_Now = [] { return std::chrono::steady_clock::now(); };
}

TEST_F(SessionsTest, TheSessionIsTakenFromItsHeaderAndStillFromTheParameters) {
  const std::string id = Logon("ann");
  ASSERT_FALSE(id.empty());
  const std::string inParams = "{\"authsessionid\":\"" + id + "\"}";
  const std::string wrongInParams = "{\"authsessionid\":\"" + std::string(32, '0') + "\"}";
  const struct {
    const char* what;
    std::string params;
    std::string header;  // "" for none
    const wchar_t* valid;
  } cases[] = {
      {"header alone", "{}", id, L"true"},
      {"parameter alone (older clients)", inParams, "", L"true"},
      {"the header counts before the parameter", wrongInParams, id, L"true"},
      {"an unknown header", inParams, std::string(32, '0'), L"false"},
      {"neither", "{}", "", L"false"},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> headers;
    if (!c.header.empty()) headers.emplace_back("X-Nomyra-Session", c.header);
    tsHttpReply r = tHttp(m_port, "GET", "/jsonrpc/CheckAuthSessionID/" + tEscapeForPath(c.params), "", headers);
    tcPTree t;
    ASSERT_TRUE(tReadParamJSON(tFromUTF8(r.body), t)) << c.what;
    EXPECT_EQ(c.valid, t.get<std::wstring>(L"result.SessionIDValid", L"")) << c.what;
  }
  // The URI form and a POST take it too.
  tsHttpReply r = tHttp(m_port, "GET", "/api/CheckAuthSessionID/", "", {{"X-Nomyra-Session", id}});
  EXPECT_NE(std::string::npos, r.body.find("\"SessionIDValid\":\"true\"")) << r.body;
  r = tHttp(m_port, "POST", "/jsonrpc/CheckAuthSessionID/", "{}", {{"X-Nomyra-Session", id}});
  EXPECT_NE(std::string::npos, r.body.find("\"SessionIDValid\":\"true\"")) << r.body;
}

TEST_F(SessionsTest, LoggingOffEndsTheSessionAndItsCheckoutsAtOnce) {
  serverServices->checkUserPrivilege = [](const tcUser*, int, const tcDocument*) { return true; };
  const std::string ann = Logon("ann"), bob = Logon("bob");
  auto call = [&](const std::string& method, const std::string& session, const std::string& json = "{}") {
    tsHttpReply r = tHttp(m_port, "GET", "/jsonrpc/" + method + "/" + tEscapeForPath(json), "",
                          {{"X-Nomyra-Session", session}});
    tcPTree t;
    EXPECT_TRUE(tReadParamJSON(tFromUTF8(r.body), t)) << r.body;
    return t.get_child(L"result", tcPTree());
  };
  EXPECT_EQ(L"true", call("io.RequestCheckout", ann, "{\"ID\":\"12\"}").get<std::wstring>(L"Succeeded", L""));
  EXPECT_EQ(L"3", call("io.RequestCheckout", bob, "{\"ID\":\"12\"}").get<std::wstring>(L"Status", L""));
  EXPECT_EQ(2, tDocServerLogic()->GetNumSessions());

  EXPECT_EQ(L"true", call("LogOff", ann).get<std::wstring>(L"Succeeded", L""));
  EXPECT_EQ(1, tDocServerLogic()->GetNumSessions());
  EXPECT_EQ(L"false", call("CheckAuthSessionID", ann).get<std::wstring>(L"SessionIDValid", L""));
  // Its check-out went with it.
  EXPECT_EQ(L"true", call("io.RequestCheckout", bob, "{\"ID\":\"12\"}").get<std::wstring>(L"Succeeded", L""));
  // Once only; an unknown id or none ends nothing, and is told why in the
  // words every request refused for want of a session begins with.
  const std::wstring readRefused =
      call("io.LoadEntry", ann, "{\"entryid\":\"7\"}").get<std::wstring>(L"refused", L"");
  ASSERT_NE(L"", readRefused);
  for (const std::string& gone : {ann, std::string(32, '0'), std::string()}) {
    const tcPTree answer = call("LogOff", gone);
    EXPECT_EQ(L"false", answer.get<std::wstring>(L"Succeeded", L"")) << gone;
    const std::wstring why = answer.get<std::wstring>(L"refused", L"");
    EXPECT_EQ(loc::Tr("SERVER_NO_SUCH_SESSION"), why) << gone;
    EXPECT_EQ(0u, readRefused.find(why)) << tToUTF8(readRefused);
  }
  EXPECT_EQ(1, tDocServerLogic()->GetNumSessions());
  EXPECT_EQ(L"2", call("io.GetCheckoutStatus", bob, "{\"ID\":\"12\"}").get<std::wstring>(L"Status", L""))
      << "bob's check-out stays";
}

TEST_F(SessionsTest, SessionsAreCappedPerUserAndInAllWithAMessage) {
  tcPlovServer* logic = tDocServerLogic();
  logic->m_MaxSessionsPerUser = 2;
  logic->m_MaxSessions = 3;
  auto start = std::chrono::steady_clock::now();
  auto hours = std::make_shared<std::atomic<int>>(0);
  logic->m_Now = [start, hours] { return start + std::chrono::hours(hours->load()); };
  const struct {
    const char* user;
    const wchar_t* refusedFor;  // part of the refusal, "" when logged on
  } steps[] = {
      {"ann", L""},
      {"ann", L""},
      {"ann", L"as many sessions of the user ann as it takes (2)"},
      {"bob", L""},
      {"bob", L"as many sessions as it takes (3)"},
  };
  std::string first;
  for (const auto& step : steps) {
    tcPTree r = AuthResult(step.user, "pw");
    const std::wstring refusal = r.get<std::wstring>(L"refused", L"");
    if (!*step.refusedFor) {
      EXPECT_EQ(L"success", r.get<std::wstring>(L"authresult", L"")) << step.user;
      EXPECT_TRUE(refusal.empty()) << step.user;
      if (first.empty()) first = tToUTF8(r.get<std::wstring>(L"authsessionid", L""));
    } else {
      EXPECT_EQ(L"fail", r.get<std::wstring>(L"authresult", L"")) << step.user;
      EXPECT_NE(std::wstring::npos, refusal.find(step.refusedFor)) << tToUTF8(refusal);
      EXPECT_EQ(r.not_found(), r.find(L"authsessionid"));
    }
  }
  EXPECT_EQ(3, logic->GetNumSessions());
  // A refusal for the cap is no failed logon: the name is not closed.
  for (int i = 0; i < 6; ++i) AuthResult("ann", "pw");
  EXPECT_EQ(L"", AuthResult("ann", "pw").get<std::wstring>(L"retryafter", L""));
  // A log-off makes room; so do sessions idle past their time.
  tHttp(m_port, "GET", "/jsonrpc/LogOff/%7B%7D", "", {{"X-Nomyra-Session", first}});
  EXPECT_EQ(L"success", AuthResult("bob", "pw").get<std::wstring>(L"authresult", L""));
  EXPECT_EQ(L"fail", AuthResult("ann", "pw").get<std::wstring>(L"authresult", L""));
  *hours = 13;
  EXPECT_EQ(L"success", AuthResult("ann", "pw").get<std::wstring>(L"authresult", L""));
  EXPECT_EQ(1, logic->GetNumSessions());
}

TEST_F(SessionsTest, ServerStatusFields) {
  tcPTree s = Result("ServerStatus");
  EXPECT_EQ(L"required", s.get<std::wstring>(L"authrequired"));
  EXPECT_EQ(L"1", s.get<std::wstring>(L"databases"));
  EXPECT_EQ(L"false", s.get<std::wstring>(L"istermdocument"));
  m_doc.GetUserManager()->SetEnabled(false);
  EXPECT_EQ(L"optional", Result("serverstatus").get<std::wstring>(L"authrequired"));
  tDocServerLogic()->Serve(nullptr);
  s = Result("ServerStatus");
  ASSERT_EQ(1u, s.size());
  EXPECT_EQ(L"0", s.get<std::wstring>(L"databases"));
}

}  // namespace
