// Logons, session checks and their gates, over real HTTP.
#include "ServerFixture.h"

#include <vector>

#include "fendcore/app/DocumentStamp.h"

namespace {

class SessionsTest : public tcServerTest {};

TEST_F(SessionsTest, LogonAndSessionCheck) {
  tsHttpReply r = Get("/jsonrpc/Auth/" + tEscapeForPath("{\"username\":\"ann\",\"password\":\"pw\"}"));
  tcPTree t;
  ASSERT_TRUE(tReadParamJSON(tFromUTF8(r.body), t));
  // The fields in their order.
  std::vector<std::wstring> keys;
  for (const auto& kv : t.get_child(L"result")) keys.push_back(kv.first);
  EXPECT_EQ((std::vector<std::wstring>{L"authresult", L"username", L"authsessionid", L"AuthUserID"}), keys);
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
  tcPTree r = Result("Auth", "{\"username\":\"ann\",\"password\":\"wrong\"}");
  ASSERT_EQ(1u, r.size());
  EXPECT_EQ(L"fail", r.get<std::wstring>(L"authresult"));
  EXPECT_EQ(std::vector<unsigned>{10}, pauses);
  // An unknown user, too.
  EXPECT_EQ(L"fail", Result("Auth", "{\"username\":\"zed\",\"password\":\"pw\"}").get<std::wstring>(L"authresult"));
  EXPECT_EQ(2u, pauses.size());
  logic->m_Sleep = [](unsigned) {};
}

TEST_F(SessionsTest, DeletedUserOrOtherDocumentInvalidatesTheSession) {
  std::string id = Logon("ann");
  ASSERT_FALSE(id.empty());
  const std::string params = "{\"authsessionid\":\"" + id + "\"}";
  auto valid = [&] { return Result("CheckAuthSessionID", params).get<std::wstring>(L"SessionIDValid"); };
  EXPECT_EQ(L"true", valid());
  m_ann->SetDeleted(true);
  EXPECT_EQ(L"false", valid());
  m_ann->SetDeleted(false);
  EXPECT_EQ(L"true", valid());
  // Another document becomes current (even at the same address): stale.
  tApp()->AppSetDoc(nullptr);
  tApp()->AppSetDoc(&m_doc);
  EXPECT_EQ(L"false", valid());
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

TEST_F(SessionsTest, ServerStatusFields) {
  tcPTree s = Result("ServerStatus");
  EXPECT_EQ(L"required", s.get<std::wstring>(L"authrequired"));
  EXPECT_EQ(L"1", s.get<std::wstring>(L"databases"));
  EXPECT_EQ(L"false", s.get<std::wstring>(L"istermdocument"));
  m_doc.GetUserManager()->SetEnabled(false);
  EXPECT_EQ(L"optional", Result("serverstatus").get<std::wstring>(L"authrequired"));
  tApp()->AppSetDoc(nullptr);
  s = Result("ServerStatus");
  ASSERT_EQ(1u, s.size());
  EXPECT_EQ(L"0", s.get<std::wstring>(L"databases"));
}

}  // namespace
